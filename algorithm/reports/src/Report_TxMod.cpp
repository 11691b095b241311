// The modulation test "NR5G_TxMod": its five checks (EVM, frequency error,
// origin offset, spectral flatness, in-band emission) and the handset's VSWR
// check, each storing its verdicts in the Cache's check-verdict bytes, and the
// data sets that write them.
//
// The sub-reports run with and without a result logger: the DUAL-mode deltas
// of EVM and flatness are judged inside them, so a test without a logger is
// judged as one with it (without a logger they write nothing).

#include <string>

#include "AlgorithmIDs.h"
#include "AlgorithmTestCaseIDs.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "NR5G_IDs.h"
#include "ReportRules.h"

namespace {

namespace NR5G = AlgorithmIDs::NR5G;
namespace TC = AlgorithmIDs::TestCases;
using namespace kora::algorithm;
using Mobile = KORA_Algorithm_Vantor_SUB6_Outputs_Mobile;
using Equipment = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

// The self-test flatness rows of the report, in the order R1, R2, R12, R21.
struct FlatnessRow {
    // Both indices select entries of the handset record's m_SelfTestSpecFlatness. The one in value
    // is judged against the limit; the one in extreme is logged and reported without a verdict.
    int value;    // KORA_SUB6_SELF_TEST_FLATNESS
    int extreme;  // KORA_SUB6_SELF_TEST_FLATNESS
    // Index into the Cache's m_CheckVerdicts. The check writes this byte and the report reads it
    // back through the same row, so both must go through the table.
    int verdict;  // KORA_SUB6_CHECK_VERDICT of the self-test
    // Pointers to members, applied as eq->*row.equipment and in.*row.limit, so one loop can serve
    // four differently named fields. The instrument field is read for the DUAL-mode delta.
    double Equipment::*equipment;
    double KORA_Algorithm_Vantor_SUB6_Inputs::*limit;
    // Items written when the range was judged: the value, its delta and its extreme.
    const ParameterIDRecord* result;
    const ParameterIDRecord* delta;
    const ParameterIDRecord* extremeItem;
    // The counterparts under which "-" is written when the range was not judged. A row therefore
    // fills either this set or the one above, not a mix.
    const ParameterIDRecord* resultDash;
    const ParameterIDRecord* deltaDash;
    const ParameterIDRecord* extremeDash;
    bool dashLimitIsText;  // range 1 writes "-" as its limit; the others keep the number
};

// The row order is relied on. Check_TxMod_SpecFlatness uses one index for this table, its limits,
// its availability flags and kRangeNames, and treats indices 0 and 1 as the plain ranges and 2 and
// 3 as the ones that depend on both. Moving a row means moving the entries of those arrays too.
const FlatnessRow kFlatnessRows[4] = {
    {KORA_SELF_TEST_FLATNESS_R1, KORA_SELF_TEST_FLATNESS_R1_EXTREME, KORA_CHECK_SELF_TEST_FLATNESS_R1,
     &Equipment::m_FlatnessR1, &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxSpecFlatnessR1UpperLimit,
     &NR5G::NR5G_TxMod_Spec_Flat_R1_SelfTest, &NR5G::NR5G_TxMod_AvgSF_R1_Delta, &NR5G::MaxPeakR1_SelfTest,
     &NR5G::NR5G_TxMod_Spec_Flat_R1_SelfTest_2, &NR5G::NR5G_TxMod_AvgSF_R1_Delta_2,
     &NR5G::MaxPeakR1_SelfTest_2, true},
    {KORA_SELF_TEST_FLATNESS_R2, KORA_SELF_TEST_FLATNESS_R2_EXTREME, KORA_CHECK_SELF_TEST_FLATNESS_R2,
     &Equipment::m_FlatnessR2, &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxSpecFlatnessR2UpperLimit,
     &NR5G::NR5G_TxMod_Spec_Flat_R2_SelfTest, &NR5G::NR5G_TxMod_AvgSF_R2_Delta, &NR5G::MaxPeakR2_SelfTest,
     &NR5G::NR5G_TxMod_Spec_Flat_R2_SelfTest_2, &NR5G::NR5G_TxMod_AvgSF_R2_Delta_2,
     &NR5G::MaxPeakR2_SelfTest_2, false},
    {KORA_SELF_TEST_FLATNESS_R12, KORA_SELF_TEST_FLATNESS_R12_EXTREME, KORA_CHECK_SELF_TEST_FLATNESS_R12,
     &Equipment::m_FlatnessR12, &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxSpecFlatnessR12UpperLimit,
     &NR5G::NR5G_TxMod_Spec_Flat_R12_SelfTest, &NR5G::NR5G_TxMod_AvgSF_R12_Delta, &NR5G::R12_Extreme_SelfTest,
     &NR5G::MaxR1minusMinR2_SelfTest, &NR5G::NR5G_TxMod_AvgSF_R12_Delta_2, &NR5G::R12_Extreme_SelfTest_2,
     false},
    {KORA_SELF_TEST_FLATNESS_R21, KORA_SELF_TEST_FLATNESS_R21_EXTREME, KORA_CHECK_SELF_TEST_FLATNESS_R21,
     &Equipment::m_FlatnessR21, &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxSpecFlatnessR21UpperLimit,
     &NR5G::NR5G_TxMod_Spec_Flat_R21_SelfTest, &NR5G::NR5G_TxMod_AvgSF_R21_Delta, &NR5G::R21_Extreme_SelfTest,
     &NR5G::MaxR2minusMinR1_SelfTest, &NR5G::NR5G_TxMod_AvgSF_R21_Delta_2, &NR5G::R21_Extreme_SelfTest_2,
     false},
};

// The names of the four ranges in the log lines.
const char* const kRangeNames[4] = {"R1", "R2", "R12", "R21"};

// Whether an EVM or flatness check or data set judges the handset's
// self-test: a record, its threshold reached, its result available; and
// whether, in mode DUAL with the switch set, the self-test is written as not
// available (below the threshold, or no handset object before this one).
struct SubReportSource {
    // Says nothing about the mode: callers combine it with SelfTestCounts(mode) or test the mode
    // themselves. When true, the record pointer is known to be non-null.
    bool used;
    bool notAvailable;
};
// Takes the availability ready-made, because EVM and flatness read different flags of a record
// that may be null. The switch in measure affects notAvailable alone; it does not stop a record
// from being used.
SubReportSource SourceOf(KORA_TX_SELF_TEST_MODE mode, double threshold, double ulPower, bool measure,
                         const Mobile* mob, bool available) {
    // Inclusive: with a threshold of 10 a power of 10 counts as reached, 9.9 does not.
    const bool reached = threshold <= ulPower;
    // Example in mode DUAL with the switch set: threshold 20 and power 15 give used = false,
    // notAvailable = true. With power 25 and a record whose flag is clear, both are false, so the
    // two fields are not opposites.
    return {mob != nullptr && reached && available,
            mode == KORA_TX_SELF_TEST_MODE_DUAL && measure && (!reached || mob == nullptr)};
}

// Shared by the EVM check and the EVM data set, so both reach the same decision from the same
// inputs.
SubReportSource EvmSourceOf(const KORA_Algorithm_Vantor_SUB6_Base_Inputs& base,
                            const KORA_Algorithm_Vantor_SUB6_Inputs& in, const Mobile* mob) {
    // The null test has to stand before the flag: this argument is evaluated before SourceOf gets
    // a chance to look at the pointer.
    return SourceOf(base.m_TxSelfTestMode, base.m_SelfTestEvmLimit, in.m_ULPower, in.m_SelfTestMeasEvm, mob,
                    mob != nullptr && mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_EVM]);
}

