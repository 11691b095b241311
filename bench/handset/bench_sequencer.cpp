// The FTM sequencer's heavy paths, in ms per operation:
//  * queueing 1,000 RF-test commands (Tx control) in batch mode with
//    compressed payloads and flushing them: the commands are gathered in the
//    53,248-byte queue, deflated and sent in one packet to the simulator's
//    embedded sequencer over a pty;
//  * fetching and inflating the responses of 1,020 executed commands (Tx
//    measure answers of 94 bytes) with one compressed fetch, its answers in
//    packets of 2,000 bytes, and routing them into their outputs;
//  * decoding a calibration-path answer in-process: zeroing the 43,835,622-
//    byte record, inflating the answer and parsing its elements (62 bands of
//    32 paths each, and the record's full 62 bands of 1,000 paths), and the
//    zeroing alone.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DataLogFileHandler.h"
#include "Diag_FTM.h"
#include "FTM_CalPathInfo.h"
#include "XRAL_Api.h"
#include "XRal_ResourceManager.h"
#include "kora_sim/handset_ftm.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_pty.h"

namespace {

// The simulator with its sequencer on a pty, and a connection in batch mode
// (embedded sequencer, compressed payloads, the largest queue).
class Sequence {
  public:
    Sequence() : m_Handset(m_Model, "COM92") {
        m_Ftm.SetCommandDurationUs(0);
        m_Handle = XRAL_ConnectServerWithWait(92, 3000);
        m_Diag = XRal_GetDiag_FTM(m_Handle, 1);
        XRAL_FTM_SEQ_SetSequencerMode(m_Handle, 0);
        Activate();
    }
    ~Sequence() {
        XRAL_FTM_SEQ_DeactivateBatchMode(m_Handle);
        XRAL_DisconnectServer(m_Handle);
        XRal_ResourceManager::ReleaseAllContexts();
    }
    void Activate() {
        XRAL_FTM_SEQ_ActivateBatchMode(m_Handle);
        XRAL_FTM_SEQ_SetPayloadType(m_Handle, 1);
        XRAL_FTM_SEQ_SetResponseType(m_Handle, 1);
        XRAL_FTM_SEQ_Resize_Command_Buffer(m_Handle, 53248);
    }
    // A fresh batch: no entries, an empty queue on both sides.
    void Restart() {
        XRAL_FTM_SEQ_DeactivateBatchMode(m_Handle);
        Activate();
        std::uint16_t status = 0;
        XRAL_FTM_SEQ_CLEAR_QUEUE(m_Handle, &status);
    }
    bool Ready() const { return m_Handle != nullptr && m_Diag != nullptr; }
    XRAL_HANDLE Handle() const { return m_Handle; }
    Diag_FTM& Diag() { return *m_Diag; }

  private:
    kora::sim::HandsetModel m_Model;
    kora::sim::FtmHandset m_Ftm{m_Model};
    kora::sim::PtyHandset m_Handset;
    XRAL_HANDLE m_Handle = nullptr;
    Diag_FTM* m_Diag = nullptr;
};

std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> List(
    const std::vector<std::pair<std::uint32_t, std::uint64_t>>& items) {
    auto list = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    list->count = static_cast<std::uint32_t>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        list->properties[i].type = items[i].first;
        list->properties[i].value = items[i].second;
    }
    return list;
}

