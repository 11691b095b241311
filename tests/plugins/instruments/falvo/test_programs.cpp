// The test programs: generator set-up, frequency-offset compute, segment
// definition and result collection.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AnswerNumbers.h"
#include "FalvoPrograms.h"
#include "FalvoTester.h"
#include "FalvoUtility.h"
#include "falvo_station.h"
#include "kora_sim/falvo_simulator.h"
#include "raw_server.h"

namespace {

using falvo_test::Answer;
using falvo_test::ConfigFor;
using falvo_test::RawServer;
using falvo_test::Station;

// The bandwidth is passed in kHz, so 100000 picks the bw100 file and 50000 the bw50 file.
TEST(FalvoWaveforms, OneFilePerBandwidthAndTheTwentyMegahertzOneOtherwise) {
    EXPECT_STREQ(falvo::Waveform_NameForBandwidth(100000),
                 "nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg");
    EXPECT_STREQ(falvo::Waveform_NameForBandwidth(50000),
                 "nr5g_ul_fs240p0_1cc_mu1_bw50_64qam_tfpc0_rbo0_rbd132.iqvsg");
    // The fallback is not the nearest size: 70000 lies between the two special cases and still
    // gets the 20 MHz file, as do 5000 and the exact 20000.
    for (int other : {25000, 15000, 20000, 5000, 70000})
        EXPECT_STREQ(falvo::Waveform_NameForBandwidth(other),
                     "nr5g_ul_fs240p0_mu1_bw020_64qam_cid0_nid0_rb051_1ms.iqvsg")
            << other;
}

// The first three rows take the level from the handset power, and the margin above it is not
// constant: 23 gives 32 (9 more), -20 gives -5 (15 more) and 45 gives 50 (5 more). The other rows
// take it from the test plan. There 20 + 8 = 28 comes through for both waveform types, while 20 +
// 15 = 35 is cut to 32 for type 2 and to 30 for type 3.
TEST(FalvoReferenceLevel, FromTheHandsetPowerOrTheTestPlan) {
    struct Case {
        bool plan;
        double ul, max, ref, headroom;
        int ofdm;
        double level;
    };
    const Case cases[] = {
        {false, 23, 26, 0, 0, 2, 32}, {false, -20, 26, 0, 0, 2, -5}, {false, 45, 45, 0, 0, 2, 50},
        {true, 0, 0, 20, 15, 2, 32},  {true, 0, 0, 20, 15, 3, 30},   {true, 0, 0, 20, 8, 2, 28},
        {true, 0, 0, 20, 8, 3, 28},
    };
    for (const Case& c : cases) {
        // A new utility and new inputs for each row, so that no switch or power of an earlier case
        // reaches the next one.
        falvo::Utility utility;
        utility.m_UseTestPlanReferenceLevel = c.plan;
        auto inputs = std::make_unique<KORA_Algorithm_Vantor_SUB6_Inputs>();
        inputs->m_ULPower = c.ul;
        inputs->m_ULPowerMax = c.max;
        inputs->m_ULPowerRefLevel = c.ref;
        inputs->m_ULPowerRefHeadroom = c.headroom;
        inputs->m_CarrierData[0].m_OfdmType = static_cast<NR5G_UL_WAVEFORM>(c.ofdm);
        EXPECT_DOUBLE_EQ(falvo::ReferenceLevel_Presequence(utility, *inputs), c.level)
            << c.ul << " " << c.ref;
    }
}

// A station on the simulator with its tester identified and its bookkeeping reset.
struct Simulated {
    // The simulator is started inside the initializer of the station, because the station's
    // configuration needs the port, which is read after Start. The checks in the constructor are
    // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot be used
    // in a constructor.
    explicit Simulated(kora::sim::falvo::Options options = {}, const std::string& more = "")
        : simulator(Scaled(std::move(options))), station(ConfigFor(Started(simulator), more)) {
        EXPECT_TRUE(station.Connect()) << station.log.Text();
        station.Utility().Segments_Reset();
        station.Utility().m_TesterType = falvo::kTesterSupported;
        // These carrier values are what the expected texts below are built from: 3500 MHz appears
        // as 3500000000, and 100 MHz with 273 blocks selects the bw100 rb273 waveform. A test that
        // needs another carrier changes the fields after construction.
        KORA_SUB6_CC_Data& first = station.Inputs().m_CarrierData[0];
        first.m_DLFrequencyMHz = 3500;
        first.m_ULFrequencyMHz = 3500;
        first.m_Bandwidth = NR5G_BW_100MHZ;
        first.m_ULRBNumberOf = 273;
    }
    // Applied to whatever options a test passes in, so a test sets its faults and need not think
    // of the time scale.
    static kora::sim::falvo::Options Scaled(kora::sim::falvo::Options options) {
        options.timeScale = 0.001;
        return options;
    }
    static std::uint16_t Started(kora::sim::falvo::FalvoSimulator& simulator) {
        EXPECT_TRUE(simulator.Start());
        return simulator.Port();
    }
    // The order of these two members matters: members are built in the order of declaration, so
    // the simulator exists before the station asks for its port, and it is destroyed after the
    // station.
    kora::sim::falvo::FalvoSimulator simulator;
    Station station;
};

// The simulated error of 1234.7 Hz is stored with its sign turned and its fraction cut off, giving
// -1234. In parts per billion of 3500 MHz that is -1234 * 1000 / 3500 = -352.57, cut towards zero
// to -352.
TEST(FalvoPresequence, TheOffsetInHertzAndPartsPerBillion) {
    kora::sim::falvo::Options options;
    options.freqErrorHz = 1234.7;
    Simulated s(options);
    // Without this switch the pre-sequence skips the offset computation, as the test
    // WithoutTheLegacySwitchOnlyTheResetRuns shows.
    s.station.Inputs().m_ForceLegacyFreqAdjust = true;
    s.station.Internals().m_ULFrequencyMHz = 3500;
    EXPECT_TRUE(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Init_Presequence(
        s.station.Utility(), &s.station.log.helper, &s.station.device, s.station.Inputs(),
        s.station.Internals()))
        << s.station.log.Text();
    EXPECT_EQ(s.station.Internals().m_RxFreqErrorHz, -1234);
    EXPECT_EQ(s.station.Internals().m_RxFreqError, -352);
    EXPECT_TRUE(
        s.station.log.Contains("Equip: bAction_FreqOffset_Compute: [computed value= -1234 Hz : -352 ppb]"));
    const std::vector<std::string> sent = s.station.SentCommands();
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                           [](const std::string& c) {
                               return c.find("CONF:ACLR:SEM:TYPE WIDE;") != std::string::npos;
                           }),
              sent.end());
    // The whole line is compared, so the order of its pieces counts as well: capture settings,
    // level, frequency and trigger come before INIT, and the error query comes last to report on
    // everything before it.
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        "VSA;SRAT 240e6;CAPT:TIME 0.003;RLEV 32;FREQ 3500000000;TRIG:SOUR IMM;TRIG:OFFS:time "
                        "-0.00001;INIT;*WAI;ERR:ALL?"),
              sent.end());
    for (const std::string& error : s.station.log.Errors())
        ADD_FAILURE() << error;
}

// A reference of zero would be a division by zero in the step from Hz to parts per billion. The
// offset in Hz is still stored, the parts per billion become 0, one error is logged and the call
// nevertheless succeeds.
TEST(FalvoPresequence, AReferenceFrequencyOfZeroGivesZeroPartsPerBillion) {
    kora::sim::falvo::Options options;
    options.freqErrorHz = 1234.7;
    Simulated s(options);
    s.station.Inputs().m_ForceLegacyFreqAdjust = true;
    s.station.Internals().m_ULFrequencyMHz = 0;
    EXPECT_TRUE(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Init_Presequence(
        s.station.Utility(), &s.station.log.helper, &s.station.device, s.station.Inputs(),
        s.station.Internals()));
    EXPECT_EQ(s.station.Internals().m_RxFreqErrorHz, -1234);
    EXPECT_EQ(s.station.Internals().m_RxFreqError, 0);
    ASSERT_EQ(s.station.log.Errors().size(), 1u);
    // rfind with position 0 can match at the start alone, so this tests how the message begins and
    // leaves its ending open.
    EXPECT_EQ(s.station.log.Errors()[0].rfind("Reference frequency 0 MHz", 0), 0u);
}

