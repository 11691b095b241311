// The analyzer acquisition list and the source step list, and their texts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "SequenceFiles.h"
#include "kora_test/sha256.h"

namespace {

using Analyzer = KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile;
using Source = KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile;

// The three header lines of each text, by the digest of the text as the tester
// takes it.
constexpr const char* kAnalyzerHeaderSha256 =
    "39dd9732f4a925258a6187feb87ef592075541258c6243e0e55994b889b48836";
constexpr const char* kSourceHeaderSha256 =
    "da5d77d5885dc0f92896d0f52494170239cdffd1209a97708da37c1ff1929996";

// Cuts the text at each CR LF and leaves the line ends out of the result. The loop ends when the
// start reaches the text's size, so a closing CR LF adds no empty line at the end. A last piece
// without CR LF fails the test and is left out of the list. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Takes everything up to and including the third CR LF, since the digests cover the line ends too.
// The text must hold at least three line ends.
std::string Header(const std::string& text) {
    std::size_t end = 0;
    for (int i = 0; i < 3; ++i)
        end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
}

// Joins the fields with single tabs, with no tab after the last field and no CR LF, so the result
// compares directly with an entry from Lines. Leading tabs stand for empty columns in front of the
// first field.
std::string Row(std::initializer_list<const char*> fields, int leadingTabs = 0) {
    std::string row(static_cast<std::size_t>(leadingTabs), '\t');
    bool first = true;
    for (const char* field : fields) {
        if (!first)
            row += '\t';
        row += field;
        first = false;
    }
    return row;
}

// The 18 columns of an untouched acquisition. The resize test compares with it again to show that
// the first acquisition came through unchanged.
const std::string kDefaultAcquisitionRow =
    Row({"1", "NONE", "NONE", "MS", "1", "1", "30", "LOW", "1", "2", "IMMediate", "0", "0", "NONE", "0",
         "RFIO0", "False", "NORMal"});

TEST(AnalyzerSequenceFile, ANewListWritesTheHeaderAndOneDefaultRow) {
    Analyzer analyzer;
    const std::string text = analyzer.Sequence();
    EXPECT_EQ(kora_test::Sha256Hex(Header(text)), kAnalyzerHeaderSha256);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], kDefaultAcquisitionRow);
    // The analyses count starts at 7 so that the 0 expected below proves the call wrote it.
    std::uint32_t acquisitions = 0, analyses = 7;
    EXPECT_EQ(analyzer.CountAcquisitions(acquisitions, analyses), 1u);
    EXPECT_EQ(acquisitions, 1u);
    EXPECT_EQ(analyses, 0u);
}

TEST(AnalyzerSequenceFile, ResizingKeepsTheFirstAcquisitionAndZeroIsRefused) {
    Analyzer analyzer;
    // Gives the first acquisition an analysis, so the test can see that the analyses survive
    // resizing along with their acquisition.
    analyzer.SetAnalysis(1, 1, 0, 1, 1, 30);
    analyzer.SetNumAcquisitions(3);
    analyzer.SetAcquisition(2, {"NR5G", "n78", "MS", 3.5e9, 1, 23, "LOW", 1, 2, "RFBurst", -20, 0, "NONE", 0,
                                "RFIO1", true, "NORMal"});
    // Shrinking drops from the end. Acquisition 2, changed to NR5G above, has to go, and the
    // default row must still be the one written.
    analyzer.SetNumAcquisitions(1);
    ASSERT_EQ(analyzer.Acquisitions().size(), 1u);
    EXPECT_EQ(analyzer.Acquisitions()[0].analyses.size(), 1u);
    try {
        analyzer.SetNumAcquisitions(0);
        // Reached only when no exception came. Without it the test would pass if zero were
        // accepted.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::SetNumAcquisitions num_acq < 1");
    }
    // The refusal must leave the list as it was.
    EXPECT_EQ(analyzer.Acquisitions().size(), 1u);
    const auto lines = Lines(analyzer.Sequence());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], kDefaultAcquisitionRow);
    // An analysis has a row of its own below its acquisition. The 18 tabs skip the acquisition's
    // 18 columns, so the analysis number stands in column 19, followed by offset, interval, bitmap
    // and power.
    EXPECT_EQ(lines[4], Row({"1", "0", "1", "1", "30"}, 18));
}

