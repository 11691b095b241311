// The tables of the maximum power reduction and of the additional reduction by
// network-signalling value (layout of 3GPP TS 38.101-1 §6.2.2 and §6.2.3; the
// values are the library's). Constant data, built before any code runs.
// Modulation columns in the order pi/2 BPSK, QPSK, 16QAM, 64QAM, 256QAM.

#include "PowerLimits_tables.h"

namespace kora::power {

namespace {

// The tables keep one row of the printed table per line.
// clang-format off

constexpr NR5G_UL_WAVEFORM CP = NR5G_UL_WAVEFORM_CP_OFDM;
// These aliases go into two kinds of row: WaveformModulationValue and KeyedValue hold the enum
// itself, while OuterInnerValue holds a std::int32_t, so that its waveform field can also carry
// kAny (-1).
constexpr NR5G_UL_WAVEFORM DFT = NR5G_UL_WAVEFORM_DFT_S_OFDM;
// The rows store these codes as plain integers, so a lookup finds a row only if it passes the same
// MPR_MODULATION codes. BPSK here means pi/2 BPSK, which appears with DFT rows only; no CP row
// carries it, so that pair finds nothing unless a wildcard row covers it.
constexpr std::int32_t BPSK = MPR_MODULATION_PI2_BPSK;
constexpr std::int32_t QPSK = MPR_MODULATION_QPSK;
constexpr std::int32_t QAM16 = MPR_MODULATION_16QAM;
constexpr std::int32_t QAM64 = MPR_MODULATION_64QAM;
constexpr std::int32_t QAM256 = MPR_MODULATION_256QAM;

// Takes the array by reference so that N is deduced from it: a row added to a table changes the
// count by itself, and a bare pointer does not compile.
template <class Row, std::size_t N>
constexpr Rows<Row> RowsOf(const Row (&rows)[N]) {
    // Only the address is kept, not a copy. The views stay valid because the arrays passed below
    // are namespace-scope constants that live as long as the program.
    return Rows<Row>{rows, N};
}

// ---- MPR ---------------------------------------------------------------------

// Power class 3: the edge column carries the outer values.
constexpr MPR_Table_Entry kMprClass3Rows[] = {
    // waveform, modulation, EDGE, OUTER, INNER
    {CP, QPSK, 3.0, 3.0, 1.5},   {CP, QAM16, 3.0, 3.0, 2.0},   {CP, QAM64, 3.5, 3.5, 3.5},
    {CP, QAM256, 6.5, 6.5, 6.5}, {DFT, BPSK, 0.5, 0.5, 0.0},   {DFT, QPSK, 1.0, 1.0, 0.0},
    {DFT, QAM16, 2.0, 2.0, 1.0}, {DFT, QAM64, 2.5, 2.5, 2.5},  {DFT, QAM256, 4.5, 4.5, 4.5},
};

// Power class 2.
constexpr MPR_Table_Entry kMprClass2Rows[] = {
    {CP, QPSK, 3.5, 3.0, 1.5},   {CP, QAM16, 3.5, 3.0, 2.0},   {CP, QAM64, 3.5, 3.5, 3.5},
    {CP, QAM256, 6.5, 6.5, 6.5}, {DFT, BPSK, 3.5, 0.5, 0.0},   {DFT, QPSK, 3.5, 1.0, 0.0},
    {DFT, QAM16, 3.5, 2.0, 1.0}, {DFT, QAM64, 3.5, 2.5, 2.5},  {DFT, QAM256, 4.5, 4.5, 4.5},
};

// ---- NS 3, 1003 and NS 100 (outer full allocations) -----------------------------

constexpr WaveformModulationValue kNS03Rows[] = {
    {DFT, BPSK, 1.5}, {DFT, QPSK, 2.0}, {DFT, QAM16, 3.0}, {DFT, QAM64, 3.5}, {DFT, QAM256, 5.5},
    {CP, QPSK, 4.0},  {CP, QAM16, 4.0}, {CP, QAM64, 4.5},  {CP, QAM256, 7.5},
};

constexpr WaveformModulationValue kNS100Rows[] = {
    {DFT, BPSK, 2.0}, {DFT, QPSK, 2.0}, {DFT, QAM16, 2.5}, {DFT, QAM64, 3.0}, {DFT, QAM256, 4.5},
    {CP, QPSK, 4.0},  {CP, QAM16, 4.0}, {CP, QAM64, 4.0},  {CP, QAM256, 6.5},
};

// ---- NS 4: regions 1 and 2 (power class 3), 3 and 4 (power class 2) -------------

constexpr KeyedValue kNS04Rows[] = {
    {1, CP, QPSK, 5.5},    {2, CP, QPSK, 5.5},    {3, CP, QPSK, 6.5},    {4, CP, QPSK, 7.5},
    {1, CP, QAM16, 5.5},   {2, CP, QAM16, 5.5},   {3, CP, QAM16, 6.5},   {4, CP, QAM16, 7.5},
    {1, CP, QAM64, 5.5},   {2, CP, QAM64, 5.5},   {3, CP, QAM64, 6.5},   {4, CP, QAM64, 7.5},
    {1, CP, QAM256, 6.5},  {2, CP, QAM256, 8.0},  {3, CP, QAM256, 7.5},  {4, CP, QAM256, 10.0},
    {1, DFT, BPSK, 3.5},   {2, DFT, BPSK, 3.5},   {3, DFT, BPSK, 3.5},   {4, DFT, BPSK, 5.5},
    {1, DFT, QPSK, 4.0},   {2, DFT, QPSK, 4.0},   {3, DFT, QPSK, 4.5},   {4, DFT, QPSK, 6.0},
    {1, DFT, QAM16, 4.0},  {2, DFT, QAM16, 4.0},  {3, DFT, QAM16, 5.0},  {4, DFT, QAM16, 6.0},
    {1, DFT, QAM64, 4.0},  {2, DFT, QAM64, 4.5},  {3, DFT, QAM64, 5.0},  {4, DFT, QAM64, 6.5},
    {1, DFT, QAM256, 4.5}, {2, DFT, QAM256, 6.0}, {3, DFT, QAM256, 6.5}, {4, DFT, QAM256, 8.0},
};

// ---- NS 5 and 1005 ---------------------------------------------------------------

// Within one window the conditions are tried in this order; the windows of a
// bandwidth do not overlap. S and L in MHz.
constexpr RegionCondition kNS05RegionRows[] = {
    {5000, Closed(1922.5, 1927.5), Below(1.62), Above(2.52), 3},
    {10000, ClosedOpen(1925.0, 1935.0), Below(1.62), Above(0.0), 3},
    {10000, ClosedOpen(1925.0, 1935.0), OpenClosed(1.62, 3.6), Above(5.4), 7},
    {10000, ClosedOpen(1925.0, 1935.0), AtLeast(7.2), AtMost(1.08), 2},
    {10000, ClosedOpen(1935.0, 1945.0), kAnything, Above(4.5), 4},
    {15000, ClosedOpen(1927.5, 1932.5), Below(3.24), Above(0.0), 1},
    {15000, ClosedOpen(1927.5, 1932.5), OpenClosed(3.24, 5.4), Above(8.1), 7},
    {15000, ClosedOpen(1927.5, 1932.5), AtLeast(10.08), AtMost(1.08), 2},
    {15000, ClosedOpen(1932.5, 1942.5), Below(1.62), Above(0.0), 1},
    {15000, ClosedOpen(1932.5, 1942.5), AtLeast(12.24), AtMost(1.08), 2},
    {15000, ClosedOpen(1942.5, 1947.5), kAnything, Above(7.2), 5},
    {20000, ClosedOpen(1930.0, 1950.0), Below(4.86), Above(0.0), 1},
    {20000, ClosedOpen(1930.0, 1950.0), OpenClosed(4.86, 7.2), Above(9.0), 7},
    {20000, ClosedOpen(1930.0, 1950.0), AtLeast(13.68), AtMost(1.08), 2},
    {20000, ClosedOpen(1950.0, 1960.0), kAnything, Above(9.0), 6},
};

// Regions 1, 2, 3 and 7, the same in both tables (but region 7 CP-OFDM
// 256QAM, which each table gives itself). Outer / inner.
constexpr OuterInnerValue kNS05CommonRows[] = {
    {1, DFT, BPSK, 10, 10}, {1, DFT, QPSK, 10, 10}, {1, DFT, QAM16, 10, 10}, {1, DFT, QAM64, 11, 11},
    {1, DFT, QAM256, 13, 13},
    {1, CP, QPSK, 10, 10},  {1, CP, QAM16, 10, 10}, {1, CP, QAM64, 11, 11},  {1, CP, QAM256, 13, 13},
    {2, DFT, BPSK, 5, 5},   {2, DFT, QPSK, 5, 5},   {2, DFT, QAM16, 5, 5},   {2, DFT, QAM64, 5, 5},
    {2, DFT, QAM256, 5, 5},
    {2, CP, QPSK, 5, 5},    {2, CP, QAM16, 5, 5},   {2, CP, QAM64, 5, 5},    {2, CP, QAM256, 0, 0},
    {3, DFT, BPSK, 4, 0},   {3, DFT, QPSK, 4.5, 0}, {3, DFT, QAM16, 6, 0},   {3, DFT, QAM64, 6, 0},
    {3, DFT, QAM256, 7, 0},
    {3, CP, QPSK, 7.5, 2},  {3, CP, QAM16, 7.5, 0}, {3, CP, QAM64, 8, 0},    {3, CP, QAM256, 10, 0},
    {7, DFT, BPSK, 6, 6},   {7, DFT, QPSK, 6, 6},   {7, DFT, QAM16, 6, 6},   {7, DFT, QAM64, 6, 6},
    {7, DFT, QAM256, 6, 6},
    {7, CP, QPSK, 6, 6},    {7, CP, QAM16, 6, 6},   {7, CP, QAM64, 6, 6},
};

// Table 1 (NS 5): region 7 CP-OFDM 256QAM and regions 4, 5 and 6.
constexpr OuterInnerValue kNS05Table1Rows[] = {
    {7, CP, QAM256, 6, 6},
    {4, DFT, BPSK, 1, 0},   {4, DFT, QPSK, 0, 0},   {4, DFT, QAM16, 0, 0},   {4, DFT, QAM64, 0, 0},
    {4, DFT, QAM256, 0, 0},
    {4, CP, QPSK, 3.5, 0},  {4, CP, QAM16, 3.5, 0}, {4, CP, QAM64, 0, 0},    {4, CP, QAM256, 0, 0},
    {5, DFT, BPSK, 1, 0},   {5, DFT, QPSK, 1.5, 0}, {5, DFT, QAM16, 0, 0},   {5, DFT, QAM64, 0, 0},
    {5, DFT, QAM256, 0, 0},
    {5, CP, QPSK, 3.5, 0},  {5, CP, QAM16, 3.5, 0}, {5, CP, QAM64, 0, 4},    {5, CP, QAM256, 0, 0},
    {6, DFT, BPSK, 1, 0},   {6, DFT, QPSK, 1.5, 0}, {6, DFT, QAM16, 0, 0},   {6, DFT, QAM64, 0, 0},
    {6, DFT, QAM256, 0, 0},
    {6, CP, QPSK, 3.5, 0},  {6, CP, QAM16, 3.5, 0}, {6, CP, QAM64, 0, 0},    {6, CP, QAM256, 0, 0},
};

// Table 2 (NS 1005): region 7 CP-OFDM 256QAM and regions 4, 5 and 6, alike
// but for region 5 CP-OFDM 64QAM.
constexpr OuterInnerValue kNS05Table2Rows[] = {
    {7, CP, QAM256, 6.5, 6.5},
    {4, DFT, BPSK, 2, 0},   {4, DFT, QPSK, 2, 0},   {4, DFT, QAM16, 2.5, 0}, {4, DFT, QAM64, 3, 0},
    {4, DFT, QAM256, 4.5, 0},
    {4, CP, QPSK, 4, 0},    {4, CP, QAM16, 4, 0},   {4, CP, QAM64, 4, 0},    {4, CP, QAM256, 6.5, 0},
    {5, DFT, BPSK, 2, 0},   {5, DFT, QPSK, 2, 0},   {5, DFT, QAM16, 2.5, 0}, {5, DFT, QAM64, 3, 0},
    {5, DFT, QAM256, 4.5, 0},
    {5, CP, QPSK, 4, 0},    {5, CP, QAM16, 4, 0},   {5, CP, QAM64, 4, 4},    {5, CP, QAM256, 6.5, 0},
    {6, DFT, BPSK, 2, 0},   {6, DFT, QPSK, 2, 0},   {6, DFT, QAM16, 2.5, 0}, {6, DFT, QAM64, 3, 0},
    {6, DFT, QAM256, 4.5, 0},
    {6, CP, QPSK, 4, 0},    {6, CP, QAM16, 4, 0},   {6, CP, QAM64, 4, 0},    {6, CP, QAM256, 6.5, 0},
};

// ---- NS 10 -------------------------------------------------------------------------

constexpr NS10Allocation kNS10Rows[] = {
    {15000, 10, 20, 3.0, 2.0},
    {20000, 15, 20, 6.0, 5.0},
};

// ---- NS 37 (cases 1 and 2; 256QAM has no entry) --------------------------------------

constexpr OuterInnerValue kNS37Rows[] = {
    {1, DFT, BPSK, 1.0, 0}, {1, DFT, QPSK, 1.5, 0}, {1, DFT, QAM16, 2.5, 0}, {1, DFT, QAM64, 3.0, 0},
    {1, CP, QPSK, 3.5, 0},  {1, CP, QAM16, 3.5, 0}, {1, CP, QAM64, 0, 0},
    {2, DFT, BPSK, 3.0, 3.0}, {2, DFT, QPSK, 3.0, 3.0}, {2, DFT, QAM16, 3.0, 3.0},
    {2, DFT, QAM64, 3.0, 3.0},
    {2, CP, QPSK, 3.0, 3.0},  {2, CP, QAM16, 3.0, 3.0}, {2, CP, QAM64, 0, 0},
};

// ---- NS 38, 39, 41, 42 ------------------------------------------------------------

constexpr NS38Window kNS38Rows[] = {
    {10000, Closed(1435.0, 1442.0), 12.0, 2.16, 9.0},
    {15000, OpenClosed(1437.5, 1447.5), 13.0, 3.6, 10.0},
    {20000, OpenClosed(1440.0, 1450.0), 13.0, 5.4, 10.0},
};

// Windows are open below and closed above: at 10000 kHz, 1462.0 is outside and 1465.0 inside.
// There T must exceed 7.9, so T = 8.0 gets 6.0 and T = 7.9 gets nothing from the row.
constexpr NS39Window kNS39Rows[] = {
    {10000, OpenClosed(1462.0, 1465.0), 7.9, 6.0},
    {15000, OpenClosed(1456.3, 1462.5), 11.2, 6.0},
    {20000, OpenClosed(1450.8, 1460.0), 14.4, 6.0},
};

// The first rule has to be tried before the second where the two values differ. At 15000 kHz, L =
// 9 and S = 3 satisfy S <= 9 - 5.4 = 3.6 and L > 5.4, which gives 11.0; with S = 4 the first rule
// fails, and 9.0 applies only if T < 3.42.
constexpr NS41Window kNS41Rows[] = {
    {10000, OpenClosed(1437.0, 1442.0), 4.5, 9.0, 1.8, 9.0},
    {15000, OpenClosed(1439.5, 1447.5), 5.4, 11.0, 3.42, 9.0},
    {20000, OpenClosed(1442.0, 1450.0), 5.4, 12.0, 5.04, 9.0},
    {30000, OpenClosed(1452.0, 1502.0), 7.2, 13.5, 11.7, 13.5},
    {40000, OpenClosed(1452.0, 1497.0), 7.2, 13.5, 11.7, 13.5},
    {50000, OpenClosed(1457.0, 1492.0), 7.2, 13.5, 15.12, 13.5},
    {60000, OpenClosed(1462.0, 1487.0), 7.2, 13.5, 18.72, 13.5},
};

// Both window ends count as inside. T equal to h still belongs to the lower branch: at 5000 kHz, T
// = 3.1 with S = 0.5 gives 4.0 for outer and the fixed 1.5 for inner, while T = 3.2 gives 7.0 for
// both. The 1.5 is not a column here, so changing it means changing the reading code.
constexpr NS42Window kNS42Rows[] = {
    {5000, Closed(1512.0, 1514.5), 3.1, 7.0, 0.9, 4.0},
    {10000, Closed(1497.0, 1512.0), 6.2, 8.0, 0.9, 5.0},
    {15000, Closed(1502.0, 1509.5), 9.3, 8.0, 3.06, 5.0},
    {20000, Closed(1497.0, 1507.0), 12.4, 8.0, 4.5, 5.0},
    {30000, Closed(1477.0, 1502.0), 24.8, 8.0, 5.4, 5.0},
    {40000, Closed(1477.0, 1497.0), 24.8, 8.0, 5.4, 5.0},
    {50000, Closed(1467.0, 1492.0), 31.0, 8.0, 7.2, 5.0},
    {60000, Closed(1462.0, 1487.0), 37.2, 8.0, 7.2, 5.0},
};

// ---- NS 40 (5 MHz only; EDGE and pi/2 BPSK have no entry) -----------------------------

constexpr OuterInnerValue kNS40Rows[] = {
    {0, DFT, QPSK, 15.5, 12.0}, {0, DFT, QAM16, 14.5, 11.0}, {0, DFT, QAM64, 14.5, 10.0},
    {0, DFT, QAM256, 12.5, 7.5},
    {0, CP, QPSK, 14.5, 10.0},  {0, CP, QAM16, 14.5, 10.0},  {0, CP, QAM64, 14.0, 8.0},
    {0, CP, QAM256, 11.0, 5.5},
};

// Each start has one exact count and one open-ended count that do not overlap, so the row order
// does not affect the result. A start of 0 with 4 RBs takes the "3 or more" row, 16.0; a start of
// 3 with 6 RBs lies between 5 and 7 and matches no row.
constexpr NS40Position kNS40PositionRows[] = {
    {0, 2, false, 12.0}, {0, 3, true, 16.0}, {3, 5, false, 13.0}, {3, 7, true, 16.0},
    {6, 9, false, 12.0}, {6, 11, true, 15.0}, {9, 12, false, 10.0}, {9, 15, true, 12.0},
};

// ---- NS 43 (cases 1 to 6) -------------------------------------------------------------

constexpr OuterInnerValue kNS43Rows[] = {
    {1, CP, QPSK, 3.5, 0},  {1, CP, QAM16, 3.5, 0}, {1, DFT, QPSK, 2.0, 0},
    {2, DFT, BPSK, 1.5, 0},
    {3, CP, QAM64, 4.0, 0}, {3, DFT, QAM64, 2.5, 0},
    {4, DFT, QPSK, 2.5, 0},
    {5, kAny, kAny, 9.0, 9.0},
    {6, kAny, kAny, 9.0, 9.0},
};

// ---- LTE base reduction ---------------------------------------------------------------

constexpr LteThreshold kLteThresholdRows[] = {
    {5000, 8},
    {10000, 12},
    {15000, 16},
    {20000, 18},
};

// The columns split at the threshold of the bandwidth: at 10000 kHz (threshold 12), 16QAM with 12
// RBs has 1 and with 13 RBs has 2. 256QAM has 5 in both columns, which is what lets it apply
// without a threshold. Keep its two values equal while the last field is true.
constexpr LteModulationValue kLteModulationRows[] = {
    {QPSK, 0, 1, false},
    {QAM16, 1, 2, false},
    {QAM64, 2, 3, false},
    {QAM256, 5, 5, true},
};

// Single values, not ranges: 18 and 21 are listed, 19 and 20 are not. When one of these gets a
// rule, its number has to leave this list too, or it stays refused.
constexpr std::int32_t kUnsupportedNSRows[] = {18, 21, 24, 27, 46, 47};

// clang-format on

}  // namespace

// MPR_Table is not a Rows type, so pointer and count are given by hand; both must name the same
// array. A const at namespace scope would be local to its translation unit, and it is the extern
// declarations in the header that make these objects visible elsewhere, so each new table needs
// one there.
const MPR_Table kMprPowerClass3{kMprClass3Rows, std::size(kMprClass3Rows)};
// Differs from class 3 mainly in the edge column: DFT pi/2 BPSK has 3.5 at the edge here against
// 0.5, with the same outer 0.5 and inner 0.0.
const MPR_Table kMprPowerClass2{kMprClass2Rows, std::size(kMprClass2Rows)};
// An empty table: with a count of 0 there is no row to read, so the null pointer must not be
// dereferenced. Readers have to go by the count.
const MPR_Table kMprNone{nullptr, 0};

// Serves NS 3 and NS 1003 together, so an edit to a row reaches both. The exception is DFT pi/2
// BPSK, where kNS1003Pi2Bpsk (2.0) takes the place of the 1.5 stored here.
const Rows<WaveformModulationValue> kNS03 = RowsOf(kNS03Rows);
const Rows<WaveformModulationValue> kNS100 = RowsOf(kNS100Rows);
// Complete for its keys: four regions times nine waveform and modulation pairs make 36 rows. The
// power class is not stored; it is implied by the region, so a class 2 lookup must come with key 3
// or 4.
const Rows<KeyedValue> kNS04 = RowsOf(kNS04Rows);
const Rows<RegionCondition> kNS05Regions = RowsOf(kNS05RegionRows);
// Not complete alone: a region found above needs this table together with kNS05Table1 or
// kNS05Table2. A region 7 CP 256QAM row must not be added here, since both of those already supply
// it.
const Rows<OuterInnerValue> kNS05Common = RowsOf(kNS05CommonRows);
const Rows<OuterInnerValue> kNS05Table1 = RowsOf(kNS05Table1Rows);
// Must keep the same keys as kNS05Table1, because either one completes the common rows. For
// example region 4 CP QPSK has outer 3.5 there and 4 here, and region 7 CP 256QAM has 6 there and
// 6.5 here.
const Rows<OuterInnerValue> kNS05Table2 = RowsOf(kNS05Table2Rows);
// Both limits are inclusive and must hold together: at 15000 kHz, a start of 10 with 20 RBs gets
// base 3.0 and addition 2.0, while a start of 11 or a count of 21 falls outside.
const Rows<NS10Allocation> kNS10 = RowsOf(kNS10Rows);
// A missing row and a row of zeros are different things: CP 64QAM is present with 0, whereas
// 256QAM is absent, so a reader must handle a lookup that finds nothing.
const Rows<OuterInnerValue> kNS37 = RowsOf(kNS37Rows);
// The 10000 kHz window includes its lower end, 1435.0; the other two exclude theirs. The centred
// check comes first, so a centred allocation at 10000 kHz gets 12.0 even if its T is within 2.16,
// which alone would give 9.0.
const Rows<NS38Window> kNS38 = RowsOf(kNS38Rows);
const Rows<NS39Window> kNS39 = RowsOf(kNS39Rows);
// The key is 0 in every row, as there is no region or case to tell apart; a lookup must pass 0.
// The position values are held separately in kNS40Positions.
const Rows<OuterInnerValue> kNS40 = RowsOf(kNS40Rows);
const Rows<NS40Position> kNS40Positions = RowsOf(kNS40PositionRows);
const Rows<NS41Window> kNS41 = RowsOf(kNS41Rows);
const Rows<NS42Window> kNS42 = RowsOf(kNS42Rows);
// Cases 5 and 6 each have a single wildcard row, giving 9.0 for outer and inner whatever the
// waveform and modulation. The other cases list only some pairs: case 2 has DFT pi/2 BPSK and
// nothing else.
const Rows<OuterInnerValue> kNS43 = RowsOf(kNS43Rows);
const Rows<LteThreshold> kLteThresholds = RowsOf(kLteThresholdRows);
const Rows<LteModulationValue> kLteModulations = RowsOf(kLteModulationRows);
// As with the other views, the initializer is a constant expression, so it is ready before any
// dynamic initialization in other units. Keep RowsOf constexpr to preserve that.
const Rows<std::int32_t> kUnsupportedNS = RowsOf(kUnsupportedNSRows);

}  // namespace kora::power
