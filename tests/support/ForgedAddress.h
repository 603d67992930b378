#pragma once

#include <string>

// A piece of a test script that defines the local `forged`: a string whose
// first 8 bytes hold the address the text of `view` (a view of a table, whose
// text is its table's) shows, least significant byte first, and 8 zero bytes,
// as a script would forge a pointer for a function that read its argument's
// bytes. It takes ForgedAddressLines lines.
inline std::string ForgedAddressLua(const std::string& view) {
    return "local address = tonumber(tostring(" + view + R"():match('0x(%x+)'), 16)
local bytes = {}
for i = 1, 8 do
	bytes[i] = string.char(address % 256)
	address = math.floor(address / 256)
end
local forged = table.concat(bytes) .. string.rep('\0', 8)
)";
}
inline constexpr int ForgedAddressLines = 7;