// Flatness counterpart of EvmSourceOf, again shared by check and data set.
SubReportSource FlatnessSourceOf(const KORA_Algorithm_Vantor_SUB6_Base_Inputs& base,
                                 const KORA_Algorithm_Vantor_SUB6_Inputs& in, const Mobile* mob) {
    // One of R1 and R2 is enough to use the record. Which ranges are then judged is settled range
    // by range in Check_TxMod_SpecFlatness.
    return SourceOf(base.m_TxSelfTestMode, base.m_SelfTestSpecFlatLimit, in.m_ULPower,
                    in.m_SelfTestMeasSpecFlat, mob,
                    mob != nullptr && (mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_FLATNESS_R1] ||
                                       mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_FLATNESS_R2]));
}

}  // namespace

// ---- The test --------------------------------------------------------------------

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_TxMod(KORA_XML_Logger* logger, bool /*valid*/, int handle,
                                                         double ulPower, bool fromHandset) {
    // Runs in three stages whose order matters: the checks fill the verdict bytes and add error
    // codes, the summary follows, and the data sets then print the stored bytes. The DUAL-mode
    // deltas are judged in the last stage, so the verdict is final only after it.
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_Algorithm_Vantor_SUB6_Base_Inputs& base = *m_pInputsBase;
    const KORA_TX_SELF_TEST_MODE mode = base.m_TxSelfTestMode;
    const bool evmReached = base.m_SelfTestEvmLimit <= in.m_ULPower;
    const bool flatnessReached = base.m_SelfTestSpecFlatLimit <= in.m_ULPower;
    const bool vswrReached = base.m_SelfTestVswrLimit <= in.m_ULPower;

    // The records: the handset's own record 0 in mode ON from the handset; the
    // instrument's record 0 from the instrument, with (mode DUAL) the handset
    // object's record 0 beside it.
    Equipment* eq = nullptr;
    Mobile* mob = nullptr;
    if (fromHandset) {
        // A handset run in another mode, or below all three thresholds, has nothing to judge. It
        // returns before any check, so the verdict bytes keep what they held and no verdict is
        // written.
        if (mode != KORA_TX_SELF_TEST_MODE_ON || !(evmReached || flatnessReached || vswrReached)) {
            return true;
        }
        mob = &m_OutputsMobile[0];
    } else {
        eq = &m_OutputsEquipment[0];
        // The handset record is looked up when at least one self-test has both its threshold
        // reached and its switch set. Otherwise mob stays null, which the code below reads as no
        // self-test data.
        if (mode == KORA_TX_SELF_TEST_MODE_DUAL &&
            ((evmReached && in.m_SelfTestMeasEvm) || (flatnessReached && in.m_SelfTestMeasSpecFlat) ||
             (vswrReached && in.m_SelfTestMeasVswr))) {
            // The result may be null, so every later use of mob is guarded.
            mob = PrecedingHandsetRecord(m_OutputsMobile, m_pCache->m_Results);
        }
    }
    // One available self-test is enough for a summary. True also implies that mob is non-null,
    // which the summary branch depends on when it dereferences it.
    const bool handsetData =
        mob != nullptr && (mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_EVM] ||
                           mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_VSWR] ||
                           mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_FLATNESS_R1] ||
                           mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_FLATNESS_R2]);
    // The VSWR switch does not take part: with that switch alone set and no handset record, no
    // placeholder summary is written.
    const bool placeholder = mode == KORA_TX_SELF_TEST_MODE_DUAL && mob == nullptr &&
                             (in.m_SelfTestMeasSpecFlat || in.m_SelfTestMeasEvm);
    // Independent of mode and record. Check_VSWR copes with a null mob itself, so this needs no
    // further guard.
    const bool vswr = in.m_SelfTestMeasVswr && vswrReached;

    // The checks, every one run.
    bool verdict = true;
    if (in.m_MeasTxEvm) {
        // The call stands to the left of && in each of these lines so that it runs even after an
        // earlier failure. Swapped, a failed EVM would short-circuit the rest, leaving their
        // verdict bytes from an earlier run for the data sets to print and their error codes
        // unadded.
        verdict = Check_TxMod_EVM(eq, mob) && verdict;
    }
    if (in.m_MeasTxFreqError) {
        // This check, like those for origin offset and in-band emission, takes no record: it reads
        // the instrument's record 0 itself and passes when InstrumentMeasures denies the mode.
        verdict = Check_Equipment_TxMod_FreqError() && verdict;
    }
    if (in.m_MeasTxOrigOffset) {
        // ulPower selects the limit here. The data set further down must get the same value, as it
        // works the limit out again.
        verdict = Check_Equipment_TxMod_OrigOffset(ulPower) && verdict;
    }
    if (in.m_MeasTxSpecFlatness) {
        verdict = Check_TxMod_SpecFlatness(eq, mob) && verdict;
    }
    if (in.m_MeasTxIbe) {
        verdict = Check_Equipment_TxMod_IBE() && verdict;
    }
    if (vswr) {
        verdict = Check_VSWR(mob) && verdict;
    }

    // The test and its summary.
    const ResultLog out(logger, &m_RecordNotMeasured);
    std::string description;
    // The description is built for a logger alone. Without one the sub-reports receive an empty
    // string.
    if (out) {
        description = ToStringULDescription(ulPower);
        // The header call gets handle by address and the data sets below get it by value, so it
        // has to stay ahead of them.
        Report_Header_Equipment(logger, TC::NR5G_TxMod.testNumber, ulPower, "NR5G_TxMod", &handle);
        // eq is null when the run comes from the handset, whatever the mode allows.
        if (InstrumentMeasures(mode) && eq != nullptr) {
            const ReliabilityTexts integrity =
                ReliabilityOf(&m_LogServicesHelper, eq->m_TxQualityReliability);
            // A block the plug-in never wrote (an in-band emission alone
            // may leave it so) has nothing to show.
            const bool written = !Unwritten(eq->m_TxQualityMeasCount, eq->m_TxQualityReliability);
            out.ContextInt(AlgorithmIDs::Measurement_Count.displayName, eq->m_TxQualityMeasCount, "",
                           written);
            out.ContextText(NR5G::NR5G_Meas_Integ.displayName, integrity.shortText, "", written);
            // Power has a written test of its own, separate from the one for count and integrity,
            // so it can be shown or left out independently of them.
            out.ContextResult(AlgorithmIDs::NR5G_TxPowerdBm.displayName, eq->m_PowerAvg, "dBm",
                              PowerWritten(*eq));
        }
        if (mode != KORA_TX_SELF_TEST_MODE_OFF) {
            if (handsetData) {
                // All three flags are needed for the summary to say passed, even if just one
                // self-test was available: EVM and flatness set with VSWR clear gives false. This
                // feeds the summary text and leaves the verdict alone.
                const bool passed = mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_EVM] &&
                                    mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS] &&
                                    mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_VSWR];
                WriteSelfTestSummary(out, *mob, SelfTestTextsOf(*this, *mob, passed));
            } else if (placeholder) {
                // Reached in mode DUAL without a handset record. A record that exists but offers
                // none of the four results gets neither summary.
                WriteSelfTestSummaryNotAvailable(out);
            }
        }
    }

    // The data sets; EVM and flatness add their DUAL-mode deltas.
    if (in.m_MeasTxFreqError) {
        // Returns nothing: the check above already supplied this verdict.
        Report_Equipment_TxMod_FreqError(logger, description, handle);
    }
    if (in.m_MeasTxEvm) {
        // Must run without a logger as well, since the delta is judged inside. The call again
        // precedes && so that the data set is written after a failure too.
        verdict = Report_TxMod_EVM(logger, description, handle, eq, mob) && verdict;
    }
    if (in.m_MeasTxOrigOffset) {
        Report_Equipment_TxMod_OrigOffset(logger, description, ulPower, handle);
    }
    if (in.m_MeasTxSpecFlatness) {
        // Returns the outcome of the deltas alone; the range verdicts were already merged in from
        // the check.
        verdict = Report_TxMod_SpecFlatness(logger, description, handle, eq, mob) && verdict;
    }
    if (in.m_MeasTxIbe) {
        Report_Equipment_TxMod_IBE(logger, description, handle);
    }
    if (vswr) {
        Report_VSWR(logger, description, handle, mob);  // its verdict is the check's
    }
    // Written last because a failed delta in the EVM or flatness data set can still turn a pass
    // into a fail.
    out.Verdict(verdict);
    return verdict;
}

