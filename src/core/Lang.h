#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/LangCoreTokens.h"

// Translated texts. A resource is a folder under "lang" in the game data
// holding one JSON file per language ("lang/core/de.json"); each member of a
// file is a token whose object holds the text under "message". The resource
// "core" is copied into fixed buffers that the engine reads directly; other
// resources are the scripts'. Used on the main thread only.
namespace Lang {

class Resource {
public:
    Resource(std::string name, std::string language);

    // Reads the resource's file; true at once when it is loaded already.
    bool Load();
    // The token's text, or an empty text when there is no such token.
    const std::string& Get(const std::string& token) const;

    std::string name;     // "core"
    std::string language; // "en"
    bool loaded = false;
    std::map<std::string, std::string> tokens;
};

// The cached resource, loaded on first use; a language that cannot be loaded
// falls back to English ("en"). Resource and language names are identifiers
// (a letter or "_", then letters, digits or "_"): anything else never loads.
Resource& GetResource(const std::string& name, const std::string& language);

// Fills every core token buffer from the resource (a missing token shows its
// own name) and makes it the core resource.
void MakeCore(Resource& resource);
// The core resource; its language is the one in use.
Resource& GetCore();

// The languages for which the resource has a file, in path order.
std::vector<std::string> GetAvailableLanguages(const std::string& resource);

// The size of a core token buffer: texts hold at most 1023 bytes and a NUL.
inline constexpr size_t coreTextSize = 1024;

#define CORVANE_LANG_DECLARE_TOKEN(token) extern char token[coreTextSize];
CORVANE_LANG_CORE_TOKENS(CORVANE_LANG_DECLARE_TOKEN)
#undef CORVANE_LANG_DECLARE_TOKEN

} // namespace Lang
