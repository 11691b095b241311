#pragma once
// Texts of the instrument plug-ins: walking through a tester's answer piece by
// piece, reading the numbers in it, and formatting the messages that a
// plug-in's model table holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kora::instrument {

// Walks through one text in sequence. Each Next skips any of the delimiters it
// is given, returns the run of characters up to the next delimiter and passes
// over that one delimiter; at the end of the text it returns nothing. The
// position carries over from call to call and the delimiters may change:
// "Rohde&Schwarz,CMW,100123,3.7.171" gives "Rohde&Schwarz", "CMW" and "100123"
// with ",", then "3", "7" and "171" with " .".
class TextPieces {
  public:
    explicit TextPieces(std::string_view text) : m_Text(text) {}
    std::optional<std::string_view> Next(std::string_view delimiters);

  private:
    std::string_view m_Text;
    std::size_t m_Position = 0;
};

// The pieces of a text between occurrences of a separator, in order; empty
// pieces are left out (two separators in a row or one at the end add none, an
// empty text gives none). An empty separator gives the whole text as one piece.
std::vector<std::string> String_Split(const std::string& text, const std::string& separator);

// The decimal integer of the leading digits of a text (no sign, no blanks);
// 0 when it starts with none; values beyond the 32-bit range stop at its top.
std::int32_t LeadingDigits(std::string_view text);

// The printf conversions of a format in order, "%%" left out: "Error [%s], %s
// %d" gives "ssd". Model tables check their message formats with it, so that
// a format taken from a table is passed the arguments it names. The letters
// are kept in a fixed array (not a std::string, which not every compiler can
// use in a constant expression); a format of more conversions than it holds
// gives "?" past the last one kept, which no expected list matches.
struct FormatConversionList {
    static constexpr std::size_t kCapacity = 32;
    char letters[kCapacity] = {};
    std::size_t size = 0;

    constexpr std::string_view view() const { return std::string_view(letters, size); }
    constexpr bool empty() const { return size == 0; }
    friend constexpr bool operator==(const FormatConversionList& list, std::string_view text) {
        return list.view() == text;
    }
};

constexpr FormatConversionList FormatConversions(std::string_view format) {
    FormatConversionList conversions;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        while (i < format.size() &&
               std::string_view("-+ #0123456789.lhzjt").find(format[i]) != std::string_view::npos)
            ++i;
        if (i < format.size() && format[i] != '%') {
            if (conversions.size < FormatConversionList::kCapacity) {
                conversions.letters[conversions.size++] = format[i];
            } else {
                conversions.letters[FormatConversionList::kCapacity - 1] = '?';
            }
        }
    }
    return conversions;
}

// A message of a model table, formatted (the arguments must be the ones its
// conversions name; see FormatConversions).
std::string FormatTableText(const char* format, ...);

// A text formatted from a literal format (its arguments checked by the
// compiler), of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kora::instrument