// The offset is the fourth piece of the reply, after the status and two other numbers. A missing
// piece, trailing letters, the marker -999, NAN, or a status that is no small integer each make
// the call fail. A number that is merely too large is accepted and limited.
TEST(FalvoPresequence, NoOffsetIsStoredFromAReplyThatDoesNotHoldOne) {
    struct Case {
        const char* reply;
        bool stored;
        int offsetHz;
    };
    // The last row holds 1e20, which after the change of sign lies far below the range of int and
    // is limited to its smallest value. That value is written as -2147483647 - 1 because
    // 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"0,23,25", false, 0},     {"0,23,25,12x", false, 0},      {"0,23,25,-999", false, 0},
        {"0,23,25,NAN", false, 0}, {"9.91E37,23,25,12", false, 0}, {"0,23,25,1e20", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        kora::sim::falvo::Options options;
        kora::sim::falvo::LineRule rule;
        // The rule replaces the simulator's own answer to this one query; other commands are
        // answered as usual, so a failure comes from the reply under test.
        rule.pattern = "5G;FETC:TXQ?";
        options.faults.replies.emplace_back(rule, c.reply);
        Simulated s(options);
        s.station.Inputs().m_ForceLegacyFreqAdjust = true;
        s.station.Internals().m_ULFrequencyMHz = 3500;
        // Recognisable old values: a refused reply must leave both 77 and 55 untouched, not
        // overwrite them with zero or store just one of the two.
        s.station.Internals().m_RxFreqErrorHz = 77;
        s.station.Internals().m_RxFreqError = 55;
        EXPECT_EQ(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Init_Presequence(
                      s.station.Utility(), &s.station.log.helper, &s.station.device, s.station.Inputs(),
                      s.station.Internals()),
                  c.stored);
        if (c.stored) {
            EXPECT_EQ(s.station.Internals().m_RxFreqErrorHz, c.offsetHz);
            // The product is formed in long long because the limited offset times 1000 overflows
            // int: -2147483648 * 1000 / 3500 gives -613566756, which fits again.
            EXPECT_EQ(s.station.Internals().m_RxFreqError,
                      static_cast<int>(static_cast<long long>(c.offsetHz) * 1000 / 3500));
        } else {
            EXPECT_EQ(s.station.Internals().m_RxFreqErrorHz, 77);
            EXPECT_EQ(s.station.Internals().m_RxFreqError, 55);
            EXPECT_FALSE(s.station.log.Contains("computed value="));
            EXPECT_FALSE(s.station.log.Errors().empty());
        }
    }
}

// The skip counts as success. The token must be held afterwards on this path too, since
// Measure_Configure sends nothing to the tester without it.
TEST(FalvoPresequence, WithoutTheLegacySwitchOnlyTheResetRuns) {
    Simulated s;
    EXPECT_TRUE(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Init_Presequence(
        s.station.Utility(), &s.station.log.helper, &s.station.device, s.station.Inputs(),
        s.station.Internals()));
    EXPECT_TRUE(s.station.log.Contains("Rx frequency adjust skip. "));
    EXPECT_TRUE(s.station.Utility().m_TokenHeld);
}

// A receive trigger together with a CW offset other than zero generates a continuous wave in place
// of loading a file. With a receive trigger and an offset of 0 the waveform is loaded, as the
// marker test further down shows.
TEST(FalvoStartConfigure, AContinuousWaveForAReceiveTriggeredTest) {
    Simulated s;
    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = s.station.Inputs();
    inputs.m_DLCwOffset = 500;
    inputs.m_CarrierData[0].m_DLPower = -60;
    inputs.m_CarrierData[0].m_DuplexMode = KORA_NR_DUPLEX_FDD;
    EXPECT_TRUE(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Start_Configure(
        s.station.Utility(), &s.station.log.helper, &s.station.device, inputs, 1, true));
    const std::vector<std::string> sent = s.station.SentCommands();
    // The generator text is the last command here, because a continuous wave has no file name to
    // check afterwards. The marker and timer 2 are set while the wave is off, and the wave is
    // switched on at the end.
    EXPECT_EQ(sent.back(),
              "VSG;WAVE:EXEC OFF;MARK:EXT1 VSGM;VSA;TIM2:SOUR EXT1;TIM2:TIME 0.005;TIM2:ARM;VSG;POW "
              "-60;VSG;FREQ 3500000000;WAVE:GEN:CWAV 0,0; MOD:STAT ON; WAVE:EXEC ON;*WAI;*OPC?;ERR:ALL?");
    // The bookkeeping is in MHz and takes in the CW offset in kHz: 3500 + 500 / 1000 = 3500.5. The
    // analyzer stays on the uplink frequency.
    EXPECT_DOUBLE_EQ(s.station.Utility().m_GeneratorFrequency, 3500.5);
    EXPECT_DOUBLE_EQ(s.station.Utility().m_AnalyzerFrequency, 3500);
    EXPECT_DOUBLE_EQ(inputs.m_DLLevelLowerLimit, -130.0);
    EXPECT_DOUBLE_EQ(inputs.m_ULLevelUpperLimit, 36.0);
}

// With this fault the simulator reports the loaded file name in capitals. The check after loading
// has to accept it, so it must compare without regard to letter case.
TEST(FalvoStartConfigure, TheWaveformIsLoadedAndCheckedInAnyLetterCase) {
    kora::sim::falvo::Options options;
    options.faults.upperCaseWaveform = true;
    Simulated s(options);
    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = s.station.Inputs();
    inputs.m_CarrierData[0].m_DuplexMode = KORA_NR_DUPLEX_FDD;
    inputs.m_CarrierData[0].m_DLPower = -40;
    EXPECT_TRUE(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Start_Configure(
        s.station.Utility(), &s.station.log.helper, &s.station.device, inputs, 1, false))
        << s.station.log.Text();
    const std::vector<std::string> sent = s.station.SentCommands();
    // Guards the index below: with fewer than two commands, size() - 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(sent.size(), 2u);
    // The load command is the last but one, because the query for the loaded file follows it. *WAI
    // after WAVE:LOAD holds back the modulation and the start of the wave until the file is
    // loaded.
    EXPECT_EQ(
        sent[sent.size() - 2],
        "VSG;POW -40;VSG;FREQ 3500000000;VSG; WAVE:LOAD "
        "'/user/nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg';*WAI; MOD:STAT ON; WAVE:EXEC "
        "ON;*WAI;*OPC?;ERR:ALL?");
    EXPECT_EQ(sent.back(), "VSG; WAVE:LOAD?");
}

// The tester lacks the file, so the name it reports after the load does not match and the step
// fails. The message names the file without its /user/ directory.
TEST(FalvoStartConfigure, AMissingWaveformFailsTheCheck) {
    kora::sim::falvo::Options options;
    options.missingFiles = {"/user/nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg"};
    Simulated s(options);
    EXPECT_FALSE(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Start_Configure(
        s.station.Utility(), &s.station.log.helper, &s.station.device, s.station.Inputs(), 1, false));
    EXPECT_TRUE(s.station.log.Contains(
        "Error: ARB Waveform File [nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg] not found."));
}

// ---- segment definition ----------------------------------------------------

