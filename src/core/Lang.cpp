/*
 * Loads translated texts from JSON files into resources and caches them by name and language,
 * falling back to English when a language cannot be loaded. The core texts take a second path:
 * their fixed character buffers are registered by token name during static initialization, and
 * MakeCore later copies a resource's texts into them. Until then the buffers hold empty strings.
 * The cache, the token map and the current core resource are shared by all callers.
 */
#include "core/Lang.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/FileSystem.h"
#include "core/JsonUtils.h"
#include "core/Log.h"

namespace Lang {

#define CORVANE_LANG_DEFINE_TOKEN(token) char token[coreTextSize];
CORVANE_LANG_CORE_TOKENS(CORVANE_LANG_DEFINE_TOKEN)
#undef CORVANE_LANG_DEFINE_TOKEN

namespace {

// A letter or "_", then letters, digits or "_" (ASCII). Token names have
// this form, and so must resource and language names, which become parts
// of a path: they can never climb out of the "lang" folder.
bool IsIdentifier(std::string_view text) {
    const auto letter = [](unsigned char c) {
        // The ranges are spelled out so that the locale plays no part: bytes of 128 and above, as
        // in UTF-8 letters, do not pass.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !letter(text[0]))
        return false;
    return std::all_of(text.begin(), text.end(), [&](unsigned char c) { return letter(c) || digit(c); });
}

// Quotes around the whole text are dropped; backslash-n becomes a line feed.
std::string PrepareText(std::string_view text) {
    // A lone quote is both front and back, and size - 2 would wrap around for it, so it becomes an
    // empty text.
    if (!text.empty() && text.front() == '"' && text.back() == '"')
        text = text.size() > 1 ? text.substr(1, text.size() - 2) : std::string_view();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Two characters become one here, so the index moves an extra step. A backslash before
        // anything else, or at the very end, is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Token name -> its buffer, ordered by name.
std::map<std::string, char*>& CoreTokens() {
    // Being local to the function, the map is built at its first use, which makes it ready for the
    // registration during static initialization.
    static std::map<std::string, char*> tokens;
    return tokens;
}

bool RegisterCoreTokens() {
#define CORVANE_LANG_REGISTER_TOKEN(token)                                                                   \
    CoreTokens().try_emplace(#token, token);                                                                 \
    token[0] = '\0';
    CORVANE_LANG_CORE_TOKENS(CORVANE_LANG_REGISTER_TOKEN)
#undef CORVANE_LANG_REGISTER_TOKEN
    return true;
}
// The value itself is not read; its initializer is what fills the token map.
const bool coreTokensRegistered = RegisterCoreTokens();

// Map entries do not move when others are added, so the references GetResource hands out stay
// valid as the cache grows.
std::map<std::string, Resource>& Cache() {
    static std::map<std::string, Resource> cache;
    return cache;
}

} // namespace

Resource::Resource(std::string name, std::string language)
    : name(std::move(name)), language(std::move(language)) {}

bool Resource::Load() {
    // The flag is set only after a file was read through, so a failed load is tried again at the
    // next call, while a successful one is not repeated.
    if (loaded)
        return true;
    if (!IsIdentifier(name) || !IsIdentifier(language)) {
        Log::Warning("invalid language resource name '{}/{}'\n", name, language);
        return false;
    }
    const std::string path = fmt::format("lang/{}/{}.json", name, language);

    nlohmann::json data;
    try {
        data = JsonUtils::LoadJsonDataFile(path);
    } catch (const std::exception& e) { // a patch that cannot be applied
        Log::Warning("couldn't read language file '{}': {}\n", path, e.what());
        return false;
    }
    if (data.is_null()) {
        Log::Warning("couldn't read language file '{}'\n", path);
        return false;
    }
    if (!data.is_object()) {
        Log::Warning("language file '{}' does not hold an object of tokens\n", path);
        return false;
    }

    for (const auto& [token, value] : data.items()) {
        if (token.empty()) {
            Log::Info("{}: found empty token, skipping it\n", path);
            continue;
        }
        if (!IsIdentifier(token)) {
            Log::Info("{}: invalid token '{}', skipping it\n", path, token);
            continue;
        }
        // For a value that is not an object the iterator is just a placeholder: the check below
        // stops at is_object before comparing it.
        const auto message = value.is_object() ? value.find("message") : value.end();
        if (!value.is_object() || message == value.end() || message->is_null()) {
            Log::Info("{}: no 'message' key for token '{}', skipping it\n", path, token);
            continue;
        }
        if (!message->is_string()) {
            Log::Info("{}: value for token '{}' is not a string, skipping it\n", path, token);
            continue;
        }
        const std::string& text = message->get_ref<const std::string&>();
        if (text.empty()) {
            Log::Info("{}: empty value for token '{}', skipping it\n", path, token);
            continue;
        }
        // A text of just two quotes passes the check above and is stored empty, which Get's
        // callers cannot tell from a missing token.
        tokens[token] = PrepareText(text);
    }
    loaded = true;
    return true;
}

const std::string& Resource::Get(const std::string& token) const {
    // Static, because a reference to it is returned and must outlive the call.
    static const std::string empty;
    const auto it = tokens.find(token);
    return it == tokens.end() ? empty : it->second;
}

Resource& GetResource(const std::string& name, const std::string& language) {
    std::string key = fmt::format("{}:{}", name, language);
    auto& cache = Cache();
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;

    Resource resource(name, language);
    bool loaded = resource.Load();
    if (!loaded && language != "en") {
        Log::Warning("couldn't load language resource {}/{}, trying {}/en\n", name, language, name);
        resource = Resource(name, "en");
        loaded = resource.Load();
        // The fallback is stored under its real language: a request for "menu" in "xx" that falls
        // back is cached as "menu:en". It is stored even if English failed too, so later requests
        // for English get that empty resource without another attempt.
        key = fmt::format("{}:en", name);
    }
    if (!loaded)
        Log::Warning("couldn't load language resource {}/en\n", name);
    // A language without a file is tried again at every request and answered
    // with the English resource already cached.
    return cache.try_emplace(key, std::move(resource)).first->second;
}

void MakeCore(Resource& resource) {
    // The result is not needed: after a failed load the tokens are not found, and each buffer gets
    // its own token name as a visible substitute.
    resource.Load();
    for (const auto& [token, buffer] : CoreTokens()) {
        std::string_view text = resource.Get(token);
        if (text.empty()) {
            Log::Info("{}/{}: token '{}' not found\n", resource.name, resource.language, token);
            text = token;
        }
        if (text.size() > coreTextSize - 1) {
            Log::Info("{}/{}: text for token '{}' is too long and will be truncated\n", resource.name,
                      resource.language, token);
            // One byte is kept back for the terminating null written below.
            text = text.substr(0, coreTextSize - 1);
        }
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    }
    // Assigning is skipped when the caller passed the current core resource itself; otherwise a
    // copy is kept, independent of the caller's object.
    if (&resource != &GetCore())
        GetCore() = resource;
}

Resource& GetCore() {
    // The placeholder language is not an identifier, so loading this resource before MakeCore
    // replaces it fails without looking for a file.
    static Resource core("core", "<unknown>");
    return core;
}

std::vector<std::string> GetAvailableLanguages(const std::string& resource) {
    std::vector<std::string> languages;
    if (!IsIdentifier(resource))
        return languages;
    for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, "lang/" + resource); !files.Finished();
         files.Next()) {
        // The path ends in ".json", in any letter case.
        const std::string& path = files.Current().GetPath();
        // Without this check the subtraction below would wrap around for a shorter path.
        if (path.size() < 5)
            continue;
        std::string suffix = path.substr(path.size() - 5);
        for (char& c : suffix)
            c = char(std::tolower((unsigned char)c));
        if (suffix != ".json")
            continue;
        const std::string name = files.Current().GetName();
        // Drops the five characters of the suffix: "de.json" has 7, which leaves "de".
        const std::string language = name.substr(0, name.size() - 5);
        // Only names that can be loaded are offered.
        if (IsIdentifier(language))
            languages.push_back(language);
    }
    return languages;
}

} // namespace Lang
