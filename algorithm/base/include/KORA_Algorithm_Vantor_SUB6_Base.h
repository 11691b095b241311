#pragma once
// The common base of every algorithm of the system and the base of the
// sequence-control algorithms, exported by the algorithm library. Plug-ins
// derive their algorithms from these classes (or from the RFDAX phase classes,
// KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h) and override only the host's
// life-cycle slots 3 to 12, never AddAttribute.
//
// Sharing. Every algorithm object of a host session, of either plug-in, works
// on the same session records: the first object that needs one creates it and
// registers it in the session under its fixed key with a release callback;
// every later one finds it by that key. The session frees them when it ends.
//
// Resets. Every construction of an algorithm derived from
// KORA_Algorithm_Vantor_SUB6_Base resets the session's base inputs to their
// defaults: base attributes count only when they arrive after the last
// construction of the session. The sequence-mode flag is never reset.
//
// Attribute chain. AddAttribute runs the host's KORA_Algorithm::AddAttribute
// first (true: consumed, the chain stops), then the base attributes below; the
// sequence-control class adds "ACTIVATE_SEQUENCE_MODE". A name that a layer
// knows is consumed (true) also when its value is refused; a number or a
// switch is read whole by the host's rules (KORA_StringHelper::Read*), and a
// value that is not throws KORA_Exception (code 0) naming the attribute and
// the value, the field unchanged.
//
// Threads: everything runs on the host's thread that drives the session;
// nothing here is locked.

#include <cstdint>
#include <string>

#include "KORA_Algorithm.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "kora_export.h"

class KORA_PathLossManager;
class KORA_XML_Logger;

class KORA_EXPORT KORA_Algorithm_Vantor_SUB6_Base : public KORA_Algorithm {
  public:
    // Gets (or creates and registers) the session's base inputs and resets them
    // to their defaults. Throws KORA_Exception (code 0) for a null session.
    explicit KORA_Algorithm_Vantor_SUB6_Base(void* session);
    KORA_Algorithm_Vantor_SUB6_Base(const KORA_Algorithm_Vantor_SUB6_Base& other);
    KORA_Algorithm_Vantor_SUB6_Base& operator=(const KORA_Algorithm_Vantor_SUB6_Base& other);
    ~KORA_Algorithm_Vantor_SUB6_Base() override;

    // The host's base, then the 31 rows of base attributes (32 names):
    //  "BASE_COMMON_TRIGGER_TYPE"         "Rx" 1, "Tx" 0, another text leaves it
    //  "BASE_COMMON_FREQ_OFFSET_MODE_TYPE" "NONSEQUENCE" 0, "SEQUENCE" 1, another text 2
    //  "SELF_TEST_MODE", "TX_SELF_TEST_MODE" "OFF", "ON", "DUAL"; another text sets
    //                                     OFF and logs an error (code 0)
    //  "RX_SELF_TEST_MODE"                "OFF", "ON"; another text sets OFF and logs
    //  "SELF_TEST_MEASUREMENTS", "TX_SELF_TEST_MEASUREMENTS", "RX_SELF_TEST_MEASUREMENTS"
    //                                     the non-empty pieces between commas
    //  "WENK_DMC_FILE_PATH", "WENK_SHRINK_FILE_PATH" copied into the session test
    //                                     manager's 1024-character paths; a path of
    //                                     1024 characters or more is logged (Error,
    //                                     code 0) and not copied
    //  the others numbers and switches read whole (a refused value throws);
    //  "BASE_MOBILE_FTM_SEQ_COMMAND_BUFFER_SIZE" and
    //  "SELF_TEST_MEAS_NUMBER_OF_AVERAGE" keep the low 16 bits of their number.
    bool AddAttribute(const char* name, const char* value) override;

    // The TX self-test mode of the session's base inputs, which it creates and
    // registers (with the defaults) when the session has none yet. The object
    // it is called on plays no part; OFF for a null session.
    KORA_TX_SELF_TEST_MODE GetSelfTestMode(void* session);

    // The path-loss manager of the algorithm's device group: its resource
    // "KORA_RESOURCE_PATHLOSSMANAGER", or one created for the session when the
    // group has none. Null without a device group (logged) or when no such
    // resource can be made; callers test it.
    KORA_PathLossManager* GetPathLossManager();

    // Builds the verdict text ("PASS" or "FAIL", " - Invalid Data" when the data
    // are not valid, "   <<<<<<" after a FAIL) into a buffer of
    // MAX_PASS_FAIL_STRING_SIZE characters; a text that would not fit with its
    // terminator leaves the buffer as it was. Logs nothing.
    void LogPassFail(bool passed, bool valid, char* text);

    // Writes one self-test delta item ("%0.2f", or "-" for the not-measured
    // value -999.0, which passes) and, when writeVerdict is set, its limits
    // -limit and +limit and its verdict. Returns the verdict: valid and
    // -limit <= delta <= limit. A null logger writes nothing.
    bool LogSelfTestDelta(KORA_XML_Logger* logger, std::string name, std::string unit, bool valid,
                          double delta, double limit, bool writeVerdict);

    // "0x0" for a mask of 0, else "N/A" when not supported, else "0x%08X";
    // written within size characters (nothing for a null buffer or size < 1).
    void SelfTest_ErrorBitmask_to_String(std::uint32_t mask, char* text, int size, bool notSupported);
    // "0x0" for 0, else "0x" and sixteen lower-case hexadecimal digits.
    void SelfTest_ErrorCode_to_String(std::uint64_t code, std::string& text);

    // Release callback of the base inputs; accepts null.
    static void Release_Inputs_Base_Data(void* record);

    // The session key of the base inputs (built when the library loads); other
    // libraries look the record up with it.
    static const std::string m_Inputs_Base_ID;
    // The size, terminator included, of the verdict buffers of LogPassFail; a
    // constant expression for the callers' buffers, and data of the library.
    static const int MAX_PASS_FAIL_STRING_SIZE = 30;

  protected:
    KORA_Algorithm_Vantor_SUB6_Base_Inputs* m_pInputsBase;  // the session's, not owned
    void* m_pSession;
};

class KORA_EXPORT KORA_Algorithm_Vantor_SUB6_Common_SequenceControl : public KORA_Algorithm_Vantor_SUB6_Base {
  public:
    // The base construction, then the session's sequence-mode flag (created
    // false when the session has none; an existing flag keeps its value).
    explicit KORA_Algorithm_Vantor_SUB6_Common_SequenceControl(void* session);
    KORA_Algorithm_Vantor_SUB6_Common_SequenceControl(
        const KORA_Algorithm_Vantor_SUB6_Common_SequenceControl& other);
    KORA_Algorithm_Vantor_SUB6_Common_SequenceControl& operator=(
        const KORA_Algorithm_Vantor_SUB6_Common_SequenceControl& other);
    ~KORA_Algorithm_Vantor_SUB6_Common_SequenceControl() override;

    // The base attributes, then "ACTIVATE_SEQUENCE_MODE" (a boolean text) into
    // the session's sequence-mode flag.
    bool AddAttribute(const char* name, const char* value) override;

    // The session's sequence-mode flag, created false and registered when the
    // session has none; false for a null session.
    static bool SequenceModeEnabled(void* session);

    // Release callback of the sequence-mode flag; accepts null.
    static void Release_Inputs_Data(void* flag);

  protected:
    KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs* m_pSequenceMode;  // the session's, not owned
};