struct Segments : Simulated {
    // Sets the state Measure_Configure relies on without running the earlier steps: the token is
    // held, so commands may be sent, and the ports are resolved last, once the inputs are in
    // place. No measurement is chosen here; each test switches on what it needs.
    Segments() {
        station.Utility().m_TokenHeld = true;
        station.Utility().m_TokenNumber = 5;
        KORA_Algorithm_Vantor_SUB6_Inputs& inputs = station.Inputs();
        inputs.m_SegmentDurationMs = 10;
        inputs.m_ULPower = 23;
        inputs.m_ULPowerRefLevel = 20;
        inputs.m_ULPowerRefHeadroom = 15;
        inputs.m_MeasSemNumAverage = 1;
        falvo::Ports_Resolve(&station.log.helper, &station.device, station.Utility());
    }
    // The segment text the call appends.
    std::string Configure(bool rx = false, bool rxFreqError = false) {
        // The sequence text grows with each segment, so the new part is what lies behind the old
        // length. The result of Measure_Configure itself is dropped; tests that use this helper
        // judge the text, the log and the bookkeeping.
        const std::string before = station.Utility().m_SequenceText.str();
        falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Configure(station.Utility(), &station.log.helper,
                                                                       &station.device, station.Inputs(),
                                                                       nullptr, 1, rx, rxFreqError);
        return station.Utility().m_SequenceText.str().substr(before.size());
    }
};

// Settings are written when they differ from the last ones. The first segment therefore carries
// frequency and capture time, while the second, with the same inputs, goes straight to INIT. The
// measurement set-up after "5G;" is repeated for each of the two.
TEST(FalvoMeasureConfigure, ASecondSegmentLikeTheFirstWritesOnlyItsCapture) {
    Segments s;
    s.station.Inputs().m_MeasULPower = true;
    s.station.Inputs().m_CarrierData[0].m_Bandwidth = NR5G_BW_80MHZ;
    const std::string first = s.Configure();
    const std::string second = s.Configure();
    EXPECT_NE(first.find("FREQ 3500000000;"), std::string::npos) << first;
    EXPECT_NE(first.find("CAPT:TIME 0.0035;"), std::string::npos) << first;
    EXPECT_EQ(second,
              "VSA;INIT;VSG;QWA:ARM;5G;CONF:CFR:cc1 3500000000;CONF:NR:CBW:CC1 80000000;CONF:NR:RBC:RBD:CC1 "
              "273;CONF:NR:RBC:RBOF:CC1 0;CONF:NR:PUSC:MOD:cc1 QPSK;CONF:ACLR:SEM:TYPE NORM;CONF:ACLR:BW "
              "80000000;CALC:POW 0, 1;");
    // The first reference level goes out at once; the tester got the set-up.
    const std::vector<std::string> sent = s.station.SentCommands();
    // Set-up for the first segment is sent to the tester directly and is not part of the text
    // Configure returns, so it is searched for among the sent commands.
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                           [](const std::string& c) {
                               return c.rfind("VSA;SRAT 240e6;FREQ 3500000000;MARK:EXT1 VID;", 0) == 0 &&
                                      c.find("VSA;RLEV 32.0;") != std::string::npos;
                           }),
              sent.end());
    // The index counts the configured segments, and m_Segments keeps per segment what was asked
    // for. Measure_Collect later reads that list to decide what to fetch and how many averages to
    // report.
    EXPECT_EQ(s.station.Utility().m_SegmentIndex, 2);
    ASSERT_EQ(s.station.Utility().m_Segments.size(), 2u);
    EXPECT_TRUE(s.station.Utility().m_Segments[1].measured);
    EXPECT_EQ(s.station.Utility().m_Segments[1].powerAverages, 1);
}

// On this 100 MHz carrier the adjacent-channel measurement needs captures beside the carrier, so
// both segments step the frequency. The capture is longer than the 0.0035 of the power-only test,
// and the four averages asked for appear as the 4 in CALC:SPEC.
TEST(FalvoMeasureConfigure, WideBandSpectrumSweepsAndSetsTimerFourOnce) {
    Segments s;
    s.station.Inputs().m_MeasAclr = true;
    s.station.Inputs().m_MeasSemNumAverage = 4;
    const std::string first = s.Configure();
    const std::string second = s.Configure();
    for (const std::string* text : {&first, &second})
        EXPECT_NE(text->find("TRIG:SOUR TIM4;FREQ:STEP 200MHZ;FREQ DOWN;INIT:AINS;"), std::string::npos)
            << *text;
    EXPECT_NE(first.find("CAPT:TIME 0.005;"), std::string::npos) << first;
    EXPECT_NE(first.find("CALC:SPEC 0, 4;"), std::string::npos) << first;
    // Both segments trigger their sweep from timer 4, but its set-up goes out once: the second
    // call finds it already done. The sum over the sent commands would be 2 if that were
    // forgotten.
    int timers = 0;
    for (const std::string& c : s.station.SentCommands())
        timers += c.find("TIM4:STOP;TIM4:TIME 0.001;TIM4:SOUR VID;TIM4:ARM;") != std::string::npos ? 1 : 0;
    EXPECT_EQ(timers, 1);
}

// The segment still needs its place in the sequence, so both sides are armed, but it gets no INIT
// and is marked as not measured. Collection then gives it no segment number.
TEST(FalvoMeasureConfigure, ASegmentWithoutMeasurementsOnlyArms) {
    Segments s;
    s.station.Inputs().m_MeasULPower = true;
    s.Configure();
    s.station.Inputs().m_MeasULPower = false;
    EXPECT_EQ(s.Configure(), "VSA;QWA:ARM;VSG;QWA:ARM;");
    EXPECT_FALSE(s.station.Utility().m_Segments[1].measured);
}

// The index stands at 3000 before the call, so this segment is number 3001, the first beyond the
// limit. The excess is reported but does not stop the work: the index still moves on to 3001.
TEST(FalvoMeasureConfigure, BeyondThreeThousandSegmentsIsLoggedAndStillConfigured) {
    Segments s;
    s.station.Inputs().m_MeasULPower = true;
    s.station.Utility().m_SegmentIndex = 3000;
    s.Configure();
    EXPECT_TRUE(s.station.log.Contains(
        "[ERROR] Segments requested (3001) is greater than number of segments supported = 3000 in "
        "KORA_Device_Brenwick_Falvo_Algorithms_Utility_SUB6::SUB6_Device_Brenwick_Falvo_Algorithms_Measure_"
        "Configure"));
    EXPECT_EQ(s.station.Utility().m_SegmentIndex, 3001);
}

TEST(FalvoMeasureConfigure, WithoutTheTokenTheSegmentIsKeptButNothingSent) {
    Segments s;
    s.station.Utility().m_TokenHeld = false;
    s.station.Inputs().m_MeasULPower = true;
    // Clearing the log drops the commands sent while the fixture was set up, so that an empty list
    // speaks for the segment alone.
    s.station.log.Clear();
    EXPECT_FALSE(s.Configure().empty());
    EXPECT_TRUE(s.station.SentCommands().empty());
}

// ---- collect ----------------------------------------------------------------

using Replies = std::map<std::string, std::string>;

// Runs Measure_Collect against a server with scripted replies, keyed by the exact command line.
// The state that the configure steps would leave behind is written by hand: one measured segment
// with three averages for each kind of result, which is where the counts of 3 in the tests come
// from.
struct Collect {
    explicit Collect(Replies scripted)
        : replies(std::move(scripted)),
          server([this](const std::string& line) {
              // The lambda keeps a pointer to this object and looks the reply up when a line
              // arrives, so a Collect must not be copied or moved while its server runs.
              auto found = this->replies.find(line);
              // A script of "<close>0,23.5" sends "0,23.5" with no line feed and then drops the
              // connection, which leaves a reply that looks whole but was never finished.
              const std::string close = "<close>";  // the rest without its line feed, then closed
              if (found != this->replies.end() && found->second.rfind(close, 0) == 0)
                  return Answer{{found->second.substr(close.size())}, 0, true};
              // "<silent>" yields an empty answer, so the client waits until its time runs out.
              // Other scripted replies get the line feed that ends them.
              if (found != this->replies.end())
                  return found->second == "<silent>" ? Answer{} : Answer{{found->second + "\n"}};
              // A query without a script gets the answer of an empty error queue. That lets
              // "*WAI;ERR:ALL?" succeed by default, while an unscripted fetch receives text that
              // does not parse as results and fails. Commands without a question mark get no
              // answer.
              return line.find('?') != std::string::npos ? Answer{{"0,\"No error\"\n"}} : Answer{};
          }),
          station(ConfigFor(server.Port())) {
        EXPECT_TRUE(station.Connect());
        falvo::Utility& utility = station.Utility();
        utility.Segments_Reset();
        utility.m_SegmentIndex = 0;
        falvo::Segment segment;
        segment.measured = true;
        segment.powerAverages = segment.spectrumAverages = segment.modulationAverages = 3;
        utility.m_Segments = {segment};
        outputs = std::make_unique<KORA_Algorithm_Vantor_SUB6_Outputs_Equipment>();
    }
    // One call handles one segment and moves m_SegmentIndex on by one, so a test with several
    // segments calls it once for each.
    bool Run() {
        return falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Collect(
            station.Utility(), &station.log.helper, &station.device, station.Inputs(), *outputs);
    }
    // The server's lambda reads this map and the station needs the server's port, so the
    // declaration order replies, server, station has to stay as it is.
    std::map<std::string, std::string> replies;
    RawServer server;
    Station station;
    std::unique_ptr<KORA_Algorithm_Vantor_SUB6_Outputs_Equipment> outputs;
};

