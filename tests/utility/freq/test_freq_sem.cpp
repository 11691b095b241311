// Emission-mask limit templates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "freq_test_support.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
using freq_test::AsLogged;
using freq_test::LogCapture;

// Checks how the frequency manager fills a map of emission-mask segments, keyed -4 to -1 below the
// carrier and 1 to 4 above it. The MAP call stores a limit offset for the whole process and picks
// either the single-carrier or the contiguous-aggregation template; the template then writes its
// rows into keys that already exist in the map. Because the offset outlives the call, the fixture
// sets it to 0 before and after each test. Expected rows come from SingleCarrier or kContiguous
// and are compared by ExpectRows, while captured log lines show which inputs the library
// complained about.
struct Row {
    int key;
    double start;
    double stop;
    double mbw;
    double limit;
};

// The library fills only keys it finds, so a test has to create them first. There is no key 0. The
// zeros also make a row that was not written stand out, since its measurement bandwidth would stay
// 0.
KORA_NR_SEM_limits_Map EightZeroKeys() {
    KORA_NR_SEM_limits_Map map;
    for (int key : {-4, -3, -2, -1, 1, 2, 3, 4}) {
        map[key] = KORA_NR_SEM_limits_Information{0.0, 0.0, 0.0, 0.0};
    }
    return map;
}

// Equal sizes plus a hit for each expected key mean that the map holds no extra key. A failed
// ASSERT leaves only this helper; the calling test goes on, so the text in what is needed to tell
// which case failed.
void ExpectRows(const KORA_NR_SEM_limits_Map& map, const std::vector<Row>& rows, const std::string& what) {
    ASSERT_EQ(map.size(), rows.size()) << what;
    for (const Row& row : rows) {
        const auto it = map.find(row.key);
        ASSERT_NE(it, map.end()) << what << " key " << row.key;
        EXPECT_NEAR(it->second.m_StartOffset, row.start, 1e-9) << what << " key " << row.key;
        EXPECT_NEAR(it->second.m_StopOffset, row.stop, 1e-9) << what << " key " << row.key;
        EXPECT_NEAR(it->second.m_MeasurementBandwidth, row.mbw, 1e-9) << what << " key " << row.key;
        EXPECT_NEAR(it->second.m_Limit, row.limit, 1e-9) << what << " key " << row.key;
    }
}

// The single-carrier template of bandwidth B with edge E, inner measurement
// bandwidth c and inner limit g.
std::vector<Row> SingleCarrier(double b, double e, double c, double g, double offset = 0.0) {
    // E is shared by two segments: the third ends there and the fourth begins there, while the far
    // end stays at B + 5. With B = 20 and E = 18.36, segment 3 runs from 5 to 18.36 and segment 4
    // from 18.36 to 25. The negative keys mirror this, written from the far end towards the
    // carrier. The offset is added to each limit and to nothing else.
    return {{-4, -(b + 5), -e, 1, -25 + offset}, {-3, -e, -5, 1, -13 + offset}, {-2, -5, -1, 1, -10 + offset},
            {-1, -1, 0, c, g + offset},          {1, 0, 1, c, g + offset},      {2, 1, 5, 1, -10 + offset},
            {3, 5, e, 1, -13 + offset},          {4, e, b + 5, 1, -25 + offset}};
}

// No value here depends on a bandwidth, a spacing or the signalling value, so one constant serves
// all the contiguous cases. The limits are those for an offset of 0.
const std::vector<Row> kContiguous = {{-4, -10, -6, 1, -13},  {-3, -6, -5, 1, -13}, {-2, -5, -1, 1, -10},
                                      {-1, -1, 0, 0.15, -21}, {1, 0, 1, 0.15, -21}, {2, 1, 5, 1, -10},
                                      {3, 5, 6, 1, -13},      {4, 6, 10, 1, -13}};

// GoogleTest builds a new fixture object for each test, so log and map start fresh; only the
// offset inside the library carries over. SetUp also leaves the 20 MHz NS_01 rows in map, which
// GeneralMaskRows reads without a call of its own.
class FreqSem : public ::testing::Test {
  protected:
    // The limit offset is the library's for the whole process: start from 0.
    void SetUp() override { Map(0.0, KORA_NR_CA_DLPCC, NR5G_BW_20MHZ, NR5G_BW_20MHZ, KORA_NR_UL_CA_ULPCC); }
    // Runs even when the test stopped at a failed ASSERT, so an offset such as 2.5 cannot leak
    // into later tests of the same process. The scratch map is there only because the offset is
    // set through a full MAP call.
    void TearDown() override {
        KORA_NR_SEM_limits_Map scratch = EightZeroKeys();
        FM::KORA_UTIL_NR_SEM_LIMITS_MAP(nullptr, &scratch, 0.0, KORA_NR_CA_DLPCC, NR5G_BW_20MHZ,
                                        NR5G_BW_20MHZ, KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_PCC, NS_01,
                                        NR5G_SCS_30KHZ);
    }

