// The list-mode configuration of one Measure step (acquisitions, analyses,
// the source step, loss points and totals), the correction-set commands, and
// the result collection over answers built for each case.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "InstIo.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "KORA_Device.h"
#include "KelpaPrograms.h"
#include "kora_test/log_capture.h"

namespace {

using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;

// A first carrier on FDD at 1950 / 2140 MHz, 20 MHz, reference level 20 dBm.
Inputs FddInputs() {
    // Value initialisation clears every measurement flag, so a case asks for exactly what it sets
    // itself.
    Inputs in{};
    in.m_CarrierData[0].m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(0);
    in.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(20000);
    in.m_CarrierData[0].m_ULFrequencyMHz = 1950;
    in.m_CarrierData[0].m_DLFrequencyMHz = 2140;
    in.m_CarrierData[0].m_DLPower = -60;
    in.m_ULPowerRefLevel = 20;
    // One millisecond of this goes to recovery, so a step with a single acquisition captures 39
    // ms.
    in.m_SegmentDurationMs = 40;
    std::strcpy(in.m_PathLabel, "5GNR_SUB6");
    return in;
}

// One row of the table: setUp changes the standard inputs or the state just before the call, and
// check looks at the lists and the state just after it.
struct ConfigureCase {
    const char* name;
    std::function<void(Inputs&, kelpa::State&)> setUp;
    std::function<void(const kelpa::State&)> check;
};

// Takes the acquisition number counted from 1, as the tester's list counts them. A number past the
// end makes at() throw, which fails the test instead of reading stray memory.
const kelpa::Acquisition& Acq(std::size_t number) {
    return kelpa::AnalyzerList().Acquisitions().at(number - 1);
}

// Each case runs one Measure step against freshly shortened lists and then reads the process-wide
// analyzer and source lists, where Measure_Configure leaves its result.
TEST(KelpaMeasureConfigure, TheAcquisitionsAnalysesAndSourceStepOfAStep) {
    const ConfigureCase cases[] = {
        {"FDD power only", [](Inputs& in, kelpa::State&) { in.m_MeasULPower = true; },
         [](const kelpa::State& s) {
             ASSERT_EQ(kelpa::AnalyzerList().Acquisitions().size(), 1u);
             EXPECT_DOUBLE_EQ(Acq(1).frequency, 1950e6);
             EXPECT_EQ(Acq(1).triggerLevel, -10);
             EXPECT_EQ(Acq(1).peakPower, 25);
             EXPECT_EQ(Acq(1).duration, 39);  // the capture: the segment less 1 ms of recovery
             ASSERT_EQ(Acq(1).analyses.size(), 1u);
             EXPECT_EQ(Acq(1).analyses[0].bitmap, 1u);
             EXPECT_EQ(Acq(1).analyses[0].interval, 22);
             EXPECT_EQ(Acq(1).analyses[0].expectedPower, 12);
             // On FDD the whole 40 ms segment is added to the measurement time, including the
             // millisecond of recovery that the capture leaves out.
             EXPECT_EQ(s.m_MeasurementTimeTotalMs, 40);
             EXPECT_EQ(s.m_AcquisitionCounter, 1);
         }},
        {"TDD power only: the step bitmap stays 0",
         [](Inputs& in, kelpa::State&) {
             in.m_CarrierData[0].m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(1);
             in.m_MeasULPower = true;
         },
         [](const kelpa::State& s) {
             EXPECT_DOUBLE_EQ(Acq(1).frequency, 2140e6);  // the downlink frequency on TDD
             EXPECT_EQ(Acq(1).triggerLevel, 0);
             ASSERT_EQ(Acq(1).analyses.size(), 1u);
             EXPECT_EQ(Acq(1).analyses[0].bitmap, 1u);
             EXPECT_EQ(Acq(1).analyses[0].expectedPower, 10);
             // The analysis itself still asks for power, with bitmap 1, but no measurement time is
             // added on TDD; the segment total does grow by the full 40 ms.
             EXPECT_EQ(s.m_MeasurementTimeTotalMs, 0);
             EXPECT_EQ(s.m_SegmentDurationTotalMs, 40);
         }},
        {"EVM and SEM in 125 ms: six acquisitions",
         [](Inputs& in, kelpa::State&) {
             in.m_MeasTxEvm = in.m_MeasSem = true;
             in.m_SegmentDurationMs = 125;
         },
         [](const kelpa::State& s) {
             ASSERT_EQ(kelpa::AnalyzerList().Acquisitions().size(), 6u);
             // The 125 ms are shared out with 1 ms of recovery after each capture: 24 + 1 for the
             // first and five times 19 + 1 for the others, which is 25 + 100 = 125.
             EXPECT_EQ(Acq(1).duration, 24);
             // The expected integration type by acquisition number. The first acquisition serves
             // the modulation results; the remaining five cover the primary channel and two
             // captures on each side of it.
             const char* integration[] = {"NORMal", "Primary", "Lower", "Lower", "Upper", "Upper"};
             for (std::size_t n = 1; n <= 6; ++n) {
                 EXPECT_EQ(Acq(n).integrationType, integration[n - 1]) << n;
                 if (n > 1) {
                     EXPECT_EQ(Acq(n).duration, 19) << n;
                 }
             }
             ASSERT_EQ(Acq(1).analyses.size(), 1u);
             // 2049 is 2048 + 1, the modulation bit together with the power bit, although only EVM
             // was asked for besides SEM.
             EXPECT_EQ(Acq(1).analyses[0].bitmap, 2049u);
             ASSERT_EQ(Acq(2).analyses.size(), 1u);
             // 512 is the SEM bit, the same one the collection tests below use to build their
             // answers.
             EXPECT_EQ(Acq(2).analyses[0].bitmap, 512u);
             EXPECT_EQ(Acq(2).analyses[0].interval, 1);
             EXPECT_EQ(s.m_AcquisitionCounter, 6);
         }},
        {"two uplink carriers after three acquisitions: one numbering",
         [](Inputs& in, kelpa::State& s) {
             in.m_ULCAType = static_cast<KORA_NR_UL_CA_TYPE>(1);
             in.m_MeasULPower = true;
             // Counter and list length are set together to look like three acquisitions already
             // configured by earlier steps. The new step must continue with number 4 and not start
             // again at 1.
             s.m_AcquisitionCounter = 3;
             kelpa::AnalyzerList().SetNumAcquisitions(3);
         },
         [](const kelpa::State& s) {
             // Two uplink carriers share a single acquisition here, so the list grows by one and
             // not by two.
             ASSERT_EQ(kelpa::AnalyzerList().Acquisitions().size(), 4u);
             ASSERT_EQ(Acq(4).analyses.size(), 1u);  // the acquisition numbered 4 carries the analysis
             EXPECT_EQ(Acq(4).analyses[0].bitmap, 1u);
             EXPECT_EQ(s.m_AcquisitionCounter, 4);
         }},
        {"a sensitivity test 500 kHz off the carrier",
         [](Inputs& in, kelpa::State&) {
             in.m_MeasEstSen = true;
             // The offset is in kHz: 500 moves the source from 2140 MHz to 2140.5 MHz. The same
             // shift must reach the output loss point, or the correction would be taken at the
             // wrong frequency.
             in.m_DLCwOffset = 500;
         },
         [](const kelpa::State& s) {
             // The list starts with one entry from the reset in the loop below, so the last entry
             // is the step that this call added.
             const kelpa::SourceStep& step = kelpa::SourceList().Steps().back();
             EXPECT_DOUBLE_EQ(step.frequency, 2140.5e6);
             EXPECT_EQ(step.waveform, "CW");
             ASSERT_EQ(s.m_OutputLossPoints.size(), 1u);
             // Loss points are kept in MHz while the source step is in Hz, hence 2140.5 here and
             // 2140.5e6 above. The input point stays on the uplink frequency, untouched by the
             // offset.
             EXPECT_DOUBLE_EQ(s.m_OutputLossPoints[0].first, 2140.5);
             EXPECT_DOUBLE_EQ(s.m_InputLossPoints[0].first, 1950);
             // A sensitivity test measures nothing on the uplink; either no analysis at all or one
             // with an empty bitmap is accepted.
             EXPECT_TRUE(Acq(1).analyses.empty() || Acq(1).analyses[0].bitmap == 0);
         }},
        {"30 MHz without a waveform of its own plays the 20 MHz one",
         [](Inputs& in, kelpa::State&) {
             in.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(30000);
             in.m_MeasULPower = true;
         },
         [](const kelpa::State&) {
             EXPECT_EQ(kelpa::SourceList().Steps().back().waveform, "5GNR_DL_20MHZ_QAM64.wfm");
             EXPECT_EQ(kelpa::SourceList().Steps().back().power, -60);
         }},
        {"active carrier 3: the source level is 0 dBm",
         [](Inputs& in, kelpa::State&) {
             in.m_ActiveCarrier = 3;
             // Given a level of its own so that the check can tell the sources apart: the expected
             // 0 is neither this -50 nor the first carrier's -60.
             in.m_CarrierData[3].m_DLPower = -50;
             in.m_MeasULPower = true;
         },
         [](const kelpa::State&) { EXPECT_EQ(kelpa::SourceList().Steps().back().power, 0); }},
        {"a dummy segment adds no source step",
         [](Inputs& in, kelpa::State&) {
             // A power measurement is requested as well, to show that the dummy flag alone keeps
             // the source list at the one entry it had.
             in.m_DummySegment = true;
             in.m_MeasULPower = true;
         },
         [](const kelpa::State&) { EXPECT_EQ(kelpa::SourceList().Steps().size(), 1u); }},
    };
    for (const ConfigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        kora_test::LogCapture log;
        kelpa::State state;
        // The state needs the waveform names before the call, since the step's waveform is chosen
        // from them; the 30 MHz case depends on this table.
        state.m_WaveformNames.assign(kelpa::WaveformTable().begin(), kelpa::WaveformTable().end());
        // The lists outlive each case, so they are cut back here. This has to come before setUp,
        // because one case lengthens the analyzer list itself.
        kelpa::AnalyzerList().SetNumAcquisitions(1);
        kelpa::AnalyzerList().SetNumAnalyses(1, 0);
        kelpa::SourceList().SetNumSteps(1);
        Inputs in = FddInputs();
        c.setUp(in, state);
        // Asserted, so that check never looks at lists left half built by a failed call.
        ASSERT_TRUE(kelpa::Measure_Configure(state, *log.get(), nullptr, &in, nullptr, 1, 1, 1, 1));
        EXPECT_EQ(state.m_ConfiguredMeasureCounter, 1);
        c.check(state);
    }
}

// Frequencies in MHz: 3500.005 lies 5 kHz from the first point and is merged into it, while
// 3500.02 lies 20 kHz away and gets a point of its own. Without the merging, steps at nearly the
// same frequency would fill the correction data with repeats.
TEST(KelpaMeasureConfigure, TwoStepsAtFrequenciesWithinTenKilohertzShareOneLossPoint) {
    kora_test::LogCapture log;
    kelpa::State state;
    kelpa::AddPathLossPoints(state, nullptr, "A", "A", 4, 5, 3500.0, 3500.0);
    kelpa::AddPathLossPoints(state, nullptr, "A", "A", 4, 5, 3500.005, 3500.005);
    kelpa::AddPathLossPoints(state, nullptr, "A", "A", 4, 5, 3500.02, 3500.02);
    ASSERT_EQ(state.m_OutputLossPoints.size(), 2u);
    EXPECT_EQ(state.m_InputLossPoints.size(), 2u);
    // The second stored point is the third call's frequency, which shows that it was the middle
    // call that was dropped.
    EXPECT_DOUBLE_EQ(state.m_OutputLossPoints[1].first, 3500.02);
}

// ---- correction sets and list blocks ---------------------------------------

TEST(KelpaCorrectionSets, TheCommandsOfEachPortLayout) {
    // Each pair is a frequency in MHz and a loss. The points are deliberately not in rising order,
    // and the commands must keep the order given.
    const kelpa::LossPoints in = {{3500, 1.5}, {1950, 0.75}};
    const kelpa::LossPoints out = {{3550.29, 2.25}};
    // One port layout with the complete list of commands it must produce, compared as text, so
    // that separators, line feeds and order all count.
    struct Case {
        const char* name;
        bool mpad;
        const char *inputPort, *outputPort;
        kelpa::LossPoints inputPoints, outputPoints;
        std::vector<std::string> commands;
    };
    // Frequencies go out in Hz with a three-digit exponent: 3550.29 MHz becomes 3.55029e+009. With
    // one port for both directions, input and output points are joined in set 1, input first, and
    // no set 2 is sent. With separate ports each direction has its own set. In each layout the
    // command that switches all sets on comes last, and it carries no MPAD prefix even for the
    // adapter.
    const Case cases[] = {
        {"one port for both directions",
         false,
         "RFIO1",
         "RFIO1",
         in,
         out,
         {"CORR:CSET1:DATA 3.5e+009,1.5,1.95e+009,0.75,3.55029e+009,2.25\n",
          ":CORR:CSET1:RF:PORT RFIO1;PORT:RFIO1 BOTH;:CORR:CSET1 1\n", "CORR:CSET:ALL 1\n"}},
        {"the multiport adapter's sets",
         true,
         "RFIO3",
         "RFIO3",
         {},
         out,
         {"MPAD:CORR:CSET1:DATA 3.55029e+009,2.25\n",
          ":MPAD:CORR:CSET1:RF:PORT RFIO3;PORT:RFIO3 BOTH;:MPAD:CORR:CSET1 1\n", "CORR:CSET:ALL 1\n"}},
        {"separate ports: set 1 input, set 2 output",
         false,
         "RFIN",
         "RFO",
         in,
         out,
         {"CORR:CSET1:DATA 3.5e+009,1.5,1.95e+009,0.75\n", ":CORR:CSET1:RF:PORT RFIN;:CORR:CSET1 1\n",
          "CORR:CSET2:DATA 3.55029e+009,2.25\n", ":CORR:CSET2:RF:PORT RFO;:CORR:CSET2 1\n",
          "CORR:CSET:ALL 1\n"}},
        {"no points: the port commands alone",
         false,
         "RFIN",
         "RFO",
         {},
         {},
         {":CORR:CSET1:RF:PORT RFIN;:CORR:CSET1 1\n", ":CORR:CSET2:RF:PORT RFO;:CORR:CSET2 1\n",
          "CORR:CSET:ALL 1\n"}},
    };
    for (const Case& c : cases) {
        const kelpa::CorrectionCommands sets =
            kelpa::CorrectionSetCommands(c.mpad, c.inputPort, c.outputPort, c.inputPoints, c.outputPoints);
        EXPECT_EQ(sets.commands, c.commands) << c.name;
        // Such short lists fit within the data limit, so nothing may be counted as left out.
        EXPECT_EQ(sets.pointsLeftOut, 0u) << c.name;
    }
}

TEST(KelpaCorrectionSets, PointsPastTheDataLimitAreLeftOutAndCounted) {
    kelpa::LossPoints many;
    // 16 is the widest a point gets: 3001 prints as "3.001e+009,1.25" plus a comma, while round
    // values such as 3000 print shorter. The 300 points are meant to overrun the limit, which the
    // check on points left out confirms.
    for (int i = 0; i < 300; ++i)
        many.emplace_back(3000 + i, 1.25);  // "3.xyze+009,1.25" and a comma: 16 characters a point
    const kelpa::CorrectionCommands sets = kelpa::CorrectionSetCommands(false, "RFIO1", "RFIO1", many, {});
    // Input and output share a port, so there is one data command, one port command and the one
    // that switches the sets on.
    ASSERT_EQ(sets.commands.size(), 3u);
    const std::string& data = sets.commands[0];
    const std::string prefix = "CORR:CSET1:DATA ";
    ASSERT_EQ(data.rfind(prefix, 0), 0u);
    // The limit applies to the data alone, so the command prefix and the closing line feed are
    // taken off.
    const std::size_t length = data.size() - prefix.size() - 1;  // the line feed
    EXPECT_LE(length, kelpa::kMaxCorrectionData);
    // Together with the upper bound this shows that the data was filled as far as it goes: with 16
    // or more characters free, another point would have fitted.
    EXPECT_GT(length, kelpa::kMaxCorrectionData - 16);
    // Each point is two numbers, so n points hold 2n - 1 commas; adding one and halving gives n
    // back. Three points have five commas, and (5 + 1) / 2 = 3.
    const std::size_t kept = static_cast<std::size_t>(std::count(data.begin(), data.end(), ',') + 1) / 2;
    // No point may vanish unnoticed: those sent and those counted as left out add up to the 300
    // given.
    EXPECT_EQ(kept + sets.pointsLeftOut, many.size());
    EXPECT_GT(sets.pointsLeftOut, 0u);
    EXPECT_NE(data.back() - 1, ',');
}

// The block header is '#', then one digit telling how many digits the length has, then the length.
// For 1234 characters that is #4 followed by 1234; an empty text still needs a length of one
// digit, 0, which gives #10.
TEST(KelpaListUpload, TheBlockHeaderCountsTheDigitsOfTheLength) {
    const std::string text(1234, 'x');
    EXPECT_EQ(kelpa::ListFileCommand("C:\\NVARB\\KORA_Analyzer.txt", text),
              "MEM:DATA 'C:\\NVARB\\KORA_Analyzer.txt', #41234" + text);
    EXPECT_EQ(kelpa::ListFileCommand("F", ""), "MEM:DATA 'F', #10");
}

// ---- result collection -------------------------------------------------------

// An answer of one or more acquisitions; each analysis is a bitmap and the
// value arrays of its set bits, lowest first.
struct AnalysisSpec {
    // The number of set bits must match the number of records, since the answer carries no other
    // sign of which record belongs to which bit.
    int bitmap;
    std::vector<std::vector<double>> records;
    // Written in front of each record of the analysis. The default 0 means no flag raised, which
    // the collection turns into a reliability of 1.
    int reliability = 0;
};
// Flattens the acquisitions into the comma-separated text the results parser reads. One
// acquisition with one power analysis of four values of 20 becomes
// 0,0,0,1,0,1,1,1,0,4,20,20,20,20: the header ending in the acquisition count, then the analysis
// count, the bitmap, and the record with its flags and length.
std::string Answer(const std::vector<std::vector<AnalysisSpec>>& acquisitions) {
    std::vector<double> n{0, 0, 0, static_cast<double>(acquisitions.size())};
    for (const auto& analyses : acquisitions) {
        // An acquisition without analyses still writes these two numbers, 0 and 0, so the ones
        // after it keep their place in the numbering.
        n.push_back(0);
        n.push_back(static_cast<double>(analyses.size()));
        for (const AnalysisSpec& a : analyses) {
            n.push_back(1);
            n.push_back(a.bitmap);
            for (const auto& values : a.records) {
                n.push_back(a.reliability);
                n.push_back(static_cast<double>(values.size()));
                n.insert(n.end(), values.begin(), values.end());
            }
        }
    }
    std::string text;
    for (const double v : n) {
        char buffer[32];
        // 17 significant digits bring a double back unchanged when it is parsed, and the longest
        // such text fits well within the 32 characters.
        std::snprintf(buffer, sizeof buffer, "%.17g", v);
        text += (text.empty() ? "" : ",") + std::string(buffer);
    }
    return text;
}

std::vector<double> Values(std::size_t count, double value) {
    return std::vector<double>(count, value);
}

TEST(KelpaMeasureCollect, TheReliabilityFlagsInTheirOrder) {
    struct Case {
        std::int32_t flags;
        std::int32_t reliability;
    };
    // The pairs fix which flag wins when several are raised. 0x41 is 1 and 64 together and gives
    // 6, as 1 alone does, not the 5 of 64; 6 is 2 and 4 together and gives 2, not 4. 0x30 holds no
    // flag with a meaning of its own and gives 0.
    const Case cases[] = {{0, 1}, {0x41, 6}, {1, 6},  {2, 2},    {6, 2},
                          {4, 4}, {8, 4},    {64, 5}, {1024, 5}, {0x30, 0}};
    for (const Case& c : cases) {
        kora_test::LogCapture log;
        // Starts at a value no case expects, so a call that left it unset would be noticed.
        std::int32_t reliability = -1;
        EXPECT_TRUE(kelpa::ReliabilityToKora(*log.get(), c.flags, reliability));
        EXPECT_EQ(reliability, c.reliability) << c.flags;
        const bool logged = !log.Lines().empty();
        // A log line is expected just for the flags that could not be translated, the case that
        // gives 0.
        EXPECT_EQ(logged, c.reliability == 0) << c.flags;
        if (logged) {
            EXPECT_EQ(log.Lines().back().text, "ReliabilityIndicator_Kelpa_to_KORA(0x30)");
        }
    }
}

// One row: the tester's answer, the measurements to ask for, and a check on the outputs, the state
// and the log.
struct CollectCase {
    const char* name;
    std::string answer;
    std::function<void(Inputs&)> ask;
    std::function<void(const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment&, const kelpa::State&,
                       const kora_test::LogCapture&)>
        check;
};

TEST(KelpaMeasureCollect, EachGroupFromItsAcquisition) {
    // The records are mostly filler, with distinct values at the positions that the checks read,
    // so a shifted index shows up as a wrong number.
    std::vector<double> modulation = Values(23, 0);
    modulation[2] = 1.5;   // EVM
    modulation[4] = 1950;  // frequency error, Hz
    modulation[16] = -5;   // flatness range 2: a real value, kept
    std::vector<double> sem = Values(62, -70);
    // 62 values are the least a SEM record may hold: the power of area 0 is at index 6 and that of
    // area 11 at 61, the last one, five places apart per area.
    sem[6] = -61;
    sem[61] = -62;
    std::vector<double> aclr = Values(75, 0);
    // The tester gives these as negative dBc, and the outputs hold them with the sign turned: -41
    // is expected as 41.
    aclr[51] = -41;  // NR lower, dBc
    aclr[53] = -42;  // NR upper
    // The records follow the bits from the lowest up, not the order in which the bitmap is
    // written: power for 1, occupied bandwidth for 1024, modulation for 2048.
    const std::vector<AnalysisSpec> plain = {
        {1 | 2048 | 1024, {Values(4, 20), {25, 19080000, 0, 0}, modulation}}};
    const std::vector<AnalysisSpec> mask = {{256 | 512, {aclr, sem}}};
    // Each record is one value short of what its group needs, 73 of 74 and 61 of 62, to test the
    // exact edge.
    const std::vector<AnalysisSpec> shortMask = {{256 | 512, {Values(73, -40), Values(61, -70)}}};
    std::vector<double> aclrNotMeasured = aclr;
    // -999 is the tester's mark for a value not measured. The outputs must carry it unchanged,
    // without the sign turn or the change of unit that real values get.
    aclrNotMeasured[51] = -999;  // NR lower
    const std::vector<AnalysisSpec> plainNotMeasured = {
        {1 | 2048 | 1024, {Values(4, 20), {25, -999, 0, 0}, modulation}}};
    const std::vector<AnalysisSpec> maskNotMeasured = {{256 | 512, {aclrNotMeasured, sem}}};
    // Power, modulation and bandwidth are read from the step's first acquisition, SEM and ACLR
    // from the second. The answers therefore put the plain record set first and the mask second,
    // and fill up to six acquisitions with empty ones.
    const CollectCase cases[] = {
        {"power, modulation, OBW from a0 and SEM, ACLR from a0 + 1", Answer({plain, mask, {}, {}, {}, {}}),
         [](Inputs& in) {
             in.m_MeasULPower = in.m_MeasTxEvm = in.m_MeasObw = in.m_MeasSem = in.m_MeasAclr = true;
         },
         [](const auto& out, const kelpa::State& s, const auto&) {
             EXPECT_EQ(out.m_PowerReliability, 1);
             EXPECT_NEAR(out.m_PowerAvg, 20, 1e-9);
             EXPECT_NEAR(out.m_EvmData, 1.5, 1e-9);
             EXPECT_NEAR(out.m_FreqErrorAvg, 1.0, 1e-12);  // 1950 Hz at 1950 MHz
             EXPECT_EQ(out.m_FlatnessR2, -5);
             // The answer gives 19080000 Hz and the output is in MHz.
             EXPECT_NEAR(out.m_Obw, 19.08, 1e-12);
             EXPECT_EQ(out.m_SemAreas[0].m_Power, -61);
             EXPECT_EQ(out.m_SemAreas[11].m_Power, -62);
             EXPECT_EQ(out.m_Aclr[2], 41);
             EXPECT_EQ(out.m_Aclr[3], 42);
             EXPECT_EQ(s.m_AcquisitionCounter, 6);
         }},
        {"SEM without ACLR still walks six acquisitions", Answer({{}, mask, {}, {}, {}, {}}),
         [](Inputs& in) { in.m_MeasSem = true; },
         [](const auto& out, const kelpa::State& s, const auto&) {
             EXPECT_EQ(out.m_SemMeasCount, 1);
             EXPECT_EQ(out.m_AclrMeasCount, 0);
             // Asking for SEM alone moves the counter on by all six acquisitions, even though only
             // the second one holds data; the next step would otherwise read from the wrong place.
             EXPECT_EQ(s.m_AcquisitionCounter, 6);
         }},
        {"SEM of 61 values and ACLR of 73 leave their groups", Answer({{}, shortMask, {}, {}, {}, {}}),
         [](Inputs& in) { in.m_MeasSem = in.m_MeasAclr = true; },
         [](const auto& out, const kelpa::State&, const auto& log) {
             EXPECT_EQ(out.m_SemMeasCount, 0);
             EXPECT_EQ(out.m_AclrMeasCount, 0);
             // A record that is too short is dropped as a whole: the output keeps its initial 0
             // and the measurement count is not raised.
             EXPECT_EQ(out.m_SemAreas[0].m_Power, 0);
             EXPECT_TRUE(log.Contains("SEM result of 61 values, 62 needed: not reported"));
             EXPECT_TRUE(log.Contains("ACLR result of 73 values, 74 needed: not reported"));
         }},
        {"in-band emission of 50 blocks from 0 asks nothing and reads 0", Answer({plain}),
         [](Inputs& in) {
             in.m_MeasTxIbe = true;
             in.m_CarrierData[0].m_ULRBStart = 0;
             in.m_CarrierData[0].m_ULRBNumberOf = 50;
         },
         [](const auto& out, const kelpa::State& s, const auto&) {
             EXPECT_EQ(out.m_IbeWorstMargin, 0);
             EXPECT_EQ(out.m_IbeCarrierLeakagePower, 0);
             EXPECT_EQ(s.m_AcquisitionCounter, 1);
         }},
        {"values the tester marks not measured stay not measured",
         Answer({plainNotMeasured, maskNotMeasured, {}, {}, {}, {}}),
         [](Inputs& in) { in.m_MeasObw = in.m_MeasAclr = true; },
         [](const auto& out, const kelpa::State&, const auto&) {
             EXPECT_EQ(out.m_Aclr[2], -999.0);  // not 999 dB
             EXPECT_EQ(out.m_AclrWorst[2], -999.0);
             EXPECT_EQ(out.m_Aclr[3], 42);
             EXPECT_EQ(out.m_Obw, -999.0);  // not -0.000999 MHz
             // Reliability comes from the record's flags, not from the value, so it still reads 1
             // beside a value that was not measured.
             EXPECT_EQ(out.m_ObwReliability, 1);
         }},
        {"an uplink of 0 MHz gives no frequency error in ppm", Answer({plain}),
         [](Inputs& in) {
             in.m_MeasTxFreqError = true;
             // The error in ppm is the error in Hz divided by the uplink frequency in MHz, so 0
             // here leaves nothing to divide by.
             in.m_CarrierData[0].m_ULFrequencyMHz = 0;
         },
         [](const auto& out, const kelpa::State&, const auto& log) {
             EXPECT_EQ(out.m_FreqErrorAvg, 0);  // not 1950, the error in Hz
             EXPECT_EQ(out.m_FreqErrorWorst, 0);
             EXPECT_NEAR(out.m_EvmData, 1.5, 1e-9);  // the rest of the group is placed
             EXPECT_TRUE(log.Contains("Uplink frequency 0 MHz: frequency error in ppm left out"));
         }},
        {"a result set the answer lacks leaves its group", Answer({{{1, {Values(4, 20)}}}}),
         [](Inputs& in) { in.m_MeasULPower = in.m_MeasObw = true; },
         [](const auto& out, const kelpa::State&, const auto&) {
             // The acquisition holds the power bit only: power is collected, and the missing
             // bandwidth leaves its group at 0 without failing the call.
             EXPECT_EQ(out.m_PowerMeasCount, 1);
             EXPECT_EQ(out.m_ObwMeasCount, 0);
             EXPECT_EQ(out.m_Obw, 0);
         }},
    };
    for (const CollectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The parsed answer replaces the results held in the process-wide analyzer list, which is
        // where Measure_Collect reads them.
        ASSERT_TRUE(kelpa::AnalyzerList().m_Results.ParseResultsText(c.answer));
        kora_test::LogCapture log;
        // A new state starts the acquisition counter at 0, so collection begins with the first
        // acquisition of the answer.
        kelpa::State state;
        Inputs in = FddInputs();
        c.ask(in);
        // Zeroed, because several checks tell a group that was left alone by its zeros.
        KORA_Algorithm_Vantor_SUB6_Outputs_Equipment out{};
        ASSERT_TRUE(kelpa::Measure_Collect(state, *log.get(), nullptr, in, out, 1, 1, 1));
        c.check(out, state, log);
    }
}

TEST(KelpaMeasureCollect, AnAcquisitionBeyondTheAnswerIsARangeErrorAfterTheGroupsBeforeIt) {
    ASSERT_TRUE(kelpa::AnalyzerList().m_Results.ParseResultsText(Answer({{{1, {Values(4, 20)}}}})));
    kora_test::LogCapture log;
    kelpa::State state;
    // One acquisition counts as already read, so the step looks for the second in an answer that
    // has one. The missing acquisition is an exception, unlike a missing result set inside an
    // acquisition, which is passed over.
    state.m_AcquisitionCounter = 1;
    Inputs in = FddInputs();
    in.m_MeasULPower = true;
    KORA_Algorithm_Vantor_SUB6_Outputs_Equipment out{};
    EXPECT_THROW(kelpa::Measure_Collect(state, *log.get(), nullptr, in, out, 1, 1, 1), std::out_of_range);
    // Nothing was written for power before the exception left the call.
    EXPECT_EQ(out.m_PowerMeasCount, 0);
}

}  // namespace
