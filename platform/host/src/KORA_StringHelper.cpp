/*
 * Converts attribute texts to numbers, booleans and bounded C strings under two sets of rules. The
 * lenient functions read as much of a number as the text starts with and ignore the rest. The
 * strict ones trim the blanks, need the whole remaining text to fit, and throw a KORA_Exception
 * naming the attribute when it does not. The overloads that take a KORA_AttributeTarget check the
 * field's presence and size first, convert strictly next and write through the untyped pointer
 * last, so a refused value leaves the field as it was.
 */
#include "KORA_StringHelper.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "KORA_Exception.h"

namespace {

// Lets a null text take the same path as an empty one, so the scanners below can dereference it
// without a check of their own.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The terminating null is no blank, so the scan ends there at the latest; the text must be
// null-terminated.
const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) {
        ++p;
    }
    return p;
}

// Gives 0 to 15, or -1 for any other character. Callers also compare the result with their base,
// so 'a' (10) ends a decimal number.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The integer rule: blanks, sign, optional 0x, digits; saturates to int64.
int64_t ParseLeadingInteger(const char* text, bool* hasDigits) {
    const char* p = SkipBlanks(OrEmpty(text));
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    unsigned base = 10;
    bool digits = false;
    // p[1] is read only once p[0] is known to be '0', so at worst it is the terminating null.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        digits = true;  // the 0 of the prefix is a digit: "0x" alone is 0
        p += 2;
    }
    // The magnitude is kept up to 2^63 (the magnitude of INT64_MIN).
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1u;
    uint64_t magnitude = 0;
    bool saturated = false;
    for (;; ++p) {
        const int d = HexValue(*p);
        if (d < 0 || static_cast<unsigned>(d) >= base) {
            break;
        }
        digits = true;
        if (!saturated) {
            // Tests before multiplying, so the product cannot wrap. With magnitude
            // 922337203685477580 in base 10, a digit 8 passes and gives exactly 2^63, while a
            // digit 9 lowers the quotient to 922337203685477579 and saturates.
            if (magnitude > (kLimit - static_cast<unsigned>(d)) / base) {
                saturated = true;
                magnitude = kLimit;
            } else {
                magnitude = magnitude * base + static_cast<unsigned>(d);
            }
        }
    }
    if (hasDigits != nullptr) {
        *hasDigits = digits;
    }
    if (negative) {
        // 2^63 does not fit a positive int64, so the minimum is returned directly instead of being
        // made by negation.
        if (magnitude >= kLimit) {
            return std::numeric_limits<int64_t>::min();
        }
        return -static_cast<int64_t>(magnitude);
    }
    if (magnitude >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    return static_cast<int64_t>(magnitude);
}

// Created on the first call and kept for the life of the process. It is null if newlocale fails,
// and the caller then falls back to strtod, which follows the process locale.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The double rule: blanks, then the longest decimal floating-point prefix in
// the C locale. `found` tells whether any number was read.
double ParseLeadingDouble(const char* text, bool* found) {
    const char* p = SkipBlanks(OrEmpty(text));
    // q looks past the sign for a 0x prefix; p stays on the sign because the conversions below
    // must still see it.
    const char* q = p;
    if (*q == '+' || *q == '-') {
        ++q;
    }
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
        // Hexadecimal is no decimal number: only the leading 0 counts.
        if (found != nullptr) {
            *found = true;
        }
        return *p == '-' ? -0.0 : 0.0;
    }
    // The common case through std::from_chars (locale-free and quick); a sign
    // it does not take, or a value out of range, through strtod in the C
    // locale, which gives the overflow and underflow results.
    if (*p != '+') {
        double value = 0.0;
        const std::from_chars_result read = std::from_chars(p, p + std::strlen(p), value);
        // Success does not mean that the whole text was used: "12.5abc" gives 12.5, and "12,5"
        // gives 12.
        if (read.ec == std::errc()) {
            if (found != nullptr) {
                *found = true;
            }
            return value;
        }
        // Only a text without a number ends here. A value out of range, such as "1e999", goes on
        // to strtod, which returns infinity for it.
        if (read.ec == std::errc::invalid_argument) {
            if (found != nullptr) {
                *found = false;
            }
            return 0.0;
        }
    }
    char* end = nullptr;
    const locale_t c = CLocale();
    const double value = c != static_cast<locale_t>(nullptr) ? strtod_l(p, &end, c) : strtod(p, &end);
    // strtod leaves end at p when it converts nothing, as for "+" or "+-5".
    const bool any = end != p;
    if (found != nullptr) {
        *found = any;
    }
    return any ? value : 0.0;
}

