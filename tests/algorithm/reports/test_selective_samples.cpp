// Selective samples: a Measure step repeated N times, one object per
// repetition, the index counting down from N to 1; only the last repetition
// reports, from the kept values. The instrument side through the equipment
// entry; the handset side's step directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SelectiveSamples.h"
#include "report_step.h"

using namespace report_test;

namespace {

using Equipment = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

// The objects of a series, all created first (as the runner creates a test's
// objects), bound to one station.
class Series : public algorithm_test::Station {
  public:
    explicit Series(int n) : count(n) {
        for (int i = 0; i < n; ++i) {
            objects.push_back(std::make_unique<Measure>(&session));
            Bind(*objects.back());
            // FillResults gets only element 0, so a test that uses another element sets the fields
            // it needs there. Where a test sets no value of its own, element 0 keeps the
            // fixture's, such as 22.5 for the average power.
            FillResults(objects.back()->Equipment()[0]);
        }
    }

    // The delivery of sample k (index N - k) before its report: the step's
    // inputs, the measurements enabled, the series' count and index.
    KORA_Algorithm_Vantor_SUB6_Inputs& Deliver(int k) {
        // The objects share one session and this reads the inputs of the first, whichever sample
        // is delivered. It therefore needs objects[0] alive; a test that destroys it has to fill
        // the inputs through another object.
        KORA_Algorithm_Vantor_SUB6_Inputs& in = objects[0]->Inputs();
        SetUpStep(in);
        in.m_MeasULPower = power;
        in.m_MeasTxEvm = evm;
        in.m_MeasTxFreqError = freqError;
        in.m_MeasAclr = aclr;
        in.m_MeasSem = sem;
        in.m_MeasObw = obw;
        // The flags and the series position are written after SetUpStep, so they win over whatever
        // it sets.
        in.m_SelectiveSampleCount = static_cast<std::uint32_t>(count);
        // With count = 3, samples 0, 1 and 2 get the indexes 3, 2 and 1, and index 1 marks the
        // last sample.
        in.m_SelectiveSampleIndex = static_cast<std::uint32_t>(count - k);
        return in;
    }

    // Sample k reports; the result-log calls and log lines it made.
    void Report(int k) {
        // Delivers anew each time, so a test that changes an input by hand calls Deliver itself
        // and then Report_Equipment. The log and the calls are cleared between delivery and
        // report, so they hold this one report.
        Deliver(k);
        log.Clear();
        results.ClearCalls();
        objects[static_cast<std::size_t>(k)]->Report_Equipment();
    }

    Equipment& Eq(int k, int element = 0) {
        return objects[static_cast<std::size_t>(k)]->Equipment()[element];
    }
    // Reached through the last object, so that it still works once a test has destroyed the first
    // one.
    KORA_Algorithm_Vantor_SUB6_Cache& Cache() { return objects.back()->Cache(); }
    std::vector<std::string> Calls() const { return results.GetCallStrings(); }