TEST(AnalyzerSequenceFile, AnalysesResizeToTheNumberSetAndABitmapOfZeroClearsTheTimes) {
    Analyzer analyzer;
    // The list starts without analyses. Setting number 2 makes two of them, and the one in front,
    // which nobody set, takes the default values.
    analyzer.SetAnalysis(1, 2, 0.25, 0.5, 2048, 23);
    ASSERT_EQ(analyzer.Acquisitions()[0].analyses.size(), 2u);
    EXPECT_EQ(analyzer.Acquisitions()[0].analyses[0].bitmap, 1u);  // default
    EXPECT_EQ(analyzer.Acquisitions()[0].analyses[1].bitmap, 2048u);
    // Setting number 1 cuts the two analyses back to one. With the bitmap at 0, the offset 3 and
    // the interval 4 given here are both stored as 0.
    analyzer.SetAnalysis(1, 1, 3, 4, 0, 10);
    ASSERT_EQ(analyzer.Acquisitions()[0].analyses.size(), 1u);
    EXPECT_EQ(analyzer.Acquisitions()[0].analyses[0].offset, 0.0);
    EXPECT_EQ(analyzer.Acquisitions()[0].analyses[0].interval, 0.0);
    // The same arguments through SetAnalysisValues keep the offset 3, because this call does not
    // clear the times for an empty bitmap.
    analyzer.SetAnalysisValues(1, 1, 3, 4, 0, 10);  // as given
    EXPECT_EQ(analyzer.Acquisitions()[0].analyses[0].offset, 3.0);
    // SetAnalysisValues does not resize, so analysis 2 of one is refused. SetAnalysis resizes the
    // analyses but not the acquisitions, so acquisition 2 of one is refused as well. Numbers start
    // at 1, which rules out 0.
    EXPECT_THROW(analyzer.SetAnalysisValues(1, 2, 0, 1, 1, 30), std::out_of_range);
    EXPECT_THROW(analyzer.SetAnalysis(2, 1, 0, 1, 1, 30), std::out_of_range);
    EXPECT_THROW(analyzer.SetNumAnalyses(0, 1), std::out_of_range);
    std::uint32_t acquisitions = 0, analyses = 0;
    analyzer.SetNumAcquisitions(2);
    analyzer.SetNumAnalyses(2, 3);
    analyzer.CountAcquisitions(acquisitions, analyses);
    // The count runs over the whole list: one analysis in the first acquisition and three in the
    // second.
    EXPECT_EQ(analyses, 4u);
}

