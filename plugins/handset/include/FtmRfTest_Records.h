#pragma once
// The records of the FTM RF-test manager: its carrier list, its
// radio-configuration entries, its calibration-path keys, and the result
// records its response readers fill. 999 marks an unset radio-allocation value.

#include <array>
#include <cstdint>
#include <vector>

inline constexpr std::uint16_t kFtmUnset = 999;

// One radio allocation: device, signal path, antenna path, PLL id, the two
// path values and the antenna number.
struct FtmRadioAllocation {
    std::uint16_t device = kFtmUnset;
    std::uint16_t signalPath = kFtmUnset;
    std::uint16_t antennaPath = kFtmUnset;
    std::uint16_t antennaNumber = kFtmUnset;
    std::uint16_t pllId = kFtmUnset;
    std::uint16_t pathValueA = kFtmUnset;
    std::uint16_t pathValueB = kFtmUnset;
};

// The frequency adjustment the Init algorithm supplies: three values that are
// stored with a transmitting carrier (never sent) and the frequency offset the
// transmit entries of the radio configuration carry.
struct FtmFrequencyAdjustment {
    float values[3] = {0.0f, 0.0f, 0.0f};
    std::int64_t frequencyOffset = 0;
};

// One component carrier of the current radio configuration.
struct RadioCarrierEntry {
    std::uint32_t carrierId = 0xFFFF;
    std::uint32_t technology = 7;
    std::uint32_t carrierSubId = 0;
    std::uint8_t technologyCode = 18;
    std::uint16_t bandNumber = 0;
    std::uint32_t ulChannel = 0;
    std::uint32_t dlChannel = 0;
    std::uint32_t subcarrierSpacingHz = 0;
    std::uint32_t channelBandwidthKHz = 0;
    bool singleChain = true;    // tunes none of receive chains 1-3
    bool receiveOnly = true;    // does not transmit in this configuration
    bool extraChains = false;   // tunes chain 2 or 3
    bool secondTransmitter = false;
    std::uint32_t chainCount = 0;
    std::uint32_t requestIndex = 0;
    FtmRadioAllocation tx;
    std::array<FtmRadioAllocation, 4> rx;
    FtmRadioAllocation tx2;  // never filled
    std::uint16_t specialMode = 0;
    bool frequencyAdjust = false;
    float frequencyAdjustValues[3] = {0.0f, 0.0f, 0.0f};
    bool executionTimeFlag = false;
    std::uint32_t allocationExecutionTimeUs = 0;
    std::uint32_t storedIndex = 0;
    std::int32_t extraValue = -1;
};

// One block of the radio-configuration request.
struct RadioConfigEntry {
    enum class Kind { ReceiveChain, Transmit };
    Kind kind = Kind::ReceiveChain;
    std::uint32_t carrierIndex = 0;
    std::uint16_t device = kFtmUnset;
    std::uint16_t signalPath = kFtmUnset;
    std::uint16_t antennaPath = kFtmUnset;
    std::uint16_t pllId = kFtmUnset;
    std::uint16_t pathValueA = kFtmUnset;
    std::uint16_t pathValueB = kFtmUnset;
    std::uint16_t bandId = 0;  // 1499 + the NR band number
    std::uint32_t channel = 0;
    std::int32_t channelBandwidthKHz = 0;
    bool fullDuty = false;
    std::uint32_t bandwidthPartOffset = 0;
    std::int32_t subcarrierSpacingHz = 0;
    std::int32_t nsValue = 0;
    std::int32_t powerClassOverride = -1;
    std::uint8_t stateFlag = 1;
    bool hasFrequencyOffset = false;
    std::int64_t frequencyOffset = 0;
};

// One calibration path: the key (device, signal path, antenna path), the word
// the response carries after them (kept, not read) and the antenna number.
struct CalPathKey {
    std::uint16_t device = 0;
    std::uint16_t signalPath = 0;
    std::uint16_t antennaPath = 0;
    std::uint16_t word = 0;
    std::uint8_t antennaNumber = 0;
};

// The order of the key set: device, then signal path, then antenna path.
struct CalPathKeyLess {
    bool operator()(const CalPathKey& a, const CalPathKey& b) const {
        if (a.device != b.device)
            return a.device < b.device;
        if (a.signalPath != b.signalPath)
            return a.signalPath < b.signalPath;
        return a.antennaPath < b.antennaPath;
    }
};

// One carrier's allocation as the algorithms report it: the transmitter's
// device, signal path, antenna path, PLL id and antenna number, then the
// devices of receive chains 0-3, their signal paths, antenna paths, PLL ids
// and antenna numbers (25 values).
struct RadioAllocationSummary {
    std::uint16_t values[25] = {};
};

// The 64-bit values of properties 3 to 6 of a capability response.
struct FtmCapabilityRecord {
    std::uint64_t property3 = 0;
    std::uint64_t property4 = 0;
    std::uint64_t property5 = 0;
    std::uint64_t property6 = 0;
};

// The transmit self-test results of one uplink carrier, from the
// transmit-measurement response. Value slots are indexed by property id.
struct TxSelfTestResult {
    static constexpr std::size_t kSlots = 190;

    TxSelfTestResult() {
        values.fill(-999.0);
        available.fill(false);
        values[184] = 2147418296.0;  // the not-available marker of property 184
    }

    std::int32_t carrierIndex = -999;  // the block's carrier (property 2)
    std::array<double, kSlots> values;
    std::array<bool, kSlots> available;  // for the properties with a not-available marker
    double executionTimeMs = -999.0;
    bool executionTimeSet = false;
    std::uint8_t byte131 = 0;
    std::uint32_t integer179 = 0x7FFF00B3;  // the not-available marker of property 179
    std::uint32_t integer180 = 0;
    std::uint32_t pair189[2] = {0, 0};  // low and high 32 bits
    std::vector<double> semOffsets;     // property 181
    std::vector<double> semWorstPowers;  // property 182

    // EvaluateSelfTestErrorMask: the mask and one pass flag per measurement.
    std::uint32_t errorMask = 0;
    bool passPower = false;
    bool passEvm = false;
    bool passAclr = false;
    bool passVswr = false;
    bool passSpecFlat = false;
    bool passSem = false;
    bool passObw = false;
};

// The results of one receive chain, from the receive-measurement response.
struct RxMeasureResult {
    double executionTimeMs = 0.0;
    bool executionTimeSet = false;
    // Property 4 keeps its low 16 bits as they came (the level as signed
    // tenths of dBm); properties 5 and 15 their low 16 bits.
    std::uint16_t property4 = 0;
    std::uint16_t property5 = 0;
    std::uint16_t property15 = 0;
    double property10 = 9999.0;
    double property11 = -9999.0;  // /100
    double property12 = -9999.0;
    double property16 = 0.0;
    double property30 = -9999.0;  // /100
    double property31 = -9999.0;  // /100
    double property32 = -9999.0;
    double property33 = 9999.0;
    double property34 = 9999.0;
    double property35 = 9999.0;
    double frequencyError = -9999.0;  // property 42
    double further[3][16];
    double furtherValue = 999.0;
    std::int32_t status = 99;

    RxMeasureResult() {
        for (auto& row : further)
            for (double& v : row)
                v = 9999.0;
    }
};
