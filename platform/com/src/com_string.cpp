/*
 * Implements the owning BSTR string and a small variant that can hold one. _bstr_t keeps its BSTR
 * in a Data block that several strings can share, plus an ANSI copy made on demand; a new text
 * gets a new block, so other holders keep theirs, and each change of text must drop the ANSI copy.
 * _variant_t keeps its type in vt_, which decides which member counts and whether a COM reference
 * has to be released.
 */
#include "kora/com_string.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "kora/codepage.h"
#include "kora/com_error.h"

namespace kora::com {

namespace {

// A BSTR of `text`; a failed allocation throws as the original does.
BSTR AllocateOrThrow(std::u16string_view text) {
    // SysAllocStringLen takes a 32-bit length; without this test a length of 0x100000005 would be
    // cut to 5.
    if (text.size() > UINT32_MAX)
        _com_issue_error(E_OUTOFMEMORY);
    BSTR out = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    if (!out)
        _com_issue_error(E_OUTOFMEMORY);
    return out;
}

}  // namespace

void _bstr_t::SetText(std::u16string_view text) {
    // The new BSTR is allocated before the old block is let go, so a text that lies in the old
    // block can be passed, and a failed allocation leaves the object unchanged.
    data_ = std::make_shared<Data>(AllocateOrThrow(text));
    ansi_.reset();
}

// A null pointer leaves the object null, whereas "" makes a non-null string of length zero.
_bstr_t::_bstr_t(const char* ansi) {
    if (ansi)
        SetText(AnsiToWide(ansi));
}

_bstr_t::_bstr_t(const std::string& ansi) {
    SetText(AnsiToWide(ansi));
}

_bstr_t::_bstr_t(std::string_view ansi) {
    SetText(AnsiToWide(ansi));
}

_bstr_t::_bstr_t(const char16_t* wide) {
    if (wide)
        SetText(wide);
}

_bstr_t::_bstr_t(std::u16string wide) {
    SetText(wide);
}

_bstr_t::_bstr_t(std::u16string_view wide) {
    SetText(wide);
}

// With copy false the object takes over the caller's BSTR. The copying path uses the stored
// length, so embedded zero characters survive.
_bstr_t::_bstr_t(BSTR bstr, bool copy) {
    if (!bstr)
        return;
    if (copy)
        SetText(std::u16string_view(bstr, SysStringLen(bstr)));
    else
        data_ = std::make_shared<Data>(bstr);
}

_bstr_t _bstr_t::FromUtf8(std::string_view utf8) {
    return _bstr_t(Utf8ToWide(utf8));
}

// The pointer belongs to the cached ANSI copy and must not be used after the text changes.
_bstr_t::operator const char*() const {
    if (is_null())
        return "";
    if (!ansi_)
        ansi_ = std::make_shared<const std::string>(WideToAnsi(wstr()));
    return ansi_->c_str();
}

std::string _bstr_t::utf8() const {
    return is_null() ? std::string() : WideToUtf8(wstr());
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& other) {
    // Joining in a separate string lets a string be appended to itself.
    std::u16string joined(wstr());
    joined += other.wstr();
    SetText(joined);
    return *this;
}

// With fCopy the caller owns the result; without it the BSTR still belongs to this object and must
// not be freed.
BSTR _bstr_t::copy(bool fCopy) const {
    if (is_null())
        return nullptr;
    return fCopy ? AllocateOrThrow(wstr()) : data_->bstr;
}

void _bstr_t::Attach(BSTR bstr) {
    data_ = bstr ? std::make_shared<Data>(bstr) : nullptr;
    ansi_.reset();
}

BSTR _bstr_t::Detach() {
    BSTR out = nullptr;
    if (data_) {
        // The sole holder can hand over its BSTR and leave null in the block. A shared block must
        // keep its BSTR for the others, so the caller gets a copy.
        if (data_.use_count() == 1)
            out = std::exchange(data_->bstr, nullptr);
        else
            out = copy(true);
    }
    data_.reset();
    ansi_.reset();
    return out;
}

BSTR& _bstr_t::GetBSTR() {
    if (!data_)
        data_ = std::make_shared<Data>();
    // The caller can write through the reference, which would leave a cached ANSI copy out of
    // date.
    ansi_.reset();
    return data_->bstr;
}

BSTR* _bstr_t::GetAddress() {
    // A fresh block gives the caller an empty slot to fill, and other holders of the old block are
    // not affected.
    data_ = std::make_shared<Data>();
    ansi_.reset();
    return &data_->bstr;
}

void _bstr_t::Assign(BSTR bstr) {
    if (bstr)
        SetText(std::u16string_view(bstr, SysStringLen(bstr)));
    else
        Attach(nullptr);
}

// With addRef false the variant takes over the caller's reference, which Clear later releases.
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

// The reference moves without an AddRef; the source becomes VT_EMPTY with a null pointer, so its
// destructor releases nothing.
_variant_t::_variant_t(_variant_t&& other) noexcept
    : vt_(std::exchange(other.vt_, VT_EMPTY)),
      text_(std::move(other.text_)),
      unknown_(std::exchange(other.unknown_, nullptr)),
      bool_(other.bool_),
      i4_(other.i4_),
      r8_(other.r8_) {}

_variant_t& _variant_t::operator=(const _variant_t& other) {
    if (this != &other) {
        // Copying first means that a copy that throws leaves the target as it was.
        _variant_t copy(other);
        *this = std::move(copy);
    }
    return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& other) noexcept {
    if (this != &other) {
        // The old reference must be released before unknown_ is overwritten, or it would be lost.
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

// Converts by type: the integer -7 gives "-7" and true gives "-1", the numeric value of
// VARIANT_TRUE. VT_NULL and VT_UNKNOWN have no text form here and throw a type mismatch.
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
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
            std::snprintf(text, sizeof text, "%.15g", r8_);
            return _bstr_t(text);
        }
        default:
            _com_issue_error(DISP_E_TYPEMISMATCH);
    }
}

}  // namespace kora::com
