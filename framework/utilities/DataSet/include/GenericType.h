#pragma once
// Typed value holders of the repository's item map: IGenericType and its
// template CGenericType<T>, and the text rules by which one type is read as
// another.
//
// A holder knows the type it holds. Reading it with another type never copies
// its bytes: the value goes through its text form, by the same rules as a value
// shared between libraries through the IPC map (GenericText below), and a
// reading that has no conversion throws CApplicationException. So a text stored
// as "42" reads as the long 42, the long 12 reads as the double 12.0, and a
// double reads as a long the way atoi reads its six-digit text.
//
// The repository's "long" and "int" are both signed 32-bit numbers here, so
// CGenericType<std::int32_t> holds both (CGenericType<int> is the same class).

#include <cstdint>
#include <string>
#include <type_traits>

#include "EquipCommTL_Type.h"

// The types a holder can hold.
enum class GenericValueType : std::int32_t { Bool, Long, Double, Text, LinkType };

// A type's name in messages: "bool", "long", "double", "text", "link type".
const char* GenericValueTypeName(GenericValueType type);

// The text rules of shared values.
namespace GenericText {

// A number read like C atoi (leading blanks, an optional sign, decimal digits;
// 0 when none), limited to the signed 32-bit range instead of overflowing.
std::int32_t ToLong(const std::string& text);
// A number read like C atof, always with '.' as the decimal point.
double ToDouble(const std::string& text);
// True when ToLong of the text is not 0 (so "true" is false).
bool ToBool(const std::string& text);

// The decimal text of a number.
std::string FromLong(std::int64_t value);
// The text an output stream writes by default: six significant digits, '.'
// as the decimal point (0.1234567 gives "0.123457").
std::string FromDouble(double value);
// "1" or "0".
std::string FromBool(bool value);

}  // namespace GenericText

// Points at a variable of one of the holder types and says which. Built
// implicitly from a pointer, so holder->GetValue(&number) reads as it did.
template <bool IsConst>
class GenericPointer {
    template <class T>
    using Ptr = std::conditional_t<IsConst, const T*, T*>;

  public:
    GenericPointer(Ptr<bool> value) : m_type(GenericValueType::Bool), m_pointer(value) {}
    GenericPointer(Ptr<std::int32_t> value) : m_type(GenericValueType::Long), m_pointer(value) {}
    GenericPointer(Ptr<double> value) : m_type(GenericValueType::Double), m_pointer(value) {}
    GenericPointer(Ptr<std::string> value) : m_type(GenericValueType::Text), m_pointer(value) {}
    GenericPointer(Ptr<EquipCommTL_Type> value) : m_type(GenericValueType::LinkType), m_pointer(value) {}

    GenericValueType Type() const { return m_type; }
    template <class T>
    Ptr<T> As() const {
        return static_cast<Ptr<T>>(m_pointer);
    }

  private:
    GenericValueType m_type;
    std::conditional_t<IsConst, const void*, void*> m_pointer;
};
using GenericValuePointer = GenericPointer<true>;
using GenericVariablePointer = GenericPointer<false>;

// Copies a value into a variable, converting by the rules above when their
// types differ. Throws CApplicationException ("GENERAL_EXCEPTION") where no
// conversion exists: a link type is read only from a link type, a long or a
// text that names one of its numbers.
void CopyGenericValue(GenericValuePointer from, GenericVariablePointer to);

// The text form of a value (bools "1"/"0", numbers in decimal, doubles with six
// significant digits, link types as their number).
std::string GenericValueText(GenericValuePointer value);

class IGenericType {
  public:
    virtual ~IGenericType() = default;
    // A new holder of the same type holding a copy of the value.
    virtual IGenericType* Clone() const = 0;
    // Copies the pointed-to value into the holder (converted to its type).
    virtual void SetValue(GenericValuePointer value) = 0;
    // Copies the held value into the pointed-to variable (converted to its type).
    virtual void GetValue(GenericVariablePointer variable) const = 0;
    virtual GenericValueType GetType() const = 0;
    virtual std::string GetText() const = 0;

  protected:
    IGenericType() = default;
    IGenericType(const IGenericType&) = default;
    IGenericType& operator=(const IGenericType&) = default;
};

template <class T>
class CGenericType final : public IGenericType {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, double> ||
                      std::is_same_v<T, std::string> || std::is_same_v<T, EquipCommTL_Type>,
                  "a holder holds bool, a 32-bit long or int, double, text or EquipCommTL_Type");

  public:
    CGenericType() : m_value() {}
    explicit CGenericType(const T& value) : m_value(value) {}

    IGenericType* Clone() const override { return new CGenericType(m_value); }
    void SetValue(GenericValuePointer value) override { CopyGenericValue(value, &m_value); }
    void GetValue(GenericVariablePointer variable) const override { CopyGenericValue(&m_value, variable); }
    GenericValueType GetType() const override { return GenericValuePointer(&m_value).Type(); }
    std::string GetText() const override { return GenericValueText(&m_value); }

    const T& Value() const { return m_value; }

  private:
    T m_value;
};
