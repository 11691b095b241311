// Fuzz target of the FTM RF-test manager's response readers: any property
// list in the 6,148-byte response buffer is read without a crash or a read
// outside the list, and every reader agrees with a reference written here from
// the response layout and its slot tables: the transmit blocks (carrier
// selection, slots, scales, not-available markers, sample lists; blocks beyond
// the caller's array untouched), the receive chains (selected by device), the
// unified transmit information, the carrier device property, the execution
// times, the capability values and the self-test error mask. A list that is
// not a response (a count of 0, the unwritten fill, more items than a reader
// takes) leaves every result as the caller had it.
//
// Input: 18 bytes of settings, then the buffer's bytes (count and items; the
// rest of the buffer keeps its fill). Settings: byte 0 bits 0-2 the transmit
// blocks the caller has (0-4, as the value modulo 5), bits 3-4 the carrier of
// the unified transmit information (3: none), bits 5-6 the carrier of the
// device property, bit 7 a buffer filled with zeros instead of the unwritten
// fill 0xCC; bytes 1-8 the devices of receive chains 0-3 (signed 16-bit);
// bytes 9-12 the self-test error mask; byte 13 the self-test switches (bits
// 0-6: power, EVM, ACLR, VSWR, flatness, SEM, OBW) and the pass flags the
// caller had (bit 7); bytes 14-17 a measurement type for the mask check alone.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_Session.h"
#include "kora_test/fuzz_require.h"

namespace {

using Manager = KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager;
using List = FTM_RF_TEST_PROPERTY_LIST;

using kora_test::Require;

constexpr std::size_t kSettings = 18;
constexpr std::size_t kBlocks = 5;  // the caller's array and one block beyond it
// The transmit devices the manager holds: carrier 0 without an allocation (the
// unset 999), carriers 1 and 2 allocated, carrier 3 absent (999 again).
constexpr std::uint16_t kTxDevices[4] = {999, 1, 101, 999};

std::uint32_t Le32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

// The manager of a session, with three carriers, made once.
struct Station {
    Station() {
        KORA_SUB6_CC_Data carrier{};
        carrier.m_Band = KORA_NR_BAND_N78;
        carrier.m_Bandwidth = NR5G_BW_20MHZ;
        carrier.m_SubCarrierSpacing = NR5G_SCS_30KHZ;
        const FtmFrequencyAdjustment adjustment;
        for (int i = 0; i < 3; ++i)
            manager.AddRadioCarrier(carrier, adjustment, true, 1, false);
        for (std::uint32_t c = 1; c < 3; ++c) {
            carrier.m_TxDevice = static_cast<std::int16_t>(kTxDevices[c]);
            for (std::int16_t& device : carrier.m_RxDevice)
                device = 999;
            std::uint32_t error = 0;
            Require(manager.ApplyCarrierAllocation(nullptr, false, c, carrier, &error));
        }
    }
    KORA_Session session;
    Manager manager{&session};
};

// The items a reader takes: none from a buffer that holds no response (a count
// of 0 or the unwritten fill) or more items than the reader's limit.
std::uint32_t Items(const List& list, std::uint32_t limit) {
    const std::uint32_t count = list.count;
    return count == 0 || count == 0xCCCCCCCCu || count > limit ? 0 : count;
}
constexpr std::uint32_t kBlockItems = 256;  // the working form of the block decoders

double Signed(std::uint64_t value) {
    return static_cast<double>(static_cast<std::int64_t>(value));
}
bool Marker(std::uint32_t id, std::uint64_t value) {
    return value == 0x7FFF0000u + std::uint64_t{id};
}

// --- the transmit-measurement table: a property's slot, scale and marker.
enum class TxSlot { Value, ExecutionTime, Byte131, Integer179, Integer180, SampleA, SampleB, Pair189 };
struct TxRow {
    std::uint32_t first, last;
    TxSlot slot;
    double divisor;
    bool marked;
};
constexpr TxRow kTxRows[] = {
    {11, 11, TxSlot::Value, 100, true},
    {35, 35, TxSlot::Value, 100, true},
    {12, 12, TxSlot::Value, 100, true},
    {13, 13, TxSlot::Value, 100, true},
    {14, 18, TxSlot::Value, 100, false},
    {19, 19, TxSlot::Value, 10, false},
    {20, 24, TxSlot::Value, 100, true},
    {130, 130, TxSlot::Value, 1, true},
    {25, 33, TxSlot::Value, 100, true},
    {104, 104, TxSlot::Value, 100, false},
    {129, 129, TxSlot::ExecutionTime, 1000, false},
    {131, 131, TxSlot::Byte131, 1, false},
    {132, 137, TxSlot::Value, 1, false},
    {168, 173, TxSlot::Value, 1, false},
    {179, 179, TxSlot::Integer179, 1, true},
    {180, 180, TxSlot::Integer180, 1, false},
    {181, 181, TxSlot::SampleA, 1, false},
    {182, 182, TxSlot::SampleB, 1, false},
    {184, 184, TxSlot::Value, 1, true},
    {189, 189, TxSlot::Pair189, 1, false},
};

void ReferenceTx(const List& list, TxSelfTestResult* blocks, std::size_t count) {
    const std::uint32_t items = Items(list, kBlockItems);
    std::uint64_t carrier = 0;
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint32_t id = list.properties[i].type;
        const std::uint64_t value = list.properties[i].value;
        if (id == 2) {
            carrier = value;
            if (carrier < count) {
                blocks[carrier].carrierIndex = static_cast<std::int32_t>(carrier);
                blocks[carrier].semOffsets.clear();
                blocks[carrier].semWorstPowers.clear();
            }
            continue;
        }
        const TxRow* row = nullptr;
        for (const TxRow& r : kTxRows) {
            if (id >= r.first && id <= r.last)
                row = &r;
        }
        if (row == nullptr || carrier >= count)
            continue;
        TxSelfTestResult& b = blocks[carrier];
        switch (row->slot) {
            case TxSlot::Value:
                b.values[id] = Signed(value) / row->divisor;
                break;
            case TxSlot::ExecutionTime:
                b.executionTimeMs = Signed(value) / row->divisor;
                b.executionTimeSet = true;
                break;
            case TxSlot::Byte131:
                b.byte131 = static_cast<std::uint8_t>(value);
                break;
            case TxSlot::Integer179:
                b.integer179 = static_cast<std::uint32_t>(value);
                break;
            case TxSlot::Integer180:
                b.integer180 = static_cast<std::uint32_t>(value);
                break;
            case TxSlot::SampleA:
                b.semOffsets.push_back(Signed(value));
                break;
            case TxSlot::SampleB:
                b.semWorstPowers.push_back(Signed(value));
                break;
            case TxSlot::Pair189:
                b.pair189[0] = static_cast<std::uint32_t>(value);
                b.pair189[1] = static_cast<std::uint32_t>(value >> 32);
                break;
        }
        if (row->marked)
            b.available[id] = !Marker(id, value);
    }
}

