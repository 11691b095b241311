// The sequence control's tester check and status reset against the tester
// simulator in process (its profiles as they stand, and with other firmware
// and options): the whole exchange as the simulator's transcript shows it, and
// what the plug-in found.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "InstrumentPrograms.h"
#include "kora_sim/tester.h"
#include "tester_station.h"

namespace {

using namespace cmw_t6290_test;
namespace sim = kora::sim::tester;

// A row of the table for one simulated tester. The flags are compared as one text, so a flag too
// many fails as surely as a missing one.
struct Case {
    const char* name;
    bool cmw;  // the case of the CMW plug-in (else of the T6290 plug-in)
    // A function and not a finished profile: the tester is made afresh when its case runs, and a
    // lambda can alter a standard profile on the way.
    std::function<sim::TesterProfile()> profile;
    const char* transcript;  // null: not compared
    std::vector<std::string> deviceInfo;
    std::vector<std::string> errors;
    // The names of the flags set in the state, separated by blanks and in the fixed order in which
    // SetFlags writes them.
    const char* flags;
};

// Lines with ">" are sent to the tester and lines with "<" are its answers. The usage question is
// answered with -241, which counts as "no switch unit": it logs no error and leaves SWITCH out of
// the flags. The last pair comes from Configure, everything before it from Initialize.
const char* const kCmwTranscript =
    "> *OPT?\n"
    "< H110A,KM012,KM6000,KV110,KV110A\n"
    "> :CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;\n"
    "< -241,\"Hardware missing\"\n"
    "> *IDN?\n"
    "< Rohde&Schwarz,CMW,SIM100001,3.7.171\n"
    "> SYST:BASE:DEV:SUB?\n"
    "< 1,1\n"
    "> *CLS;:SYST:BASE:OPT:LIST? SWOP,VAL\n"
    "< \"KM012\",\"KM6000\",\"KV110\",\"KV110A\"\n"
    "> *CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'\n"
    "< \"V3.7.171\"\n"
    "> *CLS;:SYST:OPT:VERS? 'CMW_GPRF_Gen'\n"
    "< \"V3.7.171\"\n"
    "> *CLS;:SYST:OPT:VERS? 'CMW_BASE'\n"
    "< \"V3.7.171\"\n"
    "> *CLS;:SYST:BASE:OPT:LIST? HWOP\n"
    "< \"H110A\"\n"
    "> *CLS;:SYST:BASE:OPT:LIST? SWP\n"
    "< \"CMW_BASE\",\"CMW_GPRF_Gen\",\"CMW_NRSub6G_Meas\"\n"
    "> *CLS;*OPC?;:SYST:ERR?;\n"
    "< 1;0,\"No error\"\n"
    "> *CLS;*OPC?\n"
    "< 1\n";

// With CMW-H1 among the options two things change: the usage question for the switch unit is not
// sent at all, and the base software is asked for as CMW1xx_BASE. The hardware list is an empty
// quoted text here, and that is no error.
const char* const kCmwH1Transcript =
    "> *OPT?\n"
    "< CMW-H1,KM012,KM6000,KV110,KV110A\n"
    "> *IDN?\n"
    "< Rohde&Schwarz,CMW,SIM110001,3.7.171\n"
    "> SYST:BASE:DEV:SUB?\n"
    "< 1,1\n"
    "> *CLS;:SYST:BASE:OPT:LIST? SWOP,VAL\n"
    "< \"KM012\",\"KM6000\",\"KV110\",\"KV110A\"\n"
    "> *CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'\n"
    "< \"V3.7.171\"\n"
    "> *CLS;:SYST:OPT:VERS? 'CMW_GPRF_Gen'\n"
    "< \"V3.7.171\"\n"
    "> *CLS;:SYST:OPT:VERS? 'CMW1xx_BASE'\n"
    "< \"V3.7.171\"\n"
    "> *CLS;:SYST:BASE:OPT:LIST? HWOP\n"
    "< \"\"\n"
    "> *CLS;:SYST:BASE:OPT:LIST? SWP\n"
    "< \"CMW1xx_BASE\",\"CMW_GPRF_Gen\",\"CMW_NRSub6G_Meas\"\n"
    "> *CLS;*OPC?;:SYST:ERR?;\n"
    "< 1;0,\"No error\"\n"
    "> *CLS;*OPC?\n"
    "< 1\n";

// The first pair belongs to Initialize and the remaining three to Configure, where the status
// reset comes before the identity is asked for.
const char* const kT6290Transcript =
    "> *RST;*CLS;*OPC?;:SYST:ERR?;\n"
    "< 1;0,\"No error\"\n"
    "> *CLS;*OPC?\n"
    "< 1\n"
    "> *IDN?\n"
    "< Welzek,T6290,SIM200001,2.4.1\n"
    "> *CLS;*OPC?;:SYST:ERR?;\n"
    "< 1;0,\"No error\"\n";

const std::vector<std::string> kCmwInfo = {
    "DeviceInfo: Equipment: Rohde&Schwarz,CMW,SIM100001,3.7.171",
    "DeviceInfo: Equipment: KM600_5GNR_Sub6: \"V3.7.171\"",
    "DeviceInfo: Equipment: CMW_GPRF_Gen: \"V3.7.171\"",
    "DeviceInfo: Equipment: CMW_BASE: \"V3.7.171\"",
};

// Runs Initialize and Configure against each profile of the plug-in under test, then compares the
// log and the flags derived from the answers. The complete exchange is compared for the unmodified
// profiles only.
TEST(SimulatedTester, TheStartOfARunAgainstEachProfile) {
    // FW3.8 needs both a firmware and an option: 3.8.10 and 4.0.5 set it, 3.7.171 does not, and
    // 3.8.10 without KM6000 does not either. With 2.1.24 the log stops after the identity line,
    // although the option flags are the same as for 3.7.171.
    const Case cases[] = {
        {"cmw",
         true,
         sim::CmwProfile,
         kCmwTranscript,
         kCmwInfo,
         {},
         "KM012 KV110 KM6000 KV110A H110A CMW_BASE"},
        {"cmw-h1",
         true,
         sim::CmwH1Profile,
         kCmwH1Transcript,
         {"DeviceInfo: Equipment: Rohde&Schwarz,CMW,SIM110001,3.7.171",
          "DeviceInfo: Equipment: KM600_5GNR_Sub6: \"V3.7.171\"",
          "DeviceInfo: Equipment: CMW_GPRF_Gen: \"V3.7.171\"",
          "DeviceInfo: Equipment: CMW1xx_BASE: \"V3.7.171\""},
         {},
         "KM012 KV110 KM6000 KV110A CMW-H1"},
        {"cmw with a switch unit",
         true,
         [] {
             sim::TesterProfile profile = sim::CmwProfile();
             // The one difference from the plain CMW case, and it shows in the flags as SWITCH at
             // the end; the logged lines stay the same.
             profile.switchUnit = true;
             return profile;
         },
         nullptr,
         kCmwInfo,
         {},
         "KM012 KV110 KM6000 KV110A H110A CMW_BASE SWITCH"},
        {"cmw firmware 3.8.10",
         true,
         [] { return sim::CmwProfile().WithFirmware("3.8.10"); },
         nullptr,
         {"DeviceInfo: Equipment: Rohde&Schwarz,CMW,SIM100001,3.8.10",
          "DeviceInfo: Equipment: KM600_5GNR_Sub6: \"V3.8.10\"",
          "DeviceInfo: Equipment: CMW_GPRF_Gen: \"V3.8.10\"", "DeviceInfo: Equipment: CMW_BASE: \"V3.8.10\""},
         {},
         "KM012 KV110 KM6000 KV110A H110A CMW_BASE FW3.8"},
        {"cmw firmware 4.0.5 takes the firmware-3.8 command set",
         true,
         [] { return sim::CmwProfile().WithFirmware("4.0.5"); },
         nullptr,
         {"DeviceInfo: Equipment: Rohde&Schwarz,CMW,SIM100001,4.0.5",
          "DeviceInfo: Equipment: KM600_5GNR_Sub6: \"V4.0.5\"",
          "DeviceInfo: Equipment: CMW_GPRF_Gen: \"V4.0.5\"", "DeviceInfo: Equipment: CMW_BASE: \"V4.0.5\""},
         {},
         "KM012 KV110 KM6000 KV110A H110A CMW_BASE FW3.8"},
        {"cmw firmware 2.1.24: no component versions",
         true,
         [] { return sim::CmwProfile().WithFirmware("2.1.24"); },
         nullptr,
         {"DeviceInfo: Equipment: Rohde&Schwarz,CMW,SIM100001,2.1.24"},
         {},
         "KM012 KV110 KM6000 KV110A H110A CMW_BASE"},
        {"cmw without KM6000",
         true,
         [] { return sim::CmwProfile().WithFirmware("3.8.10").Without("KM6000"); },
         nullptr,
         {"DeviceInfo: Equipment: Rohde&Schwarz,CMW,SIM100001,3.8.10",
          "DeviceInfo: Equipment: KM600_5GNR_Sub6: <system option not present>",
          "DeviceInfo: Equipment: CMW_GPRF_Gen: \"V3.8.10\"", "DeviceInfo: Equipment: CMW_BASE: \"V3.8.10\""},
         {},
         "KM012 KV110 KV110A H110A CMW_BASE"},
        {"cmw without KM012 and its generator",
         true,
         [] { return sim::CmwProfile().Without("KM012").Without("H110A").Without("KV110A"); },
         nullptr,
         {kCmwInfo[0], kCmwInfo[1], kCmwInfo[2], kCmwInfo[3],
          "DeviceInfo: Equipment: 5GNR Sub6: ***WARNING*** KV110A(WaveformLib) is not available."},
         {"CMW500 Required Components are missing: KM012(MELM) H110A , H110D or H100H (BBGenerator)"},
         "KV110 KM6000 CMW_BASE"},
        {"t6290",
         false,
         sim::T6290Profile,
         kT6290Transcript,
         {"DeviceInfo: Equipment: Welzek,T6290,SIM200001,2.4.1"},
         {},
         "KM6000 SWITCH"},
    };
    for (const Case& c : cases) {
        if (c.cmw != kCmw)
            continue;
        SCOPED_TRACE(c.name);
        HostStation station;
        // The simulator has to be registered under the station's resource name before Initialize,
        // which opens the handle. It is declared after the station and is therefore destroyed
        // first.
        sim::InProcessTester tester(std::make_shared<sim::TesterModel>(c.profile()), kTesterResource);
        ASSERT_TRUE(tester.registered());
        KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->Initialize());
        EXPECT_TRUE(control->Configure());
        if (c.transcript != nullptr) {
            EXPECT_EQ(tester.Model().TranscriptText(), c.transcript);
        }
        EXPECT_EQ(station.DeviceInfo(), c.deviceInfo);
        EXPECT_EQ(station.Errors(), c.errors);
        EXPECT_EQ(SetFlags(*station.StateInSession()), c.flags);
        // The tester's error queue must be empty at the end. In the plain CMW case the -241 was
        // taken out by the error query in the same message, so it cannot turn up in a later
        // block's check.
        EXPECT_TRUE(tester.Model().PendingErrors().empty());
        EXPECT_TRUE(control->Shutdown());
    }
}

