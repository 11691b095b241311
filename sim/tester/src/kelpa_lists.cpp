// The Kelpa sequence files (version 1.3.0) as the tester reads them: the
// analyzer's acquisition list and the source's step list.
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "kora_sim/tester/kelpa.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

namespace {

constexpr char kAnalyzerHeader[] =
    "#Acq Number\tRadio Standard\tRadio Band\tDevice\tFreq/Chan\tAverage Count\tPeak Power (dBm)\t"
    "Instrument Gain\tRecovery Time (ms)\tAcq Duration (ms)\tInput Trigger Type\t"
    "RFB Input Trigger Level (dBm)\tInput Trigger Delay (ms)\tOutput Trigger\tAnalysis Number\t"
    "Analysis Offset (ms)\tAnalysis Interval (ms)\tMeasurement Bitmap\tExp Power at DUT Output (dBm)\t"
    "Multiport Adapter Input path\tMultiport Adapter Preamp\tIntegration type ";
// Here the 12 names do line up with the 12 fields of a step row.
constexpr char kSourceHeader[] =
    "#Step Number\tStep Trigger\tTransition Time(ms)\tRadio Band\tRadio Band Link\tFrequency/Channel\t"
    "Power(dBm)\tWaveform\tStep Duration\tTime(ms)/Count\tOutput Trigger\tMPA TX Port Bitmap";
// Also the index of the first analysis field, since an analysis row leaves this many fields empty
// in front. The error texts below spell out 18, 23 and 12, so they have to change together with
// these constants.
constexpr std::size_t kAcquisitionFields = 18;
constexpr std::size_t kAnalysisFields = 23;
constexpr std::size_t kStepFields = 12;

// The lines of a file whose every line ends in CR LF.
bool Lines(std::string_view text, std::vector<std::string_view>& lines, std::string& error) {
    // Checked first because the mark would otherwise surface as a puzzling mismatch of the column
    // header. On a shorter text substr just gives what there is.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        error = "the file starts with a byte-order mark";
        return false;
    }
    std::size_t start = 0;
    // An empty text runs through no iteration and succeeds with no lines; Head then refuses it.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t number = lines.size() + 1;
        if (end == std::string_view::npos) {
            error = "line " + std::to_string(number) + " has no line end";
            return false;
        }
        // The test for an empty line comes first, so that a '\n' at the very start of the text
        // never leads to a read before it.
        if (end == start || text[end - 1] != '\r') {
            error = "line " + std::to_string(number) + " ends without CR LF";
            return false;
        }
        // The line is a view into the caller's text, without its CR LF: "ab\r\n" has its '\n' at
        // 3, so the length is 3 - 1 - 0 = 2. The text must outlive the lines and the fields cut
        // from them.
        lines.push_back(text.substr(start, end - 1 - start));
        start = end + 1;
    }
    return true;
}

// Splits at each tab and keeps empty fields, because a field's index carries its meaning: "a\t\tb"
// gives "a", "" and "b".
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // The end of the line counts as one more separator, so the last field is kept even when empty,
    // and an empty line gives one empty field. Callers may therefore use fields[0] unchecked.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// Reads the fields of one row, naming the first one that does not read.
class Row {
  public:
    // Keeps references to the fields and the error, which both must outlive the row. The error
    // must be empty at this point, as its text is the row's only record of failure.
    Row(std::size_t line, const std::vector<std::string_view>& fields, std::string& error)
        : m_line(line), m_fields(fields), m_error(error) {}

    bool ok() const { return m_error.empty(); }

