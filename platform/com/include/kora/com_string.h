#pragma once
// `_bstr_t` (a UTF-16 string) and `_variant_t` (a small VARIANT), the value
// types the COM and MSXML calls take and give.
//
// Kept from the real platform:
//  * `_bstr_t` holds UTF-16 text; built from 8-bit text it converts from the
//    system code page (Windows-1252), and `(const char*)` gives the text
//    converted back (characters the code page lacks become '?'). Copies share
//    the text. A null `_bstr_t` and an empty one both have length 0.
//  * The text is a BSTR (kora/com_bstr.h) that the object owns:
//    `_bstr_t(bstr, false)` and Attach take one over, `_bstr_t(bstr, true)`
//    copies one (embedded NULs included), copy() hands out a new BSTR the
//    caller frees (copy(false): the object's own), Detach hands the object's
//    over and leaves the object null, GetBSTR gives a reference to the owned
//    BSTR and GetAddress frees the text and gives the address of the (now
//    null) BSTR for a call that fills it in. A BSTR allocation that fails
//    (FailNextBstrAllocations) throws `_com_error` with E_OUTOFMEMORY.
//  * `_variant_t` tells empty (VT_EMPTY), null (VT_NULL: what getAttribute
//    gives for an absent attribute), text (VT_BSTR), 32-bit integer (VT_I4),
//    double (VT_R8), boolean (VT_BOOL, VARIANT_TRUE is -1) and interface
//    (VT_UNKNOWN, holding a reference) apart. Converting it to text follows
//    VariantChangeType: VT_EMPTY gives "", VT_I4 and VT_R8 their decimal text,
//    VT_BOOL "-1" or "0", and VT_NULL or VT_UNKNOWN throw `_com_error` with
//    DISP_E_TYPEMISMATCH.
// Left out: SAFEARRAY, the other VARIANT types, locale-dependent conversions.
// Departures: a null `_bstr_t` converts to "" (never to a null pointer), and
// Detach of a text that copies share hands out a copy (the original throws).

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kora/com_bstr.h"
#include "kora/com_types.h"
#include "kora_export.h"

namespace kora::com {

class KORA_EXPORT _bstr_t {
  public:
    _bstr_t() = default;
    _bstr_t(const char* ansi);  // NOLINT: implicit, as the original
    _bstr_t(const std::string& ansi);
    _bstr_t(std::string_view ansi);
    _bstr_t(const char16_t* wide);
    _bstr_t(std::u16string wide);
    _bstr_t(std::u16string_view wide);
    // Takes over `bstr` (copy false: the caller no longer frees it) or copies
    // it with its length (copy true). A null BSTR gives a null object.
    _bstr_t(BSTR bstr, bool copy);
    // From UTF-8 text (invalid sequences become U+FFFD).
    static _bstr_t FromUtf8(std::string_view utf8);

    // The UTF-16 text (u"" when null), NUL-terminated.
    operator const char16_t*() const { return is_null() ? u"" : data_->bstr; }
    // The text in the system code page, NUL-terminated; valid while this
    // object lives and is not changed.
    operator const char*() const;

    std::u16string_view wstr() const {
        return is_null() ? std::u16string_view() : std::u16string_view(data_->bstr, length());
    }
    std::string ansi() const { return static_cast<const char*>(*this); }
    std::string utf8() const;
    uint32_t length() const { return data_ ? SysStringLen(data_->bstr) : 0; }
    bool empty() const { return length() == 0; }
    bool is_null() const { return !data_ || !data_->bstr; }

    // A new BSTR of the text for the caller to free (null for a null object);
    // copy(false) gives the object's own BSTR, still owned by the object.
    BSTR copy(bool fCopy = true) const;
    // Frees the text and owns `bstr` instead (null: the object becomes null).
    void Attach(BSTR bstr);
    // Hands the owned BSTR to the caller and leaves the object null.
    BSTR Detach();
    // The owned BSTR itself (null for a null object); assigning through the
    // reference replaces it, the object then owns the new one. Copies that
    // share the text see the change.
    BSTR& GetBSTR();
    // Frees the text and gives the address of the null BSTR, for an
    // out-parameter that an interface call fills in.
    BSTR* GetAddress();
    // Replaces the text with a copy of `bstr`, its length kept (null: the
    // object becomes null).
    void Assign(BSTR bstr);

