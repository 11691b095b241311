// NR raster steps in NR-ARFCN units (TS 38.104 channel raster), keyed by the
// band's RF mode and written in ascending band number; RF mode 255 (every NR
// FR1 band without an RF mode of its own) takes n34's row. The raster test uses
// a row's smallest step. Also the RF mode of every band type, for the lookups
// keyed by RF mode.

#include <iterator>

#include "BandHelper_tables.h"

namespace BandHelperTables {
namespace {

// RF mode, band type, raster steps.
constexpr RasterRow kRasterRows[] = {
    {126, 1500, {20}},    // n1
    {127, 1501, {20}},    // n2
    {128, 1502, {20}},    // n3
    {129, 1504, {20}},    // n5
    {130, 1506, {20}},    // n7
    {131, 1507, {20}},    // n8
    {147, 1511, {20}},    // n12
    {161, 1512, {20}},    // n13
    {157, 1513, {20}},    // n14
    {159, 1517, {20}},    // n18
    {132, 1519, {20}},    // n20
    {148, 1524, {20}},    // n25
    {158, 1525, {20}},    // n26
    {133, 1527, {20}},    // n28
    {162, 1528, {20}},    // n29
    {160, 1529, {20}},    // n30
    {255, 1533, {20}},    // n34
    {149, 1537, {20}},    // n38
    {163, 1538, {20}},    // n39
    {150, 1539, {20}},    // n40
    {135, 1540, {3, 6}},  // n41
    {151, 1547, {1, 2}},  // n48
    {164, 1552, {20}},    // n53
    {138, 1565, {20}},    // n66
    {140, 1570, {20}},    // n71
    {144, 1576, {1, 2}},  // n77
    {145, 1577, {1, 2}},  // n78
    {146, 1578, {1, 2}},  // n79
};

// RF mode of a band type: the inverse of the RF-mode-to-band-type table. Where
// several RF modes give one band type the first is kept, except band type 101
// (16); band type 105 and the Mobivis bands borrow their neighbours' modes.
// Sorted by band type; a band type not listed has RF mode 255.
// clang-format off
constexpr BandTypeRFMode kBandTypeRFModeRows[] = {
    {0, 10},
    {2, 11},
    {3, 12},
    {4, 18},
    {6, 1},
    {100, 9},
    {101, 16},  // RF modes 15 and 16: 16
    {102, 25},
    {103, 28},
    {104, 22},  // RF modes 22 and 23: 22
    {105, 22},  // no RF mode of its own: band 5's
    {107, 29},
    {108, 31},
    {110, 40},
    {118, 75},
    {200, 5},
    {201, 6},
    {203, 14},
    {204, 8},
    {205, 17},
    {206, 19},
    {210, 33},
    {211, 27},
    {214, 26},
    {215, 32},
    {300, 13},
    {400, 30},  // the four Mobivis bands share RF mode 30
    {401, 30},
    {402, 30},
    {403, 30},
    {700, 3},
    {1001, 90},
    {1006, 91},
    {1007, 92},
    {1100, 100},
    {1101, 101},
    {1200, 110},
    {1300, 115},
    {1301, 116},
    {1302, 117},
    {1303, 118},
    {1400, 120},
    {1500, 126},
    {1501, 127},
    {1502, 128},
    {1504, 129},
    {1506, 130},
    {1507, 131},
    {1511, 147},
    {1512, 161},
    {1513, 157},
    {1517, 159},
    {1519, 132},
    {1524, 148},
    {1525, 158},
    {1527, 133},
    {1528, 162},
    {1529, 160},
    {1537, 149},
    {1538, 163},
    {1539, 150},
    {1540, 135},
    {1547, 151},
    {1552, 164},
    {1565, 138},
    {1570, 140},
    {1576, 144},
    {1577, 145},
    {1578, 146},
    {1756, 152},
    {1757, 153},
    {1759, 154},
    {1760, 155},
    {20000, 34},
    {20001, 43},
    {20002, 44},
    {20003, 42},
    {20004, 45},
    {20005, 46},
    {20006, 35},
    {20007, 47},
    {20008, 48},
    {20009, 49},
    {20010, 41},
    {20011, 50},
    {20012, 36},
    {20013, 51},
    {20014, 52},
    {20015, 53},
    {20016, 37},
    {20017, 54},
    {20018, 55},
    {20019, 56},
    {20020, 57},
    {20021, 58},
    {20022, 59},
    {20023, 60},
    {20024, 61},
    {20025, 62},
    {20026, 63},
    {20027, 64},
    {20028, 65},
    {20029, 66},
    {20030, 67},
    {20031, 68},
    {20032, 69},
    {20033, 70},
    {20034, 71},
    {20035, 72},
    {20036, 73},
    {20037, 38},
    {20038, 74},  // RF modes 74 and 78: 74
    {20039, 39},
    {20040, 76},
    {20041, 77},
    {20042, 88},
    {20044, 79},
    {20045, 89},
    {20046, 95},
    {20047, 96},
    {20048, 122},
    {20052, 165},
    {20065, 83},
    {20066, 99},
    {20067, 121},
    {20070, 97},
    {20071, 123},
    {20072, 124},
    {20084, 125},
    {20085, 156},
    {20249, 94},
    {20251, 80},
    {20254, 82},
    {20510, 166},
    {21037, 98},
};
// clang-format on

}  // namespace

const std::span<const RasterRow> kRasterTable{kRasterRows, std::size(kRasterRows)};
const std::span<const BandTypeRFMode> kBandTypeRFModes{kBandTypeRFModeRows, std::size(kBandTypeRFModeRows)};

}  // namespace BandHelperTables
