#pragma once

// The program's version text, shown by the version mode and the start-up
// banner: the date and short hash of the commit the program was built from,
// "YYYYMMDD (hash)", or a fixed text for a build outside a repository.
// Defined in a file generated at build time.
extern const char VersionText[];

// Logs at Info the versions of the libraries the program was built against
// and runs with (SDL, SDL_image, assimp, GLEW).
void LogLibraryVersions();
