// The occupied-bandwidth and ACLR reports, each its own test.

#include "AlgorithmIDs.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "NR5G_IDs.h"
#include "ReportRules.h"

namespace {

namespace NR5G = AlgorithmIDs::NR5G;
namespace TC = AlgorithmIDs::TestCases;
using namespace kora::algorithm;

// Index order shared by the label, limit, instrument and self-test arrays in Report_ACLR. A
// reordering in one place would judge a channel against another channel's limit.
constexpr int kChannels = 6;  // UTRA -2, UTRA -1, NR -1, NR +1, UTRA +1, UTRA +2
// The label counts positions outward from the carrier rather than repeating the UTRA or NR number:
// index 0, UTRA -2, is written as "-3", and index 2, NR -1, as "-1".
const char* const kOffsetLabels[kChannels] = {"-3", "-2", "-1", "1", "2", "3"};

}  // namespace

// Judges the instrument's bandwidth and the handset's self-test value against the same limit, each
// with its own flag, and returns the two combined. The checks come before the logging, so a run
// without a logger still yields a result. Here levelValid reaches just the reported power; unlike
// in Report_ACLR, it does not relax the bandwidth check.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_OBW(KORA_XML_Logger* logger, bool levelValid, int handle,
                                                       double target, bool fromHandset) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_TX_SELF_TEST_MODE mode = m_pInputsBase->m_TxSelfTestMode;
    const SelfTestSource source = FindSelfTestSource(
        mode, {m_pInputsBase->m_SelfTestObwLimit, in.m_SelfTestMeasObw, KORA_SELF_TEST_AVAILABLE_OBW},
        in.m_ULPower, fromHandset, m_OutputsMobile, m_pCache->m_Results);
    // Nothing to run counts as a pass, and the test leaves no header, result or error code behind.
    if (!source.runs) {
        return true;
    }
    const bool instrument = InstrumentMeasures(mode);
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq = m_OutputsEquipment[0];
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* st = source.record;
    // A block the plug-in never wrote holds no measurement.
    const bool written = !Unwritten(eq.m_ObwMeasCount, eq.m_ObwReliability);
    // The substitute goes into the check, the log line and the report alike, so a leftover value
    // in an unwritten block cannot be taken for a reading.
    const double obw = written ? eq.m_Obw : kNotMeasured;

    // The limit is the channel bandwidth.
    const double limit = KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(
        in.m_CarrierData[0].m_Bandwidth);

    // Starts true so that a mode in which the instrument does not measure cannot fail the test
    // through this flag.
    bool eqOk = true;
    ReliabilityTexts integrity{};
    if (instrument) {
        integrity = ReliabilityOf(&m_LogServicesHelper, eq.m_ObwReliability);
        // Both conditions are needed. With a 20 MHz limit, a reliable 18.5 MHz passes, while the
        // same 18.5 MHz with any other reliability value fails.
        eqOk = eq.m_ObwReliability == kReliable && AtMost(obw, limit);
        char pass[MAX_PASS_FAIL_STRING_SIZE] = "";
        LogPassFail(eqOk, true, pass);
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: OBW (MHz)    = %s,%0.2f [---, %0.2f, %s]",
                                integrity.name, obw, limit, pass);
    }
    bool stOk = true;
    SelfTestTexts texts;
    // The null test must stay first, as it guards the read of the record.
    const bool passFlag = st != nullptr && st->m_SelfTestPassed[KORA_SELF_TEST_PASSED_OBW];
    // When the self-test counts but there is no record, stOk stays true: an unsupported self-test
    // is logged and does not fail the test.
    if (SelfTestCounts(mode)) {
        if (st != nullptr) {
            // The handset's own pass flag is not enough; its value is judged again here against
            // the limit used for the instrument.
            stOk = passFlag && AtMost(st->m_SelfTestObw, limit);
            texts = SelfTestTextsOf(*this, *st, passFlag);
            m_LogServicesHelper.Log("RFDAX NR5G Measure SelfTest: EC = %s;   OBW (MHz) = %0.2f",
                                    texts.bitmask.c_str(), st->m_SelfTestObw);
        } else {
            m_LogServicesHelper.Log("RFDAX NR5G OBW SelfTest not supported");
        }
    }
    if (!eqOk || !stOk) {
        AddErrorCode(m_pErrorCodeLogger, kCodeObw);
    }

    // The header is written under the test of out, while the later calls on out are made
    // unconditionally. The header receives the address of handle, so EndDataSet below uses
    // whatever value it left there.
    const ResultLog out(logger, &m_RecordNotMeasured);
    if (out) {
        Report_Header_Equipment(logger, TC::NR5G_TxOBW.testNumber, target, "OBW", &handle);
    }
    if (instrument) {
        out.ContextInt(AlgorithmIDs::Measurement_Count.displayName, eq.m_ObwMeasCount, "", written);
        out.ContextText(NR5G::NR5G_Meas_Integ.displayName, integrity.shortText, "", written);
        out.MeasuredResult(NR5G::NR5G_OBW.displayName, obw, "MHz");
        // The limit and the pass flag belong to the result written just before them, so the three
        // calls have to stay together in this order.
        out.HighLimit(limit);
        out.PassFail(eqOk);
        // This verdict covers the instrument alone; the handset's part enters with the verdict at
        // the end.
        out.Verdict(eqOk);
        out.ContextResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, eq.m_PowerAvg, "dBm", PowerWritten(eq),
                          levelValid);
        out.EndDataSet(handle);
    }
    if (st != nullptr) {
        WriteSelfTestCounts(out, st->m_SelfTestMeasCount, texts.bitmask, texts.code);
        out.MeasuredResult(NR5G::NR5G_OBW_SelfTest.displayName, st->m_SelfTestObw, "MHz");
        out.HighLimit(limit);
        out.PassFail(stOk);
        if (mode == KORA_TX_SELF_TEST_MODE_DUAL) {
            // Judged with and without a logger alike.
            const bool deltaOk =
                LogSelfTestDelta(logger, NR5G::NR5G_OBW_Delta.displayName, "MHz", passFlag,
                                 Difference(obw, st->m_SelfTestObw), in.m_SelfTestDeltaObwLimit, true);
            // The delta is computed in its own statement first, so it is logged even when stOk is
            // already false. A self-test within the limit still fails here if it strays too far
            // from the instrument's value.
            stOk = stOk && deltaOk;
        }
    } else if (source.notAvailable) {
        // Dashes stand in for the self-test value, its limit and the delta, so the report keeps
        // these rows when the handset offers no self-test.
        WriteSelfTestCountsNotAvailable(out);
        out.TextResult(NR5G::NR5G_OBW_SelfTest_2.displayName, "-", "MHz");
        out.TextHighLimit("-");
        out.TextResult(NR5G::NR5G_OBW_Delta_2.displayName, "-", "MHz");
        out.TextLimits("-", "-");
    }
    // In mode DUAL the test thus gets a second verdict, the combined one.
    out.Verdict(eqOk && stOk);
    return eqOk && stOk;
}