    // Deliver reads this on each call, so a test may set it to fewer samples than there are
    // objects.
    int count;
    // Deliver copies these into the inputs; a measurement stays off unless the test sets its flag
    // before delivering.
    bool power = false, evm = false, freqError = false, aclr = false, sem = false, obw = false;
    std::vector<std::unique_ptr<Measure>> objects;
};

// With count 1 the index is 1 at once, so the same object both starts the series and ends it: it
// is kept and it reports.
TEST(SelectiveSamples, ASingleSampleReportsAtOnce) {
    Series series(1);
    series.power = true;
    series.Report(0);
    EXPECT_EQ(series.Lines().at(0), "Selective NR5G Measure EQP: PCC UL_Power_Sample_0(avg)= OK,22.50");
    EXPECT_EQ(Items(series.Calls(), "NR5G_MaxPower").at(3), "AddDoubleResult(Tx Power,22.5,dBm,0,10,true)");
    EXPECT_EQ(series.Cache().m_SelectiveSampleKept, series.objects[0].get());
}

TEST(SelectiveSamples, PowerKeepsTheHighestOfEachValue) {
    Series series(3);
    series.power = true;
    // The highest values come from different samples: average 20.4 and maximum 21.5 from sample 1,
    // minimum 19.5 from sample 2. Keeping one whole sample could not give this result.
    const double avg[3] = {20.1, 20.4, 20.2};
    const double min[3] = {19.0, 18.5, 19.5};
    const double max[3] = {21.0, 21.5, 20.9};
    for (int k = 0; k < 3; ++k) {
        series.Eq(k).m_PowerAvg = avg[k];
        series.Eq(k).m_PowerMin = min[k];
        series.Eq(k).m_PowerMax = max[k];
        // Samples 0 to 2 get 10, 20 and 10, so the merged total of element 4 must be 20.
        series.Eq(k, 4).m_PowerTotal = 10.0 * (k == 1 ? 2 : 1);  // every element is merged
    }
    for (int k = 0; k < 2; ++k) {
        series.Report(k);
        EXPECT_TRUE(series.Calls().empty()) << k;  // nothing written before the last sample
        EXPECT_EQ(series.Lines(),
                  std::vector<std::string>{"Selective NR5G Measure EQP: PCC UL_Power_Sample_" +
                                           std::to_string(k) + "(avg)= OK," + Fixed(avg[k])});
    }
    series.Report(2);
    const std::vector<std::string> items = Items(series.Calls(), "NR5G_MaxPower");
    // Stops the test here if the record is short, since the checks below index up to entry 9
    // without a bounds check.
    ASSERT_GE(items.size(), 12u);
    EXPECT_EQ(items[3], "AddDoubleResult(Tx Power,20.4,dBm,0,10,true)");
    EXPECT_EQ(items[6], "AddDoubleResult(Min Tx Power,19.5,dBm,0,10,true)");
    EXPECT_EQ(items[9], "AddDoubleResult(Max Tx Power,21.5,dBm,0,10,true)");
    // The last object's own total was 10. Finding 20 in it shows that the kept records are copied
    // into the object that reports.
    EXPECT_EQ(series.Eq(2, 4).m_PowerTotal, 20.0);  // the reporting object holds the kept records
}

TEST(SelectiveSamples, ModulationKeepsTheBlockOfTheLowestEvmPerElement) {
    Series series(3);
    series.evm = true;
    // Element 0 is lowest in sample 1 (1.5) and element 1 in sample 2 (0.9), so the two elements
    // must end with blocks of different samples.
    const double evm0[3] = {2.0, 1.5, 1.8};
    const double evm1[3] = {1.0, 1.2, 0.9};
    for (int k = 0; k < 3; ++k) {
        for (int e : {0, 1}) {
            Equipment& eq = series.Eq(k, e);
            // Reliability 1 is the value logged as OK. It is set here for both elements because
            // the constructor fills element 0 alone.
            eq.m_TxQualityReliability = 1;
            eq.m_EvmData = e == 0 ? evm0[k] : evm1[k];
            // Gives 0.01, 0.02 and 0.03 for samples 0 to 2. Together with the RB number 10 + k it
            // shows that the block travels whole with its EVM and is not merged field by field.
            eq.m_FreqErrorAvg = 0.01 * (k + 1);  // tells whose block it is
            eq.m_IbeWorstRB = static_cast<std::uint16_t>(10 + k);
        }
    }
    for (int k = 0; k < 3; ++k) {
        series.Report(k);
    }
    EXPECT_EQ(series.Eq(2, 0).m_EvmData, 1.5);
    EXPECT_EQ(series.Eq(2, 0).m_FreqErrorAvg, 0.02);  // sample 1's whole block
    EXPECT_EQ(series.Eq(2, 0).m_IbeWorstRB, 11);
    EXPECT_EQ(series.Eq(2, 1).m_EvmData, 0.9);
    EXPECT_EQ(series.Eq(2, 1).m_FreqErrorAvg, 0.03);
}

// Only a step that measures EVM merges the modulation block: frequency error
// alone keeps every sample's own, and the last sample reports its own.
TEST(SelectiveSamples, FrequencyErrorAloneDoesNotMerge) {
    Series series(2);
    series.freqError = true;
    const double evm[2] = {1.0, 2.0};  // a merge would keep sample 0's block
    const double error[2] = {0.01, 0.05};
    for (int k = 0; k < 2; ++k) {
        Equipment& eq = series.Eq(k);
        eq.m_TxQualityMeasCount = 5;
        eq.m_TxQualityReliability = 1;
        eq.m_EvmData = evm[k];
        eq.m_FreqErrorAvg = error[k];
        eq.m_FreqErrorWorst = error[k];
    }
    series.Report(0);
    EXPECT_TRUE(series.Calls().empty());
    series.Report(1);
    // Sample 0 had the lower EVM, 1.0 against 2.0, yet the last object still holds its own 0.05
    // and 2.0.
    EXPECT_EQ(series.Eq(1).m_FreqErrorAvg, 0.05);
    EXPECT_EQ(series.Eq(1).m_EvmData, 2.0);
    for (const std::string& line : series.Lines()) {
        EXPECT_EQ(line.find("EVM_Sample"), std::string::npos) << line;
    }
    const std::vector<std::string> items = Items(series.Calls(), "NR5G_TxMod");
    EXPECT_NE(std::find(items.begin(), items.end(), "AddTextResult(Tx Frequency Error,0.0500,ppm,0,10,true)"),
              items.end());
}

TEST(SelectiveSamples, AnUnreliableKeptSampleIsReplacedByAReliableOne) {
    Series series(2);
    series.power = true;
    series.evm = true;
    // Reliability 2 is logged as OVERDRIVEN. Sample 0 would win on both values, with the higher
    // power (25 against 20) and the lower EVM (1 against 3), so only its reliability can make it
    // lose.
    series.Eq(0).m_PowerReliability = 2;
    series.Eq(0).m_PowerAvg = 25.0;
    series.Eq(0).m_TxQualityReliability = 2;
    series.Eq(0).m_EvmData = 1.0;
    series.Eq(1).m_PowerAvg = 20.0;
    series.Eq(1).m_TxQualityReliability = 1;
    series.Eq(1).m_EvmData = 3.0;
    series.Report(0);
    series.Report(1);
    EXPECT_EQ(series.Eq(1).m_PowerAvg, 20.0);  // copied, not the higher 25
    EXPECT_EQ(series.Eq(1).m_PowerReliability, 1);
    EXPECT_EQ(series.Eq(1).m_EvmData, 3.0);
    EXPECT_EQ(Items(series.Calls(), "NR5G_MaxPower").at(3), "AddDoubleResult(Tx Power,20,dBm,0,10,true)");
}

TEST(SelectiveSamples, AnUnreliableLaterSampleIsDiscarded) {
    Series series(2);
    series.aclr = true;
    series.sem = true;
    series.obw = true;
    for (int k = 0; k < 2; ++k) {
        series.Eq(k).m_SemReliability = 1;
        for (int area = 0; area < 12; ++area) {
            // Each area gets its own value: sample 0 runs from -30 to -41 and sample 1 from -40 to
            // -51, so a value tells both its area and its sample.
            series.Eq(k).m_SemAreas[area].m_Power = -30.0 - area - 10.0 * k;
        }
    }
    // From here sample 1 is made unreliable in each of the three measurements: 2 is logged as
    // OVERDRIVEN, 3 as UNDERDRIVEN.
    series.Eq(1).m_AclrReliability = 2;
    series.Eq(1).m_Aclr[0] = 10.0;
    series.Eq(1).m_SemReliability = 3;
    series.Eq(1).m_ObwReliability = 2;
    series.Eq(1).m_Obw = 30.0;
    series.Report(0);
    // The SEM line does not follow the array: it gives areas 5 down to 0 first (-35 to -30), then
    // areas 6 up to 11 (-36 to -41).
    EXPECT_EQ(
        series.Lines(),
        (std::vector<std::string>{
            "Selective NR5G Measure EQP: ACLR_Sample_0 (dB) = OK,40.00,37.00,35.00,34.00,38.00,41.00",
            "Selective NR5G Measure EQP: SEM_Sample_0 (dB) = OK,-35.00,-34.00,-33.00,-32.00,-31.00,-30.00,"
            "-36.00,-37.00,-38.00,-39.00,-40.00,-41.00",
            "Selective NR5G Measure EQP: OBW_Sample_0 (dB) = OK,19.10",
        }));
    series.Report(1);
    const std::vector<std::string> lines = series.Lines();
    // Each rejected measurement logs three lines: the error, the sample's own values and the
    // discard notice. The nine lines are cut off here because the report that follows may log
    // more. The ACLR and SEM notices write the index as _1, the OBW notice as 1.
    const std::vector<std::string> samples(lines.begin(), lines.begin() + 9);
    EXPECT_EQ(
        samples,
        (std::vector<std::string>{
            "ERROR: The input single level was too high.",
            "Selective NR5G Measure EQP: ACLR_Sample_1 (dB) = OVERDRIVEN,10.00,37.00,35.00,34.00,38.00,41.00",
            "Selective NR5G Measure EQP: Discard the incorrect ACLR measurement items: SampleIdx = _1, "
            "Reliability = OVERDRIVEN",
            "ERROR: The input single level was too low.",
            "Selective NR5G Measure EQP: SEM_Sample_1 (dB) = UNDERDRIVEN,-45.00,-44.00,-43.00,-42.00,"
            "-41.00,-40.00,-46.00,-47.00,-48.00,-49.00,-50.00,-51.00",
            "Selective NR5G Measure EQP: Discard the incorrect SEM measurement items: SampleIdx = _1, "
            "Reliability = UNDERDRIVEN",
            "ERROR: The input single level was too high.",
            "Selective NR5G Measure EQP: OBW_Sample_1 (dB) = OVERDRIVEN,30.00",
            "Selective NR5G Measure EQP: Discard the incorrect OBW measurement items: SampleIdx = 1, "
            "Reliability = OVERDRIVEN",
        }));
    // The first sample's blocks are reported.
    EXPECT_EQ(series.Eq(1).m_AclrReliability, 1);
    // Sample 1 had 10 here and -40 in SEM area 0; both were overwritten with the kept values of
    // sample 0 before the report.
    EXPECT_EQ(series.Eq(1).m_Aclr[0], 40.0);
    EXPECT_EQ(series.Eq(1).m_SemAreas[0].m_Power, -30.0);
    EXPECT_EQ(Items(series.Calls(), "NR5G_TxOBW").at(2), "AddDoubleResult(OBW,19.1,MHz,0,10,true)");
}

// These blocks are not chosen by size as the power is: the later reliable sample wins even with an
// OBW of 18 against the fixture's 19.1.
TEST(SelectiveSamples, AReliableLaterSampleReplacesTheLatestBlocks) {
    Series series(2);
    series.aclr = true;
    series.obw = true;
    series.Eq(1).m_Aclr[3] = 44.0;
    series.Eq(1).m_Obw = 18.0;
    series.Report(0);
    series.Report(1);
    EXPECT_EQ(series.Eq(1).m_Aclr[3], 44.0);
    EXPECT_EQ(Items(series.Calls(), "NR5G_TxOBW").at(2), "AddDoubleResult(OBW,18,MHz,0,10,true)");
}

TEST(SelectiveSamples, UplinkAggregationLogsTheSecondCarrier) {
    Series series(1);
    series.power = true;
    series.Cache().m_CarrierMarks[0] = 0;
    series.Eq(0).m_PowerTotal = 25.5;
    series.Eq(0, 1).m_PowerAvg = 19.25;
    // Set after the delivery and reported directly, because Report would deliver the inputs again
    // and could undo the type.
    series.Deliver(0).m_ULCAType = KORA_NR_UL_CA_2ULCA;
    series.log.Clear();
    series.objects[0]->Report_Equipment();
    const std::vector<std::string> lines = series.Lines();
    // The total comes from element 0's m_PowerTotal, the second carrier from element 1's average.
    // With aggregation the carrier lines have a space before (avg), which the single-carrier line
    // lacks.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{
                  "Selective NR5G Measure EQP: Total UL_Power_Sample_0 (avg)= OK,25.50",
                  "Selective NR5G Measure EQP: PCC UL_Power_Sample_0 (avg)= OK,22.50",
                  "Selective NR5G Measure EQP: SCC1 UL_Power_SCC1_Sample_0 (avg)= OK,19.25",
              }));
}

