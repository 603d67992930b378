#pragma once

// The most heap in use while a HeapPeak lives, above what was in use at its
// start: every allocation and release of every thread counted through the
// sanitizer runtime's allocation hooks, which every test program has (the
// test flavours build them with AddressSanitizer or ThreadSanitizer). One
// at a time.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

class HeapPeak {
public:
    HeapPeak() {
        // Hooks stay once installed: they count only while a HeapPeak lives.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(Allocated, Freed) != 0;
        EXPECT_TRUE(installed) << "the sanitizer runtime took no allocation hooks";
        s_inUse = 0;
        s_peak = 0;
        s_counting = true;
    }
    ~HeapPeak() { s_counting = false; }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // Bytes: the most the heap held above its start so far.
    std::size_t Peak() const { return std::size_t(s_peak.load()); }

private:
    // A release of a block older than the count lowers it below zero: the
    // heap then holds less than at the start.
    static void Allocated(const volatile void*, std::size_t size) {
        if (!s_counting.load(std::memory_order_relaxed))
            return;
        const long long now = s_inUse.fetch_add((long long)size) + (long long)size;
        long long peak = s_peak.load();
        while (now > peak && !s_peak.compare_exchange_weak(peak, now)) {
        }
    }
    static void Freed(const volatile void* block) {
        if (s_counting.load(std::memory_order_relaxed))
            s_inUse.fetch_sub((long long)__sanitizer_get_allocated_size(block));
    }

    static inline std::atomic<bool> s_counting{false};
    static inline std::atomic<long long> s_inUse{0}, s_peak{0};
};
