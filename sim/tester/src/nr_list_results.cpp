// The CMW and T6290 models' results: the state of a run at a time, and the
// numbers of each fetch answer, derived from the set-up of the segment.
#include <algorithm>
#include <cmath>

#include "kora_sim/tester/nr_list_state.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

// Puts the state back to its defaults but carries the correction tables and the sub-instrument
// count across. Both are taken out before the assignment, which would otherwise overwrite them; a
// new member that must outlive a reset needs the same treatment.
void NrListState::Reset() {
    auto tables = std::move(correctionTables);
    const long inUse = subInstrumentsInUse;
    *this = NrListState();
    correctionTables = std::move(tables);
    subInstrumentsInUse = inUse;
}

// --- connectors and mnemonics ---------------------------------------------------

bool IsRfConnector(std::string_view name) {
    // Matching ignores case but needs the whole name, so a prefix or a longer name is refused.
    const std::string upper = ToUpper(name);
    for (const char* connector : {"RF1C", "RF1O", "RF2C", "RFAC", "RFAO", "RFBC", "RF3C", "RF3O", "RF4C"}) {
        if (upper == connector)
            return true;
    }
    return false;
}

namespace {

// One switch group: the two-character prefix its connectors share and the run of numbers it
// covers, from first to first + count - 1.
struct SwitchGroup {
    const char* group;
    const char* prefix;
    int first;  // the number after the prefix of the group's slot 1
    int count;
};

// RA1..RA8 in RA18, R11..R18 in R118, R21..R24 in R214, R25..R28 in R258,
// R31..R38 in R318, RB1..RB4 in RB14; a connector's slot is its place among
// the eight connectors of its row (R25 is slot 5).
constexpr SwitchGroup kGroups[] = {
    {"RA18", "RA", 1, 8}, {"R118", "R1", 1, 8}, {"R214", "R2", 1, 4},
    {"R258", "R2", 5, 4}, {"R318", "R3", 1, 8}, {"RB14", "RB", 1, 4},
};

}  // namespace

// Finds the group and slot of a connector such as R25, in either case. The slot returned is the
// digit in the name itself, not a position counted within the group; a name that fits no group
// gives no value.
std::optional<std::pair<std::string, int>> SwitchSlot(std::string_view connector) {
    const std::string upper = ToUpper(connector);
    if (upper.size() != 3)
        return std::nullopt;
    for (const SwitchGroup& group : kGroups) {
        // A prefix match alone does not settle the group, because R214 and R258 share R2. For R25
        // the digit 5 falls outside 1 to 4, so the loop goes on and finds it in 5 to 8.
        if (upper.compare(0, 2, group.prefix) != 0)
            continue;
        // A character that is not a digit gives a number below 0 or above 9, which no group's
        // range holds, so no separate digit check is needed.
        const int number = upper[2] - '0';
        if (number >= group.first && number < group.first + group.count)
            return std::make_pair(std::string(group.group), number);
    }
    return std::nullopt;
}

bool IsSwitchConnector(std::string_view name) {
    return SwitchSlot(name).has_value();
}

bool IsSwitchGroup(std::string_view name) {
    const std::string upper = ToUpper(name);
    for (const SwitchGroup& group : kGroups) {
        if (upper == group.group)
            return true;
    }
    return false;
}

// Accepts B and three digits, in either case, for the listed bandwidths: B005 gives 5 and B100
// gives 100, while B5 and B070 give no value.
std::optional<long> BandwidthMhz(std::string_view mnemonic) {
    const std::string upper = ToUpper(mnemonic);
    for (long mhz : {5L, 10L, 15L, 20L, 25L, 30L, 40L, 50L, 60L, 80L, 90L, 100L}) {
        std::string text = std::to_string(mhz);
        // Pads to three digits. The listed numbers must stay at three digits or fewer, since the
        // unsigned subtraction would wrap for a longer one.
        text.insert(0, 3 - text.size(), '0');
        if (upper == "B" + text)
            return mhz;
    }
    return std::nullopt;
}

// An unknown mnemonic gives no value; the carrier builders below then fall back to 30 kHz.
std::optional<long> SpacingKhz(std::string_view mnemonic) {
    const std::string upper = ToUpper(mnemonic);
    if (upper == "S15K")
        return 15;
    if (upper == "S30K")
        return 30;
    if (upper == "S60K")
        return 60;
    return std::nullopt;
}

// --- layouts ------------------------------------------------------------------

