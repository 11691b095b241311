#pragma once
// A pseudo-terminal pair for tests: the slave end plays a serial device that
// CreateFileA opens as "COMn", the test (or a simulator) talks through the
// master end.
//
// Kept from a real serial line: bytes pass unchanged in both directions (both
// ends are in raw mode), and closing the master (Hangup) is a device that went
// away. Left out: baud rate and modem lines have no effect on a pty; writes
// do not take line time.
//
// The object keeps its own descriptor on the slave so that the pty survives
// while the port is closed and opened again; registration as COMn is removed by
// the destructor.

#include <chrono>
#include <string>
#include <string_view>

#include "kora_export.h"

namespace kora::win32 {

class KORA_EXPORT PseudoTerminal {
  public:
    // Throws std::system_error when no pty can be had.
    PseudoTerminal();
    // Also registers the slave as the serial port `comName` ("COM7").
    explicit PseudoTerminal(const std::string& comName);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    // Maps `comName` to the slave (replacing an earlier registration of it).
    void RegisterAs(const std::string& comName);

    // Writes every byte to the master (they arrive at the port); false when
    // they could not all be written within `timeout`.
    bool Write(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // What the port wrote: waits up to `timeout` for the first byte, then
    // returns what is there (at most `maxBytes`); empty on time-out.
    std::string Read(std::size_t maxBytes, std::chrono::milliseconds timeout);
    // Reads until `count` bytes arrived or `timeout` passed; returns what came.
    std::string ReadExactly(std::size_t count, std::chrono::milliseconds timeout);
    // Bytes the port wrote that the master has not read yet.
    std::size_t Pending() const;
    // Closes the master: the port sees a device that went away.
    void Hangup();

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string comName_;
};

}  // namespace kora::win32
