#pragma once

// The body list of a save. The world hands it each body's record in save
// index order (index 1 first) while it saves; once every record is made,
// the scripts add the components of some bodies by their place in the list.
// Records are JSON objects that hold no "lua_components" of their own.
// Main thread; one list per save.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

class SavedBodies {
public:
    virtual ~SavedBodies() = default;
    virtual void Add(nlohmann::json&& record) = 0;
    // The records added so far.
    virtual std::size_t Count() const = 0;
    // The record at position (0-based, below Count()) gets the components as
    // its "lua_components".
    virtual void AddComponents(std::size_t position, nlohmann::json&& components) = 0;
};

// The list as the JSON array a save document holds; the array, made empty
// by the caller, outlives this.
class SavedBodiesJson final : public SavedBodies {
public:
    explicit SavedBodiesJson(nlohmann::json& array) : m_array(array) {}
    // Runs save, which writes document["space"] and hands the body records
    // to the list it is given; the list then goes in as the space's "bodies".
    static void SaveInto(nlohmann::json& document, const std::function<void(SavedBodies&)>& save);
    void Add(nlohmann::json&& record) override;
    std::size_t Count() const override;
    void AddComponents(std::size_t position, nlohmann::json&& components) override;

private:
    nlohmann::json& m_array;
};

// The list as a save file holds it: each record is encoded to CBOR as it
// arrives and only its bytes are kept, a small part of the memory its JSON
// nodes take, in blocks that are never moved or copied as the list grows;
// components stay JSON until the list is written.
class SavedBodiesCbor final : public SavedBodies {
public:
    using Output = nlohmann::detail::output_adapter_t<std::uint8_t>;

    SavedBodiesCbor();
    SavedBodiesCbor(const SavedBodiesCbor&) = delete;
    SavedBodiesCbor& operator=(const SavedBodiesCbor&) = delete;

    // A record that is not an object throws std::invalid_argument.
    void Add(nlohmann::json&& record) override;
    std::size_t Count() const override;
    void AddComponents(std::size_t position, nlohmann::json&& components) override;

    // Writes the list: the same bytes nlohmann::json::to_cbor makes of the
    // array SavedBodiesJson would have built.
    void WriteCbor(const Output& out) const;

private:
    // A record's entries after its map head, in one block, split where
    // "lua_components" belongs in the sorted key order.
    struct Record {
        std::size_t block, begin, split, end;
        std::size_t entries;
        nlohmann::json components; // null while there are none
    };

    std::vector<std::vector<std::uint8_t>> m_blocks;
    std::vector<Record> m_records;
    std::vector<std::uint8_t> m_scratch; // the record being encoded
    Output m_out;
    nlohmann::detail::binary_writer<nlohmann::json, std::uint8_t> m_writer;
};
