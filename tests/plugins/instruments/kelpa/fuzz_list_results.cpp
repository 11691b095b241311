// Fuzz target of the Kelpa plug-in's list-result reads, through the equipment
// handle to a scripted tester behind the VISA stand-in: the list fetch
// ("FETC:LSEQ?" as comma text or as a definite-length block of reals), the
// result store it fills, and a Measure step's collect from that store with its
// two extra result sets ("PuschDmrsEvm", "ULBWPSummary").
//   * A block is read when, and only when, its header and its bytes are whole
//     and within the limit; the reals are its bytes.
//   * The store holds what a reader written here from the answer's layout
//     reads, or is empty when the counts are not borne out; a block that is
//     refused, or a list that never ends, leaves it as it was.
//   * What the store holds, written out again as reals or as text, is read
//     back the same.
//   * The collect raises nothing but a range error or a block error, writes
//     no IEEE not-a-number, takes the DMRS EVM and the in-band summary from
//     their answers as the reference reader reads them, and keeps a power
//     average between the minimum and the maximum.
// Input: two control bytes, then the replies to "FETC:LSEQ?", "PuschDmrsEvm"
// and "ULBWPSummary", each ended by a line "--". The first byte: the
// real-number format (bit 0), a list that never ends (1), and the groups the
// step asks for: UL power (2), modulation (3), in-band emission (4), SEM (5),
// ACLR (6), OBW (7). The second: the step's acquisition counter (bits 0-1),
// resource blocks 0 and 50 (2), an uplink of 0 MHz (3), spectral flatness (4).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AnalyzerResults.h"
#include "InstIo.h"
#include "KelpaPrograms.h"
#include "KelpaState.h"
#include "fuzz_records.h"
#include "fuzz_tester.h"
#include "kora/win32_time.h"
#include "kora_test/log_capture.h"

namespace {

using instrument_fuzz::AsRead;
using instrument_fuzz::EquipmentRecord;
using instrument_fuzz::kUnwritten;
using instrument_fuzz::Same;

constexpr double kNoValue = 9.91e37;
constexpr std::uint32_t kBlockLimit = 2000000;
constexpr const char* kSeparator = "\n--\n";
constexpr std::uint32_t kPowerCount = 2, kModulationCount = 3, kMaskCount = 4;

// ---- the reference reader of the answer -------------------------------------

// The numbers of the comma text: each read from its position (blanks
// skipped) as far as it goes, none giving 0 and one beyond a double (or too
// small for one) the "no value" 9.91e37; the next after the next comma. A last
// field of nothing but blanks holds no number.
std::vector<double> TextNumbers(const std::string& text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    std::vector<double> numbers;
    std::size_t field = 0;
    for (std::size_t position = 0;;) {
        std::size_t start = position;
        while (start < text.size() && blank(text[start]))
            ++start;
        bool word = false;
        const std::size_t length = instrument_fuzz::NumberLength(std::string_view(text).substr(start), word);
        double value = 0.0;
        if (length > 0) {
            bool range = false;
            value = instrument_fuzz::NumberValue(std::string_view(text).substr(start, length), word, &range);
            if (range && (std::isinf(value) || value == 0.0))
                value = kNoValue;
        }
        numbers.push_back(value);
        field = position;
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            break;
        position = comma + 1;
    }
    bool empty = true;
    for (std::size_t i = field; i < text.size(); ++i)
        empty = empty && blank(text[i]);
    if (empty)
        numbers.pop_back();
    return numbers;
}

// The reals of a definite-length block ('#', a digit n, n length digits, that
// many bytes and one terminator), little-endian; nothing for a block that is
// not whole or is beyond the limit.
std::optional<std::vector<double>> BlockReals(const std::string& reply) {
    if (reply.size() < 2 || reply[0] != '#' || reply[1] < '0' || reply[1] > '9')
        return std::nullopt;
    const std::size_t digits = static_cast<std::size_t>(reply[1] - '0');
    if (reply.size() < 2 + digits)
        return std::nullopt;
    std::uint64_t length = 0;
    for (std::size_t i = 2; i < 2 + digits; ++i) {
        if (reply[i] < '0' || reply[i] > '9')
            return std::nullopt;
        length = length * 10 + static_cast<std::uint64_t>(reply[i] - '0');
    }
    if (length > kBlockLimit || reply.size() < 2 + digits + length + 1)
        return std::nullopt;
    std::vector<double> reals(length / 8);
    for (std::size_t i = 0; i < reals.size(); ++i) {
        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b)
            bits = (bits << 8) |
                   static_cast<unsigned char>(reply[2 + digits + i * 8 + static_cast<std::size_t>(b)]);
        std::memcpy(&reals[i], &bits, sizeof bits);
    }
    return reals;
}

