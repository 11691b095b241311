// The handset sequence control from Initialize to Shutdown against the handset
// simulator: FTM mode, capability, self-test mode and its result test, the
// identity lines, batch mode, the sequencer time-out, the run for both
// trigger types, the fetch, and what happens without a handle, outside
// sequence mode, for a sequence that does not complete and for the handset
// library's exception.
#include <chrono>
#include <string>

#include "BRIX_Exception.h"
#include "KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "XRAL_Api.h"
#include "kora/win32_time.h"
#include "kora_test/test_files.h"
#include "mobile_station.h"

namespace {

using mobile_test::MobileStation;
using mobile_test::State;
using SequenceControl = KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl;

// Fixture for driving one sequence control by hand. A test builds it with Make, calls the steps in
// the host's order (Initialize, PreSequence, Configure, Execute, Collect, Process, Report,
// Shutdown) and judges each step by its return value, the log lines and the session state. No
// Start, Measure or Stop object exists here, so tests queue commands through the RF-test manager
// and set the summed segment time themselves.
class Sequence : public MobileStation {
  protected:
    // A sequence control bound to the device, with the attributes given after
    // its construction (which resets the base inputs).
    SequenceControl& Make(std::vector<std::pair<const char*, const char*>> attributes = {},
                          const std::string& config = "CONNECT=SERLINK:7") {
        // Comes first because SetDevice below takes device_.get().
        Device(config);
        // A second Make in the same test destroys the previous control, so a reference returned
        // earlier must not be used after it. What has to outlive the control is the state pointer,
        // which the session keeps.
        control_ = std::make_unique<SequenceControl>(&session_);
        control_->SetDevice(device_.get());
        control_->SetLogServicesHelper(log_.helper);
        control_->SetXML_Logger(&results_);
        for (const auto& [name, value] : attributes)
            EXPECT_TRUE(control_->AddAttribute(name, value)) << name;
        return *control_;
    }
    // The library's text log of the connection.
    std::string LibraryLog() const {
        // Read afresh on each call, so a test sees what the library has written up to that moment.
        return kora_test::ReadFileBytes(
            InFolder(std::string(mobile_test::kUut) + "_" + mobile_test::kStart + "_KORA_Log_BRIX.txt"));
    }
    // Prefix match: rfind with position 0 can only match at the start of the line. It serves lines
    // whose tail varies, such as run times or the ESN. An empty prefix would match the first line
    // of any log.
    bool HasInfoStarting(const std::string& start) const {
        for (const std::string& line : Infos()) {
            if (line.rfind(start, 0) == 0)
                return true;
        }
        return false;
    }
    // Counts lines equal to the whole text, not lines containing it, so CountInfo("") counts the
    // blank lines.
    std::size_t CountInfo(const std::string& text) const {
        std::size_t n = 0;
        for (const std::string& line : Infos())
            n += line == text ? 1 : 0;
        return n;
    }

    // Queues one command (as Start would), so that the run has something to
    // report; its outputs live in the store.
    void QueueStartTechnology() {
        // The error word starts at 0xEEEE so that a later 0 proves the answer was written, rather
        // than left over from initialisation.
        KORA_MobileResponse& start = (*store_)[KORA_MobileResponseKind::StartTechnology];
        start.ftmError = 0xEEEE;
        // The manager gets addresses inside the store, and in sequence mode they are filled only
        // when Collect fetches the responses. The store is therefore a fixture member and not a
        // local. A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(GetFtmRfTestManager(device_.get())
                        ->StartStopTechnology(control_->GetState()->m_Handle, true, &start.list, &start.ftmError));
    }

    // Replaced by every Make; null until the first one.
    std::unique_ptr<SequenceControl> control_;
    // Holds the outputs of QueueStartTechnology across Execute and Collect.
    std::unique_ptr<KORA_MobileResponseStore> store_ = MakeResponseStore();
};

// Tests that pass this pair to Make run in sequence mode, where commands are queued and run
// together; without it the control works in step mode.
const std::pair<const char*, const char*> kSequenceMode{"ACTIVATE_SEQUENCE_MODE", "TRUE"};

