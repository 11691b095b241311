#pragma once
// Elapsed time of an instrument operation, read from the platform's
// high-resolution performance counter (so the test clock drives it too).

#include <cstdint>

namespace kora::instrument {

class Stopwatch {
  public:
    // Reads the counter's frequency and the counter; the elapsed time becomes 0.
    void Start();
    // Reads the counter into the start count.
    void Restart();
    // Elapsed time = (counter now - start count) / frequency.
    void Stop();
    // Seconds measured by the last Stop.
    double Elapsed() const { return m_Elapsed; }

  private:
    double m_Frequency = 1.0;
    double m_Elapsed = 0.0;
    std::int64_t m_StartCount = 0;
};

}  // namespace kora::instrument