    _bstr_t& operator+=(const _bstr_t& other);
    friend _bstr_t operator+(const _bstr_t& a, const _bstr_t& b) {
        _bstr_t out = a;
        out += b;
        return out;
    }
    friend bool operator==(const _bstr_t& a, const _bstr_t& b) { return a.wstr() == b.wstr(); }
    friend std::strong_ordering operator<=>(const _bstr_t& a, const _bstr_t& b) {
        return a.wstr() <=> b.wstr();
    }

  private:
    // The owned BSTR, shared by copies of the object; freed with the last one.
    struct Data {
        BSTR bstr = nullptr;
        Data() = default;
        explicit Data(BSTR owned) : bstr(owned) {}
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        ~Data() { SysFreeString(bstr); }
    };
    void SetText(std::u16string_view text);

    std::shared_ptr<Data> data_;
    mutable std::shared_ptr<const std::string> ansi_;
};

enum VARENUM : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
};
using VARTYPE = uint16_t;

class KORA_EXPORT _variant_t {
  public:
    _variant_t() = default;
    _variant_t(std::nullptr_t) {}
    _variant_t(const _bstr_t& text) : vt_(VT_BSTR), text_(text) {}
    _variant_t(const char* ansi) : vt_(VT_BSTR), text_(ansi) {}
    _variant_t(const char16_t* wide) : vt_(VT_BSTR), text_(wide) {}
    _variant_t(const std::string& ansi) : vt_(VT_BSTR), text_(ansi) {}
    _variant_t(const std::u16string& wide) : vt_(VT_BSTR), text_(wide) {}
    _variant_t(bool value) : vt_(VT_BOOL), bool_(value ? VARIANT_TRUE : VARIANT_FALSE) {}
    _variant_t(int32_t value) : vt_(VT_I4), i4_(value) {}
    _variant_t(double value) : vt_(VT_R8), r8_(value) {}
    // Holds a reference to the interface (adds one when addRef).
    _variant_t(IUnknown* unknown, bool addRef = true);
    template <class T>
    requires requires(T* p) { static_cast<IUnknown*>(p); }
    _variant_t(T* object) : _variant_t(static_cast<IUnknown*>(object)) {}
    template <class P>
    requires requires(const P& p) { p.GetInterfacePtr(); }
    _variant_t(const P& pointer) : _variant_t(static_cast<IUnknown*>(pointer.GetInterfacePtr())) {}

    _variant_t(const _variant_t& other);
    _variant_t(_variant_t&& other) noexcept;
    _variant_t& operator=(const _variant_t& other);
    _variant_t& operator=(_variant_t&& other) noexcept;
    ~_variant_t();

    static _variant_t Null();

    VARTYPE vt() const { return vt_; }
    bool is_null() const { return vt_ == VT_NULL; }
    bool is_empty() const { return vt_ == VT_EMPTY; }

    // Conversion to text (see the header comment); throws _com_error.
    _bstr_t bstr() const;
    operator _bstr_t() const { return bstr(); }
    // The interface held (VT_UNKNOWN), without a new reference; null otherwise.
    IUnknown* unknown() const { return vt_ == VT_UNKNOWN ? unknown_ : nullptr; }
    VARIANT_BOOL boolVal() const { return bool_; }
    int32_t lVal() const { return i4_; }
    double dblVal() const { return r8_; }

    void Clear();

  private:
    VARTYPE vt_ = VT_EMPTY;
    _bstr_t text_;
    IUnknown* unknown_ = nullptr;
    VARIANT_BOOL bool_ = VARIANT_FALSE;
    int32_t i4_ = 0;
    double r8_ = 0.0;
};

}  // namespace kora::com