// Pieces are counted from 0, the status. From the TXQ reply piece 3 is the frequency error, piece
// 5 the data EVM, piece 7 the DMRS EVM and piece 12 the origin offset. The power reply holds one
// number, which serves as both maximum and minimum.
TEST(FalvoCollect, PowerModulationAndFlatness) {
    Collect c(Replies{{"5G;FETC:SEGM1:POW?", "0,23.5"},
                      {"5G;FETC:SEGM1:TXQ?", "0,23.4,25,1950,0.1,2.5,9,3.5,9,0.01,0.02,1e-9,-45"},
                      {"5G;FETC:SEGM1:SFL:PPR?", "0,1000,2,3,4"},
                      {"5G;FETC:SEGM1:SFL:PEAK?", "0,1,2,3,4"}});
    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = c.station.Inputs();
    inputs.m_CarrierData[0].m_ULFrequencyMHz = 1950;
    inputs.m_MeasULPower = inputs.m_MeasTxEvm = inputs.m_MeasTxFreqError = inputs.m_MeasTxOrigOffset = true;
    inputs.m_MeasTxSpecFlatness = true;
    EXPECT_TRUE(c.Run());
    const auto& out = *c.outputs;
    EXPECT_EQ(out.m_PowerMeasCount, 3);
    EXPECT_EQ(out.m_PowerReliability, 1);
    EXPECT_DOUBLE_EQ(out.m_PowerMax, 23.5);
    EXPECT_DOUBLE_EQ(out.m_PowerMin, 23.5);
    EXPECT_DOUBLE_EQ(out.m_EvmData, 2.5);
    EXPECT_DOUBLE_EQ(out.m_EvmDmrsMax, 3.5);
    // The error of 1950 Hz on a 1950 MHz carrier is 1950 / 1950 = 1 part per million.
    EXPECT_DOUBLE_EQ(out.m_FreqErrorAvg, 1.0);
    EXPECT_DOUBLE_EQ(out.m_OriginOffset, -45);
    // The reply held 1000 for this ripple; a number of that size is recorded as not measured,
    // while the 2 beside it is kept.
    EXPECT_DOUBLE_EQ(out.m_FlatnessR1, -999);
    EXPECT_DOUBLE_EQ(out.m_FlatnessR2, 2);
    EXPECT_DOUBLE_EQ(out.m_MaxPeakR2, 4);
    EXPECT_EQ(c.station.Utility().m_SegmentIndex, 1);
    // The wait for the end of the run, with its error query, has to come before the first fetch,
    // or results might be read before they exist.
    EXPECT_EQ(c.server.Lines().front(), "*WAI;ERR:ALL?");
}

TEST(FalvoCollect, AclrMarginsAndTies) {
    // values: -v[6], -v[7], -v[2], -v[4], -v[9], -v[10] against limits 36, 33, 30, 30, 33, 36.
    Collect c(Replies{{"5G;FETC:SEGM1:ACLR:REL?", "0,23,-40,-17,-40,-17,-45,-43,-20,-43,-45"}});
    c.station.Inputs().m_MeasAclr = true;
    c.Run();
    const auto& out = *c.outputs;
    // The tester gives the channels as negative levels relative to the carrier, and the record
    // keeps them as positive ratios: -45 becomes 45.
    EXPECT_DOUBLE_EQ(out.m_Aclr[0], 45);
    EXPECT_DOUBLE_EQ(out.m_AclrWorst[3], 40);
    // Margins 9, 10, 10, 10, 10, 9: the earlier of the two nines.
    EXPECT_DOUBLE_EQ(out.m_AclrWorstMargin, 9);
    // The offset numbers the channels from the outside in and out again: index 0 is -3, and index
    // 3, NR upper, is 1. There is no 0, which would be the carrier itself.
    EXPECT_EQ(out.m_AclrWorstOffset, -3);
    EXPECT_EQ(out.m_AclrMeasCount, 3);
}

// Six different values make a mix-up of two channels visible, which the symmetrical reply of the
// test before would hide. The limits of the two NR sides differ too: if 30 and 37 were exchanged,
// the smallest margin would be 41.5 - 37 = 4.5 at NR lower and not 5.25 at NR upper.
TEST(FalvoCollect, AclrOfSixDistinctChannelsFillsEachOfTheTwelveFields) {
    // v[2] NR lower, v[4] NR upper, v[6] UTRA -2, v[7] UTRA -1, v[9] UTRA +1,
    // v[10] UTRA +2; the others are the carrier and channel powers.
    Collect c(
        Replies{{"5G;FETC:SEGM1:ACLR:REL?", "0,23,-41.5,-17,-42.25,-18,-45.75,-44.5,-19,-46.25,-47.5"}});
    KORA_Algorithm_Vantor_SUB6_Inputs& in = c.station.Inputs();
    in.m_MeasAclr = true;
    in.m_MeasTxAclrUtraNeg2LowerLimit = 36;
    in.m_MeasTxAclrUtraNeg1LowerLimit = 33;
    in.m_MeasTxAclrNrNegLowerLimit = 30;
    in.m_MeasTxAclrNrPosLowerLimit = 37;
    in.m_MeasTxAclrUtraPos1LowerLimit = 33;
    in.m_MeasTxAclrUtraPos2LowerLimit = 38;
    EXPECT_TRUE(c.Run());
    const auto& out = *c.outputs;
    const double expected[6] = {45.75, 44.5, 41.5, 42.25, 46.25, 47.5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(out.m_Aclr[i], expected[i]) << i;
        EXPECT_DOUBLE_EQ(out.m_AclrWorst[i], expected[i]) << i;
    }
    // Margins 9.75, 11.5, 11.5, 5.25, 13.25, 9.5: NR upper.
    EXPECT_DOUBLE_EQ(out.m_AclrWorstMargin, 5.25);
    EXPECT_EQ(out.m_AclrWorstOffset, 1);
    EXPECT_EQ(out.m_AclrReliability, 1);
}

TEST(FalvoCollect, ASemTieKeepsTheAreaTakenFirst) {
    // Upper 3 (v[7], area number 2) and lower 4 (v[1], number 3) share the
    // smallest margin -11.2 + 20; the areas go lower 1, upper 1, ... lower 4,
    // upper 4, so upper 3 comes first.
    Collect c(Replies{{"5G;FETC:SEGM1:SEM:WORS?", "0,-20,-60,-60,-60,-60,-60,-20,-60"},
                      {"5G;FETC:SEGM1:SEM:WORS:FOOB?", "0,1e6,2e6,3e6,4e6,5e6,6e6,7e6,8e6"}});
    c.station.Inputs().m_MeasSem = true;
    EXPECT_TRUE(c.Run());
    // The area number runs from 0 and is the same for the lower and the upper side, so 2 means the
    // third area. Had the lower fourth area won the tie, this would read 3.
    EXPECT_EQ(c.outputs->m_SemWorstArea, 2);
    EXPECT_NEAR(c.outputs->m_SemWorstMargin, 8.8, 1e-9);
}

