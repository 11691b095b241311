#pragma once
// The station's path-loss manager: the resource "KORA_RESOURCE_PATHLOSSMANAGER"
// of a host session. It knows the loss of the cabling between handset and
// tester per calibration configuration, path and frequency, and judges whether
// the levels of a test step fit the tester's range. The library registers its
// resource factory with KORA_ResourceFactoryManager when it loads, so the host
// never links it; every session gets its own manager.
//
// Calibration data
// ----------------
// A CSV file (set-up key "CalibrationFile" = native path, or LoadCalibrationFile):
//
//     # comment lines and blank lines are ignored
//     configuration,path,frequency_mhz,loss_db
//     NR, 1, 600.0, 0.8
//     NR, 1, 3500.0, 2.4
//
//  * The first line that is neither blank nor a comment ('#' after optional
//    blanks) is the header, exactly these four names in this order.
//  * Every other line holds four fields separated by commas; blanks and tabs
//    around a field are ignored; there is no quoting. configuration: a
//    non-empty text (the calibration label, matched exactly); path: a whole
//    number 0 to 2147483647; frequency_mhz: a number > 0; loss_db: a number
//    >= 0 (losses are attenuation in dB). Numbers are in the C form
//    ("2.5", "1e3", an optional leading '+'); "nan" and "inf" are refused.
//  * A frequency may appear once per (configuration, path); points may come in
//    any order. CRLF line ends and a UTF-8 byte-order mark are accepted.
//  * A file without any data line is refused.
//  * A malformed file is refused as a whole with the text "<file>:<line>: <what>";
//    the tables loaded before stay in force. A successful load replaces every
//    table.
//
// Loss at a frequency: linear interpolation between the two neighbouring points
// of the path; below the first point the first loss, above the last point the
// last loss (nearest point); a path with one point has that loss everywhere.
//
// With no table loaded at all, every loss is 0 dB (a lossless station). Once a
// table is loaded, an unknown configuration or a path the configuration does
// not hold is an error: GetPathLoss throws KORA_Exception (code 0), also when
// no configuration was selected; the level checks log it (see below). A
// frequency that is not a finite number > 0 is an error in every state.
//
// Level rule
// ----------
// The tester measures the handset's uplink power less the loss and has to
// generate the downlink level plus the loss. With loss = the loss of the
// call's technology label (used as calibration configuration), path and
// frequency:
//  * an uplink level is valid when   lower <= ulPower - loss <= upper;
//  * a downlink level is valid when  lower <= dlLevel + loss <= upper;
//  * IsULDLValidLevels is true when both are valid and ulPower - loss <= ulPeak.
// Bounds are inclusive and compared with a tolerance of 1e-9 dB, so that a level
// computed from a bound is never refused for rounding.
//
// DL_Limit_Check moves the requested downlink level so that dlLevel + loss lies
// in the tester window [lower + margin, upper - margin] (the nearest edge);
// ULDL_Limit_Check does the same for the downlink and, for the uplink, moves
// the handset's power so that the level at the tester, ulPower - loss, lies in
// [ulLower + margin, min(ulUpper, ulPeak) - margin], and writes the resulting
// power to both ulPower and ulLevel. Every level handed back is at the handset's
// reference plane: the testers correct the path loss themselves with the loss
// tables loaded into them, so the expected level they are given must not have
// the loss taken off a second time. Details:
//  * A negative margin counts as 0. When the margin leaves no room (the window
//    would be empty), the level goes to the centre of the window without margin.
//  * Every change is logged (Log) with the old and new level; the checks return
//    true when nothing had to change. ulLevel is written whenever the uplink
//    check succeeds, changed or not.
//  * A direction that cannot be judged (a null label; no loss for its
//    configuration, path or frequency; a level, limit or margin that is not a
//    finite number; a lower limit above the upper one) is left unchanged,
//    logged (Error, code 0) and makes a limit check's result false; the other
//    direction is still checked. The validity checks count such a level as valid (the
//    error line stays): the reports forgive the failed checks of an invalid
//    level, so a level nobody could judge must not hide a failure.
//  * Log lines go to the helper given; with a null helper (and for the validity
//    checks, which take none) to the log services of the manager's session when
//    it has them, else nowhere. GetLastError gives the text of the latest error.
//
// Test hooks
// ----------
// ScriptAnswer queues answers per operation: the next call of that operation
// returns the queued result instead of running the rule; for the two limit
// checks the answer may also set the levels (dlLevel, ulLevel, ulPower), which
// are otherwise left as they are; a scripted call logs nothing.
// InjectException makes the next call of an operation throw the given
// exception (before any scripted answer). InjectPathLossException makes
// GetPathLoss throw at one (configuration, path, frequency within 1e-6 MHz)
// until the hooks are cleared. Every call is recorded in order (GetCalls),
// hooks or not, while call recording is on (the default).
// ClearHooks removes scripts and injections; ClearCalls empties the record.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "kora_export.h"

