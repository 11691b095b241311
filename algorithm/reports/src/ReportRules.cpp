#include "ReportRules.h"

#include <algorithm>
#include <cstdio>

#include "AlgorithmIDs.h"
#include "ErrorCodeLogger.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "NR5G_IDs.h"

namespace kora::algorithm {

namespace {

namespace NR5G = AlgorithmIDs::NR5G;

// Buffer sizes of the description parts, terminator included.
constexpr std::size_t kULCASuffixSize = 8;    // "_%dULCA": at most 7 characters
constexpr std::size_t kSCCSuffixSize = 16;    // "_SCC%d": at most 15
constexpr std::size_t kDescriptionSize = 64;  // the whole: at most 63

}  // namespace

void AddErrorCode(ErrorCodeLogger* codes, int code) {
    if (codes != nullptr) {
        codes->addErrorCode(code);
    }
}

void SetFailFlag(KORA_Device* device, const KORA_LogServicesHelper& log, const char* report) {
    if (device == nullptr) {
        log.Error(0, "%s: a check failed, but no device is bound to take the fail flag", report);
        return;
    }
    device->m_FailFlag = 1;
}

int TestNumberOffset(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    long long offset = 100LL * inputs.m_ActiveCarrier + 10LL * inputs.m_ULCAType;
    return static_cast<int>(offset);
}

std::string TestDescription(const std::string& base, const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    char ulca[kULCASuffixSize] = "";
    char scc[kSCCSuffixSize] = "";
    // Each part is cut to its buffer; snprintf never writes beyond it.
    if (inputs.m_ULCAType != 0 &&
        std::snprintf(ulca, sizeof ulca, "_%dULCA", static_cast<int>(inputs.m_ULCAType) + 1) < 0) {
        ulca[0] = '\0';
    }
    if (inputs.m_ActiveCarrier != 0 &&
        std::snprintf(scc, sizeof scc, "_SCC%d", static_cast<int>(inputs.m_ActiveCarrier)) < 0) {
        scc[0] = '\0';
    }
    char description[kDescriptionSize];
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

SelfTestSource FindSelfTestSource(KORA_TX_SELF_TEST_MODE mode, const SelfTestRule& rule, double ulPower,
                                  bool fromHandset, const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* own,
                                  const std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*>& results) {
    SelfTestSource source;
    const bool reached = rule.threshold <= ulPower;
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* taken = nullptr;
    if (fromHandset) {
        if (mode != KORA_TX_SELF_TEST_MODE_ON || !reached) {
            source.runs = false;
            return source;
        }
        taken = own;
    } else if (mode == KORA_TX_SELF_TEST_MODE_DUAL && reached && rule.measure) {
        const auto entry = std::find(results.begin(), results.end(), own);
        if (entry == results.end()) {
            // Not listed (the list was emptied since): the latest object's.
            taken = results.empty() ? nullptr : results.back();
        } else if (entry != results.begin()) {
            taken = *(entry - 1);
        }
    }
    source.used = taken != nullptr && taken->m_SelfTestAvailable[rule.availableIndex];
    source.record = source.used ? taken : nullptr;
    source.notAvailable = mode == KORA_TX_SELF_TEST_MODE_DUAL && taken == nullptr && rule.measure;
    return source;
}

void WriteSelfTestCounts(const ResultLog& out, double measurementCount, const std::string& bitmaskText,
                         const std::string& errorCodeText) {
    out.DoubleResult(AlgorithmIDs::Measurement_Count_SelfTest.displayName, measurementCount, "");
    out.TextResult(NR5G::Error_Bitmask_SelfTest.displayName, bitmaskText, "", 16);
    out.TextResult(NR5G::TxMeasure_Error_Code.displayName, errorCodeText, "", 16);
}

void WriteSelfTestCountsNotAvailable(const ResultLog& out) {
    out.TextResult(AlgorithmIDs::Measurement_Count_SelfTest.displayName, "-", "");
    out.TextResult(NR5G::Error_Bitmask_SelfTest.displayName, "-", "", 16);
    out.TextResult(NR5G::TxMeasure_Error_Code.displayName, "-", "", 16);
}

}  // namespace kora::algorithm
