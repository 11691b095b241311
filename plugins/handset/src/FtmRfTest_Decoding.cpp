// The response readers: transmit and receive measurement blocks, unified
// transmit information, the carrier device property, execution times, the
// self-test error mask and the capability values.
#include <algorithm>

#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"

namespace {

// The block decoders' working form holds 256 items; a longer list is not decoded.
constexpr std::uint32_t kDecodedItems = static_cast<std::uint32_t>(kFtmWorkListItems);

// A value counts as missing when it equals 0x7FFF0000 plus the property's own number, with the
// high word zero: 0x7FFF000B for property 11. Because the number is part of the marker, the same
// value under another property counts as data.
bool NotAvailable(std::uint32_t id, std::uint64_t value) {
    return FtmHigh32(value) == 0 && FtmLow32(value) == 0x7FFF0000u + id;
}

// Reads the 64 bits as two's complement, so all ones gives -1.0. The sign must reach into the high
// word: 0xFFFFFFFF gives 4294967295.0.
double Signed(std::uint64_t value) {
    return static_cast<double>(static_cast<std::int64_t>(value));
}

// How a transmit-measurement property is stored in its value slot.
struct TxSlotRule {
    double divisor;  // 0: not a value slot
    bool marked;
};

// Divisor 100 turns 2350 into 23.5, and divisor 10 does the same for 235. The ranges do not
// overlap, so the order of the tests is free. Numbers that fall through get divisor 0 and go to
// the switch in ReadTxMeasureResults.
TxSlotRule TxRule(std::uint32_t id) {
    if (id == 11 || id == 35 || id == 12 || id == 13)
        return {100.0, true};
    if (id >= 14 && id <= 18)
        return {100.0, false};
    if (id == 19)
        return {10.0, false};
    if (id >= 20 && id <= 24)
        return {100.0, true};
    if (id == 130)
        return {1.0, true};
    if (id >= 25 && id <= 33)
        return {100.0, true};
    if (id == 104)
        return {100.0, false};
    if ((id >= 132 && id <= 137) || (id >= 168 && id <= 173))
        return {1.0, false};
    if (id == 184)
        return {1.0, true};
    return {0.0, false};
}

}  // namespace

// Walks the list once; property 2 selects the carrier for the items after it, up to the next
// property 2. Items before the first one go to carrier 0. Apart from the two vectors, fields
// without an item in the response keep their former values.
void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ReadTxMeasureResults(const List& response,
                                                                                TxSelfTestResult* results,
                                                                                std::size_t count) const {
    const std::uint32_t items = FtmReadableItems(response, kDecodedItems);
    // A count of 0 makes the later index tests fail, so a null array is not touched.
    if (results == nullptr)
        count = 0;
    std::uint64_t carrier = 0;
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint32_t id = response.properties[i].type;
        const std::uint64_t value = response.properties[i].value;
        // The index stays 64 bits wide for the comparison; one at or beyond count makes the
        // following items be skipped up to the next property 2. The two vectors are emptied here
        // because items 181 and 182 append to them, and a second reading would otherwise add to
        // the first.
        if (id == 2) {
            carrier = value;
            if (carrier < count) {
                results[carrier].carrierIndex = static_cast<std::int32_t>(carrier);
                results[carrier].semOffsets.clear();
                results[carrier].semWorstPowers.clear();
            }
            continue;
        }
        if (carrier >= count)
            continue;
        TxSelfTestResult& r = results[carrier];
        const TxSlotRule rule = TxRule(id);
        if (rule.divisor != 0.0) {
            // The property number is itself the slot index; only numbers accepted by TxRule get
            // here, the highest being 184. A missing-value marker is stored like a number, so for
            // a marked slot readers must look at available first.
            r.values[id] = Signed(value) / rule.divisor;
            if (rule.marked)
                r.available[id] = !NotAvailable(id, value);
            continue;
        }
        switch (id) {
            case 129:
                r.executionTimeMs = Signed(value) / 1000.0;
                r.executionTimeSet = true;
                break;
            case 131:
                r.byte131 = static_cast<std::uint8_t>(value & 0xFFu);
                break;
            case 179:
                r.integer179 = FtmLow32(value);
                r.available[179] = !NotAvailable(id, value);
                break;
            case 180:
                r.integer180 = FtmLow32(value);
                break;
            case 181:
                r.semOffsets.push_back(Signed(value));
                break;
            case 182:
                r.semWorstPowers.push_back(Signed(value));
                break;
            // One item carries two 32-bit numbers, low word first: 0x0000000200000001 gives {1,
            // 2}.
            case 189:
                r.pair189[0] = FtmLow32(value);
                r.pair189[1] = FtmHigh32(value);
                break;
            default:
                break;
        }
    }
}

