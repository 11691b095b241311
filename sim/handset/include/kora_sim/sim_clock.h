#pragma once
// The clock a simulator follows: real time, or a manual clock that a test moves
// on. Answer delays, mode-switch delays and transcript times are read from it.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kora::sim {

class SimClock {
  public:
    virtual ~SimClock() = default;
    // Milliseconds from an arbitrary origin.
    virtual std::uint64_t NowMs() const = 0;
};

class RealSimClock final : public SimClock {
  public:
    std::uint64_t NowMs() const override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
};

class ManualSimClock final : public SimClock {
  public:
    explicit ManualSimClock(std::uint64_t startMs = 0) : m_NowMs(startMs) {}
    std::uint64_t NowMs() const override { return m_NowMs.load(); }
    void Advance(std::uint64_t milliseconds) { m_NowMs.fetch_add(milliseconds); }
    void Set(std::uint64_t nowMs) { m_NowMs.store(nowMs); }

  private:
    std::atomic<std::uint64_t> m_NowMs;
};

}  // namespace kora::sim
