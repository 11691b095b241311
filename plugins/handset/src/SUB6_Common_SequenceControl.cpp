// The handset sequence-control algorithm.
#include <string>

#include "BRIX_Exception.h"
#include "GlobalRepository.h"
#include "KORA_Device.h"
#include "KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl.h"
#include "KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_Exception.h"
#include "KORA_RepositoryManager.h"
#include "KORA_XML_Logger.h"
#include "XRAL_Api.h"
#include "kora/win32_time.h"

namespace w32 = kora::win32;
using Connection = KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager;
using SequenceControl = KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl;

namespace {
// Ends in "::" because the log calls append the bare operation name directly to it.
constexpr char kClass[] = "KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl::";
// Each failed try is followed by a one-second sleep, so ten failures add ten seconds of sleeping
// to the time of the calls themselves.
constexpr int kFtmModeTries = 10;
}  // namespace

SequenceControl::KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl(void* session)
    : KORA_Algorithm_Vantor_SUB6_Common_SequenceControl(session) {}

SequenceControl::~KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl() = default;

// Runs an operation's body and turns the two library exception types into a logged error and a
// false result, so a throw abandons the rest of that body. An exception of another type passes on
// to the caller.
bool SequenceControl::Guarded(const char* operation, const std::function<bool()>& body) {
    try {
        return body();
    } catch (const CBRIX_Exception& e) {
        m_LogServicesHelper.Error(0, "%s%s: %s", kClass, operation, e.GetText().c_str());
    } catch (const KORA_Exception& e) {
        m_LogServicesHelper.Error(0, "%s%s: %s", kClass, operation, e.get_ExceptionText());
    }
    return false;
}

// Logs a call whose status is not 1, the success value of these calls. It changes no result and
// does not throw: a caller that wants the step to fail must set its own result. The line argument
// is just a number printed in the message.
void SequenceControl::StatusError(std::uint8_t status, const char* operation, int line) {
    if (status == 1)
        return;
    const std::string where = std::string(kClass) + operation;
    m_LogServicesHelper.Error(0, ">>> Error: ucXRAL_Status=%d at [ %s, %d ]", status, where.c_str(), line);
}

// Reads the handle from the shared state on each call, so a handle replaced by the reconnect in
// PreSequence is seen by the operations after it. A missing state gives null.
void* SequenceControl::Handle() const {
    return m_pState != nullptr ? m_pState->m_Handle : nullptr;
}

void SequenceControl::ClearSegmentIndex() {
    if (m_pState != nullptr)
        m_pState->m_SegmentIndex = 0;
}

// Fetches the shared state and the command manager, then makes sure there is a connection. The
// other operations rely on the pointers set here.
bool SequenceControl::Initialize() {
    return Guarded("Initialize", [this] {
        m_pState = GetAlgorithmState(m_pDevice);
        m_pFtmRfTestManager = GetFtmRfTestManager(m_pDevice);
        if (m_pFtmRfTestManager != nullptr) {
            m_pFtmRfTestManager->SetLogServicesHelper(m_LogServicesHelper);
            // Missing inputs switch the execution times off instead of leaving the manager's
            // former setting in place.
            m_pFtmRfTestManager->SetExecutionTimeFlag(m_pInputsBase != nullptr && m_pInputsBase->m_CommandTimingProfile);
        }
        // A missing state is not an error yet: Handle() then gives null, and PreSequence reports
        // that and fails.
        if (m_pState == nullptr)
            return true;
        // A handle already in the state is kept, so a connection opened earlier is reused and a
        // new one is made only when there is none.
        if (m_pState->m_Handle == nullptr)
            m_pState->m_Handle = Connection::GetHandle(m_pDevice, &m_LogServicesHelper);
        m_pState->m_CommandIndex = 0;
        // Without a connection nothing of the sequence can reach the handset;
        // GetHandle has logged why.
        return m_pState->m_Handle != nullptr;
    });
}

