#pragma once
// Small text helpers of the Falvo programs.

#include <string>
#include <string_view>
#include <vector>

namespace falvo {

// The pieces between separators, empty ones kept ("a::b" at ':' gives "a", "",
// "b"; an empty text gives one empty piece).
std::vector<std::string> SplitKeepingEmpty(std::string_view text, char separator);
// Without the characters of `set` at both ends.
std::string Trim(std::string_view text, std::string_view set = " \t\n\r");
std::string ToUpper(std::string_view text);
// Whether `number` (a decimal number text, not empty) stands in `text` as a
// whole number: not preceded nor followed by another digit. "a_24000" does
// not hold 2400; "b_2400" and "2400_x" do.
bool ContainsWholeNumber(std::string_view text, std::string_view number);

}  // namespace falvo
