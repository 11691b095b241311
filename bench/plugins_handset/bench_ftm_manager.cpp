// The FTM RF-test manager's list work, in microseconds per operation: packing
// a full 512-item request; walking a 512-item response (the carrier device
// property reads up to 512 items) and decoding a 256-item transmit-measurement
// response (the block decoders' largest); and, in milliseconds, collecting the
// calibration-path keys of a full record (62 bands of 1,000 paths, 62,000
// distinct keys) held on the heap.
#include <benchmark/benchmark.h>

#include <memory>

#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_Session.h"

namespace {

void BM_PackList512(benchmark::State& state) {
    auto buffer = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    for (auto _ : state) {
        // A new list per iteration puts its construction and filling into the figure along with
        // the packing; only the target buffer is reused.
        FtmPropertyWorkList list(kFtmGrowableListItems);
        for (std::uint32_t i = 0; i < FTM_RF_TEST_MAX_PROPERTIES; ++i)
            list.AddSigned(i % 40, -static_cast<std::int64_t>(i));
        benchmark::DoNotOptimize(list.PackInto(*buffer));
        // Makes the compiler treat the packed buffer as read, so the writes into it cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PackList512)->Unit(benchmark::kMicrosecond);

void BM_WalkResponse512(benchmark::State& state) {
    KORA_Session session;
    // The manager is given a pointer to the session, which is declared first and so outlives it.
    KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager manager(&session);
    auto list = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    list->count = FTM_RF_TEST_MAX_PROPERTIES;
    for (std::uint32_t i = 0; i < FTM_RF_TEST_MAX_PROPERTIES; ++i) {
        // Types cycle through 2 to 14. Items of type 3 (i % 13 == 1) carry 999 and the others
        // their own index, so item 14 has type 3 and value 999, and item 15 has type 4 and value
        // 15.
        list->properties[i].type = 2 + i % 13;
        list->properties[i].value = i % 13 == 1 ? 999 : i;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.ReadCarrierDeviceProperty(0, *list));
}
BENCHMARK(BM_WalkResponse512)->Unit(benchmark::kMicrosecond);

void BM_DecodeTxMeasure256(benchmark::State& state) {
    KORA_Session session;
    KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager manager(&session);
    auto list = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    // The 256 items are 16 rounds of these 16 ids, each round opening with id 2.
    const std::uint32_t ids[] = {2, 11, 12, 13, 14, 19, 20, 25, 104, 129, 130, 131, 179, 181, 182, 184};
    list->count = 256;
    for (std::uint32_t i = 0; i < 256; ++i) {
        list->properties[i].type = ids[i % 16];
        // Id 2 gets the round number modulo 3: items 0, 16, 32 and 48 hold 0, 1, 2 and 0. These
        // values stay within the indexes of the three results passed below; the other ids get a
        // large value that differs by id.
        list->properties[i].value = ids[i % 16] == 2 ? (i / 16) % 3 : 0x7FFF0000u + ids[i % 16];
    }
    TxSelfTestResult results[3];
    for (auto _ : state) {
        manager.ReadTxMeasureResults(*list, results, 3);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodeTxMeasure256)->Unit(benchmark::kMicrosecond);

void BM_CollectCalPathKeysFullRecord(benchmark::State& state) {
    auto record = std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
    record->bandCount = FTM_CAL_PATH_MAX_BANDS;
    for (std::size_t b = 0; b < FTM_CAL_PATH_MAX_BANDS; ++b) {
        FTM_UNIFIED_CAL_BAND& band = record->bands[b];
        band.pathCount = FTM_CAL_PATH_MAX_PATHS;
        for (std::size_t p = 0; p < FTM_CAL_PATH_MAX_PATHS; ++p) {
            // Makes every key distinct: the device is the band, and p splits into p / 40 (0 to 24)
            // and p % 40 (0 to 39), which gives 25 * 40 = 1000 pairs per band. Path 999 becomes 24
            // and 39.
            band.paths[p].rfmPathProperty.device = static_cast<std::uint16_t>(b);
            band.paths[p].rfmPathProperty.signalPath = static_cast<std::uint16_t>(p / 40);
            band.paths[p].rfmPathProperty.antennaPath = static_cast<std::uint16_t>(p % 40);
            band.paths[p].pathBytes[0] = static_cast<std::uint8_t>(p);
        }
    }
    for (auto _ : state) {
        // The set starts empty each time, so inserting all keys and freeing them are both timed.
        CalPathKeySet keys;
        CollectCalPathKeys(*record, keys);
        benchmark::DoNotOptimize(keys.size());
    }
    // A fixed 62 * 1000, not the size measured above; it has to follow the band and path limits if
    // they change.
    state.counters["keys"] = 62000;
}
BENCHMARK(BM_CollectCalPathKeysFullRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