// Brings the handset into FTM mode and hands over what the later commands depend on. A failure is
// remembered in the result and the remaining steps still run, so one pass can log several
// problems.
bool SequenceControl::PreSequence() {
    return Guarded("PreSequence", [this] {
        const KORA_TX_SELF_TEST_MODE selfTest = GetSelfTestMode(GetHostSession());
        bool result = true;
        // This failure stands even when the loop below gets a connection on a later try.
        if (Handle() == nullptr) {
            m_LogServicesHelper.Error(0, "Invalid BRIX handle");
            result = false;
        }
        bool ftmMode = false;
        // Tries the mode switch up to ten times. A success on the third try has slept twice, two
        // seconds in all, and logs "after 3 tries".
        for (int attempt = 1; attempt <= kFtmModeTries && !ftmMode; ++attempt) {
            if (XRAL_ChangeFTM_ModeRuntime(Handle(), 1) == 1) {
                const std::string text =
                    "XRAL_ChangeFTM_ModeRuntime: Success after " + std::to_string(attempt) + " tries";
                XRal_LogApiCall(Handle(), 4, text.c_str(), 0);
                ftmMode = true;
                break;
            }
            w32::Sleep(1000);
            // A failed switch may mean a dead connection, so the handle is asked for again. It has
            // to go into the state, because the next try reads it through Handle().
            XRAL_HANDLE again = Connection::GetHandle(m_pDevice, &m_LogServicesHelper);
            if (m_pState != nullptr)
                m_pState->m_Handle = again;
        }
        // Every command of the test needs FTM mode: a phone that never took it
        // fails the step instead of letting the test run on without it.
        if (!ftmMode) {
            m_LogServicesHelper.Error(0, "Mobile: the handset did not enter FTM mode in %d tries (%s)", kFtmModeTries,
                                      Handle() != nullptr ? "it refused the mode switch" : "no connection");
            result = false;
        }
        if (m_pFtmRfTestManager != nullptr) {
            IGlobalRepository* global = GetGlobalRepository();
            // Two conditions must hold before SCS support is set: the handset reports the
            // capability and the global repository has the entry. The handset is asked first,
            // whether or not there is a global repository.
            if (m_pFtmRfTestManager->QueryRadioConfigureCapability(Handle()) && global != nullptr &&
                global->Exists("SCS_KHz_Info"))
                m_pFtmRfTestManager->SetScsSupport();
        }
        KORA_RepositoryManager* repository = KORA_RepositoryManager::getRepositoryObject(GetHostSession());
        // An empty setting means no multiplex configuration file, and the path keys are then not
        // loaded.
        if (!repository->get("MULTIPLEX_MANAGER_CONFIG_FILE", -1).empty() && m_pFtmRfTestManager != nullptr)
            m_pFtmRfTestManager->LoadCalPathKeys(Handle());
        repository->put("MCI_SWITCH_MODE", "SWITCH_BY_ANT_NUM", -1);
        // Only ON and DUAL send the command. A refusal is logged but does not fail this step; the
        // status is kept because Report derives the verdict from it.
        if (selfTest == KORA_TX_SELF_TEST_MODE_ON || selfTest == KORA_TX_SELF_TEST_MODE_DUAL) {
            const std::uint8_t status = XRAL_FTM_RF_SET_SELFTEST_MODE(Handle(), 1);
            m_LogServicesHelper.Log("XRAL_FTM_RF_SET_SELFTEST_MODE : %d, Status = %d", 1, status);
            StatusError(status, "PreSequence", 119);
            m_SelfTestStatus = status;
        }
        return result;
    });
}

