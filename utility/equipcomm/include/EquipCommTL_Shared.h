#pragma once
// What the transports share above IEquipCommTL: WriteString in terms of
// WriteBuffer, the mark of a lost connection, the time-out conversion of the
// millisecond transports, and the time-profiler stamps of a write or a read.

#include <cstdint>
#include <optional>
#include <string>

#include "IEquipCommTL.h"

class CEquipCommTL_Base : public IEquipCommTL {
  public:
    // WriteBuffer of the text's bytes (false for a text beyond the int range).
    bool WriteString(const std::string& text) override;

    // True once an operation failed because the instrument's end of the
    // connection went away: the VISA library reported the connection lost
    // (a socket closed or reset by the tester), or the GPIB bus had no
    // listener at the device's address. It stays set: the transport never
    // reconnects, so every later operation would fail the same way.
    bool ConnectionLost() const { return m_connectionLost; }

  protected:
    void MarkConnectionLost() { m_connectionLost = true; }

  private:
    bool m_connectionLost = false;
};

namespace EquipCommTL {

// Seconds as whole milliseconds, cut toward zero (2.5 gives 2500, 0.0004 gives
// 0); none for a value that is not a number or leaves the int range.
std::optional<int> MillisecondsTowardZero(double seconds);

// The text of written data as a stamp or the log names it: up to its first
// NUL, never past its length.
std::string TextOf(const char* data, int length);

// A time-profiler stamp of a transport's write or read: made, started and
// destroyed at once. The name is the device's number or resource name, ';'
// and the data or answer.
void StampWrite(const std::string& name);
void StampRead(const std::string& name);

}  // namespace EquipCommTL
