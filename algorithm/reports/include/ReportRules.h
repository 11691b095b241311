#pragma once
// The rules every report of the algorithm library follows when it judges
// measurements and writes them into the host's result log. Internal to the
// library: the instrument-side and handset-side reports use them.
//
//  * Limits are inclusive and written so that a value that was not measured
//    fails: an upper limit passes at v <= high, a lower limit at v >= low,
//    and the not-measured mark -999.0 or a value that is not a number passes
//    no limit.
//  * A value of the record's own measurement that was not measured is
//    written "-" (its item not valid), with "-" limits and a FAIL verdict,
//    and the record's final verdict call carries valid false; context items
//    (the power beside an ACLR result, the count and integrity of a block
//    the plug-in never wrote) are "-" when there is nothing measured to show,
//    with no effect on the record. Values derived from one that was not
//    measured keep the mark (Difference).
//  * An instrument result passes only when its block's reliability is 1 (OK).
//  * Every logger call is made only when the host gave a logger (ResultLog);
//    without one a report still judges, logs, adds its error codes and returns
//    the same verdict.
//  * Test numbers of a carrier and uplink-aggregation case are offset by 100 x
//    the active carrier and 10 x the additional uplink carriers; descriptions
//    get "_<n>ULCA" and "_SCC<n>" (bounded parts of 7 and 15 characters, the
//    whole at most 63).

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "KORA_XML_Logger.h"

class ErrorCodeLogger;
class KORA_Device;
class KORA_LogServicesHelper;
class KORA_PathLossManager;

namespace kora::algorithm {

// ---- Values that were not measured ---------------------------------------------

// The mark of a value that was not measured, as the plug-ins leave it; a
// value that is not a number counts the same.
inline constexpr double kNotMeasured = -999.0;
inline bool NotMeasured(double value) {
    return value == kNotMeasured || std::isnan(value);
}
// The mark as a 16-bit resource-block index holds it (-999 truncated).
inline constexpr std::uint16_t kNotMeasuredRB = static_cast<std::uint16_t>(-999);

// a - b, or the mark when either was not measured.
inline double Difference(double a, double b) {
    return NotMeasured(a) || NotMeasured(b) ? kNotMeasured : a - b;
}

// A block the plug-in never wrote: the zero measurement count and
// reliability (UNKNOWN) of the record's construction.
inline bool Unwritten(std::int32_t count, std::int32_t reliability) {
    return count == 0 && reliability == 0;
}

// Whether the power block of an instrument record was written (its average
// power is then context worth showing beside other results).
inline bool PowerWritten(const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq) {
    return !Unwritten(eq.m_PowerMeasCount, eq.m_PowerReliability);
}

// ---- Limits ------------------------------------------------------------------

inline bool AtMost(double value, double high) {
    return !NotMeasured(value) && value <= high;
}
inline bool AtLeast(double value, double low) {
    return !NotMeasured(value) && value >= low;
}
inline bool Within(double value, double low, double high) {
    return !NotMeasured(value) && low <= value && value <= high;
}

// The reliability OK of an instrument block.
inline constexpr std::int32_t kReliable = 1;

// ---- Error codes of the instrument-side checks ---------------------------------

enum ReportErrorCode : int {
    kCodeUplinkPower = 586,  // average or self-test power, or either's calibration error
    kCodeMinimumPower = 587,
    kCodeMaximumPower = 588,
    kCodeFreqErrorAverage = 589,
    kCodeFreqErrorWorst = 590,
    kCodeEvm = 593,  // data EVM of the instrument or of the self-test
    kCodeEvmDmrs = 595,
    kCodeOriginOffset = 597,
    kCodeFlatnessR1 = 599,  // instrument or self-test
    kCodeFlatnessR2 = 600,
    kCodeFlatnessR12 = 601,
    kCodeFlatnessR21 = 602,
    kCodeIbeGeneralMargin = 603,
    kCodeIbeGeneralPower = 604,
    kCodeIbeWorstMargin = 605,
    kCodeIbeIqImagePower = 606,
    kCodeIbeIqImageMargin = 607,
    kCodeIbeCarrierLeakagePower = 608,
    kCodeAclr = 611,
    kCodeSem = 612,  // the mask verdict or the handset's self-test
    kCodeObw = 613,
    // The handset side.
    kCodeRxLevel = 619,
    kCodeEstSensitivity = 622,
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

// The handset records of the object created just before the one whose
// handset records are own, by the Cache's list: the entry before own's; the
// last entry when own is not listed (the list was emptied since); none when
// own's entry is the first or the list is empty.
KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* PrecedingHandsetRecord(
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* own,
    const std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*>& results);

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
//
// Values that were not measured: MeasuredResult (and MeasuredText,
// MeasuredRB) writes "-" for one, not valid; the limit calls that follow it
// write "-" limits and PassFail writes FAIL; and the record's flag (given at
// construction, cleared when its test opens) makes the final Verdict or
// VerdictWithValidity carry valid false (Verdict then goes through
// SetVerdictWithValidity, the only call that carries it).
class ResultLog {
  public:
    explicit ResultLog(KORA_XML_Logger* logger, bool* recordNotMeasured = nullptr)
        : m_Logger(logger), m_RecordNotMeasured(recordNotMeasured) {}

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
        m_LastNotMeasured = false;
        if (m_Logger)
            m_Logger->AddIntResult(name, value, unit, 0, 10, valid);
    }
    void DoubleResult(const std::string& name, double value, const std::string& unit,
                      bool valid = true) const {
        m_LastNotMeasured = false;
        if (m_Logger)
            m_Logger->AddDoubleResult(name, value, unit, 0, 10, valid);
    }
    void TextResult(const std::string& name, const std::string& value, const std::string& unit,
                    int radix = 10) const {
        m_LastNotMeasured = false;
        if (m_Logger)
            m_Logger->AddTextResult(name, value, unit, 0, radix, true);
    }