bool SameTx(const TxSelfTestResult& a, const TxSelfTestResult& b) {
    return a.carrierIndex == b.carrierIndex && a.values == b.values && a.available == b.available &&
           a.executionTimeMs == b.executionTimeMs && a.executionTimeSet == b.executionTimeSet &&
           a.byte131 == b.byte131 && a.integer179 == b.integer179 && a.integer180 == b.integer180 &&
           a.pair189[0] == b.pair189[0] && a.pair189[1] == b.pair189[1] && a.semOffsets == b.semOffsets &&
           a.semWorstPowers == b.semWorstPowers && a.errorMask == b.errorMask && a.passPower == b.passPower &&
           a.passEvm == b.passEvm && a.passAclr == b.passAclr && a.passVswr == b.passVswr &&
           a.passSpecFlat == b.passSpecFlat && a.passSem == b.passSem && a.passObw == b.passObw;
}

// --- the receive-measurement table.
void ReferenceRx(const std::int16_t (&devices)[4], const List& list, RxMeasureResult (&chains)[4]) {
    const std::uint32_t items = Items(list, kBlockItems);
    std::size_t chain = 0;
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint32_t id = list.properties[i].type;
        const std::uint64_t value = list.properties[i].value;
        RxMeasureResult& r = chains[chain];
        double* scaled = nullptr;
        double divisor = 1;
        switch (id) {
            case 2: {
                const std::int16_t* found =
                    std::find(std::begin(devices), std::end(devices), static_cast<std::int64_t>(value));
                if (found != std::end(devices))
                    chain = static_cast<std::size_t>(found - std::begin(devices));
                break;
            }
            case 4:
                r.property4 = static_cast<std::uint16_t>(value);
                break;
            case 5:
                r.property5 = static_cast<std::uint16_t>(value);
                break;
            case 15:
                r.property15 = static_cast<std::uint16_t>(value);
                break;
            case 10:
                scaled = &r.property10;
                break;
            case 12:
                scaled = &r.property12;
                break;
            case 16:
                scaled = &r.property16;
                break;
            case 32:
                scaled = &r.property32;
                break;
            case 33:
                scaled = &r.property33;
                break;
            case 34:
                scaled = &r.property34;
                break;
            case 35:
                scaled = &r.property35;
                break;
            case 42:
                scaled = &r.frequencyError;
                break;
            case 11:
                scaled = &r.property11;
                divisor = 100;
                break;
            case 30:
                scaled = &r.property30;
                divisor = 100;
                break;
            case 31:
                scaled = &r.property31;
                divisor = 100;
                break;
            case 24:
                scaled = &r.executionTimeMs;
                divisor = 1000;
                r.executionTimeSet = true;
                break;
            default:
                break;
        }
        if (scaled != nullptr)
            *scaled = Signed(value) / divisor;
    }
}

