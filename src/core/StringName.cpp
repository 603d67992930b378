/*
 * Stores a text as its hash, its size and either inline characters or a pointer to a counted
 * buffer; a size above MaxInline is the only sign that the union holds the pointer. Making a long
 * name looks its hash up in the calling thread's table and takes a reference on the buffer found
 * or made there. Copies add a reference and moves hand one over. An attached buffer whose last
 * reference goes stays in the table, where the same text can pick it up again until a sweep erases
 * the entry.
 */
#include "core/StringName.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// One malloc'd block: the header, then the characters and a NUL.
// A buffer is "attached" while its thread's table holds it: the table's sweep
// frees it once unreferenced. A detached buffer (a second text whose hash
// collides with an entry in use, or one left over when its thread ended) is
// freed by whichever name drops its last reference.
struct StringName::Buffer {
    std::atomic<int32_t> count;
    std::atomic<bool> detached;

    char* Text() { return reinterpret_cast<char*>(this + 1); }

    // The count starts at 0: the constructor that asked for the buffer adds the first reference
    // itself.
    static Buffer* Make(std::string_view text, bool detached) {
        void* mem = std::malloc(sizeof(Buffer) + text.size() + 1);
        if (!mem)
            throw std::bad_alloc();
        Buffer* b = new (mem) Buffer{{0}, {detached}};
        std::memcpy(b->Text(), text.data(), text.size());
        b->Text()[text.size()] = '\0';
        return b;
    }
    // The header was built by placement new in malloc'd memory, so it is destroyed by hand and the
    // block goes back through free, not delete.
    static void Free(Buffer* b) {
        b->~Buffer();
        std::free(b);
    }
    bool Holds(std::string_view text) {
        return std::memcmp(Text(), text.data(), text.size()) == 0 && Text()[text.size()] == '\0';
    }
};

StringName::StringName(std::string_view text, uint32_t hash) {
    m_inline[0] = '\0';
    // Empty text, and text too long for the 32-bit size, both give the empty name with hash 0.
    if (text.empty() || text.size() >= 0xffffffffu)
        return;
    m_hash = hash ? hash : Hash(text);
    m_size = uint32_t(text.size());
    // 15 bytes and the NUL fill m_inline exactly; a text of 16 bytes is the shortest to go through
    // the table.
    if (m_size <= MaxInline) {
        std::memcpy(m_inline, text.data(), m_size);
        m_inline[m_size] = '\0';
        return;
    }
    // The reference points into the table's array, so it must be used before another Insert or
    // Sweep can move entries. If Make throws for a new entry, its null buffer stays behind, to be
    // filled by the next name with that hash or removed by Sweep.
    Buffer*& slot = GetInternTable().Insert(m_hash);
    Buffer* buffer = slot;
    if (!buffer) {
        buffer = slot = Buffer::Make(text, false);
    } else if (!buffer->Holds(text)) {
        // Another text with the same hash: never hand back its characters.
        if (buffer->count.load(std::memory_order_acquire) == 0) {
            Buffer::Free(buffer);
            buffer = slot = Buffer::Make(text, false);
        } else {
            // The entry keeps its buffer. While that one is in use, each further name made from
            // this second text gets a detached buffer of its own.
            buffer = Buffer::Make(text, true);
        }
    }
    buffer->count.fetch_add(1, std::memory_order_relaxed);
    m_buffer = buffer;
}

StringName::StringName(const StringName& other) {
    CopyFrom(other);
}

StringName::StringName(StringName&& other) noexcept : m_hash(other.m_hash), m_size(other.m_size) {
    // The union is copied as raw bytes, so this carries over the characters or the pointer alike.
    // The count stays as it is, because emptying the source passes its reference on.
    std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
    other.m_hash = other.m_size = 0;
    other.m_inline[0] = '\0';
}

