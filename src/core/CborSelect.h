#pragma once

// Reads a CBOR document from a stream of bytes a buffer at a time and hands
// its values to a JsonSelect::Builder, which keeps what its pattern names:
// the document is never held whole, neither as bytes nor as values, and the
// bytes of strings that are left out are skipped unread. It takes the same
// documents as CborDocument::Decode (the forms nlohmann::json's reader takes,
// without tags, and no string chunk of indefinite length) and refuses the
// others. Walks the heads without recursion. Any thread; no shared state.

#include <cstddef>
#include <functional>

#include "core/JsonSelect.h"

namespace CborSelect {

// Fills the buffer with up to size bytes of the document; 0 at its end.
using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

// The one item the source holds, with nothing after it. Malformed input
// throws std::runtime_error naming the fault and its byte offset; the
// builder's refusals and the source's exceptions pass through.
void Read(const Source& source, JsonSelect::Builder& builder);

} // namespace CborSelect
