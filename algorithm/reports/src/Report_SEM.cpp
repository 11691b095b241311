// The emission-mask test "NR5G_TxSEM": the instrument's out-of-band power of
// the eight mask areas, and the handset's self-test pairs of frequency offset
// and power, against the mask of the step's carrier configuration.

#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "AlgorithmIDs.h"
#include "AlgorithmTestCaseIDs.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "NR5G_IDs.h"
#include "ReportRules.h"

namespace {

namespace NR5G = AlgorithmIDs::NR5G;
namespace TC = AlgorithmIDs::TestCases;
using namespace kora::algorithm;

constexpr int kAreas = 8;
constexpr int kSelfTestPairs = 8;

// The mask areas in the order the report handles them, with their text and
// the pair of m_SemAreas that holds each (pairs 0 to 5 are the areas -1 to -6,
// pairs 6 to 11 the areas +1 to +6).
struct Area {
    int key;
    const char* text;
    int pair;
};
const Area kAreaOrder[kAreas] = {{-4, "-4", 3}, {-3, "-3", 2}, {-2, "-2", 1}, {-1, "-1", 0},
                                 {1, "1", 6},   {2, "2", 7},   {3, "3", 8},   {4, "4", 9}};

// Orders the self-test offsets; an offset that is no number sorts after every
// number (and equals another such offset), so the map's order stays a strict
// weak order whatever the handset returned.
struct OffsetLess {
    bool operator()(double a, double b) const {
        if (std::isnan(a)) {
            return false;
        }
        return std::isnan(b) || a < b;
    }
};

// A number the report wrote with FixedText, read back in the C locale
// whatever the process locale.
double TextNumber(const std::string& text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_SEM(KORA_XML_Logger* logger, bool valid, int handle,
                                                       double ulPower, bool fromHandset) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_TX_SELF_TEST_MODE mode = m_pInputsBase->m_TxSelfTestMode;

    // 1. The records.
    const SelfTestSource source = FindSelfTestSource(
        mode, {m_pInputsBase->m_SelfTestSemLimit, in.m_SelfTestMeasSem, KORA_SELF_TEST_AVAILABLE_SEM},
        in.m_ULPower, fromHandset, m_OutputsMobile, m_pCache->m_Results);
    if (!source.runs) {
        return true;
    }
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment* eq = fromHandset ? nullptr : &m_OutputsEquipment[0];
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* st = source.record;  // handset data present
    const bool placeholder = source.notAvailable;
    // A mask block the plug-in never wrote holds no measurement.
    const bool written = eq != nullptr && !Unwritten(eq->m_SemMeasCount, eq->m_SemReliability);

    // 2. The mask of the step's carrier configuration; areas it does not fill
    // stay 0.
    KORA_NR_SEM_limits_Map limits;
    for (const Area& area : kAreaOrder) {
        limits[area.key] = KORA_NR_SEM_limits_Information{0.0, 0.0, 0.0, 0.0};
    }
    const std::int32_t active = in.m_ActiveCarrier;
    const std::int32_t caType =
        IsCarrierIndex(active) ? m_pCache->m_CarrierMarks[active] : m_pCache->m_CarrierMarks[0];
    KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_MAP(
        &m_LogServicesHelper, &limits, in.m_MeasSemDeltaLimit, static_cast<KORA_NR_CA_TYPE>(caType),
        in.m_CarrierData[0].m_Bandwidth, in.m_CarrierData[1].m_Bandwidth, in.m_ULCAType,
        static_cast<KORA_NR_CARRIER>(active), in.m_NSValue, in.m_SubCarrierSpacing);
    double limit[kAreas];
    for (int k = 0; k < kAreas; ++k) {
        limit[k] = limits[kAreaOrder[k].key].m_Limit;
    }

    // 3. The instrument's verdict; an invalid level makes it pass, as long as
    // every value was measured: a value that was not never passes.
    bool verdict = true;
    bool areaOk[kAreas] = {true, true, true, true, true, true, true, true};
    bool marginOk = true;
    ReliabilityTexts integrity{};
    double power[kAreas] = {};
    double offset[kAreas] = {};
    const double worstMargin = written ? eq->m_SemWorstMargin : kNotMeasured;
    for (int k = 0; k < kAreas; ++k) {
        power[k] = written ? eq->m_SemAreas[kAreaOrder[k].pair].m_Power : kNotMeasured;
        offset[k] = written ? eq->m_SemAreas[kAreaOrder[k].pair].m_Offset : kNotMeasured;
    }
    if (InstrumentMeasures(mode) && eq != nullptr) {
        integrity = ReliabilityOf(&m_LogServicesHelper, eq->m_SemReliability);
        const bool reliable = eq->m_SemReliability == kReliable;
        bool allAreas = true;
        bool measured = !NotMeasured(worstMargin);
        for (int k = 0; k < kAreas; ++k) {
            areaOk[k] = reliable && AtMost(power[k], limit[k]);
            allAreas = allAreas && areaOk[k];
            measured = measured && !NotMeasured(power[k]);
        }
        marginOk = reliable && AtLeast(worstMargin, 0.0);
        verdict = (!valid && measured) || (allAreas && marginOk);
        m_LogServicesHelper.Log(
            "RFDAX NR5G Measure EQP: SEM (dB)     = %s,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f",
            integrity.shortText, power[0], power[1], power[2], power[3], power[4], power[5], power[6],
            power[7]);
    }

    // 4. The handset's self-test pairs, placed into the areas in ascending
    // offset.
    bool selfTestOk = true;
    SelfTestTexts texts;
    std::string offsetText[kAreas];
    std::string powerText[kAreas];
    double slotPower[kAreas] = {};
    bool slotOk[kAreas] = {true, true, true, true, true, true, true, true};
    if (SelfTestCounts(mode) && st != nullptr) {
        const bool passFlag = st->m_SelfTestPassed[KORA_SELF_TEST_PASSED_SEM];
        texts = SelfTestTextsOf(*this, *st, passFlag);
        selfTestOk = passFlag && st->m_SelfTestSemStatus == 1;
        verdict = verdict && selfTestOk;

        std::map<double, double, OffsetLess> pairs;
        for (int i = 0; i < kSelfTestPairs; ++i) {
            pairs[st->m_SelfTestSemFreqOffset[i]] =
                st->m_SelfTestSemPower[i];  // an equal offset keeps the later
        }
        if (pairs.size() != static_cast<std::size_t>(st->m_SelfTestSemPairCount)) {
            m_LogServicesHelper.Error(
                0,
                "RFDAX NR Self-Test Error: Incorrect number of ST <freq offset:oob power> pairs returned.");
            selfTestOk = false;
            m_LogServicesHelper.Log("NR SEM SelfTest failed");
        } else if (!selfTestOk) {
            m_LogServicesHelper.Log("NR SEM SelfTest failed");
        }
        // Eight pairs fill the areas from the first; any other count leaves the
        // outermost lower area empty and places at most seven.
        int slot = st->m_SelfTestSemPairCount == kSelfTestPairs ? 0 : 1;
        bool offsetsMeasured[kAreas] = {true, true, true, true, true, true, true, true};
        bool powersMeasured[kAreas] = {true, true, true, true, true, true, true, true};
        for (const auto& [pairOffset, pairPower] : pairs) {
            if (slot >= kAreas) {
                break;
            }
            // A value the handset did not measure is "-", and its slot fails.
            offsetsMeasured[slot] = !NotMeasured(pairOffset);
            powersMeasured[slot] = !NotMeasured(pairPower);
            offsetText[slot] = offsetsMeasured[slot] ? FixedText(pairOffset, 2) : "-";
            powerText[slot] = powersMeasured[slot] ? FixedText(pairPower, 2) : "-";
            m_LogServicesHelper.Log("SEM ST: RFDAX NR: freq: %0.2f", pairOffset);
            m_LogServicesHelper.Log("SEM ST: RFDAX NR: power: %0.2f", pairPower);
            ++slot;
        }
        for (int j = 0; j < kAreas; ++j) {
            // The power as written, read back in the C locale; an empty slot
            // reads 0 dBm.
            slotPower[j] = powerText[j].empty() ? 0.0
                           : powersMeasured[j]  ? TextNumber(powerText[j])
                                                : kNotMeasured;
            slotOk[j] = AtMost(slotPower[j], limit[j]) && offsetsMeasured[j];
            selfTestOk = selfTestOk && slotOk[j];
        }
        m_LogServicesHelper.Log(
            "RFDAX NR Measure Self-Test: SEM = \n(MHz <=> dBm)\n%s <=> %s,\n%s <=> %s,\n%s <=> %s,\n%s <=> "
            "%s,\n%s <=> %s,\n%s <=> %s,\n%s <=> %s,\n%s <=> %s",
            offsetText[0].c_str(), powerText[0].c_str(), offsetText[1].c_str(), powerText[1].c_str(),
            offsetText[2].c_str(), powerText[2].c_str(), offsetText[3].c_str(), powerText[3].c_str(),
            offsetText[4].c_str(), powerText[4].c_str(), offsetText[5].c_str(), powerText[5].c_str(),
            offsetText[6].c_str(), powerText[6].c_str(), offsetText[7].c_str(), powerText[7].c_str());
    }

    // 5. The code of a failed mask.
    if (!verdict || !selfTestOk) {
        AddErrorCode(m_pErrorCodeLogger, kCodeSem);
    }

    // 6. The test.
    const ResultLog out(logger, &m_RecordNotMeasured);
    if (out) {
        const std::string description = ToStringULDescription(ulPower);
        Report_Header_Equipment(logger, TC::NR5G_TxSEM.testNumber, ulPower, "SEM", &handle);
        const bool powerShown = eq != nullptr && PowerWritten(*eq);
        if (InstrumentMeasures(mode) && eq != nullptr) {
            out.ContextInt(AlgorithmIDs::Measurement_Count.displayName, eq->m_SemMeasCount, "", written);
            out.ContextText(NR5G::NR5G_Meas_Integ.displayName, integrity.shortText, "", written);
            out.ContextResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, eq->m_PowerAvg, "dBm", powerShown);
            out.MeasuredResult("Worst SEM Margin", worstMargin, "");
            out.TextLowLimit("0.0");
            out.PassFail(marginOk);
            out.ContextInt("Worst SEM Area", eq->m_SemWorstArea, "", written);
        }
        if (SelfTestCounts(mode)) {
            if (st != nullptr) {
                WriteSelfTestSummary(out, *st, texts);
            } else if (placeholder) {
                WriteSelfTestSummaryNotAvailable(out);
            }
        }
        out.AddDataSet("SEM Detail");
        for (int k = 0; k < kAreas; ++k) {
            const KORA_NR_SEM_limits_Information& area = limits[kAreaOrder[k].key];
            BeginDescribedDataSet(out, nullptr, description);
            out.TextParameter(NR5G::NR5G_SEM_Area.displayName, kAreaOrder[k].text, "");
            out.DoubleParameter(NR5G::NR5G_SEM_OOBStartFreq_Log.displayName, area.m_StartOffset, "MHz");
            out.DoubleParameter(NR5G::NR5G_SEM_OOBStopFreq_Log.displayName, area.m_StopOffset, "MHz");
            out.DoubleParameter(NR5G::NR5G_SEM_MeasBW.displayName, area.m_MeasurementBandwidth, "MHz");
            if (InstrumentMeasures(mode) && eq != nullptr) {
                out.MeasuredResult(NR5G::NR5G_SEM_Max.displayName, power[k], "dBm");
                out.HighLimit(limit[k]);
                out.PassFail(areaOk[k]);
                out.MeasuredResult(NR5G::NR5G_SEM_Offset.displayName, offset[k], "MHz");
                out.ContextResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, eq->m_PowerAvg, "dBm",
                                  powerShown);
            }
            if (SelfTestCounts(mode)) {
                if (st != nullptr) {
                    if (powerText[k] == "-") {
                        out.MeasuredResult(NR5G::NR5G_SEM_Max_SelfTest.displayName, kNotMeasured,
                                           NR5G::NR5G_SEM_Max_SelfTest.unit);
                    } else {
                        out.TextResult(NR5G::NR5G_SEM_Max_SelfTest.displayName, powerText[k],
                                       NR5G::NR5G_SEM_Max_SelfTest.unit);
                    }
                    out.HighLimit(limit[k]);
                    out.PassFail(slotOk[k]);
                    if (offsetText[k] == "-") {
                        out.MeasuredResult(NR5G::NR5G_SEM_Offset_SelfTest.displayName, kNotMeasured,
                                           NR5G::NR5G_SEM_Offset_SelfTest.unit);
                    } else {
                        out.TextResult(NR5G::NR5G_SEM_Offset_SelfTest.displayName, offsetText[k],
                                       NR5G::NR5G_SEM_Offset_SelfTest.unit);
                    }
                    if (mode == KORA_TX_SELF_TEST_MODE_DUAL && eq != nullptr) {
                        out.MeasuredResult(NR5G::NR5G_SEM_Power_Delta.displayName,
                                           Difference(power[k], slotPower[k]),
                                           NR5G::NR5G_SEM_Power_Delta.unit);
                    }
                } else if (placeholder) {
                    out.TextResult(NR5G::NR5G_SEM_Max_SelfTest.displayName, "-", "dBm");
                    out.TextHighLimit("-");
                    out.TextResult(NR5G::NR5G_SEM_Offset_SelfTest.displayName, "-", "MHz");
                    out.TextResult(NR5G::NR5G_SEM_Power_Delta.displayName, "-", "dB");
                }
            }
            out.EndDataSet(handle);
        }
        out.VerdictWithValidity(verdict && selfTestOk, valid);
    }
    // 7.
    return verdict && selfTestOk;
}