// Sets up diagnostics, logs the handset's identity and, in sequence mode, prepares the command
// queue. Refused calls are logged and the setup goes on, so the result is true unless an exception
// is caught. The batch part must come before the phases add their commands.
bool SequenceControl::Configure() {
    return Guarded("Configure", [this] {
        ClearSegmentIndex();
        const bool sequenceMode = SequenceModeEnabled(GetHostSession());
        XRAL_HANDLE handle = Handle();
        const KORA_Algorithm_Vantor_SUB6_Base_Inputs* base = m_pInputsBase;

        // Zero-filled, so the log line below prints an empty version if the call writes nothing.
        char version[32] = {};
        XRAL_GetLibraryVersion(version);
        m_LogServicesHelper.Log("XRAL_GetLibraryVersion(), Status=[n/a] [ BRIX Library Version: %s ]", version);

        std::uint8_t status = XRAL_DIAG_SetPhoneLoggingState(handle, 1);
        m_LogServicesHelper.Log("XRAL_DIAG_SetPhoneLoggingState(), Status=%d", status);
        StatusError(status, "Configure", 147);
        if (base != nullptr && base->m_MobileMsgsF3) {
            // The mask 0xFFFFFFFF has its 32 bits set, so no level of the chosen message group is
            // masked out.
            status = XRAL_DIAG_SetMessageFilter(handle, 23, 0xFFFFFFFFu);
            m_LogServicesHelper.Log("XRAL_DIAG_SetMessageFilter(F3), Status=%d", status);
            StatusError(status, "Configure", 153);
            status = XRAL_DIAG_SetMessageFilter(handle, 14, 0xFFFFFFFFu);
            m_LogServicesHelper.Log("XRAL_DIAG_SetMessageFilter(F3), Status=%d", status);
            StatusError(status, "Configure", 156);
        }
        if (base != nullptr && base->m_MobileMsgsL1) {
            status = XRAL_DIAG_SetMessageFilter(handle, 9509, 0xFFFFFFFFu);
            m_LogServicesHelper.Log("XRAL_DIAG_SetMessageFilter(L1-LTE), Status=%d", status);
            StatusError(status, "Configure", 163);
        }
        // Done in both modes, before the queries below; batch mode is turned on further down, and
        // only for a sequence run.
        status = XRAL_FTM_SEQ_SetSequencerMode(handle, 0);
        m_LogServicesHelper.Log("XRAL_FTM_SEQ_SetSequencerMode(): Status: %d", status);
        StatusError(status, "Configure", 168);

        // The outputs start at zero because they are logged whatever the status: a field the call
        // did not fill prints as 0 or as empty text.
        char compileDate[12] = {}, compileTime[12] = {}, releaseDate[12] = {}, releaseTime[12] = {};
        char versionDirectory[12] = {};
        std::uint8_t scm = 0, cai = 0, model = 0, slotCycle = 0, vocoderMajor = 0, vocoderMinor = 0;
        std::uint16_t firmware = 0;
        status = XRAL_DIAG_VERNO_F(handle, compileDate, compileTime, releaseDate, releaseTime, versionDirectory, &scm,
                                   &cai, &model, &firmware, &slotCycle, &vocoderMajor, &vocoderMinor);
        m_LogServicesHelper.Log("XRAL_DIAG_VERNO_F(): Status: %d", status);
        StatusError(status, "Configure", 204);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: Compile Date Time: %s %s", compileDate, compileTime);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: Release Date Time: %s %s", releaseDate, releaseTime);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: Version Directory: %s", versionDirectory);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: Station Class Mark (SCM): %d", scm);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: CAI rev: %d", cai);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: Mobile Model: %d", model);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: Firmware Rev: %d", firmware);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: Slot Cycle Index: %d", slotCycle);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: Vocoder major-minor version: %d.%d", vocoderMajor, vocoderMinor);

        // Zeroed for the same reason, and also because the software revision is passed on to the
        // device object even after a refused query.
        std::uint32_t hardware = 0, modelNumber = 0;
        char softwareRevision[128] = {}, modelText[128] = {};
        status = XRAL_DIAG_EXT_BUILD_ID_F(handle, &hardware, &modelNumber, softwareRevision, modelText);
        m_LogServicesHelper.Log("XRAL_DIAG_EXT_BUILD_ID_F(): Status: %d", status);
        StatusError(status, "Configure", 234);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: HXM_HW_Version: 0x%X", hardware);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: MobModel: 0x%X", modelNumber);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: MobSwRev: %s", softwareRevision);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: ModelStr: %s", modelText);
        if (m_pDevice != nullptr)
            m_pDevice->SetDeviceSWVersion(softwareRevision);

        std::uint32_t esn = 0;
        status = XRAL_DIAG_READ_ESN_F(handle, &esn);
        m_LogServicesHelper.Log("XRAL_DIAG_READ_ESN_F(): Status: %d", status);
        StatusError(status, "Configure", 246);
        m_LogServicesHelper.Log("DeviceInfo: Mobile: ESN: 0x%X", esn);

        // Outside sequence mode the setup is complete here: no batch mode is entered and no queue
        // is prepared.
        if (!sequenceMode)
            return true;

        status = XRAL_FTM_SEQ_ActivateBatchMode(handle);
        m_LogServicesHelper.Log("XRAL_FTM_SEQ_ActivateBatchMode (): Status: %d", status);
        StatusError(status, "Configure", 261);

        // The configured size applies when there are inputs, else 2000. A packed payload overrides
        // either one below.
        std::uint16_t bufferSize = base != nullptr ? base->m_FtmSeqCmdBufferSize : 2000;
        const std::uint8_t pack =
            m_pDevice != nullptr ? static_cast<std::uint8_t>(m_pDevice->GetResponsePayloadPack()) : 0;
        const std::uint16_t transfer =
            m_pDevice != nullptr ? static_cast<std::uint16_t>(m_pDevice->GetResponsePayloadTransfer()) : 0;
        // With any non-zero packing the configured size is ignored. 0xD000 is 53248, which fits
        // the unsigned 16-bit size but would not fit a signed one.
        if (pack != 0)
            bufferSize = 0xD000;

        status = XRAL_FTM_SEQ_SetPayloadType(handle, pack);
        m_LogServicesHelper.Log("XRAL_FTM_SEQ_SetPayloadType (): Status: %d", status);
        StatusError(status, "Configure", 275);
        status = XRAL_FTM_SEQ_SetResponseType(handle, transfer);
        m_LogServicesHelper.Log("XRAL_FTM_SEQ_SetResponseType (): Status: %d", status);
        StatusError(status, "Configure", 280);
        status = XRAL_FTM_SEQ_Resize_Command_Buffer(handle, bufferSize);
        m_LogServicesHelper.Log("XRAL_FTM_SEQ_Resize_Command_Buffer (%d): Status: %d", bufferSize, status);
        StatusError(status, "Configure", 286);
        // Cleared last, after the payload, response and buffer settings, so that the phases add
        // their commands to an empty queue. The error code is kept for Report.
        status = XRAL_FTM_SEQ_CLEAR_QUEUE(handle, &m_Cache.Conf.usFTM_EC_ClearQueue);
        m_LogServicesHelper.Log("XRAL_FTM_SEQ_CLEAR_QUEUE (): Status: %d", status);
        StatusError(status, "Configure", 290);
        return true;
    });
}