TEST(SelectiveSamples, WithNothingMeasuredOnlyTheLastSampleGoesOn) {
    Series series(2);
    // A reference into the shared inputs, so it stays valid for the second delivery and shows what
    // either object's report writes there.
    KORA_SUB6_CC_Data& block = series.Deliver(0).m_CarrierData[0];
    block.m_ULRBStart = 3;
    block.m_ULRBNumberOf = 7;
    series.log.Clear();
    series.objects[0]->Report_Equipment();
    EXPECT_EQ(block.m_ULRBStart, 3);  // left before the power reduction and the RBs
    EXPECT_TRUE(series.Lines().empty());
    // With no measurement enabled no object is kept, not even the one that starts the series.
    EXPECT_EQ(series.Cache().m_SelectiveSampleKept, nullptr);
    series.Deliver(1);
    // Put back to 3 after the second delivery, so that the 12 below can only come from the report
    // of the last sample.
    block.m_ULRBStart = 3;
    series.objects[1]->Report_Equipment();
    EXPECT_EQ(block.m_ULRBStart, 12);
}

TEST(SelectiveSamples, AKeptObjectThatDiesLeavesNoRegionBehind) {
    Series series(2);
    series.power = true;
    series.Eq(1).m_PowerAvg = 21.0;
    series.Report(0);
    // Without this the null check below would prove nothing, as the pointer might never have been
    // set.
    ASSERT_EQ(series.Cache().m_SelectiveSampleKept, series.objects[0].get());
    // Destroying the kept object must clear the pointer in the shared cache; otherwise the next
    // sample would read freed memory.
    series.objects[0].reset();
    EXPECT_EQ(series.Cache().m_SelectiveSampleKept, nullptr);
    // The later sample finds nothing kept: it starts the series again and
    // reports its own values.
    KORA_Algorithm_Vantor_SUB6_Inputs& in = series.objects[1]->Inputs();
    // Deliver goes through objects[0], which is gone, so the last sample's inputs are filled by
    // hand: count 2 and index 1 give k = 1.
    SetUpStep(in);
    in.m_MeasULPower = true;
    in.m_SelectiveSampleCount = 2;
    in.m_SelectiveSampleIndex = 1;
    series.results.ClearCalls();
    series.objects[1]->Report_Equipment();
    EXPECT_EQ(series.Cache().m_SelectiveSampleKept, series.objects[1].get());
    // Sample 0 held the fixture's 22.5, which would have beaten 21 in a merge; reporting 21 shows
    // that nothing of it was left.
    EXPECT_EQ(Items(series.Calls(), "NR5G_MaxPower").at(3), "AddDoubleResult(Tx Power,21,dBm,0,10,true)");
}

