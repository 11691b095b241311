// What keeping the result log on disk after every test costs a run of 500
// tests of 20 results each.
//
// BM_ResultLogOfARun/0 builds the log of such a run and writes it once at the
// end; /1 also publishes it after every test, as kora-run does. The
// difference is the cost of the rewrites. BM_KoraRun is the whole run in
// kora-run's sequencer with the test plug-in (a handset and a tester, four
// steps a test, 20 results in the handset's Measure report): the run's own
// CPU, to compare the rewrites with.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "KORA_XML_Logger.h"
#include "kora/runner/Sequencer.h"
#include "kora/runner/Station.h"
#include "kora_test/test_files.h"

namespace {

constexpr int kTests = 500;
constexpr int kResults = 20;

// The records of one test as the test plug-in writes them: one per Report of
// its eight objects, the handset's Measure with the 20 results.
void WriteTest(KORA_XML_Logger& logger, int test) {
    logger.BeginSequenceTest("test " + std::to_string(test));
    for (int object = 0; object < 8; ++object) {
        logger.BeginTest("record " + std::to_string(object), test, 0);
        if (object == 4) {
            for (int r = 0; r < kResults; ++r) {
                logger.AddDoubleResult("result " + std::to_string(r), -40.0 + 0.25 * r, "dB", 0, 10, true);
                logger.SetLimits(-60.0, -30.0);
                logger.SetPassFail(true);
            }
        } else {
            logger.AddIntResult("segment", 0, "", 0, 10, true);
        }
        logger.SetVerdict(true);
    }
    logger.EndSequenceTest("PASS");
}

void BM_ResultLogOfARun(benchmark::State& state) {
    const bool everyTest = state.range(0) != 0;
    for (auto _ : state) {
        const kora_test::ScratchFolder folder(kora_test::TestRoot(), "bench-result-log-");
        KORA_XML_Logger logger;
        logger.SetCallRecording(false);
        logger.SetRunInfo("Bench", "SN1", "20261226_120000");
        std::string error;
        if (!logger.BeginLogFile((folder / "result.xml").string(), &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        for (int t = 1; t <= kTests; ++t) {
            WriteTest(logger, t);
            if (everyTest && !logger.UpdateLogFile(&error)) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
        if (!logger.FinishLogFile(&error))
            state.SkipWithError(error.c_str());
    }
    state.counters["tests"] = kTests;
}
BENCHMARK(BM_ResultLogOfARun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

std::string StationText() {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kora-run version=\"1\">\n"
        << "  <station name=\"Bench\" uut=\"SN1\">\n"
        << "    <device name=\"handset\" plugin=\"KORA_Device_Test_Recorder\" "
           "type=\"KORA_DEVICE_VANTOR_MOBILE\""
        << " config=\"name=handset|consume=*|results=" << kResults << "@MEASURE\"/>\n"
        << "    <device name=\"tester\" plugin=\"KORA_Device_Test_RecorderB\" "
           "type=\"KORA_DEVICE_TEST_TESTER_B\""
        << " config=\"name=tester|consume=*\"/>\n"
        << "  </station>\n  <sequence>\n";
    for (int t = 1; t <= kTests; ++t) {
        xml << "    <test name=\"test " << t << "\">\n"
            << "      <step algorithm=\"COMMON_SEQUENCE_CONTROL\"/>\n"
            << "      <step algorithm=\"START\"><attribute name=\"NR_BAND\" value=\"n78\"/></step>\n"
            << "      <step algorithm=\"MEASURE\"><attribute name=\"NR_MEAS_UL_POWER\" "
               "value=\"TRUE\"/></step>\n"
            << "      <step algorithm=\"STOP\"/>\n    </test>\n";
    }
    xml << "  </sequence>\n</kora-run>\n";
    return xml.str();
}

void BM_KoraRun(benchmark::State& state) {
    const kora_test::ScratchFolder folder(kora_test::TestRoot(), "bench-kora-run-");
    const kora::runner::Station station =
        kora::runner::ParseStationText(StationText(), "bench.xml", folder.Root().string());
    int run = 0;
    for (auto _ : state) {
        kora::runner::RunSettings settings;
        settings.uut = "SN1";
        settings.startTime = "20261226_120000";
        settings.outputDir = (folder / ("out" + std::to_string(++run))).string();
        settings.libraryPaths = {RECORDER_PLUGIN_DIR};
        settings.quiet = true;
        std::ostringstream out;
        std::ostringstream err;
        if (kora::runner::RunStation(station, settings, out, err) != kora::runner::kExitPass) {
            state.SkipWithError(err.str().c_str());
            break;
        }
        state.PauseTiming();
        std::filesystem::remove_all(settings.outputDir);
        state.ResumeTiming();
    }
    state.counters["tests"] = kTests;
}
BENCHMARK(BM_KoraRun)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