// The full good path, then two more controls on the same session to show what survives a Shutdown
// and when Initialize connects.
TEST_F(Sequence, RunsASequenceOfQueuedCommandsFromInitializeToShutdown) {
    // Must be stored before PreSequence, which loads the calibration path keys only under this
    // condition; see the GetCalPathKeys check below.
    Repository().put("MULTIPLEX_MANAGER_CONFIG_FILE", "mux.xml", -1);
    SequenceControl& sc = Make({kSequenceMode, {"FTM_COMMAND_TIMING_PROFILE", "TRUE"}});
    ASSERT_TRUE(sc.Initialize());
    State* state = sc.GetState();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->m_Handle, nullptr);
    // The handle is held twice, in the session state and in the device. Initialize sets both and
    // Shutdown clears both.
    EXPECT_EQ(device_->m_MobileHandle, state->m_Handle);
    auto* manager = GetFtmRfTestManager(device_.get());
    // Follows from FTM_COMMAND_TIMING_PROFILE, and is already in force after Initialize.
    EXPECT_TRUE(manager->GetExecutionTimeFlag());

    ASSERT_TRUE(sc.PreSequence());
    EXPECT_NE(LibraryLog().find("XRAL_ChangeFTM_ModeRuntime: Success after 1 tries"), std::string::npos);
    EXPECT_EQ(Repository().get("MCI_SWITCH_MODE", -1), "SWITCH_BY_ANT_NUM");
    EXPECT_FALSE(manager->GetCalPathKeys().empty());  // loaded: a multiplexer configuration is named
    EXPECT_TRUE(manager->GetScsSupport());            // the capability answer stored "SCS_KHz_Info"

    ASSERT_TRUE(sc.Configure());
    EXPECT_TRUE(HasInfoStarting("XRAL_GetLibraryVersion(), Status=[n/a] [ BRIX Library Version: XRAL V"));
    EXPECT_TRUE(HasInfo("XRAL_DIAG_READ_ESN_F(): Status: 1"));
    EXPECT_TRUE(HasInfo("XRAL_FTM_SEQ_ActivateBatchMode (): Status: 1"));
    // With payload packing on, the buffer size is this fixed value; the attribute for the size
    // counts only with packing off, as the payload transfer test shows with 3000.
    EXPECT_TRUE(HasInfo("XRAL_FTM_SEQ_Resize_Command_Buffer (53248): Status: 1"));  // pack on
    EXPECT_TRUE(HasInfo("XRAL_FTM_SEQ_CLEAR_QUEUE (): Status: 1"));
    EXPECT_STRNE(device_->GetDeviceSWVersion(), "");

    // Start, Measure and Stop would queue their commands now.
    auto store = MakeResponseStore();
    KORA_MobileResponse& start = (*store)[KORA_MobileResponseKind::StartTechnology];
    KORA_MobileResponse& drop = (*store)[KORA_MobileResponseKind::DropRadio];
    // Both error words get a value that the handset's success answer (0) overwrites, so the checks
    // after Collect can tell a filled output from an untouched one.
    start.ftmError = drop.ftmError = 0xEEEE;
    ASSERT_TRUE(manager->StartStopTechnology(state->m_Handle, true, &start.list, &start.ftmError));
    ASSERT_TRUE(manager->DropRadio(state->m_Handle, &drop.list, &drop.ftmError));
    EXPECT_EQ(start.list.count, 0u);  // queued, not yet run
    // Stands in for the sum Measure objects would have built up. Execute adds it to the fixed
    // shares: 5000 + 60 + 1000 = 6060 ms of time-out.
    state->m_MeasureTimeSum_ms = 60;  // three Measure segments of 20 ms
    // Two commands of 200,000 us make 400 ms, long enough to be seen in TotalTime and far below
    // the 6060 ms time-out.
    ftm_.SetCommandDurationUs(200000);  // the handset takes 400 ms for the two

    ASSERT_TRUE(sc.Execute());
    EXPECT_TRUE(HasInfo("FTM_SequencerTimeout AUTO-SET: Start[5000] + Measure(sum)[60] + Stop[1000] = 6060 ms"));
    EXPECT_TRUE(HasInfo("XRAL_ConfigureTimeOut ( FTM_Sequencer= 6060 ms ): Status: 1"));
    EXPECT_FALSE(HasInfoStarting("  ***WARNING***"));

    ASSERT_TRUE(sc.Collect());
    // Ends right before the number, so the loop below can cut the prefix off and parse what
    // follows. The status is 255 for this trigger type even though the sequence completed;
    // completion is read from Comp=1.
    const std::string runLine = "XRAL_FTM_SEQ_EXECUTE_QUEUE(): Status=255,FTM_EC=0,Comp=1 [SegTime= 60 ms, TotalTime=";
    ASSERT_TRUE(HasInfoStarting(runLine));
    for (const std::string& line : Infos()) {
        if (line.rfind(runLine, 0) == 0) {
            // stoi stops at the first character after the digits, so the unit behind the time does
            // no harm. The lower bound of 400 comes from the two simulated commands.
            EXPECT_GE(std::stoi(line.substr(runLine.size())), 400) << line;  // the run is counted
        }
    }
    EXPECT_TRUE(HasInfo(" XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(): Error Code = 0"));
    EXPECT_TRUE(HasInfo("XRAL_FTM_SEQ_DeactivateBatchMode(): Status = 1"));
    EXPECT_EQ(sc.GetCache().Exe.ucSequenceCompleted, 1);
    EXPECT_EQ(start.ftmError, 0u);  // the fetch filled the queued commands' outputs
    EXPECT_EQ(drop.ftmError, 0u);
    // Collect leaves the segment index at 0 for the steps that walk the segments again.
    EXPECT_EQ(state->m_SegmentIndex, 0);

    ASSERT_TRUE(sc.Process());
    ASSERT_TRUE(sc.Report());
    EXPECT_TRUE(results_.GetCalls().empty());  // self-test off: no result test
    EXPECT_TRUE(HasInfo("RFDAX CommonSequenceControl MOB: m_Cache.Exe.ucSequenceCompleted   = 1"));
    EXPECT_TRUE(Errors().empty()) << Errors().front();

    // Copied now because Shutdown sets the state's handle to null; the copy is compared with the
    // handle of the next connection.
    XRAL_HANDLE handle = state->m_Handle;
    ASSERT_TRUE(sc.Shutdown());
    EXPECT_EQ(state->m_Handle, nullptr);
    EXPECT_EQ(device_->m_MobileHandle, nullptr);

    // A later sequence of the session connects again on the open context.
    SequenceControl& next = Make({kSequenceMode});
    ASSERT_TRUE(next.Initialize());
    // The state belongs to the session, not to the control: the first control is gone by now, yet
    // the pointer is the same.
    EXPECT_EQ(next.GetState(), state);
    EXPECT_EQ(state->m_Handle, handle);

    // One that finds the handle in the state does not connect.
    device_->m_MobileHandle = nullptr;
    // Cleared so that the empty log at the end shows that neither a connection nor its messages
    // came from this Initialize.
    log_.Clear();
    SequenceControl& third = Make({kSequenceMode});
    ASSERT_TRUE(third.Initialize());
    EXPECT_EQ(state->m_Handle, handle);
    // Initialize took the early way out: it left the device's handle null instead of copying the
    // one from the state.
    EXPECT_EQ(device_->m_MobileHandle, nullptr);
    EXPECT_TRUE(log_.Lines().empty());
}