    // Rebuilds the map before each call, so no row of an earlier call can pass for a new one. The
    // log is not cleared: a later check that it is empty covers all calls made so far in the test.
    void Map(double offset, KORA_NR_CA_TYPE ca, NR5G_Bandwidth primary, NR5G_Bandwidth secondary,
             KORA_NR_UL_CA_TYPE ulCa, KORA_NR_CARRIER carrier = KORA_NR_CARRIER_PCC,
             NR5GNetworkSignallingType ns = NS_01, NR5G_SCS spacing = NR5G_SCS_30KHZ) {
        map = EightZeroKeys();
        FM::KORA_UTIL_NR_SEM_LIMITS_MAP(log.get(), &map, offset, ca, primary, secondary, ulCa, carrier, ns,
                                        spacing);
    }

    LogCapture log;
    KORA_NR_SEM_limits_Map map;
};

TEST_F(FreqSem, GeneralMaskRows) {
    // 20 MHz, NS_01, 30 kHz, offset 0.
    ExpectRows(map,
               {{-4, -25, -20, 1, -25},
                {-3, -20, -5, 1, -13},
                {-2, -5, -1, 1, -10},
                {-1, -1, 0, 0.2, -13},
                {1, 0, 1, 0.2, -13},
                {2, 1, 5, 1, -10},
                {3, 5, 20, 1, -13},
                {4, 20, 25, 1, -25}},
               "20 MHz NS_01");
    EXPECT_TRUE(log.Lines().empty());

    // Up to 40 MHz the inner measurement bandwidth c is B / 100 with a limit of -13, so 40 MHz
    // gives 0.4. From 50 MHz on it is fixed at 0.03 with -24. The unknown 70000 takes the fixed
    // pair as well, although its width counts as 0.
    const struct {
        NR5G_Bandwidth bandwidth;
        double b;
        double e;
        double c;
        double g;
    } cases[] = {
        {NR5G_BW_5MHZ, 5, 6, 0.05, -13},  // -4 spans -10 to -6, 4 spans 6 to 10
        {NR5G_BW_10MHZ, 10, 10, 0.1, -13},
        {NR5G_BW_40MHZ, 40, 40, 0.4, -13},
        {NR5G_BW_50MHZ, 50, 50, 0.03, -24},
        {NR5G_BW_100MHZ, 100, 100, 0.03, -24},
        {static_cast<NR5G_Bandwidth>(70000), 0, 0, 0.03, -24},  // an unknown value is 0 MHz wide
    };
    for (const auto& c : cases) {
        // NS_35 combined with four spacings must give the same rows: outside NS_04 the spacing
        // plays no part in the mask.
        for (NR5G_SCS spacing : {NR5G_SCS_15KHZ, NR5G_SCS_30KHZ, NR5G_SCS_60KHZ, NR5G_SCS_120KHZ}) {
            Map(0.0, KORA_NR_CA_DLPCC, c.bandwidth, NR5G_BW_20MHZ, KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_PCC,
                NS_35, spacing);
            ExpectRows(map, SingleCarrier(c.b, c.e, c.c, c.g), std::to_string(c.bandwidth));
        }
    }
    EXPECT_TRUE(log.Lines().empty());
}

