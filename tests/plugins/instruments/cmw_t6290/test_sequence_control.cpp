// The sequence control of both plug-ins against the scripted tester: what it
// sends in each operation, what it logs, and how it keeps the equipment handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tester_station.h"

namespace {

using namespace cmw_t6290_test;
using Attributes = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

// The exchange of a CMW's first Initialize, in the order of sending, since the messages are
// compared as a whole list. The first two entries are the option check, which runs at every
// Initialize shown here; the other nine are sent once, because a second Initialize adds just
// kCmwOptionCheck.
const Lines kCmwIdentity = {
    "*OPT?",
    ":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;",
    "*IDN?",
    "SYST:BASE:DEV:SUB?",
    "*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL",
    "*CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'",
    "*CLS;:SYST:OPT:VERS? 'CMW_GPRF_Gen'",
    "*CLS;:SYST:OPT:VERS? 'CMW_BASE'",
    "*CLS;:SYST:BASE:OPT:LIST? HWOP",
    "*CLS;:SYST:BASE:OPT:LIST? SWP",
    "*CLS;*OPC?;:SYST:ERR?;",
};
// The first two entries of kCmwIdentity again. A change to one of these texts has to be made in
// both lists, or the case with two Initialize calls fails.
const Lines kCmwOptionCheck = {"*OPT?", ":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;"};
// What the CMW's first Initialize logs. The label need not be the name in the query: the version
// asked for as CMW_NRSub6G_Meas is logged as KM600_5GNR_Sub6, while CMW_GPRF_Gen and CMW_BASE keep
// theirs.
const Lines kCmwDeviceInfo = {
    "DeviceInfo: Equipment: Rohde&Schwarz,CMW,1201.0002k50/101234,3.7.171",
    "DeviceInfo: Equipment: KM600_5GNR_Sub6: \"V3.8.20\"",
    "DeviceInfo: Equipment: CMW_GPRF_Gen: \"V3.7.30\"",
    "DeviceInfo: Equipment: CMW_BASE: \"V3.7.171\"",
};
// Sent by the T6290 at each Initialize, where the CMW sends its option check. It ends in an error
// query, unlike the plain status reset of Configure.
const Lines kT6290Reset = {"*RST;*CLS;*OPC?;:SYST:ERR?;"};
// The T6290 asks for its identity in Configure and not in Initialize, so in the expected lists
// these two messages come after the status reset.
const Lines kT6290Identity = {"*IDN?", "*CLS;*OPC?;:SYST:ERR?;"};
const Lines kT6290DeviceInfo = {"DeviceInfo: Equipment: Welzek,T6290D,000815,2.4.1"};

// Appends the parts in the order given, so an expected exchange reads as the sequence of its
// steps. An empty part adds nothing, and the arguments are copied, so the constants above can be
// used again in other cases.
Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Builds the line Configure logs when the status reset is not answered with 1. The answer stands
// between the brackets as received, so "0" gives "Error [0]," and no answer gives "Error [],". The
// blank at the end belongs to the logged text and is compared with it.
std::string ConfigureError(const std::string& answer) {
    return "Error [" + answer + "]," + cmw_t6290::kModel.sequenceControlClass + "::Configure, " +
           std::to_string(cmw_t6290::kModel.configureResetCheckNumber) + " ";
}

// What one model does in a case.
struct Expected {
    Lines messages;
    Lines deviceInfo;
    Lines errors;
    // One value for each entry of Case::operations, in the same order.
    std::vector<bool> results;
};

// One row of the table, with a column for each model. A column left as nullopt means that the row
// does not apply to that plug-in, and the loop passes over it without a failure.
struct Case {
    const char* name;
    Attributes base;                                           // delivered after the construction
    // Pairs of a complete message and its new answer. They replace entries of the model's script
    // before the algorithm is created, so even the first message of Initialize would meet the
    // changed answer.
    std::vector<std::pair<std::string, std::string>> replies;  // script changes
    std::vector<std::string> operations;                       // Initialize, Configure
    std::optional<Expected> cmw;
    std::optional<Expected> t6290;
};

// Maps the operation names of the table to calls. A misspelt name is a test failure and also
// yields false, so the case cannot pass by skipping the step.
bool RunOperation(KORA_Algorithm& algorithm, const std::string& operation) {
    if (operation == "Initialize")
        return algorithm.Initialize();
    if (operation == "Configure")
        return algorithm.Configure();
    ADD_FAILURE() << "no such operation " << operation;
    return false;
}

// The reset inhibit changes one message: with it set Configure sends "*CLS;*OPC?", with it cleared
// "*RST;*CLS;*OPC?". The T6290's reset at Initialize is the same in both cases. An answer of 0 to
// the status reset adds an error line but leaves the result of Configure true.
TEST(SequenceControl, InitializeAndConfigureSendTheModelsCommands) {
    // The T6290 asks for its identity once for each station: Initialize, Configure, Configure
    // gives the reset, a status reset, the two identity messages and then a single further status
    // reset. With two Initialize calls and no Configure it logs no device information at all.
    const Case cases[] = {
        {"the start-up reset inhibit set (the default); T6290: reset at Initialize all the same",
         {},
         {},
         {"Initialize", "Configure"},
         Expected{Join({kCmwIdentity, {"*CLS;*OPC?"}}), kCmwDeviceInfo, {}, {true, true}},
         Expected{Join({kT6290Reset, {"*CLS;*OPC?"}, kT6290Identity}), kT6290DeviceInfo, {}, {true, true}}},
        {"the inhibit cleared",
         {{"BASE_EQUIP_STARTUP_RESET_INHIBIT", "FALSE"}},
         {},
         {"Initialize", "Configure"},
         Expected{Join({kCmwIdentity, {"*RST;*CLS;*OPC?"}}), kCmwDeviceInfo, {}, {true, true}},
         Expected{
             Join({kT6290Reset, {"*RST;*CLS;*OPC?"}, kT6290Identity}), kT6290DeviceInfo, {}, {true, true}}},
        {"self-test DUAL runs as OFF",
         {{"TX_SELF_TEST_MODE", "DUAL"}},
         {},
         {"Initialize", "Configure"},
         Expected{Join({kCmwIdentity, {"*CLS;*OPC?"}}), kCmwDeviceInfo, {}, {true, true}},
         Expected{Join({kT6290Reset, {"*CLS;*OPC?"}, kT6290Identity}), kT6290DeviceInfo, {}, {true, true}}},
        {"the status reset answered 0: logged, Configure still true",
         {},
         {{"*CLS;*OPC?", "0"}},
         {"Initialize", "Configure"},
         Expected{Join({kCmwIdentity, {"*CLS;*OPC?"}}), kCmwDeviceInfo, {ConfigureError("0")}, {true, true}},
         Expected{Join({kT6290Reset, {"*CLS;*OPC?"}, kT6290Identity}),
                  kT6290DeviceInfo,
                  {ConfigureError("0")},
                  {true, true}}},
        {"a second Initialize repeats only the option check or the reset",
         {},
         {},
         {"Initialize", "Initialize"},
         Expected{Join({kCmwIdentity, kCmwOptionCheck}), kCmwDeviceInfo, {}, {true, true}},
         Expected{Join({kT6290Reset, kT6290Reset}), {}, {}, {true, true}}},
        {"a second Configure logs the identity no more",
         {},
         {},
         {"Initialize", "Configure", "Configure"},
         std::nullopt,
         Expected{Join({kT6290Reset, {"*CLS;*OPC?"}, kT6290Identity, {"*CLS;*OPC?"}}),
                  kT6290DeviceInfo,
                  {},
                  {true, true, true}}},
        {"a T6290 that gives no identity is named as the wrong tester, as the CMW is",
         {},
         {{"*IDN?", ""}},
         {"Initialize", "Configure"},
         std::nullopt,
         Expected{Join({kT6290Reset, {"*CLS;*OPC?"}, kT6290Identity}),
                  {"DeviceInfo: Equipment: "},
                  {"Equipment Expected Welzek T6290"},
                  {true, true}}},
    };
    // A table row is run on a station of its own, so the state, the log and the script changes of
    // one case cannot leak into the next.
    for (const Case& c : cases) {
        const std::optional<Expected>& expected = kCmw ? c.cmw : c.t6290;
        if (!expected)
            continue;
        SCOPED_TRACE(c.name);
        TesterStation station;
        // The script is changed before Create and Initialize, because the exchange begins with the
        // first operation.
        for (const auto& [message, reply] : c.replies)
            station.tester.script()[message] = reply;
        KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
        ASSERT_NE(control, nullptr);
        // An empty list of attributes must be accepted too; most cases rely on this to run with
        // the defaults.
        EXPECT_TRUE(Deliver(*control, c.base));
        std::vector<bool> results;
        for (const std::string& operation : c.operations)
            results.push_back(RunOperation(*control, operation));
        EXPECT_EQ(results, expected->results);
        // Compares the messages of all operations of the case together. A message that moved from
        // Configure to Initialize would therefore show as a changed order.
        EXPECT_EQ(station.tester.Messages(), expected->messages);
        EXPECT_EQ(station.DeviceInfo(), expected->deviceInfo);
        EXPECT_EQ(station.Errors(), expected->errors);
        // Each error line must carry the code 0. The round brackets make a vector of that many
        // zeros: one error line gives {0}, none gives an empty vector.
        EXPECT_EQ(station.log.ErrorCodes(), std::vector<int>(expected->errors.size(), 0));
    }
}

// The station is built with a port setting in place of its usual ones, and Initialize then leaves
// the handle at 0. That is no failure of Initialize, which still returns true; Configure is the
// operation that refuses.
TEST(SequenceControl, WithoutAHandleConfigureFailsAndNothingIsSent) {
    TesterStation station(ModelScript(), "RF_PORT_ID=RF1C");
    KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
    EXPECT_TRUE(control->Initialize());
    EXPECT_EQ(station.StateInSession()->m_EquipmentHandle, 0);
    // The address of the handle is not registered with the host services either, in contrast to a
    // station whose Initialize opened one.
    EXPECT_TRUE(station.log.services->GetInstrumentHandleAddresses().empty());
    // Drops what Initialize logged, so that the list below holds the lines of Configure alone.
    station.log.Clear();
    EXPECT_FALSE(control->Configure());
    // The order counts: first the complaint about the handle, then the status reset's own line
    // with an empty answer, since nothing was received.
    Lines expected{"Invalid GPIB handle", ConfigureError("")};
    // The T6290 asks for its identity at Configure: no answer names no tester.
    if (!kCmw)
        expected.push_back("Equipment Expected Welzek T6290");
    EXPECT_EQ(station.Errors(), expected);
    EXPECT_TRUE(station.tester.Messages().empty());
}

// All five algorithms are taken through every operation with the self-test on. Besides an unused
// tester this demands that the session's state is never created, so an operation that fetched it
// before looking at the mode would fail here.
TEST(SequenceControl, SelfTestOnTouchesNeitherTesterNorState) {
    TesterStation station;
    std::vector<KORA_Algorithm*> algorithms;
    for (const char* name : {cmw_t6290::kSequenceControlName, cmw_t6290::kInitName, cmw_t6290::kStartName,
                             cmw_t6290::kMeasureName, cmw_t6290::kStopName}) {
        algorithms.push_back(station.Create(name));
        ASSERT_NE(algorithms.back(), nullptr) << name;
    }
    // The mode is delivered to the sequence control alone, yet the other four algorithms are held
    // to it as well.
    ASSERT_TRUE(Deliver(*algorithms.front(), {{"TX_SELF_TEST_MODE", "ON"}}));
    const std::vector<std::pair<const char*, std::function<bool(KORA_Algorithm&)>>> operations = {
        {"Initialize", [](KORA_Algorithm& a) { return a.Initialize(); }},
        {"PreSequence", [](KORA_Algorithm& a) { return a.PreSequence(); }},
        {"Configure", [](KORA_Algorithm& a) { return a.Configure(); }},
        {"Execute", [](KORA_Algorithm& a) { return a.Execute(); }},
        {"Collect", [](KORA_Algorithm& a) { return a.Collect(); }},
        {"Process", [](KORA_Algorithm& a) { return a.Process(); }},
        {"Report", [](KORA_Algorithm& a) { return a.Report(); }},
        {"PostSequence", [](KORA_Algorithm& a) { return a.PostSequence(); }},
        {"ResetActions", [](KORA_Algorithm& a) { return a.ResetActions(); }},
        {"Shutdown", [](KORA_Algorithm& a) { return a.Shutdown(); }},
    };
    // The operation is the outer loop: all five algorithms run Initialize before the first of them
    // runs PreSequence, and so on down to Shutdown.
    for (const auto& [name, operation] : operations) {
        for (KORA_Algorithm* algorithm : algorithms)
            EXPECT_TRUE(operation(*algorithm)) << name;
    }
    EXPECT_TRUE(station.tester.Messages().empty());
    // A null pointer here means that no state was put into the session. The check would fail even
    // if a state existed with its handle at 0.
    EXPECT_EQ(station.StateInSession(), nullptr);
    EXPECT_TRUE(station.Errors().empty());
}

// Follows one handle through the life of a session: opened by the first Initialize, kept by the
// second, set to 0 by Shutdown, opened anew by the next Initialize.
TEST(SequenceControl, TheHandleIsOpenedOnceAndAgainAfterShutdown) {
    TesterStation station;
    KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
    ASSERT_TRUE(control->Initialize());
    // The pointer is used until the end of the test, so the state must outlive Shutdown at the
    // same address; Shutdown clears the handle in it and does not remove the state.
    cmw_t6290::AlgorithmState* state = station.StateInSession();
    ASSERT_NE(state, nullptr);
    const int handle = state->m_EquipmentHandle;
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(control->Initialize());
    EXPECT_EQ(state->m_EquipmentHandle, handle);
    // Exactly one entry after two Initialize calls: the host is given the address of the state's
    // own member, and the repeated call must not register it a second time.
    EXPECT_EQ(station.log.services->GetInstrumentHandleAddresses(),
              std::vector<int*>{&state->m_EquipmentHandle});

    // Empties the record of the two Initialize calls, so that the later check sees what Shutdown
    // sends, which is nothing.
    station.tester.TakeMessages();
    EXPECT_TRUE(control->Shutdown());
    EXPECT_EQ(state->m_EquipmentHandle, 0);
    EXPECT_TRUE(station.tester.TakeMessages().empty());
    EXPECT_TRUE(control->Shutdown());  // no handle: nothing to release

    ASSERT_TRUE(control->Initialize());
    EXPECT_NE(state->m_EquipmentHandle, 0);
    // A number different from the first shows that the tester was opened again and that the old
    // value was not put back.
    EXPECT_NE(state->m_EquipmentHandle, handle);
    EXPECT_TRUE(control->Shutdown());
}

// A self-test test after a test with the tester: the session's Shutdown runs
// on the later test's sequence control, whose Initialize never fetched the
// state, and must still release the handle the earlier one opened.
TEST(SequenceControl, ShutdownOfALaterSelfTestTestReleasesTheHandle) {
    TesterStation station;
    KORA_Algorithm* first = station.Create(cmw_t6290::kSequenceControlName);
    ASSERT_TRUE(first->Initialize());
    ASSERT_NE(station.StateInSession()->m_EquipmentHandle, 0);

    // A second object in the same station, so both work on one session and the handle opened by
    // the first is still in the state.
    KORA_Algorithm* second = station.Create(cmw_t6290::kSequenceControlName);
    ASSERT_TRUE(Deliver(*second, {{"TX_SELF_TEST_MODE", "ON"}}));
    EXPECT_TRUE(second->Initialize());
    // The mode goes back to OFF after Initialize has passed with it ON. Shutdown is thus this
    // object's first operation that deals with the tester, and it has to find the state by itself.
    ASSERT_TRUE(Deliver(*second, {{"TX_SELF_TEST_MODE", "OFF"}}));
    EXPECT_TRUE(second->Shutdown());
    EXPECT_EQ(station.StateInSession()->m_EquipmentHandle, 0);
}

// Execute sends the two blocks only if three conditions meet: trigger type Rx, sequence mode on
// and RX self-test off. Four rows leave at least one of them unmet and expect silence; the last
// meets all three.
TEST(SequenceControl, ExecuteStartsTheGeneratorListOfAnRxSequenceOnly) {
    // The models differ in where the generator is switched on. The T6290 does it at the end of the
    // first block; the CMW keeps it OFF there and opens the second block with STAT ON.
    const std::string firstBlock =
        std::string(":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST:INCR 'Dwell Time';:SOUR:GPRF:GEN:LIST:STAR 1;"
                    ":SOUR:GPRF:GEN:LIST:STOP 0;:SOUR:GPRF:GEN:STAT ") +
        (kCmw ? "OFF" : "ON") + ";*OPC?;:SYST:ERR?;";
    const std::string secondBlock = kCmw ? ":SOUR:GPRF:GEN:STAT ON;:SOUR:GPRF:GEN:LIST:ESIN;*OPC?;:SYST:ERR?;"
                                         : ":SOUR:GPRF:GEN:LIST:ESIN;*OPC?;:SYST:ERR?;";
    const struct {
        const char* trigger;
        const char* sequenceMode;
        const char* rxSelfTest;
        bool starts;
    } cases[] = {{"Tx", "TRUE", "OFF", false},
                 {"Tx", "FALSE", "OFF", false},
                 {"Rx", "FALSE", "OFF", false},
                 {"Rx", "TRUE", "ON", false},
                 {"Rx", "TRUE", "OFF", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.trigger) + " sequence mode " + c.sequenceMode + " RX self-test " + c.rxSelfTest);
        TesterStation station;
        // The script is keyed by the complete message, so both blocks need an entry. The answer
        // joins the 1 of *OPC? and the error query's "no error" with a semicolon.
        station.tester.script()[firstBlock] = "1;0,\"No error\"";
        station.tester.script()[secondBlock] = "1;0,\"No error\"";
        KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
        ASSERT_TRUE(Deliver(*control, {{"BASE_COMMON_TRIGGER_TYPE", c.trigger},
                                       {"ACTIVATE_SEQUENCE_MODE", c.sequenceMode},
                                       {"RX_SELF_TEST_MODE", c.rxSelfTest}}));
        ASSERT_TRUE(control->Initialize());
        station.tester.TakeMessages();
        // A value other than 0, so the check at the end shows that Execute clears the number even
        // in the rows where it sends nothing.
        station.StateInSession()->m_SegmentNumber = 4;
        EXPECT_TRUE(control->Execute());
        const std::vector<std::string> expected =
            c.starts ? std::vector<std::string>{firstBlock, secondBlock} : std::vector<std::string>();
        EXPECT_EQ(station.tester.TakeMessages(), expected);
        EXPECT_EQ(station.StateInSession()->m_SegmentNumber, 0);
    }
}