// Runs on the real clock: two refused switches cost two pauses of 1000 ms, and the third try
// succeeds.
TEST_F(Sequence, TheFtmModeSwitchIsTriedAgainAfterAPauseAndAReconnect) {
    SequenceControl& sc = Make();
    ASSERT_TRUE(sc.Initialize());
    model_.FaultRefuseFtmMode(2);
    // Taken after Initialize, so the difference counts only the pings of the retries.
    const std::size_t pingsBefore = Pings();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(sc.PreSequence());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));  // two pauses
    EXPECT_NE(LibraryLog().find("XRAL_ChangeFTM_ModeRuntime: Success after 3 tries"), std::string::npos);
    EXPECT_GE(Pings() - pingsBefore, 2u);  // each GetHandle asked whether the phone answers
    EXPECT_EQ(CountInfo("Mobile: DiagTransportMode=SERLINK"), 1u);  // it did: no new connection
}

// A phone that is there but never takes FTM mode fails PreSequence after the
// ten tries, with a line that says so; the later steps still run.
TEST_F(Sequence, APhoneThatNeverEntersFtmModeFailsPreSequence) {
    SequenceControl& sc = Make();
    ASSERT_TRUE(sc.Initialize());
    // Far more refusals than the ten tries, so the switch cannot succeed by exhausting the fault.
    model_.FaultRefuseFtmMode(100);
    kora::win32::ManualClock clock;  // the pauses between tries in virtual time
    EXPECT_FALSE(sc.PreSequence());
    const std::vector<DWORD> sleeps = clock.Sleeps();
    // Counts only the 1000 ms pauses between tries; sleeps of other lengths may be recorded too
    // and do not matter here.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), DWORD{1000}), 10);
    EXPECT_EQ(LibraryLog().find("XRAL_ChangeFTM_ModeRuntime: Success"), std::string::npos);
    // Compares the complete error list, so an additional error line fails the test as well as a
    // missing one.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "Mobile: the handset did not enter FTM mode in 10 tries (it refused the mode switch)"}));
    // Written even though the mode switch failed, which shows that PreSequence carries on after
    // the failure and returns false only at its end.
    EXPECT_EQ(Repository().get("MCI_SWITCH_MODE", -1), "SWITCH_BY_ANT_NUM");
}