// Under NS_04 the edge E depends on spacing as well as bandwidth and lies inside the nominal
// width. For 20 MHz at 30 kHz it is 18.36, which equals 51 blocks x 12 subcarriers x 0.03 MHz.
TEST_F(FreqSem, Ns04Edges) {
    const struct {
        NR5G_SCS spacing;
        NR5G_Bandwidth bandwidth;
        double e;
    } supported[] = {
        {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 9.36},  {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 14.22},
        {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 19.08}, {NR5G_SCS_15KHZ, NR5G_BW_40MHZ, 38.88},
        {NR5G_SCS_15KHZ, NR5G_BW_50MHZ, 48.6},  {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 8.64},
        {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 13.68}, {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 18.36},
        {NR5G_SCS_30KHZ, NR5G_BW_40MHZ, 38.16}, {NR5G_SCS_30KHZ, NR5G_BW_50MHZ, 47.88},
        {NR5G_SCS_30KHZ, NR5G_BW_60MHZ, 58.32}, {NR5G_SCS_30KHZ, NR5G_BW_80MHZ, 78.12},
        {NR5G_SCS_30KHZ, NR5G_BW_90MHZ, 88.02}, {NR5G_SCS_30KHZ, NR5G_BW_100MHZ, 98.28},
        {NR5G_SCS_60KHZ, NR5G_BW_10MHZ, 7.92},  {NR5G_SCS_60KHZ, NR5G_BW_15MHZ, 12.96},
        {NR5G_SCS_60KHZ, NR5G_BW_20MHZ, 17.28}, {NR5G_SCS_60KHZ, NR5G_BW_40MHZ, 36.72},
        {NR5G_SCS_60KHZ, NR5G_BW_50MHZ, 46.8},  {NR5G_SCS_60KHZ, NR5G_BW_60MHZ, 56.88},
        {NR5G_SCS_60KHZ, NR5G_BW_80MHZ, 77.04}, {NR5G_SCS_60KHZ, NR5G_BW_90MHZ, 87.12},
        {NR5G_SCS_60KHZ, NR5G_BW_100MHZ, 97.2},
    };
    for (const auto& c : supported) {
        Map(0.0, KORA_NR_CA_DLPCC, c.bandwidth, NR5G_BW_20MHZ, KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_PCC,
            NS_04, c.spacing);
        // The enum value is the bandwidth in kHz. For 20 MHz, b is 20 and the inner segments are
        // measured over 2 x 20 / 100 = 0.4 MHz.
        const double b = static_cast<double>(c.bandwidth) / 1000.0;
        // Under NS_04 the inner segments are 2 x B / 100 wide with -10 dBm, wide carriers included.
        ExpectRows(map, SingleCarrier(b, c.e, 2 * b / 100, -10), std::to_string(c.bandwidth));
    }
    EXPECT_TRUE(log.Lines().empty());

    // 100 MHz at 30 kHz, as quoted: inner 2.0 MHz at -10 dBm, E = 98.28.
    Map(0.0, KORA_NR_CA_DLPCC, NR5G_BW_100MHZ, NR5G_BW_20MHZ, KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_PCC, NS_04,
        NR5G_SCS_30KHZ);
    EXPECT_DOUBLE_EQ(map.at(1).m_MeasurementBandwidth, 2.0);
    EXPECT_DOUBLE_EQ(map.at(-1).m_Limit, -10.0);
    EXPECT_DOUBLE_EQ(map.at(4).m_StartOffset, 98.28);
}

// An unsupported pair is reported once but does not stop the template, so a caller gets a complete
// map and learns of the problem only from the log. The function name and the number after it are
// part of the compared text, so changing either in the library's message breaks this test. An
// unknown spacing has its own message, which names the spacing instead of the bandwidth.
TEST_F(FreqSem, Ns04UnsupportedCombinationsAreLoggedAndStillFilled) {
    const std::string name = "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_TEMPLATE";
    const struct {
        NR5G_SCS spacing;
        NR5G_Bandwidth bandwidth;
        std::string message;
    } cases[] = {
        {NR5G_SCS_15KHZ, NR5G_BW_60MHZ, "Unsupported BW(60000) for NS_04: " + name + ",390"},
        {NR5G_SCS_15KHZ, NR5G_BW_100MHZ, "Unsupported BW(100000) for NS_04: " + name + ",390"},
        {NR5G_SCS_15KHZ, NR5G_BW_5MHZ, "Unsupported BW(5000) for NS_04: " + name + ",390"},
        {NR5G_SCS_30KHZ, NR5G_BW_25MHZ, "Unsupported BW(25000) for NS_04: " + name + ",436"},
        {NR5G_SCS_60KHZ, NR5G_BW_30MHZ, "Unsupported BW(30000) for NS_04: " + name + ",482"},
        {NR5G_SCS_120KHZ, NR5G_BW_20MHZ, "Unsupported SCS(3) for NS_04: " + name + ",488"},
        {static_cast<NR5G_SCS>(-1), NR5G_BW_20MHZ, "Unsupported SCS(-1) for NS_04: " + name + ",488"},
    };
    for (const auto& c : cases) {
        // A capture for each case keeps the list of errors down to the one message that this case
        // should cause.
        LogCapture fresh;
        KORA_NR_SEM_limits_Map filled = EightZeroKeys();
        // The template has no offset parameter. The expected limits hold because SetUp left the
        // stored offset at 0.
        FM::KORA_UTIL_NR_SEM_LIMITS_TEMPLATE(fresh.get(), &filled, c.bandwidth, NS_04, c.spacing);
        EXPECT_EQ(fresh.Errors(),
                  std::vector<std::string>{AsLogged("\n\n********** Error: " + c.message + "\n")});
        EXPECT_EQ(fresh.ErrorCodes(), std::vector<int>{0});
        // E keeps the general value (6 for 5 MHz, else B).
        const double b = static_cast<double>(c.bandwidth) / 1000.0;
        // Only E falls back; the inner segments keep their NS_04 values. For 25 MHz that means E =
        // 25 and an inner bandwidth of 0.5 at -10.
        ExpectRows(filled, SingleCarrier(b, c.bandwidth == NR5G_BW_5MHZ ? 6.0 : b, 2 * b / 100, -10),
                   c.message);
    }
}

