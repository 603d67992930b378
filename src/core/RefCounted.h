#pragma once

#include "core/LuaWrappable.h"

#include <atomic>
#include <cstdint>
#include <utility>

// Intrusive shared ownership. An object starts with count 0; the first
// RefCountedPtr takes the first reference and the thread that drops the last
// one deletes the object through its virtual destructor.
class RefCounted : public LuaWrappable {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) : m_refCount(0) {}
    RefCounted& operator=(const RefCounted&) { return *this; }

    void IncRefCount() const { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void DecRefCount() const {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // Takes a reference unless the count has already dropped to 0, that is
    // unless the object is being deleted; for caches that keep plain pointers
    // to objects others own and must not revive a dying one.
    bool TryIncRefCount() const {
        int32_t count = m_refCount.load(std::memory_order_relaxed);
        while (count > 0)
            if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
                return true;
        return false;
    }
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> m_refCount{0};
};

template <typename T>
class RefCountedPtr {
public:
    RefCountedPtr() = default;
    RefCountedPtr(std::nullptr_t) {}
    explicit RefCountedPtr(T* p) : m_ptr(p) {
        if (m_ptr)
            m_ptr->IncRefCount();
    }
    RefCountedPtr(const RefCountedPtr& other) : RefCountedPtr(other.m_ptr) {}
    template <typename U>
    RefCountedPtr(const RefCountedPtr<U>& other) : RefCountedPtr(other.Get()) {}
    RefCountedPtr(RefCountedPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ~RefCountedPtr() {
        if (m_ptr)
            m_ptr->DecRefCount();
    }

    // The new object gains its reference before the old one loses its own, so
    // assigning a pointer to itself (or to one holding the same object) is safe.
    RefCountedPtr& operator=(const RefCountedPtr& other) {
        Reset(other.m_ptr);
        return *this;
    }
    RefCountedPtr& operator=(RefCountedPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_ptr, std::exchange(other.m_ptr, nullptr));
            if (old)
                old->DecRefCount();
        }
        return *this;
    }

    void Reset(T* p = nullptr) {
        if (p)
            p->IncRefCount();
        T* old = std::exchange(m_ptr, p);
        if (old)
            old->DecRefCount();
    }
    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    template <typename U>
    bool operator==(const RefCountedPtr<U>& other) const {
        return m_ptr == other.Get();
    }
    bool operator==(std::nullptr_t) const { return m_ptr == nullptr; }

private:
    T* m_ptr = nullptr;
};
