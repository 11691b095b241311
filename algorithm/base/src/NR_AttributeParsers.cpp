#include "NR_AttributeParsers.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "AttributeText.h"
#include "BandHelper.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Exception.h"
#include "KORA_StringHelper.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace kora::algorithm {

namespace {

using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;
using FM = KORA_Utility_Vantor_Frequency_Manager;

Inputs& Record(const KORA_AttributeTarget& target) {
    return *static_cast<Inputs*>(target.record);
}

struct TextValue {
    const char* text;
    std::int32_t value;
};

// The value of the first text of the table equal to the value text.
template <std::size_t N>
bool FromText(const char* value, const TextValue (&table)[N], std::int32_t& out) {
    for (const TextValue& entry : table) {
        if (KORA_StringHelper::StrCmp(value, entry.text)) {
            out = entry.value;
            return true;
        }
    }
    return false;
}

// The number form, else the text form of the table.
template <std::size_t N>
bool NumberOrText(const char* value, const TextValue (&table)[N], std::int32_t& out) {
    return NumberForm(value, out) || FromText(value, table, out);
}

// The table's value of the text into the field. A text the table does not
// hold writes the row's marker, when it has one, and is refused with the
// message prefix, value, suffix; with numberFirst a value in the number form
// is taken as it is.
template <class Field, std::size_t N>
void SetFromTable(const char* value, const TextValue (&table)[N], Field& field,
                  const std::type_identity_t<Field>* marker, const char* prefix, const char* suffix,
                  bool numberFirst = false) {
    std::int32_t found = 0;
    if (!(numberFirst ? NumberOrText(value, table, found) : FromText(value, table, found))) {
        if (marker != nullptr) {
            field = *marker;
        }
        RefuseValue(prefix, value, suffix);
    }
    field = static_cast<Field>(found);
}

void CopyBoundedText(const char* name, const char* value, const KORA_AttributeTarget& target) {
    const std::size_t length = std::strlen(value);
    if (length >= target.fieldSize) {
        const std::string prefix = std::string("Invalid ") + name + " (";
        const std::string suffix = "): longer than " + std::to_string(target.fieldSize - 1) + " characters";
        RefuseValue(prefix.c_str(), value, suffix.c_str());
    }
    KORA_StringHelper::StrCpy(static_cast<char*>(target.field), value, target.fieldSize);
}

constexpr TextValue kSubBands[] = {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}, {"E", 4}, {"FULL", 5}};

constexpr TextValue kBandwidths[] = {{"5", 5000},   {"10", 10000}, {"15", 15000}, {"20", 20000},
                                     {"25", 25000}, {"30", 30000}, {"40", 40000}, {"50", 50000},
                                     {"60", 60000}, {"80", 80000}, {"90", 90000}, {"100", 100000}};

constexpr TextValue kSpacings[] = {{"15", 0}, {"30", 1}, {"60", 2}};

constexpr TextValue kModulations[] = {
    {"QPSK", 0}, {"16-QAM", 1}, {"64-QAM", 2}, {"256-QAM", 3}, {"PI/2-BPSK", 4}};

constexpr TextValue kWaveforms[] = {{"CW", 1}, {"CW_OFFSET", 2}, {"NR5G", 7}, {"PUSCH", 10}};

constexpr TextValue kInitModes[] = {{"NONE", 1},
                                    {"SET_VALUE", 1},
                                    {"FREQ_OFFSET_SETUP", 2},
                                    {"FREQ_OFFSET_COMPUTE", 3},
                                    {"FREQ_OFFSET_SET_MOBILE", 4},
                                    {"FREQ_OFFSET_SET_EQUIP", 5}};

constexpr TextValue kSccPositions[] = {{"HIGH", 0}, {"LOW", 1}};

