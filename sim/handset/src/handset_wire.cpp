/*
 * Works out when bytes would arrive over a serial line and hands them out no sooner. Schedule
 * turns packets into chunks, Add sorts them by start time, Recompute queues them one behind
 * another, and TakeDue removes those that have arrived. Add and Recompute take no lock themselves
 * and need a caller that holds it.
 */
#include "kora_sim/handset_wire.h"

#include <algorithm>

namespace kora::sim {

void WireScheduler::SetBaudRate(std::uint32_t baud) {
    std::lock_guard<std::mutex> guard(m_Lock);
    // Chunks already queued keep the line time they were added with.
    m_Baud = baud;
}

void WireScheduler::SetLeadingFlag(bool leadingFlag) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_LeadingFlag = leadingFlag;
}

void WireScheduler::Recompute() {
    std::uint64_t previous = m_LineFreeMs;
    for (Chunk& chunk : m_Chunks) {
        // A chunk waits for the one before it: starts at 100 and 102 with 5 ms each arrive at 105
        // and 110.
        chunk.arrivesMs = std::max(chunk.startMs, previous) + chunk.lineMs;
        previous = chunk.arrivesMs;
    }
}

void WireScheduler::Add(std::uint64_t startMs, Bytes bytes) {
    // Ten bits a byte, rounded up: 100 bytes at 115200 baud take 9 ms. Baud 0 means no line time.
    const std::uint64_t lineMs = m_Baud == 0 ? 0 : (bytes.size() * 10 * 1000 + m_Baud - 1) / m_Baud;
    // Equal start times keep the order in which they were added.
    const auto at =
        std::upper_bound(m_Chunks.begin(), m_Chunks.end(), startMs,
                         [](std::uint64_t start, const Chunk& chunk) { return start < chunk.startMs; });
    m_Chunks.insert(at, Chunk{startMs, lineMs, 0, std::move(bytes)});
    Recompute();
}

void WireScheduler::Schedule(const std::vector<OutPacket>& packets, std::uint64_t baseMs) {
    std::lock_guard<std::mutex> guard(m_Lock);
    Bytes merged;
    for (const OutPacket& packet : packets) {
        Bytes bytes =
            packet.raw ? packet.payload : hdlc::Encode(packet.payload, m_LeadingFlag, packet.badFcs);
        const std::uint64_t due = baseMs + packet.delayMs;
        if (!merged.empty()) {
            bytes.insert(bytes.begin(), merged.begin(), merged.end());
            merged.clear();
        }
        // Merged bytes go out with the next packet, at that packet's delay.
        if (packet.mergeWithNext) {
            merged = std::move(bytes);
            continue;
        }
        // A split at or past the end sends the bytes whole.
        if (packet.splitAt > 0 && packet.splitAt < bytes.size()) {
            Add(due, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(packet.splitAt)));
            Add(due + packet.splitGapMs,
                Bytes(bytes.begin() + static_cast<long>(packet.splitAt), bytes.end()));
        } else {
            Add(due, std::move(bytes));
        }
    }
    if (!merged.empty())
        Add(baseMs + (packets.empty() ? 0 : packets.back().delayMs), std::move(merged));
}

std::vector<Bytes> WireScheduler::TakeDue(std::uint64_t nowMs) {
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<Bytes> due;
    while (!m_Chunks.empty() && m_Chunks.front().arrivesMs <= nowMs) {
        // Remembered so that chunks added later still queue behind this one.
        m_LineFreeMs = m_Chunks.front().arrivesMs;
        due.push_back(std::move(m_Chunks.front().bytes));
        m_Chunks.pop_front();
    }
    return due;
}

std::optional<std::uint64_t> WireScheduler::NextDueMs() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Chunks.empty())
        return std::nullopt;
    return m_Chunks.front().arrivesMs;
}

bool WireScheduler::Empty() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Chunks.empty();
}

void WireScheduler::Clear() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Chunks.clear();
    m_LineFreeMs = 0;
}

}  // namespace kora::sim
