// The cost of one host-log line written through a plug-in's helper into a
// sink that keeps its lines in memory (no host-log file, as the algorithm
// benchmarks run): the formatting of the message, the flattening of its line
// breaks and the keeping of the line. /0: a short message of a number and a
// text, /1: a report line of six doubles, /2: a message with line breaks.
// The sink's lines are cleared every kClearEvery lines with the timer
// stopped.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "KORA_LogServices.h"

namespace {

constexpr std::int64_t kClearEvery = 4096;

void BM_LogLine(benchmark::State& state) {
    auto sink = std::make_shared<KORA_LogServices>();
    const KORA_LogServicesHelper helper(sink);
    const int kind = static_cast<int>(state.range(0));
    std::int64_t n = 0;
    const double values[6] = {45.0, 44.5, 44.0, 43.5, 43.0, 42.5};
    for (auto _ : state) {
        switch (kind) {
            case 0:
                helper.Log("Report_ULPower: segment %d, integrity %s", 3, "OK");
                break;
            case 1:
                helper.Log("ACLR [dB]: %.2f %.2f %.2f %.2f %.2f %.2f (limit %.1f, margin %.2f)", values[0],
                           values[1], values[2], values[3], values[4], values[5], 30.0, 4.5);
                break;
            default:
                helper.Error(7, "tester answered:\r\n%s\nretrying %d of %d", "-222,\"Data out of range\"", 1,
                             3);
                break;
        }
        if (++n % kClearEvery == 0) {
            state.PauseTiming();
            sink->ClearLines();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
