// NR bandwidth lists: the channel bandwidths each NR FR1 band allows per
// subcarrier spacing (TS 38.101-1 Table 5.3.5-1), keyed by the band's RF mode
// and stored as rx_tx_bw_type codes in ascending MHz. Rows are written band by
// band in ascending band number; a row under an RF mode that is already present
// is dropped. RF mode 255 stands for every NR FR1 band without an RF mode of
// its own: n34, the first of them, gives the row that all of them share.
//
// Only the utility library's build of the band helper holds these lists.

#include <iterator>

#include "BandHelper_tables.h"

namespace BandHelperTables {
namespace {

// rx_tx_bw_type codes (90 MHz and 70 MHz come after the others).
constexpr std::int32_t k5MHz = 0;
constexpr std::int32_t k10MHz = 1;
constexpr std::int32_t k15MHz = 2;
constexpr std::int32_t k20MHz = 3;
constexpr std::int32_t k25MHz = 4;
constexpr std::int32_t k30MHz = 5;
constexpr std::int32_t k40MHz = 6;
constexpr std::int32_t k50MHz = 7;
constexpr std::int32_t k60MHz = 8;
constexpr std::int32_t k80MHz = 9;
constexpr std::int32_t k100MHz = 10;
constexpr std::int32_t k90MHz = 17;
constexpr std::int32_t k70MHz = 18;

// RF mode, band type, 15 kHz, 30 kHz, 60 kHz (empty: no row for that spacing).
// clang-format off
constexpr BandwidthRow kBandwidthRows[] = {
    {126, 1500, {k5MHz, k10MHz, k15MHz, k20MHz, k30MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k30MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k30MHz, k40MHz}},  // n1
    {127, 1501, {k5MHz, k10MHz, k15MHz, k20MHz}, {k10MHz, k15MHz, k20MHz}, {k10MHz, k15MHz, k20MHz}},  // n2
    {128, 1502, {k5MHz, k10MHz, k15MHz, k20MHz, k25MHz, k30MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz}},  // n3
    {129, 1504, {k5MHz, k10MHz, k15MHz, k20MHz}, {k10MHz, k15MHz, k20MHz}, {}},  // n5
    {130, 1506, {k5MHz, k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz}},  // n7
    {131, 1507, {k5MHz, k10MHz, k15MHz, k20MHz}, {k10MHz, k15MHz, k20MHz}, {}},  // n8
    {147, 1511, {k5MHz, k10MHz, k15MHz}, {k10MHz, k15MHz}, {}},  // n12
    {161, 1512, {k5MHz, k10MHz}, {k10MHz}, {}},  // n13
    {157, 1513, {k5MHz, k10MHz}, {k10MHz}, {}},  // n14
    {159, 1517, {k5MHz, k10MHz, k15MHz}, {k10MHz, k15MHz}, {}},  // n18
    {132, 1519, {k5MHz, k10MHz, k15MHz, k20MHz}, {k10MHz, k15MHz, k20MHz}, {}},  // n20
    {148, 1524, {k5MHz, k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz}},  // n25
    {158, 1525, {k5MHz, k10MHz, k15MHz, k20MHz}, {k10MHz, k15MHz, k20MHz}, {}},  // n26
    {133, 1527, {k5MHz, k10MHz, k15MHz, k20MHz}, {k10MHz, k15MHz, k20MHz}, {}},  // n28
    {162, 1528, {k5MHz, k10MHz}, {k10MHz}, {}},  // n29
    {160, 1529, {k5MHz, k10MHz}, {k10MHz}, {}},  // n30
    {255, 1533, {k5MHz, k10MHz, k15MHz}, {k10MHz, k15MHz}, {k10MHz, k15MHz}},  // n34
    {149, 1537, {k5MHz, k10MHz, k15MHz, k20MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k40MHz}},  // n38
    {163, 1538, {k5MHz, k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz}},  // n39
    {150, 1539, {k5MHz, k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz, k60MHz, k80MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz, k60MHz, k80MHz}},  // n40
    {135, 1540, {k10MHz, k15MHz, k20MHz, k30MHz, k40MHz, k50MHz}, {k10MHz, k15MHz, k20MHz, k30MHz, k40MHz, k50MHz, k60MHz, k80MHz, k90MHz, k100MHz}, {k10MHz, k15MHz, k20MHz, k30MHz, k40MHz, k50MHz, k60MHz, k80MHz, k90MHz, k100MHz}},  // n41
    {151, 1547, {k5MHz, k10MHz, k15MHz, k20MHz, k40MHz, k50MHz}, {k10MHz, k15MHz, k20MHz, k40MHz, k50MHz, k60MHz, k80MHz, k90MHz, k100MHz}, {k10MHz, k15MHz, k20MHz, k40MHz, k50MHz, k60MHz, k80MHz, k90MHz, k100MHz}},  // n48
    {164, 1552, {k5MHz, k10MHz}, {k10MHz}, {k10MHz}},  // n53
    {138, 1565, {k5MHz, k10MHz, k15MHz, k20MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k40MHz}, {k10MHz, k15MHz, k20MHz, k40MHz}},  // n66
    {140, 1570, {k5MHz, k10MHz, k15MHz, k20MHz}, {k10MHz, k15MHz, k20MHz}, {}},  // n71
    {144, 1576, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz, k60MHz, k70MHz, k80MHz, k90MHz, k100MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz, k60MHz, k70MHz, k80MHz, k90MHz, k100MHz}},  // n77
    {145, 1577, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz, k70MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz, k60MHz, k70MHz, k80MHz, k90MHz, k100MHz}, {k10MHz, k15MHz, k20MHz, k25MHz, k30MHz, k40MHz, k50MHz, k60MHz, k70MHz, k80MHz, k90MHz, k100MHz}},  // n78
    {146, 1578, {k40MHz, k50MHz}, {k40MHz, k50MHz, k60MHz, k80MHz, k100MHz}, {k40MHz, k50MHz, k60MHz, k80MHz, k100MHz}},  // n79
};
// clang-format on

}  // namespace

const std::span<const BandwidthRow> kBandwidthTable{kBandwidthRows, std::size(kBandwidthRows)};

}  // namespace BandHelperTables
