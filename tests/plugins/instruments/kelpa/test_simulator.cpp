// The Kelpa I/O layer and the lists against the tester simulator's Kelpa
// profile: an analyzer list written by the plug-in, stored and loaded on the
// tester, run and fetched in text and binary form, and the fetch faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnswerNumbers.h"
#include "InstIo.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "KORA_Core_DLL.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "KelpaPrograms.h"
#include "KelpaState.h"
#include "kora/win32_time.h"
#include "kora_sim/tester.h"
#include "kora_sim/tester/kelpa.h"
#include "kora_test/decimal_comma_locale.h"
#include "kora_test/log_capture.h"

namespace {

namespace sim = kora::sim::tester;
using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

// Runs while the file's globals are set up, before the tests, so the library is chosen before a
// station opens a connection. A global cannot fail a test, so the result is kept and each
// SimStation checks it.
const bool kVisaLibraryChosen = ::setenv("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY, 1) == 0;
// The simulator registers under this name and the device's address string carries it too. The two
// must be equal for the connection to reach the simulator.
constexpr const char* kResource = "TCPIP0::kelpa-sim::inst0::INSTR";
// RunList uses the path twice, to store the list and to load it, so both commands must name the
// same file.
constexpr const char* kAnalyzerFile = "C:\\NVARB\\KORA_Analyzer.txt";

// A simulated tester with a session, a device and an open handle, ready for the io calls. Members
// are built in the order they are declared, which matters: the tester takes the model, and the
// device takes the address of the session. The handle is released in the destructor's body, while
// the device, session and log still exist.
struct SimStation {
    explicit SimStation(sim::TesterProfile profile = sim::KelpaKx3517cProfile())
        : model(std::make_shared<sim::TesterModel>(std::move(profile))),
          tester(model, kResource),
          device(&session, "KORA_DEVICE_Danvik_Kelpa", std::string("VISA=") + kResource, "SN1",
                 "20260101_000000") {
        EXPECT_TRUE(kVisaLibraryChosen);
        EXPECT_TRUE(tester.registered());
        clock.SetWaitsAdvance(true);
        session.SetLogServices(log.services);
        KORA_RepositoryManager::getRepositoryObject(&session)->put(
            KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True", -1);
        // The io calls take no handle argument, so the handle is placed in the shared instrument
        // before a test uses them.
        handle = Manager::Handle_Get(&device, log.get());
        kelpa::Instrument().SetHandle(handle);
    }
    // The instrument's handle and the binary flag live outside the station. They are put back here
    // so that the next station starts without a stale handle and reads text.
    ~SimStation() {
        Manager::Handle_Release(&handle, &device, log.get());
        kelpa::Instrument().SetHandle(0);
        kelpa::io::SetBinaryFormat(false);
    }
    // A copy would release the same handle a second time, and its device would still point at the
    // first station's session.
    SimStation(const SimStation&) = delete;
    SimStation& operator=(const SimStation&) = delete;

    // Two acquisitions of a power and a modulation analysis each, uploaded,
    // loaded and run.
    void RunList() {
        // The list is shared between runs. It is cut back to one acquisition first, and the loop
        // then sets number 1 again and adds number 2.
        auto& list = kelpa::AnalyzerList();
        list.SetNumAcquisitions(1);
        for (std::uint32_t n = 1; n <= 2; ++n) {
            kelpa::AcquisitionRequest request;
            request.number = n;
            request.totalTime = 5;
            request.radioStandard = "NR5G";
            request.radioBand = "NONE";
            request.frequency = 3550290000;
            request.peakPower = 30;
            request.multiportInputPath = "RFIO1";
            request.integrationType = "NORMal";
            list.ConfigureAcquisition(request);
            // One analysis carries both bits. The expected power is 21 for the first acquisition
            // and 22 for the second, so results stored under the wrong number would show.
            list.SetAnalysis(n, 1, 0.05, 0.4, kelpa::kBitPower | kelpa::kBitModulation, 20.0 + n);
        }
        const std::string text = list.Sequence();
        // The text goes out as an IEEE 488.2 block: a hash, the number of length digits, the
        // length, then the data. A text of 512 bytes is announced as #3512. The length counts the
        // bytes of the text, not the newline that ends the command.
        const std::string length = std::to_string(text.size());
        kelpa::io::Write(std::string("MEM:DATA '") + kAnalyzerFile + "',#" + std::to_string(length.size()) +
                         length + text + "\n");
        kelpa::io::Write(std::string("MMEM:LOAD:SEQ:ALIST '") + kAnalyzerFile + "'\n");
        kelpa::io::Write("INIT\n");
        // An empty error list shows that the tester took the upload, the load and the start.
        EXPECT_TRUE(kelpa::io::SystemErrorList().empty());
    }

    kora::win32::ManualClock clock;
    std::shared_ptr<sim::TesterModel> model;
    sim::InProcessTester tester;
    kora_test::LogCapture log;
    KORA_Session session;
    KORA_Device device;
    int handle = 0;
};

// Checks the results of the list that RunList builds, whichever format they were fetched in.
void ExpectPowers(const kelpa::AnalyzerResults& store) {
    for (std::uint32_t n = 1; n <= 2; ++n) {
        // Starts at a value the results should not have, so that the 0 below proves the flags were
        // filled in.
        std::int32_t flags = -5;
        double average = 0, minimum = 0, maximum = 0;
        ASSERT_TRUE(store.GetPowerStatistics(n, flags, average, minimum, maximum)) << n;
        EXPECT_EQ(flags, 0);
        // A tolerance of 0.5 keeps the ranges around 21 and 22 apart, so swapped acquisitions
        // fail.
        EXPECT_NEAR(average, 20.0 + n, 0.5) << n;  // near the expected power
        std::array<double, 15> modulation{};
        ASSERT_TRUE(store.GetModulationStatistics(n, flags, modulation));
        EXPECT_GT(modulation[0], 0.0);
        EXPECT_LT(modulation[0], 5.0);  // a small EVM
    }
}

TEST(KelpaSimulator, AListWrittenByThePluginRunsAndFetchesAsTextAndAsReals) {
    SimStation station;
    // The identity check comes first because CurrentIdentity is read from what it found.
    EXPECT_TRUE(kelpa::io::IdentityCheck());
    EXPECT_TRUE(kelpa::io::CurrentIdentity().verloMpad);
    EXPECT_TRUE(kelpa::io::CurrentIdentity().firmwareOk);

    station.RunList();
    double seconds = 0;
    ASSERT_TRUE(kelpa::io::FetchListSequence(10000, 20, seconds));
    ExpectPowers(kelpa::AnalyzerList().m_Results);

    // The tester and the plug-in must change format together. The command makes the tester send
    // 64-bit reals with the byte order swapped, and the flag below makes the fetch read them so.
    // With only one of the two changed, the answers could not be read.
    kelpa::io::Write("FORM REAL,64;FORM:BORD SWAP\n");
    kelpa::io::SetBinaryFormat(true);
    station.RunList();
    ASSERT_TRUE(kelpa::io::FetchListSequence(10000, 20, seconds));
    ExpectPowers(kelpa::AnalyzerList().m_Results);
}

TEST(KelpaSimulator, AListThatNeverEndsIsCleared) {
    SimStation station;
    // Set before the run, since the INIT in RunList is what starts it.
    station.model->NeverCompleteRuns(1);
    station.RunList();
    double seconds = 0;
    EXPECT_FALSE(kelpa::io::FetchListSequence(1000, 20, seconds));
}

TEST(KelpaSimulator, BlockAndCountFaultsFailTheFetch) {
    using Kind = sim::KelpaBlockFault::Kind;
    for (const Kind kind : {Kind::NoHash, Kind::NotDigit, Kind::OneByte, Kind::TruncatedHeader,
                            Kind::OversizeLength, Kind::ShortData, Kind::RaggedLength}) {
        sim::TesterProfile profile = sim::KelpaKx3517cProfile();
        // The fault belongs to the profile, and the station builds its model from the profile, so
        // each kind needs a new profile and a new station.
        sim::KelpaSetupOf(profile).blockFault.kind = kind;
        SimStation station(profile);
        // These faults damage the block around binary data, so the loop runs in the binary format
        // only.
        kelpa::io::Write("FORM REAL,64;FORM:BORD SWAP\n");
        kelpa::io::SetBinaryFormat(true);
        station.RunList();
        double seconds = 0;
        // Starts as true so that only a real failure clears it. A fetch may fail by returning
        // false or by throwing BlockError, and both count.
        bool fetched = true;
        try {
            fetched = kelpa::io::FetchListSequence(10000, 1, seconds);
        } catch (const kelpa::io::BlockError&) {
            fetched = false;
        }
        EXPECT_FALSE(fetched) << static_cast<int>(kind);
    }
    using Count = sim::KelpaCountFault::Kind;
    for (const Count kind :
         {Count::Acquisitions, Count::Analyses, Count::Values, Count::Truncate, Count::Extra}) {
        // Each count fault is tried in both formats. The station's destructor sets the flag back
        // to text, so the next text pass does not inherit the binary one.
        for (const bool binary : {false, true}) {
            sim::TesterProfile profile = sim::KelpaKx3517cProfile();
            sim::KelpaSetupOf(profile).countFault.kind = kind;
            // A truncated answer uses a delta of 5, the other kinds 1000.
            sim::KelpaSetupOf(profile).countFault.delta = kind == Count::Truncate ? 5 : 1000;
            SimStation station(profile);
            if (binary) {
                kelpa::io::Write("FORM REAL,64;FORM:BORD SWAP\n");
                kelpa::io::SetBinaryFormat(true);
            }
            station.RunList();
            double seconds = 0;
            // Nothing is caught here: a wrong count has to come back as false, and an exception
            // would fail the test.
            EXPECT_FALSE(kelpa::io::FetchListSequence(10000, 1, seconds)) << static_cast<int>(kind) << binary;
        }
    }
}

}  // namespace

namespace {

// The preset and alignment programs, with the instrument context prepared
// from the simulator's identity.
struct Alignment {
    const char* name;
    // A function rather than a profile, so each row builds its own copy when its turn comes and
    // can change it freely.
    std::function<sim::TesterProfile()> profile;
    long seconds;
    // The temperatures at the last alignment and at present. The check compares their difference:
    // 30 and 34 give the 4.0C in the message.
    double then, now;
    bool drifts;
    int polls;           // alignmentPolls or calibrationPolls
    const char* prefix;  // null: nothing logged
    // True where the alignment does not finish, in which case the text must contain "(not
    // finished)".
    bool bounded;
};

TEST(KelpaSimulator, TheAlignmentCheckAgainstEachModelsLimits) {
    const int never = sim::kEveryTime;
    // The same 30000 s, or 8h20m, is over the 8h limit of the KX2861A but under the 24h limit of
    // the Tarso, which needs 90000 s, or 25h, to pass it. The row with 4 degrees keeps the time at
    // 100 s, so only the temperature can set off the alignment.
    const Alignment cases[] = {
        {"KX2861A 30000 s", sim::KelpaKx2861aProfile, 30000, 30, 30, false, 1,
         "Time since last alignment = 8h20m00s > 8h limit [", false},
        {"Tarso 30000 s", sim::KelpaKx3520aProfile, 30000, 30, 30, false, 2, nullptr, false},
        {"Tarso 90000 s", sim::KelpaKx3520aProfile, 90000, 30, 30, false, 2,
         "Time since last alignment = 25h00m00s > 24h limit [", false},
        {"KX3517C 4 degrees", sim::KelpaKx3517cProfile, 100, 30, 34, false, 1,
         "Temperature difference since last alignment = 4.0C > 3.0C limit [", false},
        {"KX3517C drifting, never done", sim::KelpaKx3517cProfile, 30000, 30, 30, true, never, "Time since",
         true},
        {"Tarso calibration never done", sim::KelpaKx3520aProfile, 90000, 30, 30, false, never, "Time since",
         true},
    };
    for (const Alignment& c : cases) {
        SCOPED_TRACE(c.name);
        sim::TesterProfile profile = c.profile();
        sim::KelpaSetup& setup = sim::KelpaSetupOf(profile);
        setup.alignment = {c.seconds, c.then, c.now};
        setup.sourcePowerDrifts = c.drifts;
        // Both poll counts get the row's number, so a row need not say which of the two its model
        // goes through.
        setup.alignmentPolls = c.polls;
        setup.calibrationPolls = c.polls;
        SimStation station(profile);
        ASSERT_TRUE(kelpa::io::IdentityCheck());
        const std::string text = kelpa::CheckAlignment();
        if (c.prefix == nullptr) {
            EXPECT_EQ(text, "");
            // The checks below need a prefix: rfind must not be given a null pointer.
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the prefix. The limit and the rest of the message are left open.
        EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
        EXPECT_EQ(text.find("(not finished)") != std::string::npos, c.bounded) << text;
        // A done alignment: the next check finds nothing to do.
        if (!c.bounded) {
            EXPECT_EQ(kelpa::CheckAlignment(), "");
        }
    }
}

TEST(KelpaSimulator, ThePresetOfEachModel) {
    struct Case {
        std::function<sim::TesterProfile()> profile;
        // Handed to Preset. The one row with false is also the one that expects *RST.
        bool inhibit;
        std::vector<std::string> lines;  // the preset's commands after the device clear
    };
    // The three commands that each model's preset sends, in this order. The first one selects
    // binary reals.
    const std::string common[] = {"FORM REAL,64;FORM:BORD SWAP",
                                  ":SERV:TRIG:LSEQ:GMAS:TYP LOW;TIM 0.0002;:TRIG:LSEQ:VID:SLOP POS",
                                  "CORR:CSET:ALL:DEL"};
    const Case cases[] = {
        {sim::KelpaKx3517cProfile,
         true,
         {"*CLS", common[0], common[1], common[2], "LSEQ:MPAD:PORT:INP:MODE LIST", "*OPC?"}},
        {sim::KelpaKx2861aProfile,
         false,
         {"*CLS", "*RST", common[0], common[1], common[2], "LSEQ:POW:ATT 6", "*OPC?"}},
        {sim::KelpaKx3520aProfile, true, {"*CLS", common[0], common[1], common[2], "*OPC?"}},
    };
    for (const Case& c : cases) {
        SimStation station(c.profile());
        ASSERT_TRUE(kelpa::io::IdentityCheck());
        // Drops the identity queries, so the transcript holds the preset alone.
        station.model->ClearTranscript();
        EXPECT_TRUE(kelpa::Preset(c.inhibit));
        // The preset sends FORM REAL,64, so the plug-in's own flag has to be on afterwards as
        // well.
        EXPECT_TRUE(kelpa::io::BinaryFormat());
        std::string expected;
        for (const std::string& line : c.lines)
            expected += "> " + line + "\n";
        // Each row ends with *OPC?, whose answer 1 is the only line the tester sends back.
        // Comparing the whole transcript fixes the order and rules out extra commands.
        expected += "< 1\n";
        EXPECT_EQ(station.model->TranscriptText(), expected);
    }
}

}  // namespace

namespace {

TEST(KelpaPrograms, TextsFromTheConfigurationThatCouldChangeACommandOrAPathAreRefused) {
    // Single spaces and dots inside a name are allowed; only the two dots of a parent folder are
    // refused.
    for (const char* good : {"RFIO1", "5GNR_DL_20MHZ_QAM64.wfm", "RF IN 2", "a.b"})
        EXPECT_TRUE(kelpa::SafeInstrumentText(good)) << good;
    // Such texts end up inside commands and paths. A quote would end a quoted argument, a
    // semicolon begins another command, and a newline ends the message. Slashes, backslashes and a
    // drive letter would lead to another folder. Empty text, tabs and the delete character are
    // refused too.
    for (const char* bad : {"", "..", "..\\evil.wfm", "dir/x.wfm", "C:\\NVARB\\x", "x'", "x\"", "RFIO1;*RST",
                            "a\nb", "a\tb", "\x7f"})
        EXPECT_FALSE(kelpa::SafeInstrumentText(bad)) << bad;
}

TEST(KelpaPrograms, ResetAndItsChecksAgainstTheSimulator) {
    SimStation station;
    // Switched on first so that the false after Reset proves that Reset turned it off.
    kelpa::io::SetBinaryFormat(true);
    station.model->ClearTranscript();
    EXPECT_TRUE(kelpa::Reset(*station.log.get()));
    EXPECT_FALSE(kelpa::io::BinaryFormat());
    // The reset and the clearing of errors go out as one message. *OPC? then waits for completion,
    // and the error queue is read last so that it covers the reset itself.
    EXPECT_EQ(station.model->TranscriptText(), "> *RST;*CLS\n> *OPC?\n< 1\n> SYST:ERR?\n< +0,\"No error\"\n");
    // A queued error fails the check and is logged with the caller and line.
    station.model->AddErrorAfter("*OPC?", -221);
    // CheckOpc sends *OPC? and then reads the error queue, so an error queued after *OPC? is seen
    // by the same call.
    EXPECT_FALSE(kelpa::CheckOpc(*station.log.get(), "Caller", 7));
    const auto errors = station.log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("SCPI Error [-221,", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("],Caller, 7 "), std::string::npos) << errors[0];
}

TEST(KelpaPrograms, ThePortTextIsUnknownWithoutAnIdentifier) {
    SimStation station;
    // The station's address string holds only its VISA entry, so there is no port to report.
    EXPECT_EQ(kelpa::GetRfPortText(&station.device, *station.log.get()), "UNKNOWN");
    // Entries in the address string are separated by a bar, and the port is taken from RF_PORT_ID.
    KORA_Device withPort(&station.session, "KORA_DEVICE_Danvik_Kelpa", "VISA=X|RF_PORT_ID=RFIO3", "SN1",
                         "20260101_000000");
    EXPECT_EQ(kelpa::GetRfPortText(&withPort, *station.log.get()), "RFIO3");
}

}  // namespace

namespace {

// A text answer the tester gives in place of its own.
void AnswerWith(sim::TesterModel& model, const std::string& pattern, const std::string& text) {
    sim::AnswerFault fault;
    fault.kind = sim::AnswerFault::Kind::Replace;
    fault.pattern = pattern;
    fault.text = text;
    fault.count = sim::kEveryTime;
    model.AddAnswerFault(fault);
}

TEST(KelpaIo, TextAnswersAreReadWholeInTheCLocale) {
    // Stays in force to the end of the test, so the queries below run under a locale that expects
    // a comma as the decimal sign.
    kora_test::DecimalCommaLocale comma;
    ASSERT_NE(comma.name(), nullptr) << "no locale with a decimal comma is installed";
    sim::TesterProfile profile = sim::KelpaKx3517cProfile();
    // 0.2 degrees since the last alignment: nothing to do. Read as 30 and 0
    // the difference would be 30 degrees.
    sim::KelpaSetupOf(profile).alignment = {100, 30.5, 30.7};
    SimStation station(profile);
    ASSERT_TRUE(kelpa::io::IdentityCheck());
    const kelpa::AlignmentState state = kelpa::AlignmentStateQuery();
    EXPECT_EQ(state.secondsSinceAlignment, 100);
    EXPECT_DOUBLE_EQ(state.temperatureThen, 30.5);
    EXPECT_DOUBLE_EQ(state.temperatureNow, 30.7);
    EXPECT_EQ(kelpa::CheckAlignment(), "");

    AnswerWith(*station.model, "PuschDmrsEvm", "1.25,0.5");
    std::vector<double> values;
    EXPECT_EQ(kelpa::io::QueryDoubles("FETC:LSEQ:ACQ1:AST:MEAS? RHO,\"PuschDmrsEvm\"", 2, values), 2u);
    EXPECT_EQ(values, (std::vector<double>{1.25, 0.5}));
    // The numbers end at a piece that is no number whole.
    AnswerWith(*station.model, "ULBWPSummary", "0,-9.5,12x,4");
    // Thirteen values are asked for and two are counted. 12x is not read as 12, and the 4 after it
    // is not moved up into its place. The places left over hold 9.91e37, the SCPI value for not a
    // number.
    EXPECT_EQ(kelpa::io::QueryDoubles("FETC:LSEQ:ACQ1:AST:MEAS? RHO,\"ULBWPSummary\"", 13, values), 2u);
    EXPECT_EQ(values[1], -9.5);
    EXPECT_EQ(values[2], 9.91e37);
}

TEST(KelpaMeasureCollect, AnInBandEmissionSummaryWithoutItsValuesIsNotMeasured) {
    // A full answer has 13 values. The second, -9.5, comes out as the worst margin 9.5, and the
    // third, 12, as its block. Eleven values or none make the whole summary unmeasured. NAN or
    // 9.91e37 in the third place costs only the block, and the values after it are still used.
    const struct {
        const char* answer;
        double worstMargin;
        std::uint16_t worstBlock;
    } cases[] = {
        {"0,-9.5,12,9.91e37,-31.2,-10.4,40,-33.5,8.5,17,-38.0,13.0,9.91e37", 9.5, 12},
        {"0,-9.5,12,9.91e37,-31.2,-10.4,40,-33.5,8.5,17,-38.0", -999.0, kora::instrument::kNoBlock},
        {"0,-9.5,NAN,9.91e37,-31.2,-10.4,40,-33.5,8.5,17,-38.0,13.0,9.91e37", 9.5,
         kora::instrument::kNoBlock},
        {"0,-9.5,9.91e37,9.91e37,-31.2,-10.4,40,-33.5,8.5,17,-38.0,13.0,9.91e37", 9.5,
         kora::instrument::kNoBlock},
        {"", -999.0, kora::instrument::kNoBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        SimStation station;
        ASSERT_TRUE(kelpa::io::IdentityCheck());
        AnswerWith(*station.model, "ULBWPSummary", c.answer);
        kelpa::State state;
        KORA_Algorithm_Vantor_SUB6_Inputs in{};
        in.m_MeasTxIbe = true;
        in.m_CarrierData[0].m_ULRBStart = 10;
        in.m_CarrierData[0].m_ULRBNumberOf = 20;
        KORA_Algorithm_Vantor_SUB6_Outputs_Equipment out{};
        ASSERT_TRUE(kelpa::Measure_Collect(state, *station.log.get(), nullptr, in, out, 1, 1, 1));
        EXPECT_EQ(out.m_IbeWorstMargin, c.worstMargin);
        EXPECT_EQ(out.m_IbeWorstRB, c.worstBlock);
        // The margin of -999 marks the rows where the whole summary was turned down.
        if (c.worstMargin == -999.0) {
            // A margin passes a lower limit of 0 only when it was measured.
            EXPECT_EQ(out.m_IbeGeneralMargin, -999.0);
            EXPECT_EQ(out.m_IbeIqImageMargin, -999.0);
            EXPECT_EQ(out.m_IbeCarrierLeakageMargin, -999.0);
            EXPECT_EQ(out.m_IbeGeneralRB, kora::instrument::kNoBlock);
            // An incomplete summary must also leave an error in the log, since Measure_Collect
            // itself still returns true.
            EXPECT_FALSE(station.log.Errors().empty());
        } else {
            // The sixth value, -10.4, gives the general margin 10.4, and the twelfth, 13.0, gives
            // the carrier leakage margin.
            EXPECT_DOUBLE_EQ(out.m_IbeGeneralMargin, 10.4);
            EXPECT_DOUBLE_EQ(out.m_IbeCarrierLeakageMargin, 13.0);
        }
    }
}

TEST(KelpaMeasureCollect, ATesterNotANumberInTheExtraResultSetsIsNotMeasured) {
    SimStation station;
    ASSERT_TRUE(kelpa::io::IdentityCheck());
    // Not a number stands in the ninth place, for the IQ image margin, and in the twelfth, for
    // carrier leakage, once in capitals and once in small letters. Each voids its own margin only.
    AnswerWith(*station.model, "ULBWPSummary",
               "0,-9.5,12,9.91e37,-31.2,-10.4,40,-33.5,NAN,17,-38.0,nan,9.91e37");
    AnswerWith(*station.model, "PuschDmrsEvm", "NAN,0.5");
    kelpa::State state;
    KORA_Algorithm_Vantor_SUB6_Inputs in{};
    in.m_MeasTxIbe = true;
    in.m_CarrierData[0].m_ULRBStart = 10;
    in.m_CarrierData[0].m_ULRBNumberOf = 20;
    KORA_Algorithm_Vantor_SUB6_Outputs_Equipment out{};
    ASSERT_TRUE(kelpa::Measure_Collect(state, *station.log.get(), nullptr, in, out, 1, 1, 1));
    EXPECT_EQ(out.m_IbeIqImageMargin, -999.0);
    EXPECT_EQ(out.m_IbeCarrierLeakageMargin, -999.0);
    EXPECT_DOUBLE_EQ(out.m_IbeGeneralMargin, 10.4);  // the others are measured
    // The two values stand or fall together: the answer has a good 0.5 in second place, yet both
    // come back as -999.
    EXPECT_EQ(kelpa::QueryDmrsEvm(*station.log.get(), 1), std::make_pair(-999.0, -999.0));
}

}  // namespace
