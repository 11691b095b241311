#pragma once
// The handset simulator behind the handset library's user-defined transport:
// an in-process byte pipe served through the three callbacks (write, read,
// flush) that the library calls. The library passes its connection handle as
// the callbacks' user data, so a pipe is found by the user port (the port
// number given to the connect call): one pipe per user port.
//
// Requests written are de-framed (or, with unframed requests, each write is
// one request); answers become readable when the simulator's clock reaches
// their time. The read callback never blocks.

#include <cstdint>
#include <mutex>

#include "kora_sim/handset_framing.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_wire.h"

namespace kora::sim {

class CallbackHandset {
  public:
    CallbackHandset(HandsetModel& model, std::int32_t userPort, bool framedRequests = true);
    ~CallbackHandset();
    CallbackHandset(const CallbackHandset&) = delete;
    CallbackHandset& operator=(const CallbackHandset&) = delete;

    // The callbacks, in the library's shapes (0 is success).
    static std::int32_t Write(void* userData, std::int32_t userPort, std::int32_t count,
                              const std::uint8_t* bytes, std::int32_t* written);
    static std::int32_t Read(void* userData, std::int32_t userPort, std::int32_t* count,
                             std::uint8_t* buffer);
    static std::int32_t Flush(void* userData, std::int32_t userPort);

    // The next `count` writes (or reads) fail.
    void FailWrites(int count);
    void FailReads(int count);
    std::size_t FlushCount() const;
    // The user data the last callback was given.
    void* LastUserData() const;
    WireScheduler& Wire() { return m_Wire; }

  private:
    std::int32_t OnWrite(void* userData, std::int32_t count, const std::uint8_t* bytes,
                         std::int32_t* written);
    std::int32_t OnRead(void* userData, std::int32_t* count, std::uint8_t* buffer);
    std::int32_t OnFlush(void* userData);

    HandsetModel& m_Model;
    std::int32_t m_UserPort;
    bool m_Framed;
    WireScheduler m_Wire;
    hdlc::FrameReader m_Reader;
    mutable std::mutex m_Lock;
    Bytes m_Pending;  // due bytes not yet read
    int m_FailWrites = 0;
    int m_FailReads = 0;
    std::size_t m_Flushes = 0;
    void* m_LastUserData = nullptr;
};

}  // namespace kora::sim