// Only MAP takes an offset. The direct calls have no parameter for it and silently use the stored
// one, so their limits depend on whichever MAP call ran last in the process.
TEST_F(FreqSem, LimitOffsetIsAddedAndKeptForTheDirectCalls) {
    Map(2.5, KORA_NR_CA_DLPCC, NR5G_BW_20MHZ, NR5G_BW_20MHZ, KORA_NR_UL_CA_ULPCC);
    ExpectRows(map, SingleCarrier(20, 20, 0.2, -13, 2.5), "offset 2.5");
    EXPECT_DOUBLE_EQ(map.at(-4).m_Limit, -22.5);

    // The direct calls use the offset of the last MAP call.
    KORA_NR_SEM_limits_Map direct = EightZeroKeys();
    FM::KORA_UTIL_NR_SEM_LIMITS_TEMPLATE(log.get(), &direct, NR5G_BW_10MHZ, NS_01, NR5G_SCS_15KHZ);
    ExpectRows(direct, SingleCarrier(10, 10, 0.1, -13, 2.5), "template after offset 2.5");
    direct = EightZeroKeys();
    FM::KORA_UTIL_NR_SEM_LIMITS_CONTINUOUS_TEMPLATE(log.get(), &direct, NR5G_BW_10MHZ, NR5G_BW_100MHZ);
    EXPECT_DOUBLE_EQ(direct.at(-1).m_Limit, -21.0 + 2.5);
    // The offset applies to the limit alone: -30 + 2.5 = -27.5, while start, stop and measurement
    // bandwidth are stored as given.
    FM::KORA_UTIL_NR_SET_SEM_INFO(log.get(), &direct, 2, 1.5, 2.5, 0.5, -30.0);
    EXPECT_DOUBLE_EQ(direct.at(2).m_StartOffset, 1.5);
    EXPECT_DOUBLE_EQ(direct.at(2).m_StopOffset, 2.5);
    EXPECT_DOUBLE_EQ(direct.at(2).m_MeasurementBandwidth, 0.5);
    EXPECT_DOUBLE_EQ(direct.at(2).m_Limit, -27.5);

    // A negative offset lowers every limit; the next MAP call replaces it.
    Map(-1.0, KORA_NR_CA_DLPCC, NR5G_BW_20MHZ, NR5G_BW_20MHZ, KORA_NR_UL_CA_2ULCA);
    // Contiguous row 4 is -13, and -13 - 1 = -14. Had the new offset been added to the earlier
    // 2.5, the limit would be -11.5.
    EXPECT_DOUBLE_EQ(map.at(4).m_Limit, -14.0);
    Map(0.0, KORA_NR_CA_DLPCC, NR5G_BW_20MHZ, NR5G_BW_20MHZ, KORA_NR_UL_CA_ULPCC);
    EXPECT_DOUBLE_EQ(map.at(4).m_Limit, -25.0);
    EXPECT_TRUE(log.Lines().empty());
}

// A missing key costs one error and its own row, nothing more. Key 4, which lies beyond the
// missing 3, still gets its start of 20, and the map keeps seven entries because the lookup does
// not insert.
TEST_F(FreqSem, MissingKeysAreLoggedAndNotCreated) {
    const std::string message = AsLogged(
        "\n\n********** Error: Cannot find offset(3) in SEM limits map: "
        "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SET_SEM_INFO,306\n");
    KORA_NR_SEM_limits_Map seven = EightZeroKeys();
    seven.erase(3);
    FM::KORA_UTIL_NR_SEM_LIMITS_MAP(log.get(), &seven, 0.0, KORA_NR_CA_DLPCC, NR5G_BW_20MHZ, NR5G_BW_20MHZ,
                                    KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_PCC, NS_01, NR5G_SCS_30KHZ);
    EXPECT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven.count(3), 0u);
    EXPECT_DOUBLE_EQ(seven.at(4).m_StartOffset, 20.0);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{message});

    // A null map is a map without any key: eight errors, nothing else.
    LogCapture fresh;
    FM::KORA_UTIL_NR_SEM_LIMITS_MAP(fresh.get(), nullptr, 0.0, KORA_NR_CA_DLPCC, NR5G_BW_20MHZ, NR5G_BW_20MHZ,
                                    KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_PCC, NS_01, NR5G_SCS_30KHZ);
    EXPECT_EQ(fresh.Errors().size(), 8u);
    // There is nothing to compare here; the call passes by returning normally with both pointers
    // null.
    FM::KORA_UTIL_NR_SET_SEM_INFO(nullptr, nullptr, 1, 0, 0, 0, 0);  // no logger, no map: nothing happens
}

