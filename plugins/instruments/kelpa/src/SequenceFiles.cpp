/*
 * Builds the tab-separated texts that describe the analyzer and source lists for the tester.
 * Callers configure acquisitions or steps by number, starting at 1, and WriteSequence then turns
 * the stored rows into text. The Configure methods resize the list to the number they are given,
 * so rows have to be configured in ascending order: going back to a lower number drops those
 * behind it. Numbers outside the list throw instead of being clamped.
 */
#include "SequenceFiles.h"

#include <stdexcept>

#include "KelpaNumber.h"

using kelpa::AppendNumber;

namespace {

constexpr const char* kAnalyzerCountError =
    "KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::SetNumAcquisitions num_acq < 1";
constexpr const char* kSourceCountError =
    "KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::SetNumSteps num_steps < 1";

// Always throws, which the callers rely on: they index the vector right after it without a return.
// The text reads like "acquisition 3 of 2".
void OutOfRange(const char* what, std::uint32_t number, std::size_t count) {
    std::string text = what;
    text += ' ';
    kelpa::AppendInteger(text, number);
    text += " of ";
    kelpa::AppendInteger(text, static_cast<long long>(count));
    throw std::out_of_range(text);
}

void Field(std::string& text, const std::string& value) {
    text += value;
    text += '\t';
}
// The digits argument keeps this apart from the integer overload; a double passed without it would
// be cut to a whole number.
void Field(std::string& text, double value, int digits) {
    AppendNumber(text, value, digits);
    text += '\t';
}
void Field(std::string& text, long long value) {
    kelpa::AppendInteger(text, value);
    text += '\t';
}
// The last field of a row: the line end takes the place of its tab.
void EndRow(std::string& text) {
    // Needs a text that ends in the tab of a Field call, because the last character is overwritten
    // whatever it is.
    text.back() = '\r';
    text += '\n';
}

}  // namespace

// ---- analyzer ---------------------------------------------------------------

KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::
    KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile()
    : m_Acquisitions(1) {}

// Numbers start at 1 and the vector at 0. The reference is good only until the list is resized.
kelpa::Acquisition& KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::At(std::uint32_t number) {
    if (number < 1 || number > m_Acquisitions.size())
        OutOfRange("acquisition", number, m_Acquisitions.size());
    return m_Acquisitions[number - 1];
}

// A smaller count discards the last acquisitions together with their analyses; a larger one
// appends default ones. Zero is refused, so the list always keeps at least one row.
void KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::SetNumAcquisitions(std::uint32_t count) {
    if (count < 1)
        throw std::runtime_error(kAnalyzerCountError);
    m_Acquisitions.resize(count);
}

// Replaces the settings of an existing acquisition but leaves its analyses alone, so it can be
// called again without losing them.
void KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::SetAcquisition(
    std::uint32_t number, const kelpa::AcquisitionSettings& s) {
    kelpa::Acquisition& a = At(number);
    a.radioStandard = s.radioStandard;
    a.radioBand = s.radioBand;
    a.device = s.device;
    a.frequency = s.frequency;
    a.averageCount = s.averageCount;
    a.peakPower = s.peakPower;
    a.instrumentGain = s.instrumentGain;
    a.recoveryTime = s.recoveryTime;
    a.duration = s.duration;
    a.inputTrigger = s.inputTrigger;
    a.triggerLevel = s.triggerLevel;
    a.triggerDelay = s.triggerDelay;
    a.outputTrigger = s.outputTrigger;
    a.integerColumn = s.integerColumn;
    a.multiportInputPath = s.multiportInputPath;
    a.multiportPreamp = s.multiportPreamp;
    a.integrationType = s.integrationType;
}

// Makes r.number the last acquisition, fills it and returns its duration in ms, which the caller
// can't read from the request because it depends on the split.
double KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::ConfigureAcquisition(
    const kelpa::AcquisitionRequest& r) {
    const bool split = r.split != 0;
    // Recovery and duration add up to the total time. For 10 ms an unsplit request gives 9.5 +
    // 0.5, a split one 1 + 9. The total therefore has to exceed 0.5 ms, or 1 ms when split, to
    // keep both parts positive.
    const double recovery = split ? 1.0 : r.totalTime - 0.5;
    const double duration = split ? r.totalTime - 1.0 : 0.5;
    std::string input = "IMMediate";
    std::string output = "NONE";
    if (!r.forceImmediate) {
        // The first acquisition and any burst wait for an RF burst and also give out a trigger. A
        // split burst only waits and leaves the output at NONE. With forceImmediate neither
        // applies, not even to the first.
        if (r.number == 1 || r.burst || (split && r.splitBurst))
            input = "RFBurst";
        if (r.number == 1 || r.burst)
            output = "INTernal";
    }
    if (r.number < 1)
        throw std::runtime_error(kAnalyzerCountError);
    SetNumAcquisitions(r.number);
    SetAcquisition(r.number, {r.radioStandard, r.radioBand, "MS", r.frequency, 1, r.peakPower, "LOW",
                              recovery, duration, input, r.triggerLevel, r.triggerDelay, output, 0,
                              r.multiportInputPath, false, r.integrationType});
    return duration;
}