// ---- EVM -------------------------------------------------------------------------

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Check_TxMod_EVM(Equipment* eq, Mobile* mob) {
    // Judges the instrument's data and DMRS values and the handset's value against one common
    // limit, and keeps a separate verdict byte for each.
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_TX_SELF_TEST_MODE mode = m_pInputsBase->m_TxSelfTestMode;
    std::uint8_t* v = m_pCache->m_CheckVerdicts;
    const double limit = in.m_MeasTxEvmUpperLimit;
    const bool selfTest = EvmSourceOf(*m_pInputsBase, in, mob).used;
    // Preset to passed, so a part that is not judged in this mode cannot fail the test or leave a
    // stale byte behind.
    v[KORA_CHECK_EVM_DATA] = v[KORA_CHECK_EVM_DMRS] = v[KORA_CHECK_EVM_SELF_TEST] = 1;

    if (InstrumentMeasures(mode) && eq != nullptr) {
        const bool reliable = eq->m_TxQualityReliability == kReliable;
        // An unreliable measurement fails whatever its number: with a limit of 8, an EVM of 3
        // still gives 0 if the reliability is not kReliable.
        v[KORA_CHECK_EVM_DATA] = reliable && AtMost(eq->m_EvmData, limit);
        v[KORA_CHECK_EVM_DMRS] = reliable && AtMost(eq->m_EvmDmrs, limit);
        const ReliabilityTexts integrity = ReliabilityOf(&m_LogServicesHelper, eq->m_TxQualityReliability);
        // The maximum is logged beside the average but not judged. The temporary string behind
        // c_str() lives until the end of the full call, so passing its pointer here is valid.
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: EVM          = %s,%0.2f,%0.2f [---, %0.2f, %s]",
                                integrity.name, eq->m_EvmData, eq->m_EvmDataMax, limit,
                                PassFailText(*this, v[KORA_CHECK_EVM_DATA]).c_str());
        m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: EVM(DMRS)    = %s,%0.2f,%0.2f [---, %0.2f, %s]",
                                integrity.name, eq->m_EvmDmrs, eq->m_EvmDmrsMax, limit,
                                PassFailText(*this, v[KORA_CHECK_EVM_DMRS]).c_str());
    }
    if (SelfTestCounts(mode)) {
        if (selfTest) {
            // Kept apart from the verdict because the bitmask text below is built from the
            // handset's own flag, whereas the verdict also needs a valid record and a value within
            // the limit.
            const bool passFlag = mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_EVM];
            v[KORA_CHECK_EVM_SELF_TEST] =
                SelfTestValid(*mob) && passFlag && AtMost(mob->m_SelfTestEvm, limit);
            m_LogServicesHelper.Log("RFDAX NR5G Measure SelfTest: EVM          = %s,%0.2f [---, %0.2f, %s]",
                                    SelfTestTextsOf(*this, *mob, passFlag).bitmask.c_str(),
                                    mob->m_SelfTestEvm, limit,
                                    PassFailText(*this, v[KORA_CHECK_EVM_SELF_TEST]).c_str());
        } else {
            // Also logged when the threshold was not reached or there is no record. The byte keeps
            // its preset 1, so an absent self-test does not fail the check.
            m_LogServicesHelper.Log("NR5G EVM SelfTest not supported");
        }
    }
    // Data and self-test share one code, added once even if both fail. DMRS has its own.
    if (!v[KORA_CHECK_EVM_DATA] || !v[KORA_CHECK_EVM_SELF_TEST]) {
        AddErrorCode(m_pErrorCodeLogger, kCodeEvm);
    }
    if (!v[KORA_CHECK_EVM_DMRS]) {
        AddErrorCode(m_pErrorCodeLogger, kCodeEvmDmrs);
    }
    return v[KORA_CHECK_EVM_DATA] && v[KORA_CHECK_EVM_DMRS] && v[KORA_CHECK_EVM_SELF_TEST];
}

// Needs Check_TxMod_EVM to have run first: it prints the stored bytes and, in mode DUAL, narrows
// the self-test byte by the delta verdict. The returned value is rebuilt from the three bytes.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_TxMod_EVM(KORA_XML_Logger* logger, std::string ulDesc,
                                                             int handle, Equipment* eq, Mobile* mob) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_TX_SELF_TEST_MODE mode = m_pInputsBase->m_TxSelfTestMode;
    std::uint8_t* v = m_pCache->m_CheckVerdicts;
    const double limit = in.m_MeasTxEvmUpperLimit;
    // The bindings follow the declaration order of SubReportSource, so swapping its two bool
    // fields would silently swap their meaning here.
    const auto [selfTest, notAvailable] = EvmSourceOf(*m_pInputsBase, in, mob);
    // In mode ON the data set exists for the self-test. Without one it is not opened at all, and
    // true leaves the caller's verdict as the check set it.
    if (!selfTest && mode == KORA_TX_SELF_TEST_MODE_ON) {
        return true;
    }

    const ResultLog out(logger, &m_RecordNotMeasured);
    BeginDescribedDataSet(out, "EVM", ulDesc);
    if (InstrumentMeasures(mode) && eq != nullptr) {
        // A judged item is written as value, limit, verdict, in that order. The two maxima are
        // plain values and get neither limit nor verdict.
        out.MeasuredResult(NR5G::NR5G_TxModDataEVM_Percentage.displayName, eq->m_EvmData, "%");
        out.HighLimit(limit);
        out.PassFail(v[KORA_CHECK_EVM_DATA]);
        out.MeasuredResult(NR5G::NR5G_TxModDataEVM_Percentage_Max.displayName, eq->m_EvmDataMax, "%");
        out.MeasuredResult(NR5G::NR5G_TxModDMRSEVM_Pct.displayName, eq->m_EvmDmrs, "%");
        out.HighLimit(limit);
        out.PassFail(v[KORA_CHECK_EVM_DMRS]);
        out.MeasuredResult(NR5G::NR5G_TxModDMRSEVM_Pct_Max.displayName, eq->m_EvmDmrsMax, "%");
    }
    if (SelfTestCounts(mode) && selfTest) {
        out.MeasuredResult(NR5G::NR5G_TxMod_AvgEVM_SelfTest.displayName, mob->m_SelfTestEvm, "%");
        out.HighLimit(limit);
        out.PassFail(v[KORA_CHECK_EVM_SELF_TEST]);
        // A delta needs both readings, hence the test for eq on top of the self-test already known
        // to be present.
        if (mode == KORA_TX_SELF_TEST_MODE_DUAL && eq != nullptr) {
            // Gets the raw logger, which may be null, because its return value is a verdict that
            // is needed either way.
            const bool deltaOk = LogSelfTestDelta(logger, NR5G::NR5G_TxMod_AvgEVM_Delta.displayName, "%",
                                                  mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_EVM],
                                                  Difference(eq->m_EvmData, mob->m_SelfTestEvm),
                                                  in.m_SelfTestDeltaEvmLimit, true);
            // The delta is folded into the stored byte. If the self-test passed its limit but the
            // delta is too large, the byte changes from 1 to 0 here, after its own pass or fail
            // has already been written above.
            v[KORA_CHECK_EVM_SELF_TEST] = v[KORA_CHECK_EVM_SELF_TEST] && deltaOk;
        }
    } else if (notAvailable) {
        // Dashes for value, delta and their limits keep the items in the report in mode DUAL. No
        // verdict accompanies them, so they cannot fail anything.
        out.TextResult(NR5G::NR5G_TxMod_AvgEVM_SelfTest_2.displayName, "-", "%");
        out.TextHighLimit("-");
        out.TextResult(NR5G::NR5G_TxMod_AvgEVM_Delta_2.displayName, "-", "%");
        out.TextLimits("-", "-");
    }
    out.EndDataSet(handle);
    // Covers the check's verdicts together with the delta, since the byte was updated above.
    return v[KORA_CHECK_EVM_SELF_TEST] && v[KORA_CHECK_EVM_DATA] && v[KORA_CHECK_EVM_DMRS];
}