struct Measurement {
    std::int32_t bit, reliability;
    std::vector<double> values;
};
struct Analysis {
    std::int32_t leading, bitmap;
    std::vector<Measurement> measurements;
};
struct Acquisition {
    std::int32_t reliability;
    std::vector<Analysis> analyses;
};
struct Store {
    std::int32_t first = 0;
    double second = 0;
    std::int32_t third = 0;
    std::vector<Acquisition> acquisitions;
};

// The answer's layout: three header numbers and the acquisition count; per
// acquisition its reliability and analysis count; per analysis its leading
// number and bitmap; per set bit, lowest first, a reliability, a value count
// and the values. Integer fields are 32-bit (counts unsigned), truncated.
class Layout {
  public:
    explicit Layout(const std::vector<double>& numbers) : m_Numbers(numbers) {}
    std::optional<Store> Read() {
        Store s;
        double count = 0;
        if (!Int(s.first) || !Next(s.second) || !Int(s.third) || !Count(count))
            return std::nullopt;
        for (double a = 0; a < count; ++a) {
            Acquisition acquisition{};
            double analyses = 0;
            if (!Int(acquisition.reliability) || !Count(analyses))
                return std::nullopt;
            for (double n = 0; n < analyses; ++n) {
                Analysis analysis{};
                if (!Int(analysis.leading) || !Int(analysis.bitmap))
                    return std::nullopt;
                for (int b = 0; b < 32; ++b) {
                    const std::uint32_t bit = 1u << b;
                    if ((static_cast<std::uint32_t>(analysis.bitmap) & bit) == 0)
                        continue;
                    Measurement m{static_cast<std::int32_t>(bit), 0, {}};
                    double values = 0;
                    if (!Int(m.reliability) || !Count(values))
                        return std::nullopt;
                    for (double v = 0; v < values; ++v) {
                        double value = 0;
                        if (!Next(value))
                            return std::nullopt;
                        m.values.push_back(value);
                    }
                    analysis.measurements.push_back(std::move(m));
                }
                acquisition.analyses.push_back(std::move(analysis));
            }
            s.acquisitions.push_back(std::move(acquisition));
        }
        return s;
    }

  private:
    bool Next(double& value) {
        if (m_At >= m_Numbers.size())
            return false;
        value = m_Numbers[m_At++];
        return true;
    }
    bool Int(std::int32_t& value) {
        double number = 0;
        if (!Next(number) || !(number > -2147483649.0 && number < 2147483648.0))
            return false;
        value = static_cast<std::int32_t>(number);
        return true;
    }
    bool Count(double& count) {
        if (!Next(count) || !(count > -1.0 && count < 4294967296.0))
            return false;
        count = std::trunc(count);
        return true;
    }
    const std::vector<double>& m_Numbers;
    std::size_t m_At = 0;
};

bool Equal(const kelpa::AnalyzerResults& r, const Store& s) {
    if (r.m_First != s.first || !Same(r.m_Second, s.second) || r.m_Third != s.third ||
        r.m_AcquisitionCount != s.acquisitions.size() || r.m_Acquisitions.size() != s.acquisitions.size())
        return false;
    for (std::size_t a = 0; a < s.acquisitions.size(); ++a) {
        const kelpa::AcquisitionResult& x = r.m_Acquisitions[a];
        const Acquisition& y = s.acquisitions[a];
        if (x.reliability != y.reliability || x.analysisCount != y.analyses.size() ||
            x.analyses.size() != y.analyses.size())
            return false;
        for (std::size_t n = 0; n < y.analyses.size(); ++n) {
            const kelpa::AnalysisResult& p = x.analyses[n];
            const Analysis& q = y.analyses[n];
            if (p.leading != q.leading || p.bitmap != q.bitmap ||
                p.measurements.size() != q.measurements.size())
                return false;
            for (std::size_t m = 0; m < q.measurements.size(); ++m) {
                const kelpa::MeasurementResult& u = p.measurements[m];
                const Measurement& w = q.measurements[m];
                if (u.bit != w.bit || u.reliability != w.reliability || u.valueCount != w.values.size() ||
                    u.values.size() != w.values.size())
                    return false;
                for (std::size_t i = 0; i < w.values.size(); ++i) {
                    if (!Same(u.values[i], w.values[i]))
                        return false;
                }
            }
        }
    }
    return true;
}

