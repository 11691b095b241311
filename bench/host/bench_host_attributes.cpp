// Attribute delivery through the engine and the reading of a tester's answer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "KORA_AttributeEngine.h"
#include "KORA_StringHelper.h"

namespace {

// The target of the deliveries. Its fields mix text, integers of several widths and signs, doubles
// and flags, so that the loop exercises a range of converters and not one alone.
struct Inputs {
    char m_PathLabel[64];
    char m_WaveformFile[1024];
    uint32_t m_PathNumFL;
    uint32_t m_PathNumRL;
    // Needs 32 bits: the value delivered below, 636074, is beyond a 16-bit field.
    int32_t m_PointAChannel;
    int16_t m_ULRBStart;
    int16_t m_ULRBNumberOf;
    uint16_t m_SegmentDuration;
    // Filled together with m_LnaState from a single attribute value; the two differ in width, 8
    // and 16 bits.
    uint8_t m_OverrideLnaState;
    uint16_t m_LnaState;
    // Fed by NR_MEAS_SEM_NUM_AVERAGE, despite the field's name, and holds at most 255.
    uint8_t m_MeasureAclrCount;
    double m_ULPower;
    double m_DLPower;
    double m_EvmLimit;
    bool m_MeasureAclr;
    bool m_MeasureEvm;
};

// Names and values are kept as strings built before timing starts, so the loop only passes their
// c_str() pointers.
struct Delivery {
    std::string name;
    std::string value;
};

// Registers 15 attributes once, untimed, then times batches of 10,000 deliveries into one Inputs
// object. A name has to match its registration exactly in the list below, or the benchmark quietly
// measures a miss in place of a conversion.
void BM_AttributeDelivery10k(benchmark::State& state) {
    KORA_AttributeEngine engine;
    using SH = KORA_StringHelper;
    engine.AddAttributeToMap("NR_PATH_LABEL", SH::StrCpy, KORA_ATTRIBUTE_FIELD(Inputs, m_PathLabel));
    engine.AddAttributeToMap("NR_RF_GEN_WAVEFORM_FILE", SH::StrCpy,
                             KORA_ATTRIBUTE_FIELD(Inputs, m_WaveformFile));
    engine.AddAttributeToMap("NR_PATH_NUM_FL", SH::AtoI_ulong, KORA_ATTRIBUTE_FIELD(Inputs, m_PathNumFL));
    engine.AddAttributeToMap("NR_PATH_NUM_RL", SH::AtoI_ulong, KORA_ATTRIBUTE_FIELD(Inputs, m_PathNumRL));
    engine.AddAttributeToMap("NR_POINT_A_CHANNEL", SH::AtoI_int,
                             KORA_ATTRIBUTE_FIELD(Inputs, m_PointAChannel));
    engine.AddAttributeToMap("NR_UL_RB_START", SH::AtoI_short, KORA_ATTRIBUTE_FIELD(Inputs, m_ULRBStart));
    engine.AddAttributeToMap("NR_UL_RB_NUMBER_OF", SH::AtoI_short,
                             KORA_ATTRIBUTE_FIELD(Inputs, m_ULRBNumberOf));
    engine.AddAttributeToMap("NR_SEGMENT_DURATION_MS", SH::AtoI_ushort,
                             KORA_ATTRIBUTE_FIELD(Inputs, m_SegmentDuration));
    // One name registered with two fields: the value "1,3" carries a number for each, in the order
    // the fields are given here.
    engine.AddAttributeToMap("NR_OVERRIDE_LNA_STATE", SH::AtoI_ushort_pair,
                             KORA_ATTRIBUTE_FIELD(Inputs, m_OverrideLnaState),
                             KORA_ATTRIBUTE_FIELD(Inputs, m_LnaState));
    engine.AddAttributeToMap("NR_MEAS_SEM_NUM_AVERAGE", SH::AtoI_uchar,
                             KORA_ATTRIBUTE_FIELD(Inputs, m_MeasureAclrCount));
    engine.AddAttributeToMap("NR_UL_POWER", SH::AtoF_double, KORA_ATTRIBUTE_FIELD(Inputs, m_ULPower));
    engine.AddAttributeToMap("NR_DL_POWER", SH::AtoF_double, KORA_ATTRIBUTE_FIELD(Inputs, m_DLPower));
    engine.AddAttributeToMap("NR_MEAS_TX_EVM_UPPER_LIMIT", SH::AtoF_double,
                             KORA_ATTRIBUTE_FIELD(Inputs, m_EvmLimit));
    engine.AddAttributeToMap("NR_MEAS_ACLR", SH::AtoBoolean, KORA_ATTRIBUTE_FIELD(Inputs, m_MeasureAclr));
    engine.AddAttributeToMap("NR_MEAS_TX_EVM", SH::AtoBoolean, KORA_ATTRIBUTE_FIELD(Inputs, m_MeasureEvm));

    const std::vector<Delivery> deliveries = {
        {"NR_PATH_LABEL", "NR5G"},
        {"NR_RF_GEN_WAVEFORM_FILE", "C:\\KORA\\Waveforms\\NR_FR1_100MHz_30kHz.wv"},
        {"NR_PATH_NUM_FL", "1"},
        {"NR_PATH_NUM_RL", "2"},
        {"NR_POINT_A_CHANNEL", "636074"},
        {"NR_UL_RB_START", "0"},
        {"NR_UL_RB_NUMBER_OF", "273"},
        {"NR_SEGMENT_DURATION_MS", "20"},
        {"NR_OVERRIDE_LNA_STATE", "1,3"},
        {"NR_MEAS_SEM_NUM_AVERAGE", "10"},
        {"NR_UL_POWER", "23.0"},
        {"NR_DL_POWER", "-85.5"},
        {"NR_MEAS_TX_EVM_UPPER_LIMIT", "17.5"},
        {"NR_MEAS_ACLR", "TRUE"},
        {"NR_MEAS_TX_EVM", "FALSE"},
        {"NR_UNKNOWN_ATTRIBUTE", "x"},  // the chain goes on to the next layer
    };
    // Zeroed once and reused by every pass, so later passes overwrite the fields with the same
    // values.
    Inputs inputs{};
    constexpr int kDeliveries = 10000;
    for (auto _ : state) {
        int consumed = 0;
        for (int i = 0; i < kDeliveries; ++i) {
            // The list has 16 entries, so 10,000 deliveries go round it exactly 625 times, and one
            // in 16 is the unregistered name. Adding an entry changes that mix and with it the
            // time per item.
            const Delivery& d = deliveries[static_cast<size_t>(i) % deliveries.size()];
            consumed += engine.InputValueToVariable(d.name.c_str(), d.value.c_str(), &inputs) ? 1 : 0;
        }
        // Marking the count and the filled object as used keeps the compiler from dropping the
        // calls' results.
        benchmark::DoNotOptimize(consumed);
        benchmark::DoNotOptimize(inputs);
    }
    state.SetItemsProcessed(state.iterations() * kDeliveries);
}
BENCHMARK(BM_AttributeDelivery10k);

// Times the parsing of one answer of 100 comma-separated fields; the text is built once, before
// the loop.
void BM_StringToArrayDouble100(benchmark::State& state) {
    // A tester's answer: an integrity code first, then 99 readings, two not available.
    std::string answer = "0";
    for (int i = 1; i < 100; ++i) {
        // Ample room: the longest piece, such as ",-3.987654E+01" for i = 1, takes 14 characters
        // and the terminator.
        char value[32];
        // Two fields hold text in place of a number, so the parser's path for unreadable readings
        // is part of the measured time.
        if (i == 17 || i == 64) {
            snprintf(value, sizeof(value), ",NAV");
        } else {
            snprintf(value, sizeof(value), ",%.6E", -40.0 + 0.123456 * i);
        }
        answer += value;
    }
    std::vector<double> values(100);
    for (auto _ : state) {
        // Set anew in each pass, so that every call starts with the full room of 100 values, as
        // many as the answer has fields.
        int count = static_cast<int>(values.size());
        benchmark::DoNotOptimize(
            KORA_StringHelper::StringToArrayDouble(answer.c_str(), values.data(), count));
        benchmark::DoNotOptimize(values.data());
        // Makes the compiler treat the array, exposed by the line above, as read, so the writes
        // into it must really happen.
        benchmark::ClobberMemory();
    }
    // Items are fields, the leading code and the two NAV entries included; bytes are the answer's
    // characters without the terminator.
    state.SetItemsProcessed(state.iterations() * 100);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(answer.size()));
}
BENCHMARK(BM_StringToArrayDouble100);

}  // namespace

BENCHMARK_MAIN();
