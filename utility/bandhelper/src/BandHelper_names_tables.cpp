// Tables of the band helper's names part: RF mode to band type, band type
// ranges to technology, technology names and band names. Rows keep the order
// in which the handset library lists them, which is ascending by key.

#include <iterator>

#include "BandHelper_names_tables.h"

namespace BandHelperNameTables {
namespace {

// RF mode to band type (134 modes; a mode not listed has no band type).
constexpr RFModeBandType kRFModeBandTypeRows[] = {
    {1, 6},       {3, 700},     {5, 200},    {6, 201},    {8, 204},     {9, 100},     {10, 0},
    {11, 2},      {12, 3},      {13, 300},   {14, 203},   {15, 101},    {16, 101},    {17, 205},
    {18, 4},      {19, 206},    {22, 104},   {23, 104},   {25, 102},    {26, 214},    {27, 211},
    {28, 103},    {29, 107},    {30, 400},   {31, 108},   {32, 215},    {33, 210},    {34, 20000},
    {35, 20006},  {36, 20012},  {37, 20016}, {38, 20037}, {39, 20039},  {40, 110},    {41, 20010},
    {42, 20003},  {43, 20001},  {44, 20002}, {45, 20004}, {46, 20005},  {47, 20007},  {48, 20008},
    {49, 20009},  {50, 20011},  {51, 20013}, {52, 20014}, {53, 20015},  {54, 20017},  {55, 20018},
    {56, 20019},  {57, 20020},  {58, 20021}, {59, 20022}, {60, 20023},  {61, 20024},  {62, 20025},
    {63, 20026},  {64, 20027},  {65, 20028}, {66, 20029}, {67, 20030},  {68, 20031},  {69, 20032},
    {70, 20033},  {71, 20034},  {72, 20035}, {73, 20036}, {74, 20038},  {75, 118},    {76, 20040},
    {77, 20041},  {78, 20038},  {79, 20044}, {80, 20251}, {82, 20254},  {83, 20065},  {88, 20042},
    {89, 20045},  {90, 1001},   {91, 1006},  {92, 1007},  {94, 20249},  {95, 20046},  {96, 20047},
    {97, 20070},  {98, 21037},  {99, 20066}, {100, 1100}, {101, 1101},  {110, 1200},  {115, 1300},
    {116, 1301},  {117, 1302},  {118, 1303}, {120, 1400}, {121, 20067}, {122, 20048}, {123, 20071},
    {124, 20072}, {125, 20084}, {126, 1500}, {127, 1501}, {128, 1502},  {129, 1504},  {130, 1506},
    {131, 1507},  {132, 1519},  {133, 1527}, {135, 1540}, {138, 1565},  {140, 1570},  {144, 1576},
    {145, 1577},  {146, 1578},  {147, 1511}, {148, 1524}, {149, 1537},  {150, 1539},  {151, 1547},
    {152, 1756},  {153, 1757},  {154, 1759}, {155, 1760}, {156, 20085}, {157, 1513},  {158, 1525},
    {159, 1517},  {160, 1529},  {161, 1512}, {162, 1528}, {163, 1538},  {164, 1552},  {165, 20052},
    {166, 20510},
};

// Band type ranges and their technology.
constexpr TechnologyRange kTechnologyRangeRows[] = {
    {0, 4, 2},        {6, 6, 6},        {100, 118, 1},    {200, 215, 0},
    {300, 300, 3},    {400, 403, 4},    {600, 611, 5},    {700, 700, 7},
    {800, 801, 8},    {1000, 1010, 11}, {1100, 1101, 12}, {1200, 1200, 13},
    {1300, 1303, 15}, {1500, 1594, 18}, {1756, 1760, 17}, {20000, 20510, 10},
};

// Technology names (19 has none).
constexpr TechnologyName kTechnologyNameRows[] = {
    {0, "CDMA"},       {1, "WCDMA"},   {2, "GSM"},         {3, "BT"},        {4, "MBVS"},   {5, "DVBH"},
    {6, "ANALOG"},     {7, "GPS"},     {8, "ISDBT"},       {9, "1xEVDO"},    {10, "LTE"},   {11, "TD-SCDMA"},
    {12, "WLAN"},      {13, "NFC"},    {14, "MULTIMEDIA"}, {15, "FM RADIO"}, {16, "WIGIG"}, {17, "NR5G MMW"},
    {18, "NR5G SUB6"}, {20, "LTE_NB"}, {21, "LTE_CV2X"},
};

// Band names; every band type outside these rows is "UNKNOWN".
constexpr BandNameRule kBandNameRows[] = {
    // GSM and analog
    {0, 0, "EGSM", false, 0},
    {1, 1, "PGSM", false, 0},
    {2, 2, "DCS", false, 0},
    {3, 3, "PCS", false, 0},
    {4, 4, "GSM850", false, 0},
    {6, 6, "FM", false, 0},
    // WCDMA: the band number
    {100, 110, "", true, 99},
    {118, 118, "", true, 99},
    // CDMA
    {200, 200, "CDMA 800", false, 0},
    {201, 201, "CDMA 1900", false, 0},
    {202, 202, "TACS", false, 0},
    {203, 203, "JCDMA", false, 0},
    {204, 204, "KPCS", false, 0},
    {205, 205, "CDMA 450", false, 0},
    {206, 206, "CDMA 2000", false, 0},
    {207, 207, "CDMA 700", false, 0},
    {208, 208, "CDMA 1800", false, 0},
    {209, 209, "CDMA 900", false, 0},
    {210, 210, "SEC CDMA 800", false, 0},
    {211, 211, "CDMA 450_EXT", false, 0},
    {214, 214, "EXT CDMA 1900", false, 0},
    {215, 215, "CDMA AWS", false, 0},
    // Bluetooth, broadcast
    {300, 300, "ISM", false, 0},
    {400, 400, "BV US", false, 0},
    {401, 401, "BV VHF", false, 0},
    {402, 402, "BV UHF", false, 0},
    {403, 403, "BV L-BAND", false, 0},
    {600, 600, "DVBH UHF_BW8_N=0", false, 0},
    {601, 601, "DVBH UHF_BW8_N=1", false, 0},
    {602, 602, "DVBH UHF_BW8_N=2", false, 0},
    {603, 603, "DVBH UHF_BW7_N=0", false, 0},
    {604, 604, "DVBH UHF_BW7_N=1", false, 0},
    {605, 605, "DVBH UHF_BW7_N=2", false, 0},
    {606, 606, "DVBH UHF_BW6_N=0", false, 0},
    {607, 607, "DVBH UHF_BW6_N=1", false, 0},
    {608, 608, "DVBH UHF_BW6_N=2", false, 0},
    {609, 609, "DVBH UHF_BW5_N=0", false, 0},
    {610, 610, "DVBH UHF_BW5_N=1", false, 0},
    {611, 611, "DVBH UHF_BW5_N=2", false, 0},
    {700, 700, "GPS", false, 0},
    {800, 800, "ISDB-T BW6 (JAPAN)", false, 0},
    {801, 801, "ISDB-T BW6 (BRAZIL)", false, 0},
    // TD-SCDMA: named after the LTE band of the same frequencies
    {1000, 1010, "B", true, 967},
    // WLAN, NFC, FM radio, 60 GHz
    {1100, 1100, "2.4GHz", false, 0},
    {1101, 1101, "5GHz", false, 0},
    {1200, 1200, "13.56MHz", false, 0},
    {1300, 1300, "US-EU", false, 0},
    {1301, 1301, "JAPAN", false, 0},
    {1302, 1302, "JAPAN-WIDE", false, 0},
    {1303, 1303, "USER-DEFINED", false, 0},
    {1400, 1400, "60GHz", false, 0},
    // NR: "n" and the band number
    {1500, 1500, "n", true, 1499},
    {1501, 1501, "n", true, 1499},
    {1502, 1502, "n", true, 1499},
    {1504, 1504, "n", true, 1499},
    {1506, 1506, "n", true, 1499},
    {1507, 1507, "n", true, 1499},
    {1511, 1511, "n", true, 1499},
    {1512, 1512, "n", true, 1499},
    {1513, 1513, "n", true, 1499},
    {1517, 1517, "n", true, 1499},
    {1519, 1519, "n", true, 1499},
    {1524, 1524, "n", true, 1499},
    {1525, 1525, "n", true, 1499},
    {1527, 1527, "n", true, 1499},
    {1528, 1528, "n", true, 1499},
    {1529, 1529, "n", true, 1499},
    {1533, 1533, "n", true, 1499},
    {1537, 1537, "n", true, 1499},
    {1538, 1538, "n", true, 1499},
    {1539, 1539, "n", true, 1499},
    {1540, 1540, "n", true, 1499},
    {1547, 1547, "n", true, 1499},
    {1549, 1549, "n", true, 1499},
    {1550, 1550, "n", true, 1499},
    {1552, 1552, "n", true, 1499},
    {1564, 1564, "n", true, 1499},
    {1565, 1565, "n", true, 1499},
    {1569, 1569, "n", true, 1499},
    {1570, 1570, "n", true, 1499},
    {1573, 1583, "n", true, 1499},
    {1585, 1585, "n", true, 1499},
    {1588, 1594, "n", true, 1499},
    {1756, 1756, "n", true, 1499},
    {1757, 1757, "n", true, 1499},
    {1759, 1759, "n", true, 1499},
    {1760, 1760, "n", true, 1499},
    // LTE: the band number
    {20000, 20042, "", true, 19999},
    {20044, 20048, "", true, 19999},
    {20052, 20052, "", true, 19999},
    {20065, 20067, "", true, 19999},
    {20070, 20073, "", true, 19999},
    {20084, 20084, "", true, 19999},
    {20085, 20085, "", true, 19999},
    {20124, 20126, "", true, 19999},
    {20249, 20249, "", true, 19999},
    {20251, 20251, "", true, 19999},
    {20254, 20254, "", true, 19999},
    {20510, 20510, "", true, 19999},
    // A second LTE band type for band 38
    {21037, 21037, "38", false, 0},
};

// GSM band index by RF mode: EGSM, DCS, PCS, GSM850.
constexpr GsmBandIndex kGsmBandIndexRows[] = {{10, 1}, {11, 2}, {12, 3}, {18, 0}};

// The lookups search by halves: keep every table ascending and free of overlaps.
template <typename Row, typename First, typename Last>
constexpr bool Ascending(const Row* rows, std::size_t count, First first, Last last) {
    // One pass over neighbouring rows is enough: once each row is well formed and starts after the
    // one before it ends, the order holds for the whole table. It runs at compile time, inside the
    // assertions below, so a misplaced row stops the build instead of making a lookup miss.
    for (std::size_t i = 0; i < count; ++i) {
        // A reversed row could never match, since no value is both at or above its first key and
        // at or below its last. For tables with a single key both accessors return the same field,
        // and this test passes trivially.
        if (first(rows[i]) > last(rows[i])) {
            return false;
        }
        // Equality is refused as well, so two rows may not share even one key: 100-110 followed by
        // 110-118 would fail, while 100-110 followed by 118-118 passes. Gaps are allowed. The test
        // on i keeps the first row from reading rows[-1], which would not be a constant
        // expression.
        if (i > 0 && first(rows[i]) <= last(rows[i - 1])) {
            return false;
        }
    }
    // With both rules kept, the last keys ascend strictly too, which is the order FindCovering's
    // binary search relies on.
    return true;
}

// Passed as both first and last, which turns the range check into a check for strictly ascending,
// unique RF modes.
constexpr auto kRFMode = [](const RFModeBandType& r) { return r.rfMode; };
// Generic, so that this accessor and the next serve both range tables, TechnologyRange and
// BandNameRule, whose rows share the member names first and last.
constexpr auto kFirst = [](const auto& r) { return r.first; };
constexpr auto kLast = [](const auto& r) { return r.last; };
// Technology numbers are single keys in the name table, so this also stands for both ends of a
// row.
constexpr auto kTechnology = [](const TechnologyName& r) { return r.technology; };

// The order check cannot notice a dropped row, because gaps in the RF modes are legal (1 is
// followed by 3). The count catches that, and it has to change together with the table when a mode
// is added or removed.
static_assert(std::size(kRFModeBandTypeRows) == 134);
// Only the RF modes have to be unique. Band types may repeat and need no order: modes 15 and 16
// both give 101, and modes 74 and 78 both give 20038.
static_assert(Ascending(kRFModeBandTypeRows, std::size(kRFModeBandTypeRows), kRFMode, kRFMode));
// The technology column is not checked and does not ascend: 0-4 gives 2, while 100-118 gives 1. A
// band type in a gap, such as 5, has no technology.
static_assert(Ascending(kTechnologyRangeRows, std::size(kTechnologyRangeRows), kFirst, kLast));
// The step from 18 to 20 passes as a gap. Technology is looked up by value, not used as an index,
// so a missing number does not shift the names after it.
static_assert(Ascending(kTechnologyNameRows, std::size(kTechnologyNameRows), kTechnology, kTechnology));
// This checks the keys only, not the text or the offset. Name rows may be narrower than the
// technology ranges: 1584 lies inside 1500-1594 but between the name rows 1573-1583 and 1585, so
// it has a technology and still reads "UNKNOWN".
static_assert(Ascending(kBandNameRows, std::size(kBandNameRows), kFirst, kLast));
// Modes 10, 11, 12 and 18 are exactly those that the RF mode table sends to band types 0 to 4, the
// range of technology 2. This check does not tie the two tables together: a further GSM mode added
// there also needs a row here, or RFModeToBandNumber throws for it.
static_assert(Ascending(
    kGsmBandIndexRows, std::size(kGsmBandIndexRows), [](const GsmBandIndex& r) { return r.rfMode; },
    [](const GsmBandIndex& r) { return r.rfMode; }));

}  // namespace

// Constant initialisation puts the spans in place before any dynamic initialiser runs, so static
// objects in other source files can already use the lookups. The extern declarations in the header
// give these const objects external linkage; without them each would be local to this file.
constinit const std::span<const RFModeBandType> kRFModeBandTypes{kRFModeBandTypeRows};
// A span owns nothing; it points at the static array above and takes its length from it, so adding
// a range needs no change here.
constinit const std::span<const TechnologyRange> kTechnologyRanges{kTechnologyRangeRows};
// The names are string literals, which live as long as the program; TechnologyToName copies them
// into the string it returns.
constinit const std::span<const TechnologyName> kTechnologyNames{kTechnologyNameRows};
// A row serves a whole run of band types, so a numbered row needs an offset that is right for all
// of them: 20000-20042 less 19999 gives "1" to "43".
constinit const std::span<const BandNameRule> kBandNames{kBandNameRows};
// RFModeToBandNumber reads this only after the band type has resolved to GSM.
constinit const std::span<const GsmBandIndex> kGsmBandIndexes{kGsmBandIndexRows};

}  // namespace BandHelperNameTables
