// The Kelpa list results: what each analysis of a completed run measured, in
// the layouts kora_sim/tester/kelpa.h documents, and the two encodings.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "kelpa_internal.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester::kelpa {

namespace {

// Each constant is a single bit of an analysis bitmap. ListResultNumbers walks the bits from the
// lowest up, so the records follow in the order power, ACLR, SEM, OBW, modulation.
constexpr std::uint32_t kPowerBit = 1;
constexpr std::uint32_t kAclrBit = 256;
constexpr std::uint32_t kSemBit = 512;
constexpr std::uint32_t kObwBit = 1024;
constexpr std::uint32_t kModulationBit = 2048;
constexpr int kAcquisitionError = 4;  // the tester's flag: bit 2
constexpr double kDefaultBandwidthMhz = 20;

// The small per-acquisition step that keeps the acquisitions apart.
double StepOf(long acquisition) {
    // Acquisitions count from 1: the first gets 0, the second 0.01, the tenth 0.09, and the
    // eleventh starts again at 0.
    return 0.01 * static_cast<double>((acquisition - 1) % 10);
}

// Slot 2 stays kNoValue. With p = 10 the record is 14.2, 4.2, kNoValue, 10, so slot 0 minus slot 3
// equals slot 1.
std::vector<double> PowerRecord(double p) {
    std::vector<double> v(4, kNoValue);
    v[0] = p + 4.2;
    v[1] = 4.2;
    v[3] = p;
    return v;
}

// Takes only the step j, as nothing in this record depends on the power. Slots not set here keep
// kNoValue, so the record has 23 values whatever is measured.
std::vector<double> ModulationRecord(double j) {
    std::vector<double> v(23, kNoValue);
    v[2] = 1.2 + j;
    v[4] = 12 + 10 * j;
    v[6] = -46.5;
    v[9] = 3.1 + j;
    // The eight values fill the slots 15 to 22, the end of the record.
    const double flatness[] = {1.2, 1.6, 1.4, 1.9, -0.6, 0.6, -0.8, 0.8};
    for (std::size_t k = 0; k < 8; ++k)
        v[15 + k] = flatness[k];
    return v;
}

// The three passes fill slots 51 to 62, four at a time: lower value, lower value plus p, then the
// same pair for upper. With p = 10 and j = 0 the first four are -41.3, -31.3, -41.6 and -31.6.
std::vector<double> AclrRecord(double p, double j) {
    std::vector<double> v(75, kNoValue);
    v[26] = p;
    const double lower[] = {-41.3, -44.2, -48.5};
    const double upper[] = {-41.6, -44.0, -48.8};
    for (std::size_t k = 0; k < 3; ++k) {
        v[51 + 4 * k] = lower[k] - j;
        v[52 + 4 * k] = p + lower[k] - j;
        v[53 + 4 * k] = upper[k] - j;
        v[54 + 4 * k] = p + upper[k] - j;
    }
    return v;
}

// Two leading slots and six groups of ten make 62; the last write, for i = 6, lands on slot 61.
// With 20 MHz the first offset is 10.5 MHz and the sixth 35.5 MHz, while the level drops by 2 per
// group.
std::vector<double> SemRecord(double p, double bandwidthMhz) {
    std::vector<double> v(62, kNoValue);
    v[0] = p;
    for (std::size_t i = 1; i <= 6; ++i) {
        const double offsetHz = (bandwidthMhz / 2 + 0.5 + 5.0 * static_cast<double>(i - 1)) * 1e6;
        const double step = 2.0 * static_cast<double>(i - 1);
        v[2 + 10 * (i - 1)] = -offsetHz;
        v[6 + 10 * (i - 1)] = p - 55 - step;
        v[7 + 10 * (i - 1)] = offsetHz;
        v[11 + 10 * (i - 1)] = p - 55.3 - step;
    }
    return v;
}

// The edges lie evenly around 0: 20 MHz gives a width of 19.08e6 Hz with edges at -9.54e6 and
// 9.54e6.
std::vector<double> ObwRecord(double p, double bandwidthMhz) {
    const double obwHz = 0.954 * bandwidthMhz * 1e6;
    return {p, obwHz, -obwHz / 2, obwHz / 2};
}

// An empty name marks a bit without a record of its own; ListResultNumbers then names it by its
// position, such as BIT3.
const char* ResultName(std::uint32_t bit) {
    switch (bit) {
        case kPowerBit:
            return "POW";
        case kAclrBit:
            return "ACLR";
        case kSemBit:
            return "SEM";
        case kObwBit:
            return "OBW";
        case kModulationBit:
            return "MOD";
        default:
            return "";
    }
}

// An unlisted bit still gets a record of one kNoValue, so every bit set in the bitmap has its
// entry in the list.
std::vector<double> RecordOf(std::uint32_t bit, double p, double j, double bandwidthMhz) {
    switch (bit) {
        case kPowerBit:
            return PowerRecord(p);
        case kAclrBit:
            return AclrRecord(p, j);
        case kSemBit:
            return SemRecord(p, bandwidthMhz);
        case kObwBit:
            return ObwRecord(p, bandwidthMhz);
        case kModulationBit:
            return ModulationRecord(j);
        default:
            return {kNoValue};
    }
}

// The window of an analysis lies in its acquisition's capture.
bool Fits(const KelpaAcquisition& acquisition, const KelpaAnalysis& analysis) {
    // The tolerance keeps a window that ends exactly with the capture from failing on rounding:
    // 0.1 + 0.2 comes out slightly above 0.3.
    return analysis.offsetMs + analysis.intervalMs <= acquisition.durationMs + 1e-9;
}

// "<n>MHZ" in a waveform's name: n; 0 without.
double BandwidthInName(std::string_view name) {
    // Digits are gathered backwards from each MHZ, in either case, so "NR_100MHz_A" gives 100. An
    // MHZ with no digit before it is passed over and the search goes on behind it.
    const std::string upper = ToUpper(name);
    for (std::size_t at = upper.find("MHZ"); at != std::string::npos; at = upper.find("MHZ", at + 1)) {
        std::size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(upper[start - 1])))
            --start;
        if (start < at)
            return ParseNumber(upper.substr(start, at - start)).value_or(0);
    }
    return 0;
}

