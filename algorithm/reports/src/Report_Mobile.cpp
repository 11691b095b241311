// The handset side of a Measure step: its report entry, the handset report
// header, the receive-level tests and the estimated-sensitivity reports.

#include <bitset>
#include <optional>
#include <string>

#include "AlgorithmIDs.h"
#include "FunctionalIDs.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Algorithm_Vantor_SUB6_PowerLimits.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "KORA_Utility_Vantor_PathLossUtility_SUB6.h"
#include "ReportRules.h"
#include "SelectiveSamples.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
using namespace kora::algorithm;

// Judges the handset's own results and writes them as result tests. Report_Mobile checks the
// active carrier, settles which record counts when selective samples are in use, and then runs the
// receive levels, the sensitivity with a tone, the transmit self-test reports and the command
// times. The receive reports open one test per Rx chain through Report_Header_Mobile, which
// derives the test from an index. A sensitivity header also replaces the active block's RBs, and a
// restorer in Report_Mobile undoes that through values kept in the cache. The report verdicts
// decide the fail flag, while the command times alone decide the return value of a full run.
constexpr int kRxChains = 4;

// The first test indexes of the receive-level tests and of the sensitivity
// tests with and without a downlink tone (one per Rx chain).
constexpr int kRxLevelTest = 8000;
// Each first index opens a run of four: 8000 to 8003, 8004 to 8007 and 80000 to 80003. The first
// two runs touch, so a larger kRxChains would make them overlap.
constexpr int kSensitivityTest = 8004;
constexpr int kNoToneTest = 80000;

// The test a handset header opens for an index: its name, its description
// before the suffixes, and the path text of its chain.
struct MobileTest {
    // The defaults are what the header works with when the index matches no test: empty texts, no
    // chain items and no change to the RBs.
    const char* name = "";
    std::string description;
    const char* path = "";
    int chain = -1;              // the chain of the receive-level and tone tests (device items)
    bool sensitivity = false;    // with a tone
    bool perChainItems = false;  // measurement mode, averages, technology, RX chain
};

// Chains 2 and 3 have no text here. The header writes the path only with the per-chain items,
// which are limited to chains 0 and 1.
const char* PathText(int chain) {
    switch (chain) {
        case 0:
            return "PRIM";
        case 1:
            return "DIV";
        default:
            return "";
    }
}

// Turns an index into its test: 8005 lies in the sensitivity run that starts at 8004, so it is
// chain 1 and is described as "NR5G_EstimatedSensitivity_Rx1". For an index outside the three runs
// it returns false and leaves test untouched.
bool MobileTestOf(int index, MobileTest& test) {
    const auto chainOf = [&](int first) { return index - first; };
    if (index >= kRxLevelTest && index < kRxLevelTest + kRxChains) {
        test.name = "NR5G_RFCalVerification";
        test.chain = chainOf(kRxLevelTest);
        test.description = "NR5G_RFCalVerification_Rx" + std::to_string(test.chain);
        return true;
    }
    if (index >= kSensitivityTest && index < kSensitivityTest + kRxChains) {
        test.name = "NR5G_EstimatedSensitivity";
        test.chain = chainOf(kSensitivityTest);
        test.description = "NR5G_EstimatedSensitivity_Rx" + std::to_string(test.chain);
        test.path = PathText(test.chain);
        test.sensitivity = true;
        test.perChainItems = test.chain < 2;
        return true;
    }
    if (index >= kNoToneTest && index < kNoToneTest + kRxChains) {
        // The chain stays in a local and test.chain keeps its -1, so the header writes no device
        // items for this kind. With sensitivity left false it does not replace the RBs either.
        const int chain = chainOf(kNoToneTest);
        test.name = "NR5G_EstimatedSensitivity";
        test.description = "NR5G_RxSelfTest_Rx" + std::to_string(chain);
        test.path = PathText(chain);
        test.perChainItems = chain < 2;
        return true;
    }
    return false;
}

// The chain texts of the receive-level items, by the measured-chain mask.
const char* const kRxLevelChainTexts[6] = {"Rx0", "Rx1", "Dual", "Rx2 only", "Rx3 only", "4Rx"};

