#pragma once
// SCPI text handling of the tester simulator: a message cut into program
// units, a unit's header and parameters, mnemonics in long or short form, and
// numbers read and written independently of the process's locale.
//
// Rules (see kora_sim/tester.h for the whole protocol):
//  * a message splits at ';' outside quotes ('...' or "...") and outside
//    IEEE 488.2 blocks ("#<d><d digits of length><bytes>", "#0<bytes>" to the
//    message's end), whose bytes are never split, trimmed or unquoted; empty
//    units (a final ';', ";;") are skipped;
//  * a unit is a header, then white space and the parameters, which split at
//    ',' outside quotes and blocks; each parameter is trimmed; a parameter
//    that starts with '#' and a digit is a block, and one whose bytes are not
//    exactly as many as its header announces is error -161;
//  * a header may start with ':' (ignored: every header is taken from the
//    root) or '*' (a common command); it ends in '?' for a query; its nodes are
//    separated by ':' and each may end in a numeric suffix ("SEGM12"); a node's
//    mnemonic is letters, with underscores after the first ("NR_MEAS");
//  * a mnemonic written "CONFigure" is matched, without regard to case, by its
//    short form (the leading capitals, "CONF") or its whole long form
//    ("CONFIGURE"), and by nothing in between.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kora::sim::tester {

// How a model's SCPI differs from the plain rules above.
struct ScpiDialect {
    // A header without a leading ':' continues the path of the unit before it
    // in the message ("A:B:C 1;D 2" sets A:B:D), as SCPI has it; otherwise
    // every header is taken from the root. Common commands leave the path.
    bool relativeHeaders = false;
    // Mnemonics with digits inside ("NR5G", "SCS30K") are whole mnemonics; a
    // number at a node's end is still its suffix ("CSET2").
    bool digitsInMnemonics = false;
    // ":SYST:ERR?" writes the error number with its sign ("+0,\"No error\"").
    bool signedErrorNumbers = false;
};

// The units of one message, trimmed, in order.
std::vector<std::string> SplitProgramUnits(std::string_view message);

// Splits at `separator` outside quotes; pieces are trimmed. An empty text gives
// no piece; "a," gives "a" and "".
std::vector<std::string> SplitOutsideQuotes(std::string_view text, char separator);

struct HeaderNode {
    std::string mnemonic;  // upper case, without the suffix
    long suffix = -1;      // -1: none written
};

struct Parameter {
    std::string raw;      // as written, trimmed
    bool quoted = false;  // a '...' or "..." string
    bool block = false;   // an IEEE 488.2 block
    std::string text;     // the string's content for a quoted one, a block's bytes, else raw
};

struct ProgramUnit {
    std::string text;  // the unit as written (trimmed)
    bool common = false;
    bool query = false;
    bool rooted = false;  // written with a leading ':'
    std::vector<HeaderNode> nodes;
    std::vector<Parameter> parameters;
    int syntaxError = 0;  // 0, or the SCPI error the unit's form gives
};

ProgramUnit ParseProgramUnit(std::string_view unit, const ScpiDialect& dialect = {});

// How many bytes the message's last block lacks when the message ends inside
// it (0 when it does not).
std::size_t MissingBlockBytes(std::string_view message);
// The text with each block's bytes shown as "<N bytes>" ("#3120<120 bytes>"),
// for transcripts.
std::string RenderBlocks(std::string_view text);

// The short form of a mnemonic written in SCPI notation ("CONFigure" ->
// "CONF", "ENHanced" -> "ENH", "K030" -> "K030").
std::string ShortForm(std::string_view mnemonic);
// The long form, upper case ("CONFigure" -> "CONFIGURE").
std::string LongForm(std::string_view mnemonic);
// True when `word` is `mnemonic`'s short or long form (any case).
bool MnemonicMatches(std::string_view mnemonic, std::string_view word);

std::string ToUpper(std::string_view text);
std::string_view Trim(std::string_view text);

// True when `piece` stands in `text`, whatever the case; an empty piece
// stands everywhere (the fault rules' patterns).
bool ContainsIgnoringCase(std::string_view text, std::string_view piece);
// A decimal number in SCPI form ("1950E+6", "-20.00", "+5", " 1.5e-3");
// nothing for text that is not entirely a finite number.
std::optional<double> ParseNumber(std::string_view text);
// Rounded to `decimals` (three by default), trailing zeros and a bare point
// dropped: 1.2 -> "1.2", -999 -> "-999", 98280000 -> "98280000".
std::string FormatNumber(double value, int decimals = 3);

// "text" with inner double quotes doubled, as a SCPI string answer.
std::string QuoteString(std::string_view text);

}  // namespace kora::sim::tester
