#pragma once
// The simulated line from the handset to the PC: packets become byte chunks
// that fall due at their times. Each packet is framed (unless raw), may be
// split in two writes or merged with the next one, and occupies the line for
// its line time at the baud rate (10 bits a byte; baud 0: no line time), so
// chunks cross one after another as on a real serial line: a chunk waits for
// the one before it, and a packet sent earlier overtakes a delayed answer that
// has not started yet.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "kora_sim/handset_model.h"

namespace kora::sim {

class WireScheduler {
  public:
    void SetBaudRate(std::uint32_t baud);
    void SetLeadingFlag(bool leadingFlag);

    // Schedules packets whose delays count from `baseMs`.
    void Schedule(const std::vector<OutPacket>& packets, std::uint64_t baseMs);
    // The chunks due by `nowMs`, each one write, in order.
    std::vector<Bytes> TakeDue(std::uint64_t nowMs);
    std::optional<std::uint64_t> NextDueMs() const;
    bool Empty() const;
    void Clear();

  private:
    struct Chunk {
        std::uint64_t startMs;    // when the handset starts sending it
        std::uint64_t lineMs;     // its time on the line
        std::uint64_t arrivesMs;  // when its last byte has crossed
        Bytes bytes;
    };
    void Add(std::uint64_t startMs, Bytes bytes);
    void Recompute();

    mutable std::mutex m_Lock;
    std::deque<Chunk> m_Chunks;  // in the order they cross the line
    std::uint32_t m_Baud = 0;
    bool m_LeadingFlag = false;
    std::uint64_t m_LineFreeMs = 0;
};

}  // namespace kora::sim
