#pragma once

// The program's version text, shown by the version mode and the start-up banner.
inline constexpr const char* VersionText = "20260203 (4b000c8)";

// Logs at Info the versions of the libraries the program was built against
// and runs with (SDL, SDL_image, assimp, GLEW).
void LogLibraryVersions();
