// The hot calls of the framework: GetLong with a default on a key the
// repository holds and on one it does not (which probes the IPC map's segment
// by name on every call), and LogTplLine with tpl output on, once per
// instrument command when the time profiler writes its sequence window.
#include <benchmark/benchmark.h>

#include <string>

#include "GlobalRepository.h"
#include "UIManager.h"

namespace {

void BM_GetLongPresentKey(benchmark::State& state) {
    IGlobalRepository* repository = GetGlobalRepository();
    const std::string key = "Verbose";  // from the built-in station document
    for (auto _ : state)
        benchmark::DoNotOptimize(repository->GetLong(key, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetLongPresentKey);

void BM_GetLongAbsentKey(benchmark::State& state) {
    IGlobalRepository* repository = GetGlobalRepository();
    const std::string key = "StationConfigGPIBTimeout_s";  // not in the built-in documents
    for (auto _ : state)
        benchmark::DoNotOptimize(repository->GetLong(key, 30));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetLongAbsentKey);

// A UI manager with file logging and tpl output on; with_callback also hands
// every tpl line to callback 3 (the line is then built each call).
void BM_LogTplLine(benchmark::State& state) {
    const bool withCallback = state.range(0) != 0;
    CGlobalRepositoryV1_0 repository;
    repository.SetBool("enableServerDebugLogsOutput", true, 3);
    CUIManagerV1_0 manager;
    manager.Configure(repository);
    if (withCallback)
        UIOutputCallbacks()[UI_CALLBACK_TPL] = {0, [](std::int32_t, const char* text) { benchmark::DoNotOptimize(text); }};
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::string command = "1;:CONF:NRS:MEAS:MEV:LIST:SEGM3:SETup 2,100,1,1,3,1,1;*OPC?;:SYST:ERR?;";
    for (auto _ : state)
        manager.LogTplLine(now, command, "IEEE488_WR");
    UIOutputCallbacks()[UI_CALLBACK_TPL].Reset();
    manager.ClearLogFiles();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogTplLine)->Arg(0)->Arg(1)->ArgName("with_callback");

}  // namespace

BENCHMARK_MAIN();