// The contiguous template is used when uplink carriers are aggregated and the downlink is not. The
// loops vary everything else, including a supported and an unsupported spacing under NS_04, and
// the log must stay empty: this path never looks at those values.
TEST_F(FreqSem, AggregationChoosesTheTemplate) {
    // Contiguous uplink aggregation without downlink aggregation, whatever the rest.
    for (NR5G_Bandwidth bandwidth : {NR5G_BW_5MHZ, NR5G_BW_100MHZ}) {
        for (NR5GNetworkSignallingType ns : {NS_01, NS_04}) {
            for (NR5G_SCS spacing : {NR5G_SCS_15KHZ, NR5G_SCS_120KHZ}) {
                for (KORA_NR_UL_CA_TYPE ulCa : {KORA_NR_UL_CA_2ULCA, KORA_NR_UL_CA_3ULCA}) {
                    Map(0.0, KORA_NR_CA_DLPCC, bandwidth, NR5G_BW_40MHZ, ulCa, KORA_NR_CARRIER_SCC1, ns,
                        spacing);
                    ExpectRows(map, kContiguous, "contiguous");
                }
            }
        }
    }
    EXPECT_TRUE(log.Lines().empty());

    // In these cases the single-carrier template is used, and the question is whose bandwidth it
    // gets. The secondary's 40 MHz applies only when downlink and uplink are both aggregated and
    // SCC1 is the active carrier. If one of the three is absent, the primary's 10 MHz is used,
    // even in the two rows that name SCC1 without uplink aggregation.
    const struct {
        KORA_NR_CA_TYPE ca;
        KORA_NR_UL_CA_TYPE ulCa;
        KORA_NR_CARRIER carrier;
        double b;  // 10 MHz primary, 40 MHz secondary
    } cases[] = {
        {KORA_NR_CA_DLPCC, KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_SCC1, 10},
        {KORA_NR_CA_2DLCA, KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_SCC1, 10},
        {KORA_NR_CA_3DLCA, KORA_NR_UL_CA_2ULCA, KORA_NR_CARRIER_PCC, 10},
        {KORA_NR_CA_2DLCA, KORA_NR_UL_CA_2ULCA, KORA_NR_CARRIER_SCC1, 40},
    };
    for (const auto& c : cases) {
        Map(0.0, c.ca, NR5G_BW_10MHZ, NR5G_BW_40MHZ, c.ulCa, c.carrier);
        ExpectRows(map, SingleCarrier(c.b, c.b, c.b / 100, -13), "aggregation case");
    }
    EXPECT_TRUE(log.Lines().empty());
}

// Downlink and uplink are both aggregated here, the combination in which SCC1 would select the
// secondary. A carrier that is neither PCC nor SCC1 is logged once and the map is still filled
// from the primary: E is 10 and the inner bandwidth 0.1, where the secondary would give 40 and
// 0.4.
TEST_F(FreqSem, InvalidActiveCarrierIsLoggedAndThePrimaryBandwidthUsed) {
    for (std::int32_t carrier : {2, 9, -1}) {
        LogCapture fresh;
        map = EightZeroKeys();
        FM::KORA_UTIL_NR_SEM_LIMITS_MAP(fresh.get(), &map, 0.0, KORA_NR_CA_2DLCA, NR5G_BW_10MHZ,
                                        NR5G_BW_40MHZ, KORA_NR_UL_CA_2ULCA,
                                        static_cast<KORA_NR_CARRIER>(carrier), NS_01, NR5G_SCS_30KHZ);
        EXPECT_EQ(fresh.Errors(),
                  std::vector<std::string>{AsLogged(
                      "\n\n********** Error: invalid Active Carrier (Carrier ID=" + std::to_string(carrier) +
                      ")in SEM limits map: "
                      "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_MAP,534\n")});
        ExpectRows(map, SingleCarrier(10, 10, 0.1, -13), "invalid carrier");
    }
}

}  // namespace
