// The band helper's channels of frequencies, and the round trip of every
// channel of the tables through its frequency and back.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "BandHelper.h"
#include "band_test_support.h"

namespace {

using band_test::ChannelGroup;
using band_test::ThrownText;

constexpr std::int32_t kUntouched = -424242;

long long Hz(double megahertz) {
    return std::llround(megahertz * 1.0e6);
}

// CalculateChannel on a frequency in MHz; the channel written, or kUntouched.
std::int32_t Channel(std::int32_t technology, double megahertz, std::int32_t bandType, bool uplink,
                     bool* valid = nullptr) {
    std::int32_t channel = kUntouched;
    const long long hz = Hz(megahertz);
    const bool ok = CBandHelper::CalculateChannel(&channel, technology, &hz, bandType, uplink);
    if (valid != nullptr) {
        *valid = ok;
    }
    return channel;
}

TEST(BandHelperChannels, CdmaChannels) {
    EXPECT_EQ(CBandHelper::CDMAFrequencyToChannel(869.04, 200, false), 991);
    EXPECT_EQ(CBandHelper::CDMAFrequencyToChannel(870.0, 200, false), 1023);
    EXPECT_EQ(CBandHelper::CDMAFrequencyToChannel(870.03, 200, false), 1);
    EXPECT_EQ(CBandHelper::CDMAFrequencyToChannel(860.04, 200, false), 1024);
    EXPECT_EQ(CBandHelper::CDMAFrequencyToChannel(825.03, 200, true), 1);
    EXPECT_EQ(CBandHelper::CDMAFrequencyToChannel(843.0, 203, false), 1600);  // the last JCDMA range
    EXPECT_EQ(CBandHelper::CDMAFrequencyToChannel(411.675, 211, true), 539);
    // Computed bounds: 825 + 0.03 is a little below the literal 825.03.
    EXPECT_EQ(CBandHelper::CDMAFrequencyToChannel(825.0 + 0.03, 200, true), 1);
    bool valid = true;
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_CDMA, 870.03, 200, false, &valid), 1);
    EXPECT_TRUE(valid);

    // Band class 5 has no frequency rows, even inside its band.
    EXPECT_EQ(ThrownText([] { CBandHelper::CDMAFrequencyToChannel(460.0, 205, false); }),
              "CBandHelper::CDMAFrequencyToChannel Invalid band \"CDMA 450\"");
    EXPECT_EQ(ThrownText([] { CBandHelper::CDMAFrequencyToChannel(900.0, 20000, true); }),
              "CBandHelper::CDMAFrequencyToChannel Invalid band \"1\"");
    // A frequency outside every range of the direction, in six significant digits.
    EXPECT_EQ(ThrownText([] { CBandHelper::CDMAFrequencyToChannel(900.0, 200, true); }),
              "CBandHelper::CDMAFrequencyToChannel Invalid band \"CDMA 800 or Frequency \"900\"");
    EXPECT_EQ(ThrownText([] { CBandHelper::CDMAFrequencyToChannel(1234.5678, 201, true); }),
              "CBandHelper::CDMAFrequencyToChannel Invalid band \"CDMA 1900 or Frequency \"1234.57\"");
    EXPECT_EQ(
        ThrownText([] { CBandHelper::CDMAFrequencyToChannel(870.0, 200, true); }),  // a downlink frequency
        "CBandHelper::CDMAFrequencyToChannel Invalid band \"CDMA 800 or Frequency \"870\"");
    EXPECT_EQ(ThrownText([] { CBandHelper::CDMAFrequencyToChannel(std::nan(""), 200, true); }),
              "CBandHelper::CDMAFrequencyToChannel Invalid band \"CDMA 800 or Frequency \"nan\"");
}

TEST(BandHelperChannels, GsmChannelsTruncate) {
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(890.2, 0, true), 1);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(935.2, 0, false), 1);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(880.0, 0, true), 974);  // below the band: wrapped, not valid
    bool valid = true;
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_GSM, 880.0, 0, true, &valid), 974);
    EXPECT_FALSE(valid);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(880.2, 0, true), 975);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(914.8, 0, true), 124);
    // Quotients truncate: 10 kHz below channel 1's frequency is channel 0, and
    // a frequency a rounding error below its nominal value counts as that value.
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(890.19, 0, true), 0);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(890.3999, 0, true), 1);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(1710.2 + 0.2 * 3, 2, true), 515);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(1930.2, 3, false), 512);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(869.2, 4, false), 128);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(890.2, 1, true), -1);  // PGSM: no rule
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(std::nan(""), 0, true), -1);
    EXPECT_EQ(CBandHelper::GSMFrequencyToChannel(1.0e12, 0, true), -1);
}

