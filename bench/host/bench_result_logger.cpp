// The cost of the result logger's calls, and of the text they end up as.
//
// One test's worth of calls as an instrument report makes them: a test with
// its description, a header data set of 32 parameters (ints, doubles and
// texts), then results with their limits and pass/fail marks, a few text
// results with text limits, a data set of two results, and the verdict:
// kCallsPerTest calls. The texts are built once, outside the timing, so the
// figures are the logger's own (a caller that builds its names per call pays
// for that itself).
//
// BM_LoggerCalls/0: the calls with call recording off (as kora-run runs),
// /1: with it on (as the tests run). Memory is bounded by renewing the logger
// every kRenewEvery tests with the timer stopped.
// BM_LoggerCallsAndText: the calls of one test inside a sequence test and the
// whole log as text (ToXml), recording off: what a run pays per test once its
// records are written out.
// BM_LoggerText: the text alone of a log of kTextTests such tests.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KORA_XML_Logger.h"

namespace {

struct Parameter {
    enum Kind { Int, Double, Text } kind;
    std::string name;
    int intValue;
    double doubleValue;
    std::string text;
    std::string unit;
};

const std::vector<Parameter>& HeaderParameters() {
    static const std::vector<Parameter> parameters = {
        {Parameter::Int, "Segment ID", 1, 0, "", ""},
        {Parameter::Text, "Device", 0, 0, "Equip", ""},
        {Parameter::Text, "Call Mode", 0, 0, "FTM", ""},
        {Parameter::Text, "RMC Type", 0, 0, "PUSCH", ""},
        {Parameter::Int, "Segment Duration", 20, 0, "", "ms"},
        {Parameter::Text, "Band", 0, 0, "n78", ""},
        {Parameter::Int, "Point A ARFCN", 636074, 0, "", ""},
        {Parameter::Int, "Center Channel ARFCN", 636666, 0, "", ""},
        {Parameter::Int, "DL Center Channel ARFCN", 636666, 0, "", ""},
        {Parameter::Int, "SCS", 30, 0, "", "kHz"},
        {Parameter::Int, "Uplink Center Channel List", 636666, 0, "", ""},
        {Parameter::Int, "Uplink Bandwidth List", 100, 0, "", "MHz"},
        {Parameter::Int, "Downlink Bandwidth List", 100, 0, "", "MHz"},
        {Parameter::Double, "Target Tx Power", 0, 23.0, "", "dBm"},
        {Parameter::Double, "TxPower Ref", 0, 25.5, "", "dBm"},
        {Parameter::Double, "Ior", 0, -60.0, "", "dBm"},
        {Parameter::Int, "UL Start RB", 0, 0, "", ""},
        {Parameter::Int, "UL Num RB", 273, 0, "", ""},
        {Parameter::Text, "UL Modulation Type", 0, 0, "QPSK", ""},
        {Parameter::Text, "UL Waveform", 0, 0, "CP-OFDM", ""},
        {Parameter::Text, "Target Power Class", 0, 0, "PC3", ""},
        {Parameter::Int, "Tx Burst Mode", 0, 0, "", ""},
        {Parameter::Int, "Tx Duty Cycle", 100, 0, "", "%"},
        {Parameter::Int, "Ant_port_State", 0, 0, "", ""},
        {Parameter::Int, "Device Tx", 0, 0, "", ""},
        {Parameter::Int, "SigPath Tx", 1, 0, "", ""},
        {Parameter::Int, "AntPath Tx", 2, 0, "", ""},
        {Parameter::Int, "PLL ID Tx", 0, 0, "", ""},
        {Parameter::Double, "UL Frequency", 0, 3549.99, "", "MHz"},
        {Parameter::Double, "DL Frequency", 0, 3549.99, "", "MHz"},
        {Parameter::Double, "Path Loss FL", 0, 12.345678901, "", "dB"},
        {Parameter::Double, "Path Loss RL", 0, 11.987654321, "", "dB"},
    };
    return parameters;
}

struct ResultRow {
    std::string name;
    double value;
    std::string unit;
    double low;
    double high;
};

const std::vector<ResultRow>& Results() {
    static const std::vector<ResultRow> rows = {
        {"Tx Power dBm", 21.63, "dBm", 20.0, 26.0},      {"Tx Power dBm Min", 20.91, "dBm", 20.0, 26.0},
        {"Tx Power dBm Max", 22.4, "dBm", 20.0, 26.0},   {"Tx Error", -1.37, "dB", -3.0, 3.0},
        {"Occupied Bandwidth", 95.2, "MHz", 0.0, 100.0},
    };
    return rows;
}

const std::string kTestName = "NR5G_MaxPower";
const std::string kDescription = "NR5G_MaxPower_n78_100MHz_30kHz";
const std::string kHeader = "Header";
const std::string kCounts = "Counts";
const std::string kEmpty;
const std::string kDash = "-";
const std::string kCountName = "Measurement Count";
const std::string kIntegrity = "Measurement Integrity";
const std::string kIntegrityText = "OK";
const std::string kSelfTest = "Avg Tx Power SelfTest";

// kCallsPerTest calls, the same each time.
void WriteReport(KORA_XML_Logger& logger, int testId) {
    logger.BeginTest(kTestName, testId, 0);
    logger.SetTestDescription(kDescription);
    logger.AddDataSet(kHeader);
    const int handle = logger.BeginDataSet();
    for (const Parameter& p : HeaderParameters()) {
        switch (p.kind) {
            case Parameter::Int:
                logger.AddIntParameter(p.name, p.intValue, p.unit, 0, 10);
                break;
            case Parameter::Double:
                logger.AddDoubleParameter(p.name, p.doubleValue, p.unit, 0, 10);
                break;
            case Parameter::Text:
                logger.AddTextParameter(p.name, p.text, p.unit, 0, 10);
                break;
        }
    }
    logger.EndDataSet(handle);
    for (const ResultRow& r : Results()) {
        logger.AddDoubleResult(r.name, r.value, r.unit, 0, 10, true);
        logger.SetLimits(r.low, r.high);
        logger.SetPassFail(true);
    }
    logger.AddTextResult(kSelfTest, kDash, "dBm", 0, 10, true);
    logger.SetTextLimits(kDash, kDash);
    logger.AddDataSet(kCounts);
    logger.BeginDataSet();
    logger.AddIntResult(kCountName, 10, kEmpty, 0, 10, true);
    logger.AddTextResult(kIntegrity, kIntegrityText, kEmpty, 0, 10, true);
    logger.EndDataSet(handle);
    logger.SetVerdictWithValidity(true, true);
}

// 4 + 32 + 1 + 5 * 3 + 2 + 5 + 1
constexpr int kCallsPerTest = 60;
constexpr std::int64_t kRenewEvery = 256;
constexpr int kTextTests = 100;

void PerCall(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kCallsPerTest);
    state.counters["per_call"] = benchmark::Counter(
        kCallsPerTest, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoggerCalls(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    auto logger = std::make_unique<KORA_XML_Logger>();
    logger->SetCallRecording(recording);
    std::int64_t n = 0;
    for (auto _ : state) {
        WriteReport(*logger, 7209);
        if (++n % kRenewEvery == 0) {
            state.PauseTiming();
            logger = std::make_unique<KORA_XML_Logger>();
            logger->SetCallRecording(recording);
            state.ResumeTiming();
        }
    }
    PerCall(state);
}
BENCHMARK(BM_LoggerCalls)->Arg(0)->Arg(1);

void BM_LoggerCallsAndText(benchmark::State& state) {
    for (auto _ : state) {
        KORA_XML_Logger logger;
        logger.SetCallRecording(false);
        logger.SetRunInfo("Bench", "SN1", "20261226_120000");
        logger.BeginSequenceTest("Tx power n78");
        WriteReport(logger, 7209);
        logger.EndSequenceTest("PASS");
        benchmark::DoNotOptimize(logger.ToXml());
    }
    PerCall(state);
}
BENCHMARK(BM_LoggerCallsAndText);

void BM_LoggerText(benchmark::State& state) {
    KORA_XML_Logger logger;
    logger.SetCallRecording(false);
    logger.SetRunInfo("Bench", "SN1", "20261226_120000");
    for (int t = 0; t < kTextTests; ++t) {
        logger.BeginSequenceTest("Tx power n78");
        WriteReport(logger, 7209);
        logger.EndSequenceTest("PASS");
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string xml = logger.ToXml();
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["per_test"] = benchmark::Counter(
        kTextTests, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoggerText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
