#pragma once
// The algorithm library's own converters of NR attribute values, in the host
// engine's form (value text, target). Each writes the Inputs record the engine
// was given (target.record); a refused value throws KORA_Exception with code 0
// and a message of at most 79 characters, after writing the marker its row
// names (or leaving the field as it was). Value texts are compared exactly and
// case-sensitively. The number form of a value is the decimal integer it
// starts with (blanks and a sign allowed, trailing text ignored) when that
// fits 32 bits.

#include "KORA_AttributeEngine.h"

namespace kora::algorithm {

// Texts bounded by their field: a value that would not fit with its
// terminator is refused, the field unchanged.
void Parse_PathLabel(const char* value, const KORA_AttributeTarget& target);
void Parse_WaveformFile(const char* value, const KORA_AttributeTarget& target);

// A band number or label; a number the band tables hold no NR FR1 band of is
// refused, the band unchanged.
void Parse_Band(const char* value, const KORA_AttributeTarget& target);
void Parse_SubBandId(const char* value, const KORA_AttributeTarget& target);
void Parse_SubBandULChannelRange(const char* value, const KORA_AttributeTarget& target);
void Parse_OptChannel(const char* value, const KORA_AttributeTarget& target);
void Parse_ChannelBandwidth(const char* value, const KORA_AttributeTarget& target);
void Parse_SubCarrierSpacing(const char* value, const KORA_AttributeTarget& target);
void Parse_ULModulationType(const char* value, const KORA_AttributeTarget& target);
void Parse_DLModulationType(const char* value, const KORA_AttributeTarget& target);
void Parse_TxWaveformType(const char* value, const KORA_AttributeTarget& target);
void Parse_TxDutyCycle(const char* value, const KORA_AttributeTarget& target);
void Parse_InitMode(const char* value, const KORA_AttributeTarget& target);
void Parse_IntraSccPosition(const char* value, const KORA_AttributeTarget& target);
void Parse_ULPowerClassOverride(const char* value, const KORA_AttributeTarget& target);
void Parse_NSValue(const char* value, const KORA_AttributeTarget& target);
void Parse_OfdmType(const char* value, const KORA_AttributeTarget& target);
void Parse_RBAllocation(const char* value, const KORA_AttributeTarget& target);
void Parse_Carrier(const char* value, const KORA_AttributeTarget& target);
void Parse_IntraAssocCarrier(const char* value, const KORA_AttributeTarget& target);
void Parse_CAType(const char* value, const KORA_AttributeTarget& target);
// A number of carriers 1 to 10 (any other number is refused, the field
// unchanged), or a text as NR_CA_TYPE takes it.
void Parse_NumDLCarriers(const char* value, const KORA_AttributeTarget& target);
void Parse_NumULCarriers(const char* value, const KORA_AttributeTarget& target);
void Parse_SelectedRxChainList(const char* value, const KORA_AttributeTarget& target);
void Parse_TuneRxChainList(const char* value, const KORA_AttributeTarget& target);
void Parse_TuneNumRxChain(const char* value, const KORA_AttributeTarget& target);

}  // namespace kora::algorithm