    // A value of the record's own measurement: the number, or "-" (not
    // valid) when it was not measured.
    void MeasuredResult(const std::string& name, double value, const std::string& unit,
                        bool valid = true) const {
        if (NotMeasured(value)) {
            NotMeasuredItem(name, unit);
        } else {
            DoubleResult(name, value, unit, valid);
        }
    }
    // The same as a fixed-point text of that many decimals.
    void MeasuredText(const std::string& name, double value, int decimals, const std::string& unit) const;
    // A resource-block index of the measurement (the 16-bit mark: "-").
    void MeasuredRB(const std::string& name, std::uint16_t rb) const {
        if (rb == kNotMeasuredRB) {
            NotMeasuredItem(name, "");
        } else {
            IntResult(name, rb, "");
        }
    }
    // Context of the record: the number, or "-" (still valid, no effect on
    // the record) when it is not there to show.
    void ContextResult(const std::string& name, double value, const std::string& unit, bool shown,
                       bool valid = true) const {
        if (shown && !NotMeasured(value)) {
            DoubleResult(name, value, unit, valid);
        } else {
            TextResult(name, "-", unit);
        }
    }
    void ContextInt(const std::string& name, int value, const std::string& unit, bool shown) const {
        if (shown) {
            IntResult(name, value, unit);
        } else {
            TextResult(name, "-", unit);
        }
    }
    void ContextText(const std::string& name, const std::string& value, const std::string& unit,
                     bool shown) const {
        TextResult(name, shown ? value : std::string("-"), unit);
    }

    void Limits(double low, double high) const {
        if (m_LastNotMeasured) {
            TextLimits("-", "-");
        } else if (m_Logger) {
            m_Logger->SetLimits(low, high);
        }
    }
    void TextLimits(const std::string& low, const std::string& high) const {
        if (m_Logger)
            m_Logger->SetTextLimits(m_LastNotMeasured ? "-" : low, m_LastNotMeasured ? "-" : high);
    }
    void LowLimit(double low) const {
        if (m_LastNotMeasured) {
            TextLowLimit("-");
        } else if (m_Logger) {
            m_Logger->SetLowLimit(low);
        }
    }
    void TextLowLimit(const std::string& low) const {
        if (m_Logger)
            m_Logger->SetTextLowLimit(m_LastNotMeasured ? "-" : low);
    }
    void HighLimit(double high) const {
        if (m_LastNotMeasured) {
            TextHighLimit("-");
        } else if (m_Logger) {
            m_Logger->SetHighLimit(high);
        }
    }
    void TextHighLimit(const std::string& high) const {
        if (m_Logger)
            m_Logger->SetTextHighLimit(m_LastNotMeasured ? "-" : high);
    }
    void PassFail(bool passed) const {
        if (m_Logger)
            m_Logger->SetPassFail(passed && !m_LastNotMeasured);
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
        if (!m_Logger)
            return;
        if (RecordNotMeasured()) {
            m_Logger->SetVerdictWithValidity(passed, false);
        } else {
            m_Logger->SetVerdict(passed);
        }
    }
    void VerdictWithValidity(bool passed, bool valid) const {
        if (m_Logger)
            m_Logger->SetVerdictWithValidity(passed, valid && !RecordNotMeasured());
    }

  private:
    void NotMeasuredItem(const std::string& name, const std::string& unit) const {
        if (m_Logger)
            m_Logger->AddTextResult(name, "-", unit, 0, 10, false);
        m_LastNotMeasured = true;
        if (m_RecordNotMeasured != nullptr) {
            *m_RecordNotMeasured = true;
        }
    }
    bool RecordNotMeasured() const { return m_RecordNotMeasured != nullptr && *m_RecordNotMeasured; }

