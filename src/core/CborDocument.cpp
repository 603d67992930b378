#include "core/CborDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace CborDocument {

namespace {

using Json = nlohmann::json;

constexpr std::uint8_t Break = 0xFF;
// The additional information of a head whose item has no length given.
constexpr std::uint8_t Indefinite = 31;
constexpr std::uint64_t NoLength = std::numeric_limits<std::uint64_t>::max();

// Reads one item after another from the buffer. Positions in messages count
// the bytes read, the one at fault included, and one past the end for the
// end of input, as the library's reader counts them.
class Decoder {
public:
    Decoder(std::string_view bytes, const Limits& limits)
        : m_begin(reinterpret_cast<const std::uint8_t*>(bytes.data())), m_at(m_begin),
          m_end(m_begin + bytes.size()), m_valuesLeft(limits.values), m_maxNesting(limits.nesting) {}

    void Document(Json& out) {
        Value(out, Next("value"), 0);
        if (m_at != m_end) {
            const std::uint8_t last = *m_at++;
            Fail(110, "value", "expected end of input; last byte: 0x" + Hex(last));
        }
    }

private:
    static std::string Hex(std::uint8_t byte) {
        char text[3];
        std::snprintf(text, sizeof text, "%.2hhX", byte);
        return text;
    }

    [[noreturn]] static void Fail(int id, std::size_t position, const char* context,
                                  const std::string& detail) {
        throw Json::parse_error::create(
            id, position, std::string("syntax error while parsing CBOR ") + context + ": " + detail, nullptr);
    }

    // A fault in the byte just read.
    [[noreturn]] void Fail(int id, const char* context, const std::string& detail) const {
        Fail(id, std::size_t(m_at - m_begin), context, detail);
    }

    [[noreturn]] void EndOfInput(const char* context) const {
        Fail(110, std::size_t(m_end - m_begin) + 1, context, "unexpected end of input");
    }

    [[noreturn]] void InvalidByte(std::uint8_t head) const {
        Fail(112, "value", "invalid byte: 0x" + Hex(head));
    }

    std::uint8_t Next(const char* context) {
        if (m_at == m_end)
            EndOfInput(context);
        return *m_at++;
    }

    // The bytes of a string or binary item of that length, consumed.
    const std::uint8_t* Take(std::uint64_t length, const char* context) {
        if (std::uint64_t(m_end - m_at) < length)
            EndOfInput(context);
        const std::uint8_t* taken = m_at;
        m_at += length;
        return taken;
    }

    // The unsigned number of the head's additional information: in the head
    // itself below 24, in the 1, 2, 4 or 8 bytes after it (big-endian) for
    // 24 to 27. The caller has checked that info is one of these.
    std::uint64_t Argument(std::uint8_t head) {
        const std::uint8_t info = head & 0x1F;
        if (info < 24)
            return info;
        const unsigned size = 1u << (info - 24);
        if (unsigned(m_end - m_at) < size)
            EndOfInput("number");
        std::uint64_t number = 0;
        for (unsigned i = 0; i < size; ++i)
            number = number << 8 | *m_at++;
        return number;
    }

    // The number of elements or entries of an array or map: NoLength for an
    // indefinite one, and so also for one that gives that largest length, as
    // the library reads it.
    std::uint64_t Length(std::uint8_t head) {
        const std::uint8_t info = head & 0x1F;
        return info == Indefinite ? NoLength : Argument(head);
    }

    void Count() {
        if (m_valuesLeft == 0)
            throw Refused("the document holds too many values");
        --m_valuesLeft;
    }

    void Enter(std::size_t depth) {
        Count();
        if (depth >= m_maxNesting)
            throw Refused("the document nests too deeply");
    }

    // Appends the bytes of a text string (into a std::string) or binary item
    // (into a byte vector) whose head was read; an indefinite one as the
    // concatenation of its chunks.
    template <typename Out>
    void Bytes(std::uint8_t head, Out& out) {
        constexpr bool text = std::is_same_v<Out, std::string>;
        constexpr const char* context = text ? "string" : "binary";
        if (head >> 5 != (text ? 3 : 2) || ((head & 0x1F) > 27 && (head & 0x1F) != Indefinite))
            Fail(113, context,
                 std::string(
                     text ? "expected length specification (0x60-0x7B) or indefinite string type (0x7F)"
                          : "expected length specification (0x40-0x5B) or indefinite binary array type "
                            "(0x5F)") +
                     "; last byte: 0x" + Hex(head));
        if ((head & 0x1F) != Indefinite) {
            const std::uint64_t length = Argument(head);
            const std::uint8_t* bytes = Take(length, context);
            if constexpr (text)
                out.append(reinterpret_cast<const char*>(bytes), std::size_t(length));
            else
                out.insert(out.end(), bytes, bytes + length);
            return;
        }
        for (std::uint8_t chunk = Next(context); chunk != Break; chunk = Next(context))
            Bytes(chunk, out);
    }

