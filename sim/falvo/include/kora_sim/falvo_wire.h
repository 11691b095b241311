#pragma once
// The Falvo simulator's own reading of the wire: where a message ends, how a
// message splits into sub-commands, definite-length blocks, headers, and the
// escaped texts of transcripts and command-line options. (The station's
// client reads the same wire with code of its own, so each checks the other.)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kora::sim::falvo {

// What stands at a '#' of a text: no block (a plain character), the start of
// a block that the text does not hold whole yet, or a whole block of
// `length` bytes, header included.
enum class BlockScan { Plain, Incomplete, Complete };
BlockScan ScanBlock(std::string_view text, std::size_t hashPosition, std::size_t& length);

// Finds the line feed that ends the first message of a buffer that grows
// between calls, resuming where the previous call stopped (so a message that
// arrives in many pieces is scanned once). Reset after taking a message out.
class MessageScanner {
  public:
    // The position of the ending line feed, or npos while more bytes are needed.
    std::size_t FindEnd(std::string_view buffer);
    void Reset() { m_Position = 0; }

  private:
    std::size_t m_Position = 0;
};

// The sub-commands of a message, split at ';' outside quotes and blocks, each
// without surrounding spaces, tabs, carriage returns and line feeds; empty
// ones are kept.
std::vector<std::string_view> SplitProgram(std::string_view message);

// The payload of the block that `text` starts with (after spaces), or nullopt
// when it starts with no whole block.
std::optional<std::string_view> BlockPayload(std::string_view text);
// "#<digits of the length><length><payload>"; "#0" for an empty payload is not
// used: an empty payload is "#10".
std::string WrapBlock(std::string_view payload);

struct Header {
    bool valid = false;
    bool query = false;
    std::string upper;       // as written, upper case, without a leading ':'
    std::string normalized;  // upper case, numeric node suffixes removed ("TOK5:REQ?" -> "TOK:REQ?")
    std::vector<std::optional<std::uint32_t>> suffixes;  // per node
};
Header ParseHeader(std::string_view header);

// A sub-command split into its header and its arguments (trimmed).
void SplitCommand(std::string_view command, std::string_view& header, std::string_view& arguments);
// The text of a quoted argument ('...' or "..."), else the argument itself.
std::string Unquote(std::string_view text);
// The comma-separated fields of an argument list, trimmed (commas inside
// quotes do not split).
std::vector<std::string> SplitArguments(std::string_view arguments);
// A decimal number as SCPI writes it (sign, digits, point, exponent), with an
// optional unit HZ, KHZ, MHZ or GHZ (any case); nullopt for anything else.
std::optional<double> ParseNumber(std::string_view text);
// A number written with `decimals` decimals and a '.', whatever the locale.
std::string FormatFixed(double value, int decimals);

// \\, \n, \r, \t, and \xHH for other bytes below 0x20 and from 0x7f.
std::string EscapeText(std::string_view text);
// The inverse, also accepting \" and \'; false for a broken escape.
bool UnescapeText(std::string_view text, std::string& out);

bool ContainsNoCase(std::string_view text, std::string_view part);
std::string ToUpper(std::string_view text);

}  // namespace kora::sim::falvo
