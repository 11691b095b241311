// kora-sim-falvo as a program: its options, its help text, and a run that a
// station in this process talks to over the port the program wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "falvo_client.h"
#include "kora_sim/falvo_program.h"
#include "kora_test/test_files.h"

// Tests the simulator's command line in two ways, by calling the option parser inside this process
// and by spawning the built executable. Parse serves the accepted options, while Start and Wait
// run the real program and reduce its end to one number. The last test joins both sides: the child
// writes its port to a file, a client here polls that file, connects and queries, and SIGTERM then
// ends the child before its transcript is read. A child from Start has to be handed to Wait once,
// or it stays behind as a zombie.
extern char** environ;

namespace {

using namespace kora::sim::falvo;
using namespace std::chrono_literals;

pid_t Start(const std::vector<std::string>& arguments, const std::string& output = {}) {
    // posix_spawn wants writable char pointers, so argv points into these copies. They must stay
    // alive and unmoved until the spawn call returns.
    std::vector<std::string> copies = arguments;
    std::string program = KORA_SIM_FALVO;
    std::vector<char*> argv{program.data()};
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Errors get a file of their own, so the help test can compare stdout byte for byte.
        posix_spawn_file_actions_addopen(&actions, 2, (output + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, so rc alone tells whether pid
    // was filled in.
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A normal exit gives its own code and a death by signal gives 128 plus the signal number.
    // SIGTERM is 15, so a child killed by it would give 143 and cannot be mistaken for a clean
    // exit of 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProgramOptions Parse(const std::vector<std::string>& arguments) {
    ProgramOptions options;
    std::string error;
    // EXPECT is needed here because the ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_TRUE(ParseProgramOptions(arguments, options, error)) << error;
    return options;
}

TEST(FalvoProgram, OptionsReachTheSimulator) {
    // The values -3.5 and -1 begin with a dash, so this also shows that an option takes the next
    // argument as its value whatever it starts with.
    const auto o = Parse({"--port", "24000", "--port-file", "p", "--model", "vornel-m8w", "--time-scale", "0.01",
                          "--transcript-dir", "d", "--run-for-ms", "5", "--first-token", "3", "--stored-string",
                          "s_24000", "--missing-waveform", "/user/x.iqvsg", "--ul-power", "-3.5", "--freq-error-hz",
                          "1234.7", "--run-ms", "40", "--phantom-holder", "--wedged-holder", "-1",
                          "--refuse-tokens", "--combined-module", "--no-mimo", "--upper-case-waveform",
                          "--run-never-ends", "--chunk-bytes", "4096", "--chunk-gap-ms", "2"});
    const Options& s = o.simulator;
    EXPECT_EQ(s.port, 24000);
    EXPECT_EQ(o.portFile, "p");
    EXPECT_EQ(s.model, Model::VornelM8W);
    EXPECT_DOUBLE_EQ(s.timeScale, 0.01);
    EXPECT_EQ(s.transcriptDir, "d");
    EXPECT_EQ(o.runForMs, 5u);
    EXPECT_EQ(s.firstTokenNumber, 3);
    EXPECT_EQ(s.storedStrings, std::vector<std::string>{"s_24000"});
    EXPECT_EQ(s.missingFiles, std::vector<std::string>{"/user/x.iqvsg"});
    EXPECT_EQ(s.ulPowerDbm, -3.5);
    EXPECT_DOUBLE_EQ(s.freqErrorHz, 1234.7);
    EXPECT_EQ(s.runMs, 40u);
    const Faults& f = s.faults;
    EXPECT_TRUE(f.phantomHolder && f.refuseTokens && f.combinedModule && f.noMimo && f.upperCaseWaveform &&
                f.runNeverEnds);
    EXPECT_EQ(f.wedgedHolder, -1);
    EXPECT_EQ(f.chunkBytes, 4096u);
    EXPECT_EQ(f.chunkGapMs, 2u);
}

TEST(FalvoProgram, FaultRulesNameTheirLinesConnectionsAndSegments) {
    // A rule may open with @connection and #occurrence, ended by a colon; the rest is the pattern
    // and keeps its own colons. "@2#3:ERR:ALL?" gives connection 2, occurrence 3 and pattern
    // "ERR:ALL?".
    const auto o = Parse({"--silent", "@2#3:ERR:ALL?", "--delay", "#2:VSG; WAVE:LOAD?=700", "--reply-delay-ms", "9",
                          "--reply", "@1:5G;FETC:SEGM1:SEM=0,1\\n2", "--reply", "OPT?=", "--cut-reply", "*IDN?=5",
                          "--drop-after", "@3:7", "--drop-after", "4", "--status", "2:ACLR:REL?=-12", "--status",
                          "*=5"});
    const Faults& f = o.simulator.faults;
    ASSERT_EQ(f.silence.size(), 1u);
    EXPECT_EQ(f.silence[0].connection, 2);
    EXPECT_EQ(f.silence[0].occurrence, 3);
    EXPECT_EQ(f.silence[0].pattern, "ERR:ALL?");
    ASSERT_EQ(f.delays.size(), 2u);
    EXPECT_EQ(f.delays[0].first.occurrence, 2);
    EXPECT_EQ(f.delays[0].first.pattern, "VSG; WAVE:LOAD?");
    EXPECT_EQ(f.delays[0].second, 700u);
    // --reply-delay-ms is stored as one more delay rule with the pattern "?", after the --delay
    // rule given before it.
    EXPECT_EQ(f.delays[1].first.pattern, "?");
    EXPECT_EQ(f.delays[1].second, 9u);
    ASSERT_EQ(f.replies.size(), 2u);
    EXPECT_EQ(f.replies[0].first.connection, 1);
    // The argument holds a backslash and an n, which the parser turns into a real newline.
    EXPECT_EQ(f.replies[0].second, "0,1\n2");
    EXPECT_EQ(f.replies[1].second, "");
    ASSERT_EQ(f.cutReplies.size(), 1u);
    EXPECT_EQ(f.cutReplies[0].second, 5u);
    // "@3:7" names connection 3, while a bare "4" is stored under connection 0.
    EXPECT_EQ(f.dropAfter, (std::vector<std::pair<int, std::uint64_t>>{{3, 7}, {0, 4}}));
    ASSERT_EQ(f.statuses.size(), 2u);
    EXPECT_EQ(f.statuses[0].segment, 2);
    EXPECT_EQ(f.statuses[0].query, "ACLR:REL?");
    EXPECT_EQ(f.statuses[0].status, -12);
    EXPECT_EQ(f.statuses[1].segment, 0);
    EXPECT_EQ(f.statuses[1].query, "*");

    // Each list must fail by itself and leave an error text. The cases include a port above 65535,
    // trailing text after a number, connection 0, a rule without a pattern and a missing "=value".
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--port"}, {"--port", "70000"}, {"--model", "falvo"}, {"--time-scale", "-1"},
             {"--time-scale", "1x"}, {"--silent", "@x:OPT?"}, {"--silent", "@0:OPT?"}, {"--silent", "#2"},
             {"--delay", "OPT?"}, {"--delay", "OPT?=soon"}, {"--reply", "OPT?=\\q"}, {"--drop-after", "0"},
             {"--status", "POW?"}, {"--status", "0:POW?=1"}, {"--wedged-holder", "0"}, {"--ul-power", "23dBm"}}) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(bad, options, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(FalvoProgram, HelpDocumentsEveryOption) {
    kora_test::ScratchFolder folder;
    const auto out = folder / "help.txt";
    EXPECT_EQ(Wait(Start({"--help"}, out.string())), 0);
    const std::string help = kora_test::ReadFileBytes(out);
    EXPECT_EQ(help, kProgramUsage);
    for (const char* option :
         {"--port", "--port-file", "--model", "--time-scale", "--transcript-dir", "--run-for-ms", "--first-token",
          "--stored-string", "--missing-waveform", "--ul-power", "--freq-error-hz", "--run-ms", "--phantom-holder",
          "--wedged-holder", "--refuse-tokens", "--silent", "--delay", "--reply-delay-ms", "--reply", "--cut-reply",
          "--drop-after", "--status", "--combined-module", "--no-mimo", "--upper-case-waveform",
          "--run-never-ends", "--chunk-bytes", "--chunk-gap-ms", "--help"}) {
        // The two spaces before and the one after make this a whole-word match, so "--port-file"
        // cannot stand in for a missing "--port".
        EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos) << option;
        // Each documented option is one the program takes.
        ProgramOptions options;
        std::string error;
        // The result is ignored because an option that needs a value fails here without one; only
        // the "unknown option" error counts.
        ParseProgramOptions({option}, options, error);
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << option;
    }
    EXPECT_EQ(Wait(Start({"--no-such-option"}, (folder / "bad.txt").string())), 2);
    EXPECT_EQ(Wait(Start({"--model", "x"}, (folder / "model.txt").string())), 2);
}

TEST(FalvoProgram, AStationTalksToTheProgramUntilItIsEnded) {
    kora_test::ScratchFolder folder;
    const auto portFile = folder / "port.txt";
    const auto transcripts = folder / "transcripts";
    std::filesystem::create_directories(transcripts);
    const pid_t pid = Start({"--port", "0", "--port-file", portFile.string(), "--model", "vornel-5g",
                             "--transcript-dir", transcripts.string(), "--time-scale", "0.001", "--phantom-holder",
                             "--run-for-ms", "60000"},
                            (folder / "out.txt").string());
    ASSERT_GT(pid, 0);
    std::string portText;
    // The file can be seen before it is fully written. Waiting for the final newline keeps stoi
    // from reading a cut number, such as 240 out of 24000.
    ASSERT_TRUE(falvo_test::Eventually([&] {
        portText = kora_test::ReadFileBytes(portFile);
        return !portText.empty() && portText.back() == '\n';
    }));
    const int port = std::stoi(portText);
    ASSERT_GT(port, 0);
    {
        falvo_test::Client station(static_cast<std::uint16_t>(port));
        ASSERT_TRUE(station.connected());
        EXPECT_EQ(station.Query("*IDN?"), IdentityOf(Model::Vornel5G));
        EXPECT_EQ(station.Query("TOK:NAME:MAP:REQ? \"VantorTools_Generic_Lock\""), "5");
        // The phantom holder has the token and never gives it back, so the request can only run
        // out and answer 0.
        EXPECT_EQ(station.Query("TOK:REQ:TIM 120; TOK5:REQ?", 10s), "0");  // 120 ms at this scale
    }
    // The inner scope has closed the client, and its log appears once the program has noticed.
    // Waiting for it puts the close before SIGTERM.
    ASSERT_TRUE(falvo_test::Eventually(
        [&] { return std::filesystem::exists(transcripts / "connection-1.log"); }));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(Wait(pid), 0);
    const std::string log = kora_test::ReadFileBytes(transcripts / "tester.log");
    EXPECT_NE(log.find("\t1\treply\t5\n"), std::string::npos) << log;
    // The log gives the wait as the station asked for it, not as the time scale shortened it.
    EXPECT_NE(log.find("token 5 refused after the wait of 120.000 s"), std::string::npos);
    EXPECT_NE(log.find("\t0\tevent\tstopped"), std::string::npos);
}

}  // namespace
