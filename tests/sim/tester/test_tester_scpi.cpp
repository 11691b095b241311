// The simulator's SCPI text rules: units, headers, parameters, mnemonic
// forms, numbers, and the command table's matching.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kora_sim/tester/command_table.h"
#include "kora_sim/tester/errors.h"
#include "kora_sim/tester/scpi.h"
#include "kora_test/decimal_comma_locale.h"

namespace {

using namespace kora::sim::tester;

// SplitProgramUnits returns trimmed units and drops empty ones, so " ;; A ; " gives just "A" and
// an empty message gives an empty list. A quote of either kind hides semicolons and the other kind
// of quote: in the third case the apostrophe inside the double quotes opens no string of its own.
TEST(TesterScpi, MessagesSplitAtSemicolonsOutsideQuotes) {
    struct Case {
        const char* message;
        std::vector<std::string> units;
    } cases[] = {
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", {"*RST", "*CLS", "*OPC?", ":SYST:ERR?"}},
        {":TRIG:NRS:MEAS:MEV:SOUR 'IF Power;x';*OPC?", {":TRIG:NRS:MEAS:MEV:SOUR 'IF Power;x'", "*OPC?"}},
        {"A \"x;'y\";B 'p\";q'", {"A \"x;'y\"", "B 'p\";q'"}},
        {" ;; A ; ", {"A"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitProgramUnits(c.message), c.units) << c.message;
}

TEST(TesterScpi, UnitsGiveHeaderNodesSuffixesAndParameters) {
    const ProgramUnit query = ParseProgramUnit("SYST:BASE:OPT:LIST? SWOP,VAL");
    EXPECT_TRUE(query.query);
    EXPECT_FALSE(query.common);
    ASSERT_EQ(query.nodes.size(), 4u);
    EXPECT_EQ(query.nodes[3].mnemonic, "LIST");
    ASSERT_EQ(query.parameters.size(), 2u);
    EXPECT_EQ(query.parameters[1].raw, "VAL");

    // Lower-case headers come back in upper case, and the leading colon adds no node: conf is node
    // 0, segm12 is node 5 and set is node 6. Trailing digits are split off as the suffix, and -1
    // means that none was written, which keeps it apart from a written 0.
    const ProgramUnit segment = ParseProgramUnit(":conf:nrs:meas:mev:list:segm12:set 10,  -5.00 ,FDD");
    EXPECT_FALSE(segment.query);
    EXPECT_EQ(segment.nodes[5].mnemonic, "SEGM");
    EXPECT_EQ(segment.nodes[5].suffix, 12);
    EXPECT_EQ(segment.nodes[6].suffix, -1);
    ASSERT_EQ(segment.parameters.size(), 3u);
    EXPECT_EQ(segment.parameters[1].raw, "-5.00");

    // Commas inside quotes do not separate parameters, and a doubled quote stands for one, so
    // 'it''s' reads as it's. The unquoted content is in text, while raw is checked above for plain
    // parameters.
    const ProgramUnit strings = ParseProgramUnit(":X 'NR Sub-6 GHz1: Multi Evaluation', 'it''s',\"a,b\"");
    ASSERT_EQ(strings.parameters.size(), 3u);
    EXPECT_TRUE(strings.parameters[0].quoted);
    EXPECT_EQ(strings.parameters[0].text, "NR Sub-6 GHz1: Multi Evaluation");
    EXPECT_EQ(strings.parameters[1].text, "it's");
    EXPECT_EQ(strings.parameters[2].text, "a,b");

    // The star sets the common flag and is not kept in the mnemonic.
    const ProgramUnit common = ParseProgramUnit("*OPC?");
    EXPECT_TRUE(common.common);
    EXPECT_TRUE(common.query);
    EXPECT_EQ(common.nodes[0].mnemonic, "OPC");

    // Underscores after a mnemonic's first letter.
    const ProgramUnit underscored = ParseProgramUnit("NR_TXMEASRESULT? 0,101;");
    EXPECT_EQ(underscored.syntaxError, 0);
    EXPECT_EQ(underscored.nodes[0].mnemonic, "NR_TXMEASRESULT");
    // Digits at the very end are a suffix even when an underscore comes earlier in the name.
    EXPECT_EQ(ParseProgramUnit("BANDCAL_TEMP2 1").nodes[0].suffix, 2);

    // A trailing comma counts as a separator with an empty parameter after it; it is not dropped
    // silently.
    const ProgramUnit trailing = ParseProgramUnit("A 1,");
    ASSERT_EQ(trailing.parameters.size(), 2u);
    EXPECT_EQ(trailing.parameters[1].raw, "");
}

TEST(TesterScpi, MalformedUnitsAreSyntaxErrors) {
    // Without a dialect, digits may stand only at the end of a mnemonic, so SEGM1X and A1_B fail,
    // and an underscore may not come first, so _A fails. The other cases cover empty nodes, a
    // misplaced question mark, a star after the first position and a string left open.
    for (const char* unit : {"CONF::X", ":", "?", "A?B", "12:X", "*A:B", "X 'open", "SEGM1X", ":A:", "_A", "A1_B"})
        EXPECT_EQ(ParseProgramUnit(unit).syntaxError, kSyntaxError) << unit;
    // The syntaxError field holds an error code, not a flag: a well-formed suffix that is too
    // large gets a code of its own.
    EXPECT_EQ(ParseProgramUnit("SEGM1234567:X").syntaxError, kSuffixOutOfRange);
}

// The leading capitals and digits of a pattern are its short form and the whole word is its long
// form; case in the received word is ignored. CONFigure therefore takes CONF and CONFIGURE but not
// CONFIG. K030 has no lower-case letters, so both forms are the same and K03 is refused.
TEST(TesterScpi, MnemonicsMatchTheirShortOrLongFormOnly) {
    struct Case {
        const char* mnemonic;
        const char* word;
        bool matches;
    } cases[] = {
        {"CONFigure", "CONF", true},    {"CONFigure", "configure", true}, {"CONFigure", "Conf", true},
        {"CONFigure", "CONFIG", false}, {"CONFigure", "CON", false},      {"USAGe", "USAGe", true},
        {"ENHanced", "ENH", true},      {"ENHanced", "ENHanced", true},   {"PUSCh", "PUSC", true},
        {"PUSCh", "PUSCH", true},       {"K030", "k030", true},           {"K030", "K03", false},
        {"DTIMe", "DTime", true},       {"SINGleshot", "SING", true},     {"SINGleshot", "SINGLE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MnemonicMatches(c.mnemonic, c.word), c.matches) << c.mnemonic << " / " << c.word;
}

TEST(TesterScpi, NumbersReadAndWriteTheSameInEveryLocale) {
    // Held until the end of the test, so that both the parsing and the formatting checks run while
    // it is in place.
    kora_test::DecimalCommaLocale comma;
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1950E+6", 1950e6}, {" 1760.00e+6", 1760e6},
        {"+5", 5},           {"-20.00", -20},
        {"500E-6", 500e-6},  {"10e-3", 0.01},
        {".5", 0.5},         {"abc", {}},
        {"1.0.0", {}},       {"inf", {}},
        {"nan", {}},         {"", {}},
        {"1,5", {}},         {"'5'", {}},
    };
    for (const Case& c : cases) {
        const std::optional<double> value = ParseNumber(c.text);
        // This must be an ASSERT: it leaves the test on a mismatch, so the dereference of c.value
        // below never meets an empty optional.
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value) << c.text;
        }
    }
    // Three decimals are the default, with trailing zeros dropped: 0.0125 gives 0.013 and 1.2
    // stays 1.2. A value that rounds to zero loses its minus sign, as -0.0001 shows.
    EXPECT_EQ(FormatNumber(1.2), "1.2");
    EXPECT_EQ(FormatNumber(-999), "-999");
    EXPECT_EQ(FormatNumber(98280000), "98280000");
    EXPECT_EQ(FormatNumber(-46.5), "-46.5");
    EXPECT_EQ(FormatNumber(-0.0001), "0");
    EXPECT_EQ(FormatNumber(0.0125), "0.013");
    // The second argument sets the number of decimals: 35.2 / 1950 is about 0.01805, which gives
    // 0.0181 at four places.
    EXPECT_EQ(FormatNumber(35.2 / 1950, 4), "0.0181");
    EXPECT_EQ(FormatNumber(-41.3, 4), "-41.3");
}

// IEEE 488.2 blocks: their bytes are never split, trimmed or unquoted; a
// block that disagrees with its header is -161.
TEST(TesterScpi, BlocksStayWholeInMessagesAndParameters) {
    // In #19 the 1 says that one length digit follows, and the 9 is the byte count: eight
    // characters from the literal plus the NUL. The NUL is appended separately because building a
    // string from a literal stops at the first NUL.
    const std::string block = std::string("#19a;b'\n;c ") + '\0';
    const std::vector<std::string> units = SplitProgramUnits("MEM:DATA 'f'," + block + ";*OPC?");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0], "MEM:DATA 'f'," + block);
    const ProgramUnit unit = ParseProgramUnit(units[0]);
    ASSERT_EQ(unit.syntaxError, 0);
    ASSERT_EQ(unit.parameters.size(), 2u);
    EXPECT_TRUE(unit.parameters[1].block);
    EXPECT_EQ(unit.parameters[1].text, block.substr(3));
    EXPECT_EQ(ParseProgramUnit("X #12 \n").parameters[0].text, " \n");  // white space of the bytes stays
    // A length digit of 0 gives no count, so the block runs to the end of the message.
    EXPECT_EQ(ParseProgramUnit("X #0to the end").parameters[0].text, "to the end");
    // In turn: four bytes where five are promised, a sixth byte after the block that is no
    // separator, and a header whose three length digits are absent.
    for (const char* bad : {"X #15abcd", "X #15abcdef", "X #3"})
        EXPECT_EQ(ParseProgramUnit(bad).syntaxError, kInvalidBlockData) << bad;
    EXPECT_EQ(ParseProgramUnit("X #9").syntaxError, kInvalidBlockData);

