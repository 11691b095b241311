/*
 * Checks how the band helper turns an RF mode into a band type and band number, and how it
 * classifies and names band types. The calls are chained: a mode gives a band type, the type gives
 * a technology and a name, and the tests compare those results with one another and with fixed
 * tables. Values that are not listed answer -1 or a placeholder name, whereas asking for the band
 * number of a technology without numbered bands throws CBRIX_Exception. The tests share only the
 * expected message prefix, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "BRIX_Exception.h"
#include "BandHelper.h"

namespace {

// The adjacent literals join into one prefix. The refusal test appends the technology name in
// double quotes and a full stop, so the text must end right after "Technology:".
constexpr char kNotDefined[] =
    "CBandHelper::RFModeToBandNumber, RFMode to BandNumber conversion is not defined since band number "
    "doesn't "
    "signify anything for this technology. Technology:";

// The band number of an RF mode, or the technology the refusal names.
struct ModeCase {
    std::int32_t rfMode;
    // -1 stands for a mode that is not listed.
    std::int32_t bandType;
    // Empty means the conversion must throw; 0 is a real band number (modes 5 and 18), so it can't
    // serve as the marker.
    std::optional<std::int32_t> bandNumber;
    // Must be non-null whenever bandNumber is empty, because it is then concatenated into the
    // expected text; otherwise it isn't read.
    const char* refusedTechnology;
};

TEST(BandHelperNames, RFModeToBandTypeAndToBandNumberReadOneTable) {
    const ModeCase cases[] = {
        {126, 1500, 1, nullptr},  // n1
        {1, 6, std::nullopt, "ANALOG"},
        {98, 21037, std::nullopt, "UNK-1"},  // named "38", but no technology
        {144, 1576, 77, nullptr},
        {145, 1577, 78, nullptr},
        {152, 1756, 257, nullptr},  // NR FR2
        {166, 20510, 511, nullptr},
        {34, 20000, 1, nullptr},  // LTE
        {9, 100, 1, nullptr},     // WCDMA
        {15, 101, 2, nullptr},
        {16, 101, 2, nullptr},
        {22, 104, 5, nullptr},
        {23, 104, 5, nullptr},
        {74, 20038, 39, nullptr},
        {78, 20038, 39, nullptr},
        {5, 200, 0, nullptr},     // CDMA band class 0
        {90, 1001, 34, nullptr},  // TD-SCDMA
        {10, 0, 1, nullptr},      // GSM by RF mode
        {11, 2, 2, nullptr},
        {12, 3, 3, nullptr},
        {18, 4, 0, nullptr},
        {13, 300, std::nullopt, "BT"},
        {3, 700, std::nullopt, "GPS"},
        {30, 400, std::nullopt, "MBVS"},
        {100, 1100, std::nullopt, "WLAN"},
        {120, 1400, std::nullopt, "UNK-1"},  // "60GHz", no technology
        {2, -1, std::nullopt, "UNK-1"},      // not a listed mode
        {0, -1, std::nullopt, "UNK-1"},
        {167, -1, std::nullopt, "UNK-1"},
        {-5, -1, std::nullopt, "UNK-1"},
    };
    for (const ModeCase& c : cases) {
        EXPECT_EQ(CBandHelper::RFModeToBandType(c.rfMode), c.bandType) << "RF mode " << c.rfMode;
        if (c.bandNumber) {
            EXPECT_EQ(CBandHelper::RFModeToBandNumber(c.rfMode), *c.bandNumber) << "RF mode " << c.rfMode;
            continue;
        }
        // A refused mode still has its band type checked above. For example, mode 98 yields 21037,
        // yet its number is refused with "UNK-1".
        try {
            CBandHelper::RFModeToBandNumber(c.rfMode);
            // Reached only if nothing was thrown. The failure is non-fatal, so the remaining modes
            // are still tested.
            ADD_FAILURE() << "RF mode " << c.rfMode << " converted";
        } catch (const CBRIX_Exception& e) {
            EXPECT_EQ(e.GetText(), std::string(kNotDefined) + "\"" + c.refusedTechnology + "\".");
            EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
            // Starts at 0 so that the -1 expected below proves GetLocation wrote to it.
            std::int32_t line = 0;
            EXPECT_EQ(e.GetLocation(line), "");
            EXPECT_EQ(line, -1);
        }
    }
}

// Scans well past both ends of the listed modes, so an entry added or lost anywhere from -10 to
// 999 changes the count.
TEST(BandHelperNames, RFModeTableLists134ModesEachWithANamedBandType) {
    int listed = 0;
    for (std::int32_t mode = -10; mode < 1000; ++mode) {
        const std::int32_t type = CBandHelper::RFModeToBandType(mode);
        if (type == -1) {
            continue;
        }
        ++listed;
        // Catches a band type that the mode conversion returns but the name lookup lacks.
        EXPECT_NE(CBandHelper::BandToName(type), "UNKNOWN") << "RF mode " << mode << ", band type " << type;
    }
    EXPECT_EQ(listed, 134);
}

// The band number and the band name come from separate tables; for the
// numbered technologies they must tell the same band.
TEST(BandHelperNames, BandNumberAgreesWithBandName) {
    for (std::int32_t mode = 1; mode <= 166; ++mode) {
        const std::int32_t type = CBandHelper::RFModeToBandType(mode);
        const std::int32_t technology = CBandHelper::BandTypeToTechnology(type);
        const std::string name = CBandHelper::BandToName(type);
        // RFModeToBandNumber is called only inside the cases because it throws for modes without a
        // numbered technology. GSM and CDMA fall to the default since their names are not numbers:
        // mode 10 is band 1 but is named "EGSM". Unlisted modes end there too, through technology
        // -1.
        switch (technology) {
            case CBandHelper::TECHNOLOGY_NR5G_SUB6:
            case CBandHelper::TECHNOLOGY_NR5G_MMW:
                EXPECT_EQ(name, "n" + std::to_string(CBandHelper::RFModeToBandNumber(mode))) << mode;
                break;
            case CBandHelper::TECHNOLOGY_LTE:
            case CBandHelper::TECHNOLOGY_WCDMA:
                EXPECT_EQ(name, std::to_string(CBandHelper::RFModeToBandNumber(mode))) << mode;
                break;
            case CBandHelper::TECHNOLOGY_TDSCDMA:
                EXPECT_EQ(name, "B" + std::to_string(CBandHelper::RFModeToBandNumber(mode))) << mode;
                break;
            default:
                break;
        }
    }
}

// Pairs sit mostly on the edges of each block and just outside them: 1594 is still 18, while 1595
// is already -1. Type 21037 gets -1 although it has a name, which is why mode 98 has no band
// number.
TEST(BandHelperNames, TechnologyOfBandTypeRanges) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 2},      {4, 2},      {5, -1},    {6, 6},        {99, -1},     {100, 1},    {118, 1},
        {119, -1},   {200, 0},    {215, 0},   {216, -1},     {300, 3},     {403, 4},    {404, -1},
        {600, 5},    {611, 5},    {700, 7},   {801, 8},      {1000, 11},   {1010, 11},  {1101, 12},
        {1200, 13},  {1303, 15},  {1400, -1}, {1499, -1},    {1500, 18},   {1594, 18},  {1595, -1},
        {1755, -1},  {1756, 17},  {1760, 17}, {1761, -1},    {19999, -1},  {20000, 10}, {20510, 10},
        {20511, -1}, {21037, -1}, {-1, -1},   {INT_MIN, -1}, {INT_MAX, -1}};
    for (const auto& [type, technology] : cases) {
        EXPECT_EQ(CBandHelper::BandTypeToTechnology(type), technology) << "band type " << type;
    }
}

// A code without a name becomes "UNK" followed by its decimal value, sign included, so -1 gives
// the "UNK-1" seen in the refusal messages. Code 19 shows that this also holds between named
// codes.
TEST(BandHelperNames, TechnologyNames) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "CDMA"},      {2, "GSM"},    {6, "ANALOG"},    {9, "1xEVDO"},     {11, "TD-SCDMA"},
        {15, "FM RADIO"}, {16, "WIGIG"}, {17, "NR5G MMW"}, {18, "NR5G SUB6"}, {20, "LTE_NB"},
        {21, "LTE_CV2X"}, {19, "UNK19"}, {-1, "UNK-1"},    {22, "UNK22"},     {INT_MIN, "UNK-2147483648"}};
    for (const auto& [technology, name] : cases) {
        EXPECT_EQ(CBandHelper::TechnologyToName(technology), name) << technology;
    }
}

// Gaps inside a block, such as 111, 212 and 1503, must answer "UNKNOWN" just like values outside
// every block. In the numbered blocks the name follows from an offset: LTE is type minus 19999
// (20126 gives "127"), NR is type minus 1499 (1760 gives "n261") and WCDMA is type minus 99 (118
// gives "19"). Type 21037 breaks the LTE pattern and is named "38".
TEST(BandHelperNames, BandNames) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "EGSM"},
        {4, "GSM850"},
        {5, "UNKNOWN"},
        {6, "FM"},
        {100, "1"},
        {110, "11"},
        {111, "UNKNOWN"},
        {117, "UNKNOWN"},
        {118, "19"},
        {200, "CDMA 800"},
        {211, "CDMA 450_EXT"},
        {212, "UNKNOWN"},
        {214, "EXT CDMA 1900"},
        {215, "CDMA AWS"},
        {300, "ISM"},
        {400, "BV US"},
        {403, "BV L-BAND"},
        {600, "DVBH UHF_BW8_N=0"},
        {605, "DVBH UHF_BW7_N=2"},
        {609, "DVBH UHF_BW5_N=0"},
        {611, "DVBH UHF_BW5_N=2"},
        {700, "GPS"},
        {801, "ISDB-T BW6 (BRAZIL)"},
        {1000, "B33"},
        {1010, "B43"},
        {1101, "5GHz"},
        {1200, "13.56MHz"},
        {1303, "USER-DEFINED"},
        {1400, "60GHz"},
        {1500, "n1"},
        {1503, "UNKNOWN"},
        {1576, "n77"},
        {1584, "UNKNOWN"},
        {1594, "n95"},
        {1758, "UNKNOWN"},
        {1760, "n261"},
        {20000, "1"},
        {20043, "UNKNOWN"},
        {20049, "UNKNOWN"},
        {20126, "127"},
        {20510, "511"},
        {21037, "38"},
        {-1, "UNKNOWN"},
        {INT_MAX, "UNKNOWN"},
    };
    for (const auto& [type, name] : cases) {
        EXPECT_EQ(CBandHelper::BandToName(type), name) << "band type " << type;
    }
}

}  // namespace