// Covers the three modes through Initialize, PreSequence and Report. OFF sends nothing to the
// handset and reports no test; the other two send the mode and report a test.
TEST_F(Sequence, TheSelfTestModeIsSetAndReportedAsATest) {
    struct SelfTestCase {
        const char* mode;
        int value;
    };
    for (const SelfTestCase& c : {SelfTestCase{"OFF", 0}, SelfTestCase{"ON", 1}, SelfTestCase{"DUAL", 2}}) {
        SCOPED_TRACE(c.mode);
        // The results logger and the log belong to the fixture and outlive each case; without
        // clearing them, the lines of one mode would satisfy or spoil the checks of the next.
        results_.ClearCalls();
        log_.Clear();
        SequenceControl& sc = Make({{"TX_SELF_TEST_MODE", c.mode}});
        ASSERT_TRUE(sc.Initialize());
        ASSERT_TRUE(sc.PreSequence());
        ASSERT_TRUE(sc.Report());
        if (c.value == 0) {
            EXPECT_FALSE(HasInfoStarting("XRAL_FTM_RF_SET_SELFTEST_MODE"));
            EXPECT_TRUE(results_.GetCalls().empty());
            continue;
        }
        // The number in this line is 1 for DUAL too. The mode's own value, 2 for DUAL, appears
        // only in the SELFTEST_MODE parameter of the result test below.
        EXPECT_TRUE(HasInfo("XRAL_FTM_RF_SET_SELFTEST_MODE : 1, Status = 1"));
        // The whole call order is checked. The status is judged against limits 1 to 1, so only
        // status 1 passes; the test without a handle gets status 0 and a false verdict.
        EXPECT_EQ(results_.GetCallStrings(),
                  (std::vector<std::string>{"BeginTest(FTM_SET_SELFTEST_MODE,2000,0)", "AddDataSet(SelfTest_Mode)",
                                            "BeginDataSet()",
                                            "AddIntParameter(SELFTEST_MODE," + std::to_string(c.value) + ",,0,10)",
                                            "AddIntResult(Status,1,,0,10,true)", "SetTextLimits(1,1)",
                                            "SetPassFail(true)", "SetVerdict(true)"}));
    }
}

// Compares the time-out with the estimate 5000 + 60 + 1000 = 6060 ms. Manual 5000 is too short and
// warns, manual 10000 does not, and the automatic value equals the estimate, which does not count
// as too short.
TEST_F(Sequence, TheSequencerTimeOutIsAutomaticOrManualWithAWarningWhenTooShort) {
    struct TimeoutCase {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* line;
        std::int32_t timeout;
        bool warning;
    };
    const TimeoutCase cases[] = {
        {{kSequenceMode}, "FTM_SequencerTimeout AUTO-SET: Start[5000] + Measure(sum)[60] + Stop[1000] = 6060 ms", 6060,
         false},
        {{kSequenceMode, {"BASE_MOBILE_FTM_SEQ_TIMEOUT_AUTO", "FALSE"}, {"BASE_MOBILE_FTM_SEQ_TIMEOUT_MS", "5000"}},
         "FTM_SequencerTimeout MANUAL-SET: 5000 ms", 5000, true},
        {{kSequenceMode, {"BASE_MOBILE_FTM_SEQ_TIMEOUT_AUTO", "FALSE"}, {"BASE_MOBILE_FTM_SEQ_TIMEOUT_MS", "10000"}},
         "FTM_SequencerTimeout MANUAL-SET: 10000 ms", 10000, false},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.line);
        log_.Clear();
        SequenceControl& sc = Make(c.attributes);
        ASSERT_TRUE(sc.Initialize());
        ASSERT_TRUE(sc.Configure());
        QueueStartTechnology();
        // Set after Configure, at the point where Measure objects would have added their segments.
        sc.GetState()->m_MeasureTimeSum_ms = 60;
        // Only Execute is timed, because the pause that goes with the warning is taken there.
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(sc.Execute());
        const auto elapsed = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(HasInfo(c.line));
        EXPECT_TRUE(HasInfo("XRAL_ConfigureTimeOut ( FTM_Sequencer= " + std::to_string(c.timeout) +
                            " ms ): Status: 1"));
        // The host log writes the line breaks as blanks.
        const std::string warning =
            "  ***WARNING*** SequenceSegmentTimeTotal(Est)[5000+60+1000=6060] exceeds SequencerTimeout[" +
            std::to_string(c.timeout) + "].  ";
        // One comparison for both directions: the line must be present when the time-out is too
        // short and absent otherwise.
        EXPECT_EQ(HasInfo(warning), c.warning);
        if (c.warning) {
            // The warning holds the run back for at least two seconds. There is no upper check in
            // the other cases, since a slow machine could break it.
            EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
        }
        // Also ends batch mode, so each case leaves the handset out of it before the next
        // Configure switches it on.
        ASSERT_TRUE(sc.Collect());
        EXPECT_TRUE(HasInfo("XRAL_FTM_SEQ_DeactivateBatchMode(): Status = 1"));
    }
}