// The two counters follow different rules. The number is cleared by each operation listed except
// ResetActions, the total by Initialize and Configure alone, so it survives from Execute to
// Shutdown.
TEST(SequenceControl, EveryOperationButResetActionsClearsTheSegmentNumber) {
    TesterStation station;
    KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
    ASSERT_TRUE(control->Initialize());
    cmw_t6290::AlgorithmState& state = *station.StateInSession();
    struct Operation {
        const char* name;
        bool (KORA_Algorithm::*call)();
        bool clearsTotal;
        int numberAfter;
    };
    // The order is that of a run. Shutdown has to be last because it gives up the handle, without
    // which Configure would return false.
    const Operation operations[] = {
        {"Initialize", &KORA_Algorithm::Initialize, true, 0},
        {"Configure", &KORA_Algorithm::Configure, true, 0},
        {"Execute", &KORA_Algorithm::Execute, false, 0},
        {"Collect", &KORA_Algorithm::Collect, false, 0},
        {"Process", &KORA_Algorithm::Process, false, 0},
        {"Report", &KORA_Algorithm::Report, false, 0},
        {"ResetActions", &KORA_Algorithm::ResetActions, false, 7},
        {"Shutdown", &KORA_Algorithm::Shutdown, false, 0},
    };
    for (const Operation& operation : operations) {
        // Both values are set again before each call, so a clearing done by one operation cannot
        // hide that the next one does none. After Execute, for example, 7 and 9 must have become 0
        // and 9.
        state.m_SegmentNumber = 7;
        state.m_SegmentTotal = 9;
        EXPECT_TRUE((control->*operation.call)()) << operation.name;
        EXPECT_EQ(state.m_SegmentNumber, operation.numberAfter) << operation.name;
        EXPECT_EQ(state.m_SegmentTotal, operation.clearsTotal ? 0 : 9) << operation.name;
    }
}

TEST(SequenceControl, TheTesterFlagsOfTheStartOfARun) {
    TesterStation station;
    KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
    ASSERT_TRUE(control->Initialize());
    const cmw_t6290::AlgorithmState& state = *station.StateInSession();
    // Both find a switch unit; the T6290 counts as having the NR sub-6 option.
    EXPECT_TRUE(state.m_SwitchUnit);
    EXPECT_TRUE(state.m_OptionKM6000);
    // The T6290 sets no CMW option, package or firmware flag, so code that asks for one of them
    // takes the other branch. For the CMW these flags depend on the answers and are left unchecked
    // here.
    if (!kCmw) {
        for (bool flag : {state.m_OptionKM012, state.m_OptionKV110, state.m_OptionKV110A, state.m_OptionH110A,
                          state.m_OptionH110D, state.m_OptionH100H, state.m_PackageCMW_BASE,
                          state.m_OptionCMW_H1, state.m_Firmware38}) {
            EXPECT_FALSE(flag);
        }
    }
}

}  // namespace