// Sorts the items of one response onto four chains: devices[c] belongs to results[c], and property
// 2 sets the chain for the items after it. The results are not reset here, so fields absent from
// the response keep their contents.
void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ReadRxChainResults(const std::int16_t (&devices)[4],
                                                                              const List& response,
                                                                              RxMeasureResult (&results)[4]) const {
    const std::uint32_t items = FtmReadableItems(response, kDecodedItems);
    std::size_t chain = 0;
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint32_t id = response.properties[i].type;
        const std::uint64_t value = response.properties[i].value;
        RxMeasureResult& r = results[chain];
        switch (id) {
            case 2:
                for (std::size_t c = 0; c < 4; ++c) {
                    // The device is compared as a signed 64-bit number, so -1 in devices matches
                    // all ones, not 0xFFFF. If two chains share a device, the first one gets the
                    // values.
                    if (static_cast<std::int64_t>(value) == devices[c]) {
                        chain = c;
                        break;
                    }
                }
                break;
            case 4:
                r.property4 = static_cast<std::uint16_t>(value & 0xFFFFu);
                break;
            case 5:
                r.property5 = static_cast<std::uint16_t>(value & 0xFFFFu);
                break;
            case 15:
                r.property15 = static_cast<std::uint16_t>(value & 0xFFFFu);
                break;
            case 10:
                r.property10 = Signed(value);
                break;
            case 12:
                r.property12 = Signed(value);
                break;
            case 16:
                r.property16 = Signed(value);
                break;
            case 32:
                r.property32 = Signed(value);
                break;
            case 33:
                r.property33 = Signed(value);
                break;
            case 34:
                r.property34 = Signed(value);
                break;
            case 35:
                r.property35 = Signed(value);
                break;
            case 42:
                r.frequencyError = Signed(value);
                break;
            // These three arrive in hundredths: -8512 becomes -85.12.
            case 11:
                r.property11 = Signed(value) / 100.0;
                break;
            case 30:
                r.property30 = Signed(value) / 100.0;
                break;
            case 31:
                r.property31 = Signed(value) / 100.0;
                break;
            case 24:
                r.executionTimeMs = Signed(value) / 1000.0;
                r.executionTimeSet = true;
                break;
            default:
                break;
        }
    }
}

// Picks one carrier out of the answer to QueryUnifiedTxInfo. Only carriers 0 to 2 are held; for a
// higher one, or with no readable items, it returns false and leaves both outputs alone.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ReadUnifiedTxInfo(std::uint32_t carrier,
                                                                             const List& response,
                                                                             double& maxPowerDbm,
                                                                             std::uint8_t& powerClass) const {
    const std::uint32_t items = FtmReadableItems(response, kDecodedItems);
    if (carrier > 2 || items == 0)
        return false;
    // The default stands for a carrier without a property 19: 230 comes out as 23.0 dBm.
    std::int32_t maxPower[3] = {230, 230, 230};  // tenths of dBm
    std::uint8_t classes[3] = {0, 0, 0};
    std::uint64_t current = 0;
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint32_t id = response.properties[i].type;
        const std::uint64_t value = response.properties[i].value;
        if (id == 8) {
            // A larger index would overrun the arrays, so the loop ends here and keeps what was
            // read so far.
            if (value > 2)
                break;
            current = value;
        } else if (id == 19) {
            maxPower[current] = static_cast<std::int32_t>(FtmLow32(value));
        } else if (id == 24) {
            classes[current] = static_cast<std::uint8_t>(value & 0xFFu);
        }
    }
    maxPowerDbm = maxPower[carrier] / 10.0;
    // Zero, whether reported or left from the initialisation, is replaced by power class 4.
    powerClass = classes[carrier] == 0 ? 4 : classes[carrier];
    return true;
}

// Finds property 14 of the block whose property 3 is the carrier's transmit device. Property 2
// opens a block and clears the match, so the device must come before property 14 inside it.
// Without a match the result is 0; with several, the last one counts.
std::uint32_t KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ReadCarrierDeviceProperty(
    std::uint32_t carrier, const List& response) const {
    const std::uint32_t items = FtmReadableItems(response, FTM_RF_TEST_MAX_PROPERTIES);
    const std::uint64_t device = TxDevice(carrier);
    std::uint32_t result = 0;
    bool match = false;
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint32_t id = response.properties[i].type;
        const std::uint64_t value = response.properties[i].value;
        if (id == 2)
            match = false;
        else if (id == 3)
            match = FtmHigh32(value) == 0 && FtmLow32(value) == device;
        else if (id == 14 && match)
            result = FtmLow32(value);
    }
    return result;
}

