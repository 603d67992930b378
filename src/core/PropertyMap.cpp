/*
 * Keeps named values in an open-addressing hash table: two parallel arrays, one of hashes and one
 * of entries, with a hash of 0 marking a free slot and a separate entry for a key that hashes to
 * 0. Lookups and stores share one probe, which relies on the table growing before it fills. A
 * version number ties the table to its number writers, which trust a remembered place only while
 * that number stands still. The JSON half turns each value into a tagged pair and back, recursing
 * through nested maps.
 */
#include "core/PropertyMap.h"

#include "core/JsonForms.h"
#include "core/SavedGameCorruptException.h"

#include <bit>
#include <string>
#include <string_view>
#include <utility>

using nlohmann::json;

const PropertyMap::Entry& PropertyMap::GetEntry(uint32_t hash) const {
    static const Entry absent;
    if (m_count == 0)
        return absent;
    if (hash == 0)
        return m_hasZeroKey ? m_zeroEntry : absent;
    if (m_hashes.empty())
        return absent;
    // A miss ends on a free slot, whose entry is still in its default state, so the caller gets
    // null without a further check. This is why Clear resets entries as well as hashes.
    return m_entries[Probe(hash)];
}

double* PropertyMap::FindNumber(uint32_t hash) {
    // Counted even before the key is found, because the caller may change the number through the
    // pointer, which the map cannot see.
    ++m_version;
    return NumberAt(hash);
}

double* PropertyMap::NumberAt(uint32_t hash) {
    Entry* entry = nullptr;
    if (hash == 0)
        entry = m_hasZeroKey ? &m_zeroEntry : nullptr;
    else if (!m_hashes.empty())
        if (const size_t i = Probe(hash); m_hashes[i] == hash)
            entry = &m_entries[i];
    return entry ? std::get_if<double>(&entry->value) : nullptr;
}

// Needs a table that is not empty, a power of two in size and with at least one free slot, or the
// mask fails or the loop never ends. With 32 slots, hash 33 starts at slot 1; if 65 sits there, it
// moves on to slot 2.
size_t PropertyMap::Probe(uint32_t hash) const {
    const size_t mask = m_hashes.size() - 1;
    size_t i = hash & mask;
    while (m_hashes[i] != hash && m_hashes[i] != 0)
        i = (i + 1) & mask;
    return i;
}

void PropertyMap::SetEntry(uint32_t hash, Entry&& entry) {
    ++m_version;
    Store(hash, std::move(entry));
}

void PropertyMap::Store(uint32_t hash, Entry&& entry) {
    if (hash == 0) {
        if (!m_hasZeroKey)
            ++m_count;
        m_hasZeroKey = true;
        m_zeroEntry.key = std::move(entry.key);
        m_zeroEntry.value = std::move(entry.value);
        return;
    }
    // Grows before looking the key up, so replacing a key at the threshold
    // grows the table too.
    if (m_count >= uint32_t(m_hashes.size() * 0.8))
        Rehash();
    // A free slot is certain here: 32 slots allow 25 entries (25.6 cut down) before the table
    // doubles, and a table without slots has a limit of 0, so it has just received its first 32.
    const size_t i = Probe(hash);
    if (m_hashes[i] == 0)
        ++m_count;
    m_hashes[i] = hash;
    m_entries[i].key = std::move(entry.key);
    m_entries[i].value = std::move(entry.value);
}

void PropertyMap::Set(const StringName& key, const Property& value) {
    SetEntry(key.hash(), Entry{key, value});
}

void PropertyMap::Set(const StringName& key, const std::string& value) {
    SetEntry(key.hash(), Entry{key, Property(StringName(value))});
}

void PropertyMap::Clear() {
    ++m_version;
    for (size_t i = 0; i < m_hashes.size(); ++i) {
        if (m_hashes[i]) {
            m_entries[i] = Entry();
            m_hashes[i] = 0;
        }
    }
    m_zeroEntry = Entry();
    m_hasZeroKey = false;
    m_count = 0;
}

void PropertyMap::Rehash() {
    // The writers' places move.
    ++m_version;
    const size_t slots = m_hashes.empty() ? 32 : m_hashes.size() * 2;
    std::vector<uint32_t> hashes(slots, 0);
    std::vector<Entry> entries(slots);
    // From here the members are the new, empty arrays, so Probe below searches the new table while
    // the locals hold the old one.
    std::swap(hashes, m_hashes);
    std::swap(entries, m_entries);
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (!hashes[i])
            continue;
        // The old hashes are all different, so this always ends on a free slot. The count stays as
        // it was, and the zero-hash entry does not move.
        const size_t j = Probe(hashes[i]);
        m_hashes[j] = hashes[i];
        m_entries[j] = std::move(entries[i]);
    }
}

