#pragma once
// The instrument programs of the sequence control: the preset before every
// test, and the alignment check with its bounded run.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KelpaState.h"

class KORA_Device;
class KORA_LogServicesHelper;
class KORA_PathLossManager;
struct KORA_Algorithm_Vantor_SUB6_Inputs;
struct KORA_Algorithm_Vantor_SUB6_Internals;
struct KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

namespace kelpa {

// The error queue read; each entry logged as "SCPI Error [%s],%s, %d " with
// the caller and line. True when it was empty.
bool CheckScpiErrors(KORA_LogServicesHelper& log, const char* caller, int line);
// "*OPC?" (5 s), "OPC Error %s, %d " when it did not answer 1, then
// CheckScpiErrors. True when both passed.
bool CheckOpc(KORA_LogServicesHelper& log, const char* caller, int line);
// "*RST;*CLS", text results from now on, and CheckOpc.
bool Reset(KORA_LogServicesHelper& log);

// A text from the station's configuration that goes into a tester command or
// a file path (an RF port, a waveform name): refused when it holds a path
// separator, "..", a quote, ';' or a control character, or is empty.
bool SafeInstrumentText(std::string_view text);
// The RF port identifier of the device configuration, "UNKNOWN" when it has
// none (the equipment layer logs that).
std::string GetRfPortText(KORA_Device* device, KORA_LogServicesHelper& log);

// Device clear, "*CLS", "*RST" unless inhibited, the binary result format, the
// list trigger settings, all correction sets deleted, the model's input line
// (the multiport adapter's list mode on the KX3517C, attenuation 6 dB on the
// models without one, nothing on the Tarso), then "*OPC?" (5 s): true when it
// answered 1.
bool Preset(bool inhibit);

struct AlignmentState {
    int secondsSinceAlignment = 0;
    double temperatureThen = 0.0;
    double temperatureNow = 0.0;
};
AlignmentState AlignmentStateQuery();

// The alignment, bounded: the Tarso's calibration poll stops after
// kMaxCalibrationPolls answers, the other models' completion query after
// kMaxAlignmentRepeats waits of 25 s. `bounded` is set when a bound was
// reached (the alignment did not finish). Both end at once when the
// connection to the tester is lost. True only for a passed "CAL:ALL?".
inline constexpr int kMaxCalibrationPolls = 1200;
inline constexpr int kMaxAlignmentRepeats = 48;  // 20 minutes
bool AlignmentRun(double waitSeconds, bool& bounded);

// The alignment check of the sequence control's Configure: empty when the
// alignment is done for this handle or within the model's limits; otherwise
// the reason, the run made and its duration (" [%.1fs]"), and " (not
// finished)" when the run reached its bound.
std::string CheckAlignment();

// ---- ports, correction sets, list uploads, waveforms ---------------------

// The routing line of the current model for one RF port text used as input
// and output: the KX3517C's multiport adapter (output bitmap 2 to the power of
// the port's last digit), the KX2861A's fixed ports, the others' feed.
std::string RfPortRoutingCommand(const std::string& port);
// The routing line sent; a port text SafeInstrumentText refuses is reported
// as an error and nothing is sent (false).
bool RouteRfPorts(KORA_LogServicesHelper& log, const std::string& port);

// One loss point on each side for a new output frequency; none when the
// output side already holds a point within 0.01 MHz.
void AddPathLossPoints(State& state, KORA_PathLossManager* manager, const char* outputConfiguration,
                       const char* inputConfiguration, std::uint32_t outputPath, std::uint32_t inputPath,
                       double outputMHz, double inputMHz);

using LossPoints = std::vector<std::pair<double, double>>;  // (MHz, dB)
struct CorrectionCommands {
    std::vector<std::string> commands;  // in sending order, each ended by a line feed
    std::size_t pointsLeftOut = 0;      // points past a set's 2048 characters of data
};
inline constexpr std::size_t kMaxCorrectionData = 2048;
// The correction-set commands of one test: one set on the port for both
// directions (input-side points first), or, with separate ports (the
// KX2861A), set 1 on the input and set 2 on the output; the MPAD forms on the
// KX3517C; "CORR:CSET:ALL 1" last. A set without points gets no data command.
CorrectionCommands CorrectionSetCommands(bool multiportAdapter, const std::string& inputPort,
                                         const std::string& outputPort, const LossPoints& inputPoints,
                                         const LossPoints& outputPoints);
void PathLoss_Table_Create(KORA_LogServicesHelper& log, KORA_Device* device, State& state);

// "MEM:DATA '<file>', #<d><length><text>" as one write.
std::string ListFileCommand(const char* file, const std::string& text);
void WriteAnalyzerSequence(KORA_LogServicesHelper& log, State& state);
void WriteSourceSequence(KORA_LogServicesHelper& log, State& state);
void InitSourceSequence(KORA_LogServicesHelper& log);
void InitAnalyzerSequence(KORA_LogServicesHelper& log, State& state);
void InitAnalyzerFreeRunSequence(KORA_LogServicesHelper& log);

// Where the waveform files lie on the host (Windows form, ending in '\').
std::string WaveformFolder();
// The table's waveform of bandwidth key 1..7 (20, 40, 50, 60, 80, 90, 100 MHz).
const std::array<const char*, 7>& WaveformTable();
std::string DownloadWaveformIfNeeded(const std::string& name);
bool EnsureArbWaveform(const std::string& name, std::string& message);
// The explicit waveform when given, else the table's; a name SafeInstrumentText
// refuses is an error (false, nothing sent).
bool SelectStartWaveform(KORA_LogServicesHelper& log, const std::string& explicitName,
                         const std::string& tableName);

// What the one-time preparation found.
struct Preparation {
    bool identityValid = false;
    std::string optionIdentifier;  // key 1; empty on the Verlo models
    bool optionPresent = false;    // "KW2034A-D24" in the option list
};
Preparation& Prepared();
void PrepareInstrument();
void LogDeviceOption(KORA_LogServicesHelper& log);

// ---- preset and presequence programs --------------------------------------

// The uplink band edges in MHz; false for a band outside the table.
bool BandEdges(int band, double& low, double& high);
struct AnalysisGrid {
    int bandwidthMHz = 20;
    int resourceBlocks = 51;
    bool known = false;
};
AnalysisGrid BandwidthGrid(int bandwidthKHz, int spacingKHz);
// A null `window` leaves out the EVM frequency window (a band outside the
// table).
void ConfigureNr5gAnalysis(int bandwidthMHz, int spacingKHz, int resourceBlocks, bool transformPrecoding,
                           const std::pair<double, double>* window);
void SetAutoRangeLevel(const char* rule, double snr, double ppm);
void AddFreeRunAcquisition(double durationMs, const std::string& standard, const std::string& band,
                           double frequencyMHz, double referenceLevel, double offsetMs, double intervalMs,
                           std::uint32_t bitmap, double expectedPower);
// The frequency offset in ppb of an error in Hz at an uplink carrier of whole
// MHz: (-hz x 1000) / MHz; 0 for a carrier of 0 MHz.
std::int32_t OffsetPpb(std::int32_t offsetHz, std::uint32_t carrierMHz);
bool Init_Presequence(State& state, KORA_LogServicesHelper& log, KORA_Algorithm_Vantor_SUB6_Inputs& inputs,
                      KORA_Algorithm_Vantor_SUB6_Internals* internals, const std::string& port,
                      KORA_Device* device);
bool Init_Presequence_ListMode(State& state, KORA_LogServicesHelper& log,
                               KORA_Algorithm_Vantor_SUB6_Inputs& inputs,
                               KORA_Algorithm_Vantor_SUB6_Internals* internals, const std::string& port,
                               KORA_Device* device, int mode, std::uint32_t durationMs);

// ---- list-mode configuration ----------------------------------------------

void AddAcquisition(bool measure, std::uint32_t number, double durationMs, const std::string& standard,
                    const std::string& band, double frequencyMHz, double peakPower, double triggerLevel,
                    double triggerDelay, const std::string& integrationType);
bool Start_Configure(State& state, KORA_LogServicesHelper& log, KORA_Algorithm_Vantor_SUB6_Inputs& inputs);
bool Measure_Configure(State& state, KORA_LogServicesHelper& log, KORA_Device* device,
                       KORA_Algorithm_Vantor_SUB6_Inputs* inputs, KORA_PathLossManager* manager,
                       std::uint32_t powerCount, std::uint32_t modulationCount, std::uint32_t maskCount,
                       std::uint32_t analysisCount);

// ---- result collection ----------------------------------------------------

// The tester's reliability flags as the framework's reliability value.
bool ReliabilityToKora(KORA_LogServicesHelper& log, std::int32_t flags, std::int32_t& reliability);
// The in-band emission summary of an acquisition: A = r1, B = r2, C = r6,
// D = r5, E = r9, F = r8, G = r11 of its answer. An answer that does not hold
// them (logged) leaves every value not measured (-999).
struct UlBwpSummary {
    double a = -999.0, d = -999.0, f = -999.0, g = -999.0;
    double b = -999.0, c = -999.0, e = -999.0;  // resource blocks
};
inline constexpr std::size_t kUlBwpSummaryValues = 12;
UlBwpSummary QueryUlBwpSummary(KORA_LogServicesHelper& log, std::uint32_t acquisition);
// The DMRS EVM, both values the answer's first number; -999 (logged) when it
// holds none.
std::pair<double, double> QueryDmrsEvm(KORA_LogServicesHelper& log, std::uint32_t acquisition);
inline constexpr std::size_t kMinSemValues = 62;
inline constexpr std::size_t kMinAclrValues = 74;
// Fills the first equipment-output record from the fetched list; a list that
// did not end leaves it as it was ("PRIOR ERROR"). An acquisition the answer
// does not hold is a range error (the caller catches it).
bool Measure_Collect(State& state, KORA_LogServicesHelper& log, KORA_Device* device,
                     KORA_Algorithm_Vantor_SUB6_Inputs& inputs,
                     KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& outputs, std::uint32_t powerCount,
                     std::uint32_t modulationCount, std::uint32_t maskCount);

}  // namespace kelpa