TEST(BandHelperChannels, WcdmaChannels) {
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(1932.5, 101, false), 412);  // additional channel
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(1932.4, 101, false), 9662);
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(1852.5, 101, true), 12);
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(1987.5, 101, false), 687);  // the last stepped centre
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(1992.5, 101, false), 0);    // past it: general, no channel
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(871.5, 104, false), 1007);  // listed centres
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(2112.4, 100, false), 10562);
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(1000.0, 100, false), 0);  // not a band I channel
    // A centre computed in floating point still is that centre.
    const double centre = CBandHelper::CalculateULFrequency(106, 2362, true);  // 2030.1 + 472.4
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(centre, 106, true), 2362);
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(std::nan(""), 100, false), 0);
    EXPECT_EQ(CBandHelper::WCDMAFrequencyToChannel(-1.0e300, 100, false), 0);

    // 0 is the conversion's "no channel"; band II's all-ranges row (0-300)
    // must not turn it into a valid answer.
    bool valid = true;
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_WCDMA, 3000.0, 101, false, &valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(16, 3000.0, false), -1);
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_WCDMA, 1932.5, 101, false, &valid), 412);
    EXPECT_TRUE(valid);
}

TEST(BandHelperChannels, LteChannels) {
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(2140.0, 20000, false), 300);
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(1950.0, 20000, true), 18300);
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(2600.0, 20037, true), 38050);  // one pair, both ways
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(703.0, 20043, false), 45590);  // band 44: this way only
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(1610.0, 20510, true), 262309);
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(5200.0, 20124, false), 65237);  // plain formula here
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(875.0, 20005, false), 0);       // band 6: no row this way
    bool valid = true;
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_LTE, 875.0, 20005, false, &valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(2140.0, 20014, false), 0);
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(std::numeric_limits<double>::infinity(), 20000, false), 0);
    EXPECT_EQ(CBandHelper::LTEFrequencyToChannel(1.0e9, 20000, false), 0);  // no channel number that large
}

TEST(BandHelperChannels, NrChannels) {
    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(3300.0, 1577), 620000);
    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(2110.0, 1500), 422000);
    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(3349.14, 1577), 623276);
    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(24250.08, 1757), 2016667);
    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(3300.0, 1758), 0);  // n259: not handled
    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(3300.0, 20000), 0);
    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(std::nan(""), 1500), 0);
    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(1.0e30, 1500), 0);
    bool valid = false;
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_NR5G_SUB6, 3300.0, 1577, true, &valid), 620000);
    EXPECT_TRUE(valid);
    // A frequency of the raster outside the band: written, not valid.
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_NR5G_SUB6, 2000.0, 1500, true, &valid), 400000);
    EXPECT_FALSE(valid);
}

TEST(BandHelperChannels, TdscdmaChannelsAreFoundInTheTdscdmaBands) {
    bool valid = false;
    // Whatever band type is given, band types 1001, 1006, 1007 are searched.
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_TDSCDMA, 2011.0, 1001, true, &valid), 10055);
    EXPECT_TRUE(valid);
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_TDSCDMA, 1900.0, 5, true, &valid), 9500);  // band 39's
    EXPECT_TRUE(valid);
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_TDSCDMA, 2011.1999, 1001, true, &valid), 10055);  // truncated
    // 2010 MHz is channel 10050, which no TD-SCDMA band lists.
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_TDSCDMA, 2010.0, 1001, true, &valid), kUntouched);
    EXPECT_FALSE(valid);
    EXPECT_EQ(Channel(CBandHelper::TECHNOLOGY_TDSCDMA, 3000.0, 1001, true, &valid), kUntouched);
    EXPECT_FALSE(valid);
}

TEST(BandHelperChannels, CalculateChannelRefusesOtherTechnologiesAndMissingArguments) {
    bool valid = true;
    for (const std::int32_t technology : {-1, 3, 4, 7, 12, 19, 20, 99}) {
        EXPECT_EQ(Channel(technology, 1920.0, 1500, true, &valid), kUntouched) << technology;
        EXPECT_FALSE(valid) << technology;
    }
    std::int32_t channel = kUntouched;
    const long long hz = 1920000000;
    EXPECT_FALSE(CBandHelper::CalculateChannel(nullptr, CBandHelper::TECHNOLOGY_NR5G_SUB6, &hz, 1500, true));
    EXPECT_FALSE(
        CBandHelper::CalculateChannel(&channel, CBandHelper::TECHNOLOGY_NR5G_SUB6, nullptr, 1500, true));
    EXPECT_EQ(channel, kUntouched);
}

// Frequencies that cannot be turned back into the same channel by design.
bool SkipRoundTrip(std::int32_t bandType, bool uplink) {
    switch (bandType) {
        case 1:      // PGSM: no frequency-to-channel rule
        case 205:    // CDMA 450: no frequency-to-channel rows
        case 20005:  // LTE band 6: its row serves channel to frequency only
        case 20124:  // LTE bands 125, 127: 20 MHz blocks one way, the plain
        case 20126:  //   formula the other
        case 20510:  // LTE band 511: different uplink offsets each way
        case 207:    // CDMA 700: every uplink frequency is 0
            return true;
        case 202:  // CDMA band classes whose downlink frequency is the
        case 208:  //   uplink one
        case 209:
            return !uplink;
        default:
            return false;
    }
}