// Judges six adjacent channels, each by its ACLR and its worst ACLR, plus one worst margin across
// them. The flags per channel are kept apart from the combined ones, because the report shows each
// channel's own outcome even where an invalid level lets the instrument verdict pass.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_ACLR(KORA_XML_Logger* logger, bool levelValid, int handle,
                                                        double target, bool fromHandset) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_TX_SELF_TEST_MODE mode = m_pInputsBase->m_TxSelfTestMode;
    const std::string ulDesc = ToStringULDescription(target);
    const SelfTestSource source = FindSelfTestSource(
        mode, {m_pInputsBase->m_SelfTestAclrLimit, in.m_SelfTestMeasAclr, KORA_SELF_TEST_AVAILABLE_ACLR},
        in.m_ULPower, fromHandset, m_OutputsMobile, m_pCache->m_Results);
    if (!source.runs) {
        return true;
    }
    const bool instrument = InstrumentMeasures(mode);
    const bool dual = mode == KORA_TX_SELF_TEST_MODE_DUAL;
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq = m_OutputsEquipment[0];
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* st = source.record;
    // A block the plug-in never wrote holds no measurement.
    const bool written = !Unwritten(eq.m_AclrMeasCount, eq.m_AclrReliability);
    double aclr[kChannels];
    double aclrWorst[kChannels];
    for (int i = 0; i < kChannels; ++i) {
        aclr[i] = written ? eq.m_Aclr[i] : kNotMeasured;
        aclrWorst[i] = written ? eq.m_AclrWorst[i] : kNotMeasured;
    }
    const double worstMargin = written ? eq.m_AclrWorstMargin : kNotMeasured;
    // Lower limits, since a higher ACLR is better; listed in the index order of kOffsetLabels.
    const double limits[kChannels] = {in.m_MeasTxAclrUtraNeg2LowerLimit, in.m_MeasTxAclrUtraNeg1LowerLimit,
                                      in.m_MeasTxAclrNrNegLowerLimit,    in.m_MeasTxAclrNrPosLowerLimit,
                                      in.m_MeasTxAclrUtraPos1LowerLimit, in.m_MeasTxAclrUtraPos2LowerLimit};

    // Instrument checks; an invalid level makes the instrument verdict pass,
    // as long as every value was measured: a value that was not never passes.
    bool ok[kChannels] = {true, true, true, true, true, true};
    bool worstOk[kChannels] = {true, true, true, true, true, true};
    bool marginOk = true;
    bool eqOk = true;
    ReliabilityTexts integrity{};
    if (instrument) {
        const bool reliable = eq.m_AclrReliability == kReliable;
        // Gathers whether the margin and all twelve channel values hold a measurement. It matters
        // just when levelValid is false.
        bool measured = !NotMeasured(worstMargin);
        for (int i = 0; i < kChannels; ++i) {
            ok[i] = reliable && AtLeast(aclr[i], limits[i]);
            worstOk[i] = reliable && AtLeast(aclrWorst[i], limits[i]);
            eqOk = eqOk && ok[i] && worstOk[i];
            measured = measured && !NotMeasured(aclr[i]) && !NotMeasured(aclrWorst[i]);
        }
        // The margin fails below zero: -0.5 fails the instrument check even if each channel passed
        // on its own.
        marginOk = reliable && AtLeast(worstMargin, 0.0);
        // Example: with an invalid level, 28 dB against a limit of 30 dB leaves ok[i] false, yet
        // eqOk becomes true because everything was measured. If one value is kNotMeasured, eqOk
        // stays false.
        eqOk = (eqOk && marginOk) || (!levelValid && measured);
        integrity = ReliabilityOf(&m_LogServicesHelper, eq.m_AclrReliability);
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: ACLR (dB)    = %s,%0.2f,%0.2f", integrity.name,
                                aclr[0], aclr[1]);
    }

    // Self-test checks.
    bool stOkOf[kChannels] = {true, true, true, true, true, true};
    bool stOk = true;
    SelfTestTexts texts;
    const bool passFlag = st != nullptr && st->m_SelfTestPassed[KORA_SELF_TEST_PASSED_ACLR];
    if (SelfTestCounts(mode)) {
        if (st != nullptr) {
            for (int i = 0; i < kChannels; ++i) {
                // A cleared pass flag fails all six channels, whatever their values. The self-test
                // gets no relief from an invalid level.
                stOkOf[i] = passFlag && AtLeast(st->m_SelfTestAclr[i], limits[i]);
                stOk = stOk && stOkOf[i];
            }
            texts = SelfTestTextsOf(*this, *st, passFlag);
            const double* a = st->m_SelfTestAclr;
            m_LogServicesHelper.Log(
                "RFDAX NR Measure SelfTest: ACLR (dB)    = %s,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f",
                texts.bitmask.c_str(), a[0], a[1], a[2], a[3], a[4], a[5]);
        } else {
            m_LogServicesHelper.Log("NR ACLR SelfTest not supported");
        }
    }
    // Placed ahead of the logging and outside any logger test, so a failed check adds its code
    // even when no report is written.
    if (!eqOk || !stOk) {
        AddErrorCode(m_pErrorCodeLogger, kCodeAclr);
    }

    const ResultLog out(logger, &m_RecordNotMeasured);
    if (out) {
        Report_Header_Equipment(logger, TC::NR5G_TxACLR.testNumber, target, "NR5G_TxACLR", &handle);
    }
    if (instrument) {
        out.ContextInt(AlgorithmIDs::Measurement_Count.displayName, eq.m_AclrMeasCount, "", written);
        out.ContextText(NR5G::NR5G_Meas_Integ.displayName, integrity.shortText, "", written);
        out.ContextResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, eq.m_PowerAvg, "dBm", PowerWritten(eq));
        out.MeasuredResult("Worst ACLR Margin", worstMargin, "");
        // The text form of the 0.0 that marginOk was judged against; the two must be changed
        // together.
        out.TextLowLimit("0.0");
        out.PassFail(marginOk);
        out.ContextInt("Worst ACLR Offset", eq.m_AclrWorstOffset, "", written);
    }
    if (st != nullptr) {
        WriteSelfTestSummary(out, *st, texts);
    } else if (source.notAvailable) {
        WriteSelfTestSummaryNotAvailable(out);
    }

    // One data set per adjacent channel.
    out.AddDataSet("Tx ACLR");
    for (int i = 0; i < kChannels; ++i) {
        BeginDescribedDataSet(out, nullptr, ulDesc);
        out.TextParameter("Offset", kOffsetLabels[i], "");
        if (instrument) {
            out.MeasuredResult(NR5G::NR5G_TxACLR.displayName, aclr[i], "dB");
            out.LowLimit(limits[i]);
            // Shows the channel's own check, so a channel can be marked failed inside a test whose
            // instrument verdict passed on an invalid level.
            out.PassFail(ok[i]);
            out.MeasuredResult("Tx ACLR worst", aclrWorst[i], "dB");
            out.LowLimit(limits[i]);
            out.PassFail(worstOk[i]);
        }
        if (st != nullptr) {
            out.MeasuredResult(NR5G::NR5G_TxACLR_SelfTest.displayName, st->m_SelfTestAclr[i], "dB");
            out.LowLimit(limits[i]);
            out.PassFail(stOkOf[i]);
            if (dual) {
                double delta = 0.0;
                double deltaLimit = 0.0;
                // Fills delta and deltaLimit through its last two arguments. The limit thus comes
                // from this call for each channel, where Report_OBW takes a fixed one from the
                // inputs.
                ValidateAclrDelta(st->m_SelfTestAclr[i], aclr[i], delta, deltaLimit);
                // Judged with and without a logger alike.
                const bool deltaOk = LogSelfTestDelta(logger, NR5G::TxACLR_Delta.displayName, "dB", passFlag,
                                                      delta, deltaLimit, true);
                // One channel outside its delta limit fails the whole self-test side, while the
                // loop goes on and still reports the remaining channels.
                stOk = stOk && deltaOk;
            }
        } else if (source.notAvailable) {
            out.TextResult(NR5G::NR5G_TxACLR_SelfTest_2.displayName, "-", "dB");
            out.TextLowLimit("-");
            out.TextResult(NR5G::TxACLR_Delta_2.displayName, "-", "dB");
            out.TextLimits("-", "-");
        }
        out.EndDataSet(handle);
    }
    // Must follow the loop, since the deltas can still turn stOk false there. The level's validity
    // is passed along with the verdict, so the report can tell the two apart.
    out.VerdictWithValidity(eqOk && stOk, levelValid);
    return eqOk && stOk;
}
