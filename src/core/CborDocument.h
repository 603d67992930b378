#pragma once

// Decodes a CBOR document into JSON values with nlohmann::json's own reader
// (the same values, errors and messages), building the document faster than
// its plain decode does: arrays are sized before they are filled, map entries
// in key order are appended without a search and strings are moved into
// place; a long array's elements may be decoded by a task graph's workers.
// Saved games are decoded with it. No shared state.

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

class TaskGraph;

namespace CborDocument {

// What one document may hold, so that a small damaged input cannot take
// gigabytes before it is refused.
struct Limits {
    // Values, every array and object counted as one more; map keys are not.
    std::size_t values;
    // Arrays and objects inside one another, the outermost counted.
    std::size_t nesting;
};

// A document past one of its limits; the message says which.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The one item the bytes hold, with nothing after it. Malformed input throws
// the library's parse_error (out_of_range for a count no container can hold),
// with the message and byte position its reader gives; tagged items are
// refused as it refuses them. A chunk of an indefinite-length string that is
// itself of indefinite length is refused before the reader starts, with a
// parse_error of the same form. A document past a limit throws Refused when
// the limit is passed, before memory for the rest is taken. Any thread.
nlohmann::json Decode(std::string_view bytes, const Limits& limits);

// The same document and errors, with the elements of the array that takes
// the most bytes (a save's body list), when it holds at least ParallelBytes,
// decoded in batches by the graph's workers and this thread (the graph's
// main thread), which first decodes the rest of the document; whichever
// thread is free takes the next batch. Besides sharing the work, a
// worker that freed the last document reuses memory still in its own cache,
// where this thread would reuse memory another core freed. A document that
// a first walk over its heads finds damaged, unusual or past a limit, or
// whose batches fail, is decoded on this thread alone, which gives the
// error. That first walk is the only one over a document it vouches for.
constexpr std::size_t ParallelBytes = 256 * 1024;
nlohmann::json Decode(std::string_view bytes, const Limits& limits, TaskGraph& graph);

} // namespace CborDocument
