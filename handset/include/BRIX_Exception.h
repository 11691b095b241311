#pragma once
// CBRIX_Exception: the handset library's exception. It carries an error name
// (ErrorNames.h; the band helper throws ErrorNames::BRIX_GENERAL_EXCEPTION), a
// message text, a location text (empty when the thrower has none) and a line
// (-1 when unknown).
//
// A class of its own without a base class: its operations have the shape of
// CApplicationException's, but the two types are unrelated, so a handler for
// one does not catch the other. Every library that compiles it holds its own
// hidden copy; a catch in one library still matches a throw in another.
//
// The class keeps four category sets of error names per library, and nothing
// ever adds a name to them: every CBRIX_Exception is of the general category,
// whatever its error name.

#include <cstdint>
#include <string>

class CBRIX_Exception {
  public:
    CBRIX_Exception(const std::string& errorName, const std::string& text, const std::string& location,
                    std::int32_t line);
    CBRIX_Exception(const CBRIX_Exception& other);
    CBRIX_Exception& operator=(const CBRIX_Exception& other);
    virtual ~CBRIX_Exception();

    // No effect: the handset library has nowhere to report to.
    virtual void Report();

    virtual std::string GetErrorName() const;
    virtual std::string GetText() const;
    virtual void SetErrorName(const std::string& errorName);
    virtual void SetText(const std::string& text);

    // The location text, and the line through the out argument.
    virtual std::string GetLocation(std::int32_t& line) const;

    // Looks the error name up in the category sets; it returns nothing and
    // changes nothing.
    virtual void CheckCategory() const;

    // True when the phone-error set holds the error name (never, since the set
    // stays empty).
    virtual bool IsPhoneException() const;

    // "PHONE_EXCEPTION" for a phone exception, else "GENERAL_EXCEPTION".
    virtual std::string GetCategoryName() const;

  private:
    std::string m_ErrorName;
    std::string m_Text;
    std::string m_Location;
    std::int32_t m_Line;
};
