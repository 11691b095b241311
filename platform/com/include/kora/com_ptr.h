#pragma once
// `_com_ptr_t<T>`, the counted interface pointer behind the `...Ptr` names
// (`MSXML2::IXMLDOMDocument2Ptr` and the like).
//
// Kept from the real platform: copying adds a reference and destruction
// releases it; building from a pointer of another interface asks
// QueryInterface, and an E_NOINTERFACE answer leaves the pointer null (any
// other failure throws `_com_error`); `CreateInstance` creates by CLSID or by
// ProgID ("{...}" text is taken as a CLSID) and returns the HRESULT; `->` on a
// null pointer throws `_com_error(E_POINTER)`.
// Left out: the `&` operator (use ReleaseAndGetAddressOf), IDispatch helpers.

#include <cstddef>
#include <type_traits>
#include <utility>

#include "kora/com_error.h"
#include "kora/com_runtime.h"
#include "kora/com_types.h"

namespace kora::com {

template <class T>
class _com_ptr_t {
  public:
    using Interface = T;

    _com_ptr_t() noexcept = default;
    _com_ptr_t(std::nullptr_t) noexcept {}
    // Takes the pointer and adds a reference (none when addRef is false:
    // the pointer's reference is taken over).
    _com_ptr_t(T* p, bool addRef = true) noexcept : p_(p) {
        if (p_ && addRef)
            p_->AddRef();
    }
    _com_ptr_t(const _com_ptr_t& other) noexcept : p_(other.p_) {
        if (p_)
            p_->AddRef();
    }
    _com_ptr_t(_com_ptr_t&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}

    // From a pointer of another interface: a base interface is taken
    // directly, any other is asked by QueryInterface.
    template <class U>
    requires(!std::is_same_v<U, T>) _com_ptr_t(const _com_ptr_t<U>& other) {
        Assign(other.GetInterfacePtr());
    }
    template <class U>
    requires(!std::is_same_v<U, T> && std::is_base_of_v<IUnknown, U>) _com_ptr_t(U* other) { Assign(other); }

    // Creates an instance; throws _com_error when that fails (E_NOINTERFACE
    // leaves the pointer null).
    explicit _com_ptr_t(const CLSID& clsid) { ThrowUnlessNoInterface(CreateInstance(clsid)); }
    explicit _com_ptr_t(const char* progId) { ThrowUnlessNoInterface(CreateInstance(progId)); }
    explicit _com_ptr_t(const char16_t* progId) { ThrowUnlessNoInterface(CreateInstance(progId)); }

    ~_com_ptr_t() { Release(); }

    _com_ptr_t& operator=(const _com_ptr_t& other) noexcept {
        if (this != &other) {
            _com_ptr_t copy(other);
            Swap(copy);
        }
        return *this;
    }
    _com_ptr_t& operator=(_com_ptr_t&& other) noexcept {
        if (this != &other) {
            Release();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    _com_ptr_t& operator=(std::nullptr_t) noexcept {
        Release();
        return *this;
    }
    _com_ptr_t& operator=(T* p) noexcept {
        _com_ptr_t copy(p);
        Swap(copy);
        return *this;
    }
    template <class U>
    requires(!std::is_same_v<U, T>) _com_ptr_t& operator=(const _com_ptr_t<U>& other) {
        _com_ptr_t copy(other);
        Swap(copy);
        return *this;
    }

    HRESULT CreateInstance(const CLSID& clsid, IUnknown* outer = nullptr, uint32_t context = CLSCTX_ALL) {
        Release();
        void* object = nullptr;
        const HRESULT hr = CoCreateInstance(clsid, outer, context, uuidof<T>(), &object);
        if (SUCCEEDED(hr))
            p_ = static_cast<T*>(object);
        return hr;
    }
    HRESULT CreateInstance(const char* progId, IUnknown* outer = nullptr, uint32_t context = CLSCTX_ALL) {
        Release();
        CLSID clsid{};
        const HRESULT hr = ClassFromText(progId, &clsid);
        return FAILED(hr) ? hr : CreateInstance(clsid, outer, context);
    }
    HRESULT CreateInstance(const char16_t* progId, IUnknown* outer = nullptr, uint32_t context = CLSCTX_ALL) {
        Release();
        CLSID clsid{};
        const HRESULT hr = ClassFromText(progId, &clsid);
        return FAILED(hr) ? hr : CreateInstance(clsid, outer, context);
    }

    template <class Q>
    HRESULT QueryInterface(const IID& iid, Q** out) const {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(iid, reinterpret_cast<void**>(out));
    }

    // Takes over a reference without adding one.
    void Attach(T* p) noexcept {
        Release();
        p_ = p;
    }
    // Gives up the reference without releasing it.
    T* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Release() noexcept {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    // Releases what is held and gives the address to store a new reference in.
    T** ReleaseAndGetAddressOf() noexcept {
        Release();
        return &p_;
    }

    T* GetInterfacePtr() const noexcept { return p_; }
    operator T*() const noexcept { return p_; }
    T* operator->() const {
        if (!p_)
            _com_issue_error(E_POINTER);
        return p_;
    }
    T& operator*() const {
        if (!p_)
            _com_issue_error(E_POINTER);
        return *p_;
    }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool operator!() const noexcept { return p_ == nullptr; }

    friend bool operator==(const _com_ptr_t& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }
    friend bool operator==(const _com_ptr_t& a, const _com_ptr_t& b) noexcept { return a.p_ == b.p_; }

    void Swap(_com_ptr_t& other) noexcept { std::swap(p_, other.p_); }

  private:
    template <class U>
    void Assign(U* other) {
        if (!other)
            return;
        if constexpr (std::is_base_of_v<T, U>) {
            p_ = static_cast<T*>(other);
            p_->AddRef();
        } else {
            void* object = nullptr;
            const HRESULT hr = other->QueryInterface(uuidof<T>(), &object);
            if (SUCCEEDED(hr)) {
                p_ = static_cast<T*>(object);
            } else if (hr != E_NOINTERFACE) {
                _com_issue_error(hr);
            }
        }
    }
    static void ThrowUnlessNoInterface(HRESULT hr) {
        if (FAILED(hr) && hr != E_NOINTERFACE)
            _com_issue_error(hr);
    }
    // A "{...}" text is a CLSID; anything else a ProgID (an unknown one is
    // REGDB_E_CLASSNOTREG).
    template <class C>
    static HRESULT ClassFromText(const C* text, CLSID* clsid) {
        if (!text)
            return E_INVALIDARG;
        if (text[0] == C('{'))
            return CLSIDFromString(text, clsid);
        const HRESULT hr = CLSIDFromProgID(text, clsid);
        return hr == CO_E_CLASSSTRING ? REGDB_E_CLASSNOTREG : hr;
    }

    T* p_ = nullptr;
};

}  // namespace kora::com