TEST(AnalyzerSequenceFile, ConfigureAcquisitionSplitsTheTimeAndChoosesTheTriggers) {
    // One request and what must come of it. In these rows a split of 0 turns the total of 5 into
    // recovery 4.5 and duration 0.5, and a split of 1 into recovery 1 and duration 4.
    struct Case {
        int split;
        std::uint32_t number;
        double total;
        // In the rows, forceImmediate wins over the other two flags. Otherwise RFBurst comes from
        // acquisition number 1, from burst, or from splitBurst together with a split of 1;
        // splitBurst with a split of 0 leaves IMMediate. The output trigger is INTernal only where
        // the split is 0 and the input is RFBurst.
        bool forceImmediate, burst, splitBurst;
        double recovery, duration;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {0, 1, 5, false, false, false, 4.5, 0.5, "RFBurst", "INTernal"},
        {1, 2, 5, false, false, true, 1, 4, "RFBurst", "NONE"},
        {1, 2, 5, false, false, false, 1, 4, "IMMediate", "NONE"},
        {0, 2, 5, false, true, false, 4.5, 0.5, "RFBurst", "INTernal"},
        {0, 2, 5, false, false, true, 4.5, 0.5, "IMMediate", "NONE"},
        {0, 1, 5, true, false, false, 4.5, 0.5, "IMMediate", "NONE"},
        {1, 2, 5, true, true, true, 1, 4, "IMMediate", "NONE"},
    };
    for (const Case& c : cases) {
        Analyzer analyzer;
        kelpa::AcquisitionRequest request;
        request.split = c.split;
        request.number = c.number;
        request.totalTime = c.total;
        request.radioStandard = "NR5G";
        request.radioBand = "n78";
        request.frequency = 3550290000;
        request.peakPower = 23.456789;
        request.multiportInputPath = "RFIO2";
        request.forceImmediate = c.forceImmediate;
        request.burst = c.burst;
        request.splitBurst = c.splitBurst;
        request.integrationType = "NORMal";
        EXPECT_DOUBLE_EQ(analyzer.ConfigureAcquisition(request), c.duration);
        // Asking for number 2 on a new list of one makes the list grow, so the configured
        // acquisition is the last one.
        ASSERT_EQ(analyzer.Acquisitions().size(), c.number);
        const kelpa::Acquisition& a = analyzer.Acquisitions().back();
        EXPECT_DOUBLE_EQ(a.recoveryTime, c.recovery);
        EXPECT_DOUBLE_EQ(a.duration, c.duration);
        // The three values print without gaps: 201 means number 2, split 0, burst on.
        EXPECT_EQ(a.inputTrigger, c.input) << c.number << c.split << c.burst;
        EXPECT_EQ(a.outputTrigger, c.output) << c.number << c.split << c.burst;
    }
    Analyzer analyzer;
    kelpa::AcquisitionRequest request;
    request.number = 1;
    request.totalTime = 5;
    request.frequency = 3550290000;
    request.peakPower = 23.456789;
    request.radioStandard = "NR5G";
    request.radioBand = "n78";
    request.multiportInputPath = "RFIO2";
    request.integrationType = "NORMal";
    analyzer.ConfigureAcquisition(request);
    // The peak power 23.456789 is rounded to 23.4568, while the frequency keeps its ten digits and
    // takes no exponent. The split is left at its default, which gives the same times as 0.
    EXPECT_EQ(Lines(analyzer.Sequence())[3],
              Row({"1", "NR5G", "n78", "MS", "3550290000", "1", "23.4568", "LOW", "4.5", "0.5", "RFBurst",
                   "0", "0", "INTernal", "0", "RFIO2", "False", "NORMal"}));
    // Number 0 is refused before the list changes, so the one acquisition stays.
    request.number = 0;
    EXPECT_THROW(analyzer.ConfigureAcquisition(request), std::runtime_error);
    EXPECT_EQ(analyzer.Acquisitions().size(), 1u);
}

TEST(AnalyzerSequenceFile, SmallNumbersTakeThreeExponentDigitsAndPreampIsTrue) {
    Analyzer analyzer;
    analyzer.SetAcquisition(1, {"NONE", "NONE", "MS", 1, 1, 30, "LOW", 1e-5, 2, "IMMediate", 0, 0, "NONE", 0,
                                "A/B path", true, "NORMal"});
    analyzer.SetAnalysis(1, 1, 1e-5, 1, 1, 30);
    const auto lines = Lines(analyzer.Sequence());
    // The C library writes at least two exponent digits, so a plain print on Linux would give
    // 1e-05. The expected text has 1e-005, in acquisition rows and analysis rows alike.
    EXPECT_EQ(lines[3], Row({"1", "NONE", "NONE", "MS", "1", "1", "30", "LOW", "1e-005", "2", "IMMediate",
                             "0", "0", "NONE", "0", "A/B path", "True", "NORMal"}));
    EXPECT_EQ(lines[4], Row({"1", "1e-005", "1", "1", "30"}, 18));
}

TEST(SourceSequenceFile, ANewListWritesTheHeaderAndOneDefaultRow) {
    Source source;
    const std::string text = source.Sequence();
    EXPECT_EQ(kora_test::Sha256Hex(Header(text)), kSourceHeaderSha256);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u);
    // The flag is written FALSE in capitals here, where the analyzer list writes False.
    EXPECT_EQ(lines[3], Row({"1", "IMMediate", "1", "NONE", "DOWN", "1000000000", "-140", "OFF", "COUNt", "1",
                             "FALSE", "1"}));
}

// A request in which only the waveform, the number and the two flags vary. The step time of 10
// shows up as the count of a TIME step, and the fallback name differs from the other names so that
// its use can be seen.
kelpa::StepRequest Step(const char* waveform, std::uint32_t number, bool burst = false, bool leadIn = false) {
    kelpa::StepRequest r;
    r.waveform = waveform;
    r.fallbackWaveform = "FALLBACK";
    r.number = number;
    r.frequency = 3550290000;
    r.power = -60;
    r.stepTime = 10;
    r.burst = burst;
    r.leadIn = leadIn;
    return r;
}