    KORA_XML_Logger* m_Logger;
    bool* m_RecordNotMeasured;
    // The last result item was "-" for a value that was not measured.
    mutable bool m_LastNotMeasured = false;
};

// The three items that open the self-test part of a report:
// "Measurement Count SelfTest", "Error Bitmask SelfTest" and "Tx Measure Error
// Code" (the last two radix 16); as "-" texts when the result is not available.
void WriteSelfTestCounts(const ResultLog& out, double measurementCount, const std::string& bitmaskText,
                         const std::string& errorCodeText);
void WriteSelfTestCountsNotAvailable(const ResultLog& out);

// Begins a data set of a transmit test (after AddDataSet(name) when a name is
// given) and writes its "UL Desc" parameter.
void BeginDescribedDataSet(const ResultLog& out, const char* name, const std::string& ulDesc);
// The self-test summary of the ACLR, modulation and mask tests: the three
// items above and "Tx Power_SelfTest"; as "-" texts (the power item named
// "_Tx Power_SelfTest_") when the result is not available.
void WriteSelfTestSummary(const ResultLog& out, const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& record,
                          const SelfTestTexts& texts);
void WriteSelfTestSummaryNotAvailable(const ResultLog& out);

// The verdict text of LogPassFail ("PASS", "FAIL   <<<<<<", with
// " - Invalid Data" when the data are not valid).
std::string PassFailText(KORA_Algorithm_Vantor_SUB6_Base& object, bool passed, bool valid = true);

// ---- Steps both report entries take ------------------------------------------------

// Whether the uplink level of the step reaches the tester within its bounds
// (IsULValidLevel with the path label, the RL path, carrier 0's UL frequency,
// the expected power and the UL level bounds). Without a path-loss manager
// nobody can judge it: logged (Error, code 0) and counted valid, so that no
// failed check is excused.
bool UplinkLevelValid(KORA_PathLossManager* pathLoss, const KORA_LogServicesHelper& log,
                      const KORA_Algorithm_Vantor_SUB6_Inputs& in, const char* report);

// The expected power capped at the maximum less the power reduction (the
// maximum is NR_MEAS_UL_POWER_LEVEL_LIMIT_MAX when NR_QUERY_UNIFIED_TX_INFO is
// set, else NR_UL_POWER_MAX); capped when the expected power reaches it.
struct TargetPower {
    double power;
    bool capped;
};
TargetPower CappedTargetPower(const KORA_Algorithm_Vantor_SUB6_Inputs& in, double mpr);

// The uplink RBs of a block's allocation kind, written into the block.
void RefreshUplinkRBs(KORA_LogServicesHelper* log, KORA_SUB6_CC_Data& block);

// The active carrier, or 0 (logged, Error code 0) when the Inputs record holds
// one outside 0 to 9.
int ActiveCarrierOrFirst(const KORA_Algorithm_Vantor_SUB6_Inputs& in, const KORA_LogServicesHelper& log,
                         const char* operation);

// The text a value formatter gives a value.
std::string Formatted(void (*formatter)(const std::int32_t*, std::string*), std::int32_t value);

// "%0.2f" (or "%0.4f", "%0.0f") of a value, as the reports write numbers as
// texts (defined with the library's attribute text rules).
std::string FixedText(double value, int decimals);

// A self-test record is valid when it carries no error bitmask and no error
// code.
inline bool SelfTestValid(const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& record) {
    return record.m_SelfTestErrorBitmask == 0 && record.m_SelfTestErrorCode == 0;
}

// The Rx chains a handset report takes: those both measured and tuned (bits
// 0 to 3 of the two masks).
inline unsigned ReportedRxChains(const KORA_SUB6_CC_Data& block) {
    return static_cast<unsigned>(block.m_SelectedRxChainMask & block.m_TuneRxChainMask) & 0xFu;
}

// Calls f(c) for each Rx chain c a handset report takes, in ascending order.
template <class F>
void ForEachReportedChain(const KORA_SUB6_CC_Data& block, F&& f) {
    const unsigned chains = ReportedRxChains(block);
    for (int c = 0; c < 4; ++c) {
        if ((chains & (1u << c)) != 0) {
            f(c);
        }
    }
}

// The text of a chain mask: texts[0] to texts[5] for the masks 1, 2, 3, 4, 8
// and 15; "UNK" for any other mask.
const char* ChainMaskText(std::uint16_t mask, const char* const (&texts)[6]);

// True for a carrier index 0 to 9.
inline bool IsCarrierIndex(std::int32_t index) {
    return index >= 0 && index < 10;
}

}  // namespace kora::algorithm
