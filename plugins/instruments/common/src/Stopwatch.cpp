/*
 * Measures elapsed seconds between two performance-counter readings; Start must come before Stop
 * because it stores the frequency Stop divides by, while Restart moves only the start reading.
 */
#include "Stopwatch.h"

#include "kora/win32_time.h"

namespace kora::instrument {

namespace {
std::int64_t CounterNow() {
    kora::win32::LARGE_INTEGER count{};
    kora::win32::QueryPerformanceCounter(&count);
    return count.QuadPart;
}
}  // namespace

void Stopwatch::Start() {
    kora::win32::LARGE_INTEGER frequency{};
    kora::win32::QueryPerformanceFrequency(&frequency);
    // The fallback of 1.0 keeps Stop from dividing by zero.
    m_Frequency = frequency.QuadPart > 0 ? static_cast<double>(frequency.QuadPart) : 1.0;
    m_StartCount = CounterNow();
    m_Elapsed = 0.0;
}

void Stopwatch::Restart() {
    m_StartCount = CounterNow();
}

void Stopwatch::Stop() {
    m_Elapsed = static_cast<double>(CounterNow() - m_StartCount) / m_Frequency;
}

}  // namespace kora::instrument