class KORA_EXPORT KORA_PathLossManager : public KORA_Resource {
  public:
    static constexpr const char* RESOURCE_NAME = "KORA_RESOURCE_PATHLOSSMANAGER";
    static constexpr const char* CONFIG_CALIBRATION_FILE = "CalibrationFile";
    static constexpr const char* CONFIG_CALL_RECORDING = "CallRecording";
    static constexpr double LEVEL_TOLERANCE_DB = 1e-9;
    static constexpr double FREQUENCY_MATCH_MHZ = 1e-6;

    explicit KORA_PathLossManager(void* session = nullptr);
    ~KORA_PathLossManager() override;

    // The session's manager, created on first use (null when the resource of
    // that name is not a path-loss manager or cannot be created).
    static KORA_PathLossManager* ForSession(void* session);

    // --- level checks --------------------------------------------------------
    bool IsULValidLevel(const char* technology, unsigned int ulPath, double ulFreqMHz, double ulPower,
                        double lowerLimit, double upperLimit);
    bool IsDLValidLevel(const char* technology, unsigned int dlPath, double dlFreqMHz, double dlLevel,
                        double lowerLimit, double upperLimit);
    bool IsULDLValidLevels(const char* dlTechnology, unsigned int dlPath, double dlFreqMHz, double dlLevel,
                           const char* ulTechnology, unsigned int ulPath, double ulFreqMHz, double ulPower,
                           double dlLowerLimit, double dlUpperLimit, double ulLowerLimit, double ulUpperLimit,
                           double ulPeakLimit);
    bool DL_Limit_Check(KORA_LogServicesHelper* log, const char* technology, unsigned int dlPath,
                        double dlFreqMHz, double& dlLevel, double dlLowerLimit, double dlUpperLimit,
                        double margin);
    bool ULDL_Limit_Check(KORA_LogServicesHelper* log, const char* dlTechnology, unsigned int dlPath,
                          double dlFreqMHz, double& dlLevel, const char* ulTechnology, unsigned int ulPath,
                          double ulFreqMHz, double& ulLevel, double& ulPower, double dlLowerLimit,
                          double dlUpperLimit, double ulLowerLimit, double ulUpperLimit, double margin,
                          double ulPeakLimit);

    // --- loss tables -----------------------------------------------------------
    // Selects the calibration configuration of the following GetPathLoss calls;
    // false (and no selection) for a null label.
    bool SetCalConfiguration(const char* label);
    // Writes the loss in dB of the path at the frequency for the selected
    // configuration and returns true; throws KORA_Exception on failure (loss is
    // then left as it was).
    bool GetPathLoss(int path, double freqMHz, double& loss);

    // --- set-up ----------------------------------------------------------------
    // "CalibrationFile" = native path of a CSV file (loaded at once);
    // "CallRecording" = "on" or "off" (SetCallRecording); every other key is
    // refused.
    bool Configure(const std::string& key, const std::string& value, std::string& error) override;
    bool LoadCalibrationFile(const std::string& nativePath, std::string& error);
    // The same parser on a text; sourceName stands for the file name in errors.
    bool LoadCalibrationText(const std::string& text, const std::string& sourceName, std::string& error);
    void ClearCalibration();  // back to the lossless station
    bool HasCalibration() const;
    std::vector<std::string> GetCalibrationConfigurations() const;  // sorted
    std::string GetLastError() const;

    // --- test hooks ------------------------------------------------------------
    enum class Operation {
        IsULValidLevel,
        IsDLValidLevel,
        IsULDLValidLevels,
        DL_Limit_Check,
        ULDL_Limit_Check,
        SetCalConfiguration,
        GetPathLoss,
    };
    static const char* OperationName(Operation operation);

    struct ScriptedAnswer {
        bool result = true;
        bool setDLLevel = false;  // limit checks: write dlLevel
        double dlLevel = 0.0;
        bool setULLevel = false;  // ULDL_Limit_Check: write ulLevel
        double ulLevel = 0.0;
        bool setULPower = false;  // ULDL_Limit_Check: write ulPower
        double ulPower = 0.0;
    };

    struct Call {
        std::string operation;             // the method name
        std::vector<std::string> args;     // on entry: texts as given ("(null)"), integers in decimal,
                                           // doubles "%.10g", the log helper "log" or "null"
        std::string result;                // "true", "false", "exception: <text>", "" for none
        std::vector<std::string> outputs;  // after the call: dlLevel; dlLevel,ulLevel,ulPower; loss
        std::string ToString() const;      // "IsDLValidLevel(NR,1,2140,-60,-145,0) -> true"
    };

    // Queues an answer for the next call of a level check; false for the loss
    // operations, which have no answers.
    bool ScriptAnswer(Operation operation, const ScriptedAnswer& answer);
    void InjectException(Operation operation, const KORA_Exception& exception);
    void InjectPathLossException(const std::string& configuration, int path, double freqMHz,
                                 const KORA_Exception& exception);
    void ClearHooks();
    size_t PendingAnswers(Operation operation) const;

    std::vector<Call> GetCalls() const;
    std::vector<std::string> GetCallStrings() const;
    void ClearCalls();
    // Keeping the calls is on by default. Off, no call is kept and no argument
    // text is made, so a long run's record does not grow without end; kora-run
    // switches it off, since a run never reads the record back.
    void SetCallRecording(bool on);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
