/*
 * Provides the layer under the algorithms: it takes the attributes that are not NR ones, keeps
 * them in a record shared by the session, and offers helpers for verdicts, self-test deltas and
 * error texts. AddAttribute asks KORA_Algorithm first and then looks the name up in a table whose
 * rows handle the value; the sequence-control class tries one more name after that. Static queries
 * reach the same session records without an algorithm object and create them with defaults if
 * needed. Constructing an algorithm from a session resets the base inputs but not the sequence
 * flag.
 */
#include "KORA_Algorithm_Vantor_SUB6_Base.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "AttributeText.h"
#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_PathLossManager.h"
#include "KORA_Session.h"
#include "KORA_StringHelper.h"
#include "KORA_TestManager.h"
#include "KORA_XML_Logger.h"
#include "SessionKeys.h"
#include "SessionRecords.h"

using kora::algorithm::FixedText;
using kora::algorithm::GetOrRegister;
using kora::algorithm::SplitString;
using SH = KORA_StringHelper;

// The session keys, built when the library loads and read only at run time.
const std::string KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID = AlgorithmSessionKeys::Inputs_Base_ID;
// The value stands in the class. This definition gives the constant storage, which is needed as
// soon as code takes its address or binds a reference to it.
const int KORA_Algorithm_Vantor_SUB6_Base::MAX_PASS_FAIL_STRING_SIZE;

static_assert(KORA_Algorithm_Vantor_SUB6_Base::MAX_PASS_FAIL_STRING_SIZE ==
                  AlgorithmSessionKeys::MAX_PASS_FAIL_STRING_SIZE,
              "the exported buffer size is the one of the session keys");

