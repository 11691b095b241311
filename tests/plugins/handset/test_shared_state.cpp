// The state the handset algorithms of a session share: one state record and
// one FTM RF-test manager per session under their names, the resets each
// algorithm's Initialize makes, and the algorithms' response stores.
#include <gtest/gtest.h>

#include <cstring>

#include "KORA_Device.h"
#include "KORA_Device_Vantor_Mobile_Algorithm_State.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_Session.h"
#include "MobileSessionNames.h"

namespace {

using State = KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE;

// Devices a and b are separate objects on one session and c is on another, so equal pointers for a
// and b but a different one for c show that the lookup goes through the session, not the device
// object.
TEST(SharedState, OneStateAndOneManagerPerSession) {
    KORA_Session first;
    KORA_Session second;
    KORA_Device a(&first, "MOBILE", "", "SN1", "20260101_000000");
    KORA_Device b(&first, "MOBILE", "", "SN1", "20260101_000000");
    KORA_Device c(&second, "MOBILE", "", "SN2", "20260101_000000");

    // This has to run before the first GetAlgorithmState on the session, because that call creates
    // the record and the null result could no longer be seen.
    EXPECT_EQ(FindAlgorithmState(&a), nullptr);  // finding creates nothing
    State* state = GetAlgorithmState(&a);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_Handle, nullptr);
    EXPECT_EQ(state->m_CommandIndex, 0);
    EXPECT_EQ(state->m_MeasureTimeSum_ms, 0);
    EXPECT_EQ(state->m_SegmentIndex, 0);
    // A record that was merely zero-filled would give 0 here, so -1 in the tenth carrier shows
    // that the constructor ran for the array's elements too.
    EXPECT_EQ(state->m_Carrier[9].m_IntraAssocCarrier, -1);  // the carriers' default construction
    EXPECT_EQ(GetAlgorithmState(&b), state);
    EXPECT_EQ(FindAlgorithmState(&b), state);
    EXPECT_NE(GetAlgorithmState(&c), state);

    auto* manager = GetFtmRfTestManager(&a);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetFtmRfTestManager(&b), manager);
    EXPECT_NE(GetFtmRfTestManager(&c), manager);
    EXPECT_FALSE(manager->GetExecutionTimeFlag());
    EXPECT_FALSE(manager->GetScsSupport());

    // The session holds the very pointers the getters returned. The key comparison below is exact
    // and ordered, so an extra entry, or the two names swapped, also fails.
    EXPECT_EQ(first.GetObjectA(MobileSessionNames::ALGORITHM_STATE), state);
    EXPECT_EQ(first.GetObjectA(MobileSessionNames::FTM_RF_TEST_MANAGER), manager);
    EXPECT_EQ(first.GetObjectKeys(), (std::vector<std::string>{MobileSessionNames::ALGORITHM_STATE,
                                                                 MobileSessionNames::FTM_RF_TEST_MANAGER}));
    // The session frees both through their release callbacks (checked by the
    // sanitizer run); afterwards a new state is made.
    first.ReleaseObjects();
    // After the release, state and manager dangle. The new record is only checked for non-null,
    // since the allocator may hand out the old address again.
    EXPECT_EQ(FindAlgorithmState(&a), nullptr);
    EXPECT_NE(GetAlgorithmState(&a), nullptr);

    // With no session there is nowhere to keep the object, so the getters answer null instead of
    // creating one.
    KORA_Device detached(nullptr, "MOBILE", "", "", "");
    EXPECT_EQ(GetAlgorithmState(&detached), nullptr);
    EXPECT_EQ(GetFtmRfTestManager(nullptr), nullptr);
}

// The numbers differ from the values the resets write, for example 100 resource blocks against 50
// and chain mask 15 against 1, so a skipped reset shows as a leftover.
State Filled() {
    State s;
    // A made-up address, which these tests compare only as a pointer value.
    s.m_Handle = reinterpret_cast<XRAL_HANDLE>(0x1234);
    s.m_CommandIndex = 7;
    s.m_MeasureTimeSum_ms = 60;
    s.m_SegmentIndex = 3;
    s.m_ULModulationType = 2;
    s.m_DLModulationType = 4;
    s.m_WaveformType = 1;
    for (KORA_SUB6_CC_Data& cc : s.m_Carrier) {
        cc.m_CarrierSpare1 = 78;
        cc.m_Bandwidth = NR5G_BW_100MHZ;
        cc.m_DuplexMode = KORA_NR_DUPLEX_TDD;
        cc.m_DLPower = -70.0;
        cc.m_ULPower = 10.0;
        cc.m_ULRBStart = 5;
        cc.m_ULRBNumberOf = 100;
        cc.m_ULRBSpare = 9;
        cc.m_SelectedRxChainMask = 15;
        cc.m_MeasRxLevel = true;
        cc.m_MeasEstSen = true;
        cc.m_OverrideLnaState = 1;
        cc.m_LnaState = 3;
        cc.m_ULChannel = 650000;  // not a reset field
    }
    return s;
}

