// The RV5410 models' run statuses and result values, derived from each
// segment as the run took it (kora_sim/tester/rv5410.h lists the layouts).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "kora_sim/tester/rv5410.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

// Returns the tester to its defaults, the run included, while ports, package files, loaded
// packages, polls and faults survive. They are carried into a fresh state that then replaces this
// one whole, so a member added to the struct is cleared unless it gets a line here.
void Rv5410State::Reset() {
    Rv5410State fresh;
    fresh.ports = std::move(ports);
    fresh.packageFiles = std::move(packageFiles);
    fresh.loadedPackages = std::move(loadedPackages);
    fresh.polls = polls;
    fresh.faults = std::move(faults);
    *this = std::move(fresh);
}

// The order of the checks decides the answer: a run not started or stopped, or without this
// segment, counts as not measured, then come running and trigger time-out. A forced status is
// looked up only after these, so it can replace Done but none of the others.
int SegmentStatus(const Rv5410State& state, long segment) {
    const Rv5410Run& run = state.run;
    if (!run.started || run.stopped || run.segments.count(segment) == 0)
        return kRv5410NotMeasured;
    if (run.Running())
        return kRv5410Running;
    if (run.triggerTimeOut)
        return kRv5410TriggerTimeOut;
    // The segment's own entry is tried before the one for every segment, so the more specific
    // fault wins.
    for (const long key : {segment, kEverySegment}) {
        const auto forced = state.faults.segmentStatus.find(key);
        if (forced != state.faults.segmentStatus.end())
            return forced->second;
    }
    return kRv5410Done;
}

