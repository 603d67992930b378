#include "core/JsonUtils.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/CborDocument.h"
#include "core/CborHeads.h"
#include "core/Compression.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SaveTally.h"
#include "core/SavedBodies.h"
#include "core/SavedGameExceptions.h"

using Json = nlohmann::json;

namespace JsonUtils {

namespace {

// How far a patch may grow an array past its end with one index.
constexpr size_t MaxArrayGrowth = 1024;

struct BadPointer : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool IsAllDigits(const std::string& token) {
    return !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
}

// The reference tokens of a JSON Pointer, unescaped.
std::vector<std::string> SplitPointer(const std::string& text) {
    Json::json_pointer validated(text); // throws for a malformed pointer
    std::vector<std::string> tokens;
    while (!validated.empty()) {
        tokens.insert(tokens.begin(), validated.back());
        validated.pop_back();
    }
    return tokens;
}

// The index a token names in an array of the given size; "-" is one past
// the end.
size_t ArrayIndex(const std::string& token, size_t size) {
    if (token == "-")
        return size;
    if (!IsAllDigits(token))
        throw BadPointer("array index '" + token + "' is not a number");
    if (token.size() > 1 && token[0] == '0')
        throw BadPointer("array index '" + token + "' has a leading zero");
    size_t index = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), index);
    if (error != std::errc() || index > size + MaxArrayGrowth)
        throw BadPointer("array index " + token + " is too far beyond the end");
    return index;
}

// Walks the pointer without changing anything and throws BadPointer where it
// cannot be followed, so that a failing member leaves the document as it was.
void CheckPointer(const Json& root, const std::vector<std::string>& tokens) {
    const Json* at = &root; // null once the walk is past what exists
    for (const std::string& token : tokens) {
        if (!at || at->is_null()) {
            if (IsAllDigits(token) || token == "-")
                ArrayIndex(token, 0);
            at = nullptr;
        } else if (at->is_object()) {
            const auto member = at->find(token);
            at = member == at->end() ? nullptr : &*member;
        } else if (at->is_array()) {
            const size_t index = ArrayIndex(token, at->size());
            at = index < at->size() ? &(*at)[index] : nullptr;
        } else {
            throw BadPointer(std::string("cannot enter a ") + at->type_name() + " at '" + token + "'");
        }
    }
}

// The place a checked pointer addresses, made where missing: objects for
// names, arrays for indices, nulls for the array elements passed over.
Json& MakePlace(Json& root, const std::vector<std::string>& tokens) {
    Json* at = &root;
    for (const std::string& token : tokens) {
        if (at->is_null())
            *at = IsAllDigits(token) || token == "-" ? Json::array() : Json::object();
        if (at->is_object()) {
            at = &(*at)[token];
        } else {
            const size_t index = ArrayIndex(token, at->size());
            if (index >= at->size())
                at->get_ref<Json::array_t&>().resize(index + 1);
            at = &(*at)[index];
        }
    }
    return *at;
}

void ApplyPatchMembers(Json& target, const Json& patch, const std::string& patchName) {
    for (const auto& [name, value] : patch.items()) {
        try {
            if (!name.empty() && name[0] == '$') {
                const std::vector<std::string> tokens = SplitPointer(name.substr(1));
                CheckPointer(target, tokens);
                MakePlace(target, tokens).merge_patch(value);
            } else if (target.is_object()) {
                target[name].merge_patch(value);
            } else {
                throw BadPointer("the document is no longer an object");
            }
        } catch (const std::exception& e) {
            Log::Warning("skipped the member '{}' of the JSON patch '{}': {}", name, patchName, e.what());
        }
    }
}

// A data file's path after the folder or archive of its source.
std::string JsonSourcedPath(const FileSystem::FileInfo& info) {
    if (!info.GetSource())
        return info.GetPath();
    return info.GetSource()->GetRoot() + "/" + info.GetPath();
}