// With the "Rx" trigger, Execute only starts the queue, and completion is established in Collect.
// The run line therefore carries status 1 instead of the 255 seen with the default trigger.
TEST_F(Sequence, AnRxTriggerStartsTheRunAndCollectWaitsForIt) {
    SequenceControl& sc = Make({kSequenceMode, {"BASE_COMMON_TRIGGER_TYPE", "Rx"}});
    ASSERT_TRUE(sc.Initialize());
    ASSERT_TRUE(sc.Configure());
    auto store = MakeResponseStore();
    KORA_MobileResponse& start = (*store)[KORA_MobileResponseKind::StartTechnology];
    start.ftmError = 0xEEEE;
    ASSERT_TRUE(GetFtmRfTestManager(device_.get())
                    ->StartStopTechnology(sc.GetState()->m_Handle, true, &start.list, &start.ftmError));
    ASSERT_TRUE(sc.Execute());
    ASSERT_TRUE(sc.Collect());
    // SegTime is 0 because this test never sets the summed segment time.
    EXPECT_TRUE(HasInfoStarting("XRAL_FTM_SEQ_EXECUTE_QUEUE(): Status=1,FTM_EC=0,Comp=1 [SegTime= 0 ms"));
    EXPECT_TRUE(HasInfo(" XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(): Error Code = 0"));
    EXPECT_EQ(start.ftmError, 0u);
}

// The handset refuses the fetch of a completed sequence: Collect logs the
// fetch's error line and fails its step, ends batch mode all the same, and the
// queued command's answer stays empty.
TEST_F(Sequence, AFailedFetchOfTheResponsesFailsCollectAndStillEndsBatchMode) {
    SequenceControl& sc = Make({kSequenceMode});
    ASSERT_TRUE(sc.Initialize());
    ASSERT_TRUE(sc.Configure());
    QueueStartTechnology();
    ASSERT_TRUE(sc.Execute());
    // With the default trigger the run is already complete when Execute returns, so the fault set
    // up next can only hit the fetch.
    ASSERT_EQ(sc.GetCache().Exe.ucSequenceCompleted, 1);
    kora::sim::ScriptRule refusal;  // the fetch alone is refused, as a bad command
    // The refusal repeats these six request bytes behind a leading 0x13.
    refusal.pattern.bytes = {0x4B, 0x0B, 0x25, 0x00, 0x0D, 0x00};
    refusal.answers = {kora::sim::OutPacket{{0x13, 0x4B, 0x0B, 0x25, 0x00, 0x0D, 0x00}}};
    // Used up after one match, so the second sequence at the end of the test gets its fetch
    // answered normally.
    refusal.remaining = 1;
    model_.AddScript(refusal);
    EXPECT_FALSE(sc.Collect());
    // This line shows error code 0 although the fetch was refused. The failure is visible in
    // Collect's return value, the two error lines and the device's no-data flag.
    EXPECT_TRUE(HasInfo(" XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(): Error Code = 0"));
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u) << errors.back();
    EXPECT_EQ(errors[0],
              "Mobile: the responses of the FTM sequence could not be fetched: the handset did not give them "
              "(FTM_ErrorCode=0); its responses are missing");
    EXPECT_EQ(errors[1],
              ">>> Error: ucXRAL_Status=0 at [ KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl::Collect, 418 ]");
    EXPECT_EQ(device_->m_NoDataCollectedFlag, 1);
    EXPECT_TRUE(HasInfo("XRAL_FTM_SEQ_DeactivateBatchMode(): Status = 1"));
    EXPECT_EQ((*store_)[KORA_MobileResponseKind::StartTechnology].list.count, 0u);  // no answer arrived
    // The segment index is reset on the failure path too.
    EXPECT_EQ(sc.GetState()->m_SegmentIndex, 0);

    // The next sequence fetches again and passes.
    device_->ClearTestFlags();
    // Neither Initialize nor PreSequence is repeated: the connection is still open after a failed
    // fetch, and Configure starts batch mode again.
    ASSERT_TRUE(sc.Configure());
    QueueStartTechnology();
    ASSERT_TRUE(sc.Execute());
    EXPECT_TRUE(sc.Collect());
    // The list was still empty after the refused fetch, so a non-zero count can only come from
    // this second one.
    EXPECT_GT((*store_)[KORA_MobileResponseKind::StartTechnology].list.count, 0u);
}

