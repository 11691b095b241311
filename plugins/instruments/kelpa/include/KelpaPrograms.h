#pragma once
// The instrument programs of the sequence control: the preset before every
// test, and the alignment check with its bounded run.

#include <string>
#include <string_view>

class KORA_Device;
class KORA_LogServicesHelper;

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
// reached (the alignment did not finish). True only for a passed "CAL:ALL?".
inline constexpr int kMaxCalibrationPolls = 1200;
inline constexpr int kMaxAlignmentRepeats = 48;  // 20 minutes
bool AlignmentRun(double waitSeconds, bool& bounded);

// The alignment check of the sequence control's Configure: empty when the
// alignment is done for this handle or within the model's limits; otherwise
// the reason, the run made and its duration (" [%.1fs]"), and " (not
// finished)" when the run reached its bound.
std::string CheckAlignment();

}  // namespace kelpa
