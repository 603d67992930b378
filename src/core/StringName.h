#pragma once

#include "core/Fnv1a.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// Interned string carrying its 32-bit FNV-1a hash. Names of up to 15 bytes
// are stored inline; longer ones share a reference-counted buffer found
// through the calling thread's intern table. Names may be copied and released
// on any thread; only the owning thread looks up, inserts and sweeps its table.
class StringName {
public:
    struct Buffer;
    class InternTable;

    static constexpr uint32_t MaxInline = 15;

    StringName() { m_inline[0] = '\0'; }
    StringName(std::string_view text, uint32_t hash = 0);
    StringName(const char* text) : StringName(std::string_view(text)) {}
    StringName(const std::string& text) : StringName(std::string_view(text)) {}
    StringName(const StringName& other);
    StringName(StringName&& other) noexcept;
    StringName& operator=(const StringName& other);
    StringName& operator=(StringName&& other) noexcept;
    ~StringName() { Release(); }

    // Drops this name's reference to a shared buffer; the name becomes empty.
    void Release();

    uint32_t hash() const { return m_hash; }
    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const char* c_str() const;
    std::string_view sv() const { return {c_str(), m_size}; }

    // Equal hashes and equal bytes.
    bool operator==(const StringName& other) const;

    // Number of names sharing this name's buffer; 0 for an inline name.
    int32_t GetSharedCount() const;

    // The 32-bit FNV-1a hash of the text.
    static constexpr uint32_t Hash(std::string_view text) { return Fnv1a32(text); }

    static InternTable& GetInternTable();

private:
    void CopyFrom(const StringName& other);

    uint32_t m_hash = 0;
    uint32_t m_size = 0;
    union {
        char m_inline[MaxInline + 1];
        Buffer* m_buffer;
    };
};

// Open-addressed robin-hood table mapping a hash to its shared buffer, one per
// thread. Entries whose buffer nobody references any more are removed (and
// their buffers freed) by Sweep.
class StringName::InternTable {
public:
    static constexpr uint32_t InitialCapacity = 16384;

    InternTable();
    ~InternTable();
    InternTable(const InternTable&) = delete;
    InternTable& operator=(const InternTable&) = delete;

    // The buffer slot of the entry for hash, made (holding null) when absent.
    Buffer*& Insert(uint32_t hash);
    // Removes unreferenced entries; without force at most once per 15 us.
    void Sweep(bool force);

    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }

private:
    static constexpr uint32_t NotPlaced = ~0u;

    // Robin-hood insertion of an entry known to be absent; the slot the entry
    // took, or NotPlaced when the table had to grow meanwhile.
    uint32_t Place(uint32_t hash, Buffer* buffer);
    uint32_t Find(uint32_t hash) const;
    void Rehash();
    void Erase(uint32_t slot);
    void Allocate(uint32_t capacity);

    uint32_t* m_hashes = nullptr;
    uint8_t* m_distances = nullptr;
    Buffer** m_buffers = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    std::chrono::steady_clock::time_point m_lastSweep;
};

template <>
struct std::hash<StringName> {
    size_t operator()(const StringName& n) const noexcept { return n.hash(); }
};