// The queue still runs and completes; only the fetch is left out, and Collect returns true because
// nothing was asked for.
TEST_F(Sequence, APayloadTransferOtherThanOneFetchesNothingButEndsBatchMode) {
    SequenceControl& sc = Make({kSequenceMode, {"BASE_MOBILE_FTM_SEQ_COMMAND_BUFFER_SIZE", "3000"}});
    // Pack and transfer are set on the device before Initialize, since Configure picks the buffer
    // size by the first and Collect decides on the fetch by the second.
    device_->SetResponsePayloadPack(KORA_RESPONSE_PAYLOAD_PACK_NONE);
    device_->SetResponsePayloadTransfer(KORA_RESPONSE_PAYLOAD_TRANSFER_NONE);
    ASSERT_TRUE(sc.Initialize());
    ASSERT_TRUE(sc.Configure());
    // The prefix stops before the status, so the handset may accept or refuse a buffer of 3000.
    EXPECT_TRUE(HasInfoStarting("XRAL_FTM_SEQ_Resize_Command_Buffer (3000): Status: "));  // pack off: the attribute
    QueueStartTechnology();
    ASSERT_TRUE(sc.Execute());
    ASSERT_TRUE(sc.Collect());
    EXPECT_TRUE(HasInfoStarting("XRAL_FTM_SEQ_EXECUTE_QUEUE(): Status=255,FTM_EC=0,Comp=1"));
    EXPECT_FALSE(HasInfoStarting(" XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA"));
    EXPECT_TRUE(HasInfo("XRAL_FTM_SEQ_DeactivateBatchMode(): Status = 1"));
}

// Step mode from Initialize to Shutdown, with the library's logs handed to a
// log-configuration manager that handles them.
TEST_F(Sequence, OutsideSequenceModeCommandsGoAtOnceAndNothingIsQueuedOrRun) {
    // Has to be set before Initialize, because the log files are registered while connecting.
    LogManager().m_ManagedMode = 1;
    SequenceControl& sc = Make();
    ASSERT_TRUE(sc.Initialize());
    ASSERT_NE(sc.GetState()->m_Handle, nullptr);
    ASSERT_EQ(LogManager().GetFiles().size(), 2u);  // the manager named both logs
    ASSERT_TRUE(sc.PreSequence());
    // An arbitrary non-zero index, set again before each of the following steps so that the 0
    // afterwards proves that this very step resets it, even with no queue to run.
    sc.GetState()->m_SegmentIndex = 4;
    ASSERT_TRUE(sc.Configure());
    EXPECT_EQ(sc.GetState()->m_SegmentIndex, 0);
    EXPECT_TRUE(HasInfoStarting("DeviceInfo: Mobile: ESN: 0x"));
    EXPECT_FALSE(HasInfoStarting("XRAL_FTM_SEQ_ActivateBatchMode"));
    EXPECT_FALSE(HasInfoStarting("XRAL_FTM_SEQ_CLEAR_QUEUE"));

    // A Start would now send its command, and the answer is there at once.
    KORA_MobileResponse& start = (*store_)[KORA_MobileResponseKind::StartTechnology];
    start.ftmError = 0xEEEE;
    ASSERT_TRUE(GetFtmRfTestManager(device_.get())
                    ->StartStopTechnology(sc.GetState()->m_Handle, true, &start.list, &start.ftmError));
    // No fetch is needed in step mode: the output is filled before StartStopTechnology returns.
    EXPECT_EQ(start.ftmError, 0u);
    EXPECT_EQ(ftm_.QueuedRecords(), 0u);

    sc.GetState()->m_SegmentIndex = 4;
    ASSERT_TRUE(sc.Execute());
    EXPECT_EQ(sc.GetState()->m_SegmentIndex, 0);
    sc.GetState()->m_SegmentIndex = 4;
    ASSERT_TRUE(sc.Collect());
    EXPECT_EQ(sc.GetState()->m_SegmentIndex, 0);
    // Execute and Collect did nothing on the handset; the absent log lines below confirm the same
    // for the time-out, the run and the end of batch mode.
    EXPECT_EQ(ftm_.Executions(), 0u);
    EXPECT_FALSE(HasInfoStarting("FTM_SequencerTimeout"));
    EXPECT_FALSE(HasInfoStarting("XRAL_ConfigureTimeOut"));
    EXPECT_FALSE(HasInfoStarting("XRAL_FTM_SEQ_EXECUTE_QUEUE"));
    EXPECT_FALSE(HasInfoStarting("XRAL_FTM_SEQ_DeactivateBatchMode"));
    sc.GetState()->m_SegmentIndex = 4;
    ASSERT_TRUE(sc.Process());
    EXPECT_EQ(sc.GetState()->m_SegmentIndex, 0);
    ASSERT_TRUE(sc.Report());
    EXPECT_FALSE(HasInfoStarting("RFDAX CommonSequenceControl MOB"));
    EXPECT_TRUE(Errors().empty()) << Errors().front();

    ASSERT_TRUE(sc.Shutdown());
    EXPECT_EQ(sc.GetState()->m_Handle, nullptr);
    EXPECT_EQ(device_->m_MobileHandle, nullptr);
    // Both files are marked finished by Shutdown, which closes the connection they record.
    EXPECT_TRUE(LogManager().GetFiles()[0].finished);  // told that the logs ended
    EXPECT_TRUE(LogManager().GetFiles()[1].finished);
}