namespace {

const std::string kSequenceControlInputsKey = AlgorithmSessionKeys::SequenceControl_Inputs_ID;

// Serves both the lookup in the device group and the creation of the resource, which have to use
// the same name.
constexpr const char* kPathLossResource = "KORA_RESOURCE_PATHLOSSMANAGER";

// The log of a session for code that has no algorithm object at hand.
KORA_LogServicesHelper SessionLog(void* session) {
    // A handle that yields no session gives a helper without log services instead of a null
    // dereference here.
    KORA_Session* s = KORA_Session::FromHandle(session);
    return KORA_LogServicesHelper(s != nullptr ? s->GetLogServices() : nullptr);
}

// The defaults that every construction writes; m_RxTriggerThreshold and the
// result list keep what they hold.
void ResetBaseInputs(KORA_Algorithm_Vantor_SUB6_Base_Inputs& in) {
    // Assigns field by field instead of replacing the record, which is how the fields named above
    // survive. A new field with a default needs a line here, or the value of an earlier algorithm
    // stays in force.
    in.m_TriggerType = 0;
    in.m_FreqOffsetModeType = 0;
    in.m_FreqOffsetSequenceDurationMs = 0;
    in.m_MobileMsgsF3 = false;
    in.m_MobileMsgsL1 = false;
    in.m_CommandTimingProfile = false;
    in.m_RxSelfTestMode = KORA_RX_SELF_TEST_MODE_OFF;
    in.m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_OFF;
    // Replaces a list delivered earlier. The full list switches nothing on by itself: the RFDAX
    // class uses a name only if it has a row for it and the measurement it needs is on.
    in.m_TxSelfTestMeasurements = {"POWER",
                                   "EVM",
                                   "ACLR",
                                   "ACPR",
                                   "VSWR",
                                   "SPECTRAL_FLATNESS",
                                   "PVT",
                                   "MODULATION",
                                   "ORFS_MODULATION",
                                   "ORFS_SWITCHING",
                                   "SEM",
                                   "OBW"};
    in.m_RxSelfTestMeasurements = {"EST_SENS"};
    in.m_SelfTestMeasNumberOfAverage = 1;
    in.m_SelfTestMeasCaptureOffset = 0;
    in.m_SelfTestTxPowerLimit = -20.0;
    in.m_SelfTestAclrLimit = 0.0;
    in.m_SelfTestEvmLimit = 0.0;
    in.m_SelfTestVswrLimit = 0.0;
    in.m_SelfTestSpecFlatLimit = 0.0;
    in.m_SelfTestModulationLimit = 0.0;
    in.m_SelfTestSemLimit = 20.0;
    in.m_SelfTestObwLimit = 20.0;
    in.m_FtmSeqTimeoutMs = 0;
    in.m_FtmSeqTimeoutAuto = true;
    in.m_FtmSeqTimeoutStartMs = 5000;
    in.m_FtmSeqTimeoutStopMs = 1000;
    in.m_FtmSeqCmdBufferSize = 2000;
    in.m_EquipIdentityPending = true;
    in.m_EquipSeqTimeoutMs = 25000;
    in.m_EquipStartupResetInhibit = true;
    in.m_EquipSegmentFlag = false;
}

// The defaults are written at creation too, because GetSelfTestMode can be the first to ask for
// the record, before a constructor has reset it.
KORA_Algorithm_Vantor_SUB6_Base_Inputs* NewBaseInputs() {
    auto* record = new KORA_Algorithm_Vantor_SUB6_Base_Inputs();
    ResetBaseInputs(*record);
    return record;
}

// The constructor and GetSelfTestMode both come through here, so they share one key and one pair
// of creating and releasing functions and reach the same record.
KORA_Algorithm_Vantor_SUB6_Base_Inputs* SessionBaseInputs(void* session, const KORA_LogServicesHelper& log) {
    return GetOrRegister<KORA_Algorithm_Vantor_SUB6_Base_Inputs>(
        session, KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID, NewBaseInputs,
        &KORA_Algorithm_Vantor_SUB6_Base::Release_Inputs_Base_Data, log);
}

// The flag starts as false and, unlike the base inputs, is not reset by the constructors here.
// Once ACTIVATE_SEQUENCE_MODE has switched it on, it also holds for algorithms built later in the
// session.
KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs* SessionSequenceMode(
    void* session, const KORA_LogServicesHelper& log) {
    return GetOrRegister<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs>(
        session, kSequenceControlInputsKey,
        [] { return new KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs(false); },
        &KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::Release_Inputs_Data, log);
}

// Called in the initializer of the base class, so a null session throws before a member is set up
// and no half-built object remains. The rest of the constructor can use the session without
// another test.
void* CheckedSession(void* session) {
    if (session == nullptr) {
        throw KORA_Exception("An algorithm of the library needs a host session", 0);
    }
    return session;
}

// ---- Base attributes --------------------------------------------------------

struct BaseContext {
    // The context refers to the caller's objects and lives for one AddAttribute call, so a row
    // must not keep it.
    KORA_Algorithm_Vantor_SUB6_Base_Inputs& inputs;
    void* session;
    const KORA_LogServicesHelper& log;
    const char* name;  // the attribute's, for the message of a refused value
};

struct BaseRow {
    std::string_view name;
    // A plain function pointer lets the table be a compile-time constant. The lambdas convert to
    // it only while they capture nothing, so a row gets what it needs through the context.
    void (*apply)(BaseContext& context, const char* value);
};

// StrCmp gives true for equal texts, unlike std::strcmp, which some rows below use directly and
// compare with 0.
bool Is(const char* value, const char* text) {
    return SH::StrCmp(value, text);
}

// A self-test mode from its name ("OFF" 0, "ON" 1 and, when the mode has it,
// "DUAL" 2); another text sets OFF and logs the error of the mode.
template <class Mode>
void SetSelfTestMode(BaseContext& c, const char* value, Mode& mode, bool dual) {
    // The position in this array becomes the enumerator's value, so the order must follow the mode
    // enums. With dual false the loop ends after ON, so DUAL for RX_SELF_TEST_MODE counts as an
    // invalid text.
    const char* const names[] = {"OFF", "ON", "DUAL"};
    for (int i = 0; i < (dual ? 3 : 2); ++i) {
        if (Is(value, names[i])) {
            mode = static_cast<Mode>(i);
            return;
        }
    }
    mode = static_cast<Mode>(0);
    if (dual) {
        c.log.Error(0, "Invalid input for Self Test Mode: (%s). Supported values: OFF, ON, DUAL", value);
    } else {
        c.log.Error(0, "Invalid input for Self Test Mode: (%s). Supported values: OFF, ON", value);
    }
}

// Serves two rows, SELF_TEST_MODE and TX_SELF_TEST_MODE: both set the same field, and the one
// delivered last counts.
void SetTxSelfTestMode(BaseContext& c, const char* value) {
    SetSelfTestMode(c, value, c.inputs.m_TxSelfTestMode, true);
}

// Rows 30 and 31: the test manager's path texts of 1024 characters. A path
// that would not fit with its terminator is refused whole rather than cut.
void CopyTestManagerPath(BaseContext& c, const char* name, const char* value,
                         char (KORA_TestManager::*path)[1024]) {
    // The pointer to member picks one of the path arrays. Its type fixes the length at 1024, so an
    // array of another length cannot be passed and kSize is right for both paths.
    char* destination = KORA_TestManager::GetTestManager(c.session)->*path;
    constexpr std::size_t kSize = sizeof(KORA_TestManager::m_WenkDmcFilePath);
    const std::size_t length = std::strlen(value);
    // The terminator needs a place too: 1023 characters are accepted, 1024 are refused, and the
    // previous path then stays.
    if (length >= kSize) {
        c.log.Error(0, "%s: the path has %zu characters, at most %zu fit; it is not taken", name, length,
                    kSize - 1);
        return;
    }
    SH::StrCpy(destination, value, kSize);
}

// In the order the rows are compared; the first equal name handles the value.
// Every name is compared exactly and case-sensitively, and so are the texts of
// the rows that compare their values.
constexpr BaseRow kBaseRows[] = {
    {"BASE_COMMON_TRIGGER_TYPE",
     [](BaseContext& c, const char* v) {
         // Another text than these two leaves the trigger type as it was, and the attribute still
         // counts as handled.
         if (std::strcmp(v, "Rx") == 0) {
             c.inputs.m_TriggerType = 1;
         } else if (std::strcmp(v, "Tx") == 0) {
             c.inputs.m_TriggerType = 0;
         }
     }},
    {"BASE_COMMON_RX_TRIGGER_THRESHOLD",
     [](BaseContext& c, const char* v) { c.inputs.m_RxTriggerThreshold = SH::ReadDouble(c.name, v); }},
    {"BASE_COMMON_FREQ_OFFSET_MODE_TYPE",
     [](BaseContext& c, const char* v) {
         // Here an unknown text is not passed over as it is for the trigger type: whatever is
         // neither NONSEQUENCE nor SEQUENCE selects 2.
         c.inputs.m_FreqOffsetModeType = std::strcmp(v, "NONSEQUENCE") == 0 ? 0
                                         : std::strcmp(v, "SEQUENCE") == 0  ? 1
                                                                            : 2;
     }},
    {"BASE_COMMON_FREQ_OFFSET_SEQUENCE_DURATION_MS",
     [](BaseContext& c, const char* v) {
         c.inputs.m_FreqOffsetSequenceDurationMs = SH::ReadUnsigned(c.name, v);
     }},
    {"BASE_MOBILE_MSGS_F3",
     [](BaseContext& c, const char* v) { c.inputs.m_MobileMsgsF3 = SH::ReadBoolean(c.name, v); }},
    {"BASE_MOBILE_MSGS_L1",
     [](BaseContext& c, const char* v) { c.inputs.m_MobileMsgsL1 = SH::ReadBoolean(c.name, v); }},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_MS",
     [](BaseContext& c, const char* v) { c.inputs.m_FtmSeqTimeoutMs = SH::ReadUnsigned(c.name, v); }},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_AUTO",
     [](BaseContext& c, const char* v) { c.inputs.m_FtmSeqTimeoutAuto = SH::ReadBoolean(c.name, v); }},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_START_MS",
     [](BaseContext& c, const char* v) { c.inputs.m_FtmSeqTimeoutStartMs = SH::ReadUnsigned(c.name, v); }},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_STOP_MS",
     [](BaseContext& c, const char* v) { c.inputs.m_FtmSeqTimeoutStopMs = SH::ReadUnsigned(c.name, v); }},
    {"BASE_MOBILE_FTM_SEQ_COMMAND_BUFFER_SIZE",
     [](BaseContext& c, const char* v) {
         // Only the low 16 bits are kept: 2000 stays 2000, while 70000 becomes 70000 - 65536 =
         // 4464.
         c.inputs.m_FtmSeqCmdBufferSize = static_cast<std::uint16_t>(SH::ReadUnsigned(c.name, v) & 0xFFFFu);
     }},
    {"SELF_TEST_MODE", SetTxSelfTestMode},
    {"TX_SELF_TEST_MODE", SetTxSelfTestMode},
    {"RX_SELF_TEST_MODE",
     [](BaseContext& c, const char* v) { SetSelfTestMode(c, v, c.inputs.m_RxSelfTestMode, false); }},
    {"SELF_TEST_MEASUREMENTS",
     [](BaseContext& c, const char* v) { c.inputs.m_TxSelfTestMeasurements = SplitString(v, ","); }},
    {"TX_SELF_TEST_MEASUREMENTS",
     [](BaseContext& c, const char* v) { c.inputs.m_TxSelfTestMeasurements = SplitString(v, ","); }},
    {"RX_SELF_TEST_MEASUREMENTS",
     [](BaseContext& c, const char* v) { c.inputs.m_RxSelfTestMeasurements = SplitString(v, ","); }},
    {"SELF_TEST_MEAS_NUMBER_OF_AVERAGE",
     [](BaseContext& c, const char* v) {
         // Cut to 16 bits like the buffer size, so 65537 is stored as 1.
         c.inputs.m_SelfTestMeasNumberOfAverage =
             static_cast<std::uint16_t>(SH::ReadUnsigned(c.name, v) & 0xFFFFu);
     }},
    {"SELF_TEST_MEAS_CAPTURE_OFFSET",
     [](BaseContext& c, const char* v) {
         c.inputs.m_SelfTestMeasCaptureOffset = SH::ReadUnsigned(c.name, v);
     }},
    {"SELF_TEST_MEAS_Tx_POWER_LIMIT",
     [](BaseContext& c, const char* v) { c.inputs.m_SelfTestTxPowerLimit = SH::ReadDouble(c.name, v); }},
    {"SELF_TEST_MEAS_Tx_POWER_EVM_LIMIT",
     [](BaseContext& c, const char* v) { c.inputs.m_SelfTestEvmLimit = SH::ReadDouble(c.name, v); }},
    {"SELF_TEST_MEAS_Tx_POWER_ACLR_LIMIT",
     [](BaseContext& c, const char* v) { c.inputs.m_SelfTestAclrLimit = SH::ReadDouble(c.name, v); }},
    {"SELF_TEST_MEAS_Tx_POWER_VSWR_LIMIT",
     [](BaseContext& c, const char* v) { c.inputs.m_SelfTestVswrLimit = SH::ReadDouble(c.name, v); }},
    {"SELF_TEST_MEAS_Tx_POWER_SPECFLAT_LIMIT",
     [](BaseContext& c, const char* v) { c.inputs.m_SelfTestSpecFlatLimit = SH::ReadDouble(c.name, v); }},
    {"SELF_TEST_MEAS_Tx_POWER_MODULATION_LIMIT",
     [](BaseContext& c, const char* v) { c.inputs.m_SelfTestModulationLimit = SH::ReadDouble(c.name, v); }},
    {"SELF_TEST_MEAS_Tx_POWER_SEM_LIMIT",
     [](BaseContext& c, const char* v) { c.inputs.m_SelfTestSemLimit = SH::ReadDouble(c.name, v); }},
    {"SELF_TEST_MEAS_Tx_POWER_OBW_LIMIT",
     [](BaseContext& c, const char* v) { c.inputs.m_SelfTestObwLimit = SH::ReadDouble(c.name, v); }},
    {"FTM_COMMAND_TIMING_PROFILE",
     [](BaseContext& c, const char* v) { c.inputs.m_CommandTimingProfile = SH::ReadBoolean(c.name, v); }},
    {"BASE_EQUIP_SEQ_TIMEOUT_MS",
     [](BaseContext& c, const char* v) { c.inputs.m_EquipSeqTimeoutMs = SH::ReadUnsigned(c.name, v); }},
    {"BASE_EQUIP_STARTUP_RESET_INHIBIT",
     [](BaseContext& c, const char* v) { c.inputs.m_EquipStartupResetInhibit = SH::ReadBoolean(c.name, v); }},
    {"WENK_DMC_FILE_PATH",
     [](BaseContext& c, const char* v) {
         CopyTestManagerPath(c, "WENK_DMC_FILE_PATH", v, &KORA_TestManager::m_WenkDmcFilePath);
     }},
    {"WENK_SHRINK_FILE_PATH",
     [](BaseContext& c, const char* v) {
         CopyTestManagerPath(c, "WENK_SHRINK_FILE_PATH", v, &KORA_TestManager::m_WenkShrinkFilePath);
     }},
};

