#pragma once
// Text rules of the algorithm library's attribute parsers: list splitting, the
// decimal number form, and the bounded messages of refused values; and the
// fixed-point texts of values that the library and its reports write.

#include <cstdint>
#include <string>
#include <vector>

namespace kora::algorithm {

// The non-empty pieces of a text between separators, in order ("A,,B," gives
// "A" and "B"). A null text or an empty separator gives the text as one piece
// when it is not empty.
std::vector<std::string> SplitString(const char* text, const char* separator);

// The decimal integer a text starts with: leading blanks, an optional sign,
// digits; trailing characters ignored; saturating at the int64 range. No digits
// gives 0 and hasDigits false. Unlike the host's integer rule, "0x" is not
// hexadecimal: "0x10" is 0.
std::int64_t LeadingDecimal(const char* text, bool* hasDigits = nullptr);

// The number form of the own parsers: true with the number when the text
// starts with a decimal integer (as LeadingDecimal reads it) that fits a
// signed 32-bit value; false when no digits start it or it does not fit, and
// the parser goes on with its text form.
bool NumberForm(const char* text, std::int32_t& number);

// The message of a refused value: prefix, the value, suffix, at most 79
// characters (a buffer of 80 with its terminator). A value too long is cut, on
// a UTF-8 character boundary, so that the fixed parts stay whole.
std::string Format_ExceptionText(const char* prefix, const char* value, const char* suffix);

// Throws KORA_Exception (code 0) with that message.
[[noreturn]] void RefuseValue(const char* prefix, const char* value, const char* suffix);

// "%0.*f" of a value with that many decimals (the reports also declare it).
std::string FixedText(double value, int decimals);

}  // namespace kora::algorithm