constexpr TextValue kNetworkSignalling[] = {
    {"NS_01", 1},     {"NS_03", 3},  {"NS_03U", 1003}, {"NS_04", 4},     {"NS_05", 5},
    {"NS_05U", 1005}, {"NS_06", 6},  {"NS_08", 8},     {"NS_08U", 1008}, {"NS_10", 10},
    {"NS_17", 17},    {"NS_18", 18}, {"NS_35", 35},    {"NS_37", 37},    {"NS_38", 38},
    {"NS_39", 39},    {"NS_40", 40}, {"NS_41", 41},    {"NS_42", 42},    {"NS_100", 100}};

constexpr TextValue kOfdmTypes[] = {{"CP", 2}, {"CP-OFDM", 2}, {"DFTs", 3}, {"DFT-S-OFDM", 3}};

constexpr TextValue kRBAllocations[] = {
    {"MANUAL", 0},           {"EDGE_FULL_LEFT", 1}, {"EDGE_FULL_RIGHT", 2}, {"EDGE_1RB_LEFT", 3},
    {"OUTER_1RB_LEFT", 3},   {"EDGE_1RB_RIGHT", 4}, {"OUTER_1RB_RIGHT", 4}, {"OUTER_FULL", 5},
    {"INNER_FULL", 6},       {"INNER_1RB_LEFT", 7}, {"INNER_1RB_RIGHT", 8}, {"INNER_16RB_LEFT", 9},
    {"INNER_16RB_RIGHT", 10}};

constexpr TextValue kCarriers[] = {{"PCC", 0},  {"SCC1", 1}, {"SCC2", 2}, {"SCC3", 3}, {"SCC4", 4},
                                   {"SCC5", 5}, {"SCC6", 6}, {"SCC7", 7}, {"SCC8", 8}, {"SCC9", 9}};

// The pieces of a carrier-aggregation text that set the downlink type.
constexpr TextValue kDownlinkCA[] = {{"DLPCC", 0}, {"2DLCA", 1}, {"SCC", 1},   {"3DLCA", 2},
                                     {"4DLCA", 3}, {"5DLCA", 4}, {"6DLCA", 5}, {"7DLCA", 6},
                                     {"8DLCA", 7}, {"9DLCA", 8}, {"10DLCA", 9}};
// The pieces that set the uplink type; alone, one of two or three uplink
// carriers also sets as many downlink carriers.
constexpr TextValue kUplinkCA[] = {{"ULPCC", 0}, {"2ULCA", 1}, {"3ULCA", 2}};

// A carrier index 0 to 9, from "PCC", "SCC1" ... "SCC9" or a number; a number
// outside 0 to 9 names no carrier block and is refused like any other text.
std::int32_t CarrierIndex(const char* value) {
    std::int32_t index = -1;
    if (NumberForm(value, index)) {
        if (index >= 0 && index <= 9) {
            return index;
        }
    } else if (FromText(value, kCarriers, index)) {
        return index;
    }
    RefuseValue("Invalid NR Active Carrier Type (", value, ")");
}

// One or two comma-separated pieces, each in order; a piece that names nothing
// is refused after the pieces before it took effect.
void ApplyCAText(Inputs& in, const char* value) {
    const std::vector<std::string> pieces = SplitString(value, ",");
    if (pieces.size() != 1 && pieces.size() != 2) {
        throw KORA_Exception("Invalid NR5G CA type input: Input only allows 1 or 2 arguments comma separated",
                             0);
    }
    const bool only = pieces.size() == 1;
    for (const std::string& piece : pieces) {
        std::int32_t type = 0;
        if (FromText(piece.c_str(), kDownlinkCA, type)) {
            in.m_DLCAType = static_cast<KORA_NR_CA_TYPE>(type);
        } else if (FromText(piece.c_str(), kUplinkCA, type)) {
            in.m_ULCAType = static_cast<KORA_NR_UL_CA_TYPE>(type);
            if (only && type > 0) {
                in.m_DLCAType = static_cast<KORA_NR_CA_TYPE>(type);
            }
        } else {
            RefuseValue("Invalid NR CA Type (", value, ")");
        }
    }
}

