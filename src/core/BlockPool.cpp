#include "core/BlockPool.h"

#include "core/Log.h"

#include <algorithm>
#include <cassert>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#define CV_IS_POISONED(p) __asan_address_is_poisoned(p)
#else
#define CV_POISON(p, n) ((void)(p), (void)(n))
#define CV_UNPOISON(p, n) ((void)(p), (void)(n))
#define CV_IS_POISONED(p) ((void)(p), false)
#endif

namespace {

// A chunk is one huge page where the system gives them: a pass over
// thousands of ships then needs a few address translations, not one per
// ship.
constexpr size_t kChunkBytes = 2 * 1024 * 1024;
constexpr size_t kMinBlocksPerChunk = 16;

} // namespace

BlockPool::BlockPool(size_t blockSize)
    : m_blockSize((blockSize + kAlignment - 1) / kAlignment * kAlignment),
      m_blocksPerChunk(std::max(kMinBlocksPerChunk, kChunkBytes / m_blockSize)) {}

BlockPool::~BlockPool() {
    assert(m_inUse == 0);
    ReleaseChunks();
}

void* BlockPool::Allocate() {
    void* block;
    if (!m_free.empty()) {
        block = m_free.back();
        m_free.pop_back();
    } else {
        if (m_next == m_end) {
            const size_t bytes = m_blockSize * m_blocksPerChunk;
            m_chunks.reserve(m_chunks.size() + 1);
            m_next = static_cast<char*>(::operator new(bytes, std::align_val_t(kChunkBytes)));
            madvise(m_next, bytes, MADV_HUGEPAGE);
            m_end = m_next + bytes;
            m_chunks.push_back(m_next);
            // Room for every block of the chunks to be freed: Free never
            // allocates, so it cannot throw.
            m_free.reserve(m_chunks.size() * m_blocksPerChunk);
            CV_POISON(m_next, bytes);
        }
        block = m_next;
        m_next += m_blockSize;
    }
    CV_UNPOISON(block, m_blockSize);
    m_inUse++;
    return block;
}

void BlockPool::Free(void* block) {
    if (!block)
        return;
    // A block freed twice would be handed out twice.
    if (CV_IS_POISONED(block))
        Log::Fatal("BlockPool: a block of {} bytes freed twice", m_blockSize);
    CV_POISON(block, m_blockSize);
    m_free.push_back(block);
    if (--m_inUse == 0)
        ReleaseChunks();
}

void BlockPool::ReleaseChunks() {
    for (void* chunk : m_chunks) {
        CV_UNPOISON(chunk, m_blockSize * m_blocksPerChunk);
        ::operator delete(chunk, std::align_val_t(kChunkBytes));
    }
    m_chunks.clear();
    m_free.clear();
    m_next = m_end = nullptr;
}
