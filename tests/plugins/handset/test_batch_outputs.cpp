// The builders' outputs outside and inside batch mode: filled on return, or
// only after the queue ran and its responses were fetched, with the frame of
// the function that issued the commands long gone. Under AddressSanitizer the
// program checks for stack use after return, so an output the manager handed
// to the library from one of its locals would be caught at the fetch.
#include <gtest/gtest.h>

#include <memory>

#include "XRAL_Api.h"
#include "ftm_manager_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=1";
}
#endif

namespace {

using ftm_test::ManagerTest;
using handset_test::PropertyList;

constexpr std::uint32_t kUntouched = 0xEEEEEEEE;

// What an algorithm keeps for the responses of one segment.
struct ResponseStore {
    enum Command { Start, Radio, TxOn, FreqError, RxLevel, TxMeasure, Wait, Unified, Drop, Count };
    std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> responses[Count];
    std::uint32_t results[Count];
    std::uint32_t unifiedStatus = kUntouched;
    ResponseStore() {
        for (auto& r : responses)
            r = PropertyList();
        for (auto& r : results)
            r = kUntouched;
    }
};

class BatchOutputs : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        manager_->SetExecutionTimeFlag(true);
        inputs_->m_UseRecommendedRadioAllocation = 1;
        inputs_->m_CarrierData[0].m_MeasRxLevel = true;
        inputs_->m_SelfTestMeasULPower = true;
        ftm_.SetUnifiedTxInfoWord(0x5A);  // a word of its own, to see it copied
    }

    // Issues one segment's commands from a frame of its own.
    [[gnu::noinline]] bool Issue(ResponseStore& store) {
        using C = ResponseStore;
        FtmFrequencyAdjustment adjustment;  // a local: read, never handed on
        const std::int32_t selection[10] = {};
        KORA_Algorithm_Vantor_SUB6_Base_Inputs base;
        base.m_SelfTestMeasNumberOfAverage = 1;
        base.m_SelfTestTxPowerLimit = -20.0;
        bool ok = manager_->StartStopTechnology(handle_, true, store.responses[C::Start].get(), &store.results[C::Start]);
        ok = manager_->ConfigureRadio(handle_, *inputs_, adjustment, true, store.responses[C::Radio].get(),
                                      &store.results[C::Radio], true) && ok;
        ok = manager_->ControlTx(handle_, *inputs_, 1, store.responses[C::TxOn].get(), &store.results[C::TxOn]) && ok;
        ok = manager_->MeasureRxFrequencyError(handle_, *inputs_, true, store.responses[C::FreqError].get(),
                                               &store.results[C::FreqError]) && ok;
        ok = manager_->MeasureRx(handle_, selection, *inputs_, 0, store.responses[C::RxLevel].get(),
                                 &store.results[C::RxLevel]) && ok;
        ok = manager_->MeasureTx(handle_, *inputs_, base, store.responses[C::TxMeasure].get(),
                                 &store.results[C::TxMeasure]) && ok;
        ok = manager_->SendWaitTrigger(handle_, 0, 0, 2.7, 2000000, store.responses[C::Wait].get(),
                                       &store.results[C::Wait]) && ok;
        ok = manager_->QueryUnifiedTxInfo(handle_, *inputs_, store.responses[C::Unified].get(),
                                          &store.results[C::Unified], &store.unifiedStatus) && ok;
        ok = manager_->DropRadio(handle_, store.responses[C::Drop].get(), &store.results[C::Drop]) && ok;
        return ok;
    }

    // Deeper frames over the one Issue used, so stale addresses in it are reused.
    [[gnu::noinline]] int Churn(int depth) {
        volatile char scratch[4096];
        scratch[0] = static_cast<char>(depth);
        return depth > 0 ? Churn(depth - 1) + scratch[0] : scratch[0];
    }

    void ExpectFilled(const ResponseStore& store) {
        using C = ResponseStore;
        for (int c = 0; c < C::Count; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(store.results[c], 0u);
            EXPECT_NE(store.responses[c]->count, 0xCCCCCCCCu);
        }
        EXPECT_EQ(store.unifiedStatus, 0x5Au);
        EXPECT_DOUBLE_EQ(manager_->ReadProperty19Milli(0, *store.responses[C::Radio]), 1.5);
        EXPECT_DOUBLE_EQ(manager_->ReadProperty16Milli(*store.responses[C::TxOn]), 0.8);
        EXPECT_DOUBLE_EQ(manager_->ReadProperty24Milli(*store.responses[C::RxLevel]), 1.2);
        RxMeasureResult rx[4];
        const std::int16_t devices[4] = {inputs_->m_RxDevice[0], 998, 998, 998};
        manager_->ReadRxChainResults(devices, *store.responses[C::RxLevel], rx);
        EXPECT_EQ(static_cast<std::int16_t>(rx[0].property4), -405) << "the simulator answers the expected level - 5";
        TxSelfTestResult tx[1];
        manager_->ReadTxMeasureResults(*store.responses[C::TxMeasure], tx, 1);
        EXPECT_DOUBLE_EQ(tx[0].values[11], 23.0);
        EXPECT_DOUBLE_EQ(tx[0].executionTimeMs, 2.0);
        double power = 0;
        std::uint8_t powerClass = 0;
        ASSERT_TRUE(manager_->ReadUnifiedTxInfo(0, *store.responses[C::Unified], power, powerClass));
        EXPECT_DOUBLE_EQ(power, 23.0);
        EXPECT_EQ(powerClass, 3);
    }
};

TEST_F(BatchOutputs, OutsideBatchModeTheOutputsAreFilledOnReturn) {
    auto store = std::make_unique<ResponseStore>();
    ASSERT_TRUE(Issue(*store));
    ExpectFilled(*store);
}

TEST_F(BatchOutputs, InBatchModeOnlyAfterTheFetch) {
    ASSERT_EQ(XRAL_ChangeFTM_ModeRuntime(handle_, 1), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_SetSequencerMode(handle_, 0), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_ActivateBatchMode(handle_), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_SetPayloadType(handle_, 1), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_SetResponseType(handle_, 1), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_Resize_Command_Buffer(handle_, 53248), 1);
    std::uint16_t cleared = 1;
    ASSERT_EQ(XRAL_FTM_SEQ_CLEAR_QUEUE(handle_, &cleared), 1);

    auto store = std::make_unique<ResponseStore>();
    ASSERT_TRUE(Issue(*store));
    EXPECT_GT(Churn(8), -1);
    // The allocation query went out at once; the queued commands wait.
    for (int c = 0; c < ResponseStore::Count; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(store->responses[c]->count, 0u);
    }
    EXPECT_EQ(store->unifiedStatus, kUntouched);
    EXPECT_EQ(store->results[ResponseStore::TxOn], kUntouched);

    ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(handle_), 1);
    std::uint16_t code = 9;
    std::uint8_t completed = 9;
    ASSERT_EQ(XRAL_FTM_SEQ_WaitForQueueCompletion(handle_, &code, &completed), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(handle_, nullptr, 1), 1);
    ExpectFilled(*store);
    ASSERT_EQ(XRAL_FTM_SEQ_DeactivateBatchMode(handle_), 1);
}

}  // namespace
