#pragma once
// The rules every report of the algorithm library follows when it judges
// measurements and writes them into the host's result log. Internal to the
// library: the instrument-side and handset-side reports use them.
//
//  * Limits are inclusive and written so that a value that is not a number
//    fails: an upper limit passes at v <= high, a lower limit at v >= low.
//  * An instrument result passes only when its block's reliability is 1 (OK).
//  * Every logger call is made only when the host gave a logger (ResultLog);
//    without one a report still judges, logs, adds its error codes and returns
//    the same verdict.
//  * Test numbers of a carrier and uplink-aggregation case are offset by 100 x
//    the active carrier and 10 x the additional uplink carriers; descriptions
//    get "_<n>ULCA" and "_SCC<n>" (bounded parts of 7 and 15 characters, the
//    whole at most 63).

#include <cstdint>
#include <string>
#include <vector>

#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "KORA_XML_Logger.h"

class ErrorCodeLogger;
class KORA_Device;
class KORA_LogServicesHelper;

namespace kora::algorithm {

// ---- Limits ------------------------------------------------------------------

inline bool AtMost(double value, double high) {
    return value <= high;
}
inline bool AtLeast(double value, double low) {
    return value >= low;
}
inline bool Within(double value, double low, double high) {
    return low <= value && value <= high;
}

// The reliability OK of an instrument block.
inline constexpr std::int32_t kReliable = 1;

// ---- Error codes of the instrument-side checks ---------------------------------

enum ReportErrorCode : int {
    kCodeUplinkPower = 586,  // average or self-test power, or either's calibration error
    kCodeMinimumPower = 587,
    kCodeMaximumPower = 588,
    kCodeAclr = 611,
    kCodeObw = 613,
};

// Adds a failed check's code to the session's collector (none: nothing).
void AddErrorCode(ErrorCodeLogger* codes, int code);

// Sets the fail flag of the algorithm's device; without a device bound it is
// logged (Error, code 0) and nothing is touched. Never clears the flag.
void SetFailFlag(KORA_Device* device, const KORA_LogServicesHelper& log, const char* report);

// ---- Test numbering --------------------------------------------------------------

// 100 x the active carrier (when not 0) + 10 x m_ULCAType (when not 0).
int TestNumberOffset(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);

// base, then "_<m_ULCAType + 1>ULCA" when m_ULCAType is not 0, then
// "_SCC<carrier>" when the active carrier is not 0.
std::string TestDescription(const std::string& base, const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);

// ---- Texts -------------------------------------------------------------------------

// The name and short text of an instrument block's reliability. Logs the
// explanation of the values 2 to 7 (Log), as the frequency manager does.
struct ReliabilityTexts {
    char name[32];
    char shortText[8];
};
inline ReliabilityTexts ReliabilityOf(KORA_LogServicesHelper* log, std::int32_t reliability) {
    ReliabilityTexts texts{};
    KORA_Utility_Vantor_Frequency_Manager::ReliabilityIndicator_ENUM_to_String(
        log, static_cast<KORA_EQUIP_MEAS_RELIABILITY_TYPE>(reliability), texts.name, sizeof texts.name,
        texts.shortText, sizeof texts.shortText);
    return texts;
}

// The error-bitmask text (SelfTest_ErrorBitmask_to_String within 32
// characters, "N/A" for a non-zero mask when passed) and error-code text of a
// handset self-test record.
struct SelfTestTexts {
    std::string bitmask;
    std::string code;
};
SelfTestTexts SelfTestTextsOf(KORA_Algorithm_Vantor_SUB6_Base& object,
                              const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& record, bool passed);

// ---- The self-test source of a report ---------------------------------------------------

// Which self-test result a report judges beside (or, in mode ON, instead of)
// the instrument's, by its threshold (a base-inputs limit compared with the
// current-carrier uplink power), its switch (an Inputs self-test switch) and
// the availability flag of the record it needs:
//  * from the handset (fromHandset): the report runs only in mode ON with
//    threshold <= uplink power; the record is element 0 of the object's own
//    handset records;
//  * from the instrument: in mode DUAL with threshold <= uplink power and the
//    switch set, the record is element 0 of the result region that stands in
//    the Cache's m_Results just before this object's own entry (the handset
//    object created before it); an object whose entry is not in the list takes
//    the last entry; an object whose entry is first, or an empty list, takes
//    none;
//  * the result is used when a record was taken and its flag is set, and is
//    not available (written as "-" items) in mode DUAL when no record was
//    taken and the switch is set.
struct SelfTestRule {
    double threshold;
    bool measure;
    int availableIndex;  // KORA_SUB6_SELF_TEST_AVAILABLE
};

struct SelfTestSource {
    bool runs = true;  // false: a handset report that writes nothing and passes
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* record = nullptr;  // set when used
    bool used = false;
    bool notAvailable = false;
};

SelfTestSource FindSelfTestSource(KORA_TX_SELF_TEST_MODE mode, const SelfTestRule& rule, double ulPower,
                                  bool fromHandset, const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* own,
                                  const std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*>& results);

// The instrument measures in modes OFF and DUAL; the handset's self-test
// counts in ON and DUAL. (A mode other than ON or DUAL counts as OFF.)
inline bool InstrumentMeasures(KORA_TX_SELF_TEST_MODE mode) {
    return mode != KORA_TX_SELF_TEST_MODE_ON;
}
inline bool SelfTestCounts(KORA_TX_SELF_TEST_MODE mode) {
    return mode == KORA_TX_SELF_TEST_MODE_ON || mode == KORA_TX_SELF_TEST_MODE_DUAL;
}

// ---- The result log -------------------------------------------------------------------

// The host's result logger of a report, or none: every call does nothing
// without a logger. Scale 0 and radix 10 unless given; result items are valid
// unless given.
class ResultLog {
  public:
    explicit ResultLog(KORA_XML_Logger* logger) : m_Logger(logger) {}