// Builds the document of a save in JSON text like the library's own parser,
// but refuses nesting deeper than the limit instead of recursing into it,
// and more values than the limit before their memory is taken.
class LimitedSaveSax : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    LimitedSaveSax(Json& result, const SaveFileLimits& limits)
        : json_sax_dom_parser(result, true), m_valuesLeft(limits.values), m_maxNesting(limits.nesting) {}
    bool null() { return Count() && json_sax_dom_parser::null(); }
    bool boolean(bool val) { return Count() && json_sax_dom_parser::boolean(val); }
    bool number_integer(number_integer_t val) { return Count() && json_sax_dom_parser::number_integer(val); }
    bool number_unsigned(number_unsigned_t val) {
        return Count() && json_sax_dom_parser::number_unsigned(val);
    }
    bool number_float(number_float_t val, const string_t& s) {
        return Count() && json_sax_dom_parser::number_float(val, s);
    }
    bool string(string_t& val) { return Count() && json_sax_dom_parser::string(val); }
    bool start_object(std::size_t size) { return Enter() && json_sax_dom_parser::start_object(size); }
    bool start_array(std::size_t size) { return Enter() && json_sax_dom_parser::start_array(size); }
    bool end_object() {
        --m_depth;
        return json_sax_dom_parser::end_object();
    }
    bool end_array() {
        --m_depth;
        return json_sax_dom_parser::end_array();
    }

    // Why the parse stopped early, when a limit stopped it.
    const char* Refusal() const {
        return m_over ? "the document holds too many values" : "the document nests too deeply";
    }

private:
    bool Count() {
        if (m_valuesLeft == 0) {
            m_over = true;
            return false;
        }
        --m_valuesLeft;
        return true;
    }
    bool Enter() { return Count() && ++m_depth <= m_maxNesting; }
    size_t m_depth = 0;
    size_t m_valuesLeft;
    const size_t m_maxNesting;
    bool m_over = false;
};

// Takes the library's CBOR output, which comes mostly a byte at a time, and
// hands it on to the compressor a buffer at a time, each counted by the
// tally first: a piece that passes a bound is never compressed.
class CborIntoGZip : public nlohmann::detail::output_adapter_protocol<std::uint8_t> {
public:
    CborIntoGZip(gzip::GZipWriter& gzip, SaveTally& tally) : m_gzip(gzip), m_tally(tally) {}

    void write_character(std::uint8_t c) override {
        if (m_used == sizeof(m_buffer))
            Flush();
        m_buffer[m_used++] = c;
    }
    void write_characters(const std::uint8_t* s, std::size_t length) override {
        if (length > sizeof(m_buffer) - m_used) {
            Flush();
            if (length >= sizeof(m_buffer)) {
                m_tally.Add(s, length);
                m_gzip.Write(reinterpret_cast<const char*>(s), length);
                return;
            }
        }
        std::memcpy(m_buffer + m_used, s, length);
        m_used += length;
    }
    void Flush() {
        m_tally.Add(m_buffer, m_used);
        m_gzip.Write(reinterpret_cast<const char*>(m_buffer), m_used);
        m_used = 0;
    }

private:
    gzip::GZipWriter& m_gzip;
    SaveTally& m_tally;
    std::uint8_t m_buffer[65536];
    size_t m_used = 0;
};

using Output = nlohmann::detail::output_adapter_t<std::uint8_t>;

// The save document as to_cbor writes it, with the body list as the space's
// "bodies" at its place in the sorted key order.
void WriteSaveDocument(const Output& out, const Json& document, const SavedBodies& bodies) {
    nlohmann::detail::binary_writer<Json, std::uint8_t> writer(out);
    CborHeads::WriteHead(*out, CborHeads::Major::Map, document.size());
    for (const auto& [key, value] : document.get_ref<const Json::object_t&>()) {
        CborHeads::WriteText(*out, key);
        if (key != "space") {
            writer.write_cbor(value);
            continue;
        }
        const auto list = [&] {
            CborHeads::WriteText(*out, "bodies");
            bodies.WriteCbor(out);
        };
        CborHeads::WriteHead(*out, CborHeads::Major::Map, value.size() + 1);
        bool listed = false;
        for (const auto& [spaceKey, spaceValue] : value.get_ref<const Json::object_t&>()) {
            if (!listed && spaceKey.compare("bodies") > 0) {
                list();
                listed = true;
            }
            CborHeads::WriteText(*out, spaceKey);
            writer.write_cbor(spaceValue);
        }
        if (!listed)
            list();
    }
}

} // namespace

Json LoadJson(RefCountedPtr<FileSystem::FileData> data) {
    if (!data)
        return nullptr;
    const RefCountedPtr<FileSystem::FileData> file = std::move(data);
    try {
        return Json::parse(file->AsStringView(), nullptr, true, false);
    } catch (const Json::exception& e) {
        // Syntax errors and numbers beyond a double alike; the source's
        // folder names the mod the file came from.
        Log::Warning("error in JSON file '{}': {}\n", JsonSourcedPath(file->GetInfo()), e.what());
        return nullptr;
    }
}