TEST_F(Sequence, ASequenceThatDoesNotCompleteIsLoggedAndItsResponsesAreNotFetched) {
    // A short manual time-out keeps the wait for the missing report brief.
    SequenceControl& sc = Make(
        {kSequenceMode, {"BASE_MOBILE_FTM_SEQ_TIMEOUT_AUTO", "FALSE"}, {"BASE_MOBILE_FTM_SEQ_TIMEOUT_MS", "300"}});
    ASSERT_TRUE(sc.Initialize());
    ASSERT_TRUE(sc.Configure());
    auto store = MakeResponseStore();
    KORA_MobileResponse& start = (*store)[KORA_MobileResponseKind::StartTechnology];
    KORA_MobileResponse& drop = (*store)[KORA_MobileResponseKind::DropRadio];
    start.ftmError = drop.ftmError = 0xEEEE;
    auto* manager = GetFtmRfTestManager(device_.get());
    ASSERT_TRUE(manager->StartStopTechnology(sc.GetState()->m_Handle, true, &start.list, &start.ftmError));
    ASSERT_TRUE(manager->DropRadio(sc.GetState()->m_Handle, &drop.list, &drop.ftmError));
    // Two commands are queued and only the first is reported, so the sequence can never be seen as
    // complete.
    ftm_.FaultStopAfterReports(1);  // the handset stops reporting after the first command
    ASSERT_TRUE(sc.Execute());
    // Started after Execute, so the 2000 ms measured below are Collect's own pause after an
    // incomplete sequence and not the pause for a too short time-out.
    const auto started = std::chrono::steady_clock::now();
    // Its answers are missing: the step fails, with the cause, and says that
    // the device collected no data.
    EXPECT_FALSE(sc.Collect());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
    // Completion is decided by this field, not by the status: 255 is logged here as it is for a
    // run that completed.
    EXPECT_NE(sc.GetCache().Exe.ucSequenceCompleted, 1);
    EXPECT_EQ(device_->m_NoDataCollectedFlag, 1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "Mobile: the FTM sequence did not complete: the handset did not report the sequence's "
                            "end within the sequencer time-out (SequenceCompleted=0, FTM_ErrorCode=0, time-out "
                            "300 ms); its responses are missing"}));
    EXPECT_TRUE(HasInfo("--------------->>>>> XRAL_FTM_SEQ_EXECUTE_QUEUE(): Sequence DID NOT COMPLETE"));
    EXPECT_TRUE(HasInfo("--------------->>>>> Function return status = 255 (1 expected)"));
    EXPECT_TRUE(HasInfoStarting("--------------->>>>> SequenceCompleted      = "));
    // The report of an incomplete sequence is set off by blank lines; the exact count also rules
    // out blank lines from elsewhere.
    EXPECT_EQ(CountInfo(""), 6u);
    EXPECT_FALSE(HasInfoStarting(" XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA"));
    // Batch mode is ended on this path too, so the handset is not left queueing commands.
    EXPECT_TRUE(HasInfo("XRAL_FTM_SEQ_DeactivateBatchMode(): Status = 1"));
}

// The connection string lacks the port number that the default "SERLINK:7" has, so no handle is
// obtained. PreSequence, Report and Shutdown must cope with the null handle.
TEST_F(Sequence, WithoutAHandlePreSequenceFailsAndTheStepsStillRun) {
    kora::win32::ManualClock clock;  // nothing reaches the handset: the pauses need no real time
    SequenceControl& sc = Make({{"TX_SELF_TEST_MODE", "ON"}}, "CONNECT=SERLINK");
    EXPECT_FALSE(sc.Initialize());  // no connection
    EXPECT_EQ(sc.GetState()->m_Handle, nullptr);
    // Drops any sleeps recorded during the failed connection, so the next check sees PreSequence's
    // pauses alone.
    clock.ClearSleeps();
    EXPECT_FALSE(sc.PreSequence());
    // The complete list of sleeps is compared, so a pause of another length or an eleventh try
    // would fail here.
    EXPECT_EQ(clock.Sleeps(), std::vector<DWORD>(10, 1000));  // ten tries, a pause after each
    const std::vector<std::string> errors = Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Invalid BRIX handle"), errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "Mobile: the handset did not enter FTM mode in 10 tries (no connection)"),
              errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        ">>> Error: ucXRAL_Status=0 at [ KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl::"
                        "PreSequence, 119 ]"),
              errors.end());
    EXPECT_EQ(Repository().get("MCI_SWITCH_MODE", -1), "SWITCH_BY_ANT_NUM");
    // The mode is still sent after the failed switch; status 0 is what Report then turns into a
    // false verdict.
    EXPECT_TRUE(HasInfo("XRAL_FTM_RF_SET_SELFTEST_MODE : 1, Status = 0"));
    ASSERT_TRUE(sc.Report());
    EXPECT_EQ(results_.GetCallStrings().back(), "SetVerdict(false)");
    EXPECT_TRUE(sc.Shutdown());
}

