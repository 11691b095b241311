#pragma once
// RefPtr<T>: a reference-counted owning pointer. The first RefPtr of an object
// allocates its counter (starting at 1); copies share object and counter; the
// last one to go deletes the object (a holder through its virtual destructor, a
// shared segment through its destructor, which unmaps and closes it).
//
// The counter is not atomic: a RefPtr and its copies serve one thread, as the
// repository does. Comparisons compare the addresses of the held objects as
// unsigned numbers.

#include <cstdint>
#include <new>

template <class T>
class RefPtr {
  public:
    RefPtr() noexcept = default;
    // Takes ownership of the object (none when null).
    explicit RefPtr(T* object) : m_object(object) {
        if (m_object == nullptr)
            return;
        try {
            m_count = new std::int32_t(1);
        } catch (...) {
            delete m_object;
            throw;
        }
    }
    RefPtr(const RefPtr& other) noexcept : m_object(other.m_object), m_count(other.m_count) {
        if (m_count != nullptr)
            ++*m_count;
    }
    RefPtr& operator=(const RefPtr& other) noexcept {
        if (this == &other)
            return *this;
        Release();
        m_object = other.m_object;
        m_count = other.m_count;
        if (m_count != nullptr)
            ++*m_count;
        return *this;
    }
    ~RefPtr() { Release(); }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    // How many RefPtrs share the object (0 for none).
    std::int32_t UseCount() const noexcept { return m_count != nullptr ? *m_count : 0; }

    friend bool operator<(const RefPtr& a, const RefPtr& b) noexcept { return a.Address() < b.Address(); }
    friend bool operator>(const RefPtr& a, const RefPtr& b) noexcept { return a.Address() > b.Address(); }
    friend bool operator<=(const RefPtr& a, const RefPtr& b) noexcept { return a.Address() <= b.Address(); }
    friend bool operator>=(const RefPtr& a, const RefPtr& b) noexcept { return a.Address() >= b.Address(); }
    friend bool operator!=(const RefPtr& a, const RefPtr& b) noexcept { return a.Address() != b.Address(); }
    friend bool operator==(const RefPtr& a, const RefPtr& b) noexcept { return a.Address() == b.Address(); }

  private:
    std::uintptr_t Address() const noexcept { return reinterpret_cast<std::uintptr_t>(m_object); }

    // GCC 12 cannot tell that a counter freed by one copy's release is never
    // touched by another (the count reached 0, so no copy is left).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void Release() noexcept {
        T* object = m_object;
        std::int32_t* count = m_count;
        m_object = nullptr;
        m_count = nullptr;
        if (count != nullptr && --*count == 0) {
            delete count;
            delete object;
        }
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

    T* m_object = nullptr;
    std::int32_t* m_count = nullptr;
};