// Puts the active block's own RBs back when a sensitivity header replaced
// them, on every way out of the report entry.
class SensitivityRBsRestorer {
  public:
    // Keeps references only, so the block and the cached values must outlive it. The values are
    // read at destruction, which lets a header fill them in after this object is made.
    SensitivityRBsRestorer(KORA_SUB6_CC_Data& block, KORA_SUB6_Mobile_Header_Values& saved)
        : m_Block(block), m_Saved(saved) {}
    // A copy would share the same references, and the first of the two to go would put the RBs
    // back too early.
    SensitivityRBsRestorer(const SensitivityRBsRestorer&) = delete;
    SensitivityRBsRestorer& operator=(const SensitivityRBsRestorer&) = delete;
    ~SensitivityRBsRestorer() {
        // Without a sensitivity header the flag is false and the block is left alone. Clearing it
        // lets the next report save its own allocation afresh.
        if (m_Saved.m_Replaced) {
            m_Saved.m_Replaced = false;
            // The saved fields are signed 16-bit; the cast back gives the unsigned value the
            // header read from the block.
            m_Block.m_ULRBNumberOf = static_cast<std::uint16_t>(m_Saved.m_SavedRBCount);
            m_Block.m_ULRBStart = static_cast<std::uint16_t>(m_Saved.m_SavedRBStart);
        }
    }

  private:
    KORA_SUB6_CC_Data& m_Block;
    KORA_SUB6_Mobile_Header_Values& m_Saved;
};

// The estimated sensitivity of a chain against its upper limit (a value that
// is not a number fails); a failed chain adds its code.
bool SensitivityPassed(double sensitivity, double limit, ErrorCodeLogger* codes) {
    const bool passed = AtMost(sensitivity, limit);
    if (!passed) {
        AddErrorCode(codes, kCodeEstSensitivity);
    }
    return passed;
}

// The cast drops a fraction of a megahertz; the "_Ch_BW" items of the secondary carriers write the
// converted value without it.
int BandwidthMHz(NR5G_Bandwidth bandwidth) {
    return static_cast<int>(FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(bandwidth));
}

}  // namespace

