#pragma once

// A check of CBOR input before nlohmann::json's reader takes it: that reader
// reads an indefinite-length string chunk by chunk and takes a chunk that is
// itself indefinite-length by recursion, one stack frame per level, so that a
// few megabytes of such heads would overflow the stack. Any thread.

#include <string_view>

namespace CborStringChunks {

// Throws the library's parse_error (id 113, the byte position of the head,
// counted from 1) at the first chunk of an indefinite-length text or byte
// string that is an indefinite-length string of the same type, which CBOR
// does not allow. Stops quietly at the first damage it cannot read past,
// which the reader refuses when it comes to it. Walks the item heads once,
// skipping string contents, without recursion.
void RefuseIndefiniteChunks(std::string_view bytes);

} // namespace CborStringChunks