// ---- Frequency error ------------------------------------------------------------

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Check_Equipment_TxMod_FreqError() {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    std::uint8_t* v = m_pCache->m_CheckVerdicts;
    // Set before the mode test, so that a mode without instrument measurement leaves both bytes at
    // passed and not at an old result.
    v[KORA_CHECK_FREQ_ERROR_AVG] = v[KORA_CHECK_FREQ_ERROR_WORST] = 1;
    if (!InstrumentMeasures(m_pInputsBase->m_TxSelfTestMode)) {
        return true;
    }
    const Equipment& eq = m_OutputsEquipment[0];
    const double lo = in.m_MeasTxFreqErrorLowerLimit;
    const double hi = in.m_MeasTxFreqErrorUpperLimit;
    const bool reliable = eq.m_TxQualityReliability == kReliable;
    // Average and worst value share the limits but are judged apart. With limits of -0.1 and 0.1,
    // an average of 0.05 passes while a worst value of 0.12 fails, which adds the worst-case code
    // alone.
    v[KORA_CHECK_FREQ_ERROR_AVG] = reliable && Within(eq.m_FreqErrorAvg, lo, hi);
    v[KORA_CHECK_FREQ_ERROR_WORST] = reliable && Within(eq.m_FreqErrorWorst, lo, hi);
    if (!v[KORA_CHECK_FREQ_ERROR_AVG]) {
        AddErrorCode(m_pErrorCodeLogger, kCodeFreqErrorAverage);
    }
    if (!v[KORA_CHECK_FREQ_ERROR_WORST]) {
        AddErrorCode(m_pErrorCodeLogger, kCodeFreqErrorWorst);
    }
    const ReliabilityTexts integrity = ReliabilityOf(&m_LogServicesHelper, eq.m_TxQualityReliability);
    m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: FreqErr (ppm) average = %s,%0.4f [%0.4f, %.4f, %s]",
                            integrity.name, eq.m_FreqErrorAvg, lo, hi,
                            PassFailText(*this, v[KORA_CHECK_FREQ_ERROR_AVG]).c_str());
    m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: FreqErr (ppm) worst   = %s,%0.4f [%0.4f, %.4f, %s]",
                            integrity.name, eq.m_FreqErrorWorst, lo, hi,
                            PassFailText(*this, v[KORA_CHECK_FREQ_ERROR_WORST]).c_str());
    return v[KORA_CHECK_FREQ_ERROR_AVG] && v[KORA_CHECK_FREQ_ERROR_WORST];
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Equipment_TxMod_FreqError(KORA_XML_Logger* logger,
                                                                             std::string ulDesc, int handle) {
    // The same condition as in the check, so the bytes printed below were judged on this record
    // and not merely preset.
    if (!InstrumentMeasures(m_pInputsBase->m_TxSelfTestMode)) {
        return;
    }
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const Equipment& eq = m_OutputsEquipment[0];
    const std::uint8_t* v = m_pCache->m_CheckVerdicts;
    // The limits are turned into text with four decimals to match the four decimals of the values
    // they stand beside.
    const std::string lo = FixedText(in.m_MeasTxFreqErrorLowerLimit, 4);
    const std::string hi = FixedText(in.m_MeasTxFreqErrorUpperLimit, 4);
    const ResultLog out(logger, &m_RecordNotMeasured);
    BeginDescribedDataSet(out, "Freq Error", ulDesc);
    // The receive frequency error the handset measured, in ppb, when it was.
    const double rxFreqError = m_pInternals->m_RxFreqError;
    // Divided by 1000 to get ppm: 50 ppb is shown as 0.0500. The validity test uses the undivided
    // reading, because a marker of -999 would become -0.999 and look like a real error.
    out.ContextText("Pre AvgFreqErr", FixedText(rxFreqError / 1000.0, 4), "ppm", !NotMeasured(rxFreqError));
    out.MeasuredText(NR5G::NR5G_TxModFreqErr.displayName, eq.m_FreqErrorAvg, 4, "ppm");
    out.TextLimits(lo, hi);
    out.PassFail(v[KORA_CHECK_FREQ_ERROR_AVG]);
    out.MeasuredText("ExtremeFreqErr", eq.m_FreqErrorWorst, 4, "ppm");
    out.TextLimits(lo, hi);
    out.PassFail(v[KORA_CHECK_FREQ_ERROR_WORST]);
    out.EndDataSet(handle);
}

// ---- Origin offset --------------------------------------------------------------

double KORA_Algorithm_Vantor_RFDAX_SUB6_Base::GetOOFUpperLimit(double target) {
    // A target that is no number takes the strictest limit.
    if (!(target <= 10.0)) {
        // Targets above 10 end here as well: 10.1 gives -28, while exactly 10 goes on to the next
        // step.
        return -28.0;
    }
    // The steps are tested from high to low, so each needs just its lower bound. Targets from 0 to
    // 10, both included, take -25.
    if (target >= 0.0) {
        return -25.0;
    }
    // From -30 up to just below 0: -0.1 and -30 both take -20, while -30.1 falls through to -10.
    // The limit thus loosens as the target drops.
    if (target >= -30.0) {
        return -20.0;
    }
    return -10.0;
}

// The target is the uplink power handed to Report_TxMod. It does not take part in the comparison;
// it picks the limit.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Check_Equipment_TxMod_OrigOffset(double target) {
    std::uint8_t* v = m_pCache->m_CheckVerdicts;
    v[KORA_CHECK_ORIGIN_OFFSET] = 1;
    if (!InstrumentMeasures(m_pInputsBase->m_TxSelfTestMode)) {
        return true;
    }
    const Equipment& eq = m_OutputsEquipment[0];
    const double limit = GetOOFUpperLimit(target);
    // Example: an offset of -27 with a target of 5 is held against -25 and passes; with a target
    // of 12 the limit is -28 and the same offset fails. An unreliable measurement fails in both
    // cases.
    v[KORA_CHECK_ORIGIN_OFFSET] = eq.m_TxQualityReliability == kReliable && AtMost(eq.m_OriginOffset, limit);
    if (!v[KORA_CHECK_ORIGIN_OFFSET]) {
        AddErrorCode(m_pErrorCodeLogger, kCodeOriginOffset);
    }
    const ReliabilityTexts integrity = ReliabilityOf(&m_LogServicesHelper, eq.m_TxQualityReliability);
    m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: OriginOffset Average = %s,%0.2f [%0.4f, %s]",
                            integrity.name, eq.m_OriginOffset, limit,
                            PassFailText(*this, v[KORA_CHECK_ORIGIN_OFFSET]).c_str());
    return v[KORA_CHECK_ORIGIN_OFFSET];
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Equipment_TxMod_OrigOffset(KORA_XML_Logger* logger,
                                                                              std::string ulDesc,
                                                                              double target, int handle) {
    if (!InstrumentMeasures(m_pInputsBase->m_TxSelfTestMode)) {
        return;
    }
    const ResultLog out(logger, &m_RecordNotMeasured);
    BeginDescribedDataSet(out, "Origin Offset", ulDesc);
    out.MeasuredResult(NR5G::NR5G_TxModIQOffset_dB.displayName, m_OutputsEquipment[0].m_OriginOffset, "dBc");
    // Worked out again from target and not stored by the check, so the printed limit matches the
    // judged one as long as both calls receive the same target.
    out.HighLimit(GetOOFUpperLimit(target));
    out.PassFail(m_pCache->m_CheckVerdicts[KORA_CHECK_ORIGIN_OFFSET]);
    out.EndDataSet(handle);
}

