#pragma once
// The COM error exception and the system texts of HRESULTs.
//
// Kept from the real platform: `_com_error` carries the HRESULT (`Error()`),
// its system message (`ErrorMessage()`, the text FormatMessage gives, without
// the final line break; "Unspecified error" for E_FAIL; "Unknown error
// 0x8XXXXXXX" for a code without a text), and an optional source and
// description. Like the original it does not derive from std::exception, so a
// handler for std::exception does not catch it. `_com_issue_error` throws it.
// Left out: IErrorInfo (the source and description are given to the
// constructor), localised texts (the English texts only).

#include <memory>
#include <string>

#include "kora/com_string.h"
#include "kora/com_types.h"
#include "kora_export.h"

namespace kora::com {

// The English system text of an HRESULT, as `_com_error::ErrorMessage` gives it.
KORA_EXPORT std::string HResultMessage(HRESULT hr);

class KORA_EXPORT _com_error {
  public:
    explicit _com_error(HRESULT hr);
    _com_error(HRESULT hr, _bstr_t source, _bstr_t description);
    _com_error(const _com_error&) = default;
    _com_error& operator=(const _com_error&) = default;
    ~_com_error();

    HRESULT Error() const { return hr_; }
    // The low 16 bits of an ITF-facility code in the range 0x80040200-0x8004FFFF
    // (with 0x0200 taken off), 0 otherwise; as the original.
    uint16_t WCode() const;
    // The system text of Error() (never null).
    const char* ErrorMessage() const;
    // Empty when none was given.
    _bstr_t Source() const { return source_; }
    _bstr_t Description() const { return description_; }

  private:
    HRESULT hr_;
    _bstr_t source_;
    _bstr_t description_;
    mutable std::shared_ptr<const std::string> message_;
};

// Throws _com_error(hr). Used wherever a call reports a failure code.
[[noreturn]] KORA_EXPORT void _com_issue_error(HRESULT hr);
[[noreturn]] KORA_EXPORT void _com_issue_error(HRESULT hr, const _bstr_t& description);

// Throws when hr is a failure; returns hr otherwise.
inline HRESULT ThrowIfFailed(HRESULT hr) {
    if (FAILED(hr))
        _com_issue_error(hr);
    return hr;
}

}  // namespace kora::com
