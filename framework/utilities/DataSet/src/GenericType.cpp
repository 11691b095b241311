#include "GenericType.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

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
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r'))
        ++end;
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

std::string GenericValueText(GenericValuePointer value) {
    switch (value.Type()) {
        case GenericValueType::Bool:
            return GenericText::FromBool(*value.As<bool>());
        case GenericValueType::Long:
            return GenericText::FromLong(*value.As<std::int32_t>());
        case GenericValueType::Double:
            return GenericText::FromDouble(*value.As<double>());
        case GenericValueType::Text:
            return *value.As<std::string>();
        case GenericValueType::LinkType:
            return GenericText::FromLong(*value.As<EquipCommTL_Type>());
    }
    return {};
}

void CopyGenericValue(GenericValuePointer from, GenericVariablePointer to) {
    if (from.Type() == to.Type()) {
        switch (from.Type()) {
            case GenericValueType::Bool:
                *to.As<bool>() = *from.As<bool>();
                return;
            case GenericValueType::Long:
                *to.As<std::int32_t>() = *from.As<std::int32_t>();
                return;
            case GenericValueType::Double:
                *to.As<double>() = *from.As<double>();
                return;
            case GenericValueType::Text:
                *to.As<std::string>() = *from.As<std::string>();
                return;
            case GenericValueType::LinkType:
                *to.As<EquipCommTL_Type>() = *from.As<EquipCommTL_Type>();
                return;
        }
    }
    const std::string text = GenericValueText(from);
    switch (to.Type()) {
        case GenericValueType::Bool:
            *to.As<bool>() = GenericText::ToBool(text);
            return;
        case GenericValueType::Long:
            *to.As<std::int32_t>() = GenericText::ToLong(text);
            return;
        case GenericValueType::Double:
            *to.As<double>() = GenericText::ToDouble(text);
            return;
        case GenericValueType::Text:
            *to.As<std::string>() = text;
            return;
        case GenericValueType::LinkType: {
            std::int64_t number = 0;
            const bool readable = from.Type() == GenericValueType::Long || from.Type() == GenericValueType::Text;
            if (!readable || !WholeInteger(text, &number) || !IsEquipCommTLType(number))
                ThrowNoConversion(from.Type(), to.Type(), text);
            *to.As<EquipCommTL_Type>() = static_cast<EquipCommTL_Type>(number);
            return;
        }
    }
}
