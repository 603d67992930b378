/*
 * Decodes one item at a time from a refillable buffer and reports keys, values, openings and
 * closings to the builder in document order. A stack of open containers tells the main loop
 * whether a key, a value or a break may come next. Whatever ends an item updates that stack, and a
 * container that ends counts as an item of the one around it. A fault throws where it is met, so
 * the builder may by then have received the start of a bad document.
 */
#include "core/CborSelect.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace CborSelect {

namespace {

using Json = nlohmann::json;

constexpr std::uint8_t Break = 0xFF;
constexpr std::size_t BufferSize = 65536;
// Numbered as the top three bits of a head, so head >> 5 compares with them directly: 0x63 gives
// 3, Text, and leaves 3 as its additional information.
enum Major : unsigned { Unsigned, Negative, Bytes, Text, Array, Map, Tag, Simple };

class Walk {
public:
    Walk(const Source& source, JsonSelect::Builder& builder)
        : m_source(source), m_builder(builder), m_buffer(new char[BufferSize]) {}

    // The stack is empty before the first item as well as after the last, so the test comes at the
    // end of the loop. A break is accepted only directly inside an indefinite container; elsewhere
    // it reaches Key or Item, which refuse it.
    void Run() {
        do {
            if (!m_open.empty()) {
                Open& top = m_open.back();
                if (top.indefinite && Peek() == Break) {
                    if (top.map && !top.keyNext)
                        Fail("a map ends where a value is due");
                    ++m_at;
                    CloseInnermost();
                    continue;
                }
                if (top.map && top.keyNext) {
                    Key();
                    Completed();
                    continue;
                }
            }
            Item();
        } while (!m_open.empty());
        // The source is asked once more when the buffer is used up, since the end of the buffer
        // need not be the end of the document.
        if (m_at < m_end || Fill())
            Fail("bytes follow the document");
    }

private:
    // An open array or map.
    struct Open {
        // For an indefinite container this is 0 and is not counted down.
        std::uint64_t remaining; // elements or entries still to come
        bool indefinite;
        bool map;
        // Stays true in an array, so that each element counts as a whole item.
        bool keyNext;
    };

