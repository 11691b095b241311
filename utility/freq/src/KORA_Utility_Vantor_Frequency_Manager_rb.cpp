// Resource-block counts and uplink allocations of NR FR1 carriers.

#include <cstdio>

#include "FrequencyManager_tables.h"
#include "FrequencyManager_text.h"
#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace {

// Works out how many resource blocks a carrier holds and where an uplink allocation sits within
// them. KORA_UTIL_NR_FR1_GetMaxRBNumber is the base: the allocation, its classification and the
// point-A offset call it first, so an unsupported bandwidth and spacing throws before they produce
// a result. For DFT-s-OFDM that maximum is already reduced to a permitted size, and positions are
// counted within the reduced number. The sensitivity and minimum-power lookups stand apart; they
// scan tables and fall back to defaults instead of throwing.
int BandwidthRow(NR5G_Bandwidth bandwidth) {
    for (std::size_t row = 0; row < kora::freq::kBandwidthCount; ++row) {
        if (kora::freq::kBandwidths[row] == bandwidth) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

// Start and count as the outputs carry them: 16 bits, -1 written as 65535.
std::uint16_t To16(int value) {
    return static_cast<std::uint16_t>(value);
}

// The spacing in kHz of the point-A offset: 15 for index 0, 60 for 2, else 30.
double OffsetSpacingKHz(NR5G_SCS spacing) {
    switch (spacing) {
        case NR5G_SCS_15KHZ:
            return 15.0;
        case NR5G_SCS_60KHZ:
            return 60.0;
        // The only caller obtains the RB count first, which rejects spacings outside indexes 0 to
        // 2, so index 1 is the one that arrives here.
        default:
            return 30.0;
    }
}

}  // namespace

int KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_GetMaxRBNumber(NR5G_Bandwidth bandwidth,
                                                                           NR5G_UL_WAVEFORM waveform,
                                                                           NR5G_SCS spacing) {
    const int row = BandwidthRow(bandwidth);
    int count = -1;
    // The table has three spacing columns, so 120 kHz is rejected here although the kHz conversion
    // knows it.
    if (row >= 0 && spacing >= 0 && static_cast<std::size_t>(spacing) < kora::freq::kMaxRBSpacingCount) {
        count = kora::freq::kMaxRBTable[row][spacing];
    }
    // Catches both an unknown row or column and a -1 stored in the table, such as 60 MHz at 15
    // kHz.
    if (count <= 0) {
        char message[kora::freq::kMessageSize];
        std::snprintf(message, sizeof(message), "Unmatched SCS(%d) and bandwidth type (%d)",
                      static_cast<int>(spacing), static_cast<int>(bandwidth));
        throw KORA_Exception(message, 0);
    }
    if (waveform == NR5G_UL_WAVEFORM_DFT_S_OFDM) {
        // Changes count in place. For 20 MHz at 15 kHz, 106 drops to 100 (2^2 x 5^2), since 105 to
        // 101 each have another prime factor.
        KORA_UTIL_NR_FR1_AdjustDFT(count);
    }
    return count;
}

// Lowers n to the nearest permitted size at or below it and never raises it: 11 becomes 10, 273
// becomes 270. The search must end, because 1 itself qualifies.
void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_AdjustDFT(int& n) {
    // A DFT-s-OFDM allocation must be 2^a x 3^b x 5^c RBs. Below 1 there is no
    // such size (and the search downwards would never end): leave n alone.
    if (n < 1) {
        return;
    }
    for (;;) {
        int rest = n;
        while (rest % 2 == 0) {
            rest /= 2;
        }
        while (rest % 3 == 0) {
            rest /= 3;
        }
        while (rest % 5 == 0) {
            rest /= 5;
        }
        // Whatever is left after dividing out 2, 3 and 5 is a product of other primes; 1 means
        // there were none.
        if (rest == 1) {
            return;
        }
        --n;
    }
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_GetUlRbAllocation(
    KORA_LogServicesHelper* log, NR5G_ULRB_ALLOCATION kind, NR5G_Bandwidth bandwidth, NR5G_SCS spacing,
    NR5G_UL_WAVEFORM waveform, std::uint16_t* startRB, std::uint16_t* numRB) {
    // Runs before the manual check, so even a manual request throws for an unsupported carrier.
    const int maxRB = KORA_UTIL_NR_FR1_GetMaxRBNumber(bandwidth, waveform, spacing);
    if (kind == NR5G_ULRB_MANUAL) {
        // Manual leaves both outputs as the caller set them.
        return;
    }
    const bool dft = waveform == NR5G_UL_WAVEFORM_DFT_S_OFDM;

    int count = -1;
    switch (kind) {
        case NR5G_ULRB_EDGE_FULL_LEFT:
        case NR5G_ULRB_EDGE_FULL_RIGHT:
            count = 2;
            break;
        case NR5G_ULRB_EDGE_1RB_LEFT:
        case NR5G_ULRB_EDGE_1RB_RIGHT:
        case NR5G_ULRB_INNER_1RB_LEFT:
        case NR5G_ULRB_INNER_1RB_RIGHT:
            count = 1;
            break;
        case NR5G_ULRB_OUTER_FULL:
            count = maxRB;
            break;
        case NR5G_ULRB_INNER_FULL:
            count = (maxRB + 1) / 2;  // M x 0.5 rounded up
            break;
        case NR5G_ULRB_INNER_16RB_LEFT:
        case NR5G_ULRB_INNER_16RB_RIGHT:
            count = 16;
            break;
        // An unknown kind keeps count and start at -1, is reported here and again for the start,
        // and reaches the outputs as 65535.
        default:
            if (log != nullptr) {
                log->Error(0, "Invalid NRB for RB allocation Type %d", static_cast<int>(kind));
            }
            break;
    }
    // Has to come before the start is derived, which depends on the final count. With 30 MHz at 30
    // kHz the maximum is 75, half rounded up is 38, and this lowers it to 36.
    if (dft && count > 0) {
        KORA_UTIL_NR_FR1_AdjustDFT(count);
    }

    // The floor of 1 keeps a single inner RB off the carrier edge; plain halving would give start
    // 0.
    auto half = [](int n) { return n / 2 < 1 ? 1 : n / 2; };
    int start = -1;
    switch (kind) {
        case NR5G_ULRB_EDGE_FULL_LEFT:
        case NR5G_ULRB_EDGE_1RB_LEFT:
        case NR5G_ULRB_OUTER_FULL:
            start = 0;
            break;
        case NR5G_ULRB_EDGE_FULL_RIGHT:
        case NR5G_ULRB_EDGE_1RB_RIGHT:
            // Ends exactly on the last RB: 2 of 106 start at 104.
            start = maxRB - count;
            break;
        case NR5G_ULRB_INNER_FULL:
        case NR5G_ULRB_INNER_1RB_LEFT:
        case NR5G_ULRB_INNER_16RB_LEFT:
            start = half(count);
            break;
        case NR5G_ULRB_INNER_1RB_RIGHT:
        case NR5G_ULRB_INNER_16RB_RIGHT:
            // Mirrors the left case by leaving the same gap after the allocation: 16 of 106 start
            // at 82 and leave 8 free.
            start = maxRB - half(count) - count;
            break;
        default:
            break;
    }
    if (kind == NR5G_ULRB_INNER_FULL) {
        // Shrink until the gap after the allocation is at least the gap before it.
        while (count > 1 && start > maxRB - start - count) {
            // The decrement must come before the DFT adjustment, which would otherwise return the
            // same size and loop forever. Without DFT, 11 RBs begin with count 6 and start 3,
            // leaving 2 behind; one pass gives count 5 and start 2, leaving 4.
            --count;
            if (dft) {
                KORA_UTIL_NR_FR1_AdjustDFT(count);
            }
            start = half(count);
        }
    }
    // Besides an unknown kind, this catches a right-hand block that does not fit: 16 RBs in 11
    // give 11 - 8 - 16 = -13. The outputs are written all the same.
    if (start < 0 && log != nullptr) {
        log->Error(0, "Invalid StartRB for RB allocation Type %d", static_cast<int>(kind));
    }
    if (startRB != nullptr) {
        *startRB = To16(start);
    }
    if (numRB != nullptr) {
        *numRB = To16(count);
    }
}

// Sorts an allocation into three classes, full, edge or inner, each represented by one enumerator.
// The 1RB and LEFT in a result therefore say nothing about the real size or side.
NR5G_ULRB_ALLOCATION KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_GetUlRbAllocationType(
    KORA_LogServicesHelper* /*log*/, NR5G_Bandwidth bandwidth, NR5G_SCS spacing, NR5G_UL_WAVEFORM waveform,
    std::uint16_t startRB, std::uint16_t numRB) {
    const int maxRB = KORA_UTIL_NR_FR1_GetMaxRBNumber(bandwidth, waveform, spacing);
    if (numRB == To16(maxRB)) {
        return NR5G_ULRB_OUTER_FULL;
    }
    // The second test finds the right edge: start 104 with 2 RBs in 106 also counts as edge.
    if (startRB == 0 || static_cast<int>(startRB) == maxRB - static_cast<int>(numRB)) {
        return NR5G_ULRB_EDGE_1RB_LEFT;
    }
    return NR5G_ULRB_INNER_1RB_LEFT;
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_RBConfig_for_Sensitivity(KORA_NR_Band_TYPE band,
                                                                                  NR5G_Bandwidth bandwidth,
                                                                                  NR5G_SCS spacing,
                                                                                  std::uint16_t* startRB,
                                                                                  std::uint16_t* numRB) {
    std::uint16_t start = kora::freq::kSensitivityDefaultStart;
    std::uint16_t count = kora::freq::kSensitivityDefaultCount;
    for (std::size_t i = 0; i < kora::freq::kSensitivityAllocationCount; ++i) {
        const kora::freq::SensitivityAllocation& entry = kora::freq::kSensitivityAllocations[i];
        // The first match wins, so rows naming a band must precede the band 0 row of the same
        // spacing and bandwidth. At 15 kHz and 20 MHz, band 3 gets 50 RBs from 50, while band 1
        // falls through to 100 RBs from 0.
        if (entry.spacing == spacing && entry.bandwidth == bandwidth &&
            (entry.band == band || entry.band == 0)) {
            start = entry.startRB;
            count = entry.numRB;
            break;
        }
    }
    if (startRB != nullptr) {
        *startRB = start;
    }
    if (numRB != nullptr) {
        *numRB = count;
    }
}

double KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_CheckMinPowerUpperlimit(
    KORA_LogServicesHelper* /*log*/, NR5G_Bandwidth bandwidth, double frequencyMHz) {
    double level = kora::freq::kMinPowerDefaultDBm;
    for (const kora::freq::MinPowerLevel& entry : kora::freq::kMinPowerLevels) {
        if (entry.bandwidth == bandwidth) {
            level = entry.dBm;
            break;
        }
    }
    // The bandwidth value itself (kHz) is compared, so an unknown value above
    // 40000 takes the higher tolerance.
    const bool lowTolerance = bandwidth <= kora::freq::kMinPowerLowBandwidthKHz &&
                              frequencyMHz <= kora::freq::kMinPowerLowFrequencyMHz;
    return level +
           (lowTolerance ? kora::freq::kMinPowerToleranceLowDB : kora::freq::kMinPowerToleranceHighDB);
}

// The distance from point A to the carrier centre: half the carrier plus the
// bandwidth-part offset, in RBs of 12 subcarriers.
double KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(
    KORA_LogServicesHelper* /*log*/, NR5G_Bandwidth bandwidth, NR5G_SCS spacing, std::uint32_t offsetRB) {
    // CP-OFDM is passed to get the unreduced count, as the centre depends on the whole carrier. At
    // 15 kHz and 20 MHz with offset 0 this leads to 15 x 53 x 12 / 1000 = 9.54 MHz.
    const int maxRB = KORA_UTIL_NR_FR1_GetMaxRBNumber(bandwidth, NR5G_UL_WAVEFORM_CP_OFDM, spacing);
    // 12 subcarriers per RB; kHz to MHz.
    return OffsetSpacingKHz(spacing) * (maxRB * 0.5 + offsetRB) * 12 / 1000;
}
