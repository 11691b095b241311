// The RV5410 plug-in's pure parts: the five text tables, the segment command,
// the loss-table commands, the generator port selection and the segment
// status table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PathLossPoints.h"
#include "Rv5410Programs.h"
#include "kora_test/log_capture.h"

namespace {

using kora::instrument::PathLossPoints;
using kora::instrument::PathLossTable;

// The expected text is built from the width itself, so 5000 must give "5MHZ" and 400000 "400MHZ".
// A new table entry has to be a whole number of MHz for this check to hold.
TEST(Rv5410Texts, BandwidthTableCoversEveryBandwidthAndNothingElse) {
    const int table[] = {5000,  7000,  10000, 15000, 20000, 25000,  30000,  40000, 50000,
                         60000, 70000, 75000, 80000, 90000, 100000, 200000, 400000};
    for (int kHz : table)
        EXPECT_EQ(rv5410::Bandwidth_ToText(kHz), std::to_string(kHz / 1000) + "MHZ") << kHz;
    // A width without an entry gives an empty text, not the nearest one. 1400 would read "1MHZ" if
    // the code merely divided by 1000, and 35000 and 45000 lie between listed widths, so a range
    // check would let them through.
    for (int kHz : {0, 1400, 35000, 45000, 120000})
        EXPECT_EQ(rv5410::Bandwidth_ToText(kHz), "") << kHz;
}

TEST(Rv5410Texts, SpacingModulationAndPatterns) {
    EXPECT_EQ(rv5410::Scs_ToText(0), "15KHZ");
    EXPECT_EQ(rv5410::Scs_ToText(1), "30KHZ");
    EXPECT_EQ(rv5410::Scs_ToText(2), "60KHZ");
    EXPECT_EQ(rv5410::Scs_ToText(3), "120KHZ");
    EXPECT_EQ(rv5410::Scs_ToText(4), "240KHZ");
    // An unknown spacing falls back to 30 kHz, whereas the modulation table below answers an
    // unknown index with an empty text.
    EXPECT_EQ(rv5410::Scs_ToText(7), "30KHZ");
    const char* modulations[] = {"QPSK", "16QAM", "64QAM", "256QAM", "PI2BPSK", ""};
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(rv5410::Modulation_ToText(m), modulations[m]) << m;
    EXPECT_EQ(rv5410::Modulation_ToText(-1), "");

    // FDD and TDD differ at 5, 25, 30 and 90 MHz only; an unknown width is PAT9.
    struct Case {
        int kHz;
        const char* fdd;
        const char* tdd;
    };
    // 70000 kHz has a text in the bandwidth table but no pattern of its own, so it stands here for
    // the unknown width.
    const Case cases[] = {{5000, "PAT45", "PAT1"},  {20000, "PAT1", "PAT1"},  {25000, "PAT41", "PAT1"},
                          {30000, "PAT33", "PAT1"}, {90000, "PAT37", "PAT1"}, {100000, "PAT9", "PAT9"},
                          {70000, "PAT9", "PAT9"}};
    for (const Case& c : cases) {
        EXPECT_EQ(rv5410::TestPattern_ForBandwidth("FDD", c.kHz), c.fdd) << c.kHz;
        EXPECT_EQ(rv5410::TestPattern_ForBandwidth("TDD", c.kHz), c.tdd) << c.kHz;
        // An empty duplex text is treated as TDD: at 25000 kHz it must give PAT1, not the PAT41 of
        // FDD.
        EXPECT_EQ(rv5410::TestPattern_ForBandwidth("", c.kHz), c.tdd) << c.kHz;
    }
}

TEST(Rv5410Texts, DutyCycleGivesPeriodAndSlotsLimitedBySpacing) {
    struct Case {
        int continuous, kind, spacing;
        const char* period;
        int slots;
    };
    // With kind 10 the slots are one less than a 10 ms frame holds: 9, 19 and 39 for spacings 0, 1
    // and 2. Spacing 3 stays at 39. With continuous set to 1 the kind is ignored, so kinds 0 and 7
    // both give the full count, while an unknown kind, or a continuous value of 2, gives an empty
    // period and one slot.
    const Case cases[] = {
        {0, 0, 1, "10", 2},  {0, 1, 1, "2_500", 1}, {0, 2, 1, "10", 1},   {0, 3, 1, "2_500", 2},
        {0, 10, 0, "10", 9}, {0, 10, 1, "10", 19},  {0, 10, 2, "10", 39}, {0, 10, 3, "10", 39},
        {1, 0, 0, "10", 9},  {1, 7, 1, "10", 19},   {0, 7, 1, "", 1},     {2, 0, 1, "", 1},
    };
    for (const Case& c : cases) {
        const rv5410::TddPattern p = rv5410::DutyCycle_ToTddPattern(c.continuous, c.kind, c.spacing);
        EXPECT_EQ(p.period, c.period) << c.continuous << "," << c.kind << "," << c.spacing;
        EXPECT_EQ(p.slots, c.slots) << c.continuous << "," << c.kind << "," << c.spacing;
    }
}

TEST(Rv5410Texts, SegmentStatusToReliability) {
    // The mapping is not the identity: status 1 gives 0, while 0 and 10 both give 1. Statuses
    // without an entry, such as 9 and 99, give 0 as well.
    const std::pair<unsigned, int> cases[] = {{0, 1},  {10, 1}, {2, 2}, {5, 5},
                                              {12, 6}, {1, 0},  {9, 0}, {99, 0}};
    for (auto [status, reliability] : cases)
        EXPECT_EQ(rv5410::Segment_StatusToReliability(status), reliability) << status;
}

TEST(Rv5410Texts, TextSplitDropsEmptyPieces) {
    // Neither the doubled comma nor the trailing one leaves an entry, so positions in the result
    // count real pieces only: PORT3 is at index 1, not 2.
    EXPECT_EQ(rv5410::Text_Split("PORT1,,PORT3,", ","), (std::vector<std::string>{"PORT1", "PORT3"}));
    EXPECT_TRUE(rv5410::Text_Split("", ",").empty());
    EXPECT_EQ(rv5410::Text_Split("A;;B", ";;"), (std::vector<std::string>{"A", "B"}));
}

// ---- generator ports --------------------------------------------------------

TEST(Rv5410Ports, GeneratorSelectionByMaskWithAndWithoutTheOption) {
    struct Case {
        const char* ports;
        std::uint16_t mask;
        bool option;
        const char* chosen;
        bool error;
    };
    // Bit n of the mask stands for the n-th port of the list, so 0b101 picks PORT1 and PORT3.
    // Without the option one port at most is chosen, the one at the lowest set bit: 0b110 gives
    // PORT2. A zero mask falls back to port 0 with the option and to no port without it.
    const Case cases[] = {
        {"PORT1,PORT2,PORT3", 0b101, true, "PORT1,PORT3", false},
        {"PORT1,PORT2,PORT3", 0b101, false, "PORT1", false},
        {"PORT1,PORT2,PORT3", 0, true, "PORT1", false},
        {"PORT1,PORT2,PORT3", 0, false, "", false},
        {"PORT1,PORT2,PORT3", 0b110, false, "PORT2", false},
        {"PORT1", 0b10, true, "PORT1", false},  // no port at bit 1: port 0
        {"", 1, true, "", true},                // nothing to choose port 0 from
        {"", 1, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ports) + " mask " + std::to_string(c.mask) + (c.option ? " option" : ""));
        // Log and state are made anew for each case, so an error logged by one row cannot count
        // for the next.
        kora_test::LogCapture log;
        rv5410::State state;
        state.m_GeneratorPort = c.ports;
        state.m_GeneratorPortMask = c.mask;
        state.m_MultiPortOption = c.option;
        // The port list is read from m_GeneratorPort and the choice is written back to the same
        // field, so a second call on this state would choose from the already narrowed list.
        rv5410::Ports_SelectGenerator(state, log.helper);
        EXPECT_EQ(state.m_GeneratorPort, c.chosen);
        EXPECT_EQ(!log.Errors().empty(), c.error);
    }
}

