// The reporting slots 13 to 27 of the RFDAX base stand where the plug-ins'
// virtual tables expect them, right after the host's twelve, in slot order;
// and the private handset header (slot 23), reached through its slot, opens
// the test of every index of its table (an unknown index under empty names).
//
// The slot positions are read as the Itanium C++ ABI lays them out (the ABI
// of g++ on Linux): a pointer to a virtual member function holds 1 plus the
// byte offset of its entry in the virtual table.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "report_step.h"

using namespace report_test;

namespace {

using Base = KORA_Algorithm_Vantor_RFDAX_SUB6_Base;

template <class F>
std::size_t Entry(F function) {
    static_assert(sizeof(F) == 2 * sizeof(std::uintptr_t), "a pointer to member function and its adjustment");
    std::uintptr_t raw[2];
    std::memcpy(raw, &function, sizeof raw);
    EXPECT_EQ(raw[0] % sizeof(void*), 1u) << "not a virtual function";
    return (raw[0] - 1) / sizeof(void*);
}

// The entry of slot k (13 to 27) in the virtual table of an RFDAX object.
std::size_t SlotEntry(int k) {
    return Entry(&KORA_Algorithm::Shutdown) + static_cast<std::size_t>(k - 12);
}

// The function of an object's slot, as a plain function taking the object.
template <class F>
F Slot(Base& object, int k) {
    void* const* table = *reinterpret_cast<void* const* const*>(&object);
    F function;
    static_assert(sizeof function == sizeof(void*));
    std::memcpy(&function, &table[SlotEntry(k)], sizeof function);
    return function;
}

TEST(ReportSlots, ThePublicSlotsFollowTheHostsInOrder) {
    EXPECT_EQ(Entry(&Base::Report_Mobile), SlotEntry(13));
    EXPECT_EQ(Entry(&Base::Report_Equipment), SlotEntry(14));
    EXPECT_EQ(Entry(&Base::Report_Command_Execution_Time), SlotEntry(15));
    EXPECT_EQ(Entry(&Base::GetNrCAType), SlotEntry(16));
    EXPECT_EQ(Entry(&Base::SetGenericCarrierData), SlotEntry(17));
    EXPECT_EQ(Entry(&Base::SetSelfTestMeasurements), SlotEntry(18));
    EXPECT_EQ(Entry(&Base::AddCmdExeTime), SlotEntry(19));
    EXPECT_EQ(Entry(&Base::AddEstSenEachRun), SlotEntry(20));
    EXPECT_EQ(Entry(&Base::AddNoToneSpurInfo), SlotEntry(21));
    EXPECT_EQ(Entry(&Base::ToStringULDescription), SlotEntry(22));
}

TEST(ReportSlots, ThePrivateSlotsAreTheHeadersAndTheTimingParts) {
    ReportStep step;
    Base& object = *step.handset;

    // 23: the handset header.
    int handle = -1;
    EXPECT_TRUE((Slot<bool (*)(Base*, KORA_XML_Logger*, int, const char*, int*)>(object, 23)(
        &object, &step.results, 8000, "SUB6_RFCalVerification", &handle)));
    EXPECT_EQ(step.Calls().at(0), "BeginTest(NR5G_RFCalVerification,8000,0)");
    EXPECT_EQ(handle, 1);

    // 24: the equipment header.
    step.results.ClearCalls();
    EXPECT_EQ((Slot<unsigned char (*)(Base*, KORA_XML_Logger*, int, double, const char*, int*)>(object, 24)(
                  &object, &step.results, 10115, 23.0, "SEM", &handle)),
              1);
    EXPECT_EQ(step.Calls().at(0), "BeginTest(NR5G_TxSEM,10115,0)");
    EXPECT_EQ(handle, 2);

    // 25: the ACLR delta limit (both values above 47 dB: 999).
    double delta = 0.0;
    double limit = 0.0;
    Slot<void (*)(Base*, double, double, double&, double&)>(object, 25)(&object, 48.0, 50.0, delta, limit);
    EXPECT_EQ(delta, 2.0);
    EXPECT_EQ(limit, 999.0);

    // 26 and 27: the parts of one command-time data set.
    step.results.ClearCalls();
    int segmentHandle = -1;
    EXPECT_TRUE((Slot<bool (*)(Base*, KORA_XML_Logger*, const char*, int&, bool, bool, KORA_SEGMENT_TYPE)>(
        object, 26)(&object, &step.results, "d", segmentHandle, false, false, KORA_SEGMENT_MEASURE)));
    EXPECT_EQ(segmentHandle, 3);
    Slot<void (*)(Base*, KORA_XML_Logger*, KORA_Command_Execution_Time_Type, int)>(object, 27)(
        &object, &step.results,
        KORA_Command_Execution_Time_Type{KORA_FTM_RFT_CMD_WAIT, 1.5, KORA_SEGMENT_MEASURE}, segmentHandle);
    const std::vector<std::string> calls = step.Calls();
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls.front(), "BeginDataSet()");
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{
                  "AddTextResult(Commands,Wait,,0,10,true)", "AddTextResult(Type,Wait_Time,,0,10,true)",
                  "AddDoubleResult(Execution Time,1.5,ms,0,10,true)", "EndDataSet(3)"}));
}