TEST(SharedState, TheResetsOfEachAlgorithmsInitialize) {
    for (KORA_MobileAlgorithmKind kind : {KORA_MobileAlgorithmKind::SequenceControl, KORA_MobileAlgorithmKind::Init,
                                          KORA_MobileAlgorithmKind::Stop}) {
        // Each kind gets a fresh record, so a change made by one cannot hide or cause a failure in
        // the next.
        State s = Filled();
        const State before = s;
        ApplyInitializeResets(s, kind);
        // Comparing bytes also covers fields without an expectation of their own, such as
        // m_WaveformType.
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    }

    State start = Filled();
    ApplyInitializeResets(start, KORA_MobileAlgorithmKind::Start);
    EXPECT_EQ(start.m_SegmentIndex, 0);
    EXPECT_EQ(start.m_MeasureTimeSum_ms, 60);  // Start's Configure clears it, not its Initialize
    EXPECT_EQ(start.m_Carrier[0].m_CarrierSpare1, 78);

    State measure = Filled();
    ApplyInitializeResets(measure, KORA_MobileAlgorithmKind::Measure);
    // Measure resets the carriers but leaves the segment index and the handle at their filled
    // values.
    EXPECT_EQ(measure.m_SegmentIndex, 3);
    EXPECT_EQ(measure.m_Handle, reinterpret_cast<XRAL_HANDLE>(0x1234));
    // The loop visits the whole array, so a reset that stops after the first carrier fails.
    for (const KORA_SUB6_CC_Data& cc : measure.m_Carrier) {
        EXPECT_EQ(cc.m_CarrierSpare1, 9999);  // matches no band: the next Measure reconfigures
        EXPECT_EQ(cc.m_Bandwidth, 20000);
        EXPECT_EQ(cc.m_DuplexMode, 0);
        EXPECT_EQ(cc.m_DLPower, -40.0);
        EXPECT_EQ(cc.m_ULPower, 23.0);
        EXPECT_EQ(cc.m_ULRBStart, 0);
        EXPECT_EQ(cc.m_ULRBNumberOf, 50);
        EXPECT_EQ(cc.m_ULRBSpare, 0);
        EXPECT_EQ(cc.m_SelectedRxChainMask, 1);
        EXPECT_FALSE(cc.m_MeasRxLevel);
        EXPECT_FALSE(cc.m_MeasEstSen);
        EXPECT_EQ(cc.m_OverrideLnaState, 0);
        EXPECT_EQ(cc.m_LnaState, 0);
        EXPECT_EQ(cc.m_ULChannel, 650000u);
    }
}

TEST(ResponseStore, StartsEmptyWithTheAllocationSummaryUnset) {
    auto store = MakeResponseStore();
    // Count serves as the array bound, so the kinds must stay contiguous from 0 with Count last.
    for (std::size_t k = 0; k < static_cast<std::size_t>(KORA_MobileResponseKind::Count); ++k) {
        EXPECT_EQ(store->m_Commands[k].list.count, 0u);
        EXPECT_EQ(store->m_Commands[k].ftmError, 0u);
        EXPECT_EQ(store->m_Commands[k].status, 0u);
    }
    EXPECT_EQ(store->m_EstimatedSensitivity.list.count, 0u);
    for (std::uint16_t value : store->m_AllocationSummary.values)
        EXPECT_EQ(value, 0xFFFF);
    // Indexing by kind uses the enumerator's value. WaitTrigger is 10, the last of eleven, and a
    // kind inserted before it would shift it. The size below is a lower bound, 12 * 6148 = 73,776
    // bytes, as the store also holds error codes, statuses and the summary.
    EXPECT_EQ(&(*store)[KORA_MobileResponseKind::WaitTrigger], &store->m_Commands[10]);
    // One 6,148-byte list per command kind (eleven) and Measure's second one.
    EXPECT_GE(sizeof(KORA_MobileResponseStore), 12 * 6148u);
}

}  // namespace