void BM_QueueAndFlush1000CompressedCommands(benchmark::State& state) {
    Sequence sequence;
    if (!sequence.Ready()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    constexpr int kCommands = 1000;
    auto request = List({{1, 0}, {2, 1}, {3, 1}, {4, 230}, {5, 0}, {7, 50}, {8, 10}, {16, 0}});
    std::vector<std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST>> responses(kCommands);
    for (auto& response : responses)
        response = List({});
    std::vector<std::uint32_t> errors(kCommands);
    for (auto _ : state) {
        for (int i = 0; i < kCommands; ++i) {
            XRAL_FTM_RF_TEST_CMD_TX_CONTROL(sequence.Handle(), 0, 6, request.get(),
                                            responses[static_cast<std::size_t>(i)].get(),
                                            &errors[static_cast<std::size_t>(i)], nullptr);
        }
        if (!sequence.Diag().FTM_SEQ_FlushCommandQueue())
            state.SkipWithError("the flush failed");
        state.PauseTiming();
        sequence.Restart();
        state.ResumeTiming();
    }
    state.counters["commands"] = kCommands;
}
BENCHMARK(BM_QueueAndFlush1000CompressedCommands)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchAndInflate1020Items(benchmark::State& state) {
    Sequence sequence;
    if (!sequence.Ready()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    constexpr std::size_t kItems = 1020;
    auto request = List({{2, 0}, {3, 1}, {1, 5}, {4, 0}, {5, 0}, {7, 0}, {10, 0}, {128, 0}});
    std::vector<std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST>> responses(kItems);
    for (auto& response : responses)
        response = List({});
    std::vector<std::uint32_t> errors(kItems);
    for (std::size_t i = 0; i < kItems; ++i)
        XRAL_FTM_RF_TEST_CMD_TX_MEASURE(sequence.Handle(), request.get(), responses[i].get(), &errors[i],
                                        nullptr);
    if (!XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(sequence.Handle())) {
        state.SkipWithError("the execution did not start");
        return;
    }
    std::uint16_t code = 0;
    std::uint8_t completed = 0;
    XRAL_FTM_SEQ_WaitForQueueCompletion(sequence.Handle(), &code, &completed);
    for (auto _ : state) {
        // The fetch forgets its entries: each round registers them again.
        for (std::uint32_t id = 0; id < kItems; ++id)
            sequence.Diag().AddPropertyListEntry(id, 30, responses[id].get(), 6144,
                                                 XRal_ResponseEntry::Kind::PropertyList);
        if (!XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(sequence.Handle(), nullptr, 1))
            state.SkipWithError("the fetch failed");
    }
    state.counters["items"] = static_cast<double>(kItems);
    state.counters["properties_of_item_0"] = responses[0]->count;
}
BENCHMARK(BM_FetchAndInflate1020Items)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: bands, paths a band.
void BM_DecodeCalPathAnswer(benchmark::State& state) {
    const auto profile = kora::sim::CalPathProfile::Large(static_cast<std::size_t>(state.range(0)),
                                                          static_cast<std::size_t>(state.range(1)));
    kora::sim::HandsetModel model;
    kora::sim::FtmHandset ftm(model);
    ftm.SetCalPathProfile(profile);
    ftm.SetCalPathCompressed(true);
    const kora::sim::Bytes payload = ftm.CalPathPayload();
    auto record = std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
    for (auto _ : state) {
        if (!XRal_DecodeCalPathAnswer(payload.data(), payload.size(), *record, nullptr))
            state.SkipWithError("the answer did not decode");
        benchmark::DoNotOptimize(record->bands[0].paths[0].pathId);
    }
    state.counters["answer_bytes"] = static_cast<double>(payload.size());
    const std::uint32_t total = kora::sim::GetLe32(payload, 2);
    state.counters["inflated_bytes"] = static_cast<double>(total - 18);
    state.counters["paths"] = record->bandCount * static_cast<double>(record->bands[0].pathCount);
}
BENCHMARK(BM_DecodeCalPathAnswer)->Args({62, 32})->Args({62, 1000})->Unit(benchmark::kMillisecond);

// The part of every decode that does not depend on the answer: zeroing the
// record.
void BM_ZeroCalPathRecord(benchmark::State& state) {
    auto record = std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
    for (auto _ : state) {
        std::memset(record.get(), 0, sizeof *record);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sizeof *record));
}
BENCHMARK(BM_ZeroCalPathRecord)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
