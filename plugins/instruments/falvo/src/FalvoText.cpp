/*
 * Small text helpers without state for taking replies and configuration texts apart; each result
 * is a copy that does not depend on the input's lifetime.
 */
#include "FalvoText.h"

#include <cctype>

namespace falvo {

// Empty pieces are kept so that positions stay fixed: "a,,b" gives three pieces. An empty text
// gives one empty piece, so the result is never an empty list.
std::vector<std::string> SplitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string Trim(std::string_view text, std::string_view set) {
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

std::string ToUpper(std::string_view text) {
    std::string upper(text);
    // toupper is defined only for unsigned char values and EOF, hence the cast.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A hit counts only without a digit on either side: 5025 is found in "x_5025" but not in "15025".
// An empty number matches nothing.
bool ContainsWholeNumber(std::string_view text, std::string_view number) {
    if (number.empty())
        return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = text.find(number); at != std::string_view::npos; at = text.find(number, at + 1)) {
        const bool before = at > 0 && digit(text[at - 1]);
        const std::size_t end = at + number.size();
        const bool after = end < text.size() && digit(text[end]);
        if (!before && !after)
            return true;
    }
    return false;
}

}  // namespace falvo
