#pragma once

// Keeps a save being written within the bounds its load keeps: counts the
// CBOR bytes of the save document as they are written, in pieces cut
// anywhere, as the loader will count them (JsonUtils::LoadJsonSaveFile):
// its bytes, its values (every array and object one more, map keys not)
// and how deeply its arrays and objects lie inside one another, the
// outermost counted. A document is refused as soon as its bytes show that
// it passes a bound: a head that announces more bytes or elements than fit
// refuses it before they come, so that a huge string or table costs no
// compression. One save at a time, on the writer's thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/JsonUtils.h"

class SaveTally {
public:
    explicit SaveTally(const JsonUtils::SaveFileLimits& limits) : m_limits(limits) {}

    // The next bytes of the document. Throws SavedGamePastBoundException at
    // the first bound they pass; std::logic_error for a form the save
    // writer never makes (an indefinite length, a tag, a reserved head, or
    // bytes after the document's one item).
    void Add(const std::uint8_t* bytes, std::size_t size);

private:
    enum Major : unsigned { Unsigned, Negative, Bytes, Text, Array, Map, Tag, Simple };

    // An open array or map.
    struct Open {
        // Items still to come, a map's keys included: an even number when
        // its next item is a key.
        std::uint64_t remaining;
        bool isMap;
    };

    // Counts the item of the head; its argument is read after.
    void Head(std::uint8_t head);
    // The item whose head ended just before at, with its argument.
    void Argument(std::size_t at);
    // An item has ended, which may end the containers around it.
    void Completed();

    const JsonUtils::SaveFileLimits m_limits;
    std::size_t m_bytes = 0; // before the piece being added
    std::size_t m_values = 0;
    std::vector<Open> m_open;
    bool m_ended = false;
    // A head's argument still being read, and string contents still to skip.
    unsigned m_major = Unsigned;
    std::size_t m_argumentBytes = 0;
    std::uint64_t m_argument = 0;
    std::uint64_t m_skip = 0;
};