TEST(ReportSlots, TheHandsetHeaderOpensTheTestOfEveryIndex) {
    struct Case {
        int index;
        std::string test, description, path;
        int chain;
        bool perChain, cwOffset, sensitivity;
    };
    const Case cases[] = {
        {8000, "NR5G_RFCalVerification", "NR5G_RFCalVerification_Rx0", "", 0, false, false, false},
        {8001, "NR5G_RFCalVerification", "NR5G_RFCalVerification_Rx1", "", 1, false, false, false},
        {8002, "NR5G_RFCalVerification", "NR5G_RFCalVerification_Rx2", "", 2, false, false, false},
        {8003, "NR5G_RFCalVerification", "NR5G_RFCalVerification_Rx3", "", 3, false, false, false},
        {8004, "NR5G_EstimatedSensitivity", "NR5G_EstimatedSensitivity_Rx0", "PRIM", 0, true, true, true},
        {8005, "NR5G_EstimatedSensitivity", "NR5G_EstimatedSensitivity_Rx1", "DIV", 1, true, true, true},
        {8006, "NR5G_EstimatedSensitivity", "NR5G_EstimatedSensitivity_Rx2", "", 2, false, false, true},
        {8007, "NR5G_EstimatedSensitivity", "NR5G_EstimatedSensitivity_Rx3", "", 3, false, false, true},
        {80000, "NR5G_EstimatedSensitivity", "NR5G_RxSelfTest_Rx0", "PRIM", -1, true, false, false},
        {80001, "NR5G_EstimatedSensitivity", "NR5G_RxSelfTest_Rx1", "DIV", -1, true, false, false},
        {80002, "NR5G_EstimatedSensitivity", "NR5G_RxSelfTest_Rx2", "", -1, false, false, false},
        {80003, "NR5G_EstimatedSensitivity", "NR5G_RxSelfTest_Rx3", "", -1, false, false, false},
        {8008, "", "", "", -1, false, false, false},
        {7999, "", "", "", -1, false, false, false},
        {80004, "", "", "", -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ReportStep step;
        Base& object = *step.handset;
        int handle = -1;
        EXPECT_TRUE((Slot<bool (*)(Base*, KORA_XML_Logger*, int, const char*, int*)>(object, 23)(
            &object, &step.results, c.index, "DS", &handle)));
        MobileHeaderExpect h;
        h.test = c.test;
        h.number = c.index;
        h.description = c.description;
        h.dataSet = "DS";
        h.chain = c.chain;
        h.perChain = c.perChain;
        h.cwOffset = c.cwOffset;
        h.path = c.path;
        if (c.sensitivity) {
            h.rbStart = 0;
            h.rbCount = 50;
        }
        EXPECT_EQ(step.Calls(), MobileHeader(h));
        const bool known = !c.test.empty();
        EXPECT_EQ(step.Errors(),
                  known ? std::vector<std::string>{}
                        : std::vector<std::string>{
                              "Illegal TestIndex [" + std::to_string(c.index) +
                              "] at [KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Header_Mobile,564]"});
        // The sensitivity allocation replaces the active block's, the former
        // one saved for the handset entry to put back.
        const KORA_SUB6_Mobile_Header_Values& saved = step.instrument->Cache().m_MobileHeaderValues;
        EXPECT_EQ(saved.m_Replaced, c.sensitivity);
        if (c.sensitivity) {
            EXPECT_EQ(saved.m_SavedRBStart, 12);
            EXPECT_EQ(saved.m_SavedRBCount, 25);
        }
    }
}

TEST(ReportSlots, TheNoToneHeaderNamesTheMeasurementMode) {
    ReportStep step;
    step.Base().m_RxSelfTestMode = KORA_RX_SELF_TEST_MODE_ON;
    Base& object = *step.handset;
    int handle = -1;
    Slot<bool (*)(Base*, KORA_XML_Logger*, int, const char*, int*)>(object, 23)(&object, &step.results, 80001,
                                                                                "DS", &handle);
    const std::vector<std::string> calls = step.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AddTextParameter(Measurement Mode,no-tone,,0,10)"),
              calls.end());
}

}  // namespace
