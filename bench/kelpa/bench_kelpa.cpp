// The result store's parsers on answers of the size a full list run gives
// (2,000,000 characters of text; 250,000 reals), the analyzer list text of 1000
// acquisitions with two analyses each, and the number format against snprintf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AnalyzerResults.h"
#include "KelpaNumber.h"
#include "SequenceFiles.h"

namespace {

// `acquisitions` acquisitions, each one analysis with a power record (4
// values) and a modulation record (23 values): 37 numbers each.
std::vector<double> Answer(std::size_t acquisitions) {
    // The header of four values is written once, with the acquisition count last;
    // BM_ParseResultsReals subtracts these 4 again to get the length of one acquisition.
    std::vector<double> n{0, 0, 0, static_cast<double>(acquisitions)};
    for (std::size_t a = 0; a < acquisitions; ++a) {
        // Each record carries its own value count just before its values: the 4 here and the 23
        // pushed below. A count has to change together with the values that follow it. One
        // acquisition comes to 10 + 2 + 23 = 35 numbers.
        n.insert(n.end(), {0, 1, 5, 2049, 0, 4, -20.125, -21.5, -22.75, 23.0123456789});
        n.push_back(0);
        n.push_back(23);
        for (int v = 0; v < 23; ++v)
            n.push_back(-30.0 - v * 0.0123456789);
    }
    return n;
}

std::string TextOf(const std::vector<double>& numbers) {
    std::string text;
    for (const double v : numbers) {
        char buffer[32];
        // The comma goes before each number but the first, which is recognised by the text still
        // being empty. At ten significant digits a number takes at most 17 characters, so 32 bytes
        // hold it with its comma and terminator.
        const int length = std::snprintf(buffer, sizeof buffer, "%s%.10g", text.empty() ? "" : ",", v);
        text.append(buffer, static_cast<std::size_t>(length));
    }
    return text;
}

void BM_ParseResultsText(benchmark::State& state) {
    // As many acquisitions as fill 2,000,000 characters.
    const std::size_t perAcquisition = TextOf(Answer(2)).size() - TextOf(Answer(1)).size();
    // Subtracting the two sizes cancels the shared header and leaves one acquisition with its
    // commas. Taking one off the quotient leaves room for the header, so the text ends just under
    // 2,000,000 characters.
    const std::string text = TextOf(Answer(2000000 / perAcquisition - 1));
    kelpa::AnalyzerResults store;
    for (auto _ : state) {
        const bool parsed = store.ParseResultsText(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["chars"] = static_cast<double>(text.size());
    state.counters["acquisitions"] = static_cast<double>(store.m_AcquisitionCount);
}
BENCHMARK(BM_ParseResultsText)->Unit(benchmark::kMillisecond);

void BM_ParseResultsReals(benchmark::State& state) {
    // With 35 numbers per acquisition, 250000 / 35 gives 7142 acquisitions, so the vector holds
    // 7142 * 35 + 4 = 249974 reals.
    const auto numbers = Answer(250000 / (Answer(1).size() - 4));
    kelpa::AnalyzerResults store;
    for (auto _ : state) {
        const bool parsed = store.ParseResultsReals(numbers);
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["reals"] = static_cast<double>(numbers.size());
}
BENCHMARK(BM_ParseResultsReals)->Unit(benchmark::kMillisecond);

void BM_WriteSequence(benchmark::State& state) {
    KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile analyzer;
    for (std::uint32_t n = 1; n <= 1000; ++n) {
        kelpa::AcquisitionRequest request;
        request.number = n;
        request.totalTime = 5;
        request.radioStandard = "NR5G";
        request.radioBand = "n78";
        // Adding n gives each acquisition a different frequency.
        request.frequency = 3550290000.0 + n;
        request.peakPower = 23.456789;
        request.multiportInputPath = "RFIO1";
        request.integrationType = "NORMal";
        analyzer.ConfigureAcquisition(request);
        analyzer.SetAnalysis(n, 1, 0.1, 0.4, 1, 23);
        analyzer.SetAnalysis(n, 2, 0.1, 0.4, 2048 | 256, 23);
    }
    std::size_t size = 0;
    for (auto _ : state) {
        // The string starts empty in each iteration, so its growth is part of the measured time.
        std::string text;
        analyzer.WriteSequence(text);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteSequence)->Unit(benchmark::kMillisecond);

const std::vector<double>& Values() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        // Multiples of 7 (143 of the 1000) are near 1e-5 and print with an exponent at ten digits;
        // the others lie between 3.5e9 and 7.1e9 and print as plain integers or with no exponent.
        // Both number formats are thus exercised.
        for (int i = 0; i < 1000; ++i)
            v.push_back((i % 7 == 0 ? 1e-5 : 3550290000.0) * (1.0 + i * 1e-3));
        return v;
    }();
    return values;
}

void BM_FormatNumber(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        // Clearing keeps the string's buffer in practice, so later passes time the formatting and
        // not the allocation.
        text.clear();
        for (const double v : Values())
            kelpa::AppendNumber(text, v, 10);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatNumber);

void BM_Snprintf(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        text.clear();
        for (const double v : Values()) {
            char buffer[32];
            const int length = std::snprintf(buffer, sizeof buffer, "%.10g", v);
            text.append(buffer, static_cast<std::size_t>(length));
        }
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Snprintf);

}  // namespace

BENCHMARK_MAIN();
