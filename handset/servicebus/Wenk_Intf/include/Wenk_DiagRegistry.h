#pragma once
// The mask-request interceptor of a port. On the bus the phone's log,
// message and event output comes from data queues, so the library's mask
// requests are answered here with a success reply built from the request,
// and what they switch on is subscribed as filters of the port's data queue
// (each identifier once per port, the store remembers):
//   115 (log configuration), operation 3 (set mask): reply = the request
//        with a status word 0 inserted at 8 (4 bytes longer); log codes
//        equipment id x 4096 + bit index;
//   125 (extended message configuration): reply = the request with byte 6
//        set to 1; message subsystem ids first..last;
//   130 (event mask set): reply = the request; event ids of the set bits.
// Message and event requests subscribe even when no reply could be built.
// A log request shorter than its 16-byte header is never answered: it goes
// to the bus.

#include <cstdint>

#include "Wenk_Intf_Impl.h"

class CWenk_Intf_Diag;

class CDiagRegistry : public CWenk_Intf_Impl {
  public:
    static constexpr std::uint8_t kLogConfiguration = 115;
    static constexpr std::uint8_t kExtendedMessageConfiguration = 125;
    static constexpr std::uint8_t kEventMaskSet = 130;
    // Requests shorter than this are never looked at.
    static constexpr std::uint32_t kShortestRequest = 10;
    // A log-configuration request's fixed header.
    static constexpr std::uint32_t kLogHeaderBytes = 16;

    CDiagRegistry() = default;
    ~CDiagRegistry() override = default;

    // Whether the request was answered into `response` (length in: capacity,
    // out: the reply's length). Not answered: the response is untouched.
    virtual bool intercept(bool replyAllowed, std::int32_t port, std::int32_t key, std::uint32_t length,
                           const std::uint8_t* request, std::uint32_t& responseLength, std::uint8_t* response);
    virtual void set_owner(CWenk_Intf_Diag* owner);
    virtual CWenk_Intf_Diag* get_owner();
    virtual void register_event_request();
    virtual void register_message_request();
    virtual void register_log_reply();
    // Writes the log-configuration reply of a request of at least 16 bytes
    // into a buffer of at least length + 4 bytes.
    virtual void build_log_reply(std::uint32_t length, const std::uint8_t* request, std::uint32_t& responseLength,
                                 std::uint8_t* response);

    // What the last request recorded (tests look at it).
    std::uint8_t command() const { return m_Command; }
    std::int32_t port() const { return m_Port; }
    std::int32_t key() const { return m_Key; }

  private:
    std::uint8_t m_Command = 0;
    std::int32_t m_Port = 0;
    std::int32_t m_Key = 0;
    const std::uint8_t* m_Data = nullptr;
    std::uint32_t m_Length = 0;  // bytes at m_Data
    CWenk_Intf_Diag* m_Owner = nullptr;
};