// A marked value is an answer, not an error: the status is 0 and the collection succeeds. The
// marker must pass through unchanged, without the change of sign, the scaling or the division that
// real values get. Otherwise -999 would turn into an adjacent-channel ratio of 999, which passes
// any sensible limit.
TEST(FalvoCollect, ValuesTheTesterMarksNotMeasuredStayNotMeasured) {
    Collect c(Replies{{"5G;FETC:SEGM1:TXQ?", "0,23.4,25,-999,0.1,2.5,9,3.5"},
                      {"5G;FETC:SEGM1:ACLR:REL?", "0,23,-41,-17,-42,-18,-999,-44,-19,-46,-47"},
                      {"5G;FETC:SEGM1:SFL:PPR?", "0,NAN,2,3,4"},
                      {"5G;FETC:SEGM1:SFL:PEAK?", "0,1,2,3,4"},
                      {"5G;FETC:SEGM1:SEM:WORS?", "0,-41,-42,-43,-999,-45,-46,-47,-48"},
                      {"5G;FETC:SEGM1:SEM:WORS:FOOB?", "0,1e6,2e6,3e6,4e6,-999,6e6,7e6,8e6"},
                      {"5G;FETC:SEGM1:OBW?", "0,-999"}});
    KORA_Algorithm_Vantor_SUB6_Inputs& in = c.station.Inputs();
    in.m_CarrierData[0].m_ULFrequencyMHz = 1950;
    in.m_MeasTxEvm = in.m_MeasTxFreqError = in.m_MeasTxSpecFlatness = true;
    in.m_MeasAclr = in.m_MeasSem = in.m_MeasObw = true;
    EXPECT_TRUE(c.Run());
    const auto& out = *c.outputs;
    EXPECT_EQ(out.m_FreqErrorAvg, -999.0);
    EXPECT_DOUBLE_EQ(out.m_EvmData, 2.5);
    EXPECT_EQ(out.m_FlatnessR1, -999.0);
    EXPECT_EQ(out.m_Aclr[0], -999.0);
    EXPECT_EQ(out.m_AclrWorst[0], -999.0);
    EXPECT_DOUBLE_EQ(out.m_Aclr[1], 44);
    // One channel without a value makes the worst margin unknown. It is reported as -999 at that
    // channel's offset, and not as the best of the five channels that were measured.
    EXPECT_EQ(out.m_AclrWorstMargin, -999.0);
    EXPECT_EQ(out.m_AclrWorstOffset, -3);
    EXPECT_EQ(out.m_SemAreas[0].m_Power, -999.0);   // lower 1 = v[4]
    EXPECT_EQ(out.m_SemAreas[6].m_Offset, -999.0);  // upper 1 = w[5]
    // The same rule for the emission mask: lower 1 has no level, so area 0 is named as the worst
    // with the margin -999.
    EXPECT_EQ(out.m_SemWorstMargin, -999.0);
    EXPECT_EQ(out.m_SemWorstArea, 0);
    EXPECT_EQ(out.m_Obw, -999.0);
    // Status and value are judged apart: status 0 makes the result reliable even though the value
    // says not measured.
    EXPECT_EQ(out.m_ObwReliability, 1);
}

// Each reply here breaks in a different place. Text behind a number spoils the whole power group,
// a block number that is too large or NAN becomes kNoBlock while its margin is kept, and an
// impossible status leaves the bandwidth itself usable.
TEST(FalvoCollect, AnswersThatAreNoNumbersOrNameNoBlockAreNotTakenForValues) {
    Collect c(Replies{{"5G;FETC:SEGM1:POW?", "0,23.5x"},
                      {"5G;FETC:SEGM1:TXQ?", "0,23.4,25,1950,0.1,2.5,9,3.5"},
                      {"5G;FETC:SEGM1:OBW?", "9.91E37,19.08e6"},
                      {"5G;FETC:SEGM1:IEM:MARG:WORS?", "0,3.5"},
                      {"5G;FETC:SEGM1:IEM:MARG:WORS:RB?", "0,9.91E37"},
                      {"5G;FETC:SEGM1:IEM:IQG:MARG:WORS?", "0,4.5"},
                      {"5G;FETC:SEGM1:IEM:IQG:MARG:WORS:RB?", "0,NAN"},
                      {"5G;FETC:SEGM1:IEM:CLE?", "0,-30"},
                      {"5G;FETC:SEGM1:IEM:CLE:MARG:WORS?", "0,6"}});
    KORA_Algorithm_Vantor_SUB6_Inputs& in = c.station.Inputs();
    in.m_MeasULPower = in.m_MeasTxIbe = in.m_MeasObw = true;
    // An old value that must not survive: after the failed reply the field has to hold the marker
    // and not the 7.
    c.outputs->m_PowerAvg = 7;
    // "23.5x" is no number: nothing of the reply is taken, the group is not
    // measured, and the collection failed.
    EXPECT_FALSE(c.Run());
    const auto& out = *c.outputs;
    EXPECT_DOUBLE_EQ(out.m_PowerAvg, kora::instrument::kNotAvailable);
    EXPECT_TRUE(c.station.log.Contains("Reply to POW?: piece 2 of the answer is no number: 0,23.5x"));
    EXPECT_EQ(out.m_IbeWorstRB, kora::instrument::kNoBlock);
    EXPECT_EQ(out.m_IbeGeneralRB, kora::instrument::kNoBlock);
    EXPECT_DOUBLE_EQ(out.m_IbeWorstMargin, 3.5);
    // A status beyond an integer is no status of the table.
    EXPECT_EQ(out.m_ObwReliability, 0);
    // The occupied bandwidth arrives in Hz and is kept in MHz: 19.08e6 becomes 19.08.
    EXPECT_DOUBLE_EQ(out.m_Obw, 19.08);
}

// The tester lists the areas by rising frequency, so the lower side comes outermost first: pieces
// 4, 3, 2, 1 are lower 1 to 4, and pieces 5 to 8 are upper 1 to 4. In the record the upper side
// starts at index 6. The offsets follow the same order and go from Hz to MHz.
TEST(FalvoCollect, SemAreasFromNineValues) {
    Collect c(Replies{{"5G;FETC:SEGM1:SEM:WORS?", "0,-41,-42,-43,-44,-45,-46,-47,-48"},
                      {"5G;FETC:SEGM1:SEM:WORS:FOOB?", "0,1e6,2e6,3e6,4e6,5e6,6e6,7e6,8e6"}});
    c.station.Inputs().m_MeasSem = true;
    c.Run();
    const auto& out = *c.outputs;
    const double lower[4] = {-44, -43, -42, -41};
    const double upper[4] = {-45, -46, -47, -48};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(out.m_SemAreas[i].m_Power, lower[i]) << i;
        EXPECT_DOUBLE_EQ(out.m_SemAreas[6 + i].m_Power, upper[i]) << i;
    }
    EXPECT_DOUBLE_EQ(out.m_SemAreas[0].m_Offset, 4);
    EXPECT_DOUBLE_EQ(out.m_SemAreas[9].m_Offset, 8);
    // The count of 9 includes the status in front of the eight levels.
    EXPECT_TRUE(c.station.log.Contains("[log]SME results counts: 9"));
    // Margins -L - level: lower 1 24.8, upper 1 25.8, lower 2 34.8, upper 2 37.8, lower 3 30.8, upper 3 35.8,
    // lower 4 29.8, upper 4 36.8.
    EXPECT_EQ(out.m_SemWorstArea, 0);
    EXPECT_NEAR(out.m_SemWorstMargin, 24.8, 1e-5);
}

