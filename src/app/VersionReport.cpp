/*
 * Logs library versions so that a mismatch between the headers compiled in and the libraries
 * loaded shows up in the log. SDL and SDL_image are compared both ways; assimp and GLEW only
 * report what is running. A difference is logged and nothing more: the program carries on.
 */
#include "app/VersionReport.h"

#include "core/Log.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_image.h>
#include <assimp/version.h>

#include <cstring>

void LogLibraryVersions() {
    Log::InfoPrintf("--------------------\n");

    SDL_version built;
    // The macro fills in the version of the headers at compile time, while the call below asks the
    // loaded library.
    SDL_VERSION(&built);
    SDL_version linked;
    SDL_GetVersion(&linked);
    Log::InfoPrintf("SDL Version (build) %d.%d.%d\n", built.major, built.minor, built.patch);
    Log::InfoPrintf("SDL Version (dynamic) %d.%d.%d\n", linked.major, linked.minor, linked.patch);
    // Comparing raw bytes works because SDL_version is three single-byte fields with no padding
    // between them.
    if (std::memcmp(&built, &linked, sizeof(built)) == 0)
        Log::InfoPrintf("SDL Versions match\n");
    else
        Log::InfoPrintf("WARNING: SDL Versions differ\n");

    SDL_version imageBuilt;
    SDL_IMAGE_VERSION(&imageBuilt);
    // The library owns this structure, so it is read and not freed.
    const SDL_version* imageLinked = IMG_Linked_Version();
    Log::InfoPrintf("SDL_image Version (build): %d.%d.%d\n", imageBuilt.major, imageBuilt.minor,
                    imageBuilt.patch);
    Log::InfoPrintf("SDL_image Version (dynamic): %d.%d.%d\n", imageLinked->major, imageLinked->minor,
                    imageLinked->patch);
    if (std::memcmp(&imageBuilt, imageLinked, sizeof(imageBuilt)) == 0)
        Log::InfoPrintf("SDL_image Versions match\n");
    else
        Log::InfoPrintf("WARNING: SDL_image Versions differ\n");

    Log::InfoPrintf("Assimp Version: %u.%u.%u\n", aiGetVersionMajor(), aiGetVersionMinor(),
                    aiGetVersionRevision());
    Log::InfoPrintf("GLEW dynamic version: %s\n", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));
    Log::InfoPrintf("--------------------\n");
    Log::InfoPrintf("\n");
}