// ---- The entry ---------------------------------------------------------------------

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Mobile() {
    // 1. The result logger, when the host gives one.
    KORA_XML_Logger* logger = GetXML_Logger();
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_Algorithm_Vantor_SUB6_Base_Inputs& base = *m_pInputsBase;
    const std::int32_t active = in.m_ActiveCarrier;
    // Must come before the index is used on the carrier blocks and records. An invalid index ends
    // in an error message and true, and the fail flag is not touched.
    if (!IsCarrierIndex(active)) {
        m_LogServicesHelper.Error(0, "Report_Mobile: invalid NR active carrier (%d); nothing is reported",
                                  static_cast<int>(active));
        return true;
    }
    KORA_SUB6_CC_Data& block = in.m_CarrierData[active];
    // Made before the first header can run and ahead of the early return below, so each later way
    // out, an exception included, passes through its destructor.
    const SensitivityRBsRestorer restorer(block, m_pCache->m_MobileHeaderValues);

    // 2. and 3. Selective samples: only the last sample goes on, with the kept
    // record; the receive levels are checked on the record as it stood before.
    std::optional<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile> sampled;
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* levels = &m_OutputsMobile[active];
    if (in.m_SelectiveSampleCount != 0) {
        // The copy is held in the outer scope, so levels still points to a living record after
        // this block ends.
        sampled = m_OutputsMobile[active];
        levels = &*sampled;
        KORA_Algorithm_Vantor_RFDAX_SUB6_Base* region = this;
        // The call may point region at another object that holds the kept results. When it returns
        // false this sample is not the one to report, and the entry ends as a success.
        if (!SelectiveSample_Mobile(&m_LogServicesHelper, m_pInputs, &region, m_pCache, true)) {
            return true;
        }
        // The sensitivity report reads m_OutputsMobile, so the kept record has to be copied in for
        // it. The copy behind levels is not affected. When region still points to this object
        // there is nothing to copy.
        if (region != this) {
            m_OutputsMobile[active] = KORA_SUB6_ResultRegion::Of(*region).mobile[active];
        }
    }

    bool verdict = true;
    // Stays true when the receive levels are not measured, and the sensitivity report then works
    // with that value.
    bool valid = true;
    // Each receive-level header overwrites this, so the transmit reports get the handle of the
    // last one, or -1 when none ran.
    int handle = -1;

    // 4. The receive part.
    if (base.m_RxSelfTestMode == KORA_RX_SELF_TEST_MODE_OFF) {
        if (block.m_MeasRxLevel) {
            const char* chainText = ChainMaskText(block.m_SelectedRxChainMask, kRxLevelChainTexts);
            // Both are empty for carrier 0. Carrier 2 gives the suffix "_SCC2" for the log line
            // and the prefix "SCC2 " for the item names, as in "SCC2 RxAGC0".
            const std::string suffix = active != 0 ? "_SCC" + std::to_string(active) : "";
            const std::string prefix = active != 0 ? "SCC" + std::to_string(active) + " " : "";
            valid = KORA_Utility_Vantor_PathLossUtility_SUB6::IsULDLValidLevels(
                GetPathLossManager(), &m_LogServicesHelper, m_pInputs);
            // Both deltas are distances from the downlink power: -60 dBm with a lower delta of 3
            // and an upper one of 2 gives the window from -63 to -58.
            const double lo = block.m_DLPower - in.m_MeasRxLevelLowerDelta;
            const double hi = block.m_DLPower + in.m_MeasRxLevelUpperDelta;
            // Carries the outcome from the first loop, which judges, to the second, which writes.
            // The loops are separate because verdict, error codes and log lines are needed even
            // without a result logger.
            bool passed[kRxChains] = {};
            ForEachReportedChain(block, [&](int c) {
                const double level = levels->m_RxLevel[c];
                passed[c] = Within(level, lo, hi);
                // Levels that are not valid for the path loss excuse a failure,
                // never a level that was not measured.
                verdict = (verdict && passed[c]) || (!valid && !NotMeasured(level));
                // The code is added for a failed chain even when invalid levels excuse it in the
                // verdict.
                if (!passed[c]) {
                    AddErrorCode(m_pErrorCodeLogger, kCodeRxLevel);
                }
                m_LogServicesHelper.Log("RFDAX SUB6 Measure MOB: %sRx_Level%s = %0.2f [%0.2f, %0.2f %s]",
                                        ("Rx" + std::to_string(c) + "-").c_str(), suffix.c_str(), level, lo,
                                        hi, PassFailText(*this, passed[c], valid).c_str());
            });
            // This log is handed the not-measured flag that Report_Header_Mobile clears for each
            // new record, so the header has to run before the first result of a chain.
            const ResultLog out(logger, &m_RecordNotMeasured);
            ForEachReportedChain(block, [&](int c) {
                // Without a logger the header is not called: it would rewrite
                // the carriers' RBs for records nobody writes.
                if (!out) {
                    return;
                }
                const std::string index = std::to_string(c);
                const double level = levels->m_RxLevel[c];
                Report_Header_Mobile(logger, kRxLevelTest + c, "SUB6_RFCalVerification", &handle);
                out.TextResult(prefix + "RX Chain", chainText, "");
                out.IntResult("LNA Gain State", levels->m_LnaGainState[c], "");
                out.MeasuredResult(prefix + "RxAGC" + index, level, "dBm", valid);
                out.MeasuredResult(prefix + "RxError" + index, Difference(level, block.m_DLPower), "dB",
                                   valid);
                // These limits belong to the error, not to the level, and describe the same
                // window: with -60 dBm and deltas 3 and 2, a level of -62 is an error of -2
                // between -3 and 2.
                out.Limits(-in.m_MeasRxLevelLowerDelta, in.m_MeasRxLevelUpperDelta);
                out.PassFail(passed[c]);
                out.VerdictWithValidity(passed[c], valid);
            });
        }
        if (block.m_MeasEstSen) {
            // The call stands to the left of && so that it runs even after a failed level check.
            // The transmit reports below keep the same order for the same reason.
            verdict = Report_Mobile_Est_Sen_With_Tone(logger, valid) && verdict;
        }
    }

    // 5. The transmit part: the handset's own self-test results.
    if (SelfTestCounts(base.m_TxSelfTestMode)) {
        // Runs before the m_SelfTestMeas flags are read below, where they choose the reports.
        SetSelfTestMeasurements();
        // The reduction is needed first because it lowers the cap on the expected power; the power
        // report receives both values.
        const double reduction = GetMPR_From_Inputs(&m_LogServicesHelper, m_pInputs);
        const TargetPower expected = CappedTargetPower(in, reduction);
        RefreshUplinkRBs(&m_LogServicesHelper, in.m_CarrierData[0]);
        // The uplink level is looked at only in dual mode. In the other modes that reach this
        // point the || stops early and the result counts as valid.
        const bool txValid = base.m_TxSelfTestMode != KORA_TX_SELF_TEST_MODE_DUAL ||
                             UplinkLevelValid(GetPathLossManager(), m_LogServicesHelper, in, "Report_Mobile");
        if (in.m_SelfTestMeasULPower) {
            verdict =
                Report_ULPower(logger, txValid, handle, expected.capped, expected.power, reduction, true) &&
                verdict;
        }
        if (in.m_SelfTestMeasEvm || in.m_SelfTestMeasSpecFlat || in.m_SelfTestMeasVswr) {
            verdict = Report_TxMod(logger, txValid, handle, expected.power, true) && verdict;
        }
        if (in.m_SelfTestMeasSem) {
            verdict = Report_SEM(logger, txValid, handle, expected.power, true) && verdict;
        }
        if (in.m_SelfTestMeasObw) {
            verdict = Report_OBW(logger, txValid, handle, expected.power, true) && verdict;
        }
        if (in.m_SelfTestMeasAclr) {
            verdict = Report_ACLR(logger, txValid, handle, expected.power, true) && verdict;
        }
    }

    // 6. The command times.
    bool result = true;
    if (base.m_CommandTimingProfile) {
        // Kept apart from the verdict: a failure here becomes the return value and has already set
        // the fail flag by itself.
        result = Report_Command_Execution_Time();
    }

    // 7. Any failed report sets the fail flag; the receive-level verdict has
    // already forgiven what invalid levels excuse.
    if (!verdict) {
        SetFailFlag(m_pDevice, m_LogServicesHelper, "Report_Mobile");
    }
    // 8. The restorer puts the active block's RBs back.
    return result;
}

