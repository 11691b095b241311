/*
 * Turns the numeric settings of a sequence into the texts and limits that list commands need, and
 * tester result codes into reliability values. Constant tables searched by one lookup hold the
 * values, and each public function decides what a missing key means: an empty text, an untouched
 * buffer, a default floor or "unknown". The second half formats the segment commands in a T6290
 * and a CMW form. Paired functions share a signature, so the configure code can call either
 * through the model table.
 */
#include "ListTexts.h"

#include <algorithm>
#include <cstring>

#include "InstrumentText.h"
#include "ModelTable.h"

namespace cmw_t6290 {

namespace {

using kora::instrument::FormatText;

// Plain aggregate, so that the tables below can be constexpr and one Find serves texts, levels and
// enum values alike.
template <class Value>
struct Row {
    int key;
    Value value;
};

// Every NR bandwidth the system knows, 30 MHz included: the testers take it
// like the others, and a missing text would leave the command without its
// bandwidth.
constexpr Row<const char*> kBandwidthTexts[] = {
    {5000, "B005"},  {10000, "B010"}, {15000, "B015"}, {20000, "B020"}, {25000, "B025"}, {30000, "B030"},
    {40000, "B040"}, {50000, "B050"}, {60000, "B060"}, {80000, "B080"}, {90000, "B090"}, {100000, "B100"},
};
// Bare MHz numbers, where the table above has a "B" and three digits: 5000 kHz is "5" here and
// "B005" there. The two are not interchangeable.
constexpr Row<const char*> kSemBandwidthTexts[] = {
    {5000, "5"},   {10000, "10"}, {15000, "15"}, {20000, "20"}, {25000, "25"}, {30000, "30"},
    {40000, "40"}, {50000, "50"}, {60000, "60"}, {80000, "80"}, {90000, "90"}, {100000, "100"},
};
// Value 4 is left out because its text depends on the model; Modulation_Enum_to_String handles it.
constexpr Row<const char*> kModulationTexts[] = {{0, "QPSK"}, {1, "Q16"}, {2, "Q64"}, {3, "Q256"}};
constexpr Row<const char*> kSpacingTexts[] = {{0, "S15K"}, {1, "S30K"}, {2, "S60K"}};
// Above 20 MHz the floor rises with ten times the logarithm of the bandwidth ratio: 40 MHz is
// twice 20 MHz, so 3 dB more gives -37; 100 MHz is five times, so 7 dB more gives -33. A new row
// should keep to this.
constexpr Row<double> kLevelFloors[] = {
    {5000, -40.0},  {10000, -40.0}, {15000, -40.0}, {20000, -40.0}, {25000, -39.0}, {30000, -38.2},
    {40000, -37.0}, {50000, -36.0}, {60000, -35.2}, {80000, -34.0}, {90000, -33.5}, {100000, -33.0},
};
// There is no row for 25000, so WaveformFileName returns an empty name for that bandwidth although
// the other tables know it.
constexpr Row<const char*> kWaveformFiles[] = {
    {5000, "KV110A_NRSub6G_5MHz_64QAM_full_DL.wv"},     {10000, "KV110A_NRSub6G_10MHz_64QAM_full_DL.wv"},
    {15000, "KV110A_NRSub6G_15MHz_64QAM_full_DL.wv"},   {20000, "KV110A_NRSub6G_20MHz_64QAM_full_DL.wv"},
    {30000, "KV110A_NRSub6G_30MHz_64QAM_full_DL.wv"},   {40000, "KV110A_NRSub6G_40MHz_64QAM_full_DL.wv"},
    {50000, "KV110A_NRSub6G_50MHz_64QAM_full_DL.wv"},   {60000, "KV110A_NRSub6G_60MHz_64QAM_full_DL.wv"},
    {80000, "KV110A_NRSub6G_80MHz_64QAM_full_DL.wv"},   {90000, "KV110A_NRSub6G_90MHz_64QAM_full_DL.wv"},
    {100000, "KV110A_NRSub6G_100MHz_64QAM_full_DL.wv"},
};
// Codes without a row, such as 1 and 5, become UNKNOWN in ReliabilityIndicator_Convert.
constexpr Row<KORA_EQUIP_MEAS_RELIABILITY_TYPE> kReliabilities[] = {
    {0, KORA_EQUIP_MEAS_RELIABILITY_OK},
    {2, KORA_EQUIP_MEAS_RELIABILITY_BUFFER_OVERFLOW},
    {3, KORA_EQUIP_MEAS_RELIABILITY_OVERDRIVEN},
    {4, KORA_EQUIP_MEAS_RELIABILITY_UNDERDRIVEN},
    {6, KORA_EQUIP_MEAS_RELIABILITY_TIMEOUT_TRIGGER},
    {7, KORA_EQUIP_MEAS_RELIABILITY_ERROR_ACQUISITION},
    {8, KORA_EQUIP_MEAS_RELIABILITY_ERROR_SYNC},
};

// Returns a pointer into the table, valid for the whole run, or null when the key is missing. For
// text tables that is a pointer to a pointer, so callers must test it before they dereference.
template <class Value, std::size_t N>
const Value* Find(const Row<Value> (&rows)[N], int key) {
    for (const Row<Value>& row : rows) {
        if (row.key == key)
            return &row.value;
    }
    return nullptr;
}

// The target must hold kMnemonicSize characters. A longer text is cut to one less, which leaves
// room for the closing null.
void CopyMnemonic(const char* text, char* out) {
    const std::size_t n = std::min(std::strlen(text), kMnemonicSize - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

// An unknown bandwidth leaves the buffer as it was, so the caller must clear it first.
void Bandwidth_Enum_to_String(int bandwidthKhz, char* out) {
    if (const char* const* text = Find(kBandwidthTexts, bandwidthKhz))
        CopyMnemonic(*text, out);
}

// The table is tried first, then the model's own text for value 4. If the model has none, or the
// value is unknown, the buffer is not touched.
void Modulation_Enum_to_String(int modulation, char* out) {
    if (const char* const* text = Find(kModulationTexts, modulation))
        CopyMnemonic(*text, out);
    else if (modulation == 4 && kModel.modulationText4 != nullptr)
        CopyMnemonic(kModel.modulationText4, out);
}

// An unknown bandwidth gets -40, the lowest floor in the table, so the expected level is raised no
// more than for a narrow carrier.
double Bandwidth_Enum_to_Level_Floor(int bandwidthKhz) {
    const double* floor = Find(kLevelFloors, bandwidthKhz);
    return floor != nullptr ? *floor : -40.0;
}

double T6290LevelFloor(int /*bandwidthKhz*/) {
    return -40.0;
}

// The texts are literals, so the pointer can be kept without copying; an unknown spacing gives an
// empty text, not null.
const char* SpacingText(int spacing) {
    const char* const* text = Find(kSpacingTexts, spacing);
    return text != nullptr ? *text : "";
}

const char* SemBandwidthText(int bandwidthKhz) {
    const char* const* text = Find(kSemBandwidthTexts, bandwidthKhz);
    return text != nullptr ? *text : "";
}

const char* WaveformFileName(int bandwidthKhz) {
    const char* const* name = Find(kWaveformFiles, bandwidthKhz);
    return name != nullptr ? *name : "";
}

// The fraction is dropped, so 6.9 becomes 6. NaN fails both comparisons and gives -999, as does
// 3e9; that code has no row in kReliabilities and so ends as UNKNOWN.
int TesterCode(double value) {
    // The range of int32 as doubles: both ends are exact.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return -999;
    return static_cast<int>(value);
}

// The result is true even for an unknown code; a caller must look at the value to notice one.
bool ReliabilityIndicator_Convert(const KORA_LogServicesHelper& /*log*/, int testerCode,
                                  KORA_EQUIP_MEAS_RELIABILITY_TYPE& value) {
    const KORA_EQUIP_MEAS_RELIABILITY_TYPE* found = Find(kReliabilities, testerCode);
    value = found != nullptr ? *found : KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN;
    return true;
}

// Overall codes 2 and 6 outrank the segment's own code: overall 6 with segment 0 gives
// TIMEOUT_TRIGGER, not OK. With other overall codes the segment code alone decides.
bool ReliabilityIndicator_Select(const KORA_LogServicesHelper& log, int overallCode, int segmentCode,
                                 KORA_EQUIP_MEAS_RELIABILITY_TYPE& value) {
    if (overallCode == 2)
        value = KORA_EQUIP_MEAS_RELIABILITY_BUFFER_OVERFLOW;
    else if (overallCode == 6)
        value = KORA_EQUIP_MEAS_RELIABILITY_TIMEOUT_TRIGGER;
    else
        ReliabilityIndicator_Convert(log, segmentCode, value);
    return true;
}

// The difference is signed, so a target below the limit counts as well: with a limit of -40, both
// -40 and -50 are minimum power, and -39.9 is not. The small margin absorbs rounding in the
// subtraction.
bool MinimumPowerCase(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    return inputs.m_MeasULPower && inputs.m_ULPower - inputs.m_MeasULPowerLevelLimitMin < 0.0001;
}

// ---- segment set-up ---------------------------------------------------------

std::string T6290SegmentSetPart(const SegmentSet& s) {
    // The frequency stays in MHz and "e+6" makes it Hz: 1950 becomes "1950.00e+6", with steps of
    // 10 kHz. The segment number is passed once per command, so a new command needs its own.
    return FormatText(
        ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:SET %d,%6.2f,%s,%s,%6.2fe+6,%s,%s,%s,%s,%s,%s,%d;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:PUSC %s,%s,OFF,%d,%d,%d,%d,T1,SING,0,3;",
        s.segment, s.durationMs, s.expectedLevelDbm, s.duplex.c_str(), s.band.c_str(), s.ulFrequencyMHz,
        s.spacing.c_str(), s.bandwidth.c_str(), "NORM", "PUSC", s.dftPrecoding.c_str(), s.retrigger.c_str(),
        0, s.segment, s.modulation.c_str(), "A", s.rbCount, s.rbStart, 14, 0);
}

std::string CmwSegmentSetPart(const SegmentSet& s) {
    // The DMRS value: 2 for an allocation of one RB.
    const int dmrs = s.activeRbCount == 1 ? 2 : 0;
    // The older firmware takes two MEV:LIST commands per segment, with three decimals of frequency
    // (1 kHz steps) and the NS value at the end of SET.
    if (!s.firmware38) {
        return FormatText(
            ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:SET %d,%6.2f,%s,%s,%6.3fe+6,%s,%s,%s,%s,%s,%s,%d,%s;"
            ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:PUSC %s,%s,OFF,%d,%d,%d,%d,T1,SING,%d,3;",
            s.segment, s.durationMs, s.expectedLevelDbm, s.duplex.c_str(), s.band.c_str(), s.ulFrequencyMHz,
            s.spacing.c_str(), s.bandwidth.c_str(), "NORM", "PUSC", s.dftPrecoding.c_str(),
            s.retrigger.c_str(), 0, s.ns.c_str(), s.segment, s.modulation.c_str(), "A", s.rbCount, s.rbStart,
            14, 0, dmrs);
    }
    const int n = s.segment;
    // This form uses the LIST tree without MEV and splits the settings over ten commands, hence
    // the repeated n among the arguments. Formats and arguments are matched by position only, so
    // change both together.
    return FormatText(
        ":CONF:NRS:MEAS:LIST:SEGM%d:SET %d,%6.2f,%s,%s,%s,%d,%s;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:CCALl:TXBWidth:SCSPacing %s;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:TXBW:OFFS 0;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:CBAN %s;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:FREQ %6.3fe+6;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:BWP:PUSC:DMTA BWP0, 1, %d, 1;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:BWP:PUSC:DMTB BWP0, 1, %d, 1;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:BWP:PUSC:DFTP BWP0,OFF;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:TAP 3;"
        ":CONF:NRS:MEAS:LIST:SEGM%d:ALL:PUSC A, 14, 0, OFF, %d,%d, %s;",
        n, s.durationMs, s.expectedLevelDbm, s.duplex.c_str(), s.band.c_str(), s.retrigger.c_str(), 0,
        s.ns.c_str(), n, s.spacing.c_str(), n, n, s.bandwidth.c_str(), n, s.ulFrequencyMHz, n, dmrs, n, dmrs,
        n, n, n, s.rbCount, s.rbStart, s.modulation.c_str());
}

// PMON takes only a switch, so the count is ignored; it is kept to match the CMW form.
std::string T6290SegmentPowerPart(int segment, int /*count*/, bool minimumPower) {
    return FormatText(":CONF:NRS:MEAS:MEV:LIST:SEGM%d:PMON %s;", segment, minimumPower ? "ON" : "OFF");
}

// POW takes the count ahead of the switch; the command is sent in both cases, so a segment's
// switch is set explicitly to ON or OFF.
std::string CmwSegmentPowerPart(int segment, int count, bool minimumPower) {
    return FormatText(":CONF:NRS:MEAS:MEV:LIST:SEGM%d:POW %d,%s;", segment, count,
                      minimumPower ? "ON" : "OFF");
}

// Fixed values in the order offset, level: 100 kHz above the carrier at -85 dBm, whatever the
// inputs say.
CwSetting T6290TxStartedCw(const KORA_Algorithm_Vantor_SUB6_Inputs& /*inputs*/) {
    return {100.0, -85.0};
}

// Takes both values from the inputs, in the same order: offset in kHz, then level.
CwSetting CmwTxStartedCw(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    return {inputs.m_RxFreqErrCwOffsetKHz, inputs.m_RxFreqErrCwDLLevel};
}

}  // namespace cmw_t6290
