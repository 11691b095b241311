// The loss-table commands of a full cache: 4 ports with 2000 points in each
// list (16000 points), built into commands of at most 4096 characters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "PathLossPoints.h"
#include "Rv5410State.h"

namespace {

using kora::instrument::PathLossPoints;
using kora::instrument::PathLossTable;

// Fills each row of each port's table, with values that climb by row so that no two rows of a list
// are alike.
std::unique_ptr<PathLossPoints> FullCache() {
    auto cache = std::make_unique<PathLossPoints>();
    for (int port = 1; port <= 4; ++port) {
        PathLossTable& table = (*cache)["PORT" + std::to_string(port)];
        for (int i = 0; i < PathLossTable::kRows; ++i) {
            // With the 2000 rows, generator points run from 600 to 3598.5 MHz (600 + 1999 * 1.5)
            // and analyzer points from 3300 to 3799.75 MHz.
            table.m_Rows[i][PathLossTable::GeneratorFrequencyMHz] = 600.0 + i * 1.5;
            table.m_Rows[i][PathLossTable::GeneratorLossDb] = 0.5 + i * 0.001;
            table.m_Rows[i][PathLossTable::AnalyzerFrequencyMHz] = 3300.0 + i * 0.25;
            table.m_Rows[i][PathLossTable::AnalyzerLossDb] = 1.5 + i * 0.001;
        }
        table.m_GeneratorPointCount = PathLossTable::kRows;
        table.m_AnalyzerPointCount = PathLossTable::kRows;
    }
    return cache;
}

void BM_LossTableCommands_4Ports2000Points(benchmark::State& state) {
    // Built once, ahead of the loop, so that the timing covers only the building of the commands.
    const auto cache = FullCache();
    std::size_t commands = 0;
    for (auto _ : state) {
        const auto built = rv5410::LossTable_Commands(*cache);
        commands = built.size();
        benchmark::DoNotOptimize(built.data());
    }
    state.counters["commands"] = static_cast<double>(commands);
    // Counts points, not commands: 4 ports * 2 lists * 2000 rows = 16000 a pass. The 4 has to
    // match the port loop in FullCache.
    state.SetItemsProcessed(state.iterations() * 4 * 2 * PathLossTable::kRows);
}
BENCHMARK(BM_LossTableCommands_4Ports2000Points)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
