// The shared state object: one per session under the model's key, its start
// values, and the reset of the segment list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AlgorithmState.h"
#include "KORA_Core_DLL.h"
#include "ModelTable.h"

namespace {

using cmw_t6290::AlgorithmState;

// The session is declared before the device because members are built in declaration order and the
// device takes the session's address. Each Host owns its own session, so two Hosts stand for two
// separate sessions.
struct Host {
    KORA_Session session;
    KORA_Device device{&session, cmw_t6290::kModel.deviceType, "", "SN1", "20260101_000000"};
};

TEST(AlgorithmState, OneObjectPerSessionUnderTheModelKey) {
    Host a;
    Host b;
    AlgorithmState* first = AlgorithmState::State_Get(&a.device);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AlgorithmState::State_Get(&a.device), first);
    // Comparing the whole key list also shows that the second State_Get added no further entry to
    // the session.
    EXPECT_EQ(a.session.GetObjectKeys(), std::vector<std::string>{cmw_t6290::kModel.stateKey});
    EXPECT_NE(AlgorithmState::State_Get(&b.device), first);
    AlgorithmState::State_Release(nullptr);
}

TEST(AlgorithmState, ANewObjectNamesEveryPortUnknown) {
    Host host;
    const AlgorithmState& state = *AlgorithmState::State_Get(&host.device);
    for (const char* text : {state.m_GeneratorPort, state.m_AnalyzerPort, state.m_GeneratorConnectorGroup,
                             state.m_TxConverter, state.m_RxConverter}) {
        EXPECT_STREQ(text, "UNKNOWN");
    }
    EXPECT_STREQ(state.m_GeneratorPortList, "");
    EXPECT_EQ(state.m_EquipmentHandle, 0);
    EXPECT_EQ(state.m_SegmentNumber, 0);
    EXPECT_EQ(state.m_SegmentTotal, 0);
    EXPECT_FALSE(state.m_Firmware38);
    EXPECT_FALSE(state.m_SecondRxChain);
    EXPECT_TRUE(state.m_PathLossPoints.empty());
}

TEST(AlgorithmState, SegmentListResetClearsPointsAndTotalsOnly) {
    Host host;
    AlgorithmState& state = *AlgorithmState::State_Get(&host.device);
    // Each field gets a value other than its start value, so a reset that clears too much shows as
    // clearly as one that clears too little.
    state.m_EquipmentHandle = 5;
    std::snprintf(state.m_GeneratorPort, sizeof state.m_GeneratorPort, "RF1C");
    state.m_SwitchUnit = true;
    state.m_SegmentNumber = 3;
    state.m_PathLossPoints["RF1C"].m_GeneratorPointCount = 2;
    state.m_PathLossPoints["R118"].m_AnalyzerPointCount = 1;
    state.m_SegmentDurationTotalMs = 40;
    state.m_MeasurementTimeTotalMs = 30;
    state.m_SubframeTotal = 40;

    // The reset finds the state through the device, and the reference taken earlier must still see
    // the result, so the object is emptied in place and not replaced.
    AlgorithmState::SegmentList_Reset(&host.device);
    EXPECT_TRUE(state.m_PathLossPoints.empty());
    EXPECT_EQ(state.m_SegmentDurationTotalMs, 0);
    EXPECT_EQ(state.m_MeasurementTimeTotalMs, 0);
    EXPECT_EQ(state.m_SubframeTotal, 0);
    EXPECT_EQ(state.m_EquipmentHandle, 5);
    EXPECT_STREQ(state.m_GeneratorPort, "RF1C");
    EXPECT_TRUE(state.m_SwitchUnit);
    EXPECT_EQ(state.m_SegmentNumber, 3);
}

TEST(AlgorithmState, PathLossPortsAreOrderedByTheirBytes) {
    Host host;
    AlgorithmState& state = *AlgorithmState::State_Get(&host.device);
    // The hex escape ends at C4 because R is not a hex digit; a following letter from A to F would
    // be read as part of it.
    for (const char* port : {"rf1c", "RF1C", "\xC4RF", "R118", "RA1"})
        state.m_PathLossPoints[port];
    std::vector<std::string> order;
    for (const auto& [port, table] : state.m_PathLossPoints)
        order.push_back(port);
    // At the second byte '1' (0x31) sorts before 'A' (0x41) and 'F' (0x46). The byte 0xC4 comes
    // last only when compared as unsigned 196; as a signed char it would be -60 and come first.
    EXPECT_EQ(order, (std::vector<std::string>{"R118", "RA1", "RF1C", "rf1c", "\xC4RF"}));
}

// Both a device without a session and a null device must throw, not yield a null state.
TEST(AlgorithmState, AStateNeedsADeviceOfASession) {
    KORA_Device orphan(nullptr, cmw_t6290::kModel.deviceType, "", "SN1", "20260101_000000");
    EXPECT_THROW(AlgorithmState::State_Get(&orphan), KORA_Exception);
    EXPECT_THROW(AlgorithmState::State_Get(nullptr), KORA_Exception);
}

}  // namespace