// A reply short of the numbers its group takes fails the collection; the
// group is not measured (not left with what the record held before).
TEST(FalvoCollect, ShortRepliesFailTheStepAndLeaveTheirGroupNotMeasured) {
    Collect c(Replies{{"5G;FETC:SEGM1:POW?", ""},
                      {"5G;FETC:SEGM1:SEM:WORS?", "0,1,2,3,4,5"},
                      {"5G;FETC:SEGM1:ACLR:REL?", "0,1,2"}});
    c.station.Inputs().m_MeasULPower = c.station.Inputs().m_MeasSem = c.station.Inputs().m_MeasAclr = true;
    // Old values from an earlier step, each different from the marker, to show that a failed group
    // is overwritten.
    c.outputs->m_PowerMax = 7;
    c.outputs->m_SemWorstMargin = 8;
    c.outputs->m_AclrWorstMargin = 9;
    EXPECT_FALSE(c.Run());
    EXPECT_DOUBLE_EQ(c.outputs->m_PowerMax, kora::instrument::kNotAvailable);
    EXPECT_DOUBLE_EQ(c.outputs->m_SemWorstMargin, kora::instrument::kNotAvailable);
    EXPECT_DOUBLE_EQ(c.outputs->m_AclrWorstMargin, kora::instrument::kNotAvailable);
    // POW?, SEM:WORS?, SEM:WORS:FOOB? (answered by the error queue) and ACLR:REL?.
    EXPECT_EQ(c.station.log.Errors().size(), 4u) << c.station.log.Text();
}

// If the tester never reports the end of the run, no result can belong to it. The first call fails
// and sets a flag on the device, and later calls see the flag and ask the tester nothing more.
TEST(FalvoCollect, ARunThatDoesNotEndSetsTheNoDataByte) {
    Collect c(Replies{{"*WAI;ERR:ALL?", "<silent>"}, {"5G;FETC:SEGM1:POW?", "0,23.5"}});
    c.station.Inputs().m_MeasULPower = true;
    falvo::SetWaitScale(0.001);  // the 40 s wait ends after 40 ms
    EXPECT_FALSE(c.Run());
    EXPECT_EQ(c.station.device.m_NoDataCollectedFlag, 1);
    // A second measured segment gives the next call something it would normally fetch.
    c.station.Utility().m_Segments.push_back(c.station.Utility().m_Segments[0]);
    // The later step returns true and moves the index on, so the failure is reported once and the
    // steps stay in line with their segments. The one line at the server proves that no further
    // query was sent.
    EXPECT_TRUE(c.Run());
    EXPECT_TRUE(c.station.log.Contains("*** PRIOR ERROR: NO DATA COLLECTED ***"));
    EXPECT_EQ(c.station.Utility().m_SegmentIndex, 2);
    EXPECT_EQ(c.server.Lines(), (std::vector<std::string>{"*WAI;ERR:ALL?"}));
}

// The call returns true even for status 5, which has no entry and gives reliability 0. The -1 it
// starts from is no result of the table, so an output left unwritten would show.
TEST(FalvoCollect, StatusesAndTheOrderOfMeasuredSegments) {
    int reliability = -1;
    const std::pair<int, int> cases[] = {{0, 1},   {2, 1},    {11, 1}, {-11, 4},
                                         {-12, 6}, {-225, 8}, {-2, 8}, {5, 0}};
    for (const auto& [status, expected] : cases) {
        EXPECT_TRUE(falvo::Reliability_FromStatus(status, reliability));
        EXPECT_EQ(reliability, expected) << status;
    }
    int index = -1;
    // The two 7s stand at 2 and 3, and the earlier one is kept. In the next call the range runs
    // backwards, from 2 to 1, and the index must still come out as 2.
    falvo::Index_OfMax({0, 5, 7, 7, 1}, 1, 4, index);
    EXPECT_EQ(index, 2);
    falvo::Index_OfMax({0, 5, 7}, 2, 1, index);
    EXPECT_EQ(index, 2);
}

// The name carries the carrier and port data, then month, day, hour, minute and second without
// leading zeros: 3, 5, 14, 7, 9 gives 3M5D14h7m9s. Block start and count appear as 0@50.
TEST(FalvoCollect, TheCaptureName) {
    falvo::Utility utility;
    utility.m_AnalyzerPort = "RF1A";
    utility.m_TcpPortText = "24000";
    auto inputs = std::make_unique<KORA_Algorithm_Vantor_SUB6_Inputs>();
    KORA_SUB6_CC_Data& first = inputs->m_CarrierData[0];
    first.m_Band = KORA_NR_BAND_N1;
    first.m_ULFrequencyMHz = 1950;
    first.m_ULRBStart = 0;
    first.m_ULRBNumberOf = 50;
    first.m_ULModulationType = 0;
    first.m_Bandwidth = NR5G_BW_20MHZ;
    first.m_ULPower = 23;
    EXPECT_EQ("POW_" + falvo::Capture_Name(utility, *inputs, 3, 5, 14, 7, 9),
              "POW_N1_1950MHz_0@50_QPSK_20M_23dBm_RF1A_24000_3M5D14h7m9s");
    first.m_ULFrequencyMHz = 3549.99;
    // A whole frequency is printed without decimals, as 1950MHz above, but a fraction has to be
    // kept, or neighbouring channels would share a name.
    EXPECT_NE(falvo::Capture_Name(utility, *inputs, 1, 1, 0, 0, 0).find("_3549.99MHz_"), std::string::npos);
}

}  // namespace

namespace {

// Level, frequency and modulation go to both generator modules through MVSGALL. The file is loaded
// module by module, each load followed by its own *WAI, so that the wave starts on both after both
// files are in place.
TEST(FalvoStartConfigure, TheCombinedModulesOfMultiplexedPortsMoveTogether) {
    kora::sim::falvo::Options options;
    options.faults.combinedModule = true;
    Simulated s(options);
    s.station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:1:1,2");
    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = s.station.Inputs();
    inputs.m_CarrierData[0].m_DuplexMode = KORA_NR_DUPLEX_FDD;
    inputs.m_CarrierData[0].m_DLPower = -40;
    EXPECT_TRUE(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Start_Configure(
        s.station.Utility(), &s.station.log.helper, &s.station.device, inputs, 1, false))
        << s.station.log.Text();
    const std::vector<std::string> sent = s.station.SentCommands();
    ASSERT_GE(sent.size(), 2u);
    const std::string file = "'/user/nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg'";
    EXPECT_EQ(sent[sent.size() - 2], "MVSGALL; POW -40;MVSGALL; FREQ 3500000000;VSG11; WAVE:LOAD " + file +
                                         ";*WAI;VSG12; WAVE:LOAD " + file +
                                         ";*WAI;MVSGALL; MOD:STAT ON; WAVE:EXEC ON; *WAI;*OPC?;ERR:ALL?");
    // The check asks the module that was loaded last.
    EXPECT_EQ(sent.back(), "VSG12; WAVE:LOAD?");
}

// The first segment has already started the chain when the port configuration changes. The second
// segment keeps the old ports and queues the route command, and the third begins with it: analyzer
// to RF2, generator to RF3. Afterwards the queue is empty, so the route is written once.
TEST(FalvoMeasureConfigure, PortsThatChangeWithinAChainWaitForTheNextSegment) {
    Segments s;
    s.station.Inputs().m_MeasULPower = true;
    s.Configure();
    s.station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:2:3");
    const std::string second = s.Configure();
    EXPECT_EQ(second.find("PORT:RES"), std::string::npos) << second;
    ASSERT_EQ(s.station.Utility().m_PendingPortCommands.size(), 1u);
    const std::string third = s.Configure();
    EXPECT_EQ(third.rfind("ROUT;ROUT;PORT:RES RF2,VSA;ROUT;PORT:RES:ADD RF3,VSG;VSA;", 0), 0u) << third;
    EXPECT_TRUE(s.station.Utility().m_PendingPortCommands.empty());
}

}  // namespace

