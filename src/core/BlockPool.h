#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Blocks of one size, handed out in address order from chunks of 2 MiB (a
// huge page each, where the system gives them), for the objects a physics
// step visits one after another (ships, their geoms and components): made
// one after another, they lie one after another, and a pass over them reads
// memory in order instead of hopping between heap blocks strewn among their
// cold parts. A freed block is the next one handed out; the chunks go back
// to the heap when the last block is freed. Blocks start on a cache line.
// Under AddressSanitizer a free block is poisoned, so a use after delete is
// still reported. Main thread only: nothing is locked.
class BlockPool {
public:
    static constexpr size_t kAlignment = 64;

    // Blocks of at least blockSize bytes (rounded up to kAlignment).
    explicit BlockPool(size_t blockSize);
    // Every block must have been freed.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Throws std::bad_alloc when the heap has no room for a new chunk.
    void* Allocate();
    // A block this pool handed out and not yet freed.
    void Free(void* block);

private:
    void ReleaseChunks();

    size_t m_blockSize;
    size_t m_blocksPerChunk;
    std::vector<void*> m_chunks;
    // Freed blocks, the last freed on top.
    std::vector<void*> m_free;
    // The next never used block of the last chunk, and its end.
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_inUse = 0;
};

// Gives a class an operator new and delete that take objects of exactly its
// size from one BlockPool, so that they lie in the order they were made; a
// derived class of another size uses the heap. The pool is never destroyed:
// objects may be deleted during the program's exit.
template <typename T>
class PooledInOrder {
public:
    static void* operator new(size_t size) {
        return size == sizeof(T) ? Pool().Allocate() : ::operator new(size);
    }
    static void operator delete(void* p, size_t size) {
        if (size == sizeof(T))
            Pool().Free(p);
        else
            ::operator delete(p);
    }

private:
    static BlockPool& Pool() {
        static BlockPool& pool = *new BlockPool(sizeof(T));
        return pool;
    }
};

// A standard allocator taking single objects from one BlockPool per type,
// for the nodes of a container whose elements a step walks in the order
// they were made; arrays come from the heap.
template <typename T>
class PoolAllocator {
public:
    using value_type = T;

    PoolAllocator() = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) {}

    T* allocate(size_t n) {
        return static_cast<T*>(n == 1 ? Pool().Allocate() : ::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) {
        if (n == 1)
            Pool().Free(p);
        else
            ::operator delete(p);
    }
    friend bool operator==(const PoolAllocator&, const PoolAllocator&) { return true; }

private:
    static BlockPool& Pool() {
        static_assert(alignof(T) <= BlockPool::kAlignment);
        static BlockPool& pool = *new BlockPool(sizeof(T));
        return pool;
    }
};
