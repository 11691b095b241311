#pragma once
// SCPI text handling of the tester simulator: a message cut into program
// units, a unit's header and parameters, mnemonics in long or short form, and
// numbers read and written independently of the process's locale.
//
// Rules (see kora_sim/tester.h for the whole protocol):
//  * a message splits at ';' outside quotes ('...' or "..."); empty units (a
//    final ';', ";;") are skipped;
//  * a unit is a header, then white space and the parameters, which split at
//    ',' outside quotes; each parameter is trimmed;
//  * a header may start with ':' (ignored: every header is taken from the
//    root) or '*' (a common command); it ends in '?' for a query; its nodes are
//    separated by ':' and each may end in a numeric suffix ("SEGM12"); a node's
//    mnemonic is letters, with underscores after the first ("NR_MEAS");
//  * a mnemonic written "CONFigure" is matched, without regard to case, by its
//    short form (the leading capitals, "CONF") or its whole long form
//    ("CONFIGURE"), and by nothing in between.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kora::sim::tester {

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
    std::string text;     // the string's content for a quoted one, else raw
};

struct ProgramUnit {
    std::string text;  // the unit as written (trimmed)
    bool common = false;
    bool query = false;
    std::vector<HeaderNode> nodes;
    std::vector<Parameter> parameters;
    int syntaxError = 0;  // 0, or the SCPI error the unit's form gives
};

ProgramUnit ParseProgramUnit(std::string_view unit);

// The short form of a mnemonic written in SCPI notation ("CONFigure" ->
// "CONF", "ENHanced" -> "ENH", "K030" -> "K030").
std::string ShortForm(std::string_view mnemonic);
// The long form, upper case ("CONFigure" -> "CONFIGURE").
std::string LongForm(std::string_view mnemonic);
// True when `word` is `mnemonic`'s short or long form (any case).
bool MnemonicMatches(std::string_view mnemonic, std::string_view word);

std::string ToUpper(std::string_view text);
std::string_view Trim(std::string_view text);

// A decimal number in SCPI form ("1950E+6", "-20.00", "+5", " 1.5e-3");
// nothing for text that is not entirely a finite number.
std::optional<double> ParseNumber(std::string_view text);
// Rounded to `decimals` (three by default), trailing zeros and a bare point
// dropped: 1.2 -> "1.2", -999 -> "-999", 98280000 -> "98280000".
std::string FormatNumber(double value, int decimals = 3);

// "text" with inner double quotes doubled, as a SCPI string answer.
std::string QuoteString(std::string_view text);

}  // namespace kora::sim::tester