const FetchLayout& LayoutOf(Fetch fetch) {
    // Indexed by the numeric value of Fetch, so the rows must stay in the order of that
    // enumeration. The length 0 of PMON:RMS stands for a length that depends on the segment. The
    // last row is the single measurement's shorter form of MOD:AVER.
    static const FetchLayout kLayouts[] = {
        {"MOD:AVER", 28, 4, 2},
        {"MOD:EXTR", 28, 4, 2},
        {"ESFL:AVER", 12, 4, 2},
        {"IEM:MARG:CURR", 5, 4, 2},
        {"IEM:MARG:CURR:RBIN", 5, 4, 2},
        {"SEM:AVER", 6, 4, 2},
        {"SEM:MARG:MIN:NEG", 28, 4, 2},
        {"SEM:MARG:MIN:POS", 28, 4, 2},
        {"ACLR:AVER", 11, 4, 2},
        {"POW:AVER", 5, 4, 2},
        {"POW:MIN", 5, 4, 2},
        {"POW:MAX", 5, 4, 2},
        {"PMON:RMS", 0, 2, 2},
        {"MOD:AVER", 26, 2, 1},
    };
    return kLayouts[static_cast<std::size_t>(fetch)];
}

// An abort outranks everything else. A single run is ready at once, whatever the time, unless its
// repetition is CONT, which keeps it running. A list run turns ready at the very millisecond endMs
// is reached.
std::string MeasurementState(const NrListState& state, std::uint64_t nowMs) {
    const Run& run = state.run;
    if (run.kind == Run::Kind::None || run.aborted)
        return "OFF";
    if (run.kind == Run::Kind::Single)
        return run.single.repetition == "CONT" ? "RUN" : "RDY";
    if (run.neverCompletes || nowMs < run.endMs)
        return "RUN";
    return "RDY";
}