TEST(SelectiveSamples, AnIndexAboveTheCountStartsASeries) {
    Series series(2);
    series.power = true;
    series.Report(0);
    KORA_Algorithm_Vantor_SUB6_Inputs& in = series.Deliver(1);
    // Written after the delivery, which had set index 1. A k below zero is taken as the start of a
    // new series, so the kept object changes although another one is still alive.
    in.m_SelectiveSampleIndex = 5;  // k = -3
    series.Eq(1).m_PowerAvg = 10.0;
    series.objects[1]->Report_Equipment();
    EXPECT_EQ(series.Cache().m_SelectiveSampleKept, series.objects[1].get());
    EXPECT_EQ(series.Eq(0).m_PowerAvg, 22.5);  // nothing merged into the old region
}

// ---- The handset side ----------------------------------------------------------------

// One step of a series with both sides, handset first: the handset object
// measures the estimated sensitivity, the instrument object the power.
TEST(SelectiveSamplesMobile, EachSideKeepsItsOwnRegion) {
    // Four objects but only two samples, since each sample has a handset and an instrument object.
    // For that reason deliver sets count to 2 before the index is worked out.
    Series series(4);  // H0, I0, H1, I1
    Measure& h0 = *series.objects[0];
    Measure& i0 = *series.objects[1];
    Measure& h1 = *series.objects[2];
    // The lowest value of each chain is kept: -96.5 from the second sample, -96 from the first,
    // -97 from both and -99.5 from the second.
    const double sens0[4] = {-95.0, -96.0, -97.0, -98.0};
    const double sens1[4] = {-96.5, -95.5, -97.0, -99.5};
    for (int c = 0; c < 4; ++c) {
        h0.Mobile()[0].m_RxResults.m_EstSensitivity[c] = sens0[c];
        h1.Mobile()[0].m_RxResults.m_EstSensitivity[c] = sens1[c];
    }
    KORA_Algorithm_Vantor_SUB6_Inputs& in = h0.Inputs();
    const auto deliver = [&](int k) {
        series.count = 2;
        series.power = true;
        series.Deliver(k);
        // Both this flag and the start mode are needed for the handset side to merge, and they are
        // set after Deliver so that it cannot overwrite them.
        in.m_CarrierData[0].m_MeasEstSen = true;
        in.m_EquipmentStartMode = 1;
    };
    KORA_LogServicesHelper* log = &series.log.helper;

    deliver(0);
    // The region goes in as the step's own object and may come back as another. The return value
    // tells whether this is the last sample, the one to report.
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base* region = &h0;
    EXPECT_FALSE(kora::algorithm::SelectiveSample_Mobile(log, &in, &region, &h0.Cache(), true));
    i0.Report_Equipment();
    // The two sides share one cache but have a pointer each, so the instrument's report does not
    // displace the kept handset object.
    EXPECT_EQ(h0.Cache().m_SelectiveSampleKeptMobile, &h0);
    EXPECT_EQ(h0.Cache().m_SelectiveSampleKept, &i0);

    deliver(1);
    series.log.Clear();
    region = &h1;
    EXPECT_TRUE(kora::algorithm::SelectiveSample_Mobile(log, &in, &region, &h0.Cache(), true));
    // Unlike the instrument side, the merged values stay in the first object and the caller's
    // pointer is moved to it, so the caller has to read its results through region after the call.
    EXPECT_EQ(region, &h0);
    const double* kept = h0.Mobile()[0].m_RxResults.m_EstSensitivity;
    EXPECT_EQ(std::vector<double>(kept, kept + 4), (std::vector<double>{-96.5, -96.0, -97.0, -99.5}));
    // The log gives the sample's own values, not the merged ones: chain 1 shows -95.50 although
    // -96 is kept.
    EXPECT_EQ(series.Lines(),
              (std::vector<std::string>{
                  "Selective NR5G Measure MOB: Rx Estimated Sensitivity_Chain_0_Sample_1 = -96.50",
                  "Selective NR5G Measure MOB: Rx Estimated Sensitivity_Chain_1_Sample_1 = -95.50",
                  "Selective NR5G Measure MOB: Rx Estimated Sensitivity_Chain_2_Sample_1 = -97.00",
                  "Selective NR5G Measure MOB: Rx Estimated Sensitivity_Chain_3_Sample_1 = -99.50",
              }));
}

