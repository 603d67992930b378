/*
 * Walks the CBOR stream as a small state machine whose state survives between calls of Add. Each
 * step skips contents, gathers an argument cut off by the end of a piece, or reads a head. Head
 * counts the item, Argument acts on its length or count, and Completed closes the containers it
 * fills. m_skip and m_argumentBytes are never both above zero; when both are zero, the next byte
 * is a head.
 */
#include "core/SaveTally.h"

#include <algorithm>
#include <stdexcept>

#include "core/SavedGameExceptions.h"

namespace {

[[noreturn]] void RefuseAtBound(SavedGamePastBoundException::Bound bound, std::size_t limit) {
    throw SavedGamePastBoundException(bound, limit);
}

} // namespace

void SaveTally::Add(const std::uint8_t* bytes, std::size_t size) {
    // m_bytes never exceeds the limit, so this subtraction cannot wrap, whereas m_bytes + size
    // could.
    if (size > m_limits.bytes - m_bytes)
        RefuseAtBound(SavedGamePastBoundException::Bound::Bytes, m_limits.bytes);
    for (std::size_t at = 0; at < size;) {
        if (m_skip > 0) {
            const std::size_t skipped = std::size_t(std::min<std::uint64_t>(m_skip, size - at));
            at += skipped;
            m_skip -= skipped;
            if (m_skip == 0)
                Completed();
        } else if (m_argumentBytes > 0) {
            // Arguments come most significant byte first: 01 00 split over two pieces gives 1,
            // then 1 << 8 | 0 = 256.
            const std::size_t end = at + std::min(m_argumentBytes, size - at);
            m_argumentBytes -= end - at;
            for (; at < end; ++at)
                m_argument = m_argument << 8 | bytes[at];
            if (m_argumentBytes == 0)
                Argument(m_bytes + at);
        } else {
            const unsigned info = bytes[at] & 0x1F;
            // Must come before the shift below: it refuses info above 27, which keeps the length
            // to 8 bytes at most. The byte 0x79, for example, is Text with info 25, so two length
            // bytes follow.
            Head(bytes[at]);
            ++at;
            if (info < 24) {
                m_argument = info;
                Argument(m_bytes + at);
                continue;
            }
            // 1, 2, 4 or 8 bytes follow: a number's, passed over, or a
            // length or count, read at once when this piece holds it.
            const std::size_t length = std::size_t(1) << (info - 24);
            if (m_major == Unsigned || m_major == Negative || m_major == Simple) {
                m_skip = length;
            } else if (length <= size - at) {
                m_argument = 0;
                for (const std::size_t end = at + length; at < end; ++at)
                    m_argument = m_argument << 8 | bytes[at];
                Argument(m_bytes + at);
            } else {
                m_argumentBytes = length;
                m_argument = 0;
            }
        }
    }
    // Added only at the end, so that m_bytes + at is an offset in the whole document throughout
    // the loop.
    m_bytes += size;
}

void SaveTally::Head(std::uint8_t head) {
    if (m_ended)
        throw std::logic_error("the save document goes on after its one item");
    if ((head & 0x1F) > 27)
        throw std::logic_error("the save writer made a CBOR head of indefinite length");
    m_major = head >> 5;
    // The loader counts every item but a map's keys.
    const bool key = !m_open.empty() && m_open.back().isMap && m_open.back().remaining % 2 == 0;
    if (!key) {
        if (m_values == m_limits.values)
            RefuseAtBound(SavedGamePastBoundException::Bound::Values, m_limits.values);
        ++m_values;
    }
}

void SaveTally::Argument(std::size_t at) {
    switch (m_major) {
    case Unsigned:
    case Negative:
    case Simple:
        Completed();
        return;
    case Bytes:
    case Text:
        // Add has already tested the whole piece, so at is within the limit and the subtraction
        // cannot wrap.
        if (m_argument > m_limits.bytes - at)
            RefuseAtBound(SavedGamePastBoundException::Bound::Bytes, m_limits.bytes);
        m_skip = m_argument;
        if (m_skip == 0)
            Completed();
        return;
    case Array:
    case Map:
        if (m_open.size() >= m_limits.nesting)
            RefuseAtBound(SavedGamePastBoundException::Bound::Nesting, m_limits.nesting);
        // Each element, or each entry's value, is one value more.
        if (m_argument > m_limits.values - m_values)
            RefuseAtBound(SavedGamePastBoundException::Bound::Values, m_limits.values);
        // An empty container gets no item that could end it, so it ends here and is never pushed.
        if (m_argument == 0) {
            Completed();
            return;
        }
        // A map of 2 entries starts with 4 items remaining: keys at 4 and 2, values at 3 and 1,
        // which is the parity Head tests.
        m_open.push_back({m_major == Map ? 2 * m_argument : m_argument, m_major == Map});
        return;
    default:
        throw std::logic_error("the save writer made a tagged CBOR item");
    }
}

// For [[7]], the end of 7 empties the inner array, whose own end then empties the outer one, and
// with nothing open the document has ended.
void SaveTally::Completed() {
    while (!m_open.empty()) {
        if (--m_open.back().remaining != 0)
            return;
        m_open.pop_back();
    }
    m_ended = true;
}