namespace {

// Fills a field that has no value, whether it was switched off, not measured or not configured.
constexpr double kNotAvailable = -999;

// What the values are derived from.
struct Carrier {
    double levelDbm = 0;
    double bandwidthMhz = 20;
    double spacingKhz = 30;
    std::string modulation = "QPSK";
    // Zero means that no allocation is known; ObwHz then works from the channel bandwidth instead.
    long rbCount = 0;
    long rbStart = 0;
    bool tdd = false;
    long durationMs = 1;
    double jitter = 0;  // a small per-segment step, so that segments differ
};

// Unknown bandwidth or spacing mnemonics fall back to 20 MHz and 30 kHz.
Carrier FromSegment(const Segment& segment, long index) {
    Carrier carrier;
    carrier.levelDbm = segment.expectedLevelDbm;
    carrier.bandwidthMhz = static_cast<double>(BandwidthMhz(segment.bandwidth).value_or(20));
    carrier.spacingKhz = static_cast<double>(SpacingKhz(segment.scs).value_or(30));
    // The modulation set in the segment's modulation set-up wins over the segment's own; with both
    // empty the QPSK default stays.
    if (!segment.mod.modulation.empty())
        carrier.modulation = segment.mod.modulation;
    else if (!segment.modulation.empty())
        carrier.modulation = segment.modulation;
    carrier.rbCount = segment.rbCount;
    carrier.rbStart = segment.rbStart;
    carrier.tdd = segment.duplex == "TDD";
    carrier.durationMs = segment.durationMs;
    // Repeats every ten segments: segments 3 and 13 both get 0.03. It depends on the index alone,
    // so repeated fetches give the same numbers.
    carrier.jitter = 0.01 * static_cast<double>(index % 10);
    return carrier;
}

// Builds the same input for a single measurement, with the jitter left at 0.
Carrier FromMeasurement(const Measurement& measurement) {
    Carrier carrier;
    carrier.levelDbm = measurement.expectedPowerDbm;
    carrier.bandwidthMhz = static_cast<double>(BandwidthMhz(measurement.bandwidth).value_or(20));
    carrier.spacingKhz = static_cast<double>(SpacingKhz(measurement.scs).value_or(30));
    // The allocation is read only from a complete list of 11 entries, which also keeps the indexes
    // below in range. Otherwise, the modulation stays QPSK and the allocation stays 0.
    if (measurement.pusch.size() == 11) {
        if (measurement.pusch[0] != "AUTO")
            carrier.modulation = measurement.pusch[0];
        carrier.rbCount = static_cast<long>(ParseNumber(measurement.pusch[3]).value_or(0));
        carrier.rbStart = static_cast<long>(ParseNumber(measurement.pusch[4]).value_or(0));
    }
    carrier.tdd = measurement.duplex == "TDD";
    return carrier;
}

// Unlisted modulation names get 1.2.
double EvmPercent(const std::string& modulation) {
    if (modulation == "BPSK")
        return 1.8;
    if (modulation == "QPSK")
        return 1.6;
    if (modulation == "Q16")
        return 1.3;
    if (modulation == "Q64")
        return 1.0;
    if (modulation == "Q256")
        return 0.7;
    return 1.2;
}

// Positions are not checked against the size, so callers must pass only those that the record has.
void Blank(std::vector<double>& values, std::initializer_list<std::size_t> positions) {
    for (std::size_t position : positions)
        values[position] = kNotAvailable;
}

// The 28 numbers of a list segment's modulation answer.
std::vector<double> ModulationRecord(const Carrier& carrier, const ModulationSetup& setup, bool extreme) {
    // Fields 0 to 3 are the header and are filled even when the modulation results are disabled;
    // the other 24 then stay at -999.
    std::vector<double> v(28, kNotAvailable);
    v[0] = 0;
    v[1] = 0;
    v[2] = static_cast<double>(setup.count);
    v[3] = 0;
    if (!setup.enable)
        return v;
    const double scale = extreme ? 1.3 : 1.0;
    // For QPSK at segment 2 the extreme value is 1.6 * 1.3 + 0.02 = 2.10, and the peak below is
    // three times that, 6.30. The jitter is added after scaling.
    const double evm = EvmPercent(carrier.modulation) * scale + carrier.jitter;
    const double values[] = {
        evm,
        evm + 0.1,
        3 * evm,
        3 * evm + 0.3,  // 4-7 EVM RMS low/high, peak low/high (%)
        0.6 * scale,
        0.65 * scale,
        1.8 * scale,
        1.9 * scale,  // 8-11 magnitude error (%)
        0.5 * scale,
        0.55 * scale,
        1.5 * scale,
        1.6 * scale,                                    // 12-15 phase error (deg)
        extreme ? -44.0 : -46.5,                        // 16 origin offset (dBc)
        (extreme ? 21.0 : 12.0) + 10 * carrier.jitter,  // 17 frequency error (Hz)
        0.02,                                           // 18 timing error (Ts)
        carrier.levelDbm + (extreme ? -0.2 : 0.15),     // 19 TX power (dBm)
        carrier.levelDbm + (extreme ? 0.45 : 0.3),      // 20 TX power, highest slot (dBm)
        -42.0,                                          // 21 IQ imbalance (dB)
        0.9 * evm,
        0.9 * evm + 0.1,  // 22-23 EVM DMRS low/high (%)
        0.55 * scale,
        0.6 * scale,  // 24-25 magnitude error DMRS (%)
        0.45 * scale,
        0.5 * scale,  // 26-27 phase error DMRS (deg)
    };
    // The array must hold exactly 24 numbers to fill fields 4 to 27; the copy does not check the
    // room left in the record.
    std::copy(std::begin(values), std::end(values), v.begin() + 4);
    // Each switch blanks its quantity together with the DMRS pair of the same quantity. Fields 16
    // to 21 belong to none of the three and stay filled.
    if (!setup.evm)
        Blank(v, {4, 5, 6, 7, 22, 23});
    if (!setup.magnitude)
        Blank(v, {8, 9, 10, 11, 24, 25});
    if (!setup.phase)
        Blank(v, {12, 13, 14, 15, 26, 27});
    return v;
}

// Starts a record with its four header fields set and the rest at -999, so callers write only what
// is enabled. The count must be at least 4.
std::vector<double> Record(std::size_t count, long statistic) {
    std::vector<double> v(count, kNotAvailable);
    v[0] = 0;
    v[1] = 0;
    v[2] = static_cast<double>(statistic);
    v[3] = 0;
    return v;
}

double ObwHz(const Carrier& carrier) {
    const double bandwidthHz = carrier.bandwidthMhz * 1e6;
    if (carrier.rbCount <= 0)
        return 0.95 * bandwidthHz;
    // An RB has 12 subcarriers, and 2 % is added on top. 100 RBs at 30 kHz give 36.72 MHz; 273 RBs
    // would give about 100.2 MHz, which the limit below cuts to 99 MHz in a 100 MHz channel.
    const double occupied = static_cast<double>(carrier.rbCount) * 12 * carrier.spacingKhz * 1e3 * 1.02;
    return std::min(occupied, 0.99 * bandwidthHz);
}

// Each of the 12 areas owns two fields, the offset from the carrier and then the margin, from
// field 4 for area 1 to fields 26 and 27 for area 12.
std::vector<double> SemRecord(const NrListState& state, const Segment& segment, const Carrier& carrier,
                              bool negative) {
    std::vector<double> v = Record(28, segment.spectrum.count);
    if (!segment.spectrum.enable || !segment.spectrum.sem)
        return v;
    const auto bandwidth = static_cast<long>(carrier.bandwidthMhz);
    const double halfHz = carrier.bandwidthMhz * 0.5e6;
    for (long area = 1; area <= 12; ++area) {
        // Areas are stored per bandwidth. One that is absent or disabled for this bandwidth keeps
        // -999 in its own two fields, and later areas do not move up.
        const auto found = state.semAreas.find({area, bandwidth});
        if (found == state.semAreas.end() || !found->second.enabled)
            continue;
        const SemArea& a = found->second;
        // The middle of the area, counted from the channel edge: at 20 MHz an area from 0 to 1 MHz
        // lies at 10.5 MHz, or -10.5 MHz on the negative side.
        const double offsetHz = halfHz + (a.startHz + a.stopHz) / 2;
        const auto at = static_cast<std::size_t>(4 + 2 * (area - 1));
        v[at] = negative ? -offsetHz : offsetHz;
        v[at + 1] = 6.0 + 1.5 * static_cast<double>(area - 1) + (negative ? 0.3 : 0.0) + carrier.jitter;
    }
    return v;
}

// Two leading zeros, one sample per millisecond of duration, then the mean and the number of valid
// samples, so the length is samples + 4. The duration is held between 1 and 96.
std::vector<double> PowerMonitorRecord(const Segment& segment, const Carrier& carrier) {
    const long samples = std::clamp<long>(carrier.durationMs, 1, 96);
    std::vector<double> v{0, 0};
    double sum = 0;
    long valid = 0;
    for (long i = 0; i < samples; ++i) {
        // In TDD every second sample falls on a downlink slot and has no value.
        if (!segment.power.enable || (carrier.tdd && i % 2 == 1)) {
            v.push_back(kNotAvailable);
            continue;
        }
        // Steps through -0.05, 0 and +0.05 dB around the average level. A TDD segment of 5 ms
        // keeps samples 0, 2 and 4, whose mean is the level + 0.15 with a valid count of 3.
        const double sample = carrier.levelDbm + 0.15 + 0.05 * static_cast<double>(i % 3 - 1);
        v.push_back(sample);
        sum += sample;
        ++valid;
    }
    // With no valid sample the mean is -999, which also avoids a division by zero.
    v.push_back(valid > 0 ? sum / static_cast<double>(valid) : kNotAvailable);
    v.push_back(static_cast<double>(valid));
    return v;
}

// The answer when nothing was measured: reliabilities are 1 instead of the 0 of a measured record,
// and the rest is -999.
std::vector<double> NoResult(Fetch fetch) {
    const FetchLayout& layout = LayoutOf(fetch);
    std::vector<double> v(layout.count == 0 ? 4 : layout.count, kNotAvailable);
    for (std::size_t i = 0; i < layout.reliabilities; ++i)
        v[i] = 1;
    // The power monitor answer has no samples here, so its four fields are two reliabilities, the
    // mean and the valid count, which is 0.
    if (fetch == Fetch::PowerMonitor)
        v[3] = 0;
    return v;
}

// A segment counts as measured once its own end time has passed, even while the list is still
// running. A run that never completes yields no segment at all.
bool SegmentMeasured(const NrListState& state, long segment, std::uint64_t nowMs) {
    const Run& run = state.run;
    if (run.kind != Run::Kind::List || run.neverCompletes)
        return false;
    const auto end = run.segmentEndMs.find(segment);
    if (end == run.segmentEndMs.end())
        return false;
    // An abort freezes progress but keeps what was finished: with ends at 100 and 200 and an abort
    // at 150, the first segment stays readable and the second never becomes so.
    const std::uint64_t until = run.aborted ? std::min(nowMs, run.abortMs) : nowMs;
    return end->second <= until;
}

}  // namespace

