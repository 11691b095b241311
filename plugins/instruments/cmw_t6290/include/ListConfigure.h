#pragma once
// What the start configuration and the list configuration share.

#include <string>

#include "AlgorithmState.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace cmw_t6290 {

// "ON" or "OFF", the switch texts of every command.
const char* Switch(bool on);

// The segment's modulation measurement is on: the UL power measured through
// it (not the minimum-power case), or any of frequency error, EVM, origin
// offset, in-band emission and spectral flatness. The segment is configured
// with it and collected by it: the modulation answer carries the reliability
// that every one of these results is judged with.
bool ModulationOn(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);

// The active carrier's block ("NR_CARRIER"; block 0 for an index outside 0 to 9).
const KORA_SUB6_CC_Data& ActiveBlock(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);
KORA_SUB6_CC_Data& ActiveBlock(KORA_Algorithm_Vantor_SUB6_Inputs& inputs);

// "FDD" or "TDD" for the duplex modes 0 and 1 when the tester has the NR sub-6
// option; otherwise the missing option, or the unknown mode, is logged and the
// text is `fallback`.
std::string DuplexText(const AlgorithmState& state, const KORA_LogServicesHelper& log, int duplexMode,
                       const char* fallback);

// The generator plays a waveform file: the CMW with "NR_RF_GEN_ENABLE_WAVEFORM"
// on; the T6290's path is always built (its generator sends CW).
bool WaveformPlayed(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);

// A waveform path can go into a quoted command: it holds no quote, no ';' and
// no control character (which would end the text or the command early).
bool WaveformPathSendable(const std::string& path);

// Sends the upper-side areas of an emission-mask template and keeps them in
// the state: the area count is the template's entry count; areas 1 up to half
// of it (at most the ten the state keeps) that the template holds and whose
// start and stop are not -999, each narrowed by half its measurement
// bandwidth, with the measurement bandwidth "K030" or "PC1" for area 1 (above
// or up to 40 MHz) and "M1" or "K030" for the others (1 MHz or more, or less).
void SEM_Limit_Areas_Send(AlgorithmState& state, const KORA_NR_SEM_limits_Map& limits, int firstBandwidthKhz);

}  // namespace cmw_t6290