// Unlike the acquisition count, a count of 0 is allowed here and leaves an acquisition without
// analysis rows.
void KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::SetNumAnalyses(std::uint32_t acquisition,
                                                                              std::uint32_t count) {
    At(acquisition).analyses.resize(count);
}

// Makes this the last analysis of the acquisition: later ones are dropped and gaps before it are
// filled with default rows. With 1 present, setting number 3 leaves a default row 2. An empty
// bitmap also forces offset and interval to 0.
void KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::SetAnalysis(std::uint32_t acquisition,
                                                                           std::uint32_t analysis,
                                                                           double offset, double interval,
                                                                           std::uint32_t bitmap,
                                                                           double expectedPower) {
    kelpa::Acquisition& a = At(acquisition);
    if (analysis < 1)
        OutOfRange("analysis", analysis, a.analyses.size());
    a.analyses.resize(analysis);
    a.analyses.back() = {bitmap == 0 ? 0.0 : offset, bitmap == 0 ? 0.0 : interval, bitmap, expectedPower};
}

// Overwrites one analysis in place. In contrast to SetAnalysis the count stays as it is, the
// number must already exist, and offset and interval are kept even for an empty bitmap.
void KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::SetAnalysisValues(
    std::uint32_t acquisition, std::uint32_t analysis, double offset, double interval, std::uint32_t bitmap,
    double expectedPower) {
    kelpa::Acquisition& a = At(acquisition);
    if (analysis < 1 || analysis > a.analyses.size())
        OutOfRange("analysis", analysis, a.analyses.size());
    a.analyses[analysis - 1] = {offset, interval, bitmap, expectedPower};
}

std::uint32_t KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::CountAcquisitions(
    std::uint32_t& acquisitions, std::uint32_t& analyses) const {
    acquisitions = static_cast<std::uint32_t>(m_Acquisitions.size());
    analyses = 0;
    for (const kelpa::Acquisition& a : m_Acquisitions)
        analyses += static_cast<std::uint32_t>(a.analyses.size());
    return acquisitions;
}

// Appends to text rather than replacing it, so the caller passes an empty string for a complete
// file. Each acquisition row is followed directly by the rows of its analyses.
void KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::WriteSequence(std::string& text) const {
    text +=
        "#Acq Number\tRadio Standard\tRadio Band\tDevice\tFreq/Chan\tAverage Count\tPeak Power (dBm)\t"
        "Instrument Gain\tRecovery Time (ms)\tAcq Duration (ms)\tInput Trigger Type\t"
        "RFB Input Trigger Level (dBm)\tInput Trigger Delay (ms)\tOutput Trigger\tAnalysis Number\t"
        "Analysis Offset (ms)\tAnalysis Interval (ms)\tMeasurement Bitmap\tExp Power at DUT Output (dBm)\t"
        "Multiport Adapter Input path\tMultiport Adapter Preamp\tIntegration type \r\n"
        "### Analyzer ###\r\n"
        "Version:1.3.0\r\n";
    std::uint32_t number = 0;
    for (const kelpa::Acquisition& a : m_Acquisitions) {
        Field(text, ++number);
        Field(text, a.radioStandard);
        Field(text, a.radioBand);
        Field(text, a.device);
        Field(text, a.frequency, 10);
        Field(text, a.averageCount);
        Field(text, a.peakPower, 6);
        Field(text, a.instrumentGain);
        Field(text, a.recoveryTime, 6);
        Field(text, a.duration, 6);
        Field(text, a.inputTrigger);
        Field(text, a.triggerLevel, 6);
        Field(text, a.triggerDelay, 6);
        Field(text, a.outputTrigger);
        Field(text, a.integerColumn);
        Field(text, a.multiportInputPath);
        Field(text, std::string(a.multiportPreamp ? "True" : "False"));
        Field(text, a.integrationType);
        EndRow(text);
        std::uint32_t analysisNumber = 0;
        for (const kelpa::Analysis& analysis : a.analyses) {
            // The acquisition row above has eighteen fields, so eighteen tabs put the analysis
            // number in the nineteenth column. A field added to that row needs one more tab here.
            text.append(18, '\t');
            Field(text, ++analysisNumber);
            Field(text, analysis.offset, 6);
            Field(text, analysis.interval, 6);
            Field(text, analysis.bitmap);
            Field(text, analysis.expectedPower, 6);
            EndRow(text);
        }
    }
}