    // A message that ends inside a block lacks its last bytes.
    EXPECT_EQ(MissingBlockBytes("MEM:DATA 'x',#15abcd"), 1u);
    EXPECT_EQ(MissingBlockBytes("MEM:DATA 'x',#15abcde"), 0u);
    EXPECT_EQ(MissingBlockBytes("MEM:DATA '#15',1"), 0u);  // quoted
    // The header #15 stays and the bytes become a count, semicolon included; a hash inside quotes
    // is left as text.
    EXPECT_EQ(RenderBlocks("A #15ab;de;B '#12xy'"), "A #15<5 bytes>;B '#12xy'");
}

TEST(TesterScpi, ADialectTakesDigitsInsideMnemonics) {
    const char* header = "LSEQ:NR5G:EVM:CCAR0:RGR:SCS30k ON";
    // NR5G has a letter after its digit, which the default rules refuse.
    EXPECT_EQ(ParseProgramUnit(header).syntaxError, kSyntaxError);
    ScpiDialect dialect;
    dialect.digitsInMnemonics = true;
    const ProgramUnit unit = ParseProgramUnit(header, dialect);
    ASSERT_EQ(unit.syntaxError, 0);
    ASSERT_EQ(unit.nodes.size(), 6u);
    EXPECT_EQ(unit.nodes[1].mnemonic, "NR5G");
    EXPECT_EQ(unit.nodes[1].suffix, -1);
    EXPECT_EQ(unit.nodes[3].mnemonic, "CCAR");  // a number at the end is still a suffix
    EXPECT_EQ(unit.nodes[3].suffix, 0);
    EXPECT_EQ(unit.nodes[5].mnemonic, "SCS30K");
    // The rooted flag records whether the header began with a colon.
    EXPECT_TRUE(ParseProgramUnit(":LSEQ:X", dialect).rooted);
    EXPECT_FALSE(ParseProgramUnit("LSEQ:X", dialect).rooted);
    // The dialect admits digits, not other characters: the hyphen still fails.
    EXPECT_EQ(ParseProgramUnit("NR5-G", dialect).syntaxError, kSyntaxError);
}