// ---- loss tables --------------------------------------------------------------

PathLossTable Points(int generator, int analyzer) {
    PathLossTable table;
    for (int i = 0; i < generator; ++i) {
        // Steps of 0.125 MHz are exact in binary and fit three decimals, so the frequencies print
        // without rounding.
        table.m_Rows[i][PathLossTable::GeneratorFrequencyMHz] = 1800.0 + i * 0.125;
        table.m_Rows[i][PathLossTable::GeneratorLossDb] = 1.0 + i * 0.01;
    }
    for (int i = 0; i < analyzer; ++i) {
        table.m_Rows[i][PathLossTable::AnalyzerFrequencyMHz] = 3500.0 + i * 0.125;
        table.m_Rows[i][PathLossTable::AnalyzerLossDb] = 2.0 + i * 0.01;
    }
    // Generator and analyzer points share the rows side by side, and the counts are set apart from
    // them. One side can therefore be empty: Points(count, 0) must give no INPUT command.
    table.m_GeneratorPointCount = generator;
    table.m_AnalyzerPointCount = analyzer;
    return table;
}

std::string PointText(const std::string& port, const char* direction, double mhz, double db) {
    // The longest point here, with the 23-character port name, takes 62 characters. A much longer
    // name would be cut by snprintf and the comparison would then fail.
    char text[128];
    std::snprintf(text, sizeof text, "LOSSTBLVALIND %s,%s,%0.3fMHZ,%0.2f", port.c_str(), direction, mhz, db);
    return text;
}