// ---- Spectral flatness -------------------------------------------------------------

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::ValidateSpecFlatDelta(double selfTest, double equipment,
                                                                  double& delta) {
    // Computes and does not judge: the verdict on the delta comes from LogSelfTestDelta. Mind the
    // order, as this method takes the self-test first and Difference takes the instrument first.
    delta = Difference(equipment, selfTest);
}

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Check_TxMod_SpecFlatness(Equipment* eq, Mobile* mob) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_TX_SELF_TEST_MODE mode = m_pInputsBase->m_TxSelfTestMode;
    std::uint8_t* v = m_pCache->m_CheckVerdicts;
    // In the order R1, R2, R12, R21, indexed alongside kFlatnessRows.
    const double limits[4] = {in.m_MeasTxSpecFlatnessR1UpperLimit, in.m_MeasTxSpecFlatnessR2UpperLimit,
                              in.m_MeasTxSpecFlatnessR12UpperLimit, in.m_MeasTxSpecFlatnessR21UpperLimit};
    // Relies on the flatness verdicts being consecutive enumerators between these two. A new
    // flatness byte has to lie inside this range to be preset.
    for (int i = KORA_CHECK_FLATNESS_R1_EVALUATED; i <= KORA_CHECK_SELF_TEST_FLATNESS_R21; ++i) {
        v[i] = 1;
    }
    // Has to follow the loop, which sets bytes in this range to 1. These flags record which ranges
    // were judged, and the data set uses them to choose between a value and a dash.
    v[KORA_CHECK_FLATNESS_R1_EVALUATED] = v[KORA_CHECK_FLATNESS_R2_EVALUATED] = 0;
    v[KORA_CHECK_SELF_TEST_FLATNESS_R1_EVALUATED] = v[KORA_CHECK_SELF_TEST_FLATNESS_R2_EVALUATED] = 0;

    if (InstrumentMeasures(mode) && eq != nullptr) {
        const bool reliable = eq->m_TxQualityReliability == kReliable;
        const ReliabilityTexts integrity = ReliabilityOf(&m_LogServicesHelper, eq->m_TxQualityReliability);
        // Stores the verdict byte and logs it in one step. One reliability verdict applies to all
        // ranges, so an unreliable measurement fails each range that is judged.
        const auto judge = [&](int verdict, double value, double limit, const char* range) {
            v[verdict] = reliable && AtMost(value, limit);
            m_LogServicesHelper.Log("RFDAX NR Measure EQP: Spectrum Flatness %s  = %s,%0.2f [%0.4f, %s]",
                                    range, integrity.name, value, limit,
                                    PassFailText(*this, v[verdict]).c_str());
        };
        // A range the instrument marks not measured (-999) takes no verdict,
        // as long as the other was measured; neither measured is no flatness
        // at all, and both ranges fail. A range that is not a number is
        // judged, and fails.
        if (eq->m_FlatnessR1 != kNotMeasured) {
            // Set before judging and regardless of the outcome: it means the range has a reading,
            // not that it passed.
            v[KORA_CHECK_FLATNESS_R1_EVALUATED] = 1;
            judge(KORA_CHECK_FLATNESS_R1, eq->m_FlatnessR1, limits[0], "R1");
        }
        if (eq->m_FlatnessR2 != kNotMeasured) {
            v[KORA_CHECK_FLATNESS_R2_EVALUATED] = 1;
            judge(KORA_CHECK_FLATNESS_R2, eq->m_FlatnessR2, limits[1], "R2");
        }
        // The evaluated flags stay 0 on purpose here: the data set recognises this case by both
        // being 0 while the verdicts are present. R12 and R21 keep their preset 1, so the error
        // codes are those of R1 and R2.
        if (!v[KORA_CHECK_FLATNESS_R1_EVALUATED] && !v[KORA_CHECK_FLATNESS_R2_EVALUATED]) {
            judge(KORA_CHECK_FLATNESS_R1, eq->m_FlatnessR1, limits[0], "R1");
            judge(KORA_CHECK_FLATNESS_R2, eq->m_FlatnessR2, limits[1], "R2");
        }
        // R12 and R21 relate the two ranges to each other and have no meaning if one of them was
        // not measured. With R1 at -999 and R2 measured, they stay at 1.
        if (v[KORA_CHECK_FLATNESS_R1_EVALUATED] && v[KORA_CHECK_FLATNESS_R2_EVALUATED]) {
            judge(KORA_CHECK_FLATNESS_R12, eq->m_FlatnessR12, limits[2], "R12");
            judge(KORA_CHECK_FLATNESS_R21, eq->m_FlatnessR21, limits[3], "R21");
        }
    }

    const bool selfTest = FlatnessSourceOf(*m_pInputsBase, in, mob).used;
    if (SelfTestCounts(mode) && selfTest) {
        // The handset gives one pass flag for flatness as a whole, so a cleared flag or an invalid
        // record fails every range judged below, whatever its value.
        const bool passed =
            SelfTestValid(*mob) && mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS];
        const std::string bitmask =
            SelfTestTextsOf(*this, *mob, mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS])
                .bitmask;
        // Availability flags in row order. The record has one per range, unlike the single pass
        // flag.
        const int available[4] = {KORA_SELF_TEST_AVAILABLE_FLATNESS_R1, KORA_SELF_TEST_AVAILABLE_FLATNESS_R2,
                                  KORA_SELF_TEST_AVAILABLE_FLATNESS_R12,
                                  KORA_SELF_TEST_AVAILABLE_FLATNESS_R21};
        const int evaluated[2] = {KORA_CHECK_SELF_TEST_FLATNESS_R1_EVALUATED,
                                  KORA_CHECK_SELF_TEST_FLATNESS_R2_EVALUATED};
        for (int i = 0; i < 4; ++i) {
            const FlatnessRow& row = kFlatnessRows[i];
            // Read anew in each turn, because turns 0 and 1 set the flags that turns 2 and 3
            // depend on. The plain ranges must therefore come first in the loop.
            const bool ranges = v[evaluated[0]] && v[evaluated[1]];
            // A range the handset does not offer keeps its preset 1 and is logged as not
            // supported. If R2 is not available, its flag stays 0, and R12 and R21 are passed over
            // as well.
            if (!mob->m_SelfTestAvailable[available[i]]) {
                m_LogServicesHelper.Log("NR Spectrum Flatness %s SelfTest not supported", kRangeNames[i]);
                continue;
            }
            if (i >= 2 && !ranges) {
                continue;  // R12 and R21 need both ranges
            }
            if (i < 2) {
                v[evaluated[i]] = 1;
            }
            const double value = mob->m_SelfTestSpecFlatness[row.value];
            // The index in the row leads to the self-test byte, separate from the instrument's
            // byte for the same range, so the two sources do not overwrite each other.
            v[row.verdict] = passed && AtMost(value, limits[i]);
            m_LogServicesHelper.Log("RFDAX NR Measure SelfTest: Spectrum Flatness %s  = %s,%0.2f [%0.4f, %s]",
                                    kRangeNames[i], bitmask.c_str(), value, limits[i],
                                    PassFailText(*this, v[row.verdict]).c_str());
            // The extreme is logged next to the limit for information; it takes no verdict.
            m_LogServicesHelper.Log("RFDAX NR Measure SelfTest: Spectrum Flatness %s Ext = %s,%0.2f [%0.4f]",
                                    kRangeNames[i], bitmask.c_str(), mob->m_SelfTestSpecFlatness[row.extreme],
                                    limits[i]);
        }
    }

    // Pairs the instrument's byte with the self-test's byte for each range. Both lead to the same
    // code, so a range failing on both sides adds it once.
    const int codes[4][3] = {{KORA_CHECK_FLATNESS_R1, KORA_CHECK_SELF_TEST_FLATNESS_R1, kCodeFlatnessR1},
                             {KORA_CHECK_FLATNESS_R2, KORA_CHECK_SELF_TEST_FLATNESS_R2, kCodeFlatnessR2},
                             {KORA_CHECK_FLATNESS_R12, KORA_CHECK_SELF_TEST_FLATNESS_R12, kCodeFlatnessR12},
                             {KORA_CHECK_FLATNESS_R21, KORA_CHECK_SELF_TEST_FLATNESS_R21, kCodeFlatnessR21}};
    bool ok = true;
    // Runs through all four without stopping at a failure, so that each failed range gets its
    // code.
    for (const auto& [instrument, selfTestVerdict, code] : codes) {
        if (!v[instrument] || !v[selfTestVerdict]) {
            AddErrorCode(m_pErrorCodeLogger, code);
            ok = false;
        }
    }
    return ok;
}

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_TxMod_SpecFlatness(KORA_XML_Logger* logger,
                                                                      std::string ulDesc, int handle,
                                                                      Equipment* eq, Mobile* mob) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_TX_SELF_TEST_MODE mode = m_pInputsBase->m_TxSelfTestMode;
    // Read-only here: unlike in the EVM data set, the delta results are not stored in the bytes
    // but handed back through the return value, which the caller has to merge.
    const std::uint8_t* v = m_pCache->m_CheckVerdicts;
    const auto [selfTest, notAvailable] = FlatnessSourceOf(*m_pInputsBase, in, mob);
    // True is neutral for the caller, who already holds the verdict of Check_TxMod_SpecFlatness.
    if (!selfTest && mode == KORA_TX_SELF_TEST_MODE_ON) {
        return true;
    }

    const ResultLog out(logger, &m_RecordNotMeasured);
    BeginDescribedDataSet(out, "Spectrum Flatness", ulDesc);

    if (InstrumentMeasures(mode) && eq != nullptr) {
        const bool r1 = v[KORA_CHECK_FLATNESS_R1_EVALUATED];
        const bool r2 = v[KORA_CHECK_FLATNESS_R2_EVALUATED];
        // Neither range measured: both are judged, and fail, as not measured.
        const bool none = !r1 && !r2;
        // Writes a dash in place of a number for a range that was not measured. Names and units
        // come from the record, so they cannot drift apart.
        const auto item = [&](const ParameterIDRecord& id, double value, bool measured) {
            if (measured) {
                out.MeasuredResult(id.displayName, value, id.unit);
            } else {
                out.TextResult(id.displayName, "-", id.unit);
            }
        };
        // Three cases: a measured range shows its value; with just the other one measured it shows
        // "-"; with neither measured it goes through MeasuredResult with the not-measured marker,
        // so that the failed verdict has an item to belong to.
        item(NR5G::Ripple_Range_1[0], r1 ? eq->m_FlatnessR1 : kNotMeasured, r1 || none);
        out.HighLimit(in.m_MeasTxSpecFlatnessR1UpperLimit);
        // The limit is written in any case, the verdict only if the range was judged. With R1 at
        // -999 and R2 measured, R1 therefore appears as "-" with its limit and no pass or fail.
        if (r1 || none) {
            out.PassFail(v[KORA_CHECK_FLATNESS_R1]);
        }
        item(NR5G::Ripple_Range_2[0], r2 ? eq->m_FlatnessR2 : kNotMeasured, r2 || none);
        out.HighLimit(in.m_MeasTxSpecFlatnessR2UpperLimit);
        if (r2 || none) {
            out.PassFail(v[KORA_CHECK_FLATNESS_R2]);
        }
        // Shown as values without limit or verdict at this point. Their verdicts have reached the
        // result through the check.
        item(NR5G::MaxR1minusMinR2[0], eq->m_FlatnessR12, r1 && r2);
        item(NR5G::MaxR2minusMinR1[0], eq->m_FlatnessR21, r1 && r2);
        // Peaks depend on their own range alone, so R1 peaks appear even when R2 was not measured.
        item(NR5G::MinPeakR1[0], eq->m_MinPeakR1, r1);
        item(NR5G::MaxPeakR1[0], eq->m_MaxPeakR1, r1);
        item(NR5G::MinPeakR2[0], eq->m_MinPeakR2, r2);
        item(NR5G::MaxPeakR2[0], eq->m_MaxPeakR2, r2);
    }

    bool deltas = true;
    if (SelfTestCounts(mode) && in.m_SelfTestMeasSpecFlat) {
        // mob may be null here, in mode DUAL without a handset record, so the flag is read behind
        // a null test.
        const bool passFlag =
            mob != nullptr && mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS];
        if (selfTest) {
            const SelfTestTexts texts = SelfTestTextsOf(*this, *mob, passFlag);
            WriteSelfTestCounts(out, mob->m_SelfTestMeasCount, texts.bitmask, texts.code);
        } else if (notAvailable) {
            WriteSelfTestCountsNotAvailable(out);
        }
        // The check clears these flags first and sets them for ranges it judged. With no usable
        // self-test both are 0, and the loop below writes dashes in all four rows.
        const bool r1 = v[KORA_CHECK_SELF_TEST_FLATNESS_R1_EVALUATED];
        const bool r2 = v[KORA_CHECK_SELF_TEST_FLATNESS_R2_EVALUATED];
        // In table order. The last two need both plain ranges, the same rule the check applies.
        const bool judged[4] = {r1, r2, r1 && r2, r1 && r2};
        const bool dual = mode == KORA_TX_SELF_TEST_MODE_DUAL && eq != nullptr;
        for (int i = 0; i < 4; ++i) {
            const FlatnessRow& row = kFlatnessRows[i];
            const double limit = in.*row.limit;
            if (judged[i] && mob != nullptr) {
                out.MeasuredResult(row.result->displayName, mob->m_SelfTestSpecFlatness[row.value], "dB");
                out.HighLimit(limit);
                out.PassFail(v[row.verdict]);
                // Deltas are judged in mode DUAL with an instrument record. In mode ON the row
                // consists of value, limit, verdict and extreme.
                if (dual) {
                    double delta = 0.0;
                    ValidateSpecFlatDelta(mob->m_SelfTestSpecFlatness[row.value], eq->*row.equipment, delta);
                    const bool deltaOk = LogSelfTestDelta(logger, row.delta->displayName, "dB", passFlag,
                                                          delta, in.m_SelfTestDeltaSpecFlatLimit, true);
                    // The delta was logged in the statement before, so a failure in R1 does not
                    // suppress the delta items of later ranges.
                    deltas = deltas && deltaOk;
                }
                out.MeasuredResult(row.extremeItem->displayName, mob->m_SelfTestSpecFlatness[row.extreme],
                                   row.extremeItem->unit);
            } else {
                // The dash rows keep the layout of the data set the same whether or not a range
                // was judged.
                out.TextResult(row.resultDash->displayName, "-", "dB");
                if (row.dashLimitIsText) {
                    out.TextHighLimit("-");
                } else {
                    out.HighLimit(limit);
                }
                // Shows "-" with its limits and passes.
                LogSelfTestDelta(logger, row.deltaDash->displayName, "dB", true, kNotMeasured,
                                 in.m_SelfTestDeltaSpecFlatLimit, true);
                out.TextResult(row.extremeDash->displayName, "-", row.extremeDash->unit);
            }
        }
    }
    out.EndDataSet(handle);
    // True when no delta was judged. The range verdicts are not repeated here, as the caller has
    // them from the check.
    return deltas;
}

