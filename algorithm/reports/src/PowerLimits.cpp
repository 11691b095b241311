/*
 * Works out how far a 5G uplink may back off its transmit power: the larger of the general
 * reduction (MPR) and the additional one (A-MPR) of the signalled NS value. GetMPR_From_Inputs
 * turns carrier 0 of the configuration into an MPR_5G_Params record, GetMPR_From_5G_Params looks
 * up the MPR and picks the NS rule, and the rules compare bandwidth, frequency and RB allocation
 * with constant tables. A rule that does not apply answers 0, which leaves the MPR standing.
 * Combinations that are refused end in an exception, not in a number. The RB kind must be resolved
 * before the rules run, because the allocation class and several gates depend on it.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "ApplicationException.h"
#include "ErrorNames.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Algorithm_Vantor_SUB6_PowerLimits.h"
#include "PowerLimits_tables.h"

using namespace kora::power;

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;

// The one value of a frequency that a rule names exactly, matched within 1 Hz.
constexpr double kExactFrequencyToleranceMHz = 1e-6;

// A plain equality test would be fragile, since values such as 1455.4 have no exact double and a
// computed frequency may differ in its last bits.
bool IsFrequency(double f, double exact) {
    return std::fabs(f - exact) <= kExactFrequencyToleranceMHz;
}

// The noreturn mark matters to callers: GetMPR_LTE_Basic_From_5G_Params ends on a call to this
// without a return value, and reads a pointer after it that would otherwise be null.
[[noreturn]] void Refuse(const std::string& text) {
    throw CApplicationException(ErrorNames::GENERAL_EXCEPTION, text, std::string(), -1, std::string());
}

// The rules look at the first entry of a list alone. An empty list reads as 0, so a missing RB
// count becomes an allocation of width 0 and not an error.
std::int32_t First(const std::vector<std::int32_t>& list) {
    return list.empty() ? 0 : list.front();
}

std::int32_t Bandwidth(const MPR_5G_Params& p) {
    return First(p.m_ChannelBandwidths);
}
std::int32_t RBStart(const MPR_5G_Params& p) {
    return First(p.m_RBStarts);
}
std::int32_t RBCount(const MPR_5G_Params& p) {
    return First(p.m_RBCounts);
}

// The subcarrier spacing in Hz; 0 for a value that names none.
double SCS_Enum_to_Hz(std::int32_t spacing) {
    // The 0 for an unknown spacing makes S, L and T all 0 in AllocationOf, and GetAMPR_NS_04 tests
    // for it before dividing by the RB width.
    switch (spacing) {
        case NR5G_SCS_15KHZ:
            return 15000.0;
        case NR5G_SCS_30KHZ:
            return 30000.0;
        case NR5G_SCS_60KHZ:
            return 60000.0;
        case NR5G_SCS_120KHZ:
            return 120000.0;
        case NR5G_SCS_240KHZ:
            return 240000.0;
        default:
            return 0.0;
    }
}

// The allocation in MHz: S the offset of its first RB from the channel's first,
// L its width, T = S + L the offset of its upper end.
struct Allocation {
    double s;
    double l;
    double t;
};

// RBs x 12 x spacing in Hz, then one division: a width that is a whole number
// of kHz comes out as the nearest double of its decimal value (15 RBs at 30 kHz
// are 5.4 MHz, as a limit written 5.4 is).
double WidthMHz(std::int32_t rbs, double spacingHz) {
    // The factor 12.0 makes the product a double from the start, so it cannot overflow an integer.
    // The exact rounding matters because rules compare strictly: at 30 kHz, 15 RBs must not pass a
    // test for more than 5.4, while 16 RBs (5.76) must.
    return rbs * 12.0 * spacingHz / 1e6;
}

// Example: start 10 and count 20 at 30 kHz give S = 3.6, L = 7.2 and T = 10.8.
Allocation AllocationOf(const MPR_5G_Params& p) {
    const double spacingHz = SCS_Enum_to_Hz(p.m_SubCarrierSpacing);
    const double s = WidthMHz(RBStart(p), spacingHz);
    const double l = WidthMHz(RBCount(p), spacingHz);
    return {s, l, s + l};
}

// The class follows from the allocation kind alone; the RB start and count are not consulted, so
// the kind has to agree with them.
MPR_ALLOCATION_CLASS ClassOf(const MPR_5G_Params& p) {
    return GetMPR_AllocationClass(static_cast<NR5G_ULRB_ALLOCATION>(p.m_RBAllocation));
}

// The wildcard works on the table's side only.
bool Matches(std::int32_t tableValue, std::int32_t value) {
    return tableValue == kAny || tableValue == value;
}

// The row of (key, waveform, modulation), or null.
const OuterInnerValue* FindOuterInner(const Rows<OuterInnerValue>& rows, std::int32_t key,
                                      const MPR_5G_Params& p) {
    // The first matching row wins, so a row with kAny hides later rows of the same key that it
    // also covers. Specific rows have to stand before general ones.
    for (const OuterInnerValue& row : rows) {
        if (row.key == key && Matches(row.waveform, p.m_Waveform) &&
            Matches(row.modulation, p.m_Modulation)) {
            return &row;
        }
    }
    return nullptr;
}

// The outer or inner value of a row; EDGE allocations and no row give 0.
double OuterInner(const OuterInnerValue* row, const MPR_5G_Params& p) {
    // An EDGE allocation gives 0 even when a row was found, so the tables need no edge column.
    const MPR_ALLOCATION_CLASS allocationClass = ClassOf(p);
    if (row == nullptr || allocationClass == MPR_ALLOCATION_CLASS::EDGE) {
        return 0.0;
    }
    return allocationClass == MPR_ALLOCATION_CLASS::OUTER ? row->outer : row->inner;
}

double OuterInner(const Rows<OuterInnerValue>& rows, std::int32_t key, const MPR_5G_Params& p) {
    return OuterInner(FindOuterInner(rows, key, p), p);
}

// Waveform and modulation are compared exactly here; kAny has no special meaning in these rows.
double ByWaveformModulation(const Rows<WaveformModulationValue>& rows, const MPR_5G_Params& p) {
    for (const WaveformModulationValue& row : rows) {
        if (row.waveform == p.m_Waveform && row.modulation == p.m_Modulation) {
            return row.value;
        }
    }
    return 0.0;
}

// NS 3 and NS 100 apply to the outer full allocation and to kinds outside 1 to 10.
bool OuterFullGate(const MPR_5G_Params& p) {
    // The range test relies on the enum order: EDGE_FULL_LEFT has to stay the lowest and
    // INNER_16RB_RIGHT the highest of the named kinds. Within that range only OUTER_FULL passes.
    return p.m_RBAllocation == NR5G_ULRB_OUTER_FULL || p.m_RBAllocation < NR5G_ULRB_EDGE_FULL_LEFT ||
           p.m_RBAllocation > NR5G_ULRB_INNER_16RB_RIGHT;
}

template <class Window>
const Window* WindowOf(const Rows<Window>& rows, const MPR_5G_Params& p) {
    // Shared by the rules whose rows carry a bandwidth and a frequency range. Null means that the
    // rule does not apply. The result points into the rows passed in and is valid only as long as
    // they are.
    for (const Window& row : rows) {
        if (row.bandwidthKHz == Bandwidth(p) && row.frequency.Contains(p.m_ULFrequencyMHz)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// ---- MPR ----------------------------------------------------------------------

MPR_ALLOCATION_CLASS GetMPR_AllocationClass(NR5G_ULRB_ALLOCATION allocation) {
    switch (allocation) {
        case NR5G_ULRB_EDGE_FULL_LEFT:
        case NR5G_ULRB_EDGE_FULL_RIGHT:
        case NR5G_ULRB_EDGE_1RB_LEFT:
        case NR5G_ULRB_EDGE_1RB_RIGHT:
            return MPR_ALLOCATION_CLASS::EDGE;
        case NR5G_ULRB_INNER_FULL:
        case NR5G_ULRB_INNER_1RB_LEFT:
        case NR5G_ULRB_INNER_1RB_RIGHT:
        case NR5G_ULRB_INNER_16RB_LEFT:
        case NR5G_ULRB_INNER_16RB_RIGHT:
            return MPR_ALLOCATION_CLASS::INNER;
        // Every kind not listed above counts as OUTER, including NR5G_ULRB_MANUAL and any value
        // added to the enum later. That is why GetMPR_From_Inputs resolves a manual allocation
        // first.
        default:
            return MPR_ALLOCATION_CLASS::OUTER;
    }
}

const MPR_Table& GetMPR_Table(std::int32_t powerClass) {
    // The argument is a code, not the class number: 2 stands for power class 3 and 1 for power
    // class 2.
    switch (powerClass) {
        case 2:
            return kMprPowerClass3;
        case 1:
            return kMprPowerClass2;
        default:
            return kMprNone;
    }
}

double GetMPR(const MPR_Table& table, std::int32_t waveform, std::int32_t modulation,
              MPR_ALLOCATION_CLASS allocationClass) {
    for (std::size_t i = 0; i < table.count; ++i) {
        const MPR_Table_Entry& row = table.entries[i];
        if (row.waveform == waveform && row.modulation == modulation) {
            switch (allocationClass) {
                case MPR_ALLOCATION_CLASS::EDGE:
                    return row.edge;
                case MPR_ALLOCATION_CLASS::OUTER:
                    return row.outer;
                case MPR_ALLOCATION_CLASS::INNER:
                    return row.inner;
            }
        }
    }
    // A combination of waveform and modulation without a row gives no reduction and raises no
    // error.
    return 0.0;
}

double GetMPR(std::int32_t powerClass, std::int32_t waveform, std::int32_t modulation,
              MPR_ALLOCATION_CLASS allocationClass) {
    return GetMPR(GetMPR_Table(powerClass), waveform, modulation, allocationClass);
}

// ---- MPR and A-MPR -------------------------------------------------------------

double GetMPR_From_5G_Params(const MPR_5G_Params& p) {
    // The table is fetched once and handed on to the NS 10 and NS 40 rules, which build their
    // value on top of the MPR.
    const MPR_Table& table = GetMPR_Table(p.m_PowerClass);
    const double mpr = GetMPR(table, p.m_Waveform, p.m_Modulation, ClassOf(p));

    double ampr = 0.0;
    // The values 1003 and 1005 share a function with 3 and 5, and that function reads m_NSValue
    // again to tell them apart. 1043 has a rule of its own, separate from 43.
    switch (p.m_NSValue) {
        case 3:
        case 1003:
            ampr = GetAMPR_NS_03(p);
            break;
        case 4:
            ampr = GetAMPR_NS_04(p);
            break;
        case 5:
        case 1005:
            ampr = GetAMPR_NS_05(p);
            break;
        case 10:
            ampr = GetAMPR_NS_10(p, table);
            break;
        case 37:
            ampr = GetAMPR_NS_37(p);
            break;
        case 38:
            ampr = GetAMPR_NS_38(p);
            break;
        case 39:
            ampr = GetAMPR_NS_39(p);
            break;
        case 40:
            ampr = GetAMPR_NS_40(p, table);
            break;
        case 41:
            ampr = GetAMPR_NS_41(p);
            break;
        case 42:
            ampr = GetAMPR_NS_42(p);
            break;
        case 43:
            ampr = GetAMPR_NS_43(p);
            break;
        case 100:
            ampr = GetAMPR_NS_100(p);
            break;
        case 1043:
            ampr = GetAMPR_NS_1043(p);
            break;
        default:
            // An NS value known to have an unsupported rule throws, so that it is not mistaken for
            // one without a rule, for which the MPR alone is the answer.
            for (std::int32_t refused : kUnsupportedNS) {
                if (p.m_NSValue == refused) {
                    Refuse("NS_" + std::to_string(refused) + " MPR/AMPR not supported as of yet.");
                }
            }
            return mpr;  // no rule: the MPR alone
    }
    // The two are not added: an MPR of 1.5 with an A-MPR of 2.5 gives 2.5, and with an A-MPR of 0
    // it stays 1.5.
    return mpr < ampr ? ampr : mpr;
}

double GetMPR_LTE_Basic_From_5G_Params(std::int32_t modulation, std::int32_t bandwidthKHz,
                                       std::int32_t rbCount) {
    const LteModulationValue* values = nullptr;
    for (const LteModulationValue& row : kLteModulations) {
        if (row.modulation == modulation) {
            values = &row;
            break;
        }
    }
    if (values == nullptr) {
        Refuse("GetMPR_LTE_Basic_From_5G_Params() Failure: Unsupported Mod_type.");
    }
    // Such a modulation has one value for all bandwidths, so this must come before the threshold
    // search, which throws for a bandwidth it does not list.
    if (values->everyBandwidth) {
        return values->above;
    }
    for (const LteThreshold& row : kLteThresholds) {
        if (row.bandwidthKHz == bandwidthKHz) {
            // A count equal to the threshold still takes the lower-side value.
            return rbCount <= row.threshold ? values->atOrBelow : values->above;
        }
    }
    Refuse("GetMPR_LTE_Basic_From_5G_Params() Failure: Unsupported BW.");
}

double GetAMPR_NS_03(const MPR_5G_Params& p) {
    if (!OuterFullGate(p)) {
        return 0.0;
    }
    // This combination has to be caught before the table lookup, which does not look at the NS
    // value and would treat 1003 like 3.
    if (p.m_NSValue == 1003 && p.m_Waveform == NR5G_UL_WAVEFORM_DFT_S_OFDM &&
        p.m_Modulation == MPR_MODULATION_PI2_BPSK) {
        return kNS1003Pi2Bpsk;
    }
    return ByWaveformModulation(kNS03, p);
}

double GetAMPR_NS_100(const MPR_5G_Params& p) {
    return OuterFullGate(p) ? ByWaveformModulation(kNS100, p) : 0.0;
}

double GetAMPR_NS_1043(const MPR_5G_Params& p) {
    switch (Bandwidth(p)) {
        case NR5G_BW_5MHZ:
        case NR5G_BW_10MHZ:
            // This test bypasses the outer-full gate of NS 100, so it holds for every allocation
            // kind. At 15 kHz spacing, 30 RBs are exactly 5.4 MHz and fall through to NS 100; 31
            // RBs give 2.5.
            if (p.m_Waveform == NR5G_UL_WAVEFORM_DFT_S_OFDM && p.m_Modulation == MPR_MODULATION_QPSK &&
                AllocationOf(p).l > 5.4) {
                return 2.5;
            }
            return GetAMPR_NS_100(p);
        case NR5G_BW_15MHZ:
            return ClassOf(p) == MPR_ALLOCATION_CLASS::EDGE ? 0.0 : 9.0;
        default:
            return 0.0;
    }
}

double GetAMPR_NS_04(const MPR_5G_Params& p) {
    // w: the width of one RB in kHz. A spacing without a value has no regions.
    const int w = 12 * (static_cast<int>(SCS_Enum_to_Hz(p.m_SubCarrierSpacing)) / 1000);
    if (w == 0) {
        return 0.0;
    }
    const double bandwidth = Bandwidth(p);
    const std::int32_t start = RBStart(p);
    const std::int32_t count = RBCount(p);
    // The limits are converted from kHz to RBs by dividing by w. For 100000 kHz at 30 kHz spacing,
    // w is 360: region A takes starts up to 91 (91.7) with counts up to 11 (11.1). Start 40 with
    // count 51 misses A but is in B, as 40 is below 25 + 22.2. A has priority where both would
    // hold.
    const bool regionA = start <= 0.33 * bandwidth / w && count <= 4000.0 / w;
    const bool regionB = !regionA && start <= (count / 2) + 0.08 * bandwidth / w && count <= 100000.0 / w;
    if (!regionA && !regionB) {
        return 0.0;
    }
    std::int32_t region = 0;
    // Region and power class are folded into one table key: 1 and 2 are B and A of class 3, 3 and
    // 4 are B and A of class 2. Another class is refused only here, so an allocation outside both
    // regions gives 0 whatever the class.
    if (p.m_PowerClass == 2) {  // power class 3
        region = regionA ? 2 : 1;
    } else if (p.m_PowerClass == 1) {  // power class 2
        region = regionA ? 4 : 3;
    } else {
        Refuse("Power Class not supported as of yet.");
    }
    for (const KeyedValue& row : kNS04) {
        if (row.key == region && row.waveform == p.m_Waveform && row.modulation == p.m_Modulation) {
            return row.value;
        }
    }
    return 0.0;
}

double GetAMPR_NS_05(const MPR_5G_Params& p) {
    const Allocation a = AllocationOf(p);
    std::int32_t region = 0;
    // The first row that fits bandwidth, frequency, S and L decides. Region 0 is reserved for no
    // match, so a table row must not use it.
    for (const RegionCondition& row : kNS05Regions) {
        if (row.bandwidthKHz == Bandwidth(p) && row.frequency.Contains(p.m_ULFrequencyMHz) &&
            row.s.Contains(a.s) && row.l.Contains(a.l)) {
            region = row.region;
            break;
        }
    }
    if (region == 0) {
        return 0.0;
    }
    // The table of the value first, then what both tables share.
    const OuterInnerValue* row = FindOuterInner(p.m_NSValue == 1005 ? kNS05Table2 : kNS05Table1, region, p);
    // A row in the value's own table overrides a shared one for the same region; the shared table
    // is only a fallback.
    if (row == nullptr) {
        row = FindOuterInner(kNS05Common, region, p);
    }
    return OuterInner(row, p);
}

double GetAMPR_NS_10(const MPR_5G_Params& p, const MPR_Table& table) {
    double base = 0.0;
    double dftAddition = 0.0;
    // There is no break, so the last matching row wins, unlike in the other lookups. Reordering
    // these rows can change the result.
    for (const NS10Allocation& row : kNS10) {
        if (row.bandwidthKHz == Bandwidth(p) && RBStart(p) <= row.startMax && RBCount(p) <= row.countMax) {
            base = row.base;
            dftAddition = row.dftAddition;
        }
    }
    switch (p.m_Waveform) {
        case NR5G_UL_WAVEFORM_DFT_S_OFDM: {
            // The LTE value is needed even when no row matched, so a modulation or bandwidth it
            // does not support throws here. The result is the larger of base and this sum: base 3
            // against 1 + 1 gives 3.
            const double v =
                GetMPR_LTE_Basic_From_5G_Params(p.m_Modulation, Bandwidth(p), RBCount(p)) + dftAddition;
            return base < v ? v : base;
        }
        case NR5G_UL_WAVEFORM_CP_OFDM:
            // Here base comes on top of the MPR; without a matching row the result equals the MPR
            // and changes nothing in the caller's maximum.
            return GetMPR(table, NR5G_UL_WAVEFORM_CP_OFDM, p.m_Modulation, ClassOf(p)) + base;
        default:
            return 0.0;
    }
}

double GetAMPR_NS_37(const MPR_5G_Params& p) {
    const Allocation a = AllocationOf(p);
    const double f = p.m_ULFrequencyMHz;
    std::int32_t caseNumber = 0;
    // The lower frequency limit is excluded and the upper one included.
    if (Bandwidth(p) == NR5G_BW_10MHZ && f > 1452.9 && f <= 1457.9 && a.l > 7.2) {
        caseNumber = 1;
    } else if (Bandwidth(p) == NR5G_BW_15MHZ && IsFrequency(f, 1455.4)) {
        if (a.l > 9.9) {
            // Narrow allocations near either channel end. At 15 kHz spacing one RB is 0.18 MHz, so
            // this means at most 5 RBs, starting at RB 0 to 2 or from RB 78 on.
            caseNumber = 1;
        } else if (a.l < 1.08 && p.m_SubCarrierSpacing != NR5G_SCS_60KHZ && (a.s < 0.54 || a.s > 13.86)) {
            caseNumber = 2;
        }
    }
    return caseNumber == 0 ? 0.0 : OuterInner(kNS37, caseNumber, p);
}

double GetAMPR_NS_38(const MPR_5G_Params& p) {
    const NS38Window* window = WindowOf(kNS38, p);
    if (window == nullptr) {
        return 0.0;
    }
    const Allocation a = AllocationOf(p);
    // With S at 0 or above, the first condition already needs L of at least 3.6; the second
    // excludes exactly 3.6. L = 9 allows S up to 2.7, so S = 3.6 falls to the test of the upper
    // end, T = 12.6, against tMax.
    if (a.s <= a.l / 2 - 1.8 && a.l > 3.6) {
        return window->centred;
    }
    return a.t <= window->tMax ? window->tValue : 0.0;
}

double GetAMPR_NS_39(const MPR_5G_Params& p) {
    const NS39Window* window = WindowOf(kNS39, p);
    return window != nullptr && AllocationOf(p).t > window->tMin ? window->value : 0.0;
}

double GetAMPR_NS_40(const MPR_5G_Params& p, const MPR_Table& table) {
    if (Bandwidth(p) != NR5G_BW_5MHZ) {
        return 0.0;
    }
    const MPR_ALLOCATION_CLASS allocationClass = ClassOf(p);
    // For an EDGE allocation the kNS40 part is 0, which leaves the plain table MPR.
    const double v1 = GetMPR(table, p.m_Waveform, p.m_Modulation, allocationClass) + OuterInner(kNS40, 0, p);

    double position = 0.0;
    if (kNS40PositionWindow.Contains(p.m_ULFrequencyMHz)) {
        for (const NS40Position& row : kNS40Positions) {
            // A row names either an exact count or a minimum. The first row that fits start and
            // count is taken, so an exact row must precede an open one it overlaps.
            const bool count = row.orMore ? RBCount(p) >= row.count : RBCount(p) == row.count;
            if (row.start == RBStart(p) && count) {
                position = row.value;
                break;
            }
        }
    }
    const double v2 = GetMPR_LTE_Basic_From_5G_Params(p.m_Modulation, Bandwidth(p), RBCount(p)) + position;
    // Two complete candidates compete: the 5G MPR with its addition, and the LTE value with the
    // position's addition.
    return v1 > v2 ? v1 : v2;
}

double GetAMPR_NS_41(const MPR_5G_Params& p) {
    const NS41Window* window = WindowOf(kNS41, p);
    if (window == nullptr) {
        return 0.0;
    }
    const Allocation a = AllocationOf(p);
    // A wide allocation that starts low enough takes the first value; this is tested before T, so
    // it wins when both conditions hold.
    if (a.s <= a.l - window->a && a.l > window->a) {
        return window->first;
    }
    return a.t < window->b ? window->second : 0.0;
}

double GetAMPR_NS_42(const MPR_5G_Params& p) {
    const NS42Window* window = WindowOf(kNS42, p);
    if (window == nullptr) {
        return 0.0;
    }
    const Allocation a = AllocationOf(p);
    const MPR_ALLOCATION_CLASS allocationClass = ClassOf(p);
    if (allocationClass == MPR_ALLOCATION_CLASS::EDGE) {
        return 0.0;
    }
    // The upper end is checked before the start, so an allocation that both starts below s and
    // ends above h gets aboveH.
    if (a.t > window->h) {
        return window->aboveH;
    }
    if (a.s < window->s) {
        return allocationClass == MPR_ALLOCATION_CLASS::INNER ? 1.5 : window->outerValue;
    }
    return 0.0;
}

double GetAMPR_NS_43(const MPR_5G_Params& p) {
    const Allocation a = AllocationOf(p);
    const double f = p.m_ULFrequencyMHz;
    const std::int32_t count = RBCount(p);
    std::int32_t caseNumber = 0;
    switch (Bandwidth(p)) {
        case NR5G_BW_5MHZ:
            if (f >= 902.5 && f <= 912.5 && count > 15) {
                caseNumber = 1;
            }
            break;
        case NR5G_BW_10MHZ:
            if (IsFrequency(f, 910.0)) {
                // Counts are tested before widths, so the spacing decides which cases can occur.
                // At 15 kHz, 40 RBs are 7.2 MHz and give case 4, 41 give case 2. At 30 kHz, 20 RBs
                // are 7.2 MHz and give case 4, 21 give case 5.
                if (count > 45) {
                    caseNumber = 3;
                } else if (count >= 41) {
                    caseNumber = 2;
                } else if (a.l > 7.2) {
                    caseNumber = 5;
                } else if (a.l > 5.4) {
                    caseNumber = 4;
                }
            }
            break;
        case NR5G_BW_15MHZ:
            // At 30 kHz spacing, start 0 matches whatever the width, as do starts from RB 35 on
            // (12.6). Start 10 (3.6) matches with 20 RBs (7.2) but not with 19.
            if (IsFrequency(f, 907.5) &&
                (a.s < 1.8 || a.s > 12.24 || (a.s > 1.8 && a.s < 6.12 && a.l >= 7.2))) {
                caseNumber = 6;
            }
            break;
        default:
            break;
    }
    return caseNumber == 0 ? 0.0 : OuterInner(kNS43, caseNumber, p);
}

// ---- The configured carrier -------------------------------------------------------

double GetMPR_From_Inputs(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_SUB6_Inputs* inputs) {
    if (inputs == nullptr) {
        return 0.0;
    }
    // A reference and not a copy, because the RB start and count are passed on by address below
    // and read back from the block.
    KORA_SUB6_CC_Data& block = inputs->m_CarrierData[0];
    MPR_5G_Params p;
    p.m_Waveform = block.m_OfdmType;
    p.m_Modulation = block.m_ULModulationType;
    p.m_SubCarrierSpacing = block.m_SubCarrierSpacing;
    p.m_NSValue = inputs->m_NSValue;
    p.m_ChannelBandwidths.push_back(block.m_Bandwidth);

    // -1 means no override. Any other value is taken as it is and must use the codes of
    // GetMPR_Table, 1 or 2, not the class numbers.
    if (block.m_ULPowerClassOverride != -1) {
        p.m_PowerClass = block.m_ULPowerClassOverride;
    } else if (inputs->m_QueryUnifiedTxInfo && inputs->m_MeasULPowerLevelLimitMax >= 26.0) {
        p.m_PowerClass = 1;  // power class 2
    } else {
        p.m_PowerClass = 2;  // power class 3
    }

    p.m_RBAllocation = block.m_RBAllocation;
    // The kind is derived from the block's RB start and count, so this runs before the call below,
    // which receives pointers to both. Left as manual, the allocation would be classed as OUTER.
    if (block.m_RBAllocation == NR5G_ULRB_MANUAL) {
        p.m_RBAllocation = FM::KORA_UTIL_NR_FR1_GetUlRbAllocationType(
            log, block.m_Bandwidth, block.m_SubCarrierSpacing, block.m_OfdmType, block.m_ULRBStart,
            block.m_ULRBNumberOf);
    }
    FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(log, block.m_RBAllocation, block.m_Bandwidth,
                                           block.m_SubCarrierSpacing, block.m_OfdmType, &block.m_ULRBStart,
                                           &block.m_ULRBNumberOf);
    // Read only after the call above, so that the rules see the RBs that belong to the allocation
    // kind.
    p.m_RBStarts.push_back(block.m_ULRBStart);
    p.m_RBCounts.push_back(block.m_ULRBNumberOf);

    p.m_ULFrequencyMHz = block.m_ULFrequencyMHz;
    p.m_LowerChannelEdgeMHz =
        block.m_ULFrequencyMHz - 0.5 * FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(block.m_Bandwidth);
    return GetMPR_From_5G_Params(p);
}