// Takes the low word of the last item with this number and divides it by 1000: 1500 gives 1.5. An
// absent property gives 0.0, which cannot be told from a reported zero.
double KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ExecutionTimeMilli(const List& response,
                                                                               std::uint32_t property) const {
    const std::uint32_t items = FtmReadableItems(response, kDecodedItems);
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < items; ++i) {
        if (response.properties[i].type == property)
            found = FtmLow32(response.properties[i].value);
    }
    return found / 1000.0;
}

double KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ReadProperty16Milli(const List& response) const {
    return ExecutionTimeMilli(response, 16);
}

double KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ReadProperty24Milli(const List& response) const {
    return ExecutionTimeMilli(response, 24);
}

// The carrier has no influence: the time is looked up across the whole response.
double KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ReadProperty19Milli(std::uint32_t /*carrier*/,
                                                                                const List& response) const {
    return ExecutionTimeMilli(response, 19);
}

// This time is kept in the carrier's allocation entry, so no response is needed; an unknown
// carrier gives 0.0.
double KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::GetCarrierStoredValueMilli(std::uint32_t carrier) const {
    const RadioCarrierEntry* entry = Carrier(carrier);
    return entry != nullptr ? entry->allocationExecutionTimeUs / 1000.0 : 0.0;
}

// True means passed: no bit that concerns this type is set. The common bits fail every type; the
// others fail the types named for them and those not listed. With bit 16 alone, type 4 fails and
// type 5 passes.
bool FtmRfTest_CheckPropertyMask(std::uint32_t mask, std::uint32_t type) {
    if (mask == 0)
        return true;
    // Bits checked for every type.
    std::uint32_t checked = 0x3FFFu | (1u << 15) | (1u << 22) | (1u << 23) | (1u << 25) | (1u << 26) | (1u << 27) |
                            (1u << 29);
    switch (type) {
        case 4:
            checked |= 1u << 16;
            break;
        case 5:
        case 9:
            checked |= 1u << 17;
            break;
        case 6:
        case 37:
        case 38:
            checked |= 1u << 18;
            break;
        case 7:
            checked |= (1u << 14) | (1u << 19);
            break;
        case 10:
            checked |= 1u << 20;
            break;
        case 178:
            checked |= 1u << 21;
            break;
        case 183:
            checked |= 1u << 24;
            break;
        case 39:
            checked |= 1u << 28;
            break;
        case 105:
            checked |= 1u << 30;
            break;
        default:
            checked = 0x7FFFFFFFu;  // a type of its own: every bit 0-30
            break;
    }
    return (mask & checked) == 0;
}

// Keeps the mask unchanged and derives a pass flag for each measurement that is switched on; the
// flags of the others keep their value. A mask with only bit 17 set makes passEvm false and the
// other enabled flags true.
void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::EvaluateSelfTestErrorMask(const Inputs& inputs,
                                                                                     TxSelfTestResult& result,
                                                                                     std::uint32_t mask) const {
    result.errorMask = mask;
    const struct {
        bool on;
        bool TxSelfTestResult::*pass;
        std::uint32_t type;
    } checks[] = {
        {inputs.m_SelfTestMeasULPower, &TxSelfTestResult::passPower, 4},
        {inputs.m_SelfTestMeasEvm, &TxSelfTestResult::passEvm, 5},
        {inputs.m_SelfTestMeasAclr, &TxSelfTestResult::passAclr, 6},
        {inputs.m_SelfTestMeasVswr, &TxSelfTestResult::passVswr, 7},
        {inputs.m_SelfTestMeasSpecFlat, &TxSelfTestResult::passSpecFlat, 10},
        {inputs.m_SelfTestMeasSem, &TxSelfTestResult::passSem, 178},
        {inputs.m_SelfTestMeasObw, &TxSelfTestResult::passObw, 183},
    };
    for (const auto& check : checks) {
        if (check.on)
            result.*check.pass = FtmRfTest_CheckPropertyMask(mask, check.type);
    }
}

// A property missing from the response leaves its field as it was, so the record can hold values
// of an earlier query; of repeated items the last one counts.
void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ReadCapability(const List& response,
                                                                         FtmCapabilityRecord& record) {
    const std::uint32_t items = FtmReadableItems(response, kDecodedItems);
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint64_t value = response.properties[i].value;
        switch (response.properties[i].type) {
            case 3:
                record.property3 = value;
                break;
            case 4:
                record.property4 = value;
                break;
            case 5:
                record.property5 = value;
                break;
            case 6:
                record.property6 = value;
                break;
            default:
                break;
        }
    }
}
