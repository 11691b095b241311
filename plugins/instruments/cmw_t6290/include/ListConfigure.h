#pragma once
// What the start configuration and the list configuration share.

#include <string>

#include "AlgorithmState.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_LogServices.h"

namespace cmw_t6290 {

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

}  // namespace cmw_t6290