    explicit operator bool() const { return m_Logger != nullptr; }
    KORA_XML_Logger* Logger() const { return m_Logger; }

    void IntParameter(const std::string& name, int value, const std::string& unit, int scale = 0) const {
        if (m_Logger)
            m_Logger->AddIntParameter(name, value, unit, scale, 10);
    }
    void DoubleParameter(const std::string& name, double value, const std::string& unit) const {
        if (m_Logger)
            m_Logger->AddDoubleParameter(name, value, unit, 0, 10);
    }
    void TextParameter(const std::string& name, const std::string& value, const std::string& unit) const {
        if (m_Logger)
            m_Logger->AddTextParameter(name, value, unit, 0, 10);
    }
    void IntResult(const std::string& name, int value, const std::string& unit, bool valid = true) const {
        if (m_Logger)
            m_Logger->AddIntResult(name, value, unit, 0, 10, valid);
    }
    void DoubleResult(const std::string& name, double value, const std::string& unit,
                      bool valid = true) const {
        if (m_Logger)
            m_Logger->AddDoubleResult(name, value, unit, 0, 10, valid);
    }
    void TextResult(const std::string& name, const std::string& value, const std::string& unit,
                    int radix = 10) const {
        if (m_Logger)
            m_Logger->AddTextResult(name, value, unit, 0, radix, true);
    }
    void Limits(double low, double high) const {
        if (m_Logger)
            m_Logger->SetLimits(low, high);
    }
    void TextLimits(const std::string& low, const std::string& high) const {
        if (m_Logger)
            m_Logger->SetTextLimits(low, high);
    }
    void LowLimit(double low) const {
        if (m_Logger)
            m_Logger->SetLowLimit(low);
    }
    void TextLowLimit(const std::string& low) const {
        if (m_Logger)
            m_Logger->SetTextLowLimit(low);
    }
    void HighLimit(double high) const {
        if (m_Logger)
            m_Logger->SetHighLimit(high);
    }
    void TextHighLimit(const std::string& high) const {
        if (m_Logger)
            m_Logger->SetTextHighLimit(high);
    }
    void PassFail(bool passed) const {
        if (m_Logger)
            m_Logger->SetPassFail(passed);
    }
    void AddDataSet(const std::string& name) const {
        if (m_Logger)
            m_Logger->AddDataSet(name);
    }
    void BeginDataSet() const {
        if (m_Logger)
            m_Logger->BeginDataSet();
    }
    void EndDataSet(int handle) const {
        if (m_Logger)
            m_Logger->EndDataSet(handle);
    }
    void Verdict(bool passed) const {
        if (m_Logger)
            m_Logger->SetVerdict(passed);
    }
    void VerdictWithValidity(bool passed, bool valid) const {
        if (m_Logger)
            m_Logger->SetVerdictWithValidity(passed, valid);
    }

  private:
    KORA_XML_Logger* m_Logger;
};

// The three items that open the self-test part of a report:
// "Measurement Count SelfTest", "Error Bitmask SelfTest" and "Tx Measure Error
// Code" (the last two radix 16); as "-" texts when the result is not available.
void WriteSelfTestCounts(const ResultLog& out, double measurementCount, const std::string& bitmaskText,
                         const std::string& errorCodeText);
void WriteSelfTestCountsNotAvailable(const ResultLog& out);

}  // namespace kora::algorithm
