#pragma once
// The IUnknown half of a COM class, written once: the reference count and
// QueryInterface over the interfaces the class states.
//
//   class Writer final : public kora::com::ComObject<IMXWriter, ISAXContentHandler> { ... };
//       An implementation of interfaces: QueryInterface answers IUnknown (with
//       the first interface) and each interface listed.
//   class KORA_EXPORT IXMLDOMNodeList : public kora::com::ComUnknown<IXMLDOMNodeList> { ... };
//       A class that is at once its interface and its implementation:
//       QueryInterface answers IUnknown and the class's own kIID. A class that
//       answers for more (a chain of derived interfaces) overrides
//       QueryInterface and keeps the counting.
//
// An object starts without a reference: whoever takes it adds the first
// (a _com_ptr_t, QueryInterface); the last Release deletes it, through its
// virtual destructor, so the destructor of the final class may be private.

#include <atomic>
#include <cstdint>

#include "kora/com_types.h"

namespace kora::com {

// A reference count that starts at zero; safe to use from several threads.
class RefCount {
  public:
    uint32_t Add() noexcept { return ++count_; }
    // The references left.
    uint32_t Drop() noexcept { return --count_; }

  private:
    std::atomic<uint32_t> count_{0};
};

namespace detail {

template <class Self, class Interface, class... More>
void* FindInterface(Self* self, REFIID iid) {
    if (iid == Interface::kIID)
        return static_cast<Interface*>(self);
    if constexpr (sizeof...(More) > 0) {
        return FindInterface<Self, More...>(self, iid);
    } else {
        return nullptr;
    }
}

}  // namespace detail

// QueryInterface of `self` over the interfaces named (IUnknown gives the
// first): the interface with a reference added, or E_NOINTERFACE and null.
template <class First, class... More, class Self>
HRESULT QueryInterfaceOf(Self* self, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    void* found = iid == IUnknown::kIID ? static_cast<First*>(self)
                                        : detail::FindInterface<Self, First, More...>(self, iid);
    *object = found;
    if (!found)
        return E_NOINTERFACE;
    self->AddRef();
    return S_OK;
}

template <class... Interfaces>
class ComObject : public Interfaces... {
  public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryInterfaceOf<Interfaces...>(this, iid, object);
    }
    uint32_t AddRef() override { return refs_.Add(); }
    uint32_t Release() override {
        const uint32_t left = refs_.Drop();
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    ComObject() = default;
    ~ComObject() override = default;

  private:
    RefCount refs_;
};

template <class Self>
class ComUnknown : public ComObject<IUnknown> {
  public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryInterfaceOf<Self>(static_cast<Self*>(this), iid, object);
    }

  protected:
    ComUnknown() = default;
    ComUnknown(const ComUnknown&) = delete;
    ComUnknown& operator=(const ComUnknown&) = delete;
    ~ComUnknown() override = default;
};

}  // namespace kora::com