bool ApplyJsonPatch(Json& target, const Json& patch, const std::string& patchName) {
    if (!target.is_object() || !patch.is_object())
        return false;
    ApplyPatchMembers(target, patch, patchName);
    return true;
}

Json LoadJsonDataFile(const std::string& path, bool applyPatches) {
    Json document = LoadJson(FileSystem::gameDataFiles.ReadFile(path));
    if (document.is_null() || !applyPatches)
        return document;
    const std::string patchPath = path + ".patch";
    for (const FileSystem::FileInfo& holder : FileSystem::gameDataFiles.LookupAll(patchPath)) {
        RefCountedPtr<FileSystem::FileData> data;
        try {
            data = holder.GetSource()->ReadFile(holder.GetPath());
        } catch (const std::invalid_argument&) {
            continue;
        }
        const Json patch = LoadJson(data);
        if (!patch.is_object()) {
            // A broken patch was reported as it was read; any other is not a patch.
            if (!patch.is_null())
                Log::Warning("skipped the JSON patch '{}': it is not an object\n", JsonSourcedPath(holder));
            continue;
        }
        ApplyJsonPatch(document, patch, JsonSourcedPath(holder));
    }
    return document;
}

RefCountedPtr<FileSystem::FileData> ReadSaveFile(const std::string& path, FileSystem::FileSourceFS& source,
                                                 const SaveFileLimits& limits) {
    try {
        return source.ReadFile(path, limits.bytes);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

Json LoadJsonSaveFile(const std::string& path, FileSystem::FileSourceFS& source, const SaveFileLimits& limits,
                      TaskGraph* graph) {
    RefCountedPtr<FileSystem::FileData> file = ReadSaveFile(path, source, limits);
    if (!file)
        return nullptr;
    std::string payload;
    if (gzip::IsGZip(file->GetData(), file->GetSize())) {
        try {
            payload = gzip::DecompressDeflateOrGZip(file->GetData(), file->GetSize(), limits.bytes);
        } catch (const gzip::DecompressionFailedException&) {
            return nullptr;
        }
    } else {
        payload.assign(file->GetData(), file->GetSize());
    }
    file.Reset();
    try {
        if (payload.empty() || payload[0] != '{') {
            const CborDocument::Limits cborLimits{limits.values, limits.nesting};
            return graph ? CborDocument::Decode(payload, cborLimits, *graph)
                         : CborDocument::Decode(payload, cborLimits);
        }
        Json document;
        LimitedSaveSax sax(document, limits);
        if (!Json::sax_parse(payload, &sax, nlohmann::detail::input_format_t::json, true))
            throw std::runtime_error(sax.Refusal());
        return document;
    } catch (const std::exception& e) {
        Log::InfoPrintf("error in JSON file '%s': %s\n", path, e.what());
        return nullptr;
    }
}

bool WriteJsonSaveFile(const Json& document, const SavedBodies& bodies, const std::string& name,
                       FileSystem::FileSourceFS& dest, const std::string& path,
                       const SaveFileLimits& limits) {
    const auto space = document.find("space");
    if (!document.is_object() || space == document.end() || !space->is_object() || space->contains("bodies"))
        throw std::invalid_argument("a save document without its body list needs a \"space\" object");
    // Through the tally and the compressor into the file in pieces,
    // replacing the file at path whole; a refusal removes what was written.
    const auto write = [&](const FileSystem::FileSourceFS::ChunkWriter& chunk) {
        size_t stored = 0;
        gzip::GZipWriter gzip(name + ".json", [&](std::string_view bytes) {
            if (bytes.size() > limits.bytes - stored)
                throw SavedGamePastBoundException(SavedGamePastBoundException::Bound::Bytes, limits.bytes);
            stored += bytes.size();
            chunk(bytes);
        });
        SaveTally tally(limits);
        const auto cbor = std::make_shared<CborIntoGZip>(gzip, tally);
        WriteSaveDocument(Output(cbor), document, bodies);
        cbor->Flush();
        gzip.Finish();
        return true;
    };
    try {
        return dest.WriteFileAtomic(path, write);
    } catch (const std::invalid_argument&) {
        return false;
    }
}

} // namespace JsonUtils
