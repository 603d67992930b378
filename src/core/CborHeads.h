#pragma once

// The heads of CBOR items exactly as nlohmann::json::to_cbor writes them, for
// writers that put a CBOR document together from pieces and must produce the
// same bytes as the library would for the whole document.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace CborHeads {

using Output = nlohmann::detail::output_adapter_protocol<std::uint8_t>;

// The major types the pieced writers need.
enum class Major : std::uint8_t { Text = 0x60, Array = 0x80, Map = 0xA0 };

// The head of an item of that major type with count bytes, elements or
// entries: the shortest form, its number big-endian.
void WriteHead(Output& out, Major major, std::uint64_t count);

// A text string, head and bytes, as a map key is written.
void WriteText(Output& out, std::string_view text);

} // namespace CborHeads
