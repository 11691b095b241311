#pragma once
// The tester's vocabulary and the parts of the list commands that differ in
// form between the CMW and the T6290 (the model table picks one of each
// pair): bandwidth, modulation and spacing mnemonics, the CMW's level floor,
// the reliability codes of fetched results, waveform file names, and the
// segment set-up and power-switch commands of the multi-evaluation list.

#include <string>

#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace cmw_t6290 {

// ---- mnemonics ----------------------------------------------------------

// Capacity, terminator included, of a mnemonic text.
inline constexpr std::size_t kMnemonicSize = 5;

// "B005" .. "B100" for the channel bandwidths in kHz; any other bandwidth (30
// MHz too) leaves `out` as it was.
void Bandwidth_Enum_to_String(int bandwidthKhz, char* out);
// "QPSK", "Q16", "Q64", "Q256" for 0 to 3, and the model's text for 4 (CMW
// "BPSK"); any other value leaves `out` as it was.
void Modulation_Enum_to_String(int modulation, char* out);
// The CMW's lowest expected power of a segment of the bandwidth (dBm).
double Bandwidth_Enum_to_Level_Floor(int bandwidthKhz);
// "S15K", "S30K", "S60K" for the spacings 0, 1, 2; "" otherwise.
const char* SpacingText(int spacing);
// The bandwidth in MHz as the emission-mask area commands name it ("5" ..
// "100"); "" for any other bandwidth (30 MHz too).
const char* SemBandwidthText(int bandwidthKhz);
// The library waveform file of the bandwidth; "" when there is none (25 MHz).
const char* WaveformFileName(int bandwidthKhz);

// ---- reliability --------------------------------------------------------

// A number of a fetched answer as a whole number (a code, an index),
// truncated toward zero; -999 (not available) for a number no 32-bit integer
// holds (an infinity, a NaN, or beyond the range), which would otherwise be
// undefined to convert.
int TesterCode(double value);

// The system's reliability of a tester code (0 OK, 2 buffer overflow, 3
// overdriven, 4 underdriven, 6 trigger time-out, 7 acquisition error, 8 sync
// error; UNKNOWN otherwise). True always.
bool ReliabilityIndicator_Convert(const KORA_LogServicesHelper& log, int testerCode,
                                  KORA_EQUIP_MEAS_RELIABILITY_TYPE& value);
// The overall code 2 or 6 of a fetched result wins; otherwise the segment's.
bool ReliabilityIndicator_Select(const KORA_LogServicesHelper& log, int overallCode, int segmentCode,
                                 KORA_EQUIP_MEAS_RELIABILITY_TYPE& value);

// ---- the minimum-power case ---------------------------------------------

// The segment measures the handset's minimum output power: the UL power
// measurement is on and the configured UL power lies less than 0.0001 dB
// above the lower power limit. Decides both what the tester measures and what
// is collected.
bool MinimumPowerCase(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);

// ---- segment set-up, per model ------------------------------------------

// The values of one segment's set-up commands.
struct SegmentSet {
    int segment;
    int durationMs;
    double expectedLevelDbm;
    std::string duplex, band, ns, spacing, bandwidth, dftPrecoding, retrigger, modulation;
    double ulFrequencyMHz;
    int rbCount, rbStart;
    int activeRbCount;  // the active carrier's, for the CMW's DMRS value
    bool firmware38;
};
// T6290: the 12-value SET and PUSC.
std::string T6290SegmentSetPart(const SegmentSet& set);
// CMW: the 13-value SET (NS last) and PUSC with the DMRS value, or the
// firmware-3.8 commands.
std::string CmwSegmentSetPart(const SegmentSet& set);

// The power switch of a segment: T6290 "PMON", CMW "POW" with the count.
std::string T6290SegmentPowerPart(int segment, int count, bool minimumPower);
std::string CmwSegmentPowerPart(int segment, int count, bool minimumPower);

// The expected-level floor: the T6290's fixed -40 dBm, the CMW's by bandwidth.
double T6290LevelFloor(int bandwidthKhz);

// The generator's CW of a segment after the handset's transmitter started:
// offset (kHz) and level (dBm). T6290: 100 kHz, -85 dBm; CMW: the inputs'
// "NR_RX_FREQ_ERR_CW_OFFSET_KHZ" and "NR_RX_FREQ_ERR_CW_DL_LEVEL".
struct CwSetting {
    double offsetKhz;
    double levelDbm;
};
CwSetting T6290TxStartedCw(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);
CwSetting CmwTxStartedCw(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);

}  // namespace cmw_t6290