// ---- The header --------------------------------------------------------------------

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Header_Mobile(KORA_XML_Logger* logger, int testIndex,
                                                                 const char* dataSetName, int* handle) {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    // This index selects the block, while the test number and the "_SCC" suffix use
    // m_ActiveCarrier as it stands.
    const int active = ActiveCarrierOrFirst(in, m_LogServicesHelper, "Report_Header_Mobile");
    const int aggregated = in.m_DLCAType;  // downlink carriers - 1
    const std::string scc = in.m_ActiveCarrier != 0 ? "_SCC" + std::to_string(in.m_ActiveCarrier) : "";
    // The text names the total number of downlink carriers, so a value of 2 gives "_3DLCA".
    const std::string dlca = aggregated != 0 ? "_" + std::to_string(aggregated + 1) + "DLCA" : "";
    // Spreads the test numbers by carrier and aggregation: carrier 1 with two added downlink
    // carriers gives 120, so index 8004 is logged as 8124. The long long factors keep the products
    // from overflowing an int.
    const long long offset = 100LL * in.m_ActiveCarrier + 10LL * aggregated;

    m_ULModulationName = Formatted(&AlgorithmIDs::ModulationTypeToName, in.m_ULModulationType);

    MobileTest test;
    // An unknown index is logged but does not end the header; it goes on with the empty name and
    // description.
    if (!MobileTestOf(testIndex, test)) {
        m_LogServicesHelper.Error(0, "Illegal TestIndex [%d] at [%s,%d]", testIndex,
                                  "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Header_Mobile", 564);
    }

    KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    KORA_SUB6_CC_Data& block = in.m_CarrierData[active];
    // Has to come before the sensitivity branch: with active carrier 0, first and block are the
    // same record, and a later refresh could undo the replacement.
    RefreshUplinkRBs(&m_LogServicesHelper, first);
    if (test.sensitivity) {
        // The allocation from before the first sensitivity header of the
        // report is the one Report_Mobile puts back.
        KORA_SUB6_Mobile_Header_Values& saved = m_pCache->m_MobileHeaderValues;
        // The second chain finds the flag set and skips this. Saving again would keep the
        // sensitivity allocation as if it were the block's own.
        if (!saved.m_Replaced) {
            saved.m_SavedRBCount = static_cast<std::int16_t>(block.m_ULRBNumberOf);
            saved.m_SavedRBStart = static_cast<std::int16_t>(block.m_ULRBStart);
            saved.m_Replaced = true;
        }
        // Writes straight into the block, so with active carrier 0 the StartRB and NumRB items
        // further down show the sensitivity allocation.
        FM::KORA_UTIL_NR_RBConfig_for_Sensitivity(block.m_Band, block.m_Bandwidth, block.m_SubCarrierSpacing,
                                                  &block.m_ULRBStart, &block.m_ULRBNumberOf);
    }
    // Stands after the RB changes, so those take effect even when no record is written.
    if (logger == nullptr) {
        return true;
    }

    logger->BeginTest(test.name, static_cast<int>(offset + testIndex), 0);
    m_RecordNotMeasured = false;  // the new record holds nothing yet
    // The aggregation suffix comes before the carrier suffix, as in
    // "NR5G_RFCalVerification_Rx1_3DLCA_SCC2". An empty description gets neither.
    logger->SetTestDescription(test.description.empty() ? "" : test.description + dlca + scc);
    logger->AddDataSet(dataSetName != nullptr ? dataSetName : "");
    const int begun = logger->BeginDataSet();
    if (handle != nullptr) {
        *handle = begun;
    }

    // More blocks than the record holds are not described.
    const int described = aggregated < 0 ? 0 : (aggregated > 9 ? 9 : aggregated);
    // Gates the uplink items of the first secondary carrier, both its power and its RBs.
    const bool ulca = in.m_ULCAType >= 1;
    // This log gets no not-measured flag, because the header writes parameters and no measured
    // value.
    const ResultLog out(logger);
    out.IntParameter(FunctionalIDs::SegmentID.displayName, static_cast<int>(GetAlgorithmSegmentID()), "");
    out.TextParameter(FunctionalIDs::Device.displayName, "Mobile", "");
    out.IntParameter(FunctionalIDs::Segment_Duration.displayName, static_cast<int>(in.m_SegmentDurationMs),
                     "ms");
    out.TextParameter(AlgorithmIDs::Call_Mode.displayName, "FTM RF", "");
    out.IntParameter(FunctionalIDs::Band.displayName, first.m_Band, "");
    out.IntParameter(AlgorithmIDs::NR5G_PtA_ARFCN.displayName, static_cast<int>(first.m_DLPointAChannel), "");
    out.IntParameter(AlgorithmIDs::NR5G_CenterChannel_ARFCN.displayName, static_cast<int>(first.m_ULChannel),
                     "");
    out.IntParameter("DL Center Channel ARFCN", static_cast<int>(first.m_DLChannel), "");
    out.IntParameter(AlgorithmIDs::NR5G_SCS.displayName,
                     static_cast<int>(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(first.m_SubCarrierSpacing)),
                     AlgorithmIDs::NR5G_SCS.unit);
    out.IntParameter(AlgorithmIDs::NR5G_UplinkCenterChannelList.displayName,
                     static_cast<int>(first.m_ULChannel), "", 1000);
    out.IntParameter(AlgorithmIDs::NR5G_UplinkBandwidthList.displayName, BandwidthMHz(first.m_Bandwidth),
                     "MHz");
    out.IntParameter(AlgorithmIDs::NR5G_DownlinkBandwidthList.displayName, BandwidthMHz(first.m_Bandwidth),
                     "MHz");
    // Carrier 0 is described by the items above, so the loop starts at 1; a described count of 2
    // adds SCC1 and SCC2.
    for (int k = 1; k <= described; ++k) {
        const KORA_SUB6_CC_Data& scck = in.m_CarrierData[k];
        const std::string name = "SCC" + std::to_string(k);
        out.IntParameter(name + " Band", scck.m_Band, "");
        out.IntParameter(name + " DL Channel", static_cast<int>(scck.m_DLChannel), "");
        out.DoubleParameter(name + "_Ch_BW", FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(scck.m_Bandwidth), "MHz");
    }
    // The downlink power follows the active carrier, while band, channels and uplink allocation
    // are those of carrier 0.
    out.DoubleParameter(AlgorithmIDs::NR5G_Ior.displayName, block.m_DLPower, "dBm");
    out.DoubleParameter("Tx_Pwr_Agg", first.m_ULPower, "dBm");
    if (ulca) {
        out.DoubleParameter("Tx_Pwr_SCC1", in.m_CarrierData[1].m_ULPower, "dBm");
    }
    out.TextParameter("DL_Mod", "QPSK", "");
    out.DoubleParameter("DL Power", block.m_DLPower, "dBm");
    out.IntParameter(AlgorithmIDs::NR5G_UL_StartRB.displayName, first.m_ULRBStart, "");
    out.IntParameter(AlgorithmIDs::NR5G_UL_NumRB.displayName, first.m_ULRBNumberOf, "");
    out.TextParameter(AlgorithmIDs::UL_ModulationType.displayName, m_ULModulationName, "");
    out.IntParameter("Ant_port_State", in.m_AntPortState, "");
    if (ulca) {
        out.IntParameter("SCC1_UL_Start_RB", in.m_CarrierData[1].m_ULRBStart, "");
        out.IntParameter("SCC1_UL_Num_RB", in.m_CarrierData[1].m_ULRBNumberOf, "");
    }
    // Writes the count from the inputs without the cap, so it can be larger than the number of
    // carriers described.
    if (aggregated >= 1) {
        out.IntParameter("Num SCCs", aggregated, "");
    }
    if (test.perChainItems) {
        out.TextParameter(
            "Measurement Mode",
            m_pInputsBase->m_RxSelfTestMode == KORA_RX_SELF_TEST_MODE_OFF ? "1-tone" : "no-tone", "");
        // The tone offset is written only for the tests that use a tone; the no-tone tests share
        // the other items.
        if (test.sensitivity) {
            out.DoubleParameter("CW DL offset(KHz)", in.m_DLCwOffset, "KHz");
        }
        out.IntParameter("Averages", in.m_MeasEstSenMeasCount, "");
        logger->AddTextParameterNoUnit("Technology", "NR-FR1", 0, 10);
        out.TextParameter("RX Chain", test.path, "");
    }
    if (test.chain >= 0) {
        const int j = test.chain;
        // The block of carrier 0 keeps the plain name and the others add their number: chain 1
        // gives "Device Rx1" and then "Device Rx1 SCC1". All of them show the same chain of
        // different carriers.
        for (int k = 0; k <= described; ++k) {
            const KORA_SUB6_CC_Data& b = in.m_CarrierData[k];
            const std::string tail = std::to_string(j) + (k >= 1 ? " SCC" + std::to_string(k) : "");
            out.IntParameter("Device Rx" + tail, b.m_RxDevice[j], "");
            out.IntParameter("SigPath Rx" + tail, b.m_RxSignalPath[j], "");
            out.IntParameter("AntPath Rx" + tail, b.m_RxAntennaPath[j], "");
            out.IntParameter("PLL ID Rx" + tail, b.m_RxPllId[j], "");
        }
    }
    for (int k = 0; k <= described; ++k) {
        // Only the low four bits stand for chains. A mask of 0x13 is cut to 0x3 and counts as 2
        // chains.
        const unsigned tuned = in.m_CarrierData[k].m_TuneRxChainMask & 0xFu;
        out.IntParameter("Num Rx Chains", static_cast<int>(std::bitset<4>(tuned).count()), "");
    }
    return true;
}