// Sets the sequencer time-out and starts the queued commands. Outside sequence mode, or without
// inputs, there is nothing to start and the step succeeds.
bool SequenceControl::Execute() {
    return Guarded("Execute", [this] {
        ClearSegmentIndex();
        if (!SequenceModeEnabled(GetHostSession()))
            return true;
        const KORA_Algorithm_Vantor_SUB6_Base_Inputs* base = m_pInputsBase;
        if (base == nullptr)
            return true;
        const std::uint32_t start = base->m_FtmSeqTimeoutStartMs;
        const std::uint32_t stop = base->m_FtmSeqTimeoutStopMs;
        // The sum of the measuring times has to be complete by now, since the automatic time-out
        // is built on it. Without a state it counts as 0.
        const std::uint32_t sum = m_pState != nullptr ? static_cast<std::uint32_t>(m_pState->m_MeasureTimeSum_ms) : 0;
        // For example, a start of 2000 ms, a sum of 1500 ms and a stop of 1000 ms give 4500 ms.
        // The automatic setting uses that as the time-out; a manual 4000 ms is kept, but triggers
        // the warning below.
        const std::uint32_t total = start + sum + stop;
        std::uint32_t timeout = 0;
        if (base->m_FtmSeqTimeoutAuto) {
            timeout = total;
            m_LogServicesHelper.Log("FTM_SequencerTimeout AUTO-SET: Start[%d] + Measure(sum)[%d] + Stop[%d] = %d ms",
                                    static_cast<int>(start), static_cast<int>(sum), static_cast<int>(stop),
                                    static_cast<int>(timeout));
        } else {
            timeout = base->m_FtmSeqTimeoutMs;
            m_LogServicesHelper.Log("FTM_SequencerTimeout MANUAL-SET: %d ms", static_cast<int>(timeout));
        }
        XRAL_HANDLE handle = Handle();
        // Kept so that Collect can name the time-out in its error message.
        m_SequencerTimeoutMs = timeout;
        const std::uint8_t status = XRAL_ConfigureTimeOut(handle, 21, static_cast<std::int32_t>(timeout));
        m_LogServicesHelper.Log("XRAL_ConfigureTimeOut ( FTM_Sequencer= %d ms ): Status: %d",
                                static_cast<int>(timeout), status);
        StatusError(status, "Execute", 334);
        // Only a manual time-out can be exceeded, as the automatic one equals the total. The
        // warning holds things up for two seconds and the run then starts with the short time-out
        // all the same.
        if (total > timeout) {
            m_LogServicesHelper.Log(
                "\n\n***WARNING*** SequenceSegmentTimeTotal(Est)[%d+%d+%d=%d] exceeds SequencerTimeout[%d].\n\n",
                static_cast<int>(start), static_cast<int>(sum), static_cast<int>(stop), static_cast<int>(total),
                static_cast<int>(timeout));
            w32::Sleep(2000);
        }
        if (base->m_TriggerType == 0) {
            // The run is part of the sequence's time: the tick is taken first.
            m_StartTick = w32::GetTickCount();
            // This call waits for the run, so the error code and the completion flag are filled in
            // when it returns.
            XRAL_FTM_SEQ_EXECUTE_QUEUE(handle, &m_Cache.Exe.usFTM_EC_Execute, &m_Cache.Exe.ucSequenceCompleted);
        } else if (base->m_TriggerType == 1) {
            m_StartTick = w32::GetTickCount();
            // Returns without waiting: for this trigger type Collect waits and fills in the same
            // two fields. With a trigger type other than 0 or 1 nothing is started here.
            XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(handle);
        }
        return true;
    });
}