// ---- In-band emission --------------------------------------------------------------

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Check_Equipment_TxMod_IBE() {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    std::uint8_t* v = m_pCache->m_CheckVerdicts;
    // Presets a run of consecutive enumerators. If the details are switched off, their bytes stay
    // at 1 and do not affect the result.
    for (int i = KORA_CHECK_IBE_WORST_MARGIN; i <= KORA_CHECK_IBE_CARRIER_LEAKAGE_MARGIN; ++i) {
        v[i] = 1;
    }
    if (!InstrumentMeasures(m_pInputsBase->m_TxSelfTestMode)) {
        return true;
    }
    const Equipment& eq = m_OutputsEquipment[0];
    const bool reliable = eq.m_TxQualityReliability == kReliable;
    const ReliabilityTexts integrity = ReliabilityOf(&m_LogServicesHelper, eq.m_TxQualityReliability);
    const char* name = integrity.name;

    // Margins are judged from below and powers from above. With a lower limit of 0, a worst margin
    // of 1.2 passes and one of -0.3 fails.
    v[KORA_CHECK_IBE_WORST_MARGIN] =
        reliable && AtLeast(eq.m_IbeWorstMargin, in.m_MeasTxIbeWorstMargLowerLimit);
    if (!v[KORA_CHECK_IBE_WORST_MARGIN]) {
        AddErrorCode(m_pErrorCodeLogger, kCodeIbeWorstMargin);
    }
    m_LogServicesHelper.Log("RFDAX NR5G Measure EQP: IBE(Worst Margin)  = %s,%0.2f [%0.4f, %s]", name,
                            eq.m_IbeWorstMargin, in.m_MeasTxIbeWorstMargLowerLimit,
                            PassFailText(*this, v[KORA_CHECK_IBE_WORST_MARGIN]).c_str());
    bool ok = v[KORA_CHECK_IBE_WORST_MARGIN];

    // The worst margin is judged in any case; the split into general, IQ image and carrier leakage
    // is judged on request.
    if (in.m_MeasTxIbe && in.m_MeasTxIbeDetails) {
        // One row per detail: where the verdict goes, the outcome and the error code. Code 0 marks
        // a detail that counts towards the verdict but adds no code, as the carrier leakage margin
        // does.
        struct Detail {
            int verdict;
            bool passed;
            int code;  // 0: none
        };
        const Detail details[] = {
            {KORA_CHECK_IBE_GENERAL_MARGIN,
             reliable && AtLeast(eq.m_IbeGeneralMargin, in.m_MeasTxIbeGenMargLowerLimit),
             kCodeIbeGeneralMargin},
            {KORA_CHECK_IBE_GENERAL_POWER,
             reliable && AtMost(eq.m_IbeGeneralPower, in.m_MeasTxIbeGenPwrUpperLimit), kCodeIbeGeneralPower},
            {KORA_CHECK_IBE_IQ_IMAGE_MARGIN,
             reliable && AtLeast(eq.m_IbeIqImageMargin, in.m_MeasTxIbeIQImgMargLowerLimit),
             kCodeIbeIqImageMargin},
            {KORA_CHECK_IBE_IQ_IMAGE_POWER,
             reliable && AtMost(eq.m_IbeIqImagePower, in.m_MeasTxIbeIQImgPwrUpperLimit),
             kCodeIbeIqImagePower},
            {KORA_CHECK_IBE_CARRIER_LEAKAGE_POWER,
             reliable && AtMost(eq.m_IbeCarrierLeakagePower, in.m_MeasTxIbeCarrLeakPwrUpperLimit),
             kCodeIbeCarrierLeakagePower},
            {KORA_CHECK_IBE_CARRIER_LEAKAGE_MARGIN,
             reliable && AtLeast(eq.m_IbeCarrierLeakageMargin, in.m_MeasTxIbeCarrLeakMargLowerLimit), 0},
        };
        // Every row is stored and counted even after one has failed, so the data set can show the
        // individual verdicts.
        for (const Detail& d : details) {
            v[d.verdict] = d.passed;
            if (!d.passed && d.code != 0) {
                AddErrorCode(m_pErrorCodeLogger, d.code);
            }
            ok = ok && d.passed;
        }
        const KORA_LogServicesHelper& log = m_LogServicesHelper;
        log.Log("RFDAX NR5G Measure EQP: IBE(CarrierLkg_Max) = %s,%0.2f", name, eq.m_IbeCarrierLeakagePower);
        log.Log("RFDAX NR5G Measure EQP: IBE(CarrierLkg_Margin) = %s,%0.2f", name,
                eq.m_IbeCarrierLeakageMargin);
        log.Log("RFDAX NR5G Measure EQP: IBE(GenMar)    = %s,%0.2f", name, eq.m_IbeGeneralMargin);
        log.Log("RFDAX NR5G Measure EQP: IBE(Gen Max)  = %s,%0.2f", name, eq.m_IbeGeneralPower);
        // The cast supplies the int that %d expects.
        log.Log("RFDAX NR5G Measure EQP: IBE(Gen RB)  = %s,%d", name, static_cast<int>(eq.m_IbeGeneralRB));
        log.Log("RFDAX NR5G Measure EQP: IBE(IQImaMr) = %s,%0.2f", name, eq.m_IbeIqImageMargin);
        log.Log("RFDAX NR5G Measure EQP: IBE(IQImaMx) = %s,%0.2f", name, eq.m_IbeIqImagePower);
        log.Log("RFDAX NR5G Measure EQP: IBE(IQImaRB) = %s,%d", name, static_cast<int>(eq.m_IbeIqImageRB));
    }
    return ok;
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Equipment_TxMod_IBE(KORA_XML_Logger* logger,
                                                                       std::string ulDesc, int handle) {
    // Without instrument measurement the check left presets, not judgements, so no data set is
    // opened.
    if (!InstrumentMeasures(m_pInputsBase->m_TxSelfTestMode)) {
        return;
    }
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const Equipment& eq = m_OutputsEquipment[0];
    const std::uint8_t* v = m_pCache->m_CheckVerdicts;
    const ResultLog out(logger, &m_RecordNotMeasured);
    // Helpers for margins (low) and powers (high). The last parameter is an index into the verdict
    // bytes, not a verdict; passing a bool would compile and read the wrong byte.
    const auto low = [&](const ParameterIDRecord& id, double value, double limit, int verdict) {
        out.MeasuredResult(id.displayName, value, id.unit);
        out.LowLimit(limit);
        out.PassFail(v[verdict]);
    };
    const auto high = [&](const ParameterIDRecord& id, double value, double limit, int verdict) {
        out.MeasuredResult(id.displayName, value, id.unit);
        out.HighLimit(limit);
        out.PassFail(v[verdict]);
    };
    BeginDescribedDataSet(out, "Inband Emissions", ulDesc);
    low(NR5G::NR5G_TxMod_IBE_Worst[0], eq.m_IbeWorstMargin, in.m_MeasTxIbeWorstMargLowerLimit,
        KORA_CHECK_IBE_WORST_MARGIN);
    // The resource block locates the worst margin and has no limit.
    out.MeasuredRB(NR5G::NR5G_TxMod_IBE_Worst_RB[0].displayName, eq.m_IbeWorstRB);
    // The same switch as in the check, so the detail verdicts shown here were really judged.
    if (in.m_MeasTxIbeDetails) {
        low(NR5G::NR5G_TxMod_IBE_General[0], eq.m_IbeGeneralMargin, in.m_MeasTxIbeGenMargLowerLimit,
            KORA_CHECK_IBE_GENERAL_MARGIN);
        high(NR5G::NR5G_TxMod_IBE_General_Power[0], eq.m_IbeGeneralPower, in.m_MeasTxIbeGenPwrUpperLimit,
             KORA_CHECK_IBE_GENERAL_POWER);
        out.MeasuredRB(NR5G::NR5G_TxMod_IBE_General_RB[0].displayName, eq.m_IbeGeneralRB);
        low(NR5G::NR5G_TxMod_IBE_IQImg[0], eq.m_IbeIqImageMargin, in.m_MeasTxIbeIQImgMargLowerLimit,
            KORA_CHECK_IBE_IQ_IMAGE_MARGIN);
        high(NR5G::NR5G_TxMod_IBE_IQImg_Power[0], eq.m_IbeIqImagePower, in.m_MeasTxIbeIQImgPwrUpperLimit,
             KORA_CHECK_IBE_IQ_IMAGE_POWER);
        out.MeasuredRB(NR5G::NR5G_TxMod_IBE_IQImg_RB[0].displayName, eq.m_IbeIqImageRB);
        high(NR5G::NR5G_TxMod_IBE_Carr_Lkg_Power[0], eq.m_IbeCarrierLeakagePower,
             in.m_MeasTxIbeCarrLeakPwrUpperLimit, KORA_CHECK_IBE_CARRIER_LEAKAGE_POWER);
        low(NR5G::NR5G_TxMod_IBE_Carr_Lkg[0], eq.m_IbeCarrierLeakageMargin,
            in.m_MeasTxIbeCarrLeakMargLowerLimit, KORA_CHECK_IBE_CARRIER_LEAKAGE_MARGIN);
    }
    out.EndDataSet(handle);
}

// ---- VSWR ------------------------------------------------------------------------

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Check_VSWR(Mobile* mob) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    std::uint8_t* v = m_pCache->m_CheckVerdicts;
    // The overall byte starts at passed and its three parts at 0. If the self-test is not
    // available the test passes, and the zeros are not printed because the data set writes their
    // verdicts under the same availability condition.
    v[KORA_CHECK_VSWR] = 1;
    v[KORA_CHECK_VSWR_MAGNITUDE] = v[KORA_CHECK_VSWR_RETURN_LOSS] = v[KORA_CHECK_VSWR_LSE] = 0;
    // Without a handset record (mode OFF with the VSWR switch set) there is
    // nothing to judge.
    if (mob == nullptr || !mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_VSWR]) {
        m_LogServicesHelper.Log("NR VSWR SelfTest not supported");
        return true;
    }
    const double* vswr = mob->m_SelfTestVswr;
    const bool passFlag = mob->m_SelfTestPassed[KORA_SELF_TEST_PASSED_VSWR];
    const std::string bitmask = SelfTestTextsOf(*this, *mob, passFlag).bitmask;
    // Judged even if the handset's flag is clear, so that the log and the data set show which
    // quantity was in range.
    v[KORA_CHECK_VSWR_MAGNITUDE] =
        Within(vswr[KORA_SELF_TEST_VSWR_MAGNITUDE], in.m_MeasVswrMagLowerLimit, in.m_MeasVswrMagUpperLimit);
    v[KORA_CHECK_VSWR_RETURN_LOSS] =
        Within(vswr[KORA_SELF_TEST_VSWR_RETURN_LOSS], in.m_MeasVswrReturnLossLowerLimit,
               in.m_MeasVswrReturnLossUpperLimit);
    // The handset's own flag is a condition of its own: both values within their limits still fail
    // if it is clear.
    v[KORA_CHECK_VSWR] = passFlag && v[KORA_CHECK_VSWR_MAGNITUDE] && v[KORA_CHECK_VSWR_RETURN_LOSS];
    m_LogServicesHelper.Log(
        "RFDAX NR Measure SelfTest: VSWR Magnitude (dBm)    = %s,%0.2f [%0.2f, %0.2f, %s]", bitmask.c_str(),
        vswr[KORA_SELF_TEST_VSWR_MAGNITUDE], in.m_MeasVswrMagLowerLimit, in.m_MeasVswrMagUpperLimit,
        PassFailText(*this, v[KORA_CHECK_VSWR_MAGNITUDE]).c_str());
    // The return loss with its own limits and verdict.
    m_LogServicesHelper.Log(
        "RFDAX NR Measure SelfTest: VSWR ReturnLoss (dB)    = %s,%0.2f [%0.2f, %0.2f, %s]", bitmask.c_str(),
        vswr[KORA_SELF_TEST_VSWR_RETURN_LOSS], in.m_MeasVswrReturnLossLowerLimit,
        in.m_MeasVswrReturnLossUpperLimit, PassFailText(*this, v[KORA_CHECK_VSWR_RETURN_LOSS]).c_str());
    // LSE is optional. When available it can only narrow the overall verdict computed above, so it
    // has to come after it; otherwise its byte stays 0 without counting against the test.
    if (mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_LSE]) {
        v[KORA_CHECK_VSWR_LSE] = AtMost(vswr[KORA_SELF_TEST_VSWR_LSE], in.m_MeasVswrLseUpperLimit);
        v[KORA_CHECK_VSWR] = v[KORA_CHECK_VSWR] && v[KORA_CHECK_VSWR_LSE];
        m_LogServicesHelper.Log("RFDAX NR Measure SelfTest: VSWR LSE       = %s,%0.0f [---, %0.2f, %s]",
                                bitmask.c_str(), vswr[KORA_SELF_TEST_VSWR_LSE], in.m_MeasVswrLseUpperLimit,
                                PassFailText(*this, v[KORA_CHECK_VSWR_LSE]).c_str());
    }
    return v[KORA_CHECK_VSWR];
}