void PropertyMap::NumberWriter::Write(PropertyMap& map, const StringName& key, double value) {
    // Comparing bits lets an unchanged NaN count as equal and keeps 0.0 apart from -0.0.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    // Versions are counted per map, so a writer has to stay with one map and one key for a match
    // to mean anything.
    if (map.m_version == m_version) {
        if (bits == m_written)
            return;
        *m_number = value;
    } else if (double* number = map.NumberAt(key.hash())) {
        *number = value;
        m_number = number;
    } else {
        map.Store(key.hash(), Entry{key, value});
        // Looked up again because Store may have rehashed and moved the entry.
        m_number = map.NumberAt(key.hash());
    }
    m_written = bits;
    // Read last, since a rehash inside Store raises the version.
    m_version = map.m_version;
}

const PropertyMap::Entry& PropertyMap::Iterator::operator*() const {
    return m_slot == 0 ? m_map->m_zeroEntry : m_map->m_entries[m_slot - 1];
}

PropertyMap::Iterator& PropertyMap::Iterator::operator++() {
    ++m_slot;
    Skip();
    return *this;
}

// Stops at an occupied place or at slot count + 1, which is what end() holds. An empty map without
// slots goes from 0 straight to 1, its end.
void PropertyMap::Iterator::Skip() {
    if (m_slot == 0 && !m_map->m_hasZeroKey)
        ++m_slot;
    while (m_slot != 0 && m_slot <= m_map->m_hashes.size() && m_map->m_hashes[m_slot - 1] == 0)
        ++m_slot;
}

json PropertyMap::ValueToJson(const Property& value) {
    struct Writer {
        json operator()(std::monostate) const { return nullptr; }
        json operator()(bool b) const { return json::array({"bool", b}); }
        json operator()(double d) const { return json::array({"num", d}); }
        json operator()(int64_t i) const { return json::array({"int", i}); }
        json operator()(const vector2d& v) const {
            json j;
            VectorToJson(j, v);
            return json::array({"vec2", j});
        }
        json operator()(const vector3d& v) const {
            json j;
            VectorToJson(j, v);
            return json::array({"vec3", j});
        }
        json operator()(const Color4ub& c) const {
            json j;
            ColorToJson(j, c);
            return json::array({"color", j});
        }
        json operator()(const Quaternionf& q) const {
            json j;
            QuaternionToJson(j, q);
            return json::array({"quat", j});
        }
        json operator()(const StringName& s) const { return json::array({"str", std::string(s.sv())}); }
        json operator()(const RefCountedPtr<PropertyMap>& m) const {
            // A null map pointer is saved as an empty object, so it loads as an empty map.
            json j = json::object();
            if (m)
                m->SaveToJson(j);
            return json::array({"map", j});
        }
    };
    return std::visit(Writer(), value);
}

void PropertyMap::SaveToJson(json& out) const {
    out = json::object();
    for (const Entry& e : *this)
        out[std::string(e.key.sv())] = ValueToJson(e.value);
}

void PropertyMap::LoadFromJson(const json& in) {
    LoadFromJson(in, 0);
}

void PropertyMap::LoadFromJson(const json& in, int depth) {
    Clear();
    if (!in.is_object())
        return;
    for (const auto& [name, value] : in.items()) {
        Property p = ValueFromJson(value, depth);
        StringName key(name);
        // Taken before the key is moved into the entry.
        const uint32_t hash = key.hash();
        SetEntry(hash, Entry{std::move(key), std::move(p)});
    }
}

// A value that is not a tagged pair, or has an unknown tag, becomes null, and its key is still
// stored. The plain JSON null written for an empty value comes back this way.
Property PropertyMap::ValueFromJson(const json& in, int depth) {
    if (!in.is_array() || in.size() != 2 || !in[0].is_string())
        return {};
    // Compared as a view: each comparison with a tag is one length check
    // and, when the lengths agree, a compare of a few bytes.
    const std::string_view tag = in[0].get_ref<const std::string&>();
    const json& v = in[1];
    if (tag == "bool")
        return v.get<bool>();
    if (tag == "num")
        return v.get<double>();
    if (tag == "int") {
        // A float outside the 64-bit range would convert with undefined
        // behaviour: report it as a type error instead.
        if (v.is_number_float()) {
            const double d = v.get<double>();
            // Negated so that NaN fails too. The upper bound is excluded because 2^63 itself does
            // not fit.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
                throw json::type_error::create(302, "number out of range: " + v.dump(), &v);
        }
        return v.get<int64_t>();
    }
    if (tag == "str")
        return StringName(v.get_ref<const std::string&>());
    if (tag == "vec2") {
        vector2d r;
        JsonToVector(&r, v);
        return r;
    }
    if (tag == "vec3") {
        vector3d r;
        JsonToVector(&r, v);
        return r;
    }
    if (tag == "color") {
        Color4ub r;
        JsonToColor(&r, v);
        return r;
    }
    if (tag == "quat") {
        Quaternionf r = Quaternionf::Identity;
        JsonToQuaternion(&r, v);
        return r;
    }
    if (tag == "map") {
        // The outermost map loads at depth 0, so 64 levels below it are accepted and the next one
        // throws.
        if (depth >= MaxJsonDepth)
            throw SavedGameCorruptException();
        RefCountedPtr<PropertyMap> map(new PropertyMap);
        map->LoadFromJson(v, depth + 1);
        return map;
    }
    return {};
}
