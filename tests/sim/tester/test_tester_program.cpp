// kora-sim-tester: its options (read in process into the model they make)
// and the program itself, started as a process on a free port.
#include <gtest/gtest.h>


#include "kora/instrument_endpoints.h"
#include "kora_test/child_program.h"
#include "kora_test/test_files.h"
#include "tester_fixture.h"

namespace {

using namespace tester_test;

// Each option list becomes a model through FromOptions, and queries sent straight to that model
// show which answers the options changed; no process or port takes part.
TEST(TesterOptions, ProfileOptionsChangeIdentityAndOptions) {
    const auto model = FromOptions({"--firmware", "4.0.5", "--model", "cmw-h1", "--without", "KV110A,KM012",
                                    "--idn", "Rohde&Schwarz,CMW500", "--serial", "S1", "--sub-instruments",
                                    "2", "--component", "CMW_GPRF_Gen=3.9.1"});
    // --without removes whole names only: KV110A goes, while KV110 stays in the *OPT? answer.
    EXPECT_EQ(model->Profile().name, "cmw-h1");
    EXPECT_EQ(Ask(*model, "*IDN?"), "Rohde&Schwarz,CMW500,S1,4.0.5");
    EXPECT_EQ(Ask(*model, "*OPT?"), "CMW-H1,KM6000,KV110");
    // A component without a version of its own reports the firmware version, here V4.0.5;
    // --component replaces it for the named one alone, so CMW_GPRF_Gen answers V3.9.1.
    EXPECT_EQ(Ask(*model, ":SYST:OPT:VERS? 'CMW_NRSub6G_Meas'"), "\"V4.0.5\"");
    EXPECT_EQ(Ask(*model, ":SYST:OPT:VERS? 'CMW_GPRF_Gen'"), "\"V3.9.1\"");
    EXPECT_EQ(Ask(*model, "SYST:BASE:DEV:SUB?"), "1,2");

    // The blank after the comma in --sw-options is dropped and the given order is kept. The empty
    // --hw-options leaves no hardware names, so *OPT? holds just the two software options.
    const auto lists = FromOptions({"--sw-options", "KM012, KV110A", "--hw-options", "", "--packages",
                                    "CMW_BASE", "--switch-unit", "on"});
    EXPECT_EQ(Ask(*lists, "*OPT?"), "KM012,KV110A");
    EXPECT_EQ(Ask(*lists, ":SYST:BASE:OPT:LIST? SWP"), "\"CMW_BASE\"");
    EXPECT_EQ(Ask(*lists, ":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;")[0], 'O');
}

// All these options act on one model, so the queries below depend on their order: a counted fault
// is used up by the first message it matches.
TEST(TesterOptions, FaultAndTimingOptionsReachTheModel) {
    const auto model = FromOptions({"--model",
                                    "t6290",
                                    "--duration-factor",
                                    "0",
                                    "--command-delay-ms",
                                    "1",
                                    "--answer-delay-ms",
                                    "2",
                                    "--delay",
                                    "DMOD=30",
                                    "--error-after",
                                    "SEGM1:SET|-222",
                                    "--silence",
                                    "*IDN?|*",
                                    "--answer",
                                    "OPC|0|1",
                                    "--value",
                                    "1,ACLR:AVER,5,20",
                                    "--reliability",
                                    "*,0,3",
                                    "--never-complete",
                                    "1"});
    // The 31 ms are the general command delay of 1 plus the 30 set for DMOD. The answer delay of 2
    // is not in the sum, since a setting has no reply.
    EXPECT_EQ(model->Handle(":CONF:NRS:MEAS:MEV:DMOD FDD").delayMs, 31u);
    // Two faults meet in this one reply: *OPC? gives the replaced answer 0, and the error queued
    // after SEGM1:SET follows it.
    EXPECT_EQ(Ask(*model, SegmentBlock(Form::T6290, 1)), "0;-222,\"Data out of range\"");
    // Asked twice because the count "*" must not run out after the first silent query.
    EXPECT_EQ(Ask(*model, "*IDN?"), "<none>");
    EXPECT_EQ(Ask(*model, "*IDN?"), "<none>");
    // --never-complete 1 holds only the first armed run in RUN. The second arming below completes,
    // which is why the results are fetched after it.
    Ask(*model, ArmBlock(1));
    EXPECT_EQ(Ask(*model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;").substr(0, 3), "RUN");
    Ask(*model, ArmBlock(1));
    const std::vector<double> aclr = Numbers(Ask(*model, FetchQuery(1, "ACLR:AVER")));
    // The forced reliability 3 stands at index 1 of the reply, and the forced 20 at index 5, the
    // index named in --value.
    EXPECT_EQ(aclr[1], 3);
    EXPECT_EQ(aclr[5], 20);

    const auto shortened =
        FromOptions({"--short", "SYST:ERR|1", "--garble", "IDN|*", "--unterminated", "OPC"});
    // Handle is called directly here because the missing terminator is a flag of its result and
    // not part of the text compared below.
    EXPECT_FALSE(shortened->Handle("*OPC?").terminated);
    // --short keeps one item of the error reply, so 0,"No error" shrinks to 0 while the *OPC? part
    // stays whole.
    EXPECT_EQ(Ask(*shortened, "*OPC?;:SYST:ERR?"), "1;0");
    // Garbling swaps upper and lower case, turning Rohde into rOHDE.
    EXPECT_EQ(Ask(*shortened, "*IDN?").substr(0, 5), "rOHDE");
    const auto dropping = FromOptions({"--drop-after-segment", "1"});
    EXPECT_TRUE(dropping->Handle(SegmentBlock(Form::Cmw, 1)).dropConnection);
}

// Each row must make ParseTesterOptions return false and also leave a message. The rows cover
// unknown names, missing values, numbers out of range such as port 70000, words in place of
// numbers, and lists with too few parts.
TEST(TesterOptions, BadOptionsAreRefusedWithAReason) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--model", "cmw500"},
                                               {"--port", "70000"},
                                               {"--port"},
                                               {"--no-such-option", "1"},
                                               {"--switch-unit", "yes"},
                                               {"--error-after", "X"},
                                               {"--error-after", "X|code"},
                                               {"--value", "1,ACLR:AVER,5"},
                                               {"--value", "-1,*,*,1"},
                                               {"--short", "X|many"},
                                               {"--never-complete", "sometimes"},
                                               {"--duration-factor", "-1"},
                                               {"--delay", "INIT"},
                                               {"--sub-instruments", "0"},
                                               {"--component", "=1"},
                                               {"--idn", "only"}}) {
        // Fresh for every row, so a reason left by an earlier row cannot satisfy the check on the
        // error text.
        TesterOptions options;
        std::string error;
        EXPECT_FALSE(ParseTesterOptions(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

// --- the program --------------------------------------------------------------

int RunToEnd(const std::vector<std::string>& arguments, const std::string& output) {
    return kora_test::WaitProgram(
        kora_test::StartProgram(KORA_SIM_TESTER, arguments, output, kora_test::ErrorOutput::Discarded));
}

TEST(TesterProgram, HelpDocumentsEveryOption) {
    kora_test::ScratchFolder folder;
    const auto out = folder / "help.txt";
    EXPECT_EQ(RunToEnd({"--help"}, out.string()), 0);
    const std::string help = kora_test::ReadFileBytes(out);
    // The list is kept by hand: an option added to the program is covered only once it is named
    // here too.
    for (const char* option : {"--model",
                               "--port",
                               "--port-file",
                               "--transcript",
                               "--run-for-ms",
                               "--help",
                               "--firmware",
                               "--component",
                               "--idn",
                               "--serial",
                               "--hw-options",
                               "--sw-options",
                               "--packages",
                               "--without",
                               "--switch-unit",
                               "--sub-instruments",
                               "--duration-factor",
                               "--command-delay-ms",
                               "--answer-delay-ms",
                               "--delay",
                               "--error-after",
                               "--silence",
                               "--garble",
                               "--short",
                               "--answer",
                               "--unterminated",
                               "--drop-after-segment",
                               "--never-complete",
                               "--value",
                               "--reliability"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    for (const char* model : {"cmw", "cmw-h1", "t6290"})
        EXPECT_NE(help.find(model), std::string::npos) << model;
    // Refused arguments end the program with 2, where --help ends with 0. Both calls may share
    // bad.txt because its content is not read.
    EXPECT_EQ(RunToEnd({"--no-such-option", "1"}, (folder / "bad.txt").string()), 2);
    EXPECT_EQ(RunToEnd({"--model", "cmw500"}, (folder / "bad.txt").string()), 2);
}

TEST(TesterProgram, AClientTalksToTheProgramOnItsPort) {
    kora_test::ScratchFolder folder;
    const auto transcript = folder / "transcript.txt";
    TesterProcess process;
    std::string error;
    // ASSERT, because without a started process there is no port to connect to. On failure the
    // reason from Start is printed.
    ASSERT_TRUE(process.Start(
        KORA_SIM_TESTER, {"--model", "t6290", "--transcript", transcript.string(), "--duration-factor", "0"},
        &error))
        << error;
    auto link = kora::instruments::OpenSocketLink("127.0.0.1", process.Port(), 5000);
    ASSERT_NE(link, nullptr);
    char buffer[256];
    ASSERT_TRUE(link->Write("*IDN?\n", true));
    auto read = link->Read(buffer, sizeof buffer, '\n', 5000);
    // The string is built from the count of bytes read, so it needs no terminating null in the
    // buffer. The newline is part of what Read returns.
    EXPECT_EQ(std::string(buffer, read.count), "Welzek,T6290,SIM200001,2.4.1\n");
    ASSERT_TRUE(link->Write("*RST;*CLS;*OPC?;:SYST:ERR?;\n", true));
    read = link->Read(buffer, sizeof buffer, '\n', 5000);
    EXPECT_EQ(std::string(buffer, read.count), std::string(kBlockPasses) + "\n");
    // The link is closed and the process stopped before the transcript is read, so the text
    // compared is the finished file of a program that ended with 0.
    link.reset();
    EXPECT_EQ(process.Stop(), 0);
    const std::string text = kora_test::ReadFileBytes(transcript);
    // In the transcript ">" marks a message received and "<" its reply on the next line.
    EXPECT_NE(text.find("> *IDN?\n< Welzek,T6290,SIM200001,2.4.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("> *RST;*CLS;*OPC?;:SYST:ERR?;\n< 1;0,\"No error\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# connection 1 opened\n"), std::string::npos) << text;
}

}  // namespace