// Splits the commands back into their points (the ';'-pieces), checking the
// form of every command of a list on the way.
std::vector<std::string> PointsOf(const std::vector<std::string>& commands, std::size_t from,
                                  std::size_t to) {
    std::vector<std::string> points;
    for (std::size_t k = from; k < to; ++k) {
        const std::string& c = commands[k];
        // This has to be an EXPECT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_EQ(c.front(), ';');
        std::size_t start = 1;
        while (start < c.size()) {
            const std::size_t end = c.find(';', start);
            points.push_back(c.substr(start, end - start));
            // For ";A;B;" the search starts at 1, takes A, goes on at 3, takes B and ends at 5,
            // the size, so the closing ';' adds no empty point. Without a closing ';' the last
            // find gives npos, substr stops at the end of the text and the loop ends too.
            start = end == std::string::npos ? c.size() : end + 1;
        }
    }
    return points;
}

TEST(Rv5410LossTable, EveryCommandFitsAndThePointsStayInOrder) {
    // 92 and 93 lie around the count that the next test expects in one command. 2000 points of at
    // least 43 characters each need more than twenty commands for PORT1 alone.
    for (int count : {1, 92, 93, 2000}) {
        SCOPED_TRACE(count);
        PathLossPoints cache;
        // A long port name makes 92 points pass 4096 characters.
        const std::string longPort = "PORT_WITH_A_LONG_NAME_2";
        // The long name is inserted first but expected second: the lists follow the order of the
        // port names, where '1' sorts before '_'.
        cache.insert({longPort, Points(count, count)});
        cache.insert({"PORT1", Points(count, 0)});
        const std::vector<std::string> commands = rv5410::LossTable_Commands(cache);
        // The least possible is the reset, one command for each of the three lists, and the
        // enabling command.
        ASSERT_GE(commands.size(), 5u);
        EXPECT_EQ(commands.front(), "LOSSTBL 1;DELLOSSTBL");
        EXPECT_EQ(commands.back(), "EXTLOSSW COMMON");
        for (const std::string& c : commands)
            EXPECT_LE(c.size(), 4095u);

        // The lists in port order, output before input; each closed by ";".
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back(PointText("PORT1", "OUTPUT", 1800.0 + i * 0.125, 1.0 + i * 0.01));
        for (int i = 0; i < count; ++i)
            expected.push_back(PointText(longPort, "OUTPUT", 1800.0 + i * 0.125, 1.0 + i * 0.01));
        for (int i = 0; i < count; ++i)
            expected.push_back(PointText(longPort, "INPUT", 3500.0 + i * 0.125, 2.0 + i * 0.01));
        // The range leaves out the first and the last command, which carry no points and do not
        // start with ';'.
        EXPECT_EQ(PointsOf(commands, 1, commands.size() - 1), expected);
        // A command that a list continues after must not end with ';', so counting the closing
        // ones counts the lists. PORT1 has no analyzer points and adds none.
        int closed = 0;
        for (std::size_t k = 1; k + 1 < commands.size(); ++k)
            closed += commands[k].back() == ';' ? 1 : 0;
        EXPECT_EQ(closed, 3) << "each list's last command ends with its point and ';'";
    }
}

TEST(Rv5410LossTable, FewPointsGoInOneCommandPerList) {
    PathLossPoints cache;
    cache.insert({"PORT1", Points(92, 92)});
    const std::vector<std::string> commands = rv5410::LossTable_Commands(cache);
    // 92 points of PORT1 fit one command each way.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[1].rfind(";LOSSTBLVALIND PORT1,OUTPUT,1800.000MHZ,1.00;", 0), 0u);
    EXPECT_EQ(commands[1].back(), ';');
    EXPECT_EQ(commands[2].rfind(";LOSSTBLVALIND PORT1,INPUT,3500.000MHZ,2.00;", 0), 0u);
}

TEST(Rv5410LossTable, AnEmptyCacheStillResetsAndEnablesTheTable) {
    const std::vector<std::string> commands = rv5410::LossTable_Commands({});
    EXPECT_EQ(commands, (std::vector<std::string>{"LOSSTBL 1;DELLOSSTBL", "EXTLOSSW COMMON"}));
}

}  // namespace