// ---- Estimated sensitivity -------------------------------------------------------------

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Mobile_Est_Sen_With_Tone(KORA_XML_Logger* logger,
                                                                            bool valid) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const int active = ActiveCarrierOrFirst(in, m_LogServicesHelper, "Report_Mobile_Est_Sen_With_Tone");
    const KORA_SUB6_CC_Data& block = in.m_CarrierData[active];
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& record = m_OutputsMobile[active];
    const KORA_SUB6_Rx_Results& rx = record.m_RxResults;
    const double limit = in.m_MeasEstSenUpperLimit;
    const ResultLog out(logger, &m_RecordNotMeasured);
    bool all = true;
    ForEachReportedChain(block, [&](int c) {
        // Judged ahead of the logger check, so the verdict and the error code do not depend on a
        // result logger.
        const bool passed = SensitivityPassed(rx.m_EstSensitivity[c], limit, m_pErrorCodeLogger);
        // The chain is judged on the line before, so an earlier failure does not keep a later
        // chain from being checked.
        all = all && passed;
        m_LogServicesHelper.Log("======Rx Chain %d======", c);
        m_LogServicesHelper.Log("RFDAX NR5G Measure MOB: Est Sensitivity Rx%d = %0.2f [---, %0.2f %s]", c,
                                rx.m_EstSensitivity[c], limit, PassFailText(*this, passed, valid).c_str());
        m_LogServicesHelper.Log("RFDAX NR5G Measure MOB: CtoN Rx%d    = %0.2f", c, rx.m_CarrierToNoise[c]);
        m_LogServicesHelper.Log("RFDAX NR5G Measure MOB: Rx%d AGC    = %0.2f", c, record.m_RxLevel[c]);
        // Without a logger the header is not called: it would rewrite the
        // carriers' RBs for records nobody writes.
        if (!out) {
            return;
        }

        const std::string index = std::to_string(c);
        int handle = -1;
        // The index carries the chain: chain 2 asks for 8006 and gets a test of its own.
        Report_Header_Mobile(logger, kSensitivityTest + c, "NR5G_EstimatedSensitivity", &handle);
        out.MeasuredResult("Rx" + index + " Level", record.m_RxLevel[c], "dBm", valid);
        out.IntResult("LNA State", record.m_LnaGainState[c], "", valid);
        out.MeasuredResult("Est Sensitivity RX " + index, rx.m_EstSensitivity[c], "dBm");
        // Limit and verdict belong to the item written just before, so these two lines must stay
        // directly behind the sensitivity.
        out.HighLimit(limit);
        out.PassFail(passed);
        out.MeasuredResult("CNR Rx " + index, rx.m_CarrierToNoise[c], "dB");
        // A peak that was not measured is passed on as the mark, since the subtraction would turn
        // it into an ordinary number. Otherwise the distance from the tone goes from kHz to MHz:
        // an offset of 500 and a peak of 300 give 0.2.
        const double peak = rx.m_PeakFrequency[c];
        out.MeasuredResult("Peak Freq Rx " + index,
                           NotMeasured(peak) ? kNotMeasured : (in.m_DLCwOffset - peak) / 1000.0, "MHz");
        out.VerdictWithValidity(passed, valid);
    });
    // Invalid levels change only what is logged. A failed chain makes this false all the same,
    // whereas the receive-level check in Report_Mobile can excuse one.
    return all;
}