// Gives the numbers of one answer and reports through measured whether they come from a
// measurement. Values are computed at each fetch from the set-up then in the state, so changing a
// segment after its run changes its answer.
std::vector<double> FetchValues(const NrListState& state, Fetch fetch, long segment, std::uint64_t nowMs,
                                bool& measured) {
    // Handled first because it depends on neither the segment nor the time, only on the run being
    // a single one.
    if (fetch == Fetch::SingleModulation) {
        measured = state.run.kind == Run::Kind::Single;
        if (!measured)
            return NoResult(fetch);
        const Measurement& m = state.run.single;
        ModulationSetup setup;
        setup.count = m.countModulation;
        // With no result switches given, the modulation results count as enabled; otherwise the
        // first switch decides.
        setup.enable = m.results.empty() || m.results[0];
        setup.evm = setup.magnitude = setup.phase = true;
        // The list record is built in full and then cut to the 26 numbers of the single layout;
        // the TX power, for instance, moves from field 19 to 17.
        std::vector<double> list = ModulationRecord(FromMeasurement(m), setup, false);
        // The single answer has neither the segment's reliability nor the
        // statistic count: list field k (k >= 3) is field k - 2 here.
        list.erase(list.begin() + 1, list.begin() + 3);
        return list;
    }
    measured = SegmentMeasured(state, segment, nowMs);
    if (!measured)
        return NoResult(fetch);
    // SegmentMeasured looks only at the run's end times, so a segment with an end time must still
    // have its set-up in the state.
    const Segment& s = state.segments.at(segment);
    const Carrier carrier = FromSegment(s, segment);
    const bool modulation = s.mod.enable;
    switch (fetch) {
        case Fetch::ModulationAverage:
            return ModulationRecord(carrier, s.mod, false);
        case Fetch::ModulationExtreme:
            return ModulationRecord(carrier, s.mod, true);
        case Fetch::FlatnessAverage: {
            std::vector<double> v = Record(12, s.mod.count);
            if (modulation && s.mod.flatness) {
                const double ripples[] = {1.2, 1.6, 1.9, 1.4, 0.8, 0.9, 1.0, 1.1};
                for (std::size_t i = 0; i < 8; ++i)
                    v[4 + i] = ripples[i] + carrier.jitter;
            }
            return v;
        }
        case Fetch::IbeMargin: {
            std::vector<double> v = Record(5, s.mod.count);
            if (modulation && s.mod.ibe)
                v[4] = 9.5 + carrier.jitter;
            return v;
        }
        // An allocation starting at RB 10 gives 9. One starting at 0 with 50 RBs gives 50, the
        // first above it, and the cap of 272 keeps a 273 RB allocation within the highest index.
        case Fetch::IbeRbIndex: {
            std::vector<double> v = Record(5, s.mod.count);
            if (modulation && s.mod.ibe)
                // The worst RB is the first one beside the allocation.
                v[4] = static_cast<double>(carrier.rbStart > 0
                                               ? carrier.rbStart - 1
                                               : std::min(carrier.rbStart + carrier.rbCount, 272L));
            return v;
        }
        case Fetch::SpectrumAverage: {
            std::vector<double> v = Record(6, s.spectrum.count);
            if (s.spectrum.enable) {
                if (s.spectrum.obw)
                    v[4] = ObwHz(carrier);
                // The power needs only the spectrum switch, while the occupied bandwidth before it
                // has its own as well.
                v[5] = carrier.levelDbm + 0.15;
            }
            return v;
        }
        case Fetch::SemMarginNegative:
            return SemRecord(state, s, carrier, true);
        case Fetch::SemMarginPositive:
            return SemRecord(state, s, carrier, false);
        case Fetch::AclrAverage: {
            std::vector<double> v = Record(11, s.aclr.count);
            if (!s.aclr.enable)
                return v;
            // The fields mirror around the carrier power in field 7: NR at 6 and 8, the first UTRA
            // channel at 5 and 9, the second at 4 and 10. Each pair has its own switch, and the
            // carrier power depends on none of them.
            const double j = carrier.jitter;
            if (s.aclr.utra2) {
                v[4] = 48.5 + j;
                v[10] = 48.8 + j;
            }
            if (s.aclr.utra1) {
                v[5] = 44.2 + j;
                v[9] = 44.0 + j;
            }
            if (s.aclr.nr) {
                v[6] = 41.3 + j;
                v[8] = 41.6 + j;
            }
            v[7] = carrier.levelDbm + 0.15;
            return v;
        }
        case Fetch::PowerAverage:
        case Fetch::PowerMinimum:
        case Fetch::PowerMaximum: {
            std::vector<double> v = Record(5, s.power.count);
            if (s.power.enable) {
                // The offsets keep minimum below average below maximum. The average's 0.15 dB is
                // the same as in the modulation, spectrum and ACLR answers, so the powers of a
                // segment agree across fetches.
                const double offset = fetch == Fetch::PowerAverage   ? 0.15
                                      : fetch == Fetch::PowerMinimum ? -0.25
                                                                     : 0.4;
                v[4] = carrier.levelDbm + offset;
            }
            return v;
        }
        case Fetch::PowerMonitor:
            return PowerMonitorRecord(s, carrier);
        case Fetch::SingleModulation:
            break;
    }
    return NoResult(fetch);
}

}  // namespace kora::sim::tester
