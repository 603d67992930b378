#include "core/SavedBodies.h"

#include <stdexcept>

#include "core/CborHeads.h"

using Json = nlohmann::json;

namespace {

const std::string savedComponentsKey = "lua_components";

} // namespace

void SavedBodiesJson::Add(Json&& record) {
    m_array.push_back(std::move(record));
}

std::size_t SavedBodiesJson::Count() const {
    return m_array.size();
}

void SavedBodiesJson::AddComponents(std::size_t position, Json&& components) {
    m_array.at(position)[savedComponentsKey] = std::move(components);
}

SavedBodiesCbor::SavedBodiesCbor()
    : m_out(std::make_shared<nlohmann::detail::output_vector_adapter<std::uint8_t>>(m_bytes)),
      m_writer(m_out) {}

void SavedBodiesCbor::Add(Json&& record) {
    if (!record.is_object())
        throw std::invalid_argument("a saved body's record is not an object");
    const Json::object_t& entries = record.get_ref<const Json::object_t&>();
    Record saved{m_bytes.size(), 0, 0, entries.size(), nullptr};
    bool split = false;
    for (const auto& [key, value] : entries) {
        if (!split && savedComponentsKey < key) {
            saved.split = m_bytes.size();
            split = true;
        }
        CborHeads::WriteText(*m_out, key);
        m_writer.write_cbor(value);
    }
    saved.end = m_bytes.size();
    if (!split)
        saved.split = saved.end;
    m_records.push_back(std::move(saved));
}

std::size_t SavedBodiesCbor::Count() const {
    return m_records.size();
}

void SavedBodiesCbor::AddComponents(std::size_t position, Json&& components) {
    m_records.at(position).components = std::move(components);
}

void SavedBodiesCbor::WriteCbor(const Output& out) const {
    nlohmann::detail::binary_writer<Json, std::uint8_t> writer(out);
    const auto copy = [&](std::size_t begin, std::size_t end) {
        if (end > begin)
            out->write_characters(m_bytes.data() + begin, end - begin);
    };
    CborHeads::WriteHead(*out, CborHeads::Major::Array, m_records.size());
    for (const Record& record : m_records) {
        const bool components = !record.components.is_null();
        CborHeads::WriteHead(*out, CborHeads::Major::Map, record.entries + (components ? 1 : 0));
        copy(record.begin, record.split);
        if (components) {
            CborHeads::WriteText(*out, savedComponentsKey);
            writer.write_cbor(record.components);
        }
        copy(record.split, record.end);
    }
}