// Prints what Check_VSWR stored and judges nothing itself, so the check must have run before.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_VSWR(KORA_XML_Logger* logger, std::string ulDesc,
                                                        int handle, Mobile* mob) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const std::uint8_t* v = m_pCache->m_CheckVerdicts;
    const ResultLog out(logger, &m_RecordNotMeasured);
    if (SelfTestCounts(m_pInputsBase->m_TxSelfTestMode)) {
        BeginDescribedDataSet(out, "VSWR", ulDesc);
        out.IntParameter("Carrier Index", 0, "");
        // The availability test of the check, repeated so that verdicts are printed exactly when
        // they were judged.
        if (mob != nullptr && mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_VSWR]) {
            const double* vswr = mob->m_SelfTestVswr;
            out.ContextResult(NR5G::NR5G_AvgTxPwr_SelfTest.displayName, mob->m_SelfTestTxPower, "dBm", true);
            out.MeasuredResult(NR5G::NR5G_VSWR_Return_Loss.displayName, vswr[KORA_SELF_TEST_VSWR_RETURN_LOSS],
                               "dB");
            out.Limits(in.m_MeasVswrReturnLossLowerLimit, in.m_MeasVswrReturnLossUpperLimit);
            out.PassFail(v[KORA_CHECK_VSWR_RETURN_LOSS]);
            out.MeasuredResult(NR5G::NR5G_VSWR_Mag.displayName, vswr[KORA_SELF_TEST_VSWR_MAGNITUDE], "dB");
            out.Limits(in.m_MeasVswrMagLowerLimit, in.m_MeasVswrMagUpperLimit);
            out.PassFail(v[KORA_CHECK_VSWR_MAGNITUDE]);
            // Phase, incident and reflected power are informative: they have no limits and do not
            // enter the verdict.
            out.MeasuredResult(NR5G::NR5G_VSWR_Phase.displayName, vswr[KORA_SELF_TEST_VSWR_PHASE], "deg");
            out.MeasuredResult(NR5G::NR5G_VSWR_Pwr_Inc.displayName, vswr[KORA_SELF_TEST_VSWR_INCIDENT],
                               "dBm");
            out.MeasuredResult(NR5G::NR5G_VSWR_Pwr_Refl.displayName, vswr[KORA_SELF_TEST_VSWR_REFLECTIVE],
                               "dBm");
            if (mob->m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_LSE]) {
                out.MeasuredResult(NR5G::VSWR_FWD_LSE_SelfTest.displayName, vswr[KORA_SELF_TEST_VSWR_LSE],
                                   "");
                // Written as text without decimals, like the LSE value in the check's log line; a
                // limit of 250 appears as "250".
                out.TextHighLimit(FixedText(in.m_MeasVswrLseUpperLimit, 0));
                out.PassFail(v[KORA_CHECK_VSWR_LSE]);
            } else {
                out.TextResult(NR5G::VSWR_FWD_LSE_SelfTest_2.displayName, "-", "");
                out.TextHighLimit("-");
            }
        } else {
            // Placeholders for the same quantities, without pass or fail, since the check passes
            // when there is no VSWR result.
            out.TextResult(NR5G::NR5G_AvgTxPwr_SelfTest_2.displayName, "-", "dBm");
            out.TextResult(NR5G::NR5G_VSWR_Return_Loss_2.displayName, "-", "dB");
            out.TextLimits("-", "-");
            out.TextResult(NR5G::NR5G_VSWR_Mag_2.displayName, "-", "dB");
            out.TextLimits("-", "-");
            out.TextResult(NR5G::NR5G_VSWR_Phase_2.displayName, "-", "deg");
            out.TextResult(NR5G::NR5G_VSWR_Pwr_Inc_2.displayName, "-", "dBm");
            out.TextResult(NR5G::NR5G_VSWR_Pwr_Refl_2.displayName, "-", "dBm");
            out.TextResult(NR5G::VSWR_FWD_LSE_SelfTest_2.displayName, "-", "");
            out.TextHighLimit("-");
        }
    }
    out.EndDataSet(handle);
    return v[KORA_CHECK_VSWR];
}