// SummaryNumbers asks this before it reports values. ListResultNumbers does not and lists whatever
// the run holds.
bool RunCompleted(const KelpaState& state) {
    return state.run.started && !state.run.neverEnds && state.run.pollsLeft == 0;
}

}  // namespace

// The sources are tried in a fixed order and the first that yields a bandwidth wins: the setup,
// the stored setting, the source list, the selected waveform, then the default.
double ChannelBandwidthMhz(const KelpaState& state) {
    if (state.setup.bandwidthMhz > 0)
        return state.setup.bandwidthMhz;
    // The first and last characters of the stored value are cut off before parsing, hence the
    // length test: at least one character must remain. A remainder that is no number falls through
    // to the waveform names.
    const auto set = state.settings.find("LSEQ:NR5G:RAD:STAN:BAND");
    if (set != state.settings.end() && set->second.size() > 2) {
        if (const std::optional<double> mhz = ParseNumber(set->second.substr(1, set->second.size() - 2)))
            return *mhz;
    }
    if (state.sourceList) {
        for (const KelpaStep& step : *state.sourceList) {
            // The first step whose name carries a bandwidth decides for the whole list, even if
            // later steps name another.
            if (const double mhz = BandwidthInName(step.waveform); mhz > 0)
                return mhz;
        }
    }
    if (const double mhz = BandwidthInName(state.selectedWaveform); mhz > 0)
        return mhz;
    return kDefaultBandwidthMhz;
}