// Judges each chain against the same upper limit as the tone report, but opens tests from 80000
// on, whose header leaves the active block's allocation unreplaced. It writes the spread of the
// sensitivity and ends each chain with its spur list.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Mobile_Est_Sen_No_Tone(KORA_XML_Logger* logger,
                                                                          bool valid) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const int active = ActiveCarrierOrFirst(in, m_LogServicesHelper, "Report_Mobile_Est_Sen_No_Tone");
    const KORA_SUB6_CC_Data& block = in.m_CarrierData[active];
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& record = m_OutputsMobile[active];
    const KORA_SUB6_Rx_Results& rx = record.m_RxResults;
    const double limit = in.m_MeasEstSenUpperLimit;
    const std::string limitText = FixedText(limit, 2);
    const ResultLog out(logger, &m_RecordNotMeasured);
    bool all = true;
    ForEachReportedChain(block, [&](int c) {
        const bool passed = SensitivityPassed(rx.m_EstSensitivity[c], limit, m_pErrorCodeLogger);
        all = all && passed;
        m_LogServicesHelper.Log("======Rx Chain %d======", c);
        m_LogServicesHelper.Log("RFDAX NR5G Measure MOB: Rx Estimated Sensitivity = %0.2f [---, %0.2f %s]",
                                rx.m_EstSensitivity[c], limit, PassFailText(*this, passed, valid).c_str());
        if (!out) {
            return;
        }
        int handle = -1;
        Report_Header_Mobile(logger, kNoToneTest + c, "NR5G_EstimatedSensitivity", &handle);
        // The limit and verdict of the sensitivity stand on this item.
        out.IntResult("LNA State", record.m_LnaGainState[c], "", valid);
        out.TextHighLimit(limitText);
        out.PassFail(passed);
        out.MeasuredResult("Sensitivity_Min", rx.m_SensitivityMin[c], "dBm");
        out.MeasuredResult("Sensitivity_Max", rx.m_SensitivityMax[c], "dBm");
        out.MeasuredResult("Sensitivity_MaxtoMin_Delta ", rx.m_SensitivityMaxToMinDelta[c], "dB");
        // The sensitivity itself is judged on the LNA State item, not written:
        // not measured, it still makes the record invalid.
        if (NotMeasured(rx.m_EstSensitivity[c])) {
            m_RecordNotMeasured = true;
        }
        out.VerdictWithValidity(passed, valid);
        // Comes last for the chain because it opens data sets of its own; a result written after
        // it would no longer follow the chain's items.
        Report_Mobile_Est_Sen_SpurInfo(logger, c, handle);
    });
    if (!all) {
        AddErrorCode(m_pErrorCodeLogger, kCodeEstSensitivity);
    }
    return all;
}