// Finishes the run: waits if Execute did not, checks completion, fetches the answers where needed
// and leaves batch mode. It returns false when answers are missing, so that the step fails.
bool SequenceControl::Collect() {
    return Guarded("Collect", [this] {
        if (!SequenceModeEnabled(GetHostSession())) {
            ClearSegmentIndex();
            return true;
        }
        bool fetched = true;
        XRAL_HANDLE handle = Handle();
        // 255 means that no wait was made here. With trigger type 0 it is the value logged, since
        // Execute's blocking call leaves its outcome in the cache and not in a status.
        std::uint8_t status = 255;
        if (m_pInputsBase != nullptr && m_pInputsBase->m_TriggerType == 1)
            status = XRAL_FTM_SEQ_WaitForQueueCompletion(handle, &m_Cache.Exe.usFTM_EC_Execute,
                                                         &m_Cache.Exe.ucSequenceCompleted);
        // Taken after the wait, so the total covers the run. With trigger type 0 it also includes
        // whatever ran between Execute and this call.
        m_EndTick = w32::GetTickCount();
        const int sum = m_pState != nullptr ? m_pState->m_MeasureTimeSum_ms : 0;
        m_LogServicesHelper.Log("XRAL_FTM_SEQ_EXECUTE_QUEUE(): Status=%d,FTM_EC=%d,Comp=%d [SegTime= %d ms, TotalTime=%d]",
                                status, m_Cache.Exe.usFTM_EC_Execute, m_Cache.Exe.ucSequenceCompleted, sum,
                                static_cast<int>(w32::TickDiff(m_EndTick, m_StartTick)));
        bool fetchFailed = false;
        std::uint16_t fetchError = 0;
        // The completion flag alone decides; the status and the FTM error code are logged but do
        // not make a completed run fail.
        if (m_Cache.Exe.ucSequenceCompleted != 1) {
            fetched = false;
            for (int i = 0; i < 3; ++i)
                m_LogServicesHelper.Log("%s", "");
            m_LogServicesHelper.Log("--------------->>>>> XRAL_FTM_SEQ_EXECUTE_QUEUE(): Sequence DID NOT COMPLETE");
            m_LogServicesHelper.Log("--------------->>>>> Function return status = %d (1 expected)", status);
            m_LogServicesHelper.Log("--------------->>>>> FTM_ErrorCode          = %d (0 expected)",
                                    m_Cache.Exe.usFTM_EC_Execute);
            m_LogServicesHelper.Log("--------------->>>>> SequenceCompleted      = %d (1 expected)",
                                    m_Cache.Exe.ucSequenceCompleted);
            w32::Sleep(2000);
            for (int i = 0; i < 3; ++i)
                m_LogServicesHelper.Log("%s", "");
        } else if (m_pDevice != nullptr && m_pDevice->GetResponsePayloadTransfer() == 1) {
            const std::uint8_t pack = static_cast<std::uint8_t>(m_pDevice->GetResponsePayloadPack());
            // A separate fetch is made only when the transfer setting is 1, and it must use the
            // same packing that Configure announced. With other settings a completed run counts as
            // fetched.
            const std::uint8_t fetch =
                XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(handle, &fetchError, pack);
            m_LogServicesHelper.Log(" XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(): Error Code = %d",
                                    fetchError);
            // Without the answers the algorithms' Collect would decode outputs
            // the handset never wrote: the step fails here instead (batch mode
            // still ends below).
            fetched = fetch == 1;
            fetchFailed = !fetched;
        }
        // Runs after a failed run or fetch as well, so the handset is not left in batch mode. From
        // here on the status is that of this call, no longer that of the wait.
        status = XRAL_FTM_SEQ_DeactivateBatchMode(handle);
        m_LogServicesHelper.Log("XRAL_FTM_SEQ_DeactivateBatchMode(): Status = %d", status);
        // The cause goes first: it is what the step's error names.
        if (!fetched) {
            // The answers of the Start, Measure and Stop commands are missing:
            // nothing of them may be judged. Out of batch mode a loopback
            // tells a handset that went away from one that only failed the run.
            if (m_pDevice != nullptr)
                m_pDevice->m_NoDataCollectedFlag = 1;
            // The first match wins, so the order matters: the null test keeps the loopback from
            // being called without a handle, and a lost handset hides the more specific causes. A
            // connected handset with completion flag 0 falls through to the time-out text.
            const std::string cause =
                handle == nullptr                     ? "there is no connection to the handset"
                : XRAL_IsPhoneConnected(handle) != 1  ? "the handset no longer answers (it hung up, or its frames "
                                                        "went bad)"
                : fetchFailed                         ? "the handset did not give them"
                : m_Cache.Exe.ucSequenceCompleted == 2 ? "the handset did not take the request to run the sequence"
                                                       : "the handset did not report the sequence's end within the "
                                                         "sequencer time-out";
            if (fetchFailed)
                m_LogServicesHelper.Error(0,
                                          "Mobile: the responses of the FTM sequence could not be fetched: %s "
                                          "(FTM_ErrorCode=%d); its responses are missing",
                                          cause.c_str(), fetchError);
            else
                m_LogServicesHelper.Error(0,
                                          "Mobile: the FTM sequence did not complete: %s (SequenceCompleted=%d, "
                                          "FTM_ErrorCode=%d, time-out %u ms); its responses are missing",
                                          cause.c_str(), m_Cache.Exe.ucSequenceCompleted,
                                          m_Cache.Exe.usFTM_EC_Execute, static_cast<unsigned>(m_SequencerTimeoutMs));
        }
        // StatusError is silent for 1, so a fixed 0 makes it log the failed fetch as well.
        if (fetchFailed)
            StatusError(0, "Collect", 418);
        // A refused exit from batch mode is logged here but does not change the result, which
        // depends on the answers alone.
        StatusError(status, "Collect", 426);
        ClearSegmentIndex();
        return fetched;
    });
}