// Calls the shared programs directly on the state that Initialize has filled, to pin the exact
// text of each and what an error in the tester's queue does to the result.
TEST(SimulatedTester, TheResetAndErrorCheckOfTheProgramsPassAgainstIt) {
    HostStation station;
    sim::InProcessTester tester(
        std::make_shared<sim::TesterModel>(kCmw ? sim::CmwProfile() : sim::T6290Profile()), kTesterResource);
    KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
    ASSERT_TRUE(control->Initialize());
    cmw_t6290::AlgorithmState& state = *station.StateInSession();
    // Initialize has its own messages in the transcript; without this the comparison below would
    // have to repeat them for each model.
    tester.Model().ClearTranscript();
    // The last argument selects the full reset: true puts *RST in front, false sends the same
    // block from *CLS on.
    EXPECT_TRUE(cmw_t6290::InstrumentPrograms().SUB6_Reset(state, station.log.helper, true));
    EXPECT_TRUE(cmw_t6290::InstrumentPrograms().SUB6_Reset(state, station.log.helper, false));
    EXPECT_TRUE(cmw_t6290::InstrumentPrograms().SUB6_TE_Error_Check(state, station.log.helper));
    // A mistyped command leaves its error for the next block's check.
    tester.Model().PushError(-113, "Undefined header");
    // The check sends no *CLS, which would empty the queue before it is read. So the error put in
    // above is still there, comes back as "1;-113,..." and makes the result false, though the 1
    // reports completion.
    EXPECT_FALSE(cmw_t6290::InstrumentPrograms().SUB6_TE_Error_Check(state, station.log.helper));
    EXPECT_EQ(tester.Model().TranscriptText(),
              "> *RST;*CLS;*OPC?;:SYST:ERR?;\n< 1;0,\"No error\"\n"
              "> *CLS;*OPC?;:SYST:ERR?;\n< 1;0,\"No error\"\n"
              "> *OPC?;:SYST:ERR?;\n< 1;0,\"No error\"\n"
              "> *OPC?;:SYST:ERR?;\n< 1;-113,\"Undefined header\"\n");
    // The three passing calls must have logged nothing: the one line comes from the failed check.
    ASSERT_EQ(station.Errors().size(), 1u);
    // Tests how the line begins, up to the bracketed answer and the comma. What follows is left
    // open, so it can change without touching this test.
    EXPECT_EQ(station.Errors()[0].rfind(
                  std::string(kCmw ? "CMW" : "T6290D") + " Error [1;-113,\"Undefined header\"], ", 0),
              0u)
        << station.Errors()[0];
    EXPECT_TRUE(control->Shutdown());
}

}  // namespace