    // The limits are inclusive. After a failure it still returns something, 0 or the value out of
    // range, so results count only once ok() has been checked.
    double Number(std::size_t i, const char* name, double min = -1e15, double max = 1e15) {
        const std::optional<double> value = ParseNumber(Field(i));
        if (ok() && (!value || *value < min || *value > max))
            Fail(i, name, "is not a number in its range");
        return value.value_or(0);
    }
    // The value passes through a double, which holds the limits used below exactly. 2.5 equals no
    // floor and is refused.
    long Whole(std::size_t i, const char* name, long min, long max) {
        const double value = Number(i, name, static_cast<double>(min), static_cast<double>(max));
        if (ok() && value != std::floor(value))
            Fail(i, name, "is not a whole number");
        return static_cast<long>(value);
    }
    // One of the keywords, in its short or long form; gives the keyword.
    std::string Word(std::size_t i, const char* name, std::initializer_list<const char*> keywords) {
        // Returns the listed keyword and not the field's own text, so that short and long forms
        // end up stored alike.
        for (const char* keyword : keywords) {
            if (MnemonicMatches(keyword, Field(i)))
                return keyword;
        }
        if (ok())
            Fail(i, name, "is not a keyword it takes");
        return {};
    }
    // One of the texts exactly.
    std::string Exact(std::size_t i, const char* name, std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            if (Field(i) == text)
                return text;
        }
        if (ok())
            Fail(i, name, "is not one of its texts");
        return {};
    }
    // Takes NONE or BAND with one to three digits, in any case: "band78" passes, "BAND" and
    // "BAND1234" do not. The field is returned as it was written, not in upper case.
    std::string Band(std::size_t i) {
        const std::string word = ToUpper(Field(i));
        bool band = word.size() > 4 && word.size() <= 7 && word.compare(0, 4, "BAND") == 0;
        // The cast is needed because isdigit is undefined for negative char values.
        for (std::size_t k = 4; band && k < word.size(); ++k)
            band = std::isdigit(static_cast<unsigned char>(word[k])) != 0;
        if (word != "NONE" && !band && ok())
            Fail(i, "Radio Band", "is neither NONE nor BAND<n>");
        return std::string(Field(i));
    }
    std::string Text(std::size_t i, const char* name) {
        if (Field(i).empty() && ok())
            Fail(i, name, "is empty");
        return std::string(Field(i));
    }
    std::string_view Field(std::size_t i) const { return i < m_fields.size() ? m_fields[i] : std::string_view(); }
    void Fail(std::size_t i, const char* name, const char* why) {
        m_error = "line " + std::to_string(m_line) + ", field " + std::to_string(i + 1) + " (" + name + ") '" +
                  std::string(Field(i)) + "' " + why;
    }

  private:
    std::size_t m_line;
    const std::vector<std::string_view>& m_fields;
    std::string& m_error;
};

// The three lines every sequence file starts with.
bool Head(const std::vector<std::string_view>& lines, const char* header, const char* section, std::string& error) {
    if (lines.empty() || lines[0] != header) {
        error = "line 1 is not the column header of the list";
        return false;
    }
    if (lines.size() < 2 || lines[1] != section) {
        error = std::string("line 2 is not \"") + section + "\"";
        return false;
    }
    if (lines.size() < 3 || lines[2] != "Version:1.3.0") {
        error = "line 3 is not \"Version:1.3.0\"";
        return false;
    }
    if (lines.size() < 4) {
        error = "the list has no entry";
        return false;
    }
    return true;
}

}  // namespace

// Reads the rows in order, with the first field deciding their kind: if filled, the row opens a
// new acquisition, and if empty, it is an analysis of the latest one. The first error ends the
// reading with nullopt, so no partial list gets out. An acquisition without analyses is accepted.
std::optional<std::vector<KelpaAcquisition>> ReadAnalyzerList(std::string_view text, std::string& error) {
    // Row::ok() tests this string, so text left from an earlier call would make good rows fail.
    error.clear();
    std::vector<std::string_view> lines;
    if (!Lines(text, lines, error) || !Head(lines, kAnalyzerHeader, "### Analyzer ###", error))
        return std::nullopt;
    std::vector<KelpaAcquisition> list;
    for (std::size_t n = 3; n < lines.size(); ++n) {
        const std::size_t line = n + 1;
        const std::vector<std::string_view> fields = Fields(lines[n]);
        Row row(line, fields, error);
        // A blank line lands in the analysis branch and fails there, with 1 field instead of 23.
        if (!fields[0].empty()) {
            if (fields.size() != kAcquisitionFields) {
                error = "line " + std::to_string(line) + " has " + std::to_string(fields.size()) +
                        " fields; an acquisition has 18";
                return std::nullopt;
            }
            KelpaAcquisition a;
            const long number = row.Whole(0, "Acq Number", 1, 1000000);
            // Numbers must run 1, 2, 3 without gaps: with two acquisitions in the list, only 3 is
            // accepted.
            if (row.ok() && number != static_cast<long>(list.size()) + 1)
                row.Fail(0, "Acq Number", "is out of order");
            a.standard = row.Text(1, "Radio Standard");
            a.band = row.Band(2);
            a.device = row.Word(3, "Device", {"MS", "BS"});
            // The tiny minimum shuts out zero and negative values.
            a.frequency = row.Number(4, "Freq/Chan", 1e-9);
            a.averageCount = row.Whole(5, "Average Count", 1, 10000);
            a.peakPowerDbm = row.Number(6, "Peak Power (dBm)", -200, 100);
            a.gain = row.Word(7, "Instrument Gain", {"LOW", "HIGH"});
            a.recoveryMs = row.Number(8, "Recovery Time (ms)", 0);
            a.durationMs = row.Number(9, "Acq Duration (ms)", 1e-9);
            a.triggerType = row.Word(10, "Input Trigger Type", {"IMMediate", "RFBurst", "VIDeo", "EXTernal"});
            a.triggerLevelDbm = row.Number(11, "RFB Input Trigger Level (dBm)", -200, 100);
            a.triggerDelayMs = row.Number(12, "Input Trigger Delay (ms)", 0);
            a.outputTrigger = row.Word(13, "Output Trigger", {"NONE", "INTernal", "EXTernal"});
            // From this field on the row departs from the header, whose 15th name is "Analysis
            // Number".
            a.integerColumn = row.Whole(14, "integer column", -2147483647L, 2147483647L);
            a.mpaPath = row.Text(15, "Multiport Adapter Input path");
            a.preamp = row.Exact(16, "Multiport Adapter Preamp", {"True", "False"}) == "True";
            a.integration = row.Word(17, "Integration type", {"NORMal", "PRIMary", "LOWer", "UPPer"});
            // One check serves all the fields above, since the readers carry on after a failure
            // but keep the first message.
            if (!row.ok())
                return std::nullopt;
            list.push_back(std::move(a));
            continue;
        }
        if (fields.size() != kAnalysisFields) {
            error = "line " + std::to_string(line) + " has " + std::to_string(fields.size()) +
                    " fields; an analysis has 23, the first 18 empty";
            return std::nullopt;
        }
        for (std::size_t i = 1; i < kAcquisitionFields; ++i) {
            if (!fields[i].empty()) {
                error = "line " + std::to_string(line) + ", field " + std::to_string(i + 1) +
                        " is not empty in an analysis row";
                return std::nullopt;
            }
        }
        // Without this check, list.back() below would be undefined on an empty list.
        if (list.empty()) {
            error = "line " + std::to_string(line) + " is an analysis before any acquisition";
            return std::nullopt;
        }
        std::vector<KelpaAnalysis>& analyses = list.back().analyses;
        KelpaAnalysis analysis;
        const long number = row.Whole(18, "Analysis Number", 1, 1000000);
        // The count is that of the current acquisition, so analysis numbers start again at 1 under
        // each one.
        if (row.ok() && number != static_cast<long>(analyses.size()) + 1)
            row.Fail(18, "Analysis Number", "is out of order");
        analysis.offsetMs = row.Number(19, "Analysis Offset (ms)", 0);
        analysis.intervalMs = row.Number(20, "Analysis Interval (ms)", 0);
        // The range is exactly that of 32 unsigned bits, so the cast loses nothing in a row that
        // passes.
        analysis.bitmap = static_cast<std::uint32_t>(row.Whole(21, "Measurement Bitmap", 0, 4294967295L));
        analysis.expectedPowerDbm = row.Number(22, "Exp Power at DUT Output (dBm)", -200, 100);
        if (!row.ok())
            return std::nullopt;
        analyses.push_back(analysis);
    }
    return list;
}

