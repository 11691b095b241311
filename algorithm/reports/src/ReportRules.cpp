/*
 * Helpers shared by reports: they build test names and offsets, choose which record supplies
 * self-test results, and write those results or their placeholders to a ResultLog.
 * FindSelfTestSource decides first, using PrecedingHandsetRecord in dual mode; SelfTestTextsOf
 * then turns the chosen record into texts, and the summary writers print them. The "not available"
 * writers put out the same rows with "-", so a report keeps its layout without a record. The
 * remaining functions cap the target power, check the uplink level and guard against null pointers
 * or a bad carrier index. The functions keep no state of their own between calls.
 */
#include "ReportRules.h"

#include <algorithm>
#include <cstdio>

#include "AlgorithmIDs.h"
#include "ErrorCodeLogger.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "KORA_PathLossManager.h"
#include "NR5G_IDs.h"

namespace kora::algorithm {

namespace {

namespace NR5G = AlgorithmIDs::NR5G;

// Buffer sizes of the description parts, terminator included.
constexpr std::size_t kULCASuffixSize = 8;    // "_%dULCA": at most 7 characters
// The longest 32-bit value, "_SCC-2147483648", is 15 characters, so with the terminator this part
// is not cut.
constexpr std::size_t kSCCSuffixSize = 16;    // "_SCC%d": at most 15
constexpr std::size_t kDescriptionSize = 64;  // the whole: at most 63

}  // namespace

void AddErrorCode(ErrorCodeLogger* codes, int code) {
    if (codes != nullptr) {
        codes->addErrorCode(code);
    }
}

// The flag is only ever raised here, never cleared, so a later passing check does not undo a
// failure. Without a device the failure is logged instead of being lost.
void SetFailFlag(KORA_Device* device, const KORA_LogServicesHelper& log, const char* report) {
    if (device == nullptr) {
        log.Error(0, "%s: a check failed, but no device is bound to take the fail flag", report);
        return;
    }
    device->m_FailFlag = 1;
}

// Carrier 2 with ULCA type 1 gives 210. The type has one decimal digit of room: a type of 10 would
// give the same offset as the next carrier with type 0.
int TestNumberOffset(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    long long offset = 100LL * inputs.m_ActiveCarrier + 10LL * inputs.m_ULCAType;
    return static_cast<int>(offset);
}

// Type and carrier 0 add nothing. Base "X" with type 1 and carrier 2 gives "X_2ULCA_SCC2": the
// type is printed one higher, the carrier as it is.
std::string TestDescription(const std::string& base, const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    char ulca[kULCASuffixSize] = "";
    char scc[kSCCSuffixSize] = "";
    // Each part is cut to its buffer; snprintf never writes beyond it.
    if (inputs.m_ULCAType != 0 &&
        std::snprintf(ulca, sizeof ulca, "_%dULCA", static_cast<int>(inputs.m_ULCAType) + 1) < 0) {
        // After a failed snprintf the buffer content cannot be relied on, so the part is emptied
        // and the name goes on without it.
        ulca[0] = '\0';
    }
    if (inputs.m_ActiveCarrier != 0 &&
        std::snprintf(scc, sizeof scc, "_SCC%d", static_cast<int>(inputs.m_ActiveCarrier)) < 0) {
        scc[0] = '\0';
    }
    char description[kDescriptionSize];
    // The base comes first, so a long one pushes the suffixes out: with 60 characters only 3
    // remain for both, and names that differ only there become equal.
    if (std::snprintf(description, sizeof description, "%s%s%s", base.c_str(), ulca, scc) < 0) {
        description[0] = '\0';
    }
    return description;
}

SelfTestTexts SelfTestTextsOf(KORA_Algorithm_Vantor_SUB6_Base& object,
                              const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& record, bool passed) {
    SelfTestTexts texts;
    char bitmask[32] = "";
    object.SelfTest_ErrorBitmask_to_String(record.m_SelfTestErrorBitmask, bitmask, sizeof bitmask, passed);
    texts.bitmask = bitmask;
    object.SelfTest_ErrorCode_to_String(record.m_SelfTestErrorCode, texts.code);
    return texts;
}

// Compares pointers, not contents. For a list A, B, C: own B gives A, own A gives null, an
// unlisted own gives C, and an empty list gives null. The caller does not become the owner.
KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* PrecedingHandsetRecord(
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* own,
    const std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*>& results) {
    const auto entry = std::find(results.begin(), results.end(), own);
    if (entry == results.end()) {
        // Not listed (the list was emptied since): the latest object's.
        return results.empty() ? nullptr : results.back();
    }
    // The first entry has none before it: never index -1.
    return entry != results.begin() ? *(entry - 1) : nullptr;
}

SelfTestSource FindSelfTestSource(KORA_TX_SELF_TEST_MODE mode, const SelfTestRule& rule, double ulPower,
                                  bool fromHandset, const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* own,
                                  const std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*>& results) {
    SelfTestSource source;
    // The threshold itself counts as reached.
    const bool reached = rule.threshold <= ulPower;
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* taken = nullptr;
    if (fromHandset) {
        // A handset's own self-test runs only in mode ON; DUAL returns here as well, since that
        // mode is served by the other branch from the preceding record.
        if (mode != KORA_TX_SELF_TEST_MODE_ON || !reached) {
            source.runs = false;
            return source;
        }
        taken = own;
    } else if (mode == KORA_TX_SELF_TEST_MODE_DUAL && reached && rule.measure) {
        taken = PrecedingHandsetRecord(own, results);
    }
    // The null test must come first, as own or the preceding record may be null. availableIndex
    // has to be a valid index of the array.
    source.used = taken != nullptr && taken->m_SelfTestAvailable[rule.availableIndex];
    source.record = source.used ? taken : nullptr;
    // Set when DUAL found no record at all, which includes a power below the threshold. A record
    // that exists but lacks its availability flag leaves both this and used false.
    source.notAvailable = mode == KORA_TX_SELF_TEST_MODE_DUAL && taken == nullptr && rule.measure;
    return source;
}

void ResultLog::MeasuredText(const std::string& name, double value, int decimals,
                             const std::string& unit) const {
    if (NotMeasured(value)) {
        NotMeasuredItem(name, unit);
    } else {
        TextResult(name, FixedText(value, decimals), unit);
    }
}

void WriteSelfTestCounts(const ResultLog& out, double measurementCount, const std::string& bitmaskText,
                         const std::string& errorCodeText) {
    out.ContextResult(AlgorithmIDs::Measurement_Count_SelfTest.displayName, measurementCount, "", true);
    out.TextResult(NR5G::Error_Bitmask_SelfTest.displayName, bitmaskText, "", 16);
    out.TextResult(NR5G::TxMeasure_Error_Code.displayName, errorCodeText, "", 16);
}

// Keep these rows in step with WriteSelfTestCounts: same names, same order, so both outcomes line
// up.
void WriteSelfTestCountsNotAvailable(const ResultLog& out) {
    out.TextResult(AlgorithmIDs::Measurement_Count_SelfTest.displayName, "-", "");
    out.TextResult(NR5G::Error_Bitmask_SelfTest.displayName, "-", "", 16);
    out.TextResult(NR5G::TxMeasure_Error_Code.displayName, "-", "", 16);
}

void WriteSelfTestSummary(const ResultLog& out, const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& record,
                          const SelfTestTexts& texts) {
    WriteSelfTestCounts(out, record.m_SelfTestMeasCount, texts.bitmask, texts.code);
    out.ContextResult(NR5G::NR5G_AvgTxPwr_SelfTest.displayName, record.m_SelfTestTxPower, "dBm", true);
}

void WriteSelfTestSummaryNotAvailable(const ResultLog& out) {
    WriteSelfTestCountsNotAvailable(out);
    out.TextResult(NR5G::NR5G_AvgTxPwr_SelfTest_2.displayName, "-", "dBm");
}

// A null name skips AddDataSet but still begins a data set, and the uplink description is its
// first entry.
void BeginDescribedDataSet(const ResultLog& out, const char* name, const std::string& ulDesc) {
    if (name != nullptr) {
        out.AddDataSet(name);
    }
    out.BeginDataSet();
    out.TextParameter(AlgorithmIDs::NR5G_UL_Desc.displayName, ulDesc, "");
}

// Matches the whole mask, not single bits: 3 gives texts[2], 8 gives texts[4], and 5 gives "UNK".
// The array reference makes the compiler insist on exactly six texts.
const char* ChainMaskText(std::uint16_t mask, const char* const (&texts)[6]) {
    const std::uint16_t masks[6] = {1, 2, 3, 4, 8, 15};
    for (int i = 0; i < 6; ++i) {
        if (mask == masks[i]) {
            return texts[i];
        }
    }
    return "UNK";
}

std::string PassFailText(KORA_Algorithm_Vantor_SUB6_Base& object, bool passed, bool valid) {
    char text[KORA_Algorithm_Vantor_SUB6_Base::MAX_PASS_FAIL_STRING_SIZE] = "";
    object.LogPassFail(passed, valid, text);
    return text;
}

// Checks with the frequency of carrier 0, whichever carrier is active. A missing manager counts as
// valid, so the log entry is the only sign that no check took place.
bool UplinkLevelValid(KORA_PathLossManager* pathLoss, const KORA_LogServicesHelper& log,
                      const KORA_Algorithm_Vantor_SUB6_Inputs& in, const char* report) {
    if (pathLoss == nullptr) {
        log.Error(0, "%s: no path-loss manager to check the uplink level; it is counted valid", report);
        return true;
    }
    return pathLoss->IsULValidLevel(in.m_PathLabel, in.m_PathNumRL, in.m_CarrierData[0].m_ULFrequencyMHz,
                                    in.m_ULPower, in.m_ULLevelLowerLimit, in.m_ULLevelUpperLimit);
}

TargetPower CappedTargetPower(const KORA_Algorithm_Vantor_SUB6_Inputs& in, double mpr) {
    const double maxPower = in.m_QueryUnifiedTxInfo ? in.m_MeasULPowerLevelLimitMax : in.m_ULPowerMax;
    // Equality counts as capped: with a maximum of 23 and mpr 3, a power of 20 returns 20 and
    // true, while 19.5 returns 19.5 and false.
    if (in.m_ULPower >= maxPower - mpr) {
        return {maxPower - mpr, true};
    }
    return {in.m_ULPower, false};
}

// Derives start and count from the block's allocation, bandwidth, spacing and OFDM type and writes
// them back into it, so call it again after changing one of those.
void RefreshUplinkRBs(KORA_LogServicesHelper* log, KORA_SUB6_CC_Data& block) {
    KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_GetUlRbAllocation(
        log, block.m_RBAllocation, block.m_Bandwidth, block.m_SubCarrierSpacing, block.m_OfdmType,
        &block.m_ULRBStart, &block.m_ULRBNumberOf);
}

// Gives callers an index they can use directly on the carrier data; an invalid one is logged and
// replaced by 0.
int ActiveCarrierOrFirst(const KORA_Algorithm_Vantor_SUB6_Inputs& in, const KORA_LogServicesHelper& log,
                         const char* operation) {
    if (IsCarrierIndex(in.m_ActiveCarrier)) {
        return in.m_ActiveCarrier;
    }
    log.Error(0, "%s: invalid NR active carrier (%d); carrier 0 is described", operation,
              static_cast<int>(in.m_ActiveCarrier));
    return 0;
}

std::string Formatted(void (*formatter)(const std::int32_t*, std::string*), std::int32_t value) {
    std::string text;
    formatter(&value, &text);
    return text;
}

}  // namespace kora::algorithm
