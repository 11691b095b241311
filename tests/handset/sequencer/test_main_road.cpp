// The handset side of one sequence-mode measurement through XRAL_ calls
// alone, against the simulator over a pty: calibration paths, embedded
// sequencer, batch mode, payload and response type, resize, clear, RF-test
// commands with waits and markers, execution without wait, the wait, the
// fetch. Every output a command was given must equal what the simulator says
// it answered that command.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XRAL_Api.h"
#include "connected_ftm.h"

namespace {

using handset_test::Bytes;
using handset_test::ConnectedFtm;
using handset_test::OutputsOfAnswer;
using handset_test::PropertiesOf;
using handset_test::PropertyList;
using handset_test::RecordAnswers;

constexpr std::uint32_t kUntouched = 0xEEEEEEEE;

// One queued command's outputs, which must outlive the fetch.
struct Queued {
    const char* name;
    std::uint32_t id = 0;
    std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> request;
    std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> response = PropertyList();
    std::uint32_t error = kUntouched;
    std::uint32_t status = kUntouched;  // the info word of the unified query
    bool unified = false;
};

class MainRoad : public ConnectedFtm {
  protected:
    struct Run {
        bool compressed;
        std::uint16_t responseType;
        std::optional<std::size_t> stopAfter;  // the sequence never completes
        std::uint32_t extra = 0;               // properties added to every queued answer
    };

    std::uint32_t LastId() const { return diag_->GetCommandQueue().NextSequenceId() - 1; }

    void Drive(const Run& run) {
        ftm_.SetRfTestErrorCode(3);
        ASSERT_EQ(XRAL_ChangeFTM_ModeRuntime(handle_, 1), 1);

        // 4. Paths and capabilities, before the sequence.
        auto paths = std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
        auto pathRequest = PropertyList({{0, 18}, {1, 1}, {13, 0xFFFF}});
        ASSERT_EQ(XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(handle_, pathRequest.get(), paths.get()), 1);
        EXPECT_EQ(+paths->bandCount, 2);
        EXPECT_EQ(+paths->bands[0].band, 77);
        auto capabilityRequest = PropertyList({{1, 1}, {2, 0xFFFF}});
        auto capabilities = PropertyList();
        std::uint32_t error = 0;
        std::uint32_t status = 0;
        ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY(handle_, 0, 7, capabilityRequest.get(),
                                                                capabilities.get(), &error, &status),
                  1);
        EXPECT_EQ(capabilities->count, 6u);

        // 5. The queue.
        ftm_.FaultExtraProperties(run.extra);
        ASSERT_EQ(XRAL_FTM_SEQ_SetSequencerMode(handle_, 0), 1);
        ASSERT_EQ(XRAL_FTM_SEQ_ActivateBatchMode(handle_), 1);
        EXPECT_TRUE(model_.IsFtmLogEnabled(17));
        ASSERT_EQ(XRAL_FTM_SEQ_SetPayloadType(handle_, run.compressed ? 1 : 0), 1);
        ASSERT_EQ(XRAL_FTM_SEQ_SetResponseType(handle_, run.responseType), 1);
        ASSERT_EQ(XRAL_FTM_SEQ_Resize_Command_Buffer(handle_, run.compressed ? 53248 : 13312), 1);
        std::uint16_t cleared = 1;
        ASSERT_EQ(XRAL_FTM_SEQ_CLEAR_QUEUE(handle_, &cleared), 1);
        EXPECT_EQ(cleared, 0);
        if (run.stopAfter)
            ftm_.FaultStopAfterReports(run.stopAfter);