// Works like ReadAnalyzerList, but with a single kind of row: each line after the head must be a
// full step, numbered from 1 without gaps.
std::optional<std::vector<KelpaStep>> ReadSourceList(std::string_view text, std::string& error) {
    error.clear();
    std::vector<std::string_view> lines;
    if (!Lines(text, lines, error) || !Head(lines, kSourceHeader, "### Source ###", error))
        return std::nullopt;
    std::vector<KelpaStep> steps;
    for (std::size_t n = 3; n < lines.size(); ++n) {
        const std::size_t line = n + 1;
        const std::vector<std::string_view> fields = Fields(lines[n]);
        if (fields.size() != kStepFields) {
            error = "line " + std::to_string(line) + " has " + std::to_string(fields.size()) +
                    " fields; a step has 12";
            return std::nullopt;
        }
        Row row(line, fields, error);
        KelpaStep step;
        const long number = row.Whole(0, "Step Number", 1, 1000000);
        if (row.ok() && number != static_cast<long>(steps.size()) + 1)
            row.Fail(0, "Step Number", "is out of order");
        step.trigger = row.Word(1, "Step Trigger", {"IMMediate", "INTernal", "EXTernal"});
        step.transitionMs = row.Number(2, "Transition Time(ms)", 0);
        step.band = row.Band(3);
        step.link = row.Word(4, "Radio Band Link", {"DOWN", "UP"});
        step.frequency = row.Number(5, "Frequency/Channel", 1e-9);
        step.powerDbm = row.Number(6, "Power(dBm)", -200, 100);
        step.waveform = row.Text(7, "Waveform");
        step.duration = row.Word(8, "Step Duration", {"COUNt", "CONTinuous", "TIME"});
        // Read as a plain number because the column holds either milliseconds or a count; the
        // limit is the same for each duration keyword.
        step.timeOrCount = row.Number(9, "Time(ms)/Count", 0);
        // The source list writes its flags in capitals, the analyzer list as "True" and "False";
        // both are matched exactly.
        step.outputTrigger = row.Exact(10, "Output Trigger", {"TRUE", "FALSE"}) == "TRUE";
        step.portBitmap = row.Whole(11, "MPA TX Port Bitmap", 0, 2147483647L);
        if (!row.ok())
            return std::nullopt;
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace kora::sim::tester