namespace {

constexpr double kNotMeasured = -999;

// The match is exact and case-sensitive; any other name gets 1.2, the value a Carrier starts with.
double EvmPercent(const std::string& modulation) {
    if (modulation == "PI2BPSK")
        return 1.8;
    if (modulation == "QPSK")
        return 1.6;
    if (modulation == "16QAM")
        return 1.3;
    if (modulation == "64QAM")
        return 1.0;
    if (modulation == "256QAM")
        return 0.7;
    return 1.2;
}

// "20MHZ" -> 20, "30KHZ" -> 30.
double LeadingNumber(const std::string& text, double otherwise) {
    // Only leading digits count, so "1.4MHZ" gives 1. Without a digit in front, ParseNumber gets
    // an empty string and yields nothing, and the caller's default applies.
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    return ParseNumber(text.substr(0, digits)).value_or(otherwise);
}

// What the values of a segment come from.
struct Carrier {
    double levelDbm = 0;
    double ulMhz = 0;
    double bandwidthMhz = 20;
    double spacingKhz = 30;
    double evm = 1.2;
    long rbCount = 0, rbStart = 0;
    double j = 0;  // a small step per segment, so that segments differ
};

Carrier FromSegment(const Rv5410Segment& segment, long index) {
    Carrier c;
    c.levelDbm = segment.inputLevelDbm;
    c.ulMhz = segment.ulMhz;
    c.bandwidthMhz = LeadingNumber(segment.bandwidth, 20);
    c.spacingKhz = LeadingNumber(segment.spacing, 30);
    c.evm = EvmPercent(segment.modulation);
    c.rbCount = segment.rbCount;
    c.rbStart = segment.rbStart;
    // The step repeats every ten segments: segments 3 and 13 both get 0.03.
    c.j = 0.01 * static_cast<double>(index % 10);
    return c;
}

// Hz over MHz is parts per million as it stands: 35 Hz at 3500 MHz gives 0.01. Without a carrier
// frequency the result is 0 instead of a division by zero.
double Ppm(double hz, double mhz) {
    return mhz > 0 ? hz / mhz : 0;
}

// The RB of the worst in-band emission: the first beside the allocation.
double WorstRb(const Carrier& c) {
    // An allocation from RB 10 gives 9; one of 50 RBs from 0 gives 50. The cap keeps a 273 RB
    // allocation at index 272.
    return static_cast<double>(c.rbStart > 0 ? c.rbStart - 1 : std::min(c.rbStart + c.rbCount, 272L));
}

// Overwrites elements and never grows the vector, so `first` plus the number of values must stay
// within its size.
void Put(std::vector<double>& v, std::size_t first, std::initializer_list<double> values) {
    std::copy(values.begin(), values.end(), v.begin() + static_cast<std::ptrdiff_t>(first));
}

std::vector<double> ModulationGroup(const Rv5410Segment& s, const Carrier& c) {
    std::vector<double> v(kRv5410ModulationValues, kNotMeasured);
    const double p = c.levelDbm, j = c.j;
    if (s.power)
        Put(v, 0, {p + 0.15 + j, p + 0.4 + j, p - 0.25 + j, 0.12, p + 8.1 + j, p + 8.6 + j,
                   static_cast<double>(s.powerCount)});
    // Power already stands at 0 to 6, so a segment with power alone returns those and keeps -999
    // in the rest.
    if (!s.modulationOn)
        return v;
    const double hz = 35.2 + 10 * j, high = hz + 6.5, low = hz - 5.1;
    Put(v, 7, {Ppm(hz, c.ulMhz), hz, Ppm(high, c.ulMhz), high, Ppm(low, c.ulMhz), low, Ppm(high, c.ulMhz), high});
    const double e = c.evm + j;
    // Fills 15 to 36. Each Put starts where the one before ended, so a value added or dropped here
    // shifts its successors against the layout.
    Put(v, 15, {e, e + 0.2, 3 * e, 3 * e + 0.4, 0.6, 0.7, 0.9 * e, 0.9 * e + 0.2, 0.5, 0.6, 1.8, 2.0, 1.5, 1.7,
                3.2, 4.1, -42.0, -40.5, -46.5, -44.8, -48.2, static_cast<double>(s.modulationCount)});
    const double rb = WorstRb(c);
    const double general = -35.0 + j, iq = -38.0, leakage = -42.0;
    Put(v, 37, {general, rb, -38.5, iq, rb + 1, -41.0, leakage, -43.5, -45.0, general, general - 1.2, iq,
                iq - 1.1, static_cast<double>(c.rbCount), static_cast<double>(c.rbStart),
                static_cast<double>(s.modulationCount)});
    // Flatness: range 1 within +-0.6 dB, range 2 within -0.7..+0.9 dB.
    const double max1 = 0.6 + j, min1 = -0.6, max2 = 0.9 + j, min2 = -0.7;
    // Half the channel in kHz: 20 MHz gives 10000, which puts the range 1 extremes at -3000 and
    // 2500.
    const double halfKhz = c.bandwidthMhz * 500;
    // Ripples and margins are derived from the four extremes so that they agree: with j at 0,
    // range 1 has 0.6 + 0.6 = 1.2 dB of ripple and 5.4 - 1.2 = 4.2 dB of margin.
    Put(v, 53, {max1 - min1, max1, min1, -0.3 * halfKhz, 0.25 * halfKhz, 5.4, 5.4 - (max1 - min1),
                0.9 * halfKhz, -0.92 * halfKhz, max2 - min2, max2, min2, max1 - min2, 7.4, 7.4 - (max1 - min2),
                max2 - min1, 7.4, 7.4 - (max2 - min1), 9.4});
    Put(v, 72, {e - 0.05, e + 0.05, e + 0.15, e + 0.25, 3 * e - 0.1, 3 * e + 0.1, 0.55, 0.45, p + 0.45 + j,
                p - 0.3 + j, p + 0.1 + j, p - 45.0, 0, 0, 0});
    const double generalLimit = -25.5, iqLimit = -28.0, leakageLimit = -25.0;
    // The index of the smallest margin is itself a result, so the order here matters: 1 must stay
    // the IQ image, whose RB is rb + 1. With j at 0 the margins are 9.5, 10 and 17, which gives
    // index 0.
    const double margins[] = {generalLimit - general, iqLimit - iq, leakageLimit - leakage};
    const auto worst = static_cast<std::size_t>(std::min_element(std::begin(margins), std::end(margins)) -
                                                std::begin(margins));
    Put(v, 87, {generalLimit, iqLimit, leakageLimit, margins[worst], worst == 1 ? rb + 1 : rb,
                static_cast<double>(worst), static_cast<double>(s.modulationCount)});
    return v;
}

// The tester's general mask: areas +-1..+-4 from the channel edge.
struct MaskArea {
    int area;
    double startMhz, stopMhz;  // from the channel edge
    double limitDbm;
    double belowPowerDb;  // the worst point's level under min(P, 23)
};

std::vector<MaskArea> MaskAreas(double bandwidthMhz) {
    // At 5 MHz, area 3 would shrink to nothing between 5 and 5; the edge at 6 makes it 5 to 6 and
    // area 4 6 to 10. At 20 MHz they are 5 to 20 and 20 to 25.
    const double edge = bandwidthMhz <= 5 ? 6 : bandwidthMhz;
    const double inner = bandwidthMhz >= 50 ? -24 : -13;
    return {{1, 0, 1, inner, 61}, {2, 1, 5, -10, 54}, {3, 5, edge, -13, 58}, {4, edge, bandwidthMhz + 5, -25, 67}};
}

std::vector<double> MaskGroup(const Rv5410Segment& s, const Carrier& c) {
    std::vector<double> v(kRv5410MaskValues, kNotMeasured);
    if (!s.mask)
        return v;
    const double reference = std::min(c.levelDbm, 23.0);
    double worstMargin = 0;
    int worstArea = 0;
    // Evaluated from -4 up to 4; a later area replaces the worst only with a
    // strictly smaller margin.
    for (const int side : {-1, 1}) {
        std::vector<MaskArea> areas = MaskAreas(c.bandwidthMhz);
        if (side < 0)
            std::reverse(areas.begin(), areas.end());
        for (const MaskArea& a : areas) {
            const double level = reference - a.belowPowerDb + (side > 0 ? 0.3 : 0) + c.j;
            const double offsetHz = side * (c.bandwidthMhz / 2 + (a.startMhz + a.stopMhz) / 2) * 1e6;
            // The slot follows from the area number, not the loop position, so reversing the list
            // for the lower side changes only the order of evaluation. Pairs of level and offset
            // fill 6 to 13 for the lower side and 14 to 21 for the upper.
            const std::size_t at = (side < 0 ? 6 : 14) + 2 * static_cast<std::size_t>(a.area - 1);
            v[at] = level;
            v[at + 1] = offsetHz;
            const double margin = a.limitDbm - level;
            // A worstArea of 0 means none seen yet. At 23 dBm, 20 MHz and j at 0, area -4 leads
            // with -25 + 44 = 19 dB until +4, being 0.3 dB higher, takes over with 18.7.
            if (worstArea == 0 || margin < worstMargin) {
                worstMargin = margin;
                worstArea = side * a.area;
            }
        }
    }
    Put(v, 0, {c.levelDbm + 0.15 + c.j, static_cast<double>(s.maskCount), worstMargin,
               static_cast<double>(worstArea), 8, c.bandwidthMhz * 1e6});
    return v;
}

double ObwHz(const Carrier& c) {
    const double bandwidthHz = c.bandwidthMhz * 1e6;
    if (c.rbCount <= 0)
        return 0.95 * bandwidthHz;
    // Twelve subcarriers per RB plus 2 %: 50 RBs at 30 kHz give 18.36 MHz. The cap keeps the
    // result within 99 % of the channel.
    return std::min(static_cast<double>(c.rbCount) * 12 * c.spacingKhz * 1e3 * 1.02, 0.99 * bandwidthHz);
}

std::vector<double> BandwidthAclrGroup(const Rv5410Segment& s, const Carrier& c) {
    std::vector<double> v(kRv5410BandwidthAclrValues, kNotMeasured);
    const double p = c.levelDbm + 0.15 + c.j;
    if (s.obw) {
        const double obw = ObwHz(c);
        Put(v, 4, {static_cast<double>(s.obwCount), c.bandwidthMhz * 1e6, obw, -obw / 2, obw / 2, obw * 1.01});
    }
    if (s.aclr) {
        v[0] = p;
        Put(v, 1, {static_cast<double>(s.aclrCount), p + 0.25, p - 0.4});
        // NR-, NR+, UTRA-2, UTRA-1, UTRA+1, UTRA+2
        const double averages[] = {-41.3, -41.6, -48.5, -44.2, -44.0, -48.8};
        for (std::size_t i = 0; i < 6; ++i) {
            v[10 + i] = averages[i] - c.j;
            // Absolute level from the relative one: 23.15 dBm and -41.3 dB give -18.15 dBm.
            v[16 + i] = p + v[10 + i];
            v[22 + i] = v[10 + i] + 0.3;
        }
    }
    return v;
}

}  // namespace

std::vector<double> Rv5410Results(const Rv5410State& state, long segment, int group) {
    const int status = SegmentStatus(state, segment);
    // Any other status, a forced one included, still comes with values. This return also guards
    // the at() below, since a segment the run does not hold is reported as not measured.
    if (status == kRv5410NotMeasured || status == kRv5410Running || status == kRv5410TriggerTimeOut)
        return {};
    const Rv5410Segment& s = state.run.segments.at(segment);
    const Carrier carrier = FromSegment(s, segment);
    switch (group) {
        case kRv5410Modulation:
            return ModulationGroup(s, carrier);
        case kRv5410Mask:
            return MaskGroup(s, carrier);
        case kRv5410BandwidthAclr:
            return BandwidthAclrGroup(s, carrier);
        default:
            return {};
    }
}

}  // namespace kora::sim::tester
