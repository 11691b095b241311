// The frequency manager's per-carrier operations, in ns per call: the handset
// plug-in places every carrier of every step with them, the instrument
// plug-ins fill an emission mask per SEM step.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;

// One fixed carrier, 100 MHz at 30 kHz, is timed with a null log pointer. The returned offset goes
// through DoNotOptimize so that the compiler cannot drop the call as unused.
void BM_PtA_to_Center_Offset(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FM::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(nullptr, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 0));
    }
}
BENCHMARK(BM_PtA_to_Center_Offset);

// The results come back through the two out-parameters, so both are handed to DoNotOptimize after
// each call.
void BM_GetUlRbAllocation_InnerFull(benchmark::State& state) {
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    for (auto _ : state) {
        FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(nullptr, NR5G_ULRB_INNER_FULL, NR5G_BW_100MHZ, NR5G_SCS_30KHZ,
                                               NR5G_UL_WAVEFORM_DFT_S_OFDM, &start, &count);
        benchmark::DoNotOptimize(start);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_GetUlRbAllocation_InnerFull);

void BM_SemLimitsMap(benchmark::State& state) {
    KORA_LogServicesHelper log;
    KORA_NR_SEM_limits_Map map;
    // The eight entries, -4 to 4 without 0, are inserted before the loop, which keeps their
    // allocation out of the measured time. The map is not reset between iterations: from the
    // second one on, each call gets the map as the previous call left it.
    for (int key : {-4, -3, -2, -1, 1, 2, 3, 4}) {
        map[key] = KORA_NR_SEM_limits_Information{0, 0, 0, 0};
    }
    for (auto _ : state) {
        FM::KORA_UTIL_NR_SEM_LIMITS_MAP(&log, &map, 0.0, KORA_NR_CA_DLPCC, NR5G_BW_100MHZ, NR5G_BW_100MHZ,
                                        KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_PCC, NS_04, NR5G_SCS_30KHZ);
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_SemLimitsMap);

#ifdef KORA_BENCH_CHANNEL_ARITHMETIC

// n78, 100 MHz at 30 kHz; point A 620000 (3300 MHz).
void BM_PtAChannel_to_Freq(benchmark::State& state) {
    const bool pointA = state.range(0) != 0;
    KORA_LogServicesHelper log;
    // Computed once ahead of the loop, so the timing covers the channel conversion alone;
    // BM_PtA_to_Center_Offset measures this step.
    const double offset = FM::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(&log, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 0);
    double dlFrequency = 0;
    double ulFrequency = 0;
    std::uint32_t dlChannel = 0;
    std::uint32_t ulChannel = 0;
    std::uint32_t ulPointA = 0;
    std::uint32_t dlPointA = 0;
    // Both channels describe the same carrier. Above 3 GHz a channel step is 15 kHz, so 623276 -
    // 620000 = 3276 steps are 49.14 MHz, half of 273 resource blocks of 12 x 30 kHz; the centre
    // lies at 3349.14 MHz.
    const std::uint32_t channel = pointA ? 620000u : 623276u;
    for (auto _ : state) {
        FM::KORA_UTIL_NR_PtAChannel_to_Freq(&log, KORA_NR_BAND_N78, offset, pointA, CHANNEL_RANGE_NONE,
                                            channel, &dlFrequency, &ulFrequency, &dlChannel, &ulChannel,
                                            &ulPointA, &dlPointA);
        benchmark::DoNotOptimize(dlFrequency);
        benchmark::DoNotOptimize(dlPointA);
    }
}
BENCHMARK(BM_PtAChannel_to_Freq)->ArgName("pointA")->Arg(1)->Arg(0);

// A LOW, MID or HIGH carrier placed over the whole band (n78 TDD, n1 FDD).
void BM_ChannelRange_to_Channel(benchmark::State& state) {
    // The argument order must match ArgNames and Args below: range first, band second.
    const auto range = static_cast<CHANNEL_RANGE_ENUM>(state.range(0));
    const auto band = static_cast<KORA_NR_Band_TYPE>(state.range(1));
    // n1 is only 60 MHz wide in each direction, so a 100 MHz carrier would not fit there.
    const NR5G_Bandwidth bandwidth = band == KORA_NR_BAND_N78 ? NR5G_BW_100MHZ : NR5G_BW_20MHZ;
    std::uint32_t channel = 0;
    for (auto _ : state) {
        FM::KORA_UTIL_NR_ChannelRange_to_Channel(band, range, bandwidth, NR5G_SCS_30KHZ,
                                                 KORA_NR_SUB_BAND_FULL, false, 0, 0, &channel);
        benchmark::DoNotOptimize(channel);
    }
}
BENCHMARK(BM_ChannelRange_to_Channel)
    ->ArgNames({"range", "band"})
    ->Args({CHANNEL_RANGE_LOW, KORA_NR_BAND_N78})
    ->Args({CHANNEL_RANGE_MID, KORA_NR_BAND_N78})
    ->Args({CHANNEL_RANGE_HIGH, KORA_NR_BAND_N78})
    ->Args({CHANNEL_RANGE_MID, KORA_NR_BAND_N1});

void BM_is_Valid_Bandwidth(benchmark::State& state) {
    for (auto _ : state) {
        FM::KORA_UTIL_NR_is_Valid_Bandwidth(KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ);
    }
}
BENCHMARK(BM_is_Valid_Bandwidth);

// Downlink to uplink channel (FDD n1: 2110 MHz downlink, 1920 MHz uplink).
void BM_UlChan_from_DlChan(benchmark::State& state) {
    for (auto _ : state) {
        // On the 5 kHz raster 428000 is 2140 MHz; the n1 uplink lies 190 MHz lower, at 1950 MHz,
        // channel 390000.
        benchmark::DoNotOptimize(FM::KORA_UTIL_NR_UlChan_from_DlChan(KORA_NR_BAND_N1, 428000));
    }
}
BENCHMARK(BM_UlChan_from_DlChan);

#endif

}  // namespace

// Runs whatever the BENCHMARK lines registered during static initialisation; without
// KORA_BENCH_CHANNEL_ARITHMETIC those are the first three benchmarks.
BENCHMARK_MAIN();