// The store's numbers in the answer's layout.
std::vector<double> Numbers(const kelpa::AnalyzerResults& r) {
    std::vector<double> n = {static_cast<double>(r.m_First), r.m_Second, static_cast<double>(r.m_Third),
                             static_cast<double>(r.m_Acquisitions.size())};
    for (const kelpa::AcquisitionResult& a : r.m_Acquisitions) {
        n.push_back(a.reliability);
        n.push_back(static_cast<double>(a.analyses.size()));
        for (const kelpa::AnalysisResult& p : a.analyses) {
            n.push_back(p.leading);
            n.push_back(p.bitmap);
            for (const kelpa::MeasurementResult& m : p.measurements) {
                n.push_back(m.reliability);
                n.push_back(static_cast<double>(m.values.size()));
                n.insert(n.end(), m.values.begin(), m.values.end());
            }
        }
    }
    return n;
}

std::string Text(const std::vector<double>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        char piece[40];
        std::snprintf(piece, sizeof piece, "%s%.17g", i == 0 ? "" : ",", numbers[i]);
        text += piece;
    }
    return text;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(kSeparator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + std::strlen(kSeparator);
    }
}

// The numbers "QueryDoubles" takes from an answer: in the real-number format
// the block's reals (nothing for a block that is not whole); else the pieces
// of the text read, each whole, up to the first that is none.
std::optional<std::vector<double>> QueryNumbers(const std::string& reply, bool binary) {
    if (binary)
        return BlockReals(reply);
    const std::string read = AsRead(reply, 1024);
    std::vector<double> numbers;
    if (read.empty())
        return numbers;
    for (std::size_t start = 0;;) {
        const std::size_t comma = read.find(',', start);
        const auto number = instrument_fuzz::WholeNumber(
            std::string_view(read).substr(start, comma == std::string::npos ? comma : comma - start));
        if (!number)
            break;
        numbers.push_back(*number);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return numbers;
}

// The values of one bit's records of acquisition n, at `index`.
std::vector<double> RecordValuesAt(const Store& s, std::size_t n, std::int32_t bit, std::size_t index) {
    std::vector<double> values;
    if (n < 1 || n > s.acquisitions.size())
        return values;
    for (const Analysis& a : s.acquisitions[n - 1].analyses) {
        for (const Measurement& m : a.measurements) {
            if ((a.bitmap & bit) != 0 && m.bit == bit && index < m.values.size())
                values.push_back(m.values[index]);
        }
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t groups = data[0];
    const std::uint8_t setup = data[1];
    const bool binary = (groups & 0x01) != 0;
    const bool neverEnds = (groups & 0x02) != 0;
    const std::vector<std::string> replies =
        Split(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    const auto reply = [&](std::size_t i) { return i < replies.size() ? replies[i] : std::string(); };

    instrument_fuzz::FuzzTester& tester = instrument_fuzz::FuzzTester::Get("KORA_DEVICE_Danvik_Kelpa");
    kelpa::Instrument().SetHandle(tester.Handle());
    kora::win32::ManualClock clock;
    clock.SetWaitsAdvance(true);
    tester.SetAnswer([&](const std::string& message) -> std::string {
        std::string text;
        if (message == "STAT:OPER:COND?")
            return neverEnds ? "48\n" : "0\n";
        if (message == "FETC:LSEQ?")
            text = reply(0);
        else if (message.find("\"PuschDmrsEvm\"") != std::string::npos)
            text = reply(1);
        else if (message.find("\"ULBWPSummary\"") != std::string::npos)
            text = reply(2);
        else
            return {};
        // A text answer is one line, as the tester sends it; a block carries
        // its own terminator and may hold line feeds.
        return binary || text.empty() ? text : text.substr(0, text.find('\n')) + "\n";
    });
    kelpa::io::SetBinaryFormat(binary);

    // ---- the fetch into the store ----
    kelpa::AnalyzerResults& store = kelpa::AnalyzerList().m_Results;
    const std::vector<double> earlier = {0, 0, 0, 1, 0, 1, 5, 1, 0, 4, -10, -11, -12, -13};
    FUZZ_CHECK(store.ParseResultsReals(earlier));
    const std::optional<Store> before = Layout(earlier).Read();
    kora_test::LogCapture log;
    bool fetched = false;
    bool refused = false;
    double seconds = 0;
    try {
        fetched = kelpa::io::FetchListSequence(1000, 1, seconds);
    } catch (const kelpa::io::BlockError&) {
        refused = true;
    }
    std::optional<std::vector<double>> answer;
    if (!neverEnds)
        answer = binary ? BlockReals(reply(0))
                        : std::optional(TextNumbers(AsRead(reply(0), kelpa::io::kMaxTextAnswer)));
    FUZZ_CHECK(refused == (!neverEnds && !answer));
    const std::optional<Store> expected = answer ? Layout(*answer).Read() : std::nullopt;
    FUZZ_CHECK(fetched == expected.has_value());
    if (neverEnds || refused)
        FUZZ_CHECK(Equal(store, *before));
    else if (!fetched)
        FUZZ_CHECK(store.m_Acquisitions.empty() && store.m_AcquisitionCount == 0);
    else
        FUZZ_CHECK(Equal(store, *expected));
    if (!fetched)
        return 0;

    // ---- the store written out again ----
    const std::vector<double> numbers = Numbers(store);
    kelpa::AnalyzerResults again;
    FUZZ_CHECK(again.ParseResultsReals(numbers) && Equal(again, *expected));
    FUZZ_CHECK(again.ParseResultsText(Text(numbers)) && Equal(again, *expected));

    // ---- a Measure step's collect ----
    KORA_Algorithm_Vantor_SUB6_Inputs inputs{};
    inputs.m_MeasULPower = (groups & 0x04) != 0;
    inputs.m_MeasTxEvm = inputs.m_MeasTxFreqError = (groups & 0x08) != 0;
    inputs.m_MeasTxIbe = (groups & 0x10) != 0;
    inputs.m_MeasSem = (groups & 0x20) != 0;
    inputs.m_MeasAclr = (groups & 0x40) != 0;
    inputs.m_MeasObw = (groups & 0x80) != 0;
    inputs.m_MeasTxSpecFlatness = (setup & 0x10) != 0;
    KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    first.m_ULRBStart = (setup & 0x04) != 0 ? 0 : 12;
    first.m_ULRBNumberOf = (setup & 0x04) != 0 ? 50 : 25;
    first.m_ULFrequencyMHz = (setup & 0x08) != 0 ? 0.0 : 1950.0;
    kelpa::State state;
    state.m_AcquisitionCounter = setup & 0x03;
    const auto a0 = static_cast<std::uint32_t>(state.m_AcquisitionCounter + 1);
    EquipmentRecord out;
    instrument_fuzz::FillUnwritten(out);
    try {
        kelpa::Measure_Collect(state, log.helper, nullptr, inputs, out, kPowerCount, kModulationCount,
                               kMaskCount);
    } catch (const std::out_of_range&) {
    } catch (const kelpa::io::BlockError&) {
    }
    for (const double* v : instrument_fuzz::RecordValues(out))
        FUZZ_CHECK(!std::isnan(*v));
    for (const std::int32_t* v : instrument_fuzz::RecordReliabilities(out)) {
        FUZZ_CHECK(*v == instrument_fuzz::kUnwrittenInt || *v == 0 || *v == 1 || *v == 2 || *v == 4 ||
                   *v == 5 || *v == 6);
    }
    // The power average of measured levels lies between their extremes.
    if (out.m_PowerMeasCount == static_cast<std::int32_t>(kPowerCount)) {
        bool levels = true;
        for (const double v : RecordValuesAt(*expected, a0, kelpa::kBitPower, 3))
            levels = levels && std::fabs(v) < 1000.0;
        if (levels) {
            const double slack = 1e-9 * (1.0 + std::fabs(out.m_PowerMax) + std::fabs(out.m_PowerMin));
            FUZZ_CHECK(out.m_PowerMin <= out.m_PowerMax);
            FUZZ_CHECK(out.m_PowerAvg >= out.m_PowerMin - slack && out.m_PowerAvg <= out.m_PowerMax + slack);
        }
    }
    // The DMRS EVM: the first number of its answer, or not measured.
    if (out.m_TxQualityMeasCount == static_cast<std::int32_t>(kModulationCount)) {
        const std::optional<std::vector<double>> dmrs = QueryNumbers(reply(1), binary);
        // A refused block ends the collect before the two fields.
        const double expectedDmrs = !dmrs           ? kUnwritten
                                    : dmrs->empty() ? -999.0
                                                    : instrument_fuzz::Marked((*dmrs)[0]);
        FUZZ_CHECK(Same(out.m_EvmDmrs, expectedDmrs) && Same(out.m_EvmDmrsMax, expectedDmrs));
    }
    // The in-band summary: values 1 and 11 of its answer when it holds the
    // twelve read, else not measured.
    if (inputs.m_MeasTxIbe && out.m_IbeWorstMargin != kUnwritten && first.m_ULRBNumberOf != 50) {
        const std::optional<std::vector<double>> summary = QueryNumbers(reply(2), binary);
        if (summary) {
            const bool held = summary->size() >= 12;
            const double a = held ? instrument_fuzz::Marked((*summary)[1]) : -999.0;
            const double g = held ? instrument_fuzz::Marked((*summary)[11]) : -999.0;
            FUZZ_CHECK(Same(out.m_IbeWorstMargin, a == -999.0 ? a : -a));
            FUZZ_CHECK(Same(out.m_IbeCarrierLeakageMargin, g));
        }
    }
    return 0;
}
