#include "kora/com_string.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "kora/codepage.h"
#include "kora/com_error.h"

namespace kora::com {

_bstr_t::_bstr_t(const char* ansi) {
    if (ansi)
        wide_ = std::make_shared<const std::u16string>(AnsiToWide(ansi));
}

_bstr_t::_bstr_t(const std::string& ansi) : wide_(std::make_shared<const std::u16string>(AnsiToWide(ansi))) {}

_bstr_t::_bstr_t(std::string_view ansi) : wide_(std::make_shared<const std::u16string>(AnsiToWide(ansi))) {}

_bstr_t::_bstr_t(const char16_t* wide) {
    if (wide)
        wide_ = std::make_shared<const std::u16string>(wide);
}

_bstr_t::_bstr_t(std::u16string wide) : wide_(std::make_shared<const std::u16string>(std::move(wide))) {}

_bstr_t::_bstr_t(std::u16string_view wide) : wide_(std::make_shared<const std::u16string>(wide)) {}

_bstr_t _bstr_t::FromUtf8(std::string_view utf8) {
    return _bstr_t(Utf8ToWide(utf8));
}

_bstr_t::operator const char*() const {
    if (!wide_)
        return "";
    if (!ansi_)
        ansi_ = std::make_shared<const std::string>(WideToAnsi(*wide_));
    return ansi_->c_str();
}

std::string _bstr_t::utf8() const {
    return wide_ ? WideToUtf8(*wide_) : std::string();
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& other) {
    std::u16string joined(wstr());
    joined += other.wstr();
    wide_ = std::make_shared<const std::u16string>(std::move(joined));
    ansi_.reset();
    return *this;
}

_variant_t::_variant_t(IUnknown* unknown, bool addRef) : vt_(VT_UNKNOWN), unknown_(unknown) {
    if (unknown_ && addRef)
        unknown_->AddRef();
}

_variant_t::_variant_t(const _variant_t& other)
    : vt_(other.vt_),
      text_(other.text_),
      unknown_(other.unknown_),
      bool_(other.bool_),
      i4_(other.i4_),
      r8_(other.r8_) {
    if (vt_ == VT_UNKNOWN && unknown_)
        unknown_->AddRef();
}

_variant_t::_variant_t(_variant_t&& other) noexcept
    : vt_(std::exchange(other.vt_, VT_EMPTY)),
      text_(std::move(other.text_)),
      unknown_(std::exchange(other.unknown_, nullptr)),
      bool_(other.bool_),
      i4_(other.i4_),
      r8_(other.r8_) {}

_variant_t& _variant_t::operator=(const _variant_t& other) {
    if (this != &other) {
        _variant_t copy(other);
        *this = std::move(copy);
    }
    return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& other) noexcept {
    if (this != &other) {
        Clear();
        vt_ = std::exchange(other.vt_, VT_EMPTY);
        text_ = std::move(other.text_);
        unknown_ = std::exchange(other.unknown_, nullptr);
        bool_ = other.bool_;
        i4_ = other.i4_;
        r8_ = other.r8_;
    }
    return *this;
}

_variant_t::~_variant_t() {
    Clear();
}

void _variant_t::Clear() {
    if (vt_ == VT_UNKNOWN && unknown_)
        unknown_->Release();
    unknown_ = nullptr;
    text_ = _bstr_t();
    vt_ = VT_EMPTY;
}

_variant_t _variant_t::Null() {
    _variant_t v;
    v.vt_ = VT_NULL;
    return v;
}

_bstr_t _variant_t::bstr() const {
    switch (vt_) {
        case VT_EMPTY:
            return _bstr_t(u"");
        case VT_BSTR:
            return text_.is_null() ? _bstr_t(u"") : text_;
        case VT_I4:
            return _bstr_t(std::to_string(i4_));
        case VT_BOOL:
            return _bstr_t(bool_ ? "-1" : "0");
        case VT_R8: {
            if (!std::isfinite(r8_))
                _com_issue_error(DISP_E_OVERFLOW);
            char text[40];
            std::snprintf(text, sizeof text, "%.15g", r8_);
            return _bstr_t(text);
        }
        default:
            _com_issue_error(DISP_E_TYPEMISMATCH);
    }
}

}  // namespace kora::com
