// The uplink-power report: the maximum- or minimum-power test when the step is
// one, and the calibration-verification test, for the instrument's result and
// the handset's self-test result.

#include "AlgorithmIDs.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "NR5G_IDs.h"
#include "ReportRules.h"

namespace {

namespace NR5G = AlgorithmIDs::NR5G;
using namespace kora::algorithm;

// Ids handed to Report_Header_Equipment. A call uses at most one of the first two, picked together
// with testName; the third heads the calibration test.
constexpr int kMinPowerTest = 7204;
constexpr int kMaxPowerTest = 7209;
constexpr int kCalVerificationTest = 7210;

// The fixed lower limit of the minimum-power test, and the lower delta of its
// calibration test.
constexpr double kMinPowerLowLimit = -70.0;
// This is relative to the target, while kMinPowerLowLimit is an absolute power, so the two tests
// of a minimum-power step have different lower bounds.
constexpr double kMinPowerLowDelta = -10.0;

}  // namespace

// Limits and the first test's checks are settled before any result is written, and both tests then
// read the same locals. levelValid goes to the pass/fail text and the result writers but not into
// the returned verdict. target is a by-value parameter that a minimum-power step overwrites, so
// the headers and the error calculation of both tests follow the new value.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_ULPower(KORA_XML_Logger* logger, bool levelValid,
                                                           int handle, bool capped, double target, double mpr,
                                                           bool fromHandset) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_TX_SELF_TEST_MODE mode = m_pInputsBase->m_TxSelfTestMode;
    const SelfTestSource source = FindSelfTestSource(
        mode,
        {m_pInputsBase->m_SelfTestTxPowerLimit, in.m_SelfTestMeasULPower, KORA_SELF_TEST_AVAILABLE_POWER},
        in.m_ULPower, fromHandset, m_OutputsMobile, m_pCache->m_Results);
    // With nothing to run for this mode and call, the step counts as passed and this method writes
    // no test and adds no error code.
    if (!source.runs) {
        return true;
    }
    const bool instrument = InstrumentMeasures(mode);
    const bool dual = mode == KORA_TX_SELF_TEST_MODE_DUAL;
    // Only element 0 is reported. st may be null, so each use of it below sits behind a null check
    // or in a lambda called behind one.
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq = m_OutputsEquipment[0];
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* st = source.record;  // set when used
    // A power block the plug-in never wrote holds no measurement: its zeros
    // are not measured.
    const bool written = !Unwritten(eq.m_PowerMeasCount, eq.m_PowerReliability);
    const double avg = written ? eq.m_PowerAvg : kNotMeasured;
    const double minimum = written ? eq.m_PowerMin : kNotMeasured;
    const double maximum = written ? eq.m_PowerMax : kNotMeasured;

    // Limits, and the test of the step.
    double lowDelta = -in.m_MeasULPowerLowerDelta;
    double highDelta = in.m_MeasULPowerUpperDelta;
    // For example, a target of 23 with a lower delta of 2 and an upper delta of 1.5 gives low 21
    // and high 24.5, while the deltas stay -2 and 1.5 for the calibration test.
    double low = target + lowDelta;
    double high = target + highDelta;
    const char* testName = nullptr;
    int testId = 0;
    // capped is tested first, so a capped step gets the maximum-power test even if its level is
    // also at or below the minimum limit. It keeps the target and limits computed above. When
    // neither case applies, testName stays null and only the calibration test is written.
    if (capped) {
        testName = "NR5G_MaxPower";
        testId = kMaxPowerTest;
    } else if (in.m_MeasULPowerLevelLimitMin >= in.m_ULPower) {
        testName = "NR5G_MinPower";
        testId = kMinPowerTest;
        // The target must be replaced before highDelta is derived from it. With a target of -40
        // and an upper limit of -39, highDelta becomes 1. An average of -60 then lies within the
        // power limits, but its 20 dB distance from the target is outside the -10 delta, so only
        // the calibration check fails.
        target = in.m_MeasULPowerLevelLimitMin;
        low = kMinPowerLowLimit;
        high = KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_CheckMinPowerUpperlimit(
            &m_LogServicesHelper, in.m_CarrierData[0].m_Bandwidth, in.m_CarrierData[0].m_ULFrequencyMHz);
        lowDelta = kMinPowerLowDelta;
        highDelta = high - target;
    }
    if (testName != nullptr) {
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: TestName,Ref = %s, %s", testName, "");
    }

    // Checks.
    const bool reliable = eq.m_PowerReliability == kReliable;
    // These start as true so that a side which does not measure in this mode can neither fail the
    // verdict nor raise an error code.
    bool avgOk = true;
    bool minOk = true;
    bool maxOk = true;
    if (instrument) {
        avgOk = reliable && Within(avg, low, high);
        minOk = reliable && AtLeast(minimum, low);
        maxOk = reliable && AtMost(maximum, high);
    }
    bool stOk = true;
    if (st != nullptr) {
        // The handset passes only with both error fields at zero and its power inside the same
        // limits as the instrument's average.
        stOk = st->m_SelfTestErrorBitmask == 0 && st->m_SelfTestErrorCode == 0 &&
               Within(st->m_SelfTestTxPower, low, high);
    }
    if (!minOk) {
        AddErrorCode(m_pErrorCodeLogger, kCodeMinimumPower);
    }
    if (!maxOk) {
        AddErrorCode(m_pErrorCodeLogger, kCodeMaximumPower);
    }
    // An unreliable power block fails all three instrument checks and so raises the minimum,
    // maximum and uplink codes together. An average outside its limits raises only this one if the
    // minimum and maximum hold.
    if (!avgOk || !stOk) {
        AddErrorCode(m_pErrorCodeLogger, kCodeUplinkPower);
    }

    // Log lines.
    ReliabilityTexts integrity{};
    // integrity stays value-initialised when the instrument does not measure.
    // writeInstrumentCounts reads it, so that lambda belongs only under the instrument condition.
    if (instrument) {
        integrity = ReliabilityOf(&m_LogServicesHelper, eq.m_PowerReliability);
        char pass[MAX_PASS_FAIL_STRING_SIZE] = "";
        LogPassFail(avgOk, levelValid, pass);  // the average's verdict on all three lines
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: MPR          = %0.2f", mpr);
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: UL_Power(avg)= %s,%0.2f [%0.2f, %0.2f, %s]",
                                integrity.name, avg, low, high, pass);
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: UL_Power(min)= %s,%0.2f [%0.2f, ---, %s]",
                                integrity.name, minimum, low, pass);
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: UL_Power(max)= %s,%0.2f [---, %0.2f, %s]",
                                integrity.name, maximum, high, pass);
    }
    SelfTestTexts texts;
    if (SelfTestCounts(mode)) {
        if (st != nullptr) {
            // texts must be filled before writeSelfTestCounts runs, since the lambda captures it
            // by reference and reads it at the time of the call.
            texts = SelfTestTextsOf(*this, *st, st->m_SelfTestPassed[KORA_SELF_TEST_PASSED_POWER]);
            char pass[MAX_PASS_FAIL_STRING_SIZE] = "";
            LogPassFail(stOk, true, pass);
            m_LogServicesHelper.Log("RFDAX NR5G Measure SelfTest: MPR          = %0.2f", mpr);
            m_LogServicesHelper.Log("RFDAX NR5G Measure SelfTest: UL_Power(avg)= %s,%0.2f [%0.2f, %0.2f, %s]",
                                    texts.bitmask.c_str(), st->m_SelfTestTxPower, low, high, pass);
        } else {
            m_LogServicesHelper.Log("NR5G Tx Power SelfTest not supported");
        }
    }

    // The difference of instrument and handset in mode DUAL, judged (and
    // written) in each test.
    const auto delta = [&] {
        // This dereferences st, so it may be called only when a self-test record exists. Each call
        // logs the delta again under whichever test header was written last.
        return LogSelfTestDelta(logger, NR5G::NR5G_AvgTxPwr_Delta.displayName, "dB",
                                st->m_SelfTestPassed[KORA_SELF_TEST_PASSED_POWER],
                                Difference(avg, st->m_SelfTestTxPower), in.m_SelfTestDeltaULPowerLimit, true);
    };
    const ResultLog out(logger, &m_RecordNotMeasured);
    const auto writeInstrumentCounts = [&] {
        out.ContextInt(AlgorithmIDs::Measurement_Count.displayName, eq.m_PowerMeasCount, "", written);
        out.ContextText(NR5G::NR5G_Meas_Integ.displayName, integrity.shortText, "", written);
    };
    const auto writeSelfTestCounts = [&] {
        WriteSelfTestCounts(out, st->m_SelfTestMeasCount, texts.bitmask, texts.code);
    };
    const auto writeSelfTestPower = [&] {
        out.MeasuredResult(NR5G::NR5G_AvgTxPwr_SelfTest.displayName, st->m_SelfTestTxPower, "dBm");
        out.Limits(low, high);
        out.PassFail(stOk);
    };
    const auto writePowerNotAvailable = [&] {
        // Dashes stand in for the handset power, the delta and their limits. These are text rows,
        // so they leave the verdict as it is.
        out.TextResult(NR5G::NR5G_AvgTxPwr_SelfTest_2.displayName, "-", "dBm");
        out.TextLimits("-", "-");
        out.TextResult(NR5G::NR5G_AvgTxPower_Delta.displayName, "-", "dB");
        out.TextLimits("-", "-");
    };

    // The verdict goes on from the first test into the second; it is the same
    // with and without a logger.
    bool verdict = true;

    // A. The maximum- or minimum-power test.
    if (testName != nullptr) {
        if (out) {
            // handle is this method's own copy. Both headers get its address, so a value stored by
            // the first would reach the second but not the caller.
            Report_Header_Equipment(logger, testId, target, testName, &handle);
        }
        out.DoubleParameter(AlgorithmIDs::NR5G_Tx_total_MPR.displayName, mpr, "dB");
        if (instrument) {
            writeInstrumentCounts();
            out.MeasuredResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, avg, "dBm", levelValid);
            out.Limits(low, high);
            out.PassFail(avgOk);
            out.MeasuredResult(AlgorithmIDs::NR5G_TxPowerdBm_Min.displayName, minimum, "dBm", levelValid);
            out.LowLimit(low);
            out.PassFail(minOk);
            out.MeasuredResult(AlgorithmIDs::NR5G_TxPowerdBm_Max.displayName, maximum, "dBm", levelValid);
            out.HighLimit(high);
            out.PassFail(maxOk);
            verdict = verdict && avgOk && minOk && maxOk;
        }
        if (st != nullptr) {
            writeSelfTestCounts();
            writeSelfTestPower();
            verdict = verdict && stOk;
            if (dual) {
                // The result is taken into a local first; written directly after &&, the call
                // would be skipped once the verdict is false and the delta row would be missing.
                const bool deltaOk = delta();
                verdict = verdict && deltaOk;
            }
        } else if (source.notAvailable) {
            WriteSelfTestCountsNotAvailable(out);
            writePowerNotAvailable();
        }
        out.VerdictWithValidity(verdict, levelValid);
    }

    // B. The calibration-verification test.
    const double txErr = instrument ? Difference(avg, target) : 0.0;
    const bool calOk = !instrument || (reliable && Within(txErr, lowDelta, highDelta));
    const double stErr = st != nullptr ? Difference(st->m_SelfTestTxPower, target) : 0.0;
    // Unlike stOk, this asks for the handset's own power pass flag instead of its error fields,
    // and compares the error with the deltas rather than the power with the limits.
    const bool stCalOk = st == nullptr || (st->m_SelfTestPassed[KORA_SELF_TEST_PASSED_POWER] &&
                                           Within(stErr, lowDelta, highDelta));
    if (!calOk || !stCalOk) {
        // The uplink code can be added a second time in one call, here for the calibration error
        // and earlier for the power itself.
        AddErrorCode(m_pErrorCodeLogger, kCodeUplinkPower);
    }
    if (out) {
        Report_Header_Equipment(logger, kCalVerificationTest, target, "NR5G_TxCalVerification", &handle);
    }
    if (instrument) {
        writeInstrumentCounts();
        out.MeasuredResult(AlgorithmIDs::NR5G_TxError.displayName, txErr, "dB", levelValid);
        out.Limits(lowDelta, highDelta);
        out.PassFail(calOk);
        out.MeasuredResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, avg, "dBm", levelValid);
        out.Limits(low, high);
        out.PassFail(avgOk);
        // The average and its error are judged here; the minimum and maximum join the verdict only
        // in the first test.
        verdict = verdict && avgOk && calOk;
    }
    if (st != nullptr) {
        // The self-test verdicts are written here but judged in the first test.
        writeSelfTestCounts();
        out.MeasuredResult(NR5G::NR5G_TxError_SelfTest.displayName, stErr, "dB");
        out.Limits(lowDelta, highDelta);
        out.PassFail(stCalOk);
        writeSelfTestPower();
        if (dual) {
            const bool deltaOk = delta();
            verdict = verdict && deltaOk;
        }
    } else if (source.notAvailable) {
        WriteSelfTestCountsNotAvailable(out);
        out.TextResult(NR5G::NR5G_TxError_SelfTest_2.displayName, "-", "dB");
        out.TextLimits("-", "-");
        writePowerNotAvailable();
    }
    out.VerdictWithValidity(verdict, levelValid);
    return verdict;
}
