#include "KORA_StringHelper.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "KORA_Exception.h"

namespace {

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) {
        ++p;
    }
    return p;
}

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

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The double rule: blanks, then the longest decimal floating-point prefix in
// the C locale. `found` tells whether any number was read.
double ParseLeadingDouble(const char* text, bool* found) {
    const char* p = SkipBlanks(OrEmpty(text));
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
        if (read.ec == std::errc()) {
            if (found != nullptr) {
                *found = true;
            }
            return value;
        }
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
    const bool any = end != p;
    if (found != nullptr) {
        *found = any;
    }
    return any ? value : 0.0;
}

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

std::string Describe(const char* converter, size_t have, size_t want) {
    return std::string(converter) + ": attribute field has " + std::to_string(have) + " bytes, expected " +
           std::to_string(want);
}

template <typename T>
void CheckField(const char* converter, const KORA_AttributeTarget& target) {
    if (target.field == nullptr) {
        throw KORA_Exception(std::string(converter) + ": attribute row without a field", 0);
    }
    if (target.fieldSize != sizeof(T)) {
        throw KORA_Exception(Describe(converter, target.fieldSize, sizeof(T)), 0);
    }
}

template <typename T>
void Store(void* field, T value) {
    memcpy(field, &value, sizeof(T));
}

template <typename T>
void WriteInteger(const char* converter, const char* value, const KORA_AttributeTarget& target) {
    CheckField<T>(converter, target);
    // Modulo 2^width, as C converts integers.
    Store<T>(target.field, static_cast<T>(ParseLeadingInteger(value, nullptr)));
}

}  // namespace

bool KORA_StringHelper::StrCmp(const char* a, const char* b) {
    return strcmp(OrEmpty(a), OrEmpty(b)) == 0;
}

bool KORA_StringHelper::StrCmp(const std::string& a, const std::string& b) {
    return a == b;
}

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

unsigned int KORA_StringHelper::AtoI_unsigned(const char* value) {
    return static_cast<unsigned int>(static_cast<uint32_t>(ParseLeadingInteger(value, nullptr)));
}

int KORA_StringHelper::AtoI_int(const char* value) {
    return static_cast<int>(static_cast<int32_t>(ParseLeadingInteger(value, nullptr)));
}

int64_t KORA_StringHelper::LeadingInteger(const char* value, bool* hasDigits) {
    return ParseLeadingInteger(value, hasDigits);
}

void KORA_StringHelper::StrCpy(char* destination, const char* source, size_t size) {
    if (destination == nullptr || size == 0) {
        return;
    }
    const char* s = OrEmpty(source);
    const size_t n = strnlen(s, size - 1);
    memmove(destination, s, n);
    destination[n] = '\0';
}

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
    Store<bool>(target.field, AtoBoolean(value));
}

void KORA_StringHelper::AtoF_double(const char* value, const KORA_AttributeTarget& target) {
    CheckField<double>("AtoF_double", target);
    Store<double>(target.field, AtoF_double(value));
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

void KORA_StringHelper::AtoI_ulong(const char* value, const KORA_AttributeTarget& target) {
    WriteInteger<uint32_t>("AtoI_ulong", value, target);
}

void KORA_StringHelper::AtoI_ushort(const char* value, const KORA_AttributeTarget& target) {
    WriteInteger<uint16_t>("AtoI_ushort", value, target);
}

void KORA_StringHelper::AtoI_ushort_pair(const char* value, const KORA_AttributeTarget& target) {
    CheckField<uint8_t>("AtoI_ushort_pair", target);
    if (target.secondField == nullptr) {
        throw KORA_Exception("AtoI_ushort_pair: attribute row without a second field", 0);
    }
    if (target.secondSize != sizeof(uint16_t)) {
        throw KORA_Exception(Describe("AtoI_ushort_pair", target.secondSize, sizeof(uint16_t)), 0);
    }
    const char* text = SkipBlanks(OrEmpty(value));
    uint8_t first = 0;
    uint16_t second = 0;
    if (const char* comma = strchr(text, ',')) {
        first = static_cast<uint8_t>(ParseLeadingInteger(text, nullptr));
        second = static_cast<uint16_t>(ParseLeadingInteger(comma + 1, nullptr));
    } else if (*text != '\0') {
        first = 1;
        second = static_cast<uint16_t>(ParseLeadingInteger(text, nullptr));
    }
    Store<uint8_t>(target.field, first);
    Store<uint16_t>(target.secondField, second);
}

void KORA_StringHelper::StrCpy(const char* value, const KORA_AttributeTarget& target) {
    if (target.field == nullptr || target.fieldSize == 0) {
        throw KORA_Exception("StrCpy: attribute row without a text field", 0);
    }
    StrCpy(static_cast<char*>(target.field), value, target.fieldSize);
}
