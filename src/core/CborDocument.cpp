#include "core/CborDocument.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/CborStringChunks.h"

namespace CborDocument {

namespace {

using Json = nlohmann::json;

// Builds the document from the library's CBOR reader as its own DOM builder
// does, with the same values and errors, but counts values and nesting
// against the limits, sizes each array by its count before it is filled,
// appends an entry whose key follows the last one without a search, and
// moves strings, keys and binary items into place instead of copying them.
class DocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    DocumentBuilder(Json& root, std::size_t inputBytes, const Limits& limits)
        : m_root(root), m_limits(limits), m_roomBound(std::min(inputBytes, limits.values)) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(number_integer_t value) { return Put(value); }
    bool number_unsigned(number_unsigned_t value) { return Put(value); }
    bool number_float(number_float_t value, const string_t&) { return Put(value); }
    bool string(string_t& value) { return Put(std::move(value)); }
    bool binary(binary_t& value) { return Put(std::move(value)); }

    bool start_array(std::size_t count) {
        auto& array = Open(Json::value_t::array, count, "excessive array size: ").get_ref<Json::array_t&>();
        // Each element still to come is a value of at least one byte, so a
        // damaged count reserves no more than the limit and the input allow.
        if (count != Indefinite)
            array.reserve(std::min(count, m_roomBound - m_counted));
        return true;
    }

    bool start_object(std::size_t count) {
        Open(Json::value_t::object, count, "excessive object size: ");
        return true;
    }

    // Writers put keys in order, so an entry normally goes at the end, where
    // the hint costs no search; the map still places a key out of order, and
    // keeps the entry of a key given again, which then takes the later value.
    bool key(string_t& key) {
        auto& object = m_open.back()->get_ref<Json::object_t&>();
        m_entry = &object.emplace_hint(object.end(), std::move(key), nullptr)->second;
        return true;
    }

    bool end_array() { return Close(); }
    bool end_object() { return Close(); }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    static constexpr std::size_t Indefinite = static_cast<std::size_t>(-1);

    void Count() {
        if (m_counted == m_limits.values)
            throw Refused("the document holds too many values");
        ++m_counted;
    }

    // The value put in its place: the root, the next element of the
    // innermost array or the entry of the key just read.
    template <typename Value>
    Json& Place(Value&& value) {
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            return m_root;
        }
        Json& container = *m_open.back();
        if (container.is_array())
            return container.get_ref<Json::array_t&>().emplace_back(std::forward<Value>(value));
        *m_entry = Json(std::forward<Value>(value));
        return *m_entry;
    }

    template <typename Value>
    bool Put(Value&& value) {
        Count();
        Place(std::forward<Value>(value));
        return true;
    }

    // An empty array or object in its place, refused past the nesting limit
    // and, as the library refuses it, for a count no container can hold.
    Json& Open(Json::value_t type, std::size_t count, const char* excessive) {
        Count();
        if (m_open.size() >= m_limits.nesting)
            throw Refused("the document nests too deeply");
        Json& container = Place(type);
        m_open.push_back(&container);
        if (count != Indefinite && count > container.max_size())
            throw Json::out_of_range::create(408, excessive + std::to_string(count), &container);
        return container;
    }

    bool Close() {
        m_open.pop_back();
        return true;
    }

    Json& m_root;
    const Limits m_limits;
    // No more values than this can follow in all: the limit, and one byte
    // of input each.
    const std::size_t m_roomBound;
    std::size_t m_counted = 0;
    std::vector<Json*> m_open;
    Json* m_entry = nullptr;
};

} // namespace

Json Decode(std::string_view bytes, const Limits& limits) {
    CborStringChunks::RefuseIndefiniteChunks(bytes);
    Json document;
    DocumentBuilder builder(document, bytes.size(), limits);
    // Every fault throws from the builder, so the reader never returns false.
    Json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &builder, Json::input_format_t::cbor, true);
    return document;
}

} // namespace CborDocument