    // Room for the elements the input can still hold: each takes a byte and
    // a value at least.
    std::size_t Room(std::uint64_t length) const {
        return std::size_t(std::min({length, std::uint64_t(m_end - m_at), std::uint64_t(m_valuesLeft)}));
    }

    // Makes out an empty array or object of that length (counted, at its
    // depth), refusing a length no container can hold as the library does.
    template <typename Container>
    Container& Open(Json& out, std::uint64_t length, std::size_t depth) {
        constexpr bool array = std::is_same_v<Container, Json::array_t>;
        Enter(depth);
        out = array ? Json::value_t::array : Json::value_t::object;
        auto& container = out.get_ref<Container&>();
        if (length != NoLength && length > container.max_size())
            throw Json::out_of_range::create(
                408,
                std::string(array ? "excessive array size: " : "excessive object size: ") +
                    std::to_string(length),
                nullptr);
        return container;
    }

    void Array(Json& out, std::uint8_t head, std::size_t depth) {
        const std::uint64_t length = Length(head);
        auto& array = Open<Json::array_t>(out, length, depth);
        if (length != NoLength) {
            array.reserve(Room(length));
            for (std::uint64_t i = 0; i < length; ++i)
                Value(array.emplace_back(), Next("value"), depth + 1);
            return;
        }
        for (std::uint8_t item = Next("value"); item != Break; item = Next("value"))
            Value(array.emplace_back(), item, depth + 1);
    }

    void Map(Json& out, std::uint8_t head, std::size_t depth) {
        const std::uint64_t length = Length(head);
        auto& object = Open<Json::object_t>(out, length, depth);
        for (std::uint64_t i = 0; length == NoLength || i < length; ++i) {
            const std::uint8_t keyHead = Next("string");
            if (length == NoLength && keyHead == Break)
                break;
            std::string key;
            Bytes(keyHead, key);
            // Writers put keys in order, so an entry normally goes at the
            // end; a key given again takes the later value.
            Json& value = object.empty() || std::prev(object.end())->first < key
                              ? object.emplace_hint(object.end(), std::move(key), nullptr)->second
                              : object[std::move(key)];
            Value(value, Next("value"), depth + 1);
        }
    }

    static double Half(unsigned half) {
        const int exponent = int(half >> 10) & 0x1F;
        const unsigned mantissa = half & 0x3FF;
        double magnitude;
        if (exponent == 0)
            magnitude = std::ldexp(mantissa, -24);
        else if (exponent == 31)
            magnitude = mantissa == 0 ? std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::quiet_NaN();
        else
            magnitude = std::ldexp(mantissa + 1024, exponent - 25);
        return half & 0x8000 ? -magnitude : magnitude;
    }

    // Everything below 0xF4 in major type 7 and the reserved additional
    // informations are invalid bytes, tags too (the library refuses them).
    void Simple(Json& out, std::uint8_t head) {
        switch (head) {
        case 0xF4:
        case 0xF5:
            Count();
            out = head == 0xF5;
            return;
        case 0xF6:
            Count();
            out = nullptr;
            return;
        case 0xF9: {
            const std::uint8_t high = Next("number");
            const std::uint8_t low = Next("number");
            Count();
            out = Half(unsigned(high) << 8 | low);
            return;
        }
        case 0xFA: {
            const auto bits = std::uint32_t(Argument(head));
            float number;
            std::memcpy(&number, &bits, sizeof number);
            Count();
            out = double(number);
            return;
        }
        case 0xFB: {
            const std::uint64_t bits = Argument(head);
            double number;
            std::memcpy(&number, &bits, sizeof number);
            Count();
            out = number;
            return;
        }
        default:
            InvalidByte(head);
        }
    }

    void Value(Json& out, std::uint8_t head, std::size_t depth) {
        const std::uint8_t major = head >> 5;
        const std::uint8_t info = head & 0x1F;
        if (major < 6 && info > 27 && !(major >= 2 && info == Indefinite))
            InvalidByte(head);
        switch (major) {
        case 0: {
            const std::uint64_t number = Argument(head);
            Count();
            out = Json::number_unsigned_t(number);
            return;
        }
        case 1: {
            const std::uint64_t number = Argument(head);
            Count();
            out = Json::number_integer_t(-1) - Json::number_integer_t(number);
            return;
        }
        case 2: {
            std::vector<std::uint8_t> bytes;
            Bytes(head, bytes);
            Count();
            out = Json::binary(std::move(bytes));
            return;
        }
        case 3: {
            std::string text;
            Bytes(head, text);
            Count();
            out = std::move(text);
            return;
        }
        case 4:
            Array(out, head, depth);
            return;
        case 5:
            Map(out, head, depth);
            return;
        case 6:
            InvalidByte(head);
        default:
            Simple(out, head);
        }
    }

    const std::uint8_t* const m_begin;
    const std::uint8_t* m_at;
    const std::uint8_t* const m_end;
    std::size_t m_valuesLeft;
    const std::size_t m_maxNesting;
};

} // namespace

Json Decode(std::string_view bytes, const Limits& limits) {
    Json document;
    Decoder(bytes, limits).Document(document);
    return document;
}

} // namespace CborDocument
