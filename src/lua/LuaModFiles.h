#pragma once

// The bounds of the files mods write below the user folder's mods' folder
// (LuaFileSystem::MOD_FOLDER): so many files, holding so much in all. Past
// them a mod's open for writing is refused, naming the bound, and a write
// that would take them past it fails ("Disk quota exceeded"), so a mod fills
// neither the player's disk nor the folder. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

namespace LuaModFiles {

inline constexpr size_t FILE_COUNT = 256;
inline constexpr uint64_t BYTES = uint64_t(64) << 20;

// Why a mod may not open the file (a path in the user folder, below the
// mods' folder) for writing, or empty when it may; then `budget` is what it
// may still write.
std::string Refusal(const std::string& path, uint64_t& budget);
// Makes the Lua file at the index write at most `budget` bytes more.
void Bound(lua_State* L, int index, const char* mode, uint64_t budget);

} // namespace LuaModFiles