std::int32_t TechnologyOf(std::int32_t bandType) {
    return bandType == 21037 ? CBandHelper::TECHNOLOGY_LTE : CBandHelper::BandTypeToTechnology(bandType);
}

// Every channel of every definition of the technologies that convert both
// ways: its frequency (uplink, or the downlink frequency of the downlink
// channel) converts back to the same channel, valid exactly when the
// all-ranges row holds it.
TEST(BandHelperRoundTrip, EveryChannelOfEveryDefinitionComesBackFromItsFrequency) {
    const CBandHelper& g = ChannelGroup();
    const std::set<std::int32_t> technologies = {
        CBandHelper::TECHNOLOGY_CDMA,      CBandHelper::TECHNOLOGY_WCDMA,   CBandHelper::TECHNOLOGY_GSM,
        CBandHelper::TECHNOLOGY_LTE,       CBandHelper::TECHNOLOGY_TDSCDMA, CBandHelper::TECHNOLOGY_NR5G_MMW,
        CBandHelper::TECHNOLOGY_NR5G_SUB6,
    };
    long long channels = 0;
    std::set<std::int32_t> bands;
    for (const bool uplink : {true, false}) {
        const auto& definitions = uplink ? g.m_ULChannelDefinitions : g.m_DLChannelDefinitions;
        for (const auto& [bandType, def] : definitions) {
            const std::int32_t technology = TechnologyOf(bandType);
            if (!technologies.count(technology) || SkipRoundTrip(bandType, uplink)) {
                continue;
            }
            bands.insert(bandType);
            const auto check = [&, bandType = bandType](std::int32_t channel) -> bool {
                try {
                    const double megahertz = uplink
                                                 ? CBandHelper::CalculateULFrequency(bandType, channel, true)
                                                 : CBandHelper::DLChannelToFrequency(bandType, channel);
                    bool valid = false;
                    const std::int32_t back = Channel(technology, megahertz, bandType, uplink, &valid);
                    if (back != channel || valid != CBandHelper::IsValidChannel(bandType, channel)) {
                        ADD_FAILURE()
                            << "band type " << bandType << (uplink ? " uplink " : " downlink ") << channel
                            << " -> " << megahertz << " MHz -> " << back << (valid ? " valid" : " invalid");
                        return false;
                    }
                    ++channels;
                    return true;
                } catch (const CBRIX_Exception& e) {
                    ADD_FAILURE() << "band type " << bandType << (uplink ? " uplink " : " downlink ")
                                  << channel << ": " << e.GetText();
                    return false;
                }
            };
            bool ok = true;
            for (const auto& [first, last] : def.m_Ranges) {
                for (std::int64_t channel = first; channel <= last && ok; ++channel) {
                    ok = check(static_cast<std::int32_t>(channel));
                }
            }
            for (const std::int32_t single : def.m_Channels) {
                ok = ok && check(single);
            }
        }
    }
    EXPECT_GT(bands.size(), 130u);
    EXPECT_GT(channels, 1000000);
}

// The first and last channel of every range of every NR band: inside its
// frequency range (FR1 410-7125 MHz, FR2 24250-52600 MHz), and back to the
// same channel; the first uplink channel starts the raster, so it is valid.
TEST(BandHelperRoundTrip, FirstAndLastChannelsOfEveryNrBand) {
    const CBandHelper& g = ChannelGroup();
    int bands = 0;
    for (const bool uplink : {true, false}) {
        const auto& definitions = uplink ? g.m_ULChannelDefinitions : g.m_DLChannelDefinitions;
        for (const auto& [bandType, def] : definitions) {
            const std::int32_t technology = CBandHelper::BandTypeToTechnology(bandType);
            if (technology != CBandHelper::TECHNOLOGY_NR5G_SUB6 &&
                technology != CBandHelper::TECHNOLOGY_NR5G_MMW) {
                continue;
            }
            const bool fr1 = technology == CBandHelper::TECHNOLOGY_NR5G_SUB6;
            ++bands;
            if (uplink) {
                EXPECT_TRUE(CBandHelper::IsValidULChannel(bandType, def.m_Ranges.front().first)) << bandType;
            }
            for (const auto& [first, last] : def.m_Ranges) {
                for (const std::int32_t channel : {first, last}) {
                    const double megahertz = uplink
                                                 ? CBandHelper::CalculateULFrequency(bandType, channel, true)
                                                 : CBandHelper::DLChannelToFrequency(bandType, channel);
                    EXPECT_GE(megahertz, fr1 ? 410.0 : 24250.0) << bandType << " " << channel;
                    EXPECT_LE(megahertz, fr1 ? 7125.0 : 52600.0) << bandType << " " << channel;
                    EXPECT_EQ(CBandHelper::NRFrequencyToChannel(megahertz, bandType), channel) << bandType;
                }
            }
        }
    }
    EXPECT_GT(bands, 80);
}

}  // namespace