bool SameRx(const RxMeasureResult& a, const RxMeasureResult& b) {
    bool same =
        a.executionTimeMs == b.executionTimeMs && a.executionTimeSet == b.executionTimeSet &&
        a.property4 == b.property4 && a.property5 == b.property5 && a.property15 == b.property15 &&
        a.property10 == b.property10 && a.property11 == b.property11 && a.property12 == b.property12 &&
        a.property16 == b.property16 && a.property30 == b.property30 && a.property31 == b.property31 &&
        a.property32 == b.property32 && a.property33 == b.property33 && a.property34 == b.property34 &&
        a.property35 == b.property35 && a.frequencyError == b.frequencyError &&
        a.furtherValue == b.furtherValue && a.status == b.status;
    for (std::size_t i = 0; i < 3; ++i)
        same = same && std::equal(std::begin(a.further[i]), std::end(a.further[i]), std::begin(b.further[i]));
    return same;
}

// --- the self-test error mask: whether a bit counts for a measurement type.
bool BitChecked(unsigned bit, std::uint32_t type) {
    constexpr std::uint32_t kKnown[] = {4, 5, 6, 7, 9, 10, 37, 38, 39, 105, 178, 183};
    if (bit == 31)
        return false;
    if (std::find(std::begin(kKnown), std::end(kKnown), type) == std::end(kKnown))
        return true;
    switch (bit) {
        case 14:
            return type == 7;
        case 16:
            return type == 4;
        case 17:
            return type == 5 || type == 9;
        case 18:
            return type == 6 || type == 37 || type == 38;
        case 19:
            return type == 7;
        case 20:
            return type == 10;
        case 21:
            return type == 178;
        case 24:
            return type == 183;
        case 28:
            return type == 39;
        case 30:
            return type == 105;
        default:
            return true;  // 0-13, 15, 22, 23, 25, 26, 27, 29
    }
}
bool MaskPasses(std::uint32_t mask, std::uint32_t type) {
    for (unsigned bit = 0; bit < 32; ++bit) {
        if ((mask >> bit & 1u) != 0 && BitChecked(bit, type))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Station station;
    const Manager& manager = station.manager;
    if (size < kSettings)
        return 0;
    const std::uint8_t shape = data[0];
    const std::size_t blocks = (shape & 0x07u) % 5;
    const std::uint32_t unifiedCarrier = (shape >> 3) & 0x03u;
    const std::uint32_t deviceCarrier = (shape >> 5) & 0x03u;
    std::int16_t devices[4];
    for (std::size_t c = 0; c < 4; ++c)
        devices[c] = static_cast<std::int16_t>(data[1 + 2 * c] | (data[2 + 2 * c] << 8));
    const std::uint32_t mask = Le32(data + 9);
    const std::uint8_t switches = data[13];
    const std::uint32_t type = Le32(data + 14);

    auto list = std::make_unique<List>();
    std::memset(list.get(), (shape & 0x80) != 0 ? 0x00 : 0xCC, sizeof *list);
    std::memcpy(list.get(), data + kSettings, std::min(size - kSettings, sizeof *list));

    // Transmit blocks: the caller's, and one more that no reader may touch.
    std::vector<TxSelfTestResult> tx(kBlocks);
    for (TxSelfTestResult& b : tx) {
        b.semOffsets = {7.0};
        b.semWorstPowers = {8.0};
    }
    std::vector<TxSelfTestResult> txExpected = tx;
    manager.ReadTxMeasureResults(*list, tx.data(), blocks);
    ReferenceTx(*list, txExpected.data(), blocks);
    for (std::size_t b = 0; b < kBlocks; ++b)
        Require(SameTx(tx[b], txExpected[b]));

    RxMeasureResult rx[4];
    RxMeasureResult rxExpected[4];
    manager.ReadRxChainResults(devices, *list, rx);
    ReferenceRx(devices, *list, rxExpected);
    for (std::size_t c = 0; c < 4; ++c)
        Require(SameRx(rx[c], rxExpected[c]));

    // Unified transmit information: 23 dBm and class 4 unless the carrier's
    // block says otherwise; a walk that meets carrier 3 or above ends.
    {
        double power = -1.0;
        std::uint8_t powerClass = 0xEE;
        const bool read = manager.ReadUnifiedTxInfo(unifiedCarrier, *list, power, powerClass);
        const std::uint32_t items = Items(*list, kBlockItems);
        Require(read == (unifiedCarrier <= 2 && items > 0));
        if (read) {
            std::int32_t tenths[3] = {230, 230, 230};
            std::uint8_t classes[3] = {};
            std::size_t carrier = 0;
            for (std::uint32_t i = 0; i < items; ++i) {
                const FTM_RF_TEST_PROPERTY& p = list->properties[i];
                if (p.type == 8 && p.value > 2)
                    break;
                if (p.type == 8)
                    carrier = static_cast<std::size_t>(p.value);
                else if (p.type == 19)
                    tenths[carrier] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.value));
                else if (p.type == 24)
                    classes[carrier] = static_cast<std::uint8_t>(p.value);
            }
            Require(power == tenths[unifiedCarrier] / 10.0);
            Require(powerClass == (classes[unifiedCarrier] == 0 ? 4 : classes[unifiedCarrier]));
        } else {
            Require(power == -1.0 && powerClass == 0xEE);
        }
    }

    // Property 14 of the last block (opened by property 2) whose property 3
    // names the carrier's transmit device.
    {
        std::uint32_t expected = 0;
        bool match = false;
        const std::uint32_t items = Items(*list, FTM_RF_TEST_MAX_PROPERTIES);
        for (std::uint32_t i = 0; i < items; ++i) {
            const FTM_RF_TEST_PROPERTY& p = list->properties[i];
            if (p.type == 2)
                match = false;
            else if (p.type == 3)
                match = p.value == kTxDevices[deviceCarrier];
            else if (p.type == 14 && match)
                expected = static_cast<std::uint32_t>(p.value);
        }
        Require(manager.ReadCarrierDeviceProperty(deviceCarrier, *list) == expected);
    }

    // Execution times: the low 32 bits of the property's last item, in ms.
    {
        std::uint32_t last16 = 0, last19 = 0, last24 = 0;
        const std::uint32_t items = Items(*list, kBlockItems);
        for (std::uint32_t i = 0; i < items; ++i) {
            const FTM_RF_TEST_PROPERTY& p = list->properties[i];
            const auto low = static_cast<std::uint32_t>(p.value);
            last16 = p.type == 16 ? low : last16;
            last19 = p.type == 19 ? low : last19;
            last24 = p.type == 24 ? low : last24;
        }
        Require(manager.ReadProperty16Milli(*list) == last16 / 1000.0);
        Require(manager.ReadProperty24Milli(*list) == last24 / 1000.0);
        Require(manager.ReadProperty19Milli(unifiedCarrier, *list) == last19 / 1000.0);
    }

    {
        FtmCapabilityRecord capability;
        capability.property3 = capability.property4 = capability.property5 = capability.property6 = 0xC0FFEE;
        std::uint64_t expected[4] = {0xC0FFEE, 0xC0FFEE, 0xC0FFEE, 0xC0FFEE};
        const std::uint32_t items = Items(*list, kBlockItems);
        for (std::uint32_t i = 0; i < items; ++i) {
            const FTM_RF_TEST_PROPERTY& p = list->properties[i];
            if (p.type >= 3 && p.type <= 6)
                expected[p.type - 3] = p.value;
        }
        Manager::ReadCapability(*list, capability);
        Require(capability.property3 == expected[0] && capability.property4 == expected[1] &&
                capability.property5 == expected[2] && capability.property6 == expected[3]);
    }

    // The self-test error mask: a pass flag for each measurement switched on,
    // the caller's flag for the others.
    {
        Require(FtmRfTest_CheckPropertyMask(mask, type) == (mask == 0 || MaskPasses(mask, type)));
        auto inputs = std::make_unique<KORA_Algorithm_Vantor_SUB6_Inputs>();
        bool* const switchesOf[7] = {&inputs->m_SelfTestMeasULPower,  &inputs->m_SelfTestMeasEvm,
                                     &inputs->m_SelfTestMeasAclr,     &inputs->m_SelfTestMeasVswr,
                                     &inputs->m_SelfTestMeasSpecFlat, &inputs->m_SelfTestMeasSem,
                                     &inputs->m_SelfTestMeasObw};
        constexpr std::uint32_t kTypes[7] = {4, 5, 6, 7, 10, 178, 183};
        for (std::size_t i = 0; i < 7; ++i)
            *switchesOf[i] = (switches >> i & 1u) != 0;
        const bool before = (switches & 0x80) != 0;
        TxSelfTestResult result;
        bool* const passOf[7] = {&result.passPower,    &result.passEvm, &result.passAclr, &result.passVswr,
                                 &result.passSpecFlat, &result.passSem, &result.passObw};
        for (bool* pass : passOf)
            *pass = before;
        manager.EvaluateSelfTestErrorMask(*inputs, result, mask);
        Require(result.errorMask == mask);
        for (std::size_t i = 0; i < 7; ++i)
            Require(*passOf[i] == (*switchesOf[i] ? MaskPasses(mask, kTypes[i]) : before));
    }
    return 0;
}
