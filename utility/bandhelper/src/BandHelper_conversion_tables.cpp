// Channel and frequency rules of the band helper: channel to frequency by
// technology, duplex spacings, channel separations, frequency to channel, and
// the maximum RB counts of the NR carrier placement. Frequencies in MHz unless
// a name says Hz.

#include <iterator>

#include "BandHelper_tables.h"

namespace BandHelperTables {
namespace {

constexpr std::int32_t kAny = kMinChannel;
constexpr std::int32_t kAll = kMaxChannel;

// ---------------------------------------------------------------------------
// Uplink frequency of a channel
// ---------------------------------------------------------------------------

// First band, last band, first channel, last channel, base, step, offset:
// f = base + step x (channel - offset).
// clang-format off
constexpr LinearChannelRule kUplinkFrequencyRows[] = {
    // GSM ARFCN (TS 45.005)
    {0, 0, 0, 124, 890.0, 0.2, 0},            // EGSM
    {0, 0, 975, 1023, 890.0, 0.2, 1024},      // EGSM extension
    {1, 1, kAny, kAll, 890.0, 0.2, 0},        // PGSM, no range of its own
    {2, 2, kAny, kAll, 1710.2, 0.2, 512},     // DCS
    {3, 3, kAny, kAll, 1850.2, 0.2, 512},     // PCS
    {4, 4, kAny, kAll, 824.2, 0.2, 128},      // GSM850
    // CDMA2000 reverse link by band class
    {200, 200, 1, 799, 825.0, 0.03, 0},       // BC0
    {200, 200, 991, 1023, 825.0, 0.03, 1023},
    {200, 200, 1024, 1323, 815.04, 0.03, 1024},
    {201, 201, kAny, kAll, 1850.0, 0.05, 0},  // BC1
    {202, 202, kAny, 1000, 889.9875, 0.025, 0},  // BC2 (TACS)
    {202, 202, 1329, 2047, 871.9875, 0.025, 1328},
    {203, 203, 1, 799, 915.0, 0.0125, 0},     // BC3 (JCDMA)
    {203, 203, 801, 1039, 898.0, 0.0125, 800},
    {203, 203, 1041, 1199, 887.0, 0.0125, 1040},
    {203, 203, 1201, 1600, 893.0, 0.0125, 1200},
    {204, 204, kAny, kAll, 1750.0, 0.05, 0},  // BC4 (KPCS)
    {205, 205, 1, 400, 450.0, 0.025, 1},      // BC5 (CDMA 450)
    {205, 205, 472, 871, 410.0, 0.025, 472},
    {205, 205, 1039, 1473, 451.01, 0.02, 1024},
    {205, 205, 1536, 1715, 479.0, 0.025, 1536},
    {205, 205, 1792, 2016, 479.0, 0.02, 1792},
    {206, 206, kAny, kAll, 1920.0, 0.05, 0},  // BC6
    {207, 207, kAny, kAll, 0.0, 0.0, 0},      // BC7
    {208, 208, kAny, 1499, 1710.0, 0.05, 0},  // BC8
    {209, 209, kAny, 699, 880.0, 0.05, 0},    // BC9
    {210, 210, kAny, 719, 806.0, 0.025, 0},   // BC10
    {210, 210, 720, 919, 896.0, 0.025, 720},
    {211, 211, 1, 400, 450.0, 0.025, 1},      // BC11
    {211, 211, 539, 871, 411.0, 0.025, 512},
    {211, 211, 1536, 1715, 479.0, 0.025, 1536},
    {214, 214, kAny, kAll, 1850.0, 0.05, 0},  // BC14
    {215, 215, kAny, kAll, 1710.0, 0.05, 0},  // BC15 (AWS)
    // Others
    {300, 300, kAny, kAll, 2402.0, 1.0, 0},   // Bluetooth ISM
    {400, 403, kAny, kAll, 0.0, 0.0, 0},      // Mobivis
    {600, 611, kAny, kAll, 0.0, 0.0, 0},      // DVB-H
    {700, 700, kAny, kAll, 1575.42, 0.0, 0},  // GPS L1
    {800, 801, kAny, kAll, 0.0, 0.0, 0},      // ISDB-T
    {1000, 1010, kAny, kAll, 0.0, 0.2, 0},    // TD-SCDMA: channel / 5
    {1300, 1303, kAny, kAll, 0.0, 1.0, 0},    // FM radio: the channel itself
    {1400, 1400, kAny, kAll, 58.32, 2.16, 1}, // WiGig
};

// ---------------------------------------------------------------------------
// Downlink frequency of an uplink channel
// ---------------------------------------------------------------------------

// First band, last band, first channel, last channel, from uplink, base, step,
// offset: the uplink frequency plus base (from uplink), or
// base + step x (channel - offset).
constexpr DownlinkFrequencyRule kDownlinkFrequencyRows[] = {
    {0, 1, kAny, kAll, true, 45.0, 0.0, 0},        // EGSM, PGSM
    {2, 2, kAny, kAll, true, 95.0, 0.0, 0},        // DCS
    {3, 3, kAny, kAll, true, 80.0, 0.0, 0},        // PCS
    {4, 4, kAny, kAll, true, 45.0, 0.0, 0},        // GSM850
    {200, 200, kAny, kAll, true, 45.0, 0.0, 0},    // BC0
    {201, 201, kAny, kAll, true, 80.0, 0.0, 0},    // BC1
    {202, 202, kAny, kAll, true, 0.0, 0.0, 0},     // BC2
    {203, 203, kAny, kAll, true, -55.0, 0.0, 0},   // BC3
    {204, 204, kAny, kAll, true, 90.0, 0.0, 0},    // BC4
    {205, 205, kAny, kAll, true, 10.0, 0.0, 0},    // BC5
    {206, 206, kAny, kAll, true, 190.0, 0.0, 0},   // BC6
    {207, 209, kAny, kAll, true, 0.0, 0.0, 0},     // BC7 to BC9
    {210, 210, kAny, 719, true, 45.0, 0.0, 0},     // BC10
    {210, 210, 720, kAll, true, 39.0, 0.0, 0},
    {211, 211, kAny, kAll, true, 10.0, 0.0, 0},    // BC11
    {214, 214, kAny, kAll, true, 80.0, 0.0, 0},    // BC14
    {215, 215, kAny, kAll, true, 400.0, 0.0, 0},   // BC15
    {300, 300, kAny, kAll, true, 0.0, 0.0, 0},     // Bluetooth
    {400, 400, 1000000, kAll, false, 0.0, 0.00005, 0},  // Mobivis US
    {400, 400, kAny, 999999, false, 470.0, 0.05, 0},
    {401, 401, kAny, 7, false, 149.143, 6.0, 0},   // Mobivis VHF
    {401, 401, 8, 12, false, 147.143, 6.0, 0},
    {401, 401, 13, kAll, false, 0.0, 0.00005, 0},
    {402, 402, 1000000, kAll, false, 0.0, 0.00005, 0},  // Mobivis UHF
    {402, 402, kAny, 999999, false, 470.0, 0.05, 0},
    {403, 403, 1000000, kAll, false, 0.0, 0.00005, 0},  // Mobivis L-band: above 23 as US
    {403, 403, 24, 999999, false, 470.0, 0.05, 0},
    {403, 403, kAny, 23, false, 1451.248, 1.712, 0},
    {600, 600, kAny, kAll, false, 474.0, 8.0, 21},              // DVB-H BW8, N = 0, 1, 2
    {601, 601, kAny, kAll, false, 474.0 + 1.0 / 6.0, 8.0, 21},
    {602, 602, kAny, kAll, false, 474.0 + 1.0 / 3.0, 8.0, 21},
    {603, 603, kAny, kAll, false, 529.5, 7.0, 28},              // BW7
    {604, 604, kAny, kAll, false, 529.5 + 1.0 / 6.0, 7.0, 28},
    {605, 605, kAny, kAll, false, 529.5 + 1.0 / 3.0, 7.0, 28},
    {606, 606, kAny, kAll, false, 473.0, 6.0, 14},              // BW6
    {607, 607, kAny, kAll, false, 473.0 + 1.0 / 6.0, 6.0, 14},
    {608, 608, kAny, kAll, false, 473.0 + 1.0 / 3.0, 6.0, 14},
    {609, 609, kAny, kAll, false, 473.0, 5.0, 14},              // BW5
    {610, 610, kAny, kAll, false, 473.0 + 1.0 / 6.0, 5.0, 14},
    {611, 611, kAny, kAll, false, 473.0 + 1.0 / 3.0, 5.0, 14},
    {700, 700, kAny, kAll, false, 1575.42, 0.0, 0},  // GPS L1
    {800, 800, kAny, 7, false, 149.143, 6.0, 0},     // ISDB-T Japan
    {800, 800, 8, 12, false, 147.143, 6.0, 0},
    {800, 800, 13, kAll, false, 395.143, 6.0, 0},
    {801, 801, kAny, 13, false, 135.143, 6.0, 0},    // ISDB-T Brazil
    {801, 801, 14, kAll, false, 389.143, 6.0, 0},
    {1000, 1010, kAny, kAll, true, 0.0, 0.0, 0},     // TD-SCDMA
    {1100, 1101, kAny, kAll, true, 0.0, 0.0, 0},     // WLAN
    {1300, 1303, kAny, kAll, true, 0.0, 0.0, 0},     // FM radio
    {1400, 1400, kAny, kAll, true, 0.0, 0.0, 0},     // WiGig
};
// clang-format on

// ---------------------------------------------------------------------------
// LTE (TS 36.101)
// ---------------------------------------------------------------------------

constexpr bool kPair = true;
constexpr bool kOnePair = false;
constexpr bool kYes = true;
constexpr bool kNo = false;

// Band type, F_DL, N_DL, uplink pair, F_UL, N_UL, read by channel-to-frequency,
// read by frequency-to-channel. Band 6 serves only channel-to-frequency, band 44
// only frequency-to-channel; band 511's N_UL (262309) is read only by
// frequency-to-channel, its channel-to-frequency direction using N_DL.
// clang-format off
constexpr LteChannelRow kLteChannelRows[] = {
    {20000, 2110.0, 0, kPair, 1920.0, 18000, kYes, kYes},      // band 1
    {20001, 1930.0, 600, kPair, 1850.0, 18600, kYes, kYes},    // band 2
    {20002, 1805.0, 1200, kPair, 1710.0, 19200, kYes, kYes},   // band 3
    {20003, 2110.0, 1950, kPair, 1710.0, 19950, kYes, kYes},   // band 4
    {20004, 869.0, 2400, kPair, 824.0, 20400, kYes, kYes},     // band 5
    {20005, 875.0, 2650, kPair, 830.0, 20650, kYes, kNo},      // band 6
    {20006, 2620.0, 2750, kPair, 2500.0, 20750, kYes, kYes},   // band 7
    {20007, 925.0, 3450, kPair, 880.0, 21450, kYes, kYes},     // band 8
    {20008, 1844.9, 3800, kPair, 1749.9, 21800, kYes, kYes},   // band 9
    {20009, 2110.0, 4150, kPair, 1710.0, 22150, kYes, kYes},   // band 10
    {20010, 1475.9, 4750, kPair, 1427.9, 22750, kYes, kYes},   // band 11
    {20011, 729.0, 5010, kPair, 699.0, 23010, kYes, kYes},     // band 12
    {20012, 746.0, 5180, kPair, 777.0, 23180, kYes, kYes},     // band 13
    {20013, 758.0, 5280, kPair, 788.0, 23280, kYes, kYes},     // band 14
    {20016, 734.0, 5730, kPair, 704.0, 23730, kYes, kYes},     // band 17
    {20017, 860.0, 5850, kPair, 815.0, 23850, kYes, kYes},     // band 18
    {20018, 875.0, 6000, kPair, 830.0, 24000, kYes, kYes},     // band 19
    {20019, 791.0, 6150, kPair, 832.0, 24150, kYes, kYes},     // band 20
    {20020, 1495.9, 6450, kPair, 1447.9, 24450, kYes, kYes},   // band 21
    {20021, 3510.0, 6600, kPair, 3410.0, 24600, kYes, kYes},   // band 22
    {20022, 2180.0, 7500, kPair, 2000.0, 25500, kYes, kYes},   // band 23
    {20023, 1525.0, 7700, kPair, 1626.5, 25700, kYes, kYes},   // band 24
    {20024, 1930.0, 8040, kPair, 1850.0, 26040, kYes, kYes},   // band 25
    {20025, 859.0, 8690, kPair, 814.0, 26690, kYes, kYes},     // band 26
    {20026, 852.0, 9040, kPair, 807.0, 27040, kYes, kYes},     // band 27
    {20027, 758.0, 9210, kPair, 703.0, 27210, kYes, kYes},     // band 28
    {20028, 717.0, 9660, kOnePair, 0.0, 0, kYes, kYes},        // band 29
    {20029, 2350.0, 9770, kPair, 2305.0, 27660, kYes, kYes},   // band 30
    {20030, 462.5, 9870, kPair, 452.5, 27760, kYes, kYes},     // band 31
    {20031, 1452.0, 9920, kOnePair, 0.0, 0, kYes, kYes},       // band 32
    {20032, 1900.0, 36000, kOnePair, 0.0, 0, kYes, kYes},      // band 33
    {20033, 2010.0, 36200, kOnePair, 0.0, 0, kYes, kYes},      // band 34
    {20034, 1850.0, 36350, kOnePair, 0.0, 0, kYes, kYes},      // band 35
    {20035, 1930.0, 36950, kOnePair, 0.0, 0, kYes, kYes},      // band 36
    {20036, 1910.0, 37550, kOnePair, 0.0, 0, kYes, kYes},      // band 37
    {20037, 2570.0, 37750, kOnePair, 0.0, 0, kYes, kYes},      // band 38
    {21037, 2570.0, 37750, kOnePair, 0.0, 0, kYes, kYes},      // band 38, second entry
    {20038, 1880.0, 38250, kOnePair, 0.0, 0, kYes, kYes},      // band 39
    {20039, 2300.0, 38650, kOnePair, 0.0, 0, kYes, kYes},      // band 40
    {20040, 2496.0, 39650, kOnePair, 0.0, 0, kYes, kYes},      // band 41
    {20041, 3400.0, 41590, kOnePair, 0.0, 0, kYes, kYes},      // band 42
    {20042, 3600.0, 43590, kOnePair, 0.0, 0, kYes, kYes},      // band 43
    {20043, 703.0, 45590, kOnePair, 0.0, 0, kNo, kYes},        // band 44
    {20044, 1447.0, 46590, kOnePair, 0.0, 0, kYes, kYes},      // band 45
    {20045, 5150.0, 46790, kOnePair, 0.0, 0, kYes, kYes},      // band 46
    {20046, 5855.0, 54540, kOnePair, 0.0, 0, kYes, kYes},      // band 47
    {20047, 3550.0, 55240, kOnePair, 0.0, 0, kYes, kYes},      // band 48
    {20048, 3550.0, 56740, kOnePair, 0.0, 0, kYes, kYes},      // band 49
    {20052, 2483.5, 60140, kOnePair, 0.0, 0, kYes, kYes},      // band 53
    {20065, 2110.0, 66436, kPair, 1710.0, 131972, kYes, kYes}, // band 66
    {20066, 738.0, 67336, kOnePair, 0.0, 0, kYes, kYes},       // band 67
    {20067, 753.0, 67536, kPair, 698.0, 132672, kYes, kYes},   // band 68
    {20070, 617.0, 68586, kPair, 663.0, 133122, kYes, kYes},   // band 71
    {20071, 461.0, 68936, kPair, 451.0, 133472, kYes, kYes},   // band 72
    {20072, 460.0, 68986, kPair, 450.0, 133522, kYes, kYes},   // band 73
    {20073, 1475.0, 69036, kPair, 1427.0, 133572, kYes, kYes}, // band 74
    {20084, 728.0, 70366, kPair, 698.0, 134002, kYes, kYes},   // band 85
    {20085, 757.0, 70546, kPair, 787.0, 134182, kYes, kYes},   // band 86
    {20124, 5159.8, 64835, kOnePair, 0.0, 0, kYes, kYes},      // band 125
    {20126, 5744.8, 64975, kOnePair, 0.0, 0, kYes, kYes},      // band 127
    {20249, 3550.0, 253644, kOnePair, 0.0, 0, kYes, kYes},     // band 250
    {20251, 5150.0, 255144, kOnePair, 0.0, 0, kYes, kYes},     // band 252
    {20254, 5725.0, 260894, kOnePair, 0.0, 0, kYes, kYes},     // band 255
    {20510, 2483.5, 262144, kPair, 1610.0, 262309, kYes, kYes}, // band 511
};
// clang-format on

// Downlink minus uplink EARFCN; 0 for every other band type.
constexpr BandRangeValue kLteChannelSeparationRows[] = {
    {20000, 20013, -18000}, {20016, 20027, -18000}, {20029, 20030, -17890}, {20065, 20065, -65536},
    {20067, 20067, -65136}, {20070, 20073, -64536}, {20084, 20085, -63636},
};

// The LTE band types the channel and frequency conversions handle.
constexpr BandTypeRange kLteBandTypeRows[] = {
    {20000, 20042}, {20044, 20048}, {20052, 20052}, {20065, 20067}, {20070, 20073}, {20084, 20085},
    {20124, 20126}, {20249, 20249}, {20251, 20254}, {20510, 20510}, {21037, 21037},
};

// Bands 125 and 127: channels count in blocks of five, 20 MHz apart.
constexpr BandTypeRange kLteTwentyMHzBlockRows[] = {{20124, 20124}, {20126, 20126}};

// ---------------------------------------------------------------------------
// Duplex spacings (downlink minus uplink frequency, MHz); others 0
// ---------------------------------------------------------------------------

constexpr BandValue kLteDuplexRows[] = {
    {20000, 190.0}, {20001, 80.0},  {20024, 80.0},  {20002, 95.0},  {20008, 95.0},  {20003, 400.0},
    {20009, 400.0}, {20065, 400.0}, {20004, 45.0},  {20005, 45.0},  {20007, 45.0},  {20017, 45.0},
    {20018, 45.0},  {20025, 45.0},  {20026, 45.0},  {20029, 45.0},  {20006, 120.0}, {20010, 48.0},
    {20020, 48.0},  {20073, 48.0},  {20011, 30.0},  {20016, 30.0},  {20084, 30.0},  {20012, -31.0},
    {20013, -30.0}, {20085, -30.0}, {20019, -41.0}, {20021, 100.0}, {20022, 180.0}, {20023, -101.5},
    {20027, 55.0},  {20067, 55.0},  {20030, 10.0},  {20071, 10.0},  {20072, 10.0},  {20070, -46.0},
};

constexpr BandValue kNrDuplexRows[] = {
    {1500, 190.0},  // n1
    {1564, 190.0},  // n65
    {1501, 80.0},   // n2
    {1524, 80.0},   // n25
    {1502, 95.0},   // n3
    {1504, 45.0},   // n5
    {1507, 45.0},   // n8
    {1517, 45.0},   // n18
    {1525, 45.0},   // n26
    {1529, 45.0},   // n30
    {1506, 120.0},  // n7
    {1511, 30.0},   // n12
    {1512, -31.0},  // n13
    {1513, -30.0},  // n14
    {1519, -41.0},  // n20
    {1527, 55.0},   // n28
    {1565, 400.0},  // n66
    {1569, 300.0},  // n70
    {1570, -46.0},  // n71
    {1573, 48.0},   // n74
    {1590, 595.0},  // n91
    {1591, 600.0},  // n92
    {1592, 547.0},  // n93
    {1593, 552.0},  // n94
};

constexpr BandValue kWcdmaDuplexRows[] = {
    {100, 190.0}, {101, 80.0}, {102, 95.0}, {108, 95.0}, {103, 400.0}, {109, 400.0},
    {104, 45.0},  {105, 45.0}, {107, 45.0}, {118, 45.0}, {106, 120.0}, {110, 48.0},
};

// Channel separations (downlink minus uplink channel number) that do not follow
// from a duplex spacing: WCDMA, and 0 for CDMA, TD-SCDMA and NR FR2.
constexpr BandRangeValue kChannelSeparationRows[] = {
    {100, 100, 950}, {101, 101, 400}, {102, 107, 225}, {108, 108, 475}, {109, 110, 225},
    {111, 117, 0},   {118, 118, 400}, {200, 215, 0},   {1000, 1010, 0}, {1756, 1760, 0},
};

// GSM (with FM 6), CDMA band classes 0 to 11, 14 and 15, Bluetooth, GPS,
// TD-SCDMA, WLAN, FM radio, WiGig.
constexpr BandTypeRange kSameChannelBandRows[] = {
    {0, 4},     {6, 6},       {200, 211},   {214, 215},   {300, 300},
    {700, 700}, {1000, 1010}, {1100, 1101}, {1300, 1303}, {1400, 1400},
};

// ---------------------------------------------------------------------------
// NR global frequency raster (TS 38.104)
// ---------------------------------------------------------------------------

constexpr NrRaster kNrRasterRows[] = {
    {0.0, 0.005, 0},            // 0: FR1 below 3 GHz, 5 kHz
    {3000.0, 0.015, 600000},    // 1: FR1 from 3 GHz, 15 kHz
    {24250.08, 0.06, 2016667},  // 2: FR2, 60 kHz
};

// The NR band types the channel and frequency conversions handle, by raster.
constexpr NrBandRaster kNrBandRasterRows[] = {
    {1500, 1502, 0}, {1504, 1504, 0}, {1506, 1507, 0}, {1511, 1513, 0}, {1517, 1517, 0}, {1519, 1519, 0},
    {1524, 1525, 0}, {1527, 1529, 0}, {1533, 1533, 0}, {1537, 1540, 0}, {1547, 1547, 1}, {1549, 1550, 0},
    {1552, 1552, 0}, {1564, 1565, 0}, {1569, 1570, 0}, {1573, 1575, 0}, {1576, 1578, 1}, {1579, 1583, 0},
    {1585, 1585, 0}, {1588, 1594, 0}, {1756, 1757, 2}, {1759, 1760, 2},
};

// ---------------------------------------------------------------------------
// WCDMA (TS 25.101 UARFCN)
// ---------------------------------------------------------------------------

// Uplink UARFCN to frequency: band, general offset, additional-channel offset,
// the channels that use the additional offset.
constexpr WcdmaUplinkOffset kWcdmaUplinkOffsetRows[] = {
    {100, 0.0, 0.0, 1, 0},              // I
    {101, 0.0, 1850.1, kAny, 4000},     // II
    {102, 1525.0, 0.0, 1, 0},           // III
    {103, 1450.0, 1380.1, 1600, kAll},  // IV
    {104, 0.0, 670.1, kAny, 4000},      // V
    {105, 0.0, 670.1, kAny, 4000},      // VI
    {106, 2100.0, 2030.1, 2360, kAll},  // VII
    {107, 340.0, 0.0, 1, 0},            // VIII
    {108, 0.0, 0.0, 1, 0},              // IX
    {109, 1135.0, 1075.1, 3164, kAll},  // X
    {110, 733.0, 0.0, 1, 0},            // XI
    {118, 770.0, 755.1, 364, kAll},     // XIX
};

// Frequency to UARFCN: band; downlink and uplink each with the general offset,
// the additional-channel offset and the additional centres (first, last, step
// or a list).
// clang-format off
constexpr WcdmaChannelOffsets kWcdmaChannelOffsetRows[] = {
    {100, {0.0, 0.0, 0.0, 0.0, 0.0, {}}, {0.0, 0.0, 0.0, 0.0, 0.0, {}}},
    {101, {0.0, 1850.1, 1932.5, 1987.5, 5.0, {}}, {0.0, 1850.1, 1852.5, 1907.5, 5.0, {}}},
    {102, {1575.0, 0.0, 0.0, 0.0, 0.0, {}}, {1525.0, 0.0, 0.0, 0.0, 0.0, {}}},
    {103, {1805.0, 1735.1, 2112.5, 2152.5, 5.0, {}}, {1450.0, 1380.1, 1712.5, 1752.5, 5.0, {}}},
    {104, {0.0, 670.1, 0.0, 0.0, 0.0, {871.5, 872.5, 876.5, 877.5, 882.5, 887.5}}, {0.0, 670.1, 0.0, 0.0, 0.0, {826.5, 827.5, 831.5, 832.5, 837.5, 842.5}}},
    {105, {0.0, 670.1, 0.0, 0.0, 0.0, {871.5, 872.5, 876.5, 877.5, 882.5, 887.5}}, {0.0, 670.1, 0.0, 0.0, 0.0, {826.5, 827.5, 831.5, 832.5, 837.5, 842.5}}},
    {106, {2175.0, 2105.1, 2622.5, 2687.5, 5.0, {}}, {2100.0, 2030.1, 2502.5, 2567.5, 5.0, {}}},
    {107, {340.0, 0.0, 0.0, 0.0, 0.0, {}}, {340.0, 0.0, 0.0, 0.0, 0.0, {}}},
    {108, {0.0, 0.0, 0.0, 0.0, 0.0, {}}, {0.0, 0.0, 0.0, 0.0, 0.0, {}}},
    {109, {1490.0, 1430.1, 2112.5, 2167.5, 5.0, {}}, {1135.0, 1075.1, 1712.5, 1767.5, 5.0, {}}},
    {110, {736.0, 0.0, 0.0, 0.0, 0.0, {}}, {733.0, 0.0, 0.0, 0.0, 0.0, {}}},
    {111, {-37.0, -54.9, 0.0, 0.0, 0.0, {731.5, 736.5, 737.5, 742.5, 743.5}}, {-22.0, -39.9, 0.0, 0.0, 0.0, {701.5, 706.5, 707.5, 712.5, 713.5}}},
    {112, {-55.0, -64.9, 0.0, 0.0, 0.0, {748.5, 753.5}}, {21.0, 11.1, 0.0, 0.0, 0.0, {779.5, 784.5}}},
    {113, {-63.0, -72.9, 0.0, 0.0, 0.0, {760.5, 765.5}}, {12.0, 2.1, 0.0, 0.0, 0.0, {790.5, 795.5}}},
    {118, {735.0, 720.1, 0.0, 0.0, 0.0, {877.5, 882.5, 887.5}}, {770.0, 755.1, 0.0, 0.0, 0.0, {832.5, 837.5, 842.5}}},
};

// ---------------------------------------------------------------------------
// CDMA2000 frequency to channel (3GPP2 band classes; downlink = forward link)
// ---------------------------------------------------------------------------

constexpr bool kUplink = true;
constexpr bool kDownlink = false;

// Band, direction, first MHz, last MHz, base, step, add:
// N = (f - base) / step + add.
constexpr CdmaChannelRule kCdmaChannelRows[] = {
    {200, kDownlink, 870.03, 893.97, 870.0, 0.03, 0},
    {200, kDownlink, 869.04, 870.0, 870.0, 0.03, 1023},
    {200, kDownlink, 860.04, 869.01, 860.04, 0.03, 1024},
    {200, kUplink, 825.03, 848.97, 825.0, 0.03, 0},
    {200, kUplink, 824.04, 825.0, 825.0, 0.03, 1023},
    {200, kUplink, 815.04, 824.01, 815.04, 0.03, 1024},
    {201, kDownlink, 1930.0, 1990.0, 1930.0, 0.05, 0},
    {201, kUplink, 1850.0, 1910.0, 1850.0, 0.05, 0},
    {202, kDownlink, 934.9875, 959.9875, 934.9875, 0.025, 0},
    {202, kDownlink, 916.9875, 934.9625, 916.9875, 0.025, 1328},
    {202, kUplink, 889.9875, 914.9875, 889.9875, 0.025, 0},
    {202, kUplink, 871.9875, 889.9625, 871.9875, 0.025, 1328},
    {203, kDownlink, 860.0125, 869.9875, 860.0, 0.0125, 0},
    {203, kDownlink, 843.0125, 845.9875, 843.0, 0.0125, 800},
    {203, kDownlink, 832.0125, 833.9875, 832.0, 0.0125, 1040},
    {203, kDownlink, 838.0125, 843.0, 838.0, 0.0125, 1200},
    {203, kUplink, 915.0125, 924.9875, 915.0, 0.0125, 0},
    {203, kUplink, 898.0125, 900.9875, 898.0, 0.0125, 800},
    {203, kUplink, 887.0125, 888.9875, 887.0, 0.0125, 1040},
    {203, kUplink, 893.0125, 898.0, 893.0, 0.0125, 1200},
    {204, kDownlink, 1840.0, 1869.95, 1840.0, 0.05, 0},
    {204, kUplink, 1750.0, 1779.95, 1750.0, 0.05, 0},
    {206, kDownlink, 2110.0, 2169.95, 2110.0, 0.05, 0},
    {206, kUplink, 1920.0, 1979.95, 1920.0, 0.05, 0},
    {207, kDownlink, 746.0, 763.95, 746.0, 0.05, 0},
    {207, kUplink, 776.0, 793.95, 776.0, 0.05, 0},
    {208, kDownlink, 1805.0, 1879.95, 1805.0, 0.05, 0},
    {208, kUplink, 1710.0, 1784.95, 1710.0, 0.05, 0},
    {209, kDownlink, 925.0, 959.95, 925.0, 0.05, 0},
    {209, kUplink, 880.0, 914.95, 880.0, 0.05, 0},
    {210, kDownlink, 851.0, 868.975, 851.0, 0.025, 0},
    {210, kDownlink, 935.0, 939.975, 935.0, 0.025, 720},
    {210, kUplink, 806.0, 823.975, 806.0, 0.025, 0},
    {210, kUplink, 896.0, 900.975, 896.0, 0.025, 720},
    {211, kDownlink, 460.0, 469.975, 460.0, 0.025, 1},
    {211, kDownlink, 420.0, 429.975, 420.0, 0.025, 472},
    {211, kDownlink, 489.0, 493.475, 489.0, 0.025, 1536},
    {211, kUplink, 450.0, 459.975, 450.0, 0.025, 1},
    {211, kUplink, 410.0, 419.975, 410.0, 0.025, 472},
    {211, kUplink, 479.0, 483.475, 479.0, 0.025, 1536},
    {214, kDownlink, 1930.0, 1994.95, 1930.0, 0.05, 0},
    {214, kUplink, 1850.0, 1914.95, 1850.0, 0.05, 0},
    {215, kDownlink, 2110.0, 2154.95, 2110.0, 0.05, 0},
    {215, kUplink, 1710.0, 1754.95, 1710.0, 0.05, 0},
};
// clang-format on

// ---------------------------------------------------------------------------
// GSM frequency to ARFCN (TS 45.005), in Hz
// ---------------------------------------------------------------------------

// Band, duplex spacing, uplink frequency of the offset channel, offset channel.
constexpr GsmChannelRule kGsmChannelRows[] = {
    {0, 45000000, 890000000, 0},     // EGSM (below 0 or above 128: + 1024)
    {2, 95000000, 1710200000, 512},  // DCS
    {3, 80000000, 1850200000, 512},  // PCS
    {4, 45000000, 824200000, 128},   // GSM850
};

// TD-SCDMA channels are looked up in the band types of LTE bands 34, 39, 40.
constexpr std::int32_t kTdscdmaChannelBandRows[] = {1001, 1006, 1007};

// ---------------------------------------------------------------------------
// WLAN channels (IEEE 802.11): first, last, stride, base MHz, MHz per channel
// ---------------------------------------------------------------------------

constexpr WlanChannelRule kWlanChannelRows[] = {
    {1, 13, 1, 2407, 5},   // 2.4 GHz
    {14, 14, 1, 2484, 0},  // 2.4 GHz, channel 14
    {36, 64, 2, 5000, 5},  // 5 GHz
    {100, 140, 2, 5000, 5}, {149, 165, 2, 5000, 5}, {172, 184, 2, 5000, 5},
};

// ---------------------------------------------------------------------------
// Bandwidth texts (whole MHz) and maximum RB counts
// ---------------------------------------------------------------------------

constexpr BandwidthText kBandwidthTextRows[] = {
    {"5", 0},    {"10", 1},   {"15", 2},    {"20", 3},    {"25", 4},   {"30", 5},   {"40", 6},
    {"50", 7},   {"60", 8},   {"70", 18},   {"80", 9},    {"100", 10}, {"200", 11}, {"400", 12},
    {"600", 13}, {"800", 14}, {"1200", 15}, {"1400", 16}, {"90", 17},
};

// TS 38.101-1 Table 5.3.2-1 (maximum transmission bandwidth configuration
// N_RB), with its 70 MHz row: code, MHz, 15 kHz, 30 kHz, 60 kHz.
constexpr MaxRBRow kNrMaxRBRows[] = {
    {0, 5, {25, 11, -1}},      {1, 10, {52, 24, 11}},   {2, 15, {79, 38, 18}},   {3, 20, {106, 51, 24}},
    {4, 25, {133, 65, 31}},    {5, 30, {160, 78, 38}},  {6, 40, {216, 106, 51}}, {7, 50, {270, 133, 65}},
    {8, 60, {-1, 162, 79}},    {18, 70, {-1, 189, 93}}, {9, 80, {-1, 217, 107}}, {17, 90, {-1, 245, 121}},
    {10, 100, {-1, 273, 135}},
};

}  // namespace

const std::span<const LinearChannelRule> kUplinkFrequencyRules{kUplinkFrequencyRows,
                                                               std::size(kUplinkFrequencyRows)};
const std::span<const DownlinkFrequencyRule> kDownlinkFrequencyRules{kDownlinkFrequencyRows,
                                                                     std::size(kDownlinkFrequencyRows)};
const std::span<const LteChannelRow> kLteChannelTable{kLteChannelRows, std::size(kLteChannelRows)};
const std::span<const BandRangeValue> kLteChannelSeparations{kLteChannelSeparationRows,
                                                             std::size(kLteChannelSeparationRows)};
const std::span<const BandTypeRange> kLteBandTypes{kLteBandTypeRows, std::size(kLteBandTypeRows)};
const std::span<const BandTypeRange> kLteTwentyMHzBlockBands{kLteTwentyMHzBlockRows,
                                                             std::size(kLteTwentyMHzBlockRows)};
const std::span<const BandValue> kLteDuplexSpacings{kLteDuplexRows, std::size(kLteDuplexRows)};
const std::span<const BandValue> kNrDuplexSpacings{kNrDuplexRows, std::size(kNrDuplexRows)};
const std::span<const BandValue> kWcdmaDuplexSpacings{kWcdmaDuplexRows, std::size(kWcdmaDuplexRows)};
const std::span<const BandRangeValue> kChannelSeparations{kChannelSeparationRows,
                                                          std::size(kChannelSeparationRows)};
const std::span<const BandTypeRange> kSameChannelBandTypes{kSameChannelBandRows,
                                                           std::size(kSameChannelBandRows)};
const std::span<const NrRaster> kNrRasters{kNrRasterRows, std::size(kNrRasterRows)};
const std::span<const NrBandRaster> kNrBandRasters{kNrBandRasterRows, std::size(kNrBandRasterRows)};
const std::span<const WcdmaUplinkOffset> kWcdmaUplinkOffsets{kWcdmaUplinkOffsetRows,
                                                             std::size(kWcdmaUplinkOffsetRows)};
const std::span<const WcdmaChannelOffsets> kWcdmaChannelOffsets{kWcdmaChannelOffsetRows,
                                                                std::size(kWcdmaChannelOffsetRows)};
const std::span<const CdmaChannelRule> kCdmaChannelRules{kCdmaChannelRows, std::size(kCdmaChannelRows)};
const std::span<const GsmChannelRule> kGsmChannelRules{kGsmChannelRows, std::size(kGsmChannelRows)};
const std::span<const std::int32_t> kTdscdmaChannelBands{kTdscdmaChannelBandRows,
                                                         std::size(kTdscdmaChannelBandRows)};
const std::span<const WlanChannelRule> kWlanChannelRules{kWlanChannelRows, std::size(kWlanChannelRows)};
const std::span<const BandwidthText> kBandwidthTexts{kBandwidthTextRows, std::size(kBandwidthTextRows)};
const std::span<const MaxRBRow> kNrMaxRBTable{kNrMaxRBRows, std::size(kNrMaxRBRows)};

}  // namespace BandHelperTables
