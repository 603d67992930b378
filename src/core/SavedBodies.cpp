/*
 * Encodes records early and stitches the final array together from their bytes. Add stores no map
 * head, because the entry count is not settled until AddComponents has had its chance; WriteCbor
 * then writes each head, the entries before the split, the components if there are some, and the
 * remaining entries.
 */
#include "core/SavedBodies.h"

#include <algorithm>
#include <stdexcept>

#include "core/CborHeads.h"

using Json = nlohmann::json;

namespace {

const std::string savedComponentsKey = "lua_components";
// Records are kept in blocks of this size (a larger record gets a block of
// its own).
constexpr std::size_t savedBlockBytes = 1 << 20;

} // namespace

// The adapter refers to m_scratch and the writer to the adapter, so the three must stay declared
// in that order.
SavedBodies::SavedBodies()
    : m_out(std::make_shared<nlohmann::detail::output_vector_adapter<std::uint8_t>>(m_scratch)),
      m_writer(m_out) {}

void SavedBodies::Add(Json&& record) {
    if (!record.is_object())
        throw std::invalid_argument("a saved body's record is not an object");
    const Json::object_t& entries = record.get_ref<const Json::object_t&>();
    m_scratch.clear();
    std::size_t split = std::string::npos;
    for (const auto& [key, value] : entries) {
        // Keys arrive sorted, so the first one above "lua_components" marks its place: between
        // "angle" and "mass", for instance. With no such key, split stays npos and is clamped to
        // the end below.
        if (split == std::string::npos && savedComponentsKey < key)
            split = m_scratch.size();
        CborHeads::WriteText(*m_out, key);
        m_writer.write_cbor(value);
    }
    split = std::min(split, m_scratch.size());
    // A record goes into a block only when it fits the reserved capacity, so the insert never
    // reallocates.
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < m_scratch.size())
        m_blocks.emplace_back().reserve(std::max(savedBlockBytes, m_scratch.size()));
    std::vector<std::uint8_t>& block = m_blocks.back();
    const std::size_t begin = block.size();
    block.insert(block.end(), m_scratch.begin(), m_scratch.end());
    m_records.push_back({m_blocks.size() - 1, begin, begin + split, block.size(), entries.size(), nullptr});
}

std::size_t SavedBodies::Count() const {
    return m_records.size();
}

void SavedBodies::AddComponents(std::size_t position, Json&& components) {
    m_records.at(position).components = std::move(components);
}

void SavedBodies::WriteCbor(const Output& out) const {
    nlohmann::detail::binary_writer<Json, std::uint8_t> writer(out);
    const auto copy = [&](const Record& record, std::size_t begin, std::size_t end) {
        if (end > begin)
            out->write_characters(m_blocks[record.block].data() + begin, end - begin);
    };
    CborHeads::WriteHead(*out, CborHeads::Major::Array, m_records.size());
    for (const Record& record : m_records) {
        const bool components = !record.components.is_null();
        // The head must count the components entry, or a reader would take the wrong number of
        // pairs.
        CborHeads::WriteHead(*out, CborHeads::Major::Map, record.entries + (components ? 1 : 0));
        copy(record, record.begin, record.split);
        if (components) {
            CborHeads::WriteText(*out, savedComponentsKey);
            writer.write_cbor(record.components);
        }
        copy(record, record.split, record.end);
    }
}
