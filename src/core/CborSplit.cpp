#include "core/CborSplit.h"

#include <cstdint>
#include <limits>

namespace CborSplit {

namespace {

constexpr std::uint64_t Indefinite = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint8_t Break = 0xFF;
enum Major : unsigned { Unsigned, Negative, Bytes, Text, Array, Map, Tag, Simple };

// An open array or object.
struct Open {
    std::uint64_t remaining; // items still to come, keys included; or Indefinite
    std::size_t head;
    std::size_t ordinal;
    bool isMap;
    bool keyNext;
};

class Walk {
public:
    Walk(std::string_view bytes, std::size_t maxValues, std::size_t maxNesting)
        : m_data(reinterpret_cast<const std::uint8_t*>(bytes.data())), m_size(bytes.size()),
          m_maxValues(maxValues), m_maxNesting(maxNesting) {}

    std::optional<LongestArray> Run() {
        do {
            if (m_at >= m_size)
                return std::nullopt;
            if (!m_open.empty() && m_open.back().remaining == Indefinite && m_data[m_at] == Break) {
                if (m_open.back().isMap && !m_open.back().keyNext)
                    return std::nullopt;
                ++m_at;
                Close();
                Completed();
            } else if (!Item()) {
                return std::nullopt;
            }
        } while (!m_open.empty());
        if (m_at != m_size || !m_found)
            return std::nullopt;
        return std::move(m_best);
    }

private:
    // The argument of the head at m_at, m_at moved past the head; false
    // for a reserved or truncated head.
    bool Argument(unsigned info, std::uint64_t& argument) {
        ++m_at;
        if (info < 24) {
            argument = info;
            return true;
        }
        if (info == 31) {
            argument = Indefinite;
            return true;
        }
        if (info > 27)
            return false;
        const std::size_t length = std::size_t(1) << (info - 24);
        if (m_size - m_at < length)
            return false;
        argument = 0;
        for (std::size_t i = 0; i < length; ++i)
            argument = argument << 8 | m_data[m_at + i];
        m_at += length;
        return true;
    }

    bool SkipBytes(std::uint64_t length) {
        if (length > m_size - m_at)
            return false;
        m_at += std::size_t(length);
        return true;
    }

    // One item from its head: a scalar or string skipped whole, a
    // container opened.
    bool Item() {
        const std::size_t start = m_at;
        const std::uint8_t head = m_data[m_at];
        const unsigned major = head >> 5, info = head & 0x1F;
        const bool isKey = !m_open.empty() && m_open.back().isMap && m_open.back().keyNext;
        if (!m_open.empty() && !m_open.back().isMap)
            m_elements[m_open.size() - 1].push_back(m_at);
        if (!isKey && m_values++ == m_maxValues)
            return false;
        std::uint64_t argument = 0;
        if (!Argument(info, argument))
            return false;
        switch (major) {
        case Unsigned:
        case Negative:
            if (argument == Indefinite)
                return false;
            break;
        case Bytes:
        case Text:
            if (argument != Indefinite) {
                if (!SkipBytes(argument))
                    return false;
                break;
            }
            // Chunks of definite length and the same type, up to the break.
            for (;;) {
                if (m_at >= m_size)
                    return false;
                const std::uint8_t chunk = m_data[m_at];
                if (chunk == Break)
                    break;
                if (chunk >> 5 != major || !Argument(chunk & 0x1F, argument) || argument == Indefinite ||
                    !SkipBytes(argument))
                    return false;
            }
            ++m_at;
            break;
        case Array:
        case Map:
            return OpenContainer(start, major == Map, argument);
        case Simple:
            // false, true, null and the three float widths.
            if (!(info >= 20 && info <= 22) && !(info >= 25 && info <= 27))
                return false;
            break;
        default:
            return false;
        }
        Completed();
        return true;
    }

    bool OpenContainer(std::size_t head, bool isMap, std::uint64_t count) {
        if (m_open.size() >= m_maxNesting)
            return false;
        // Each item still to come takes at least a byte.
        if (count != Indefinite && count > m_size - m_at)
            return false;
        m_open.push_back({count == Indefinite ? Indefinite : (isMap ? 2 * count : count), head,
                          m_containers++, isMap, true});
        if (m_elements.size() < m_open.size())
            m_elements.resize(m_open.size());
        m_elements[m_open.size() - 1].clear();
        if (count == 0) {
            Close();
            Completed();
        }
        return true;
    }

    // The innermost container ends at m_at; the longest array so far is
    // kept.
    void Close() {
        const Open closed = m_open.back();
        m_open.pop_back();
        if (!closed.isMap && (!m_found || m_at - closed.head > m_best.end - m_best.head)) {
            m_found = true;
            m_best.head = closed.head;
            m_best.end = m_at;
            m_best.ordinal = closed.ordinal;
            m_best.depth = m_open.size();
            m_best.elements = m_elements[m_open.size()];
            // The last element ends at the break of an indefinite array.
            m_best.elements.push_back(closed.remaining == Indefinite ? m_at - 1 : m_at);
        }
    }

    // An item of the innermost container has ended, which may end that
    // container and the ones around it.
    void Completed() {
        while (!m_open.empty()) {
            Open& open = m_open.back();
            open.keyNext = !open.isMap || !open.keyNext;
            if (open.remaining == Indefinite || --open.remaining != 0)
                return;
            Close();
        }
    }

    const std::uint8_t* m_data;
    const std::size_t m_size;
    const std::size_t m_maxValues;
    const std::size_t m_maxNesting;
    std::size_t m_at = 0;
    std::size_t m_values = 0;
    std::size_t m_containers = 0;
    std::vector<Open> m_open;
    // The element offsets of the array open at each depth.
    std::vector<std::vector<std::size_t>> m_elements;
    bool m_found = false;
    LongestArray m_best;
};

} // namespace

std::optional<LongestArray> FindLongestArray(std::string_view bytes, std::size_t maxValues,
                                             std::size_t maxNesting) {
    return Walk(bytes, maxValues, maxNesting).Run();
}

} // namespace CborSplit