// Only the text is folded to upper case, so the word must be given in capitals. The folding covers
// ASCII letters alone and does not depend on the locale.
bool EqualsIgnoreCase(const char* begin, size_t length, const char* word) {
    if (strlen(word) != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        char c = begin[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

// ---- Station values, read whole ------------------------------------------

// The text without the blanks around it.
struct Trimmed {
    // Points into the caller's text, so it is valid only as long as that text, and it is not
    // null-terminated: readers must stop at length.
    const char* begin;
    size_t length;
};
// A text of blanks alone ends with length 0; the length test comes first in both loops, so nothing
// outside the range is read.
Trimmed Trim(const char* begin, size_t length) {
    while (length > 0 && IsBlank(*begin)) {
        ++begin;
        --length;
    }
    while (length > 0 && IsBlank(begin[length - 1])) {
        --length;
    }
    return {begin, length};
}
Trimmed Trim(const char* value) {
    const char* text = OrEmpty(value);
    return Trim(text, strlen(text));
}

// The value as a refusal shows it: at most 48 bytes, control characters as '?'.
std::string Shown(const char* value) {
    constexpr size_t kShown = 48;
    const char* text = OrEmpty(value);
    const size_t length = strlen(text);
    std::string shown(text, length < kShown ? length : kShown);
    for (char& c : shown) {
        // The cast keeps bytes from 0x80 up out of the control range, where a signed char would be
        // negative and turn into '?'.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    // The dots come on top of the 48 bytes, so a cut value takes 51.
    if (length > kShown) {
        shown += "...";
    }
    return shown;
}

[[noreturn]] void Refuse(const char* name, const char* value, const std::string& expected) {
    // For the name "Count", the value "7x" and a range of 0 to 255 the message is "Invalid Count
    // (7x): a whole number from 0 to 255 expected".
    throw KORA_Exception("Invalid " + std::string(name != nullptr ? name : "attribute") + " (" +
                             Shown(value) + "): " + expected + " expected",
                         0);
}

// A whole integer: sign, decimal digits or 0x and hexadecimal digits, nothing
// else. False for any other text and for a magnitude beyond the int64 range.
bool WholeInteger(const char* begin, size_t length, int64_t& out) {
    const char* p = begin;
    const char* const end = begin + length;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    unsigned base = 10;
    // The prefix counts only when something follows it. A lone "0x" is read as decimal and fails
    // at the 'x', whereas ParseLeadingInteger takes it as 0.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Refuses an empty text and a sign without digits.
    if (p == end) {
        return false;
    }
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1u;
    uint64_t magnitude = 0;
    for (; p != end; ++p) {
        const int d = HexValue(*p);
        if (d < 0 || static_cast<unsigned>(d) >= base) {
            return false;
        }
        // The same bound as in ParseLeadingInteger, but going beyond it is a refusal here, not a
        // saturation.
        if (magnitude > (kLimit - static_cast<unsigned>(d)) / base) {
            return false;
        }
        magnitude = magnitude * base + static_cast<unsigned>(d);
    }
    if (negative) {
        out = magnitude == kLimit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
        return true;
    }
    // A magnitude of 2^63 fits only with a minus sign. On this and every other false return, out
    // keeps its earlier value.
    if (magnitude == kLimit) {
        return false;
    }
    out = static_cast<int64_t>(magnitude);
    return true;
}

std::string RangeText(int64_t low, int64_t high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Both limits belong to the range. The refusal shows the value as it was given, before trimming.
int64_t StrictInteger(const char* name, const char* value, int64_t low, int64_t high) {
    const Trimmed t = Trim(value);
    int64_t number = 0;
    if (!WholeInteger(t.begin, t.length, number) || number < low || number > high) {
        Refuse(name, value, RangeText(low, high));
    }
    return number;
}

// The limits of T are the accepted range, so the cast loses nothing. T's limits must fit int64:
// the maximum of a 64-bit unsigned type would turn into -1 and leave no value to accept.
template <typename T>
T StrictIntegerOf(const char* name, const char* value) {
    return static_cast<T>(StrictInteger(name, value, static_cast<int64_t>(std::numeric_limits<T>::min()),
                                        static_cast<int64_t>(std::numeric_limits<T>::max())));
}

std::string Describe(const char* converter, size_t have, size_t want) {
    return std::string(converter) + ": attribute field has " + std::to_string(have) + " bytes, expected " +
           std::to_string(want);
}

// The field is an untyped pointer, so its size is the only check against writing past it. Types of
// equal size, such as int32_t and uint32_t, cannot be told apart here.
template <typename T>
void CheckField(const char* converter, const KORA_AttributeTarget& target) {
    if (target.field == nullptr) {
        throw KORA_Exception(std::string(converter) + ": attribute row without a field", 0);
    }
    if (target.fieldSize != sizeof(T)) {
        throw KORA_Exception(Describe(converter, target.fieldSize, sizeof(T)), 0);
    }
}

// Copies bytes, so the field needs no particular alignment. CheckField<T> must have passed before,
// because sizeof(T) bytes are written unconditionally.
template <typename T>
void Store(void* field, T value) {
    memcpy(field, &value, sizeof(T));
}

template <typename T>
void WriteInteger(const char* converter, const char* value, const KORA_AttributeTarget& target) {
    CheckField<T>(converter, target);
    Store<T>(target.field, StrictIntegerOf<T>(target.name, value));
}

}  // namespace

// True means equal, unlike the 0 of strcmp; null equals both null and the empty text.
bool KORA_StringHelper::StrCmp(const char* a, const char* b) {
    return strcmp(OrEmpty(a), OrEmpty(b)) == 0;
}

bool KORA_StringHelper::StrCmp(const std::string& a, const std::string& b) {
    return a == b;
}

// A text that is none of the three words is judged by its leading integer: "2 pieces" is true,
// while "false", "maybe" and an empty text have no digits and give false.
bool KORA_StringHelper::AtoBoolean(const char* value) {
    const char* begin = SkipBlanks(OrEmpty(value));
    size_t length = strlen(begin);
    while (length > 0 && IsBlank(begin[length - 1])) {
        --length;
    }
    if (EqualsIgnoreCase(begin, length, "TRUE") || EqualsIgnoreCase(begin, length, "YES") ||
        EqualsIgnoreCase(begin, length, "ON")) {
        return true;
    }
    return ParseLeadingInteger(begin, nullptr) != 0;
}

double KORA_StringHelper::AtoF_double(const char* value) {
    return ParseLeadingDouble(value, nullptr);
}

// Keeps the low 32 bits of the int64 result: "-1" gives 4294967295 and "4294967296" gives 0.
unsigned int KORA_StringHelper::AtoI_unsigned(const char* value) {
    return static_cast<unsigned int>(static_cast<uint32_t>(ParseLeadingInteger(value, nullptr)));
}

// Wraps in the same way: "2147483648" gives -2147483648, and a text saturated at the int64 maximum
// gives -1.
int KORA_StringHelper::AtoI_int(const char* value) {
    return static_cast<int>(static_cast<int32_t>(ParseLeadingInteger(value, nullptr)));
}

int64_t KORA_StringHelper::LeadingInteger(const char* value, bool* hasDigits) {
    return ParseLeadingInteger(value, hasDigits);
}

// Unlike the lenient AtoBoolean, an empty or unknown text throws instead of counting as false. Any
// whole number other than 0 is true, so "2" and "-1" are.
bool KORA_StringHelper::ReadBoolean(const char* name, const char* value) {
    const Trimmed t = Trim(value);
    for (const char* word : {"TRUE", "YES", "ON"}) {
        if (EqualsIgnoreCase(t.begin, t.length, word)) {
            return true;
        }
    }
    for (const char* word : {"FALSE", "NO", "OFF"}) {
        if (EqualsIgnoreCase(t.begin, t.length, word)) {
            return false;
        }
    }
    int64_t number = 0;
    if (!WholeInteger(t.begin, t.length, number)) {
        Refuse(name, value, "TRUE/FALSE, YES/NO, ON/OFF or a whole number");
    }
    return number != 0;
}

double KORA_StringHelper::ReadDouble(const char* name, const char* value) {
    const Trimmed t = Trim(value);
    const char* p = t.begin;
    const char* const end = t.begin + t.length;
    // from_chars takes a minus but no plus; it reads neither blanks nor a
    // hexadecimal form, and never the process locale.
    if (p != end && *p == '+' && end - p > 1 && p[1] != '-') {
        ++p;
    }
    double number = 0.0;
    const std::from_chars_result read = std::from_chars(p, end, number, std::chars_format::general);
    // The end test refuses "1.5x" and also "0x10", where reading stops after the 0. from_chars
    // accepts "inf" and "nan", so those need the isfinite test.
    if (t.length == 0 || read.ec != std::errc() || read.ptr != end || !std::isfinite(number)) {
        Refuse(name, value, "a finite number with '.' as decimal point");
    }
    return number;
}

int64_t KORA_StringHelper::ReadInteger(const char* name, const char* value, int64_t low, int64_t high) {
    return StrictInteger(name, value, low, high);
}

uint32_t KORA_StringHelper::ReadUnsigned(const char* name, const char* value) {
    return StrictIntegerOf<uint32_t>(name, value);
}

// size is the whole buffer, terminator included: with size 4, "KORA" becomes "KOR". The copy is
// cut silently, and memmove allows source and destination to overlap.
void KORA_StringHelper::StrCpy(char* destination, const char* source, size_t size) {
    if (destination == nullptr || size == 0) {
        return;
    }
    const char* s = OrEmpty(source);
    const size_t n = strnlen(s, size - 1);
    memmove(destination, s, n);
    destination[n] = '\0';
}

// count brings in the capacity of values and takes out the number of entries written. A null text
// is false; a capacity of 0 or less is true with count 0, and values may then be null.
bool KORA_StringHelper::StringToArrayDouble(const char* text, double* values, int& count) {
    const int capacity = count;
    count = 0;
    if (text == nullptr) {
        return false;
    }
    if (capacity <= 0) {
        return true;
    }
    if (values == nullptr) {
        return false;
    }
    const char* piece = text;
    for (;;) {
        if (count == capacity) {
            break;  // further pieces are ignored
        }
        const char* comma = strchr(piece, ',');
        // A number never holds a comma, so the parse cannot run into the next piece.
        bool found = false;
        const double value = ParseLeadingDouble(piece, &found);
        // A piece without a number still takes its place, so positions stay aligned: "1,,x" gives
        // 1, -999 and -999, and an empty text gives one entry of -999.
        values[count++] = found ? value : -999.0;
        if (comma == nullptr) {
            break;
        }
        piece = comma + 1;
    }
    return true;
}

void KORA_StringHelper::AtoBoolean(const char* value, const KORA_AttributeTarget& target) {
    CheckField<bool>("AtoBoolean", target);
    Store<bool>(target.field, ReadBoolean(target.name, value));
}

void KORA_StringHelper::AtoF_double(const char* value, const KORA_AttributeTarget& target) {
    CheckField<double>("AtoF_double", target);
    Store<double>(target.field, ReadDouble(target.name, value));
}

void KORA_StringHelper::AtoI_int(const char* value, const KORA_AttributeTarget& target) {
    WriteInteger<int32_t>("AtoI_int", value, target);
}

void KORA_StringHelper::AtoI_short(const char* value, const KORA_AttributeTarget& target) {
    WriteInteger<int16_t>("AtoI_short", value, target);
}

void KORA_StringHelper::AtoI_uchar(const char* value, const KORA_AttributeTarget& target) {
    WriteInteger<uint8_t>("AtoI_uchar", value, target);
}

// The field must be four bytes wide. An unsigned long, which has eight bytes on 64-bit Linux, is
// refused by CheckField.
void KORA_StringHelper::AtoI_ulong(const char* value, const KORA_AttributeTarget& target) {
    WriteInteger<uint32_t>("AtoI_ulong", value, target);
}

void KORA_StringHelper::AtoI_ushort(const char* value, const KORA_AttributeTarget& target) {
    WriteInteger<uint16_t>("AtoI_ushort", value, target);
}

// Fills a one-byte first field and a two-byte second one. Both are checked before the value is
// looked at.
void KORA_StringHelper::AtoI_ushort_pair(const char* value, const KORA_AttributeTarget& target) {
    CheckField<uint8_t>("AtoI_ushort_pair", target);
    if (target.secondField == nullptr) {
        throw KORA_Exception("AtoI_ushort_pair: attribute row without a second field", 0);
    }
    if (target.secondSize != sizeof(uint16_t)) {
        throw KORA_Exception(Describe("AtoI_ushort_pair", target.secondSize, sizeof(uint16_t)), 0);
    }
    const Trimmed t = Trim(value);
    uint8_t first = 0;
    uint16_t second = 0;
    // Splits at the first comma; a second one lands in the right half, so "1,2,3" is refused.
    const char* const comma = static_cast<const char*>(memchr(t.begin, ',', t.length));
    int64_t a = 0;
    int64_t b = 0;
    bool whole = true;
    if (comma != nullptr) {
        const Trimmed left = Trim(t.begin, static_cast<size_t>(comma - t.begin));
        const Trimmed right = Trim(comma + 1, static_cast<size_t>(t.begin + t.length - comma - 1));
        whole = WholeInteger(left.begin, left.length, a) && WholeInteger(right.begin, right.length, b) &&
                a >= 0 && a <= 0xFF && b >= 0 && b <= 0xFFFF;
        // These casts run even when the check has failed, but Refuse throws before such results
        // could be stored.
        first = static_cast<uint8_t>(a);
        second = static_cast<uint16_t>(b);
    } else if (t.length > 0) {
        // A single number is the second value and the first becomes 1: "500" gives 1 and 500. A
        // blank value skips both branches and stores 0 in each field.
        whole = WholeInteger(t.begin, t.length, b) && b >= 0 && b <= 0xFFFF;
        first = 1;
        second = static_cast<uint16_t>(b);
    }
    if (!whole) {
        Refuse(target.name, value, "\"a,b\" (a from 0 to 255, b from 0 to 65535) or one whole number b");
    }
    Store<uint8_t>(target.field, first);
    Store<uint16_t>(target.secondField, second);
}

void KORA_StringHelper::StrCpy(const char* value, const KORA_AttributeTarget& target) {
    if (target.field == nullptr || target.fieldSize == 0) {
        throw KORA_Exception("StrCpy: attribute row without a text field", 0);
    }
    // Equality is refused as well, since the terminator needs a byte: a field of 8 takes 7
    // characters. The StrCpy below therefore never cuts the text.
    if (strlen(OrEmpty(value)) >= target.fieldSize) {
        Refuse(target.name, value,
               "a text of at most " + std::to_string(target.fieldSize - 1) + " characters");
    }
    StrCpy(static_cast<char*>(target.field), value, target.fieldSize);
}
