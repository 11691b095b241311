/*
 * Converts values between bool, 32-bit integer, double, text and link type, with text as the
 * common middle form. WithType turns the target's run-time type into a C++ type; equal types are
 * assigned directly, and others are written out by TextOf and parsed by the target's FromText
 * overload. Numeric and bool targets read text without a leading number as zero, whereas a link
 * type must parse in full or an exception is thrown.
 */
#include "GenericType.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

#include <locale.h>

#include "ApplicationException.h"
#include "ErrorNames.h"

namespace {

// The C locale for strtod, so that '.' is the decimal point whatever locale the
// host process set.
locale_t CLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The text's number when it is a whole decimal integer (blanks around it
// allowed), for reading a link type.
bool WholeInteger(const std::string& text, std::int64_t* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(begin, &end, 10);
    // An end still at begin means no digits were found. ERANGE marks a number outside long long,
    // and errno is cleared first because strtoll does not reset it on success.
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r'))
        ++end;
    // Anything left after the trailing blanks refuses the text: " 12 " gives 12, but "12.0" and
    // "12x" fail and leave *value untouched.
    if (*end != '\0')
        return false;
    *value = number;
    return true;
}

[[noreturn]] void ThrowNoConversion(GenericValueType from, GenericValueType to, const std::string& text) {
    throw CApplicationException(ErrorNames::GENERAL_EXCEPTION,
                                std::string("a ") + GenericValueTypeName(from) + " value (" + text +
                                    ") cannot be read as a " + GenericValueTypeName(to));
}

}  // namespace

const char* GenericValueTypeName(GenericValueType type) {
    switch (type) {
        case GenericValueType::Bool:
            return "bool";
        case GenericValueType::Long:
            return "long";
        case GenericValueType::Double:
            return "double";
        case GenericValueType::Text:
            return "text";
        case GenericValueType::LinkType:
            return "link type";
    }
    return "unknown";
}

namespace GenericText {

// Reads the leading integer and clamps it to 32 bits: "3000000000" gives 2147483647, "12abc" gives
// 12 and "abc" gives 0.
std::int32_t ToLong(const std::string& text) {
    errno = 0;
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (number > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (number < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(number);
}

double ToDouble(const std::string& text) {
    return ::strtod_l(text.c_str(), nullptr, CLocale());
}

// Goes through ToLong, so "2" and "-1" are true while "true" and "0.5" are false.
bool ToBool(const std::string& text) {
    return ToLong(text) != 0;
}

std::string FromLong(std::int64_t value) {
    return std::to_string(value);
}

std::string FromDouble(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string FromBool(bool value) {
    return value ? "1" : "0";
}

}  // namespace GenericText

namespace {

// Calls f with std::type_identity of the C++ type of a value type.
template <class F>
decltype(auto) WithType(GenericValueType type, F&& f) {
    switch (type) {
        case GenericValueType::Bool:
            return f(std::type_identity<bool>{});
        case GenericValueType::Long:
            return f(std::type_identity<std::int32_t>{});
        case GenericValueType::Double:
            return f(std::type_identity<double>{});
        case GenericValueType::Text:
            return f(std::type_identity<std::string>{});
        case GenericValueType::LinkType:
            break;
    }
    // Reached for LinkType and for a value outside the enum.
    return f(std::type_identity<EquipCommTL_Type>{});
}

std::string TextOf(bool value) {
    return GenericText::FromBool(value);
}
std::string TextOf(std::int32_t value) {
    return GenericText::FromLong(value);
}
std::string TextOf(double value) {
    return GenericText::FromDouble(value);
}
std::string TextOf(const std::string& value) {
    return value;
}
std::string TextOf(EquipCommTL_Type value) {
    return GenericText::FromLong(value);
}

void FromText(const std::string& text, GenericValueType, bool* value) {
    *value = GenericText::ToBool(text);
}
void FromText(const std::string& text, GenericValueType, std::int32_t* value) {
    *value = GenericText::ToLong(text);
}
void FromText(const std::string& text, GenericValueType, double* value) {
    *value = GenericText::ToDouble(text);
}
void FromText(const std::string& text, GenericValueType, std::string* value) {
    *value = text;
}
void FromText(const std::string& text, GenericValueType from, EquipCommTL_Type* value) {
    std::int64_t number = 0;
    // Bool and double are refused even where their text would parse: a double 3.0 is written as
    // "3" but still throws. The target is assigned after every check, so a failure leaves it
    // unchanged.
    const bool readable = from == GenericValueType::Long || from == GenericValueType::Text;
    if (!readable || !WholeInteger(text, &number) || !IsEquipCommTLType(number))
        ThrowNoConversion(from, GenericValueType::LinkType, text);
    *value = static_cast<EquipCommTL_Type>(number);
}

}  // namespace

std::string GenericValueText(GenericValuePointer value) {
    return WithType(value.Type(), [&](auto type) {
        return TextOf(*value.As<typename decltype(type)::type>());
    });
}

void CopyGenericValue(GenericValuePointer from, GenericVariablePointer to) {
    WithType(to.Type(), [&](auto type) {
        using T = typename decltype(type)::type;
        // Direct assignment keeps a double exact, where the text route would round it. Between
        // different types, a double 2.9 copied to a long becomes "2.9" and then 2.
        if (from.Type() == to.Type())
            *to.As<T>() = *from.As<T>();
        else
            FromText(GenericValueText(from), from.Type(), to.As<T>());
    });
}