// Returns null for a name without a row. The prefix test ends at the first character that differs,
// so a text shorter than three characters is not read past its terminator. A row whose name began
// with NR_ would never be found.
const BaseRow* FindBaseRow(const char* text) {
    // No base attribute is an NR attribute: the names the attribute engine
    // takes go past the table at once.
    if (text[0] == 'N' && text[1] == 'R' && text[2] == '_') {
        return nullptr;
    }
    const std::string_view name(text);
    for (const BaseRow& row : kBaseRows) {
        // Length and characters both have to match, so a mere prefix of a row's name is not taken
        // for it.
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// ---- KORA_Algorithm_Vantor_SUB6_Base ----------------------------------------

KORA_Algorithm_Vantor_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Base(void* session)
    : KORA_Algorithm(CheckedSession(session)),
      m_pInputsBase(SessionBaseInputs(session, m_LogServicesHelper)),
      m_pSession(session) {
    // Every construction discards the base attributes an earlier algorithm of
    // the session received.
    ResetBaseInputs(*m_pInputsBase);
}

// A copy uses the same base inputs as its source, and the reset of the constructor above does not
// run for it.
KORA_Algorithm_Vantor_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Base(
    const KORA_Algorithm_Vantor_SUB6_Base& other) = default;
KORA_Algorithm_Vantor_SUB6_Base& KORA_Algorithm_Vantor_SUB6_Base::operator=(
    const KORA_Algorithm_Vantor_SUB6_Base& other) = default;
KORA_Algorithm_Vantor_SUB6_Base::~KORA_Algorithm_Vantor_SUB6_Base() = default;

// True means that the name was recognized, not that its value was taken: a path that is too long
// is logged and still gives true. Derived classes build on this, as they return on true and try
// their own names only on false.
bool KORA_Algorithm_Vantor_SUB6_Base::AddAttribute(const char* name, const char* value) {
    if (KORA_Algorithm::AddAttribute(name, value)) {
        return true;
    }
    if (name == nullptr) {
        return false;
    }
    const BaseRow* row = FindBaseRow(name);
    if (row == nullptr) {
        return false;
    }
    // A number or switch that is not read whole throws (KORA_Exception), the
    // field unchanged.
    BaseContext context{*m_pInputsBase, m_pSession, m_LogServicesHelper, name};
    // A null value becomes an empty text, because rows pass it straight to strcmp and strlen,
    // which need a valid pointer.
    row->apply(context, value != nullptr ? value : "");
    return true;
}

// May be called before the first algorithm of the session exists: the record is then created, and
// its default is OFF, the same answer a null session gets.
KORA_TX_SELF_TEST_MODE KORA_Algorithm_Vantor_SUB6_Base::GetSelfTestMode(void* session) {
    if (session == nullptr) {
        return KORA_TX_SELF_TEST_MODE_OFF;
    }
    return SessionBaseInputs(session, SessionLog(session))->m_TxSelfTestMode;
}

// Takes the manager the device group already has and asks the factory only if there is none.
// Callers must expect null, for a missing group as well as for a failed cast.
KORA_PathLossManager* KORA_Algorithm_Vantor_SUB6_Base::GetPathLossManager() {
    if (m_pDeviceGroup == nullptr) {
        m_LogServicesHelper.Log("NULL device group handle. Unable to get resource.");
        return nullptr;
    }
    KORA_Resource* resource = m_pDeviceGroup->GetResourceByName(kPathLossResource);
    if (resource == nullptr) {
        resource = KORA_ResourceFactoryManager::CreateResource(m_pSession, kPathLossResource);
    }
    // Gives null for a null resource and also for one of another type, so the result of the
    // creation needs no test of its own.
    return dynamic_cast<KORA_PathLossManager*>(resource);
}

// The size is not passed, so the caller's buffer must hold MAX_PASS_FAIL_STRING_SIZE characters.
// The two flags are independent: a passed result without valid data reads "PASS - Invalid Data".
void KORA_Algorithm_Vantor_SUB6_Base::LogPassFail(bool passed, bool valid, char* text) {
    if (text == nullptr) {
        return;
    }
    std::string verdict = passed ? "PASS" : "FAIL";
    if (!valid) {
        verdict += " - Invalid Data";
    }
    if (!passed) {
        verdict += "   <<<<<<";
    }
    // The longest verdict, failed and invalid, has 4 + 15 + 9 = 28 characters, 29 with its
    // terminator, and the strict comparison asks for a size of at least 30. A verdict that does
    // not fit leaves the buffer as it was.
    if (verdict.size() + 1 < static_cast<std::size_t>(MAX_PASS_FAIL_STRING_SIZE)) {
        std::memcpy(text, verdict.c_str(), verdict.size() + 1);
    }
}

// Tests a delta against a symmetric limit whose ends both count as passed: with a limit of 2.0,
// -2.0 passes and 2.5 fails. The logger is optional, and the verdict is returned without it too.
bool KORA_Algorithm_Vantor_SUB6_Base::LogSelfTestDelta(KORA_XML_Logger* logger, std::string name,
                                                       std::string unit, bool valid, double delta,
                                                       double limit, bool writeVerdict) {
    bool passed = true;
    std::string text = "-";
    // A delta of exactly -999.0 is not tested: it is logged as a dash and counts as passed, even
    // when valid is false.
    if (delta != -999.0) {
        text = FixedText(delta, 2);
        // The test uses delta itself and not the shortened text, so 2.004 fails against 2.0
        // although it is logged with two decimals. NaN fails as well, since its comparisons are
        // false.
        passed = valid && -limit <= delta && delta <= limit;
    }
    if (logger != nullptr) {
        logger->AddTextResult(name, text, unit, 0, 10, true);
        if (writeVerdict) {
            // These two calls name no result, so they have to follow the AddTextResult they belong
            // to.
            logger->SetTextLimits(FixedText(-limit, 2), FixedText(limit, 2));
            logger->SetPassFail(passed);
        }
    }
    return passed;
}

void KORA_Algorithm_Vantor_SUB6_Base::SelfTest_ErrorBitmask_to_String(std::uint32_t mask, char* text,
                                                                      int size, bool notSupported) {
    // The size is tested while it is still signed; a negative one would turn into a huge bound in
    // the cast below.
    if (text == nullptr || size < 1) {
        return;
    }
    const auto bound = static_cast<std::size_t>(size);
    // Zero is tested before notSupported, so an empty mask reads 0x0 in either case.
    if (mask == 0) {
        std::snprintf(text, bound, "0x0");
    } else if (notSupported) {
        std::snprintf(text, bound, "N/A");
    } else {
        // Padded to eight digits: a mask of 26 gives 0x0000001A, which needs 11 characters with
        // its terminator. In a smaller buffer snprintf cuts the text but still terminates it.
        std::snprintf(text, bound, "0x%08" PRIX32, mask);
    }
}

void KORA_Algorithm_Vantor_SUB6_Base::SelfTest_ErrorCode_to_String(std::uint64_t code, std::string& text) {
    if (code == 0) {
        text = "0x0";
        return;
    }
    // Prefix, 16 digits and terminator take 2 + 16 + 1 = 19 characters, so the text is never cut.
    // The digits are lower case here and upper case in the bitmask text.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%016" PRIx64, code);
    text = buffer;
}

void KORA_Algorithm_Vantor_SUB6_Base::Release_Inputs_Base_Data(void* record) {
    // Its lists go with it.
    delete static_cast<KORA_Algorithm_Vantor_SUB6_Base_Inputs*>(record);
}

// ---- KORA_Algorithm_Vantor_SUB6_Common_SequenceControl -----------------------

KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::KORA_Algorithm_Vantor_SUB6_Common_SequenceControl(
    void* session)
    : KORA_Algorithm_Vantor_SUB6_Base(session),
      m_pSequenceMode(SessionSequenceMode(session, m_LogServicesHelper)) {}

// A copy shares the flag itself with its source, so the mode activated through one object is on
// for the other.
KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::KORA_Algorithm_Vantor_SUB6_Common_SequenceControl(
    const KORA_Algorithm_Vantor_SUB6_Common_SequenceControl& other) = default;
KORA_Algorithm_Vantor_SUB6_Common_SequenceControl&
KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::operator=(
    const KORA_Algorithm_Vantor_SUB6_Common_SequenceControl& other) = default;
KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::~KORA_Algorithm_Vantor_SUB6_Common_SequenceControl() =
    default;

// The base class goes first and has no row for ACTIVATE_SEQUENCE_MODE, so unless KORA_Algorithm
// takes that name it arrives here, where it is compared exactly.
bool KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::AddAttribute(const char* name, const char* value) {
    if (KORA_Algorithm_Vantor_SUB6_Base::AddAttribute(name, value)) {
        return true;
    }
    if (name == nullptr || std::strcmp(name, "ACTIVATE_SEQUENCE_MODE") != 0) {
        return false;
    }
    *m_pSequenceMode = SH::ReadBoolean(name, value != nullptr ? value : "");
    return true;
}

// Can be asked before a sequence-control object exists: the record is then created with false,
// which is also the answer for a null session.
bool KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(void* session) {
    if (session == nullptr) {
        return false;
    }
    return *SessionSequenceMode(session, SessionLog(session));
}

// The type must be the one SessionSequenceMode creates, as the cast from void* checks nothing.
void KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::Release_Inputs_Data(void* flag) {
    delete static_cast<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs*>(flag);
}