// A number of carriers, 1 to 10 (a primary and at most nine secondaries),
// stored as the highest carrier index; a text as "NR_CA_TYPE" takes it. Any
// other number is refused, the field unchanged: it would name carriers the
// record has no block for and push test numbers past their range.
constexpr std::int32_t kMostCarriers = 10;
template <class Type>
void ApplyCarrierCount(const char* name, Inputs& in, const char* value, Type& type) {
    std::int32_t count = 0;
    if (NumberForm(value, count)) {
        if (count < 1 || count > kMostCarriers) {
            const std::string prefix = std::string("Invalid ") + name + " (";
            RefuseValue(prefix.c_str(), value, "). Valid Options: 1 to 10");
        }
        type = static_cast<Type>(count - 1);
        return;
    }
    ApplyCAText(in, value);
}

// Whether the band helper has channels of the NR FR1 band n: a band it has no
// table for cannot be placed, tuned or judged.
bool KnownBand(std::int32_t band) {
    constexpr std::int32_t kFirstNrBandType = 1499;  // band type of n is 1499 + n
    constexpr std::int32_t kLastFr1Band = 95;
    if (band < 1 || band > kLastFr1Band) {
        return false;
    }
    const std::int32_t bandType = kFirstNrBandType + band;
    if (CBandHelper::BandTypeToTechnology(bandType) != CBandHelper::TECHNOLOGY_NR5G_SUB6) {
        return false;
    }
    CBandHelper::LoadChannelDefinitions();
    const CBandHelper* channels = CBandHelper::m_pInstance.load();
    return channels != nullptr && (channels->m_ChannelRanges.count(bandType) != 0 ||
                                   channels->m_ULChannelDefinitions.count(bandType) != 0 ||
                                   channels->m_DLChannelDefinitions.count(bandType) != 0);
}

// Bit n for each piece's leading integer n; a piece that is no number counts as
// 0, and one outside 0 to 15 names no chain and is left out.
std::uint16_t ChainMask(const char* value) {
    std::uint16_t mask = 0;
    for (const std::string& piece : SplitString(value, ",")) {
        const std::int64_t chain = LeadingDecimal(piece.c_str());
        if (chain >= 0 && chain <= 15) {
            mask = static_cast<std::uint16_t>(mask | (1u << chain));
        }
    }
    return mask;
}

void ParseModulation(const char* value, std::int32_t& field) {
    SetFromTable(value, kModulations, field, nullptr, "Invalid NR5G Modulation Type (", ")");
}

}  // namespace

void Parse_PathLabel(const char* value, const KORA_AttributeTarget& target) {
    CopyBoundedText("NR_PATH_LABEL", value, target);
}

void Parse_WaveformFile(const char* value, const KORA_AttributeTarget& target) {
    CopyBoundedText("NR_RF_GEN_WAVEFORM_FILE", value, target);
}

void Parse_Band(const char* value, const KORA_AttributeTarget& target) {
    Inputs& in = Record(target);
    // Without a logger a label that names no band throws, the band left at 87.
    const KORA_NR_Band_TYPE former = in.m_Band;
    FM::KORA_UTIL_NR_Band_Label_to_KORA_Enum(nullptr, &in.m_Band, value);
    if (!KnownBand(in.m_Band)) {
        // A number no band table holds is refused, the band unchanged.
        in.m_Band = former;
        RefuseValue("Invalid NR_BAND (", value, "): no NR FR1 band of the band tables");
    }
    in.m_DuplexMode = FM::KORA_UTIL_NR_Band_to_DuplexingMode(in.m_Band);
    in.m_SubBandId = KORA_NR_SUB_BAND_FULL;
    in.m_SubBandULChannelRangeSet = false;
}

void Parse_SubBandId(const char* value, const KORA_AttributeTarget& target) {
    SetFromTable(value, kSubBands, Record(target).m_SubBandId, nullptr, "Invalid NR_SUB_BAND_ID (",
                 "). Supported Values: A/B/C/D/E/FULL");
}