TEST(SelectiveSamplesMobile, MergesOnlyWithTheGeneratorStartModeAndTheSensitivityMeasured) {
    // Each pair breaks one of the two conditions and meets the other, so each condition is shown
    // to be needed by itself.
    for (auto [startMode, measured] : {std::pair{0, true}, std::pair{1, false}}) {
        Series series(2);
        KORA_Algorithm_Vantor_SUB6_Inputs& in = series.Deliver(0);
        in.m_EquipmentStartMode = startMode;
        in.m_CarrierData[0].m_MeasEstSen = measured;
        KORA_Algorithm_Vantor_RFDAX_SUB6_Base* region = series.objects[0].get();
        EXPECT_FALSE(
            kora::algorithm::SelectiveSample_Mobile(&series.log.helper, &in, &region, &series.Cache(), true));
        // Only the index changes, from 2 to 1, so the start mode and the flag stay as set. The
        // result turns true even though nothing is merged.
        in.m_SelectiveSampleIndex = 1;
        EXPECT_TRUE(
            kora::algorithm::SelectiveSample_Mobile(&series.log.helper, &in, &region, &series.Cache(), true));
        // Without a merge the region stays as passed in, no handset object is kept and no sample
        // line is logged.
        EXPECT_EQ(region, series.objects[0].get());
        EXPECT_EQ(series.Cache().m_SelectiveSampleKeptMobile, nullptr);
        EXPECT_TRUE(series.Lines().empty());
    }
}

}  // namespace