// Four header numbers come first, then per acquisition its reliability and analysis count, per
// analysis its index and bitmap, and per set bit a reliability, a value count and the values. One
// acquisition with one power-only analysis gives 4 + 2 + 2 + 2 + 4 = 14 numbers, with positions 3,
// 5 and 9. The positions point at the counts, and those of absent parts are left as the caller set
// them.
std::vector<double> ListResultNumbers(const KelpaState& state, const RecordFaults& faults,
                                      CountPositions* positions) {
    const std::vector<KelpaAcquisition>& list = state.run.list;
    double lengthMs = 0;
    std::size_t analyses = 0;
    for (const KelpaAcquisition& acquisition : list) {
        lengthMs += acquisition.recoveryMs + acquisition.durationMs;
        analyses += acquisition.analyses.size();
    }
    std::vector<double> numbers = {0, lengthMs / 1000, static_cast<double>(analyses),
                                   static_cast<double>(list.size())};
    if (positions != nullptr)
        positions->acquisitions = 3;
    const double bandwidthMhz = ChannelBandwidthMhz(state);
    for (std::size_t a = 0; a < list.size(); ++a) {
        const KelpaAcquisition& acquisition = list[a];
        const long number = static_cast<long>(a) + 1;
        const double j = StepOf(number);
        // The fault hook runs once per acquisition with an empty name. Only the acquisition's
        // reliability is used from that call; the other arguments are placeholders.
        int acquisitionReliability = 0, unused = 0;
        std::vector<double> none;
        if (faults)
            faults(number, "", none, acquisitionReliability, unused);
        numbers.push_back(acquisitionReliability);
        if (positions != nullptr && a == 0)
            positions->firstAnalyses = numbers.size();
        numbers.push_back(static_cast<double>(acquisition.analyses.size()));
        for (std::size_t k = 0; k < acquisition.analyses.size(); ++k) {
            const KelpaAnalysis& analysis = acquisition.analyses[k];
            numbers.push_back(static_cast<double>(k + 1));
            numbers.push_back(analysis.bitmap);
            const double p = analysis.expectedPowerDbm + state.setup.powerOffsetDb + j;
            for (int b = 0; b < 32; ++b) {
                const std::uint32_t bit = 1u << b;
                if ((analysis.bitmap & bit) == 0)
                    continue;
                std::vector<double> values = RecordOf(bit, p, j, bandwidthMhz);
                int recordReliability = 0;
                // The values are blanked but their number is kept, so a reader who steps through
                // the list by the counts stays aligned.
                if (!Fits(acquisition, analysis)) {
                    values.assign(values.size(), kNoValue);
                    recordReliability = kAcquisitionError;
                }
                // The acquisition's reliability is already in the list, so the hook gets a copy
                // here and a change to it has no effect.
                int ignored = acquisitionReliability;
                const std::string name = *ResultName(bit) != '\0' ? ResultName(bit) : "BIT" + std::to_string(b);
                // Runs after the window check, so a fault can override its outcome, and before the
                // count is written, so the count matches the values the hook leaves.
                if (faults)
                    faults(number, name, values, ignored, recordReliability);
                numbers.push_back(recordReliability);
                if (positions != nullptr && positions->firstValues == std::string::npos)
                    positions->firstValues = numbers.size();
                numbers.push_back(static_cast<double>(values.size()));
                numbers.insert(numbers.end(), values.begin(), values.end());
            }
        }
    }
    return numbers;
}

// Values are reported only for a completed run, an acquisition number from 1 to the list's size,
// and at least one modulation analysis whose window fits. Otherwise measured is false and the
// answer is all kNoValue.
std::vector<double> SummaryNumbers(const KelpaState& state, long acquisition, std::string_view result,
                                   bool& measured) {
    const bool summary = ToUpper(result) == "ULBWPSUMMARY";
    measured = false;
    if (RunCompleted(state) && acquisition >= 1 && static_cast<std::size_t>(acquisition) <= state.run.list.size()) {
        const KelpaAcquisition& a = state.run.list[static_cast<std::size_t>(acquisition) - 1];
        for (const KelpaAnalysis& analysis : a.analyses)
            measured = measured || ((analysis.bitmap & kModulationBit) != 0 && Fits(a, analysis));
    }
    // The blank answer has as many values as the measured one, 13 or 2, so its layout does not
    // change.
    if (!measured)
        return std::vector<double>(summary ? 13 : 2, kNoValue);
    const double j = StepOf(acquisition);
    if (!summary)
        return {1.1 + j, 2.6 + j};
    return {0,      -9.5 - j, 12, kNoValue, -31.2, -10.4 - j, 40, -33.5, 8.5 + j, 17, -38.0, 13.0 + j,
            kNoValue};
}

// The shortest text that reads back as the same double, independent of the locale: 0.1 gives
// "0.1". The longest such text is well under 64 characters, so the conversion cannot run out of
// room.
std::string ShortestNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string NumbersText(const std::vector<double>& values) {
    std::string text;
    text.reserve(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text.push_back(',');
        text += ShortestNumber(values[i]);
    }
    return text;
}

// A definite-length block: "#", the number of length digits, the byte count, then the raw doubles.
// 14 values take 112 bytes and start with "#3112"; no values give "#10".
std::string DoublesBlock(const std::vector<double>& values, bool littleEndian) {
    const std::string length = std::to_string(values.size() * 8);
    std::string block = "#" + std::to_string(length.size()) + length;
    const std::size_t start = block.size();
    block.resize(start + values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (std::size_t b = 0; b < 8; ++b) {
            // Shifting the bit pattern makes the byte order independent of the host. For 1.0 the
            // byte 0x3F comes last in little-endian order and first otherwise.
            const std::size_t shift = 8 * (littleEndian ? b : 7 - b);
            block[start + 8 * i + b] = static_cast<char>((bits >> shift) & 0xFF);
        }
    }
    return block;
}

}  // namespace kora::sim::tester::kelpa