namespace {

TEST(FalvoCollect, OnlyMeasuredSegmentsAreNumberedAndFetched) {
    Collect c(Replies{{"5G;FETC:SEGM1:POW?", "0,1"}, {"5G;FETC:SEGM2:POW?", "0,2"}});
    c.station.Inputs().m_MeasULPower = true;
    falvo::Segment idle;
    falvo::Segment measured = c.station.Utility().m_Segments[0];
    // The middle segment stays at its default, not measured.
    c.station.Utility().m_Segments = {measured, idle, measured};
    std::vector<double> powers;
    for (int step = 0; step < 3; ++step) {
        EXPECT_TRUE(c.Run());
        powers.push_back(c.outputs->m_PowerAvg);
    }
    // The idle step fetches nothing and leaves the record alone, so the 1 of the first segment is
    // seen twice. The third step then reads SEGM2, not SEGM3, because the tester numbers measured
    // segments alone.
    EXPECT_EQ(powers, (std::vector<double>{1, 1, 2}));
    // The wait for the end of the run is sent once for the whole sequence, before the first fetch.
    EXPECT_EQ(c.server.Lines(),
              (std::vector<std::string>{"*WAI;ERR:ALL?", "5G;FETC:SEGM1:POW?", "5G;FETC:SEGM2:POW?"}));
    EXPECT_EQ(c.station.Utility().m_SegmentIndex, 3);
    // Two counters are needed: the index moves with each step, and this one with each measured
    // segment, which gives the number in the fetch.
    EXPECT_EQ(c.station.Utility().m_MeasuredSegmentCounter, 2);
}

// The query pairs are judged separately: the general margin has status -1 and is not stored, while
// its block number has status 0 and is. Block numbers are cut to whole ones, so 17.9 becomes 17.
// The result of Run is not checked here, since the test is about where the values land.
TEST(FalvoCollect, InBandEmissionPlacesOnlyAnswersOfStatusZero) {
    Collect c(Replies{{"5G;FETC:SEGM1:IEM:MARG:WORS?", "0,3.5"},
                      {"5G;FETC:SEGM1:IEM:MARG:WORS:RB?", "0,17.9"},
                      {"5G;FETC:SEGM1:IEM:IQG:MARG:WORS?", "-1,9.91e37"},
                      {"5G;FETC:SEGM1:IEM:IQG:MARG:WORS:RB?", "0,4"},
                      {"5G;FETC:SEGM1:IEM:CLE?", "0,-30"},
                      {"5G;FETC:SEGM1:IEM:CLE:MARG:WORS?", "0,6"},
                      {"5G;FETC:SEGM1:TXQ?", "0,1,2,3"}});
    c.station.Inputs().m_MeasTxIbe = true;
    c.station.Inputs().m_MeasTxIbeDetails = true;
    c.outputs->m_IbeGeneralPower = 77;
    c.outputs->m_IbeIqImagePower = 5;
    c.Run();
    const auto& out = *c.outputs;
    EXPECT_DOUBLE_EQ(out.m_IbeWorstMargin, 3.5);
    EXPECT_EQ(out.m_IbeWorstRB, 17);
    EXPECT_DOUBLE_EQ(out.m_IbeGeneralPower, 77);  // status -1: left as it was
    EXPECT_DOUBLE_EQ(out.m_IbeGeneralMargin, 0);
    EXPECT_EQ(out.m_IbeGeneralRB, 4);
    EXPECT_DOUBLE_EQ(out.m_IbeIqImagePower, 0);
    EXPECT_DOUBLE_EQ(out.m_IbeCarrierLeakageMargin, 6);  // the second answer replaces the first
    // The inputs are changed by the call: the request for details is switched off in them.
    EXPECT_FALSE(c.station.Inputs().m_MeasTxIbeDetails);
    EXPECT_EQ(out.m_TxQualityMeasCount, 3);  // the modulation group ran first
}

}  // namespace

namespace {

// The combined mode is set by hand, so the ports have to be resolved again; the fixture resolved
// them before the mode and the new port configuration were in place.
TEST(FalvoMeasureConfigure, AReceiveTriggeredFirstSegmentOnCombinedModules) {
    Segments s;
    falvo::Utility& utility = s.station.Utility();
    utility.m_ModuleCombine = true;
    s.station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:2:1");
    falvo::Ports_Resolve(&s.station.log.helper, &s.station.device, utility);
    s.station.Inputs().m_MeasULPower = true;
    s.station.Inputs().m_DLCwOffset = 0;
    // With the log cleared, the first sent command below is the segment's own set-up and not part
    // of the connection.
    s.station.log.Clear();
    // The first argument asks for the receive trigger: the segment starts from the marker EXT1,
    // and after INIT the trigger moves to timer 1 for what follows.
    const std::string text = s.Configure(true);
    // The analyzer port RF1B is on the second analyzer module (its text, as the
    // re-route sets it, ends in ';'); the generators move together.
    EXPECT_EQ(text.rfind("VSA12;;TRIG:SOUR EXT1;TIM1:TIME 0.01;TIM1:ARM;", 0), 0u) << text;
    EXPECT_NE(text.find("INIT;TRIG:SOUR TIM1;QWA:SOUR TIM1;MVSGALL;QWA:SOUR EXT1;"), std::string::npos)
        << text;
    const std::vector<std::string> sent = s.station.SentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.front().find("TIM1:SOUR EXT1;QWA:SOUR EXT1;TRIG:TYPE EDGE;"), std::string::npos)
        << sent.front();
    EXPECT_NE(sent.front().find("MVSGALL;TIM1:SOUR EXT1 ;QWA:TIM 5;"), std::string::npos) << sent.front();
}

}  // namespace

namespace {

// The generator's marker drives the analyzer's timer 2 whenever the test is
// triggered by the receiver, or on a TDD carrier unless the mode field is 1.
TEST(FalvoStartConfigure, TheMarkerAndTimerForReceiveTriggersAndTddCarriersOutsideModeOne) {
    struct Case {
        KORA_NR_DuplexingMode_TYPE duplex;
        int mode;
        bool rx;
        bool combined;
        const char* marker;  // the text before the level and frequency
    };
    // The rows with separate modules share this text; the combined ones address the generators as
    // MVSGALL and the analyzer as VSA11. An empty marker means that the command begins with the
    // level.
    const char* const separate =
        "VSG;WAVE:EXEC OFF;MARK:EXT1 VSGM;VSA;TIM2:SOUR EXT1;TIM2:TIME 0.005;TIM2:ARM;";
    const Case cases[] = {
        {KORA_NR_DUPLEX_TDD, 0, false, false, separate},
        {KORA_NR_DUPLEX_TDD, 2, false, false, separate},
        {KORA_NR_DUPLEX_TDD, 1, false, false, ""},
        {KORA_NR_DUPLEX_FDD, 0, false, false, ""},
        {KORA_NR_DUPLEX_FDD, 1, true, false, separate},
        {KORA_NR_DUPLEX_TDD, 1, true, false, separate},
        {KORA_NR_DUPLEX_TDD, 3, false, true,
         "MVSGALL;WAVE:EXEC OFF;MARK:EXT1 VSGM;VSA11;TIM2:SOUR EXT1;TIM2:TIME 0.005;TIM2:ARM;"},
        {KORA_NR_DUPLEX_TDD, 1, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duplex " << c.duplex << " mode " << c.mode << " rx " << c.rx
                                        << " combined " << c.combined);
        kora::sim::falvo::Options options;
        options.faults.combinedModule = c.combined;
        Simulated s(options);
        if (c.combined)
            s.station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:1:1,2");
        KORA_Algorithm_Vantor_SUB6_Inputs& inputs = s.station.Inputs();
        inputs.m_CarrierData[0].m_DuplexMode = c.duplex;
        inputs.m_CarrierData[0].m_DLPower = -40;
        inputs.m_DLCwOffset = 0;  // a receive trigger still loads the waveform
        EXPECT_TRUE(falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Start_Configure(
            s.station.Utility(), &s.station.log.helper, &s.station.device, inputs, c.mode, c.rx))
            << s.station.log.Text();
        const std::vector<std::string> sent = s.station.SentCommands();
        ASSERT_GE(sent.size(), 2u);
        const std::string& generator = sent[sent.size() - 2];
        const std::string level = c.combined ? "MVSGALL; POW -40;" : "VSG;POW -40;";
        // Whatever stands before the level text must be exactly the marker, or nothing. If the
        // level were missing, find would give npos and substr the whole command; the next check
        // then reports that case on its own.
        EXPECT_EQ(generator.substr(0, generator.find(level)), c.marker) << generator;
        EXPECT_NE(generator.find(level), std::string::npos) << generator;
        EXPECT_NE(generator.find("WAVE:LOAD '/user/"), std::string::npos) << generator;
    }
}

}  // namespace