TEST(TesterCommandTable, HeadersMatchPatternsNodeByNode) {
    CommandTable table;
    int hits = 0;
    table.Add("CONFigure:NRSub:MEASurement:MEValuation:LIST:SEGMent#:SETup",
              [&](CommandContext&) { ++hits; });
    table.Add("CONFigure:NRSub:MEASurement:MEValuation:LIST", [](CommandContext&) {});
    table.Add("FETCh:NRSub:MEASurement:MEValuation:STATe:ALL?", [](CommandContext&) {});
    std::vector<long> suffixes;
    // Find matches short and long forms in any case and puts the number found at each # of the
    // pattern into suffixes, here 7 from segment7.
    EXPECT_NE(table.Find(ParseProgramUnit(":configure:nrsub:meas:MEValuation:list:segment7:set 1"), suffixes),
              nullptr);
    EXPECT_EQ(suffixes, std::vector<long>{7});
    // A suffix where the pattern has none, none where it has one, an
    // in-between form, a query of a setting, a setting of a query.
    for (const char* unit :
         {"CONF:NRS:MEAS:MEV:LIST3", "CONF:NRS:MEAS:MEV:LIST:SEGM:SET", "CONFIG:NRS:MEAS:MEV:LIST",
          "CONF:NRS:MEAS:MEV:LIST?", "FETC:NRS:MEAS:MEV:STAT:ALL", "CONF:NRS:MEAS:MEV"})
        EXPECT_EQ(table.Find(ParseProgramUnit(unit), suffixes), nullptr) << unit;
    EXPECT_TRUE(table.Contains("CONF:NRS:MEAS:MEV:LIST"));
    EXPECT_FALSE(table.Contains("CONF:NRS:MEAS:MEV:LIST?"));
}

TEST(TesterCommandTable, ClashingFormsAndRepeatedPatternsAreRefused) {
    CommandTable table;
    table.Add("ABCd", [](CommandContext&) {});
    // ABCD:X has ABCD as its short form, while ABCd already claims ABCD as its long form, so one
    // word would stand for two different mnemonics. Add refuses this when the table is built.
    EXPECT_THROW(table.Add("ABCD:X", [](CommandContext&) {}), std::logic_error);  // ABCD is ABCd's long form
    EXPECT_THROW(table.Add("ABC", [](CommandContext&) {}), std::logic_error);     // the same header again
    table.Add("SEGMent#:X", [](CommandContext&) {});
    table.Add("SEGMents:X", [](CommandContext&) {});  // same short form, other long form: no clash
}

}  // namespace