    // The offset is that of the next unread byte, so a fault found after a head was taken is
    // placed behind that head.
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string("CBOR: ") + what + " at byte " +
                                 std::to_string(m_offset + m_at));
    }

    // More bytes in the buffer; false at the end of the document.
    bool Fill() {
        // Call this only with the buffer used up, as unread bytes would be lost. The old m_end
        // must be added before it is reset, or the offsets in messages would fall behind.
        m_offset += m_end;
        m_at = m_end = 0;
        m_end = m_source(m_buffer.get(), BufferSize);
        return m_end > 0;
    }

    std::uint8_t Peek() {
        if (m_at == m_end && !Fill())
            Fail("the document ends early");
        return std::uint8_t(m_buffer[m_at]);
    }

    std::uint8_t Take() {
        const std::uint8_t byte = Peek();
        ++m_at;
        return byte;
    }

    // The next count bytes, appended to out when it is given.
    void Pass(std::uint64_t count, std::string* out) {
        while (count > 0) {
            if (m_at == m_end && !Fill())
                Fail("the document ends early");
            // Compared in 64 bits before narrowing. The string grows only by bytes that have
            // arrived, so a false huge length fails at the end of input without reserving memory
            // for it.
            const std::size_t piece = std::size_t(std::min<std::uint64_t>(count, m_end - m_at));
            if (out)
                out->append(m_buffer.get() + m_at, piece);
            m_at += piece;
            count -= piece;
        }
    }

    // The argument of a head with that additional information: the count,
    // length or value (31, indefinite length, has none).
    std::uint64_t Argument(unsigned info) {
        if (info < 24 || info == 31)
            return info == 31 ? 0 : info;
        if (info > 27)
            Fail("a reserved head");
        std::uint64_t value = 0;
        // Info 25 reads two bytes, highest first: 01 2C gives 1, then 1 << 8 | 0x2C = 300.
        for (int i = 0, bytes = 1 << (info - 24); i < bytes; ++i)
            value = value << 8 | Take();
        return value;
    }

    // A byte or text string after its head: definite, or chunks of definite
    // length and the same type up to a break. Its bytes go to out when given.
    void String(unsigned major, unsigned info, std::string* out) {
        if (info != 31)
            return Pass(Argument(info), out);
        for (std::uint8_t chunk; (chunk = Take()) != Break;) {
            // Without the test for 31, Argument would return 0 and the chunk would pass as an
            // empty one.
            if (chunk >> 5 != major || (chunk & 0x1F) == 31)
                Fail("a string chunk of another type or of indefinite length");
            Pass(Argument(chunk & 0x1F), out);
        }
    }

    void Key() {
        const std::uint8_t head = Take();
        if (head >> 5 != Text)
            Fail("a map key that is not text");
        if (!m_builder.KeepsKeys())
            return String(Text, head & 0x1F, nullptr);
        // String appends, so the previous key must go first; the member's storage is reused from
        // key to key.
        m_key.clear();
        String(Text, head & 0x1F, &m_key);
        m_builder.Key(m_key);
    }

    double Float(unsigned info) {
        if (info == 25) {
            // Half precision, decoded as the library decodes it.
            const unsigned half = unsigned(Argument(25));
            // For 0xC000 the exponent is 16 and the mantissa 0, giving 1024 * 2^-9 = 2, and the
            // sign bit makes it -2. Exponent 0 has no implied leading bit, hence no 1024 there.
            const int exponent = int(half >> 10) & 0x1F;
            const unsigned mantissa = half & 0x3FF;
            const double value = exponent == 0    ? std::ldexp(mantissa, -24)
                                 : exponent == 31 ? (mantissa == 0 ? std::numeric_limits<double>::infinity()
                                                                   : std::numeric_limits<double>::quiet_NaN())
                                                  : std::ldexp(mantissa + 1024, exponent - 25);
            return half & 0x8000 ? -value : value;
        }
        if (info == 26) {
            const auto bits = std::uint32_t(Argument(26));
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        const std::uint64_t bits = Argument(27);
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    void Item() {
        const std::uint8_t head = Take();
        const unsigned major = head >> 5, info = head & 0x1F;
        switch (major) {
        case Unsigned:
        case Negative: {
            // Argument returns 0 for 31, which would otherwise be taken for a real number.
            if (info == 31)
                Fail("an integer of indefinite length");
            const std::uint64_t argument = Argument(info);
            // -1 - n, as two's complement gives it for any n.
            m_builder.Value(major == Unsigned ? Json(argument) : Json(std::int64_t(~argument)));
            break;
        }
        case Bytes:
        case Text:
            // The builder is asked before the bytes are read, so an unwanted string is never
            // gathered in memory; a null is reported in its place.
            if (!m_builder.KeepsNext()) {
                String(major, info, nullptr);
                m_builder.Value(nullptr);
            } else {
                std::string bytes;
                String(major, info, &bytes);
                m_builder.Value(
                    major == Text ? Json(std::move(bytes))
                                  : Json::binary(Json::binary_t::container_type(bytes.begin(), bytes.end())));
            }
            break;
        case Array:
        case Map: {
            const std::uint64_t count = Argument(info);
            m_builder.Open(major == Map);
            m_open.push_back({count, info == 31, major == Map, true});
            // An empty container must close here, because Completed would count its 0 down past
            // zero. The indefinite form also has count 0 but waits for its break.
            if (count == 0 && info != 31)
                CloseInnermost();
            // No Completed here: the container counts as an item of its parent only once it has
            // closed.
            return;
        }
        case Tag:
            Fail("a tagged item");
        default:
            if (info == 20 || info == 21)
                m_builder.Value(info == 21);
            else if (info == 22)
                m_builder.Value(nullptr);
            else if (info >= 25 && info <= 27)
                m_builder.Value(Float(info));
            else
                Fail("a simple value saves do not hold");
        }
        Completed();
    }

    // For containers that end by a break or are empty. The pop comes before Completed, which then
    // counts the closed container in its parent.
    void CloseInnermost() {
        m_builder.Close();
        m_open.pop_back();
        Completed();
    }

    // An item of the innermost container has ended (a key, or a whole
    // value), which may end that container and the ones around it.
    void Completed() {
        while (!m_open.empty()) {
            Open& open = m_open.back();
            // The flip comes before the count, so a key leaves remaining alone and its value takes
            // one off. In an array of one map with one entry, the value brings the map to 0 and
            // closes it, then the next turn does the same to the array, and Run ends.
            open.keyNext = !open.map || !open.keyNext;
            if (open.indefinite || !open.keyNext || --open.remaining != 0)
                return;
            m_builder.Close();
            m_open.pop_back();
        }
    }

    // Both are held by reference and must outlive the walk.
    const Source& m_source;
    JsonSelect::Builder& m_builder;
    std::unique_ptr<char[]> m_buffer;
    // The unread bytes of the buffer run from m_at up to m_end.
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    // Bytes of the document before the buffer.
    std::size_t m_offset = 0;
    std::vector<Open> m_open;
    std::string m_key;
};

} // namespace

void Read(const Source& source, JsonSelect::Builder& builder) {
    Walk(source, builder).Run();
}

} // namespace CborSelect
