#pragma once

// The body list of a save. The world hands it each body's record in save
// index order (index 1 first) while it saves; once every record is made,
// the scripts add the components of some bodies by their place in the list.
// Records are JSON objects that hold no "lua_components" of their own.
// Main thread; one list per save.
//
// The list is kept as the save file holds it: each record is encoded to CBOR
// as it arrives and only its bytes are kept, a small part of the memory its
// JSON nodes take, in blocks that are never moved or copied as the list
// grows; components stay JSON until the list is written.

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

class SavedBodies {
public:
    using Output = nlohmann::detail::output_adapter_t<std::uint8_t>;

    SavedBodies();
    SavedBodies(const SavedBodies&) = delete;
    SavedBodies& operator=(const SavedBodies&) = delete;

    // A record that is not an object throws std::invalid_argument.
    void Add(nlohmann::json&& record);
    // The records added so far.
    std::size_t Count() const;
    // The record at position (0-based, below Count()) gets the components as
    // its "lua_components"; std::out_of_range beyond the list.
    void AddComponents(std::size_t position, nlohmann::json&& components);

    // Writes the list: the same bytes nlohmann::json::to_cbor makes of the
    // array of the records, each with its components.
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