StringName& StringName::operator=(const StringName& other) {
    // Without this check Release would empty the very name that CopyFrom is about to read.
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

StringName& StringName::operator=(StringName&& other) noexcept {
    if (this != &other) {
        Release();
        m_hash = std::exchange(other.m_hash, 0);
        m_size = std::exchange(other.m_size, 0);
        std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
        other.m_inline[0] = '\0';
    }
    return *this;
}

// Overwrites the union without releasing it, so this name must hold no reference on entry.
void StringName::CopyFrom(const StringName& other) {
    m_hash = other.m_hash;
    m_size = other.m_size;
    std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
    if (m_size > MaxInline)
        m_buffer->count.fetch_add(1, std::memory_order_relaxed);
}

void StringName::Release() {
    if (m_size > MaxInline) {
        Buffer* b = m_buffer;
        if (b->count.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
            b->detached.load(std::memory_order_acquire))
            Buffer::Free(b);
    }
    // An empty name holds no reference, so a second Release, such as the destructor's, does
    // nothing.
    m_hash = m_size = 0;
    m_inline[0] = '\0';
}

const char* StringName::c_str() const {
    return m_size > MaxInline ? m_buffer->Text() : m_inline;
}

bool StringName::operator==(const StringName& other) const {
    if (m_hash != other.m_hash || m_size != other.m_size)
        return false;
    const char *a = c_str(), *b = other.c_str();
    // Names sharing a buffer, as copies do, match by pointer. The bytes still decide otherwise,
    // since the same text interned on two threads lies in two buffers.
    return a == b || std::memcmp(a, b, m_size) == 0;
}

int32_t StringName::GetSharedCount() const {
    return m_size > MaxInline ? m_buffer->count.load(std::memory_order_acquire) : 0;
}

StringName::InternTable& StringName::GetInternTable() {
    static thread_local InternTable table;
    return table;
}

StringName::InternTable::InternTable() : m_lastSweep(std::chrono::steady_clock::now()) {
    Allocate(InitialCapacity);
}

StringName::InternTable::~InternTable() {
    // Names made on this thread may live on elsewhere: hand every buffer still
    // referenced over to its names, free the rest. The table's own temporary
    // reference keeps a concurrent release from missing the hand-over.
    for (uint32_t i = 0; i < m_capacity; i++) {
        Buffer* b = m_buffers[i];
        if (!m_hashes[i] || !b)
            continue;
        b->count.fetch_add(1, std::memory_order_relaxed);
        b->detached.store(true, std::memory_order_release);
        if (b->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Buffer::Free(b);
    }
    std::free(m_hashes);
    std::free(m_distances);
    std::free(m_buffers);
}

// The capacity must be a power of two, because probing wraps with capacity - 1 as a mask. calloc's
// zeros matter too: a zero hash marks a free slot.
void StringName::InternTable::Allocate(uint32_t capacity) {
    m_capacity = capacity;
    m_hashes = static_cast<uint32_t*>(std::calloc(capacity, sizeof(uint32_t)));
    m_distances = static_cast<uint8_t*>(std::calloc(capacity, sizeof(uint8_t)));
    m_buffers = static_cast<Buffer**>(std::calloc(capacity, sizeof(Buffer*)));
    if (!m_hashes || !m_distances || !m_buffers)
        std::abort();
}

uint32_t StringName::InternTable::Find(uint32_t hash) const {
    const uint32_t mask = m_capacity - 1;
    uint32_t i = hash & mask;
    for (uint32_t dist = 0;; dist++, i = (i + 1) & mask) {
        if (m_hashes[i] == hash)
            return i;
        // Place would have taken this slot from an entry nearer its home, so meeting one proves
        // the hash absent: a probe at distance 2 that finds a distance of 1 can stop.
        if (m_hashes[i] == 0 || m_distances[i] < dist)
            return NotPlaced;
    }
}

StringName::Buffer*& StringName::InternTable::Insert(uint32_t hash) {
    // At the initial 16384 slots the limit is 14745 entries; an Insert that finds more doubles the
    // table first.
    if (m_count > uint32_t(0.9 * m_capacity))
        Rehash();
    uint32_t slot = Find(hash);
    if (slot != NotPlaced)
        return m_buffers[slot];
    slot = Place(hash, nullptr);
    m_count++;
    // The table grew during Place and every slot may have changed, so the entry is looked up
    // afresh.
    if (slot == NotPlaced)
        slot = Find(hash);
    return m_buffers[slot];
}

uint32_t StringName::InternTable::Place(uint32_t hash, Buffer* buffer) {
    const uint32_t mask = m_capacity - 1;
    uint32_t i = hash & mask;
    uint32_t dist = 0;
    uint32_t placedAt = NotPlaced;
    for (;; i = (i + 1) & mask, dist++) {
        if (dist > 255) {
            // A probe run longer than a distance byte holds: grow, then place
            // the entry still being carried.
            Rehash();
            Place(hash, buffer);
            return NotPlaced;
        }
        if (m_hashes[i] == 0) {
            m_hashes[i] = hash;
            m_distances[i] = uint8_t(dist);
            m_buffers[i] = buffer;
            return placedAt == NotPlaced ? i : placedAt;
        }
        // The entry further from home wins the slot. One carried at distance 3 evicts one at
        // distance 1, and the loop goes on to place the evicted entry, at distance 2 in the next
        // slot. Only the first swap settles the new entry, hence placedAt.
        if (m_distances[i] < dist) {
            if (placedAt == NotPlaced)
                placedAt = i;
            std::swap(m_hashes[i], hash);
            std::swap(m_buffers[i], buffer);
            uint8_t d = m_distances[i];
            m_distances[i] = uint8_t(dist);
            dist = d;
        }
    }
}

// Place may itself call Rehash. The old arrays are therefore held in locals, and the loop carries
// on into whichever arrays are then current. m_count stays unchanged, as no entry is added or
// lost.
void StringName::InternTable::Rehash() {
    uint32_t* hashes = m_hashes;
    uint8_t* distances = m_distances;
    Buffer** buffers = m_buffers;
    const uint32_t capacity = m_capacity;
    Allocate(capacity * 2);
    for (uint32_t i = 0; i < capacity; i++)
        if (hashes[i])
            Place(hashes[i], buffers[i]);
    std::free(hashes);
    std::free(distances);
    std::free(buffers);
}

void StringName::InternTable::Sweep(bool force) {
    // Workers sweep after every task; most hold no long names, and then
    // neither the clock nor the table is worth reading.
    if (m_count == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastSweep < std::chrono::microseconds(15))
        return;
    m_lastSweep = now;
    for (uint32_t i = 0; i < m_capacity; i++) {
        if (!m_hashes[i])
            continue;
        Buffer* b = m_buffers[i];
        if (b && b->count.load(std::memory_order_acquire) != 0)
            continue;
        Erase(i);
    }
}

void StringName::InternTable::Erase(uint32_t slot) {
    const uint32_t mask = m_capacity - 1;
    if (m_buffers[slot])
        Buffer::Free(m_buffers[slot]);
    m_count--;
    uint32_t j = slot;
    // Closes the gap by moving followers back one slot, up to a free slot or an entry already at
    // home, so Find's early stop stays valid without deletion marks. Erasing the first of
    // distances 0, 1, 2, 0 leaves 0, 1, free, 0.
    for (uint32_t n = (j + 1) & mask; m_hashes[n] && m_distances[n]; j = n, n = (n + 1) & mask) {
        m_hashes[j] = m_hashes[n];
        m_distances[j] = uint8_t(m_distances[n] - 1);
        m_buffers[j] = m_buffers[n];
    }
    m_hashes[j] = 0;
    m_distances[j] = 0;
    m_buffers[j] = nullptr;
}
