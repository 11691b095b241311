#pragma once
// Small helpers of the phone-server client for COM calls: BSTR arguments that
// free themselves, BSTR texts read as 8-bit text, and the sink rules.

#include <string>

#include "ZonrToolInterfaces.h"
#include "kora/com_bstr.h"
#include "kora/com_error.h"
#include "kora/com_string.h"
#include "kora/com_types.h"

namespace zonr_client {

using namespace kora::com;

// A BSTR argument built from 8-bit text; E_OUTOFMEMORY (as `_com_error`) when
// it cannot be allocated.
class BstrArgument {
  public:
    explicit BstrArgument(const std::string& text) {
        const _bstr_t wide(text);
        m_Text = SysAllocStringLen(wide.wstr().data(), wide.length());
        if (m_Text == nullptr)
            throw _com_error(E_OUTOFMEMORY);
    }
    ~BstrArgument() { SysFreeString(m_Text); }
    BstrArgument(const BstrArgument&) = delete;
    BstrArgument& operator=(const BstrArgument&) = delete;
    operator BSTR() const { return m_Text; }

  private:
    BSTR m_Text = nullptr;
};

// The text of a BSTR (null: empty), in the system code page.
inline std::string BstrText(BSTR text) {
    if (text == nullptr)
        return {};
    return _bstr_t(std::u16string_view(text, SysStringLen(text))).ansi();
}

// Frees a BSTR field and clears it.
inline void FreeBstr(BSTR& text) {
    SysFreeString(text);
    text = nullptr;
}

// QueryInterface of a sink that is not reference counted: its own event
// interface and IUnknown, the sink itself, no reference added.
template <class Interface>
HRESULT SinkQueryInterface(Interface* self, REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (iid == Interface::kIID || iid == IUnknown::kIID) {
        *object = static_cast<Interface*>(self);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Throws the failure of a call.
inline void Check(HRESULT hr) {
    if (FAILED(hr))
        throw _com_error(hr);
}

// Throws the failure of a call of `object`, with the source and description
// the object gives for it.
inline void CheckOn(IUnknown* object, HRESULT hr) {
    if (SUCCEEDED(hr))
        return;
    _bstr_t source;
    _bstr_t description;
    void* found = nullptr;
    if (object != nullptr && SUCCEEDED(object->QueryInterface(zonr_tool::IToolErrorInfo::kIID, &found)) &&
        found != nullptr) {
        auto* info = static_cast<zonr_tool::IToolErrorInfo*>(found);
        BSTR s = nullptr;
        BSTR d = nullptr;
        if (SUCCEEDED(info->TakeErrorInfo(&s, &d))) {
            source = _bstr_t(s, false);
            description = _bstr_t(d, false);
        }
        info->Release();
    }
    throw _com_error(hr, source, description);
}

// Asks `object` for T: E_NOINTERFACE leaves the result empty, another failure
// is thrown.
template <class T>
T* QueryOptional(IUnknown* object, REFIID iid = T::kIID) {
    if (object == nullptr)
        throw _com_error(E_POINTER);
    void* found = nullptr;
    const HRESULT hr = object->QueryInterface(iid, &found);
    if (hr == E_NOINTERFACE)
        return nullptr;
    Check(hr);
    return static_cast<T*>(found);
}

}  // namespace zonr_client
