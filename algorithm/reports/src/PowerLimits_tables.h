#pragma once
// The constant tables of the power-reduction rules (PowerLimits_tables.cpp)
// and the row types they are made of. Only PowerLimits.cpp reads them.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "KORA_Algorithm_Vantor_SUB6_PowerLimits.h"

namespace kora::power {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A range of a quantity, each end open or closed (infinite for none). A value
// that is not a number lies in no range.
struct Interval {
    double low;
    bool lowClosed;
    double high;
    bool highClosed;

    constexpr bool Contains(double x) const {
        const bool aboveLow = lowClosed ? x >= low : x > low;
        const bool belowHigh = highClosed ? x <= high : x < high;
        return aboveLow && belowHigh;
    }
};

inline constexpr Interval kAnything{-kInfinity, false, kInfinity, false};
constexpr Interval Closed(double low, double high) {
    return {low, true, high, true};
}
constexpr Interval ClosedOpen(double low, double high) {
    return {low, true, high, false};
}
constexpr Interval OpenClosed(double low, double high) {
    return {low, false, high, true};
}
constexpr Interval Below(double high) {
    return {-kInfinity, false, high, false};
}  // x < high
constexpr Interval AtMost(double high) {
    return {-kInfinity, false, high, true};
}  // x <= high
constexpr Interval Above(double low) {
    return {low, false, kInfinity, false};
}  // x > low
constexpr Interval AtLeast(double low) {
    return {low, true, kInfinity, false};
}  // x >= low

template <class Row>
struct Rows {
    const Row* rows;
    std::size_t count;
    const Row* begin() const { return rows; }
    const Row* end() const { return rows + count; }
};

// A value by waveform and modulation (NS 3, NS 100).
struct WaveformModulationValue {
    NR5G_UL_WAVEFORM waveform;
    std::int32_t modulation;
    double value;
};

// A value by region or case, waveform and modulation (NS 4).
struct KeyedValue {
    std::int32_t key;
    NR5G_UL_WAVEFORM waveform;
    std::int32_t modulation;
    double value;
};

// An outer and an inner value by region or case, waveform and modulation; -1
// as waveform or modulation matches any (NS 5, NS 37, NS 40, NS 43).
struct OuterInnerValue {
    std::int32_t key;
    std::int32_t waveform;
    std::int32_t modulation;
    double outer;
    double inner;
};
inline constexpr std::int32_t kAny = -1;

// One condition of the NS 5 regions: bandwidth, frequency window and the
// ranges of S and L that select the region.
struct RegionCondition {
    std::int32_t bandwidthKHz;
    Interval frequency;
    Interval s;
    Interval l;
    std::int32_t region;
};

// NS 38: a centred allocation gets centred; else T <= tMax gets tValue.
struct NS38Window {
    std::int32_t bandwidthKHz;
    Interval frequency;
    double centred;
    double tMax;
    double tValue;
};

// NS 39: T > tMin gets value.
struct NS39Window {
    std::int32_t bandwidthKHz;
    Interval frequency;
    double tMin;
    double value;
};

// NS 41: S <= L - a and L > a gets first; else T < b gets second.
struct NS41Window {
    std::int32_t bandwidthKHz;
    Interval frequency;
    double a;
    double first;
    double b;
    double second;
};

// NS 42: T > h gets aboveH (outer and inner); else S < s and T <= h gets
// outerValue (outer) or 1.5 (inner).
struct NS42Window {
    std::int32_t bandwidthKHz;
    Interval frequency;
    double h;
    double aboveH;
    double s;
    double outerValue;
};

// NS 10: the base B and the DFT-s-OFDM addition P for an allocation that starts
// at most at startMax with at most countMax RBs.
struct NS10Allocation {
    std::int32_t bandwidthKHz;
    std::int32_t startMax;
    std::int32_t countMax;
    double base;
    double dftAddition;
};

// NS 40: the RB-position value of an allocation at start with count RBs (or
// more, when orMore).
struct NS40Position {
    std::int32_t start;
    std::int32_t count;
    bool orMore;
    double value;
};

// The LTE base reduction: the RB-count threshold of a bandwidth, and the value
// of a modulation at or below it and above it (the same on every bandwidth,
// also one without a threshold, when everyBandwidth).
struct LteThreshold {
    std::int32_t bandwidthKHz;
    std::int32_t threshold;
};
struct LteModulationValue {
    std::int32_t modulation;
    double atOrBelow;
    double above;
    bool everyBandwidth;
};

// MPR, 3GPP TS 38.101-1 Table 6.2.2-1 layout: power classes 3 and 2.
extern const MPR_Table kMprPowerClass3;
extern const MPR_Table kMprPowerClass2;
extern const MPR_Table kMprNone;

extern const Rows<WaveformModulationValue> kNS03;
extern const Rows<WaveformModulationValue> kNS100;
inline constexpr double kNS1003Pi2Bpsk = 2.0;  // the one cell in which NS 1003 differs from NS 3
extern const Rows<KeyedValue> kNS04;
extern const Rows<RegionCondition> kNS05Regions;
extern const Rows<OuterInnerValue> kNS05Common;  // regions 1, 2, 3 and 7 of both tables
extern const Rows<OuterInnerValue> kNS05Table1;  // NS 5: what table 1 adds or changes
extern const Rows<OuterInnerValue> kNS05Table2;  // NS 1005: what table 2 adds or changes
extern const Rows<NS10Allocation> kNS10;
extern const Rows<OuterInnerValue> kNS37;
extern const Rows<NS38Window> kNS38;
extern const Rows<NS39Window> kNS39;
extern const Rows<OuterInnerValue> kNS40;
extern const Rows<NS40Position> kNS40Positions;
inline constexpr Interval kNS40PositionWindow = Closed(1429.5, 1432.0);
extern const Rows<NS41Window> kNS41;
extern const Rows<NS42Window> kNS42;
extern const Rows<OuterInnerValue> kNS43;
extern const Rows<LteThreshold> kLteThresholds;
extern const Rows<LteModulationValue> kLteModulations;

// The network-signalling values that have no rule yet and are refused.
extern const Rows<std::int32_t> kUnsupportedNS;

}  // namespace kora::power
