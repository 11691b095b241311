// The emission-mask test "NR5G_TxSEM": the instrument's out-of-band power of
// the eight mask areas, and the handset's self-test pairs of frequency offset
// and power, against the mask of the step's carrier configuration.

#include <cmath>
#include <cstdlib>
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

    // 3. The instrument's verdict; an invalid level makes it pass.
    bool verdict = true;
    bool areaOk[kAreas] = {true, true, true, true, true, true, true, true};
    bool marginOk = true;
    ReliabilityTexts integrity{};
    if (InstrumentMeasures(mode) && eq != nullptr) {
        integrity = ReliabilityOf(&m_LogServicesHelper, eq->m_SemReliability);
        const bool reliable = eq->m_SemReliability == kReliable;
        bool allAreas = true;
        double power[kAreas];
        for (int k = 0; k < kAreas; ++k) {
            power[k] = eq->m_SemAreas[kAreaOrder[k].pair].m_Power;
            areaOk[k] = reliable && AtMost(power[k], limit[k]);
            allAreas = allAreas && areaOk[k];
        }
        marginOk = reliable && AtLeast(eq->m_SemWorstMargin, 0.0);
        verdict = !valid || (allAreas && marginOk);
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
        bool offsetsAreNumbers[kAreas] = {true, true, true, true, true, true, true, true};
        for (const auto& [offset, power] : pairs) {
            if (slot >= kAreas) {
                break;
            }
            offsetText[slot] = FixedText(offset, 2);
            powerText[slot] = FixedText(power, 2);
            offsetsAreNumbers[slot] = !std::isnan(offset);
            m_LogServicesHelper.Log("SEM ST: RFDAX NR: freq: %0.2f", offset);
            m_LogServicesHelper.Log("SEM ST: RFDAX NR: power: %0.2f", power);
            ++slot;
        }
        for (int j = 0; j < kAreas; ++j) {
            // The power as written, read back; an empty slot reads 0 dBm.
            slotPower[j] = powerText[j].empty() ? 0.0 : std::strtod(powerText[j].c_str(), nullptr);
            slotOk[j] = AtMost(slotPower[j], limit[j]) && offsetsAreNumbers[j];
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
    const ResultLog out(logger);
    if (out) {
        const std::string description = ToStringULDescription(ulPower);
        Report_Header_Equipment(logger, TC::NR5G_TxSEM.testNumber, ulPower, "SEM", &handle);
        if (InstrumentMeasures(mode) && eq != nullptr) {
            out.IntResult(AlgorithmIDs::Measurement_Count.displayName, eq->m_SemMeasCount, "");
            out.TextResult(NR5G::NR5G_Meas_Integ.displayName, integrity.shortText, "");
            out.DoubleResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, eq->m_PowerAvg, "dBm");
            out.DoubleResult("Worst SEM Margin", eq->m_SemWorstMargin, "");
            out.TextLowLimit("0.0");
            out.PassFail(marginOk);
            out.IntResult("Worst SEM Area", eq->m_SemWorstArea, "");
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
                const KORA_SUB6_SEM_Area& measured = eq->m_SemAreas[kAreaOrder[k].pair];
                out.DoubleResult(NR5G::NR5G_SEM_Max.displayName, measured.m_Power, "dBm");
                out.HighLimit(limit[k]);
                out.PassFail(areaOk[k]);
                out.DoubleResult(NR5G::NR5G_SEM_Offset.displayName, measured.m_Offset, "MHz");
                out.DoubleResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, eq->m_PowerAvg, "dBm");
            }
            if (SelfTestCounts(mode)) {
                if (st != nullptr) {
                    out.TextResult(NR5G::NR5G_SEM_Max_SelfTest.displayName, powerText[k],
                                   NR5G::NR5G_SEM_Max_SelfTest.unit);
                    out.HighLimit(limit[k]);
                    out.PassFail(slotOk[k]);
                    out.TextResult(NR5G::NR5G_SEM_Offset_SelfTest.displayName, offsetText[k],
                                   NR5G::NR5G_SEM_Offset_SelfTest.unit);
                    if (mode == KORA_TX_SELF_TEST_MODE_DUAL && eq != nullptr) {
                        out.DoubleResult(NR5G::NR5G_SEM_Power_Delta.displayName,
                                         eq->m_SemAreas[kAreaOrder[k].pair].m_Power - slotPower[k],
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
