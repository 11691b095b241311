#pragma once
// The Falvo test programs the algorithms run: the Start configure (generator
// set-up and waveform check), the Init pre-sequence (frequency-offset
// compute), the Measure configure (one segment of the sequence) and the
// Measure collect (one segment's results), with the number and text rules
// they share.

#include <sstream>
#include <string>
#include <vector>

#include "AnswerNumbers.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"

class KORA_Device;
class KORA_LogServicesHelper;
class KORA_PathLossManager;
class KORA_Device_Brenwick_Falvo_Algorithm_Utility;

namespace falvo {

using Utility = ::KORA_Device_Brenwick_Falvo_Algorithm_Utility;
using Inputs = ::KORA_Algorithm_Vantor_SUB6_Inputs;
using Internals = ::KORA_Algorithm_Vantor_SUB6_Internals;
using EquipmentOutputs = ::KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

// The analyzer sample rate of every capture, as sent after "SRAT ".
inline constexpr const char* kSampleRate = "240e6";
// Segments the tester's sequence holds.
inline constexpr int kMaxSegments = 3000;

// The uplink waveform stored under "/user/" for a channel bandwidth (kHz).
const char* Waveform_NameForBandwidth(int bandwidthKHz);
// "QPSK", "16QAM", "64QAM", "256QAM" for 0..3, else "AUTO".
const char* Modulation_ToText(int modulation);
// The analyzer reference level of the capture before a test.
double ReferenceLevel_Presequence(const Utility& utility, const Inputs& inputs);
// The waveform headroom: 12 dB for CP-OFDM, 10 dB otherwise.
double WaveformHeadroom(const KORA_SUB6_CC_Data& carrier);

// The NR analysis settings from the frame type to the tracking switches, the
// power-compensation switch with "CC1" or "cc1".
void AppendNrAnalysis(std::ostringstream& text, const KORA_SUB6_CC_Data& first,
                      bool upperCasePowerCompensation);

// Whether the loaded waveform's name holds `expected` (any letter case).
bool Waveform_Check(KORA_LogServicesHelper* log, KORA_Device* device, const std::string& expected);
// Level limits, reset, generator set-up and the waveform check. False when the
// token was not obtained (nothing that changes the tester is sent) or the
// waveform is not the expected one.
bool SUB6_Device_Brenwick_Falvo_Algorithms_Start_Configure(Utility& utility, KORA_LogServicesHelper* log,
                                                           KORA_Device* device, Inputs& inputs, int modeField,
                                                           bool rxTrigger);
// Captures once and stores the handset's frequency offset (Hz, ppb) in the
// internals. False for a failed reset or a non-zero result status.
bool SUB6_Device_Brenwick_Falvo_Algorithms_Init_Presequence(Utility& utility, KORA_LogServicesHelper* log,
                                                            KORA_Device* device, const Inputs& inputs,
                                                            Internals& internals);

// One Measure step's segment appended to the sequence, the immediate set-up
// sent (only while the token is held), the loss points recorded and the
// tables reloaded. True.
bool SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Configure(Utility& utility, KORA_LogServicesHelper* log,
                                                             KORA_Device* device, Inputs& inputs,
                                                             KORA_PathLossManager* manager,
                                                             unsigned firstCount, bool rxTrigger,
                                                             bool rxFreqErrorFlag);
// One Measure step's results fetched into `outputs`. False only when the
// first collect's wait for the end of the run failed (the no-data byte is then
// set and the following collects skip).
bool SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Collect(Utility& utility, KORA_LogServicesHelper* log,
                                                           KORA_Device* device, Inputs& inputs,
                                                           EquipmentOutputs& outputs);

// A reply as groups (at ';') of numbers (at ','), ends trimmed, each number
// read whole in the C locale; a piece that is no number is -999 and makes its
// group garbled (kora::instrument::AnswerNumbers).
std::vector<kora::instrument::AnswerNumbers> Values_ParseGroups(const std::string& reply);
// The reliability of a result status; always true.
bool Reliability_FromStatus(int status, int& reliability);
// The index of the largest of values[first..last], the first of equals; the
// first index when last is not above first.
void Index_OfMax(const std::vector<double>& values, int first, int last, int& index);
// The capture name of a segment (without folder, label and extension), at
// the given local time.
std::string Capture_Name(const Utility& utility, const Inputs& inputs, int month, int day, int hour,
                         int minute, int second);
// Stores segment n's capture on the tester under the label and the name.
void SaveCapture(Utility& utility, const Inputs& inputs, KORA_LogServicesHelper* log, KORA_Device* device,
                 int segment, const char* label);

}  // namespace falvo
