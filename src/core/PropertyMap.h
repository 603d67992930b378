#pragma once

#include "core/Color.h"
#include "core/Quaternion.h"
#include "core/RefCounted.h"
#include "core/StringName.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <variant>
#include <vector>

class PropertyMap;

// A script-visible value; the variant index is the kind:
// 0 null, 1 bool, 2 number, 3 integer, 4 vec2, 5 vec3, 6 colour,
// 7 quaternion, 8 string, 9 nested map.
using Property = std::variant<std::monostate, bool, double, int64_t, vector2d, vector3d, Color4ub,
                              Quaternionf, StringName, RefCountedPtr<PropertyMap>>;

// A small table of named values keyed by StringName, found by hash with
// linear probing. Two names with the same hash are the same key. There is no
// removal: storing a null value keeps the key. Main thread only.
class PropertyMap : public RefCounted {
public:
    struct Entry {
        StringName key;
        Property value;
    };

    // Writes one number property of one map that its owner sets over and
    // over (a ship's fuel, every step): the key is looked up only when
    // something else changed the map or moved its entries since the last
    // write, so an unchanged value reads and dirties none of the map's
    // memory, a changed one only its own place, and readers see what a
    // write each time would have left. One writer per key of the map.
    class NumberWriter {
    public:
        // Stores the number under the key in place, or replaces whatever
        // else the key holds.
        void Write(PropertyMap& map, const StringName& key, double value);

    private:
        double* m_number = nullptr; // the value's place, while the version holds
        uint64_t m_written = 0;     // the bits of the last value written
        uint64_t m_version = 0;     // the map's version after it; no map has 0
    };

    // Nested maps deeper than this in a JSON form make the load fail as a
    // corrupt save instead of exhausting the stack.
    static constexpr int MaxJsonDepth = 64;

    PropertyMap() = default;
    ~PropertyMap() override { Clear(); }

    // The key's entry; an entry holding null when absent.
    const Entry& GetEntry(uint32_t hash) const;
    // The number stored under the key hash, to change in place; null when
    // the key is absent or holds another kind of value. Counts as a change.
    double* FindNumber(uint32_t hash);
    // Inserts or replaces the entry of that key hash.
    void SetEntry(uint32_t hash, Entry&& entry);
    void Set(const StringName& key, const Property& value);
    void Set(const StringName& key, const std::string& value);
    // Empties every slot; the slot count stays.
    void Clear();
    // Doubles the slot count (32 from none) and reinserts every entry.
    void Rehash();

    uint32_t Count() const { return m_count; }
    uint32_t SlotCount() const { return uint32_t(m_hashes.size()); }

    // Visits the occupied entries in slot order (a key hashing to 0 first).
    class Iterator {
    public:
        Iterator(const PropertyMap* map, size_t slot) : m_map(map), m_slot(slot) { Skip(); }
        const Entry& operator*() const;
        const Entry* operator->() const { return &**this; }
        Iterator& operator++();
        bool operator==(const Iterator& other) const { return m_slot == other.m_slot; }

    private:
        void Skip();
        const PropertyMap* m_map;
        size_t m_slot; // 0 is the zero-hash entry, slot i + 1 is table slot i
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, m_hashes.size() + 1); }

    // The JSON form: an object with one member per key, each value a
    // ["tag", value] pair. Loading clears the map first; a value that is not
    // an object leaves it empty. Type mismatches raise the JSON library's
    // type errors; nesting beyond MaxJsonDepth raises SavedGameCorruptException.
    void SaveToJson(nlohmann::json& out) const;
    void LoadFromJson(const nlohmann::json& in);
    static nlohmann::json ValueToJson(const Property& value);

private:
    void LoadFromJson(const nlohmann::json& in, int depth);
    static Property ValueFromJson(const nlohmann::json& in, int depth);
    size_t Probe(uint32_t hash) const;
    // FindNumber and SetEntry without counting a change: what a
    // NumberWriter does to its own key leaves the other writers' records
    // valid.
    double* NumberAt(uint32_t hash);
    void Store(uint32_t hash, Entry&& entry);

    // Counts the changes made through the public interface and every move
    // of the entries (a rehash); first, to share the cache line of the
    // header that every use of a body reads.
    uint64_t m_version = 1;
    std::vector<uint32_t> m_hashes;
    std::vector<Entry> m_entries;
    uint32_t m_count = 0;
    // The hash 0 marks a free slot, so a key hashing to 0 lives here.
    bool m_hasZeroKey = false;
    Entry m_zeroEntry;
};

// Base of objects that carry properties (bodies); the map is held by value
// and never shared through a RefCountedPtr.
class PropertiedObject {
public:
    PropertyMap properties;
};