TEST(SourceSequenceFile, ConfigureStepBuildsTheStepsOfEachRequest) {
    {
        Source source;
        // OFF becomes a CW step, and that name is also remembered as the current waveform. Each
        // block starts from a new Source because this memory carries over from step to step.
        source.ConfigureStep(Step("OFF", 1));
        ASSERT_EQ(source.Steps().size(), 1u);
        EXPECT_EQ(Lines(source.Sequence())[3], Row({"1", "INTernal", "1", "NONE", "DOWN", "3550290000", "-60",
                                                    "CW", "TIME", "10", "FALSE", "1"}));
        EXPECT_EQ(source.CurrentWaveform(), "CW");
        source.ConfigureStep(Step("OFF", 2));  // CW is never continued
        EXPECT_EQ(source.Steps()[1].waveform, "CW");
    }
    {
        Source source;
        // With a lead-in, one request fills two steps: the first starts W at once and runs on, and
        // the second continues it as CONT for the timed part, on the internal trigger.
        source.ConfigureStep(Step("W", 1, false, true));
        ASSERT_EQ(source.Steps().size(), 2u);
        EXPECT_EQ(source.Steps()[0].trigger, "IMMediate");
        EXPECT_EQ(source.Steps()[0].waveform, "W");
        EXPECT_EQ(source.Steps()[0].duration, "CONTinuous");
        EXPECT_EQ(source.Steps()[0].timeOrCount, 1.0);
        EXPECT_EQ(source.Steps()[1].trigger, "INTernal");
        EXPECT_EQ(source.Steps()[1].waveform, "CONT");
        EXPECT_EQ(source.Steps()[1].duration, "TIME");
    }
    {
        Source source;
        source.ConfigureStep(Step("W", 1));
        // The same name as the step before becomes CONT with an immediate trigger, so W is not
        // named again.
        source.ConfigureStep(Step("W", 2));
        EXPECT_EQ(source.Steps()[1].waveform, "CONT");
        EXPECT_EQ(source.Steps()[1].trigger, "IMMediate");
        // A burst request also reaches back: step 2 is rewritten to CONTinuous with a count of 1.
        // V differs from the current W, so step 3 names it in full.
        source.ConfigureStep(Step("V", 3, true));
        EXPECT_EQ(source.Steps()[2].waveform, "V");
        EXPECT_EQ(source.Steps()[2].trigger, "INTernal");
        EXPECT_EQ(source.Steps()[1].duration, "CONTinuous");
        EXPECT_EQ(source.Steps()[1].timeOrCount, 1.0);
        EXPECT_EQ(source.CurrentWaveform(), "V");
        // The name outlives a reset: a new sequence's first step of V continues.
        source.SetNumSteps(1);
        source.ConfigureStep(Step("V", 1));
        EXPECT_EQ(source.Steps()[0].waveform, "CONT");
        // Skipped, and the fallback for an empty name.
        auto skipped = Step("X", 2);
        // A skipped request adds no step and leaves the current waveform at V.
        skipped.skip = true;
        source.ConfigureStep(skipped);
        EXPECT_EQ(source.Steps().size(), 1u);
        EXPECT_EQ(source.CurrentWaveform(), "V");
        source.ConfigureStep(Step("", 2));
        EXPECT_EQ(source.Steps()[1].waveform, "FALLBACK");
    }
}

TEST(SourceSequenceFile, CountsAndNumbersOutsideTheListAreRefused) {
    Source source;
    source.SetNumSteps(2);
    try {
        source.SetNumSteps(0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::SetNumSteps num_steps < 1");
    }
    // ConfigureStep refuses number 0 with a runtime_error, as SetNumSteps does, while the setters
    // below throw out_of_range for a number outside the list.
    EXPECT_THROW(source.ConfigureStep(Step("W", 0)), std::runtime_error);
    EXPECT_EQ(source.Steps().size(), 2u);
    EXPECT_THROW(source.SetStep(3, {}), std::out_of_range);
    EXPECT_THROW(source.SetStepDuration(0, "TIME"), std::out_of_range);
    kelpa::SourceStep step;
    step.outputTrigger = true;
    step.portBitmap = -3;
    source.SetStep(2, step);
    // Index 4 is step 2, after three header lines and step 1. Only the last two columns differ
    // from the defaults, and the port bitmap is written with its sign.
    EXPECT_EQ(Lines(source.Sequence())[4], Row({"2", "IMMediate", "1", "NONE", "DOWN", "1000000000", "-140",
                                                "OFF", "COUNt", "1", "TRUE", "-3"}));
}

}  // namespace