// Lists the spurs of one chain, one data set each, and judges nothing. An empty list leaves just
// the "Spur Information" heading.
void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Mobile_Est_Sen_SpurInfo(KORA_XML_Logger* logger,
                                                                           int rxChain, int handle) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const int active = ActiveCarrierOrFirst(in, m_LogServicesHelper, "Report_Mobile_Est_Sen_SpurInfo");
    const char* path = "";
    switch (rxChain) {
        case 0:
            path = "PRIM";
            break;
        case 1:
            path = "DIV";
            break;
        case 2:
            path = "Rx2";
            break;
        case 3:
            path = "Rx3";
            break;
        default:
            // Only chains 0 to 3 have a spur list.
            m_LogServicesHelper.Error(0, "Illegal iRxChain [%d] at [%s,%d]", rxChain,
                                      "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Mobile_Est_Sen_SpurInfo",
                                      1143);
            break;
    }
    // Guards the array index below. A chain outside 0 to 3 leaves the pointer null, is logged with
    // a count of 0 and ends after the heading.
    const bool listed = rxChain >= 0 && rxChain < kRxChains;
    const std::vector<KORA_NoTone_Spur_Type>* spurs =
        listed ? &m_OutputsMobile[active].m_RxResults.m_NoToneSpurs[rxChain] : nullptr;
    const int count = spurs != nullptr ? static_cast<int>(spurs->size()) : 0;
    const std::uint32_t pointA = in.m_CarrierData[active].m_PointAChannel;
    m_LogServicesHelper.Log(
        "RFDAX NR5G Measure EQP: Active CC = %d, PtA Channel [%d], Rx%d No_tone sensitivity total spur "
        "number = %d ",
        static_cast<int>(in.m_ActiveCarrier), static_cast<int>(pointA), rxChain, count);
    const ResultLog out(logger);
    out.AddDataSet("Spur Information");
    if (spurs == nullptr) {
        return;
    }
    for (const KORA_NoTone_Spur_Type& spur : *spurs) {
        // Each spur needs a new data set because the item names repeat from spur to spur.
        out.BeginDataSet();
        out.IntParameter("PtA Channel", static_cast<int>(pointA), "");
        out.IntParameter("Run ID", spur.m_RunId, "");
        out.TextParameter("RX Chain", path, "");
        out.IntResult("Spur number", spur.m_SpurNumber, "");
        out.DoubleResult("Frequency Offset", spur.m_FrequencyOffsetMHz, "MHz");
        out.DoubleResult("Level", spur.m_Level, "dB");
        // The caller's handle, not the one just begun.
        out.EndDataSet(handle);
    }
}