std::string KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile::Sequence() const {
    std::string text;
    WriteSequence(text);
    return text;
}

// ---- source -----------------------------------------------------------------

KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::
    KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile()
    : m_Steps(1) {}

void KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::SetNumSteps(std::uint32_t count) {
    if (count < 1)
        throw std::runtime_error(kSourceCountError);
    // Shrinking drops the last steps, growing appends default ones; ConfigureStep depends on both.
    m_Steps.resize(count);
}

void KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::SetStep(std::uint32_t number,
                                                                     const kelpa::SourceStep& step) {
    if (number < 1 || number > m_Steps.size())
        OutOfRange("step", number, m_Steps.size());
    m_Steps[number - 1] = step;
}

// Also sets the time or count to 1, so a time set earlier for a TIME step does not remain beside
// the new duration word.
void KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::SetStepDuration(std::uint32_t number,
                                                                             const std::string& duration) {
    if (number < 1 || number > m_Steps.size())
        OutOfRange("step", number, m_Steps.size());
    m_Steps[number - 1].duration = duration;
    m_Steps[number - 1].timeOrCount = 1.0;
}

// Adds one step for the request, or two for the first request with a lead-in. m_CurrentWaveform
// carries the last waveform from call to call, which is another reason to configure in order.
void KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::ConfigureStep(const kelpa::StepRequest& r) {
    if (r.skip)
        return;
    // "OFF" plays as CW, an empty name takes the fallback, and any other name is used as given.
    std::string waveform = r.waveform == "OFF" ? "CW" : r.waveform.empty() ? r.fallbackWaveform : r.waveform;
    // A lead-in takes step 1, so all requests move up by one: request 3 becomes step 4.
    const std::uint32_t number = r.leadIn ? r.number + 1 : r.number;
    if (number < 1)
        throw std::runtime_error(kSourceCountError);
    // The lead-in step starts at once and runs CONTinuous with the waveform of the first request.
    // Step 2 then waits for the INTernal trigger.
    if (r.leadIn && r.number == 1) {
        SetNumSteps(1);
        SetStep(1, {"IMMediate", 1.0, "NONE", "DOWN", r.frequency, r.power, waveform, "CONTinuous", 1.0,
                    false, 1});
        m_CurrentWaveform = waveform;
    }
    const std::string trigger = (r.number == 1 || r.burst) ? "INTernal" : "IMMediate";
    SetNumSteps(number);
    // The step before a burst gives up its fixed time and becomes CONTinuous, to go with the
    // INTernal trigger this burst starts on. The first request is excluded, and number >= 2 makes
    // sure that there is a step before.
    if (r.number != 1 && r.burst && number >= 2)
        SetStepDuration(number - 1, "CONTinuous");
    std::string column;
    // A repeated waveform is written as CONT instead of its name. Two steps with "A.wfm" give
    // "A.wfm" and "CONT"; CW is written out each time.
    if (m_CurrentWaveform == waveform && waveform != "CW") {
        column = "CONT";
    } else {
        column = waveform;
        m_CurrentWaveform = waveform;
    }
    SetStep(number,
            {trigger, 1.0, "NONE", "DOWN", r.frequency, r.power, column, "TIME", r.stepTime, false, 1});
}

// Appends heading and rows to text, one row per step in list order. The numbers are counted here,
// not stored, so they match the ones SetStep takes.
void KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::WriteSequence(std::string& text) const {
    text +=
        "#Step Number\tStep Trigger\tTransition Time(ms)\tRadio Band\tRadio Band Link\tFrequency/Channel\t"
        "Power(dBm)\tWaveform\tStep Duration\tTime(ms)/Count\tOutput Trigger\tMPA TX Port Bitmap\r\n"
        "### Source ###\r\n"
        "Version:1.3.0\r\n";
    std::uint32_t number = 0;
    for (const kelpa::SourceStep& s : m_Steps) {
        Field(text, ++number);
        Field(text, s.trigger);
        Field(text, s.transitionTime, 6);
        Field(text, s.radioBand);
        Field(text, s.radioBandLink);
        Field(text, s.frequency, 10);
        Field(text, s.power, 6);
        Field(text, s.waveform);
        Field(text, s.duration);
        Field(text, s.timeOrCount, 6);
        Field(text, std::string(s.outputTrigger ? "TRUE" : "FALSE"));
        Field(text, s.portBitmap);
        EndRow(text);
    }
}

std::string KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile::Sequence() const {
    std::string text;
    WriteSequence(text);
    return text;
}
