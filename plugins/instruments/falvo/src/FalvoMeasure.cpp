// The Measure configure (one segment of the sequence) and the Measure collect
// (one segment's results).
#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

#include "AnswerNumbers.h"
#include "FalvoPrograms.h"
#include "FalvoSequence.h"
#include "FalvoTester.h"
#include "FalvoText.h"
#include "FalvoTransport.h"
#include "FalvoUtility.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "kora/win32_time.h"

namespace falvo {

namespace {

using kora::instrument::AnswerNumbers;
using kora::instrument::BlockIndex;
using kora::instrument::Difference;
using kora::instrument::IsNotAvailable;
using kora::instrument::kNoBlock;
using kora::instrument::kNotAvailable;
using kora::instrument::Negated;
using kora::instrument::SaturatedInt32;
using kora::instrument::Scaled;
using kora::instrument::WorseMargin;

// The leading k marks a constant, so the name reads as Hz per MHz. Multiplying by 1.0 / kHzPerMHz
// turns a tester answer of 5000000 Hz into 5 MHz.
constexpr double kHzPerMHz = 1e6;

constexpr const char* kConfigureName =
    "KORA_Device_Brenwick_Falvo_Algorithms_Utility_SUB6::SUB6_Device_Brenwick_Falvo_Algorithms_Measure_"
    "Configure";

// Command text needs a point as decimal sign and ungrouped digits whatever global locale the
// process has set; a decimal comma would look like the separator between two arguments, as in
// PFR:NBL.
void Classic(std::ostringstream& stream) {
    stream.imbue(std::locale::classic());
}

// Rounds to one decimal and keeps the zero: 23.46 becomes "23.5" and 20 becomes "20.0".
std::string FixedOne(double value) {
    std::ostringstream stream;
    Classic(stream);
    stream << std::fixed << std::setprecision(1) << value;
    return stream.str();
}

// The tester reports a range it could not evaluate as a value above 999.
double Flatness(double value) {
    // The || binds tighter than the ?:, so both tests lead to kNotAvailable. The comparison is
    // strict: 999 itself passes through, 999.5 does not.
    return IsNotAvailable(value) || value > 999 ? kNotAvailable : value;
}

}  // namespace

// Builds one segment per call. Commands are gathered in six streams: the immediate one is sent to
// the tester during the call, the others are appended to m_SequenceText, which Sequence_Execute
// sends later as a whole. The utility remembers the last frequency, level, timer and capture time
// written, and a command is added only where the new value differs. Calls must therefore come in
// segment order, and a command added elsewhere must update the matching remembered value, or later
// segments will wrongly skip theirs.
bool SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Configure(Utility& utility, KORA_LogServicesHelper* log,
                                                             KORA_Device* device, Inputs& inputs,
                                                             KORA_PathLossManager* manager,
                                                             unsigned firstCount, bool rxTrigger,
                                                             bool rxFreqErrorFlag) {
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    const bool firstSegment = utility.m_SegmentIndex == 0;
    // A chain starts at the first segment or wherever a retrigger is asked for. Only there are the
    // trigger sources set and timer 1 armed; the segments between run on from timer 1.
    const bool newChain = firstSegment || inputs.m_ActionMevRetrigger;
    const bool generatorSegment = inputs.m_MeasEstSen || rxFreqErrorFlag;
    const bool measPower = inputs.m_MeasULPower;
    const bool measModulation = inputs.m_MeasTxEvm || inputs.m_MeasTxFreqError || inputs.m_MeasTxIbe ||
                                inputs.m_MeasTxOrigOffset || inputs.m_MeasTxSpecFlatness;
    const bool measSpectrum = inputs.m_MeasSem || inputs.m_MeasAclr || inputs.m_MeasObw;
    const bool measures = measPower || measModulation || measSpectrum;
    const int bandwidthKHz = static_cast<int>(first.m_Bandwidth);
    const double bandwidthHz = static_cast<double>(bandwidthKHz) * 1000.0;
    // Strictly above 60 MHz: a 60000 kHz carrier is captured once, an 80000 kHz carrier gets the
    // stepped capture, and only when SEM, ACLR or OBW is measured.
    const bool wideBand = bandwidthKHz > 60000 && measSpectrum;
    const bool combinedMultiplex = utility.m_PortsFromMultiplex && utility.m_ModuleCombine;
    // The larger request wins and serves power, modulation and spectrum alike: 10 SEM averages
    // with a firstCount of 20 give 20 for all three.
    const int averages = static_cast<int>(std::max<unsigned>(inputs.m_MeasSemNumAverage, firstCount));
    const std::string& marker = utility.m_Marker;
    const double uplinkHz = first.m_ULFrequencyMHz * 1e6;

    // One stream per addressee, so that steps can add commands in any order between modules while
    // each module's own commands keep theirs. Step 16 puts the module name in front once.
    std::ostringstream immediate, timestamp, port, analyzer, generator, analysis;
    for (std::ostringstream* text : {&immediate, &timestamp, &port, &analyzer, &generator, &analysis})
        Classic(*text);

    // 1. Ports.
    if (!utility.m_PendingPortCommands.empty()) {
        // One waiting port command is used up per segment, ahead of the reroute text, so the queue
        // drains in the order it was filled.
        port << utility.m_PendingPortCommands.front();
        utility.m_PendingPortCommands.pop_front();
    }
    port << Ports_Reroute(log, device, utility, newChain);

    // 2. Receive frequency adjustment.
    double downlinkMHz = first.m_DLFrequencyMHz;
    double downlinkPower = first.m_DLPower;
    if ((rxTrigger || generatorSegment) && inputs.m_DLCwOffset != 0) {
        if (!rxFreqErrorFlag) {
            // The offset is in kHz and the frequency in MHz: an offset of 7.5 adds 0.0075.
            downlinkMHz += inputs.m_DLCwOffset / 1000.0;
        } else {
            if (log != nullptr)
                log->Log(
                    "Rx Freq Adjust -- bEnableRxFreqErrorMeasurement = %d, dFreq_Dnlink_MHz = %.3fMHz, "
                    "pInputs->dRxFreqErrCWOffsetKHz = %.3fKHz;",
                    1, downlinkMHz, inputs.m_RxFreqErrCwOffsetKHz);
            downlinkMHz += inputs.m_RxFreqErrCwOffsetKHz / 1000.0;
            // The receive frequency error measurement replaces the requested downlink power by
            // this fixed level; the later steps compare and send this value, not the input's.
            downlinkPower = -85.0;
            if (firstSegment) {
                const std::string& g = utility.m_GeneratorModule;
                if (combinedMultiplex)
                    immediate << "MVSGALL; MOD:STAT OFF;POW -85;FREQ " << std::setprecision(10)
                              << downlinkMHz * 1e6 << ";";
                else
                    immediate << g << "; MOD:STAT OFF;" << g << "; POW -85;" << g << "; FREQ "
                              << std::setprecision(10) << downlinkMHz * 1e6 << ";";
                // Level and frequency have just been put into the immediate text. Remembering them
                // here lets steps 6 and 11 see no difference, so the segment text does not set
                // them a second time.
                utility.m_GeneratorLevel = -85.0;
                utility.m_GeneratorFrequency = downlinkMHz;
                utility.m_LastGeneratorModulationOn = generatorSegment;
            }
        }
    }

    // 3. The first segment's set-up.
    if (firstSegment) {
        if (utility.m_SequenceTimestamps)
            timestamp << "SEQ:EXEC:TST:STAT ON;";
        // Ten significant digits are needed for a carrier in Hz. With the stream's default of six,
        // 3549.996 MHz would be written as 3.55e+09 and lose 4 kHz. The precision stays set on a
        // stream until it is changed.
        immediate << utility.m_AnalyzerModule << ";SRAT " << kSampleRate << ";FREQ " << std::setprecision(10)
                  << uplinkHz << ";";
        if (rxTrigger)
            immediate << "TIM1:SOUR " << marker << ";QWA:SOUR " << marker << ";";
        else
            immediate << "MARK:" << marker << " VID;TIM1:SOUR VID;QWA:SOUR TIM1;";
        immediate << "TRIG:TYPE EDGE;TRIG:TIM 5;TRIG:GAP DEF;TRIG:LEV " << inputs.m_RFAnalyzerTriggerThreshold
                  << ";QWA:TIM 5;";
        if (combinedMultiplex)
            immediate << "MVSGALL;TIM1:SOUR EXT1 ;QWA:TIM 5;";
        else
            immediate << utility.m_GeneratorModule << ";TIM1:SOUR " << marker << ";QWA:TIM 5;";
        analysis << "MRST;CONF:STAN NR;";
        AppendNrAnalysis(analysis, first, true);
        // The occupied bandwidth span is wider than the channel by the factor 1.2288: a 100 MHz
        // channel gets 122.88 MHz. The mask type given here is restated by step 8 for each segment
        // that measures.
        analysis << (wideBand ? "CONF:ACLR:SEM:TYPE WIDE;" : "CONF:ACLR:SEM:TYPE NORMal;")
                 << "CONF:nr:aclr:sem:CSP 3GPP;5G;CONF:ACLR:CFOF 0;CONF:OBW:SPAN " << bandwidthHz * 1.2288
                 << ";";
    }

    // 4. A new trigger chain.
    if (newChain) {
        // Must stand before the capture of step 12 in the analyzer's text: the first capture of a
        // chain starts on the marker or on VID, and only afterwards does step 13 switch the source
        // to timer 1.
        analyzer << "TRIG:SOUR " << (rxTrigger ? marker : std::string("VID")) << ";";
        generator << "QWA:SOUR " << marker << ";";
    }

    // 5. Timer 1.
    const double seconds = inputs.m_SegmentDurationMs / 1000.0;
    // The exact comparison of doubles works because equal durations go through the same division:
    // 5 ms gives the same 0.005 each time. Both modules get the new time together, which keeps
    // their segments equally long.
    if (seconds != utility.m_LastTimer1Time) {
        generator << "TIM1:TIME " << seconds << ";";
        analyzer << "TIM1:TIME " << seconds << ";";
        utility.m_LastTimer1Time = seconds;
    }
    if (newChain) {
        // Armed after the time has been written, and at the start of a chain only.
        generator << "TIM1:ARM;";
        analyzer << "TIM1:ARM;";
    }

    // 6. A segment in which the generator sends.
    if (inputs.m_MeasEstSen || (rxFreqErrorFlag && !firstSegment)) {
        // This step runs ahead of step 11 and updates the same remembered values, so what it sends
        // is not repeated there. PFR:NBL carries level and frequency in one command, hence both
        // are sent when either differs, and both are remembered.
        if (generatorSegment != utility.m_LastGeneratorModulationOn) {
            generator << "MOD:STAT " << (generatorSegment ? "ON" : "OFF") << ";";
            utility.m_LastGeneratorModulationOn = generatorSegment;
        }
        if (downlinkMHz != utility.m_GeneratorFrequency || downlinkPower != utility.m_GeneratorLevel) {
            generator << "PFR:NBL " << downlinkPower << "," << std::setprecision(10) << downlinkMHz * 1e6
                      << ";";
            utility.m_GeneratorFrequency = downlinkMHz;
            utility.m_GeneratorLevel = downlinkPower;
        }
    }

    // 7.
    generator << "QWA:ARM;";

    // 8. The segment's analysis.
    if (measures) {
        // Each measuring segment restates carrier, bandwidth, resource blocks and modulation
        // without comparing them with the segment before, so the calculations of step 14 do not
        // depend on what earlier segments left.
        analysis << std::setprecision(10) << "CONF:CFR:cc1 " << uplinkHz << ";CONF:NR:CBW:CC1 " << bandwidthHz
                 << ";CONF:NR:RBC:RBD:CC1 " << first.m_ULRBNumberOf << ";CONF:NR:RBC:RBOF:CC1 "
                 << first.m_ULRBStart << ";CONF:NR:PUSC:MOD:cc1 "
                 << Modulation_ToText(first.m_ULModulationType) << ";"
                 << (wideBand ? "CONF:ACLR:SEM:TYPE WIDE;" : "CONF:ACLR:SEM:TYPE NORM;") << "CONF:ACLR:BW "
                 << bandwidthHz << ";";
    }

    // 9. Analyzer frequency.
    if (first.m_ULFrequencyMHz != utility.m_AnalyzerFrequency) {
        // The remembered value is kept in MHz as the input gives it, while the command carries Hz;
        // comparing the two units would resend the frequency each time.
        analyzer << "FREQ " << std::setprecision(10) << uplinkHz << ";";
        utility.m_AnalyzerFrequency = first.m_ULFrequencyMHz;
    }

    // 10. Reference level.
    if (inputs.m_ULPower != utility.m_UplinkPower) {
        // The headroom above the reference is the smaller of the configured one and what the
        // waveform calls for. With a reference level of 20, a configured headroom of 12 and a
        // waveform headroom of 9, the level is 29.0.
        const double level =
            inputs.m_ULPowerRefLevel + std::min(inputs.m_ULPowerRefHeadroom, WaveformHeadroom(first));
        if (utility.m_FirstReferenceLevelPending) {
            utility.m_FirstReferenceLevelPending = false;
            // The first level goes out at once, ahead of the sequence; later ones change inside
            // the sequence at their own segment. The analyzer is named again because step 3 left
            // the generator as the last module addressed in the immediate text.
            immediate << utility.m_AnalyzerModule << ";RLEV " << FixedOne(level) << ";";
        } else {
            analyzer << "RLEV " << FixedOne(level) << ";";
        }
        utility.m_UplinkPower = inputs.m_ULPower;
    }

    // 11. Generator corrections.
    if (generatorSegment != utility.m_LastGeneratorModulationOn) {
        // Catches what step 6 did not handle, for example a segment in which only the uplink is
        // measured. Each setting has its own command here, so a change of frequency alone costs a
        // single FREQ.
        generator << "MOD:STAT " << (generatorSegment ? "ON" : "OFF") << ";";
        utility.m_LastGeneratorModulationOn = generatorSegment;
    }
    if (downlinkMHz != utility.m_GeneratorFrequency) {
        generator << "FREQ " << std::setprecision(10) << downlinkMHz * 1e6 << ";";
        utility.m_GeneratorFrequency = downlinkMHz;
    }
    if (downlinkPower != utility.m_GeneratorLevel) {
        generator << "POW " << downlinkPower << ";";
        utility.m_GeneratorLevel = downlinkPower;
    }

    // 12. Capture.
    Segment segment;
    bool wideBandCapture = false;
    // A chain that starts on VID takes a capture even when nothing is measured in its first
    // segment. The measured flag must follow INIT exactly: the collect counts flagged segments to
    // find the tester's capture numbers, and a mismatch would shift the results of all later
    // segments.
    if (measures || (newChain && !rxTrigger)) {
        const int count = utility.m_SegmentIndex + 1;
        if (count > kMaxSegments && log != nullptr)
            log->Error(
                0, "[ERROR] Segments requested (%d) is greater than number of segments supported = %d in %s",
                count, kMaxSegments, kConfigureName);
        if (utility.m_TriggerOffset != 0) {
            analyzer << "TRIG:OFFS:TIME 0;";
            utility.m_TriggerOffset = 0;
        }
        // Half a millisecond per average plus 3 ms: 1 average gives 0.0035 s, 20 averages give
        // 0.013 s. It has to be written before INIT to count for this capture.
        const double captureTime = averages * 0.0005 + 0.003;
        if (captureTime != utility.m_CaptureTime) {
            analyzer << "CAPT:TIME " << captureTime << ";";
            utility.m_CaptureTime = captureTime;
        }
        analyzer << "INIT;";
        if (wideBand) {
            if (!utility.m_WideBandTimerSet) {
                // Timer 4 is set up once and goes into the immediate text, so it is ready before
                // the sequence uses it. Here too the analyzer is named because another module may
                // have been addressed last.
                immediate << utility.m_AnalyzerModule << ";TIM4:STOP;TIM4:TIME 0.001;TIM4:SOUR "
                          << (rxTrigger ? marker : std::string("VID")) << ";TIM4:ARM;";
                utility.m_WideBandTimerSet = true;
            }
            // Captures below and above the carrier, then returns to it. From 3500 MHz the
            // frequency goes to 3300, then up 400 to 3700, then down 200 to 3500 again. Ending
            // where it began keeps m_AnalyzerFrequency true; a change to one step must keep the
            // sum at zero.
            analyzer
                << "TRIG:SOUR TIM4;FREQ:STEP 200MHZ;FREQ DOWN;INIT:AINS;FREQ:STEP 400MHZ;FREQ UP;INIT:AINS;"
                   "FREQ:STEP 200MHZ;FREQ DOWN;FREQ:STEP DEF;";
            // The stepped capture has switched the trigger source to timer 4, so step 13 has to
            // return it to timer 1 even in the middle of a chain.
            wideBandCapture = true;
        }
        segment.measured = true;
    } else {
        analyzer << "QWA:ARM;";
        segment.measured = false;
    }

    // 13. Trigger chain.
    if (newChain || wideBandCapture)
        analyzer << "TRIG:SOUR TIM1;";
    // After the first segment of a chain both modules move on with their own timer 1. These lines
    // follow the capture and the QWA:ARM so that the chain's opening trigger still comes from the
    // source chosen in step 4.
    if (newChain) {
        if (rxTrigger)
            analyzer << "QWA:SOUR TIM1;";
        generator << "QWA:SOUR TIM1;";
    }

    // 14. Calculations.
    if (measPower) {
        analysis << "CALC:POW 0, " << averages << ";";
        // The count is kept with the segment because the collect reports it as the number of
        // measurements; the tester's reply is not asked for it.
        segment.powerAverages = averages;
    }
    if (measSpectrum) {
        analysis << "CALC:SPEC 0, " << averages << ";";
        segment.spectrumAverages = averages;
    }
    if (measModulation) {
        analysis << "CALC:TXQ 0, " << averages << ";";
        segment.modulationAverages = averages;
    }
    segment.channelBandwidthKHz = bandwidthKHz;

    // 15. The immediate set-up changes the tester: only with the token.
    const std::string immediateText = immediate.str();
    // Without the token only this send is left out. The sequence text and the remembered settings
    // still grow, and Sequence_Execute asks for the token again before it sends that text.
    if (!immediateText.empty() && TokenHeld(log, utility, "the segment set-up"))
        Instrument_Send(log, device, immediateText, nullptr, kCommandTimeoutMs);

    // 16. The segment text.
    const std::string portText = port.str();
    const std::string analyzerText = analyzer.str();
    const std::string generatorText = generator.str();
    const std::string analysisText = analysis.str();
    // The order matters: the analyzer's captures must precede the CALC commands of the analysis
    // text, which work on them. A module whose text is empty is not named at all.
    utility.m_SequenceText << timestamp.str();
    if (!portText.empty())
        utility.m_SequenceText << utility.m_Router << ";" << portText;
    if (!analyzerText.empty())
        utility.m_SequenceText << utility.m_AnalyzerModule << ";" << analyzerText;
    if (!generatorText.empty())
        utility.m_SequenceText << (combinedMultiplex ? std::string("MVSGALL;")
                                                     : utility.m_GeneratorModule + ";")
                               << generatorText;
    if (!analysisText.empty())
        utility.m_SequenceText << "5G;" << analysisText;

    // 17. Totals.
    utility.m_SegmentDurationTotalMs += static_cast<int>(inputs.m_SegmentDurationMs);
    if (segment.measured)
        utility.m_MeasurementTimeTotalMs += static_cast<int>(inputs.m_SegmentDurationMs);

    // 18. Loss points and tables.
    PathLoss_Cache_Update(log, manager, device, inputs, static_cast<int>(inputs.m_PathNumFL),
                          static_cast<int>(inputs.m_PathNumRL), downlinkMHz, first.m_ULFrequencyMHz);
    // Follows the cache update so that the tables include this segment's points, taken at the
    // adjusted downlink frequency.
    PathLoss_Tables_Load(log, device);

    // 19.
    ++utility.m_SegmentIndex;
    // One entry per call, measured or not, so that position in m_Segments equals segment index.
    // The collect walks the same index from 0, which means m_SegmentIndex must be back at 0 before
    // the first collect.
    utility.m_Segments.push_back(segment);
    return true;
}

// ---- collect ---------------------------------------------------------------

std::vector<AnswerNumbers> Values_ParseGroups(const std::string& reply) {
    std::vector<AnswerNumbers> groups;
    const std::string text = Trim(reply, " \t\n\r");
    // An empty or blank reply gives no groups at all, so a caller must check before it takes the
    // first one.
    if (text.empty())
        return groups;
    // Empty groups are kept so that positions hold: "0,1;;0,2" gives three groups, the middle one
    // without numbers.
    for (const std::string& group : SplitKeepingEmpty(text, ';'))
        groups.emplace_back(group);
    return groups;
}

// Translates the tester's status into the reliability code of the outputs: 10 gives 1, -11 gives
// 4, -12 gives 6, -31 gives 8, and a status not listed, such as 5, gives 0. The return value is
// true for unknown statuses as well, so the reliability is what tells them apart.
bool Reliability_FromStatus(int status, int& reliability) {
    switch (status) {
        case 0:
        case 1:
        case 2:
        case 10:
        case 11:
            reliability = 1;
            break;
        case -11:
            reliability = 4;
            break;
        case -12:
            reliability = 6;
            break;
        case -1:
        case -2:
        case -13:
        case -21:
        case -31:
        case -32:
        case -33:
        case -225:
            reliability = 8;
            break;
        default:
            reliability = 0;
            break;
    }
    return true;
}

// Both ends are included and a tie keeps the lower index: for 3, 7, 7 over 0 to 2 the answer is 1.
// When last lies below first, the answer is first and no value is read.
void Index_OfMax(const std::vector<double>& values, int first, int last, int& index) {
    index = first;
    for (int i = first + 1; i <= last && i < static_cast<int>(values.size()); ++i) {
        if (values[static_cast<std::size_t>(i)] > values[static_cast<std::size_t>(index)])
            index = i;
    }
}

std::string Capture_Name(const Utility& utility, const Inputs& inputs, int month, int day, int hour,
                         int minute, int second) {
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    std::ostringstream name;
    Classic(name);
    // The bandwidth is divided as an integer, 100000 kHz giving 100M. Date and time parts are not
    // padded: 5 March, 09:07:02 ends the name with 3M5D9h7m2s.
    name << "N" << static_cast<int>(first.m_Band) << "_" << first.m_ULFrequencyMHz << "MHz_"
         << first.m_ULRBStart << "@" << first.m_ULRBNumberOf << "_"
         << Modulation_ToText(first.m_ULModulationType) << "_" << static_cast<int>(first.m_Bandwidth) / 1000
         << "M_" << first.m_ULPower << "dBm_" << utility.m_AnalyzerPort << "_" << utility.m_TcpPortText << "_"
         << month << "M" << day << "D" << hour << "h" << minute << "m" << second << "s";
    return name.str();
}

void SaveCapture(Utility& utility, const Inputs& inputs, KORA_LogServicesHelper* log, KORA_Device* device,
                 int segment, const char* label) {
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetLocalTime(&now);
    const std::string name =
        Capture_Name(utility, inputs, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    if (log != nullptr)
        log->Log("*** SaveCapture -- %s ***", name.c_str());
    // The *opc? makes the tester answer once the file is stored, and asking for the reply waits
    // for it. Left unread, that answer could be taken for the reply to the next fetch.
    std::string reply;
    Instrument_SendFormat(log, device, kCommandTimeoutMs, &reply,
                          "sys;capt:segm%d:stor '/Capture/%s_%s.iqvsa';*opc?;", segment, label, name.c_str());
}

namespace {

// One segment's fetches.
class Collector {
  public:
    // Keeps references to the caller's objects and copies none of them, so a collector must not
    // outlive the call that made it. The number is the tester's capture number, counted from 1
    // over measured segments only.
    Collector(Utility& utility, KORA_LogServicesHelper* log, KORA_Device* device, Inputs& inputs,
              EquipmentOutputs& outputs, const Segment& segment, int number)
        : m_Utility(utility),
          m_Log(log),
          m_Device(device),
          m_Inputs(inputs),
          m_Out(outputs),
          m_Segment(segment),
          m_Number(number) {}

    // False when an exchange with the tester failed (no connection, no reply in
    // time, a reply short of its numbers or with pieces that are no numbers):
    // the results are then incomplete, which is a station error, not a
    // measured value.
    bool Run() {
        // A failed step does not stop the ones after it; each fetches on its own and failures are
        // only counted, so one bad reply costs just its own results.
        if (m_Inputs.m_MeasULPower)
            Power();
        if (m_Inputs.m_MeasTxEvm || m_Inputs.m_MeasTxFreqError || m_Inputs.m_MeasTxIbe ||
            m_Inputs.m_MeasTxOrigOffset || m_Inputs.m_MeasTxSpecFlatness)
            Modulation();
        if (m_Inputs.m_MeasTxIbe)
            InBandEmission();
        if (m_Inputs.m_MeasAclr)
            Aclr();
        // Runs after Modulation, and both write m_TxQualityReliability: when the first flatness
        // fetch succeeds, its status is the one that remains.
        if (m_Inputs.m_MeasTxSpecFlatness)
            Flatness();
        if (m_Inputs.m_MeasSem)
            Sem();
        if (m_Inputs.m_MeasObw)
            Obw();
        return m_FailedExchanges == 0;
    }

  private:
    const KORA_LogServicesHelper& Log() const {
        // Gives callers a log object to refer to even when no log was passed in. It is static
        // because a reference to it is returned.
        static const KORA_LogServicesHelper none;
        return m_Log != nullptr ? *m_Log : none;
    }

    // The first group of a fetch's reply, or nothing (logged, and counted as a
    // failed exchange) when the exchange failed or the group does not hold
    // `needed` numbers.
    bool Fetch(const char* query, std::size_t needed, AnswerNumbers& values, const char* label = nullptr) {
        std::string reply;
        const std::string status = Instrument_SendFormat(m_Log, m_Device, kCommandTimeoutMs, &reply,
                                                         "5G;FETC:SEGM%d:%s\n", m_Number, query);
        if (status != kSuccess) {
            ++m_FailedExchanges;
            if (m_Log != nullptr)
                m_Log->Error(0, "Fetch of %s from segment %d failed (%s): its results are not collected",
                             query, m_Number, status.c_str());
            return false;  // what arrived may be cut short: not taken as values
        }
        // The capture is stored before the reply is examined, so it is there for diagnosis even
        // when the reply turns out too short.
        if (label != nullptr && m_Utility.m_SaveCapture)
            SaveCapture(m_Utility, m_Inputs, m_Log, m_Device, m_Number, label);
        const std::vector<AnswerNumbers> groups = Values_ParseGroups(reply);
        // With no groups the list is empty and Require fails, which also covers an empty reply.
        // The needed count includes the status at position 0.
        values = groups.empty() ? AnswerNumbers() : groups[0];
        if (values.Require(Log(), needed, std::string("Reply to ") + query))
            return true;
        ++m_FailedExchanges;
        // Numbers of a short reply are discarded so that a caller cannot pick up part of them.
        values = AnswerNumbers();
        return false;
    }

    // The status arrives as a floating-point number; saturating avoids the undefined result of
    // casting one outside the range of int. Position 0 must exist, which a successful Fetch with a
    // needed count of at least 1 ensures.
    static int Status(const AnswerNumbers& v) { return SaturatedInt32(v[0]); }
    static int Reliability(const AnswerNumbers& v) {
        int reliability = 0;
        Reliability_FromStatus(Status(v), reliability);
        return reliability;
    }

    void Power() {
        AnswerNumbers v;
        if (!Fetch("POW?", 2, v, "POW")) {
            m_Out.m_PowerMax = m_Out.m_PowerAvg = m_Out.m_PowerMin = kNotAvailable;
            return;
        }
        m_Out.m_PowerMeasCount = m_Segment.powerAverages;
        m_Out.m_PowerReliability = Reliability(v);
        // The reply holds one power value, so maximum, average and minimum are the same number.
        m_Out.m_PowerMax = m_Out.m_PowerAvg = m_Out.m_PowerMin = v[1];
    }

    void Modulation() {
        // The needed count is the highest position read plus one: frequency error reads 3, EVM 7,
        // origin offset 12. With frequency error and EVM asked for it is 8; with neither these nor
        // the origin offset, the status alone is enough.
        std::size_t needed = 1;
        if (m_Inputs.m_MeasTxFreqError)
            needed = std::max<std::size_t>(needed, 4);
        if (m_Inputs.m_MeasTxEvm)
            needed = std::max<std::size_t>(needed, 8);
        if (m_Inputs.m_MeasTxOrigOffset)
            needed = std::max<std::size_t>(needed, 13);
        AnswerNumbers v;
        if (!Fetch("TXQ?", needed, v, "TxQ")) {
            // Nothing of the reply is taken: what it was to give is not measured.
            m_Out.m_EvmData = m_Out.m_EvmDataMax = m_Out.m_EvmDmrs = m_Out.m_EvmDmrsMax = kNotAvailable;
            m_Out.m_FreqErrorAvg = m_Out.m_FreqErrorWorst = kNotAvailable;
            m_Out.m_OriginOffset = m_Out.m_TxQualitySpare = kNotAvailable;
            return;
        }
        m_Out.m_TxQualityMeasCount = m_Segment.modulationAverages;
        m_Out.m_TxQualityReliability = Reliability(v);
        if (m_Inputs.m_MeasTxEvm) {
            m_Out.m_EvmData = m_Out.m_EvmDataMax = v[5];
            m_Out.m_EvmDmrs = m_Out.m_EvmDmrsMax = v[7];
        }
        if (m_Inputs.m_MeasTxFreqError) {
            const double f = m_Inputs.m_CarrierData[0].m_ULFrequencyMHz;
            // Guards the division below. This case is logged but not counted as a failed exchange,
            // so Run can still return true.
            if (f == 0) {
                if (m_Log != nullptr)
                    m_Log->Error(0, "Uplink frequency 0 MHz: frequency error in ppm left out");
            } else {
                // Hz per MHz of the carrier is ppm.
                m_Out.m_FreqErrorAvg = m_Out.m_FreqErrorWorst = Scaled(v[3], 1.0 / f);
            }
        }
        if (m_Inputs.m_MeasTxOrigOffset)
            m_Out.m_OriginOffset = m_Out.m_TxQualitySpare = v[12];
    }

    // A resource-block answer the tester marks as none names no block.
    std::uint16_t Block(const char* query, double value) const {
        const std::uint16_t block = BlockIndex(value);
        if (block == kNoBlock && m_Log != nullptr)
            m_Log->Log("%s names no resource block (%g): the block is not measured", query, value);
        return block;
    }

    void InBandEmission() {
        AnswerNumbers v;
        const auto ok = [&](const char* query, const char* label = nullptr) {
            // The status is read only after Fetch has made sure it exists. A nonzero status leaves
            // the output as it was without counting as a failed exchange, since the tester did
            // answer.
            return Fetch(query, 2, v, label) && Status(v) == 0;
        };
        if (ok("IEM:MARG:WORS?", "Specturm"))
            m_Out.m_IbeWorstMargin = v[1];
        if (ok("IEM:MARG:WORS:RB?"))
            m_Out.m_IbeWorstRB = Block("IEM:MARG:WORS:RB?", v[1]);
        m_Out.m_IbeGeneralMargin = 0;
        if (ok("IEM:IQG:MARG:WORS?"))
            m_Out.m_IbeGeneralPower = v[1];
        if (ok("IEM:IQG:MARG:WORS:RB?"))
            m_Out.m_IbeGeneralRB = Block("IEM:IQG:MARG:WORS:RB?", v[1]);
        m_Out.m_IbeIqImagePower = 0;
        m_Out.m_IbeIqImageMargin = 0;
        m_Out.m_IbeIqImageRB = 0;
        if (ok("IEM:CLE?"))
            m_Out.m_IbeCarrierLeakageMargin = v[1];
        if (ok("IEM:CLE:MARG:WORS?"))
            m_Out.m_IbeCarrierLeakageMargin = v[1];
        m_Inputs.m_MeasTxIbeDetails = false;
    }

    void Aclr() {
        AnswerNumbers v;
        // Eleven numbers because position 10 is the highest one read below.
        if (!Fetch("ACLR:REL?", 11, v, "ACLR")) {
            for (int i = 0; i < 6; ++i)
                m_Out.m_Aclr[i] = m_Out.m_AclrWorst[i] = kNotAvailable;
            m_Out.m_AclrWorstMargin = kNotAvailable;
            return;
        }
        m_Out.m_AclrMeasCount = m_Segment.spectrumAverages;
        m_Out.m_AclrReliability = Reliability(v);
        // The tester gives the adjacent channels' levels in dBc, below the carrier.
        const double values[6] = {Negated(v[6]), Negated(v[7]), Negated(v[2]),
                                  Negated(v[4]), Negated(v[9]), Negated(v[10])};
        // Same order as values and kOffsets, from the farthest channel below the carrier to the
        // farthest above; a change to one array has to be made in all three.
        const double limits[6] = {
            m_Inputs.m_MeasTxAclrUtraNeg2LowerLimit, m_Inputs.m_MeasTxAclrUtraNeg1LowerLimit,
            m_Inputs.m_MeasTxAclrNrNegLowerLimit,    m_Inputs.m_MeasTxAclrNrPosLowerLimit,
            m_Inputs.m_MeasTxAclrUtraPos1LowerLimit, m_Inputs.m_MeasTxAclrUtraPos2LowerLimit};
        constexpr int kOffsets[6] = {-3, -2, -1, 1, 2, 3};
        double worst = 999;
        int offset = 0;
        for (int i = 0; i < 6; ++i) {
            m_Out.m_Aclr[i] = values[i];
            m_Out.m_AclrWorst[i] = values[i];
            const double margin = Difference(values[i], limits[i]);
            // A measured 45 dB against a limit of 30 leaves a margin of 15. If no channel counts
            // as worse than the starting 999, the worst margin stays 999 and the offset 0.
            if (WorseMargin(margin, worst)) {
                worst = margin;
                offset = kOffsets[i];
            }
        }
        m_Out.m_AclrWorstMargin = worst;
        m_Out.m_AclrWorstOffset = offset;
    }

    void Flatness() {
        AnswerNumbers v;
        if (Fetch("SFL:PPR?", 5, v, "SFL")) {
            m_Out.m_TxQualityReliability = Reliability(v);
            if (Status(v) == 0) {
                // The qualification is needed: inside the class the plain name finds this method,
                // not the helper that filters values above 999.
                m_Out.m_FlatnessR1 = falvo::Flatness(v[1]);
                m_Out.m_FlatnessR2 = falvo::Flatness(v[2]);
                m_Out.m_FlatnessR12 = falvo::Flatness(v[3]);
                m_Out.m_FlatnessR21 = falvo::Flatness(v[4]);
            }
        }
        if (Fetch("SFL:PEAK?", 5, v) && Status(v) == 0) {
            m_Out.m_MinPeakR1 = falvo::Flatness(v[1]);
            m_Out.m_MaxPeakR1 = falvo::Flatness(v[2]);
            m_Out.m_MinPeakR2 = falvo::Flatness(v[3]);
            m_Out.m_MaxPeakR2 = falvo::Flatness(v[4]);
        }
    }

    void Sem() {
        constexpr std::size_t kLeast = 7;  // the status and three values a side
        AnswerNumbers v;
        AnswerNumbers w;
        const bool levels = Fetch("SEM:WORS?", kLeast, v, "SEM");
        // Asks for at least as many offsets as there are levels, because the same positions index
        // both lists below. The fetch is made even when the levels failed, then with the smallest
        // count.
        const bool offsets = Fetch("SEM:WORS:FOOB?", levels ? v.size() : kLeast, w);
        if (!levels || !offsets) {
            for (KORA_SUB6_SEM_Area& area : m_Out.m_SemAreas)
                area.m_Power = area.m_Offset = kNotAvailable;
            m_Out.m_SemWorstMargin = kNotAvailable;
            return;
        }
        const int m = static_cast<int>(v.size());
        m_Out.m_SemMeasCount = m_Segment.spectrumAverages;
        m_Out.m_SemReliability = Reliability(v);
        if (m_Log != nullptr)
            m_Log->Log("[log]SME results counts: %d", m);
        std::vector<double> levelValues(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            levelValues[i] = v[i];
        // Position 0 is the status, 1 to k lie below the carrier and k + 1 to m - 1 above. With 13
        // numbers k is 6: the lower side is 1 to 6, the upper side 7 to 12, both with the farthest
        // area at the outer end.
        const int k = m / 2;
        int lower3 = 0;
        int upper3 = 0;
        // Several positions can belong to the third area, so the highest level among them stands
        // for it. With 13 numbers these are 2 to 4 below and 9 to 11 above.
        Index_OfMax(levelValues, 2, k - 2, lower3);
        Index_OfMax(levelValues, k + 3, m - 2, upper3);
        // Record areas 0..3 below the carrier and 6..9 above, nearest first.
        const int positions[8] = {k, k - 1, lower3, 1, k + 1, k + 2, upper3, m - 1};
        const int areas[8] = {0, 1, 2, 3, 6, 7, 8, 9};
        for (int a = 0; a < 8; ++a) {
            const auto i = static_cast<std::size_t>(positions[a]);
            m_Out.m_SemAreas[areas[a]].m_Power = v[i];
            m_Out.m_SemAreas[areas[a]].m_Offset = Scaled(w[i], 1.0 / kHzPerMHz);
        }
        // The first two limits are floats widened to double, so 19.2f is about 19.2000008. Writing
        // plain doubles instead would shift these margins slightly.
        const double limits[4] = {static_cast<double>(19.2f), static_cast<double>(8.2f), 11.2, 11.2};
        double worst = 999;
        int worstArea = -1;
        for (int number = 0; number < 4; ++number) {
            for (int side = 0; side < 2; ++side) {
                // Both sides share a limit per area number. For side 1 and number 2 the index is
                // 6, which is record area 8; the worst area reported is the number, 2, without its
                // side.
                const double level = m_Out.m_SemAreas[areas[side * 4 + number]].m_Power;
                // The limits are stored without their sign: a level of -30 against 19.2 leaves
                // -19.2 + 30 = 10.8.
                const double margin = Difference(-limits[number], level);
                if (WorseMargin(margin, worst)) {
                    worst = margin;
                    worstArea = number;
                }
            }
        }
        m_Out.m_SemWorstMargin = worst;
        m_Out.m_SemWorstArea = worstArea;
    }

    void Obw() {
        AnswerNumbers v;
        if (!Fetch("OBW?", 2, v, "OBW")) {
            m_Out.m_Obw = kNotAvailable;
            return;
        }
        m_Out.m_ObwMeasCount = m_Segment.spectrumAverages;
        m_Out.m_ObwReliability = Reliability(v);
        // From Hz to MHz: 98300000 becomes 98.3.
        m_Out.m_Obw = Scaled(v[1], 1.0 / kHzPerMHz);
    }

    Utility& m_Utility;
    KORA_LogServicesHelper* m_Log;
    KORA_Device* m_Device;
    Inputs& m_Inputs;
    EquipmentOutputs& m_Out;
    const Segment& m_Segment;
    int m_Number;
    // Only ever goes up during a run; Run reports success when it is still 0.
    int m_FailedExchanges = 0;
};

}  // namespace

// Called once per segment in the order of the configure calls. The first call waits for the
// sequence to end; each call then fetches the results of its own segment, if that one was
// captured.
bool SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Collect(Utility& utility, KORA_LogServicesHelper* log,
                                                           KORA_Device* device, Inputs& inputs,
                                                           EquipmentOutputs& outputs) {
    bool result = true;
    // Set by Sequence_Execute when the token is missing, or below when the wait fails. From then
    // on each call skips the tester.
    if (device->m_NoDataCollectedFlag != 0) {
        if (log != nullptr)
            log->Log("*** PRIOR ERROR: NO DATA COLLECTED ***");
    } else {
        bool collect = true;
        if (utility.m_SegmentIndex == 0) {
            utility.m_MeasuredSegmentCounter = 0;
            std::string reply;
            const std::string status =
                Instrument_Send(log, device, "*WAI;ERR:ALL?\n", &reply, kEndOfRunTimeoutMs);
            if (status != kSuccess) {
                if (log != nullptr)
                    log->Error(0, "The tester's sequence did not finish (%s): no data collected",
                               status.c_str());
                device->m_NoDataCollectedFlag = 1;
                collect = false;
                result = false;
            } else if (utility.m_SequenceTimestamps) {
                Instrument_Send(log, device, "SEQ:EXEC:TST?\n", &reply, kTimestampTimeoutMs);
            }
        }
        const auto index = static_cast<std::size_t>(utility.m_SegmentIndex);
        if (collect && index < utility.m_Segments.size() && utility.m_Segments[index].measured) {
            // Raised only for measured segments: if segments 0 and 2 of three were captured, they
            // are numbers 1 and 2 at the tester.
            const int number = ++utility.m_MeasuredSegmentCounter;
            if (!Collector(utility, log, device, inputs, outputs, utility.m_Segments[index], number).Run())
                result = false;
        }
    }
    // Advances on each path, also when nothing was collected, so the next call looks at the right
    // segment.
    ++utility.m_SegmentIndex;
    return result;
}

}  // namespace falvo