// Without a handle every library call fails: each is logged with its status
// and its place, and the next step runs.
TEST_F(Sequence, WithoutAHandleEachFailedCallLogsItsErrorLineAndTheNextStepRuns) {
    kora::win32::ManualClock clock;
    // Both message filters are switched on so that Configure makes those calls as well and their
    // failures appear in the list below.
    SequenceControl& sc = Make({kSequenceMode, {"BASE_MOBILE_MSGS_F3", "TRUE"}, {"BASE_MOBILE_MSGS_L1", "TRUE"}},
                               "CONNECT=SERLINK");
    ASSERT_FALSE(sc.Initialize());
    ASSERT_EQ(sc.GetState()->m_Handle, nullptr);
    // Removes the messages of the failed Initialize, so the places collected below come from
    // Configure, Execute and Collect only.
    log_.Clear();
    // Configure and Execute return true although their library calls fail. Only Collect reports
    // failure, as it has no responses to give.
    ASSERT_TRUE(sc.Configure());
    ASSERT_TRUE(sc.Execute());
    ASSERT_FALSE(sc.Collect());  // nothing ran
    std::vector<std::string> places;
    const std::string prefix = ">>> Error: ucXRAL_Status=0 at [ KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl::";
    // Skips the one line that explains the incomplete sequence and cuts the common prefix from the
    // others, leaving "step, number ]". An error of any other form ends the test at the ASSERT.
    for (const std::string& error : Errors()) {
        if (error.rfind("Mobile: the FTM sequence did not complete: there is no connection to the handset", 0) == 0)
            continue;
        ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
        places.push_back(error.substr(prefix.size()));
    }
    // Order matters as well as content: thirteen places in Configure, then one each in Execute and
    // Collect. The numbers are part of the logged text, so a change to them in the control has to
    // be made here too.
    EXPECT_EQ(places, (std::vector<std::string>{"Configure, 147 ]", "Configure, 153 ]", "Configure, 156 ]",
                                                "Configure, 163 ]", "Configure, 168 ]", "Configure, 204 ]",
                                                "Configure, 234 ]", "Configure, 246 ]", "Configure, 261 ]",
                                                "Configure, 275 ]", "Configure, 280 ]", "Configure, 286 ]",
                                                "Configure, 290 ]", "Execute, 334 ]", "Collect, 426 ]"}));
    // The F3 filter is set by two calls and the L1 filter by one, each logged with its failed
    // status.
    EXPECT_EQ(CountInfo("XRAL_DIAG_SetMessageFilter(F3), Status=0"), 2u);
    EXPECT_EQ(CountInfo("XRAL_DIAG_SetMessageFilter(L1-LTE), Status=0"), 1u);
    EXPECT_TRUE(HasInfo("DeviceInfo: Mobile: ESN: 0x0"));  // an unanswered identity reads as zeros
    EXPECT_TRUE(HasInfo("--------------->>>>> XRAL_FTM_SEQ_EXECUTE_QUEUE(): Sequence DID NOT COMPLETE"));
    EXPECT_EQ(clock.Sleeps(), std::vector<DWORD>{2000});  // after the sequence that did not complete
}

// The handset library's exception never reaches the host.
class ThrowingSequenceControl : public SequenceControl {
  public:
    using SequenceControl::SequenceControl;
    // Throws inside the base class's Guarded, the wrapper under test. The name passed to it
    // becomes the end of the "class::step" prefix in the error line.
    bool Process() override {
        // The return type is spelled out because a body that only throws would otherwise be
        // deduced as void.
        return Guarded("Process", []() -> bool {
            throw CBRIX_Exception("BRIX_GENERAL_EXCEPTION",
                                  "CBandHelper::RFModeToBandNumber, Invalid RF Mode passed in Technology:", "", -1);
        });
    }
};

// Guarded must turn the exception into one error line and a false result, so nothing may propagate
// out of Process.
TEST_F(Sequence, TheHandsetLibrarysExceptionIsLoggedAndMakesTheOperationFalse) {
    Device();
    ThrowingSequenceControl sc(&session_);
    // The log helper is enough here: this Process throws at once and uses neither the device nor
    // the results logger.
    sc.SetLogServicesHelper(log_.helper);
    EXPECT_FALSE(sc.Process());
    // The line names the base class, not ThrowingSequenceControl, and carries the exception's
    // second argument as its text.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl::Process: "
                            "CBandHelper::RFModeToBandNumber, Invalid RF Mode passed in Technology:"}));
}

}  // namespace
