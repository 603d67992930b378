#include "core/BlockPool.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Whether AddressSanitizer would report a read of the byte; false without it.
bool Poisoned(const void* p) {
#if defined(__SANITIZE_ADDRESS__)
    return __asan_address_is_poisoned(p) != 0;
#else
    (void)p;
    return false;
#endif
}

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

struct Pooled : PooledInOrder<Pooled> {
    virtual ~Pooled() = default;
    char data[100] = {};
};

struct Larger : Pooled {
    char more[500] = {};
};

} // namespace

TEST(BlockPool, BlocksComeInAddressOrderOnCacheLines) {
    // Block sizes round up to whole cache lines; a chunk holds many blocks.
    for (size_t size : {1, 64, 65, 300, 1500}) {
        SCOPED_TRACE(size);
        BlockPool pool(size);
        const size_t step = (size + 63) / 64 * 64;
        std::vector<void*> blocks;
        for (int i = 0; i < 40; i++)
            blocks.push_back(pool.Allocate());
        EXPECT_EQ(Address(blocks[0]) % 64, 0u);
        // Blocks of one chunk follow each other; the first 16 always share one.
        for (size_t i = 1; i < 16; i++)
            EXPECT_EQ(Address(blocks[i]), Address(blocks[i - 1]) + step);
        // The pool's end checks that every block came back.
        for (void* b : blocks)
            pool.Free(b);
    }
}

TEST(BlockPool, FreedBlockIsTheNextHandedOutAndPoisonedMeanwhile) {
    BlockPool pool(128);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    EXPECT_FALSE(Poisoned(b));
    pool.Free(b);
    EXPECT_EQ(Poisoned(b), kSanitized);
    EXPECT_EQ(Poisoned(static_cast<char*>(b) + 127), kSanitized);
    // The rest of the chunk, never handed out, is poisoned too.
    EXPECT_EQ(Poisoned(static_cast<char*>(c) + 128), kSanitized);
    EXPECT_FALSE(Poisoned(a));
    EXPECT_FALSE(Poisoned(c));
    // Freed twice, it would be handed out twice: found where it can be.
    if (kSanitized) {
        Log::SetFatalHandler([](const std::string& message) { throw std::runtime_error(message); });
        EXPECT_THROW(pool.Free(b), std::runtime_error);
        Log::SetFatalHandler(nullptr);
    }
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_FALSE(Poisoned(b));
    for (void* p : {a, b, c})
        pool.Free(p);
}

TEST(BlockPool, ClassOfItsSizeIsPooledADerivedOneIsNot) {
    auto* first = new Pooled;
    auto* second = new Pooled;
    EXPECT_EQ(Address(second), Address(first) + 128);
    // A derived class of another size comes from the heap and goes back
    // there when deleted through its base.
    Pooled* larger = new Larger;
    delete larger;
    delete second;
    // The freed slot is reused by the next object made.
    auto* third = new Pooled;
    EXPECT_EQ(third, second);
    delete third;
    delete first;
}

TEST(BlockPool, MapNodesFromThePoolLieInInsertionOrder) {
    using Map = std::map<int, double, std::less<int>, PoolAllocator<std::pair<const int, double>>>;
    Map map;
    // Keys inserted out of key order: the nodes follow the insertions.
    std::vector<const double*> values;
    for (int key : {5, 1, 9, 3, 7})
        values.push_back(&map[key]);
    for (size_t i = 1; i < values.size(); i++)
        EXPECT_GT(Address(values[i]), Address(values[i - 1]));
    map.erase(1);
    const double* reused = &map[2];
    EXPECT_EQ(reused, values[1]);
    Map copy = map;
    EXPECT_EQ(copy.size(), 5u);
}