void Parse_SubBandULChannelRange(const char* value, const KORA_AttributeTarget& target) {
    Inputs& in = Record(target);
    const std::vector<std::string> pieces = SplitString(value, ",");
    if (pieces.size() < 2) {
        in.m_SubBandULChannelRangeSet = false;
        throw std::out_of_range(Format_ExceptionText("Invalid NR_SUB_BAND_UL_CHANNEL_RANGE (", value,
                                                     "): two channels expected"));
    }
    in.m_SubBandULChannelLow = static_cast<std::uint32_t>(LeadingDecimal(pieces[0].c_str()));
    in.m_SubBandULChannelHigh = static_cast<std::uint32_t>(LeadingDecimal(pieces[1].c_str()));
    in.m_SubBandULChannelRangeSet = true;
}

void Parse_OptChannel(const char* value, const KORA_AttributeTarget& target) {
    Inputs& in = Record(target);
    std::int32_t channel = 0;
    if (NumberForm(value, channel)) {
        in.m_PointAChannel = static_cast<std::uint32_t>(channel);
        in.m_ChannelRange = CHANNEL_RANGE_NONE;
        return;
    }
    // A text that names no range writes 4 and throws.
    FM::KORA_UTIL_ChannelRange_to_Enum(&in.m_ChannelRange, value);
}

void Parse_ChannelBandwidth(const char* value, const KORA_AttributeTarget& target) {
    constexpr auto kMarker = static_cast<NR5G_Bandwidth>(400001);
    SetFromTable(value, kBandwidths, Record(target).m_Bandwidth, &kMarker, "Invalid NR_CH_BANDWIDTH (", ")");
}

void Parse_SubCarrierSpacing(const char* value, const KORA_AttributeTarget& target) {
    constexpr auto kMarker = static_cast<NR5G_SCS>(5);
    SetFromTable(value, kSpacings, Record(target).m_SubCarrierSpacing, &kMarker,
                 "Invalid NR_SUB_CARRIER_SPACING (", ")");
}

void Parse_ULModulationType(const char* value, const KORA_AttributeTarget& target) {
    ParseModulation(value, Record(target).m_ULModulationType);
}

void Parse_DLModulationType(const char* value, const KORA_AttributeTarget& target) {
    ParseModulation(value, Record(target).m_DLModulationType);
}

void Parse_TxWaveformType(const char* value, const KORA_AttributeTarget& target) {
    constexpr std::int32_t kMarker = 999;
    SetFromTable(value, kWaveforms, Record(target).m_TxWaveformType, &kMarker, "Invalid NR Waveform Type (",
                 ")");
}

void Parse_TxDutyCycle(const char* value, const KORA_AttributeTarget& target) {
    Inputs& in = Record(target);
    in.m_TxDutyCycleContinuous = 1;
    in.m_TxDutyCyclePattern = 10;
    struct DutyCycle {
        const char* text;
        std::int32_t continuous;
        std::int32_t pattern;
    };
    constexpr DutyCycle kDutyCycles[] = {
        {"50", 0, 0}, {"20", 0, 1}, {"25", 0, 2}, {"40", 0, 3}, {"100", 1, 10}};
    for (const DutyCycle& cycle : kDutyCycles) {
        if (KORA_StringHelper::StrCmp(value, cycle.text)) {
            in.m_TxDutyCycleContinuous = cycle.continuous;
            in.m_TxDutyCyclePattern = cycle.pattern;
            return;
        }
    }
    RefuseValue("Invalid NR_TX_DUTY_CYCLE (", value, "). Supported Values: 50/20/25/40/100");
}

void Parse_InitMode(const char* value, const KORA_AttributeTarget& target) {
    constexpr std::int32_t kMarker = 0;
    SetFromTable(value, kInitModes, Record(target).m_InitMode, &kMarker, "Invalid NR_INIT_MODE (", ")");
}

void Parse_IntraSccPosition(const char* value, const KORA_AttributeTarget& target) {
    SetFromTable(value, kSccPositions, Record(target).m_IntraSccPosition, nullptr,
                 "Invalid NR_INTRA_SCC_POSITION (", "). Supported Values: HIGH or LOW");
}