bool SequenceControl::Process() {
    ClearSegmentIndex();
    return true;
}

// Writes the self-test result to the XML log and the cached queue codes to the text log. A failed
// self-test shows in the XML verdict; the return value stays true.
bool SequenceControl::Report() {
    return Guarded("Report", [this] {
        const KORA_TX_SELF_TEST_MODE mode = GetSelfTestMode(GetHostSession());
        if (mode != KORA_TX_SELF_TEST_MODE_OFF) {
            if (KORA_XML_Logger* xml = GetXML_Logger()) {
                // Only status 1 passes, which matches the limits "1" to "1" set below.
                const bool pass = m_SelfTestStatus == 1;
                xml->BeginTest("FTM_SET_SELFTEST_MODE", 2000, 0);
                xml->AddDataSet("SelfTest_Mode");
                xml->BeginDataSet();
                xml->AddIntParameter("SELFTEST_MODE", static_cast<int>(mode), "", 0, 10);
                xml->AddIntResult("Status", m_SelfTestStatus, "", 0, 10, true);
                xml->SetTextLimits("1", "1");
                xml->SetPassFail(pass);
                xml->SetVerdict(pass);
            }
        }
        // The cached codes are written by the queue calls, which run in sequence mode only, so
        // they are not printed otherwise.
        if (SequenceModeEnabled(GetHostSession())) {
            m_LogServicesHelper.Log(
                "RFDAX CommonSequenceControl MOB: === Cached Data ====================================");
            m_LogServicesHelper.Log("RFDAX CommonSequenceControl MOB: m_Cache.Conf.usFTM_EC_ClearQueue  = %d",
                                    m_Cache.Conf.usFTM_EC_ClearQueue);
            m_LogServicesHelper.Log("RFDAX CommonSequenceControl MOB: m_Cache.Exe.usFTM_EC_Execute      = %d",
                                    m_Cache.Exe.usFTM_EC_Execute);
            m_LogServicesHelper.Log("RFDAX CommonSequenceControl MOB: m_Cache.Exe.ucSequenceCompleted   = %d",
                                    m_Cache.Exe.ucSequenceCompleted);
            m_LogServicesHelper.Log("RFDAX CommonSequenceControl MOB: ==============");
        }
        return true;
    });
}

// Gives the connection back at the end of the session's work; with no state or no handle there is
// nothing to release. The release is given the whole state, not just the handle.
bool SequenceControl::Shutdown() {
    return Guarded("Shutdown", [this] {
        if (m_pState != nullptr && m_pState->m_Handle != nullptr)
            Connection::ReleaseHandle(m_pState, m_pDevice, &m_LogServicesHelper);
        return true;
    });
}