namespace {

// A receive frequency-error segment first in its test: the generator is
// silenced and moved to the error offset at once, and the segment itself then
// finds nothing to change.
TEST(FalvoMeasureConfigure, TheFirstSegmentOfAReceiveFrequencyErrorSetsTheGeneratorAtOnce) {
    struct Case {
        bool combined;
        const char* generator;  // the immediate text's start
    };
    // The frequency is the 3500 MHz carrier plus the 20 kHz error offset, 3500020000 Hz, and the
    // level is -85. The carrier's own -60 dBm and the 500 kHz CW offset, which would give
    // 3500500000, must not be used.
    const Case cases[] = {
        {false, "VSG; MOD:STAT OFF;VSG; POW -85;VSG; FREQ 3500020000;VSA;SRAT 240e6;"},
        // The re-routed analyzer module text ends in its own ';'.
        {true, "MVSGALL; MOD:STAT OFF;POW -85;FREQ 3500020000;VSA11;;SRAT 240e6;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combined ? "combined" : "separate");
        Segments s;
        falvo::Utility& utility = s.station.Utility();
        if (c.combined) {
            utility.m_ModuleCombine = true;
            s.station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:1:1,2");
            falvo::Ports_Resolve(&s.station.log.helper, &s.station.device, utility);
        }
        KORA_Algorithm_Vantor_SUB6_Inputs& inputs = s.station.Inputs();
        inputs.m_MeasULPower = true;
        inputs.m_DLCwOffset = 500;
        inputs.m_RxFreqErrCwOffsetKHz = 20;
        inputs.m_CarrierData[0].m_DLPower = -60;
        s.station.log.Clear();
        const std::string text = s.Configure(false, true);
        EXPECT_TRUE(s.station.log.Contains(
            "Rx Freq Adjust -- bEnableRxFreqErrorMeasurement = 1, dFreq_Dnlink_MHz = 3500.000MHz, "
            "pInputs->dRxFreqErrCWOffsetKHz = 20.000KHz;"));
        const std::vector<std::string> sent = s.station.SentCommands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front().rfind(c.generator, 0), 0u) << sent.front();
        // What was sent at once is also entered in the bookkeeping. The segment text is built by
        // comparing against these values, which is why it has nothing left to write.
        EXPECT_DOUBLE_EQ(utility.m_GeneratorLevel, -85.0);
        EXPECT_DOUBLE_EQ(utility.m_GeneratorFrequency, 3500.02);
        EXPECT_TRUE(utility.m_LastGeneratorModulationOn);
        // The segment repeats none of it, and neither the carrier's own power nor the CW offset.
        for (const char* absent : {"MOD:STAT", "POW -", "PFR:NBL", "3500500000", "3500020000"})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
    }
}

// In a running chain the generator must not be changed at once, since earlier segments may still
// use it. The new level and frequency, -85 and 3500020000, are therefore written into the
// sequence, before the arming.
TEST(FalvoMeasureConfigure, ALaterReceiveFrequencyErrorSegmentSetsTheGeneratorInTheSegment) {
    Segments s;
    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = s.station.Inputs();
    inputs.m_MeasULPower = true;
    inputs.m_DLCwOffset = 500;
    inputs.m_RxFreqErrCwOffsetKHz = 20;
    inputs.m_CarrierData[0].m_DLPower = -60;
    s.Configure();
    // Remembers how many commands had gone out before the second segment, so that the tail of the
    // list can be compared by itself.
    const std::size_t sentBefore = s.station.SentCommands().size();
    const std::string text = s.Configure(false, true);
    EXPECT_NE(text.find("VSG;MOD:STAT ON;PFR:NBL -85,3500020000;QWA:ARM;"), std::string::npos) << text;
    // Only the first segment sets the generator at once; this one sends only
    // its (here empty) loss tables.
    const std::vector<std::string> sent = s.station.SentCommands();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end()),
              std::vector<std::string>{"*OPC?"});
}

// Under a receive trigger timer 4 starts from EXT1, whereas the sweep without one uses VID. As
// there, it is set up once for both segments.
TEST(FalvoMeasureConfigure, TimerFourUnderAReceiveTriggerStartsFromTheMarker) {
    Segments s;
    s.station.Inputs().m_MeasAclr = true;
    const std::string first = s.Configure(true);
    const std::string second = s.Configure(true);
    int timers = 0;
    for (const std::string& c : s.station.SentCommands()) {
        timers +=
            c.find("VSA;TIM4:STOP;TIM4:TIME 0.001;TIM4:SOUR EXT1;TIM4:ARM;") != std::string::npos ? 1 : 0;
        EXPECT_EQ(c.find("TIM4:SOUR VID"), std::string::npos) << c;
    }
    EXPECT_EQ(timers, 1);
    // The steps return to the carrier: 200 MHz down, 400 up and 200 down add up to 0. Captures are
    // taken at the carrier, 200 MHz below it and 200 MHz above it. The last step has none and
    // brings the analyzer back for the next segment.
    const std::string sweep =
        "INIT;TRIG:SOUR TIM4;FREQ:STEP 200MHZ;FREQ DOWN;INIT:AINS;FREQ:STEP 400MHZ;FREQ "
        "UP;INIT:AINS;FREQ:STEP "
        "200MHZ;FREQ DOWN;FREQ:STEP DEF;TRIG:SOUR TIM1;";
    // The first segment starts a chain from the marker; the second only returns
    // the trigger to timer 1 after its sweep.
    EXPECT_EQ(first.rfind("VSA;TRIG:SOUR EXT1;", 0), 0u) << first;
    EXPECT_NE(first.find(sweep + "QWA:SOUR TIM1;VSG;"), std::string::npos) << first;
    EXPECT_EQ(second.rfind("VSA;" + sweep + "VSG;QWA:ARM;5G;", 0), 0u) << second;
}

}  // namespace

namespace {

// A fetch that fails on the way (no reply in time, the connection closed in
// the middle of a reply) fails the step: nothing of what arrived is taken as a
// value, so the handset is not judged on results the tester never gave.
TEST(FalvoCollect, AFetchLostOnTheWayFailsTheStepAndLeavesItsGroupNotMeasured) {
    struct Case {
        const char* power;  // the scripted answer to the power fetch
        const char* status;
        bool modulationCollected;  // the fetch after it still answered
    };
    // After a timeout the connection still stands, so the modulation fetch that follows succeeds.
    // Once the connection is closed that fetch fails as well, and its value stays at the marker.
    const Case cases[] = {
        {"<silent>", "REPLY_TIMED_OUT", true},
        {"<close>0,23.5", "CONNECTION_CLOSED", false},
        {"<close>", "CONNECTION_CLOSED", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        Collect collect(
            Replies{{"5G;FETC:SEGM1:POW?", c.power}, {"5G;FETC:SEGM1:TXQ?", "0,0,0,0,0,2.5,0,3.5"}});
        KORA_Algorithm_Vantor_SUB6_Inputs& inputs = collect.station.Inputs();
        inputs.m_MeasULPower = inputs.m_MeasTxEvm = true;
        collect.outputs->m_PowerMax = 7;
        EXPECT_FALSE(collect.Run());
        EXPECT_DOUBLE_EQ(collect.outputs->m_PowerMax, kora::instrument::kNotAvailable);
        EXPECT_EQ(collect.outputs->m_PowerReliability, 0);
        EXPECT_DOUBLE_EQ(collect.outputs->m_EvmData,
                         c.modulationCollected ? 2.5 : kora::instrument::kNotAvailable);
        EXPECT_TRUE(collect.station.log.Contains("Fetch of POW? from segment 1 failed (" +
                                                 std::string(c.status) + "): its results are not collected"))
            << collect.station.log.Text();
        // The run itself ended: the no-data byte stays clear for the next steps.
        EXPECT_EQ(collect.station.device.m_NoDataCollectedFlag, 0);
        // The step is used up even though it failed, so the next call goes on with the next
        // segment.
        EXPECT_EQ(collect.station.Utility().m_SegmentIndex, 1);
    }
}

}  // namespace