void Parse_ULPowerClassOverride(const char* value, const KORA_AttributeTarget& target) {
    Inputs& in = Record(target);
    std::int32_t powerClass = 0;
    if (!NumberForm(value, powerClass)) {
        powerClass = 3;  // a text counts as power class 3
    }
    if (powerClass >= 1 && powerClass <= 4) {
        in.m_ULPowerClassOverride = powerClass - 1;
        return;
    }
    in.m_ULPowerClassOverride = -1;  // 0: no change
    if (powerClass != 0) {
        RefuseValue("Invalid NR_UL_POWER_CLASS_OVERRIDE (", value, "). Valid Options: 0, 1, 2, 3 and 4");
    }
}

void Parse_NSValue(const char* value, const KORA_AttributeTarget& target) {
    // The closing NS_%value% is part of the text, not a placeholder.
    SetFromTable(value, kNetworkSignalling, Record(target).m_NSValue, nullptr, "Invalid NR_NS_VALUE (",
                 "). Valid Options: NS_%value%", true);
}

void Parse_OfdmType(const char* value, const KORA_AttributeTarget& target) {
    SetFromTable(value, kOfdmTypes, Record(target).m_OfdmType, nullptr, "Invalid NR_OFDM_TYPE (",
                 "). Valid Options: 0(CP) or 1(DFTs)", true);
}

void Parse_RBAllocation(const char* value, const KORA_AttributeTarget& target) {
    SetFromTable(value, kRBAllocations, Record(target).m_RBAllocation, nullptr, "Invalid NR_RB_ALLOCATION (",
                 "). ", true);
}

void Parse_Carrier(const char* value, const KORA_AttributeTarget& target) {
    Record(target).m_ActiveCarrier = CarrierIndex(value);
}

void Parse_IntraAssocCarrier(const char* value, const KORA_AttributeTarget& target) {
    Inputs& in = Record(target);
    in.m_IntraAssocCarrierSet = true;  // stays set when the carrier is refused
    in.m_IntraAssocCarrier = static_cast<std::int16_t>(CarrierIndex(value));
}

void Parse_CAType(const char* value, const KORA_AttributeTarget& target) {
    ApplyCAText(Record(target), value);
}

void Parse_NumDLCarriers(const char* value, const KORA_AttributeTarget& target) {
    ApplyCarrierCount("NR_NUM_DL_CARRIERS", Record(target), value, Record(target).m_DLCAType);
}

void Parse_NumULCarriers(const char* value, const KORA_AttributeTarget& target) {
    ApplyCarrierCount("NR_NUM_UL_CARRIERS", Record(target), value, Record(target).m_ULCAType);
}

void Parse_SelectedRxChainList(const char* value, const KORA_AttributeTarget& target) {
    Record(target).m_SelectedRxChainMask = ChainMask(value);
}

void Parse_TuneRxChainList(const char* value, const KORA_AttributeTarget& target) {
    Inputs& in = Record(target);
    in.m_TuneRxChainMask = ChainMask(value);
    in.m_SelectedRxChainMask = in.m_TuneRxChainMask;
}

void Parse_TuneNumRxChain(const char* value, const KORA_AttributeTarget& target) {
    Inputs& in = Record(target);
    std::int32_t chains = 0;
    const char* list = nullptr;
    if (NumberForm(value, chains)) {
        list = chains == 1 ? "0" : chains == 2 ? "0,1" : chains == 4 ? "0,1,2,3" : nullptr;
    }
    if (list == nullptr) {
        in.m_TuneRxChainMask = 0;
        RefuseValue("Invalid NR_TUNE_NUM_RX_CHAIN (", value, "). Valid Options: 1, 2, and 4");
    }
    in.m_TuneRxChainMask = ChainMask(list);
    in.m_SelectedRxChainMask = in.m_TuneRxChainMask;
}

}  // namespace kora::algorithm
