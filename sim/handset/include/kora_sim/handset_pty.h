#pragma once
// The handset simulator on a pseudo-terminal: the library opens the slave as a
// COM port, the simulator reads requests from the master and writes its
// answers there. In-process it registers the slave as the given COMn.
//
// Hangup closes the master (the port sees a device that went away);
// Reconnect opens a new pty and registers it under the same COMn.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kora/win32_pty.h"
#include "kora_sim/handset_framing.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_wire.h"

namespace kora::sim {

class PtyHandset {
  public:
    // `comName` empty: the slave is not registered as a port.
    explicit PtyHandset(HandsetModel& model, std::string comName = {});
    ~PtyHandset();
    PtyHandset(const PtyHandset&) = delete;
    PtyHandset& operator=(const PtyHandset&) = delete;

    std::string SlavePath() const;
    const std::string& ComName() const { return m_ComName; }
    WireScheduler& Wire() { return m_Wire; }

    void Hangup();
    void Reconnect();
    bool IsHungUp() const { return m_HungUp.load(); }
    // Called with the slave path of every new pty (the first one included).
    void SetOnNewPty(std::function<void(const std::string& slavePath)> callback);
    // Bytes read from the master so far.
    std::size_t BytesReceived() const { return m_BytesReceived.load(); }

  private:
    void Run();
    void OnRequest(const Bytes& request);

    HandsetModel& m_Model;
    std::string m_ComName;
    WireScheduler m_Wire;
    hdlc::FrameReader m_Reader;
    mutable std::mutex m_PtyLock;
    std::unique_ptr<kora::win32::PseudoTerminal> m_Pty;
    std::function<void(const std::string&)> m_OnNewPty;
    std::atomic<bool> m_HungUp{false};
    std::atomic<bool> m_Stop{false};
    std::atomic<std::size_t> m_BytesReceived{0};
    std::thread m_Thread;
};

}  // namespace kora::sim