        auto add = [&](const char* name, std::vector<std::pair<std::uint32_t, std::uint64_t>> request) {
            commands_.push_back(std::make_unique<Queued>());
            commands_.back()->name = name;
            commands_.back()->request = PropertyList(request);
            return commands_.back().get();
        };
        std::uint16_t waitStatus = 1;
        Queued* c = add("radio configure", {{2, 0}, {5, 1577}, {6, 636666}, {7, 100000}, {3, 0}, {30, 0}});
        ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(handle_, 0, 6, c->request.get(), c->response.get(),
                                                       &c->error, &c->status),
                  1);
        c->id = LastId();
        ASSERT_EQ(XRAL_FTM_SEQ_ADD_WAIT(handle_, 2000, &waitStatus), 1);
        EXPECT_EQ(waitStatus, 0);
        c = add("Tx control", {{1, 0}, {2, 1}, {3, 1}, {4, 230}, {16, 0}});
        ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_TX_CONTROL(handle_, 0, 6, c->request.get(), c->response.get(),
                                                  &c->error, &c->status),
                  1);
        c->id = LastId();
        ASSERT_EQ(XRAL_FTM_RF_SET_SELFTEST_MODE(handle_, 1), 1);
        c = add("Rx measure", {{2, 4}, {3, static_cast<std::uint64_t>(-850)}, {24, 0}});
        ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_RX_MEASURE(handle_, 0, 6, c->request.get(), c->response.get(),
                                                  &c->error, &c->status),
                  1);
        c->id = LastId();
        ASSERT_EQ(XRAL_FTM_SEQ_ADD_TIMING_MARKER(handle_, &waitStatus), 1);
        c = add("Tx measure", {{2, 0}, {3, 1}, {1, 5}, {4, 0}, {5, 0}, {128, 0}});
        ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_TX_MEASURE(handle_, c->request.get(), c->response.get(), &c->error,
                                                  &c->status),
                  1);
        c->id = LastId();
        c = add("wait trigger", {{1, 0}, {2, 7}, {6, 20}, {8, 2000000}});
        ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_WAIT_TRIGGER(handle_, c->request.get(), c->response.get(), &c->error,
                                                    &c->status),
                  1);
        c->id = LastId();
        c = add("unified Tx information", {{1, 0}, {2, 7}, {8, 0}});
        c->unified = true;
        ASSERT_EQ(XRAL_FTM_UNIFIED_TX_INFO_QUERY(handle_, c->request.get(), c->response.get(), &c->error,
                                                 &c->status),
                  1);
        c->id = LastId();
        // Nothing is filled while the commands wait in the queue.
        for (const auto& q : commands_) {
            EXPECT_EQ(q->error, kUntouched) << q->name;
            EXPECT_EQ(q->response->count, 0u) << q->name;
        }

        // 6. Execute, then wait.
        ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(handle_), 1);
        std::uint16_t code = 9;
        std::uint8_t completed = 9;
        EXPECT_EQ(XRAL_FTM_SEQ_WaitForQueueCompletion(handle_, &code, &completed), run.stopAfter ? 0 : 1);
        EXPECT_EQ(completed, run.stopAfter ? 0 : 1);
        EXPECT_EQ(code, 0);

        // 7. Fetch.
        if (run.responseType == 1) {
            EXPECT_EQ(XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(handle_, nullptr,
                                                                                 run.compressed ? 1 : 0),
                      1);
        }
    }

    // Every output equals the simulator's answer to its command; commands
    // that never ran keep their outputs.
    void CheckOutputs() {
        const std::map<std::uint32_t, Bytes> answers = RecordAnswers(model_);
        for (const auto& q : commands_) {
            SCOPED_TRACE(q->name);
            const auto answer = answers.find(q->id);
            if (answer == answers.end()) {
                EXPECT_EQ(q->error, kUntouched);
                EXPECT_EQ(q->response->count, 0u);
                continue;
            }
            const handset_test::RfTestOutputs expected =
                OutputsOfAnswer(answer->second, q->unified ? 38 : 30);
            EXPECT_EQ(q->error, q->unified ? handset_test::Le32(answer->second, 26) : expected.error);
            EXPECT_EQ(q->status, q->unified ? handset_test::Le32(answer->second, 34) : expected.status);
            EXPECT_FALSE(expected.properties.empty());
            EXPECT_EQ(PropertiesOf(*q->response), expected.properties);
        }
    }

    void Teardown() {
        // 8. Teardown.
        ASSERT_EQ(XRAL_FTM_SEQ_DeactivateBatchMode(handle_), 1);
        EXPECT_FALSE(model_.IsFtmLogEnabled(17));
        XRAL_DisconnectServer(handle_);
        EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
    }

    std::vector<std::unique_ptr<Queued>> commands_;
};

TEST_F(MainRoad, CompressedWithTheFetch) {
    Drive({true, 1, std::nullopt});
    CheckOutputs();
    EXPECT_EQ(ftm_.LastExecution().size(), 9u);  // seven commands, a wait and a marker
    EXPECT_EQ(RecordAnswers(model_).size(), 9u);
    EXPECT_TRUE(LogHas("Total Uncompressed data length: "));
    Teardown();
}

TEST_F(MainRoad, UncompressedFromTheReports) {
    Drive({false, 0, std::nullopt});
    CheckOutputs();
    EXPECT_FALSE(LogHas("FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA: Compression control"));
    Teardown();
}

// Ten properties more in every RF-test answer than the requests ask for (as a
// self-test's emission-mask pairs are): the Tx measure's 14 would not fit the
// 11 its request lets one expect. Fetched or from the reports, all arrive.
TEST_F(MainRoad, QueuedAnswersLongerThanTheirRequestsForeseeArriveWholeWhenFetched) {
    Drive({true, 1, std::nullopt, 10});
    CheckOutputs();
    EXPECT_EQ(commands_[3]->response->count, 14u);
    EXPECT_FALSE(LogHas("counts more properties"));
    Teardown();
}

TEST_F(MainRoad, QueuedAnswersLongerThanTheirRequestsForeseeArriveWholeFromTheReports) {
    Drive({false, 0, std::nullopt, 10});
    CheckOutputs();
    EXPECT_EQ(commands_[3]->response->count, 14u);
    EXPECT_FALSE(LogHas("UpdateSequenceResponseEntries Error"));
    Teardown();
}

TEST_F(MainRoad, ASequenceThatNeverCompletesLeavesWhatWasReported) {
    ASSERT_EQ(XRAL_ConfigureTimeOut(handle_, 21, 400), 1);
    Drive({false, 0, 4});  // radio configure, the wait, Tx control and the self-test report
    CheckOutputs();
    EXPECT_EQ(RecordAnswers(model_).size(), 4u);
    EXPECT_NE(commands_[0]->error, kUntouched);
    EXPECT_EQ(commands_[2]->error, kUntouched);  // Rx measure never ran
    EXPECT_TRUE(
        LogHas(",LOG_ERR,FTM_SEQ_EXECUTE_QUEUE() failed: Embedded FTM command did not complete. Timeout "
               "after "));
    Teardown();
}

}  // namespace
