// The band helper's costs, in ns per call: building each table group (what its
// first use costs), the NR uplink validity test with its raster, uplink and
// downlink frequencies of channels, and channels of frequencies.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "BandHelper.h"
#include "BandHelper_groups.h"

namespace {

void BM_BuildChannelGroup(benchmark::State& state) {
    for (auto _ : state) {
        CBandHelper group = BandHelperGroups::BuildChannelGroup();
        benchmark::DoNotOptimize(group.m_ChannelRanges.size());
    }
}
BENCHMARK(BM_BuildChannelGroup)->Unit(benchmark::kNanosecond);

void BM_BuildBandwidthGroup(benchmark::State& state) {
    for (auto _ : state) {
        CBandHelper group = BandHelperGroups::BuildBandwidthGroup();
        benchmark::DoNotOptimize(group.m_BandwidthsSCS15.size());
    }
}
BENCHMARK(BM_BuildBandwidthGroup)->Unit(benchmark::kNanosecond);

void BM_BuildRasterGroup(benchmark::State& state) {
    for (auto _ : state) {
        CBandHelper group = BandHelperGroups::BuildRasterGroup();
        benchmark::DoNotOptimize(group.m_RasterSteps.size());
    }
}
BENCHMARK(BM_BuildRasterGroup)->Unit(benchmark::kNanosecond);

// n1 (step 20) and n78 (step 1) uplink channels across the band.
void BM_IsValidULChannel(benchmark::State& state) {
    const std::int32_t bandType = static_cast<std::int32_t>(state.range(0));
    const std::int32_t first = bandType == 1500 ? 384000 : 620000;
    std::int32_t offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CBandHelper::IsValidULChannel(bandType, first + offset));
        offset = (offset + 10) % 12000;
    }
}
BENCHMARK(BM_IsValidULChannel)->Arg(1500)->Arg(1577)->Unit(benchmark::kNanosecond);

// Validating conversions of an NR channel and an LTE channel.
void BM_CalculateULFrequency(benchmark::State& state) {
    const std::int32_t bandType = static_cast<std::int32_t>(state.range(0));
    const std::int32_t channel = bandType == 1500 ? 386000 : 18300;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CBandHelper::CalculateULFrequency(bandType, channel, false));
    }
}
BENCHMARK(BM_CalculateULFrequency)->Arg(1500)->Arg(20000)->Unit(benchmark::kNanosecond);

void BM_CalculateDLFrequency(benchmark::State& state) {
    const std::int32_t bandType = static_cast<std::int32_t>(state.range(0));
    const std::int32_t channel = bandType == 1500 ? 386000 : 18300;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CBandHelper::CalculateDLFrequency(bandType, channel, false));
    }
}
BENCHMARK(BM_CalculateDLFrequency)->Arg(1500)->Arg(20000)->Unit(benchmark::kNanosecond);

// Frequency to channel as the frequency manager asks it: by RF mode (n78,
// LTE band 1), and directly through CalculateChannel.
void BM_RFModeFrequencyToChannel(benchmark::State& state) {
    const std::int32_t rfMode = static_cast<std::int32_t>(state.range(0));
    const double megahertz = rfMode == 145 ? 3349.14 : 2140.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CBandHelper::RFModeFrequencyToChannel(rfMode, megahertz, false));
    }
}
BENCHMARK(BM_RFModeFrequencyToChannel)->Arg(145)->Arg(34)->Unit(benchmark::kNanosecond);

void BM_CalculateChannel(benchmark::State& state) {
    const long long hz = 3349140000;
    std::int32_t channel = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CBandHelper::CalculateChannel(&channel, CBandHelper::TECHNOLOGY_NR5G_SUB6, &hz, 1577, false));
        benchmark::DoNotOptimize(channel);
    }
}
BENCHMARK(BM_CalculateChannel)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
