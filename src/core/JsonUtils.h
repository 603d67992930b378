#pragma once

// Loading JSON data files with the patches every file source may hold for
// them, and reading and writing the saved-game container (one gzip member
// whose payload is CBOR, or JSON text).

#include <string>

#include <nlohmann/json.hpp>

#include "core/RefCounted.h"

namespace FileSystem {
class FileData;
class FileSource;
class FileSourceFS;
} // namespace FileSystem
class SavedBodies;
class TaskGraph;

namespace JsonUtils {

// The file's bytes as JSON text; null for null data or a syntax error (logged).
nlohmann::json LoadJson(RefCountedPtr<FileSystem::FileData> data);

// The document at path in the game data with every source's path + ".patch"
// applied, mods first and the install data folder last; null when the file
// is missing or broken.
nlohmann::json LoadJsonDataFile(const std::string& path, bool applyPatches = true);

// Applies one patch in place; false, with target untouched, unless both are
// objects. A member named "$" + JSON Pointer merges its value at that place,
// any other member at the top-level member of its name. A member whose
// pointer is malformed or cannot be followed is skipped with a warning that
// names the patch.
bool ApplyJsonPatch(nlohmann::json& target, const nlohmann::json& patch,
                    const std::string& patchName = "(patch)");

// Deeper saved documents are refused rather than decoded recursively.
constexpr size_t MaxSaveNesting = 512;

// What one saved game may hold, so that a small damaged file cannot take
// gigabytes or minutes before it is refused. Loads refuse what passes them
// and the writer writes nothing that does.
struct SaveFileLimits {
    // The file as stored, and its payload once inflated.
    size_t bytes;
    // Values in the document, every array and object counted as one more.
    size_t values;
    // Arrays and objects inside one another, the outermost counted.
    size_t nesting;
};

// A saved game's file as stored, at most limits.bytes; null when it is
// missing, outside the source's root or larger.
RefCountedPtr<FileSystem::FileData> ReadSaveFile(const std::string& path, FileSystem::FileSourceFS& source,
                                                 const SaveFileLimits& limits);

// A saved game: gzip or uncompressed, CBOR or JSON text beginning with "{".
// Null when the file is missing, outside the source's root, cannot be
// decompressed, does not parse or passes a limit (logged, but for the
// inflated size: a damaged gzip member is not). With a graph (called on its
// main thread), CBOR is decoded by its workers and this thread together.
nlohmann::json LoadJsonSaveFile(const std::string& path, FileSystem::FileSourceFS& source,
                                const SaveFileLimits& limits, TaskGraph* graph = nullptr);

// The parts of a saved game that a pattern names (core/JsonSelect.h), read
// as LoadJsonSaveFile reads the whole document, null for the same files and
// logged alike, but a piece at a time: the payload is never held whole and
// only the parts kept are built; the rest is checked as it passes. Any
// thread.
nlohmann::json LoadJsonSaveParts(const std::string& path, FileSystem::FileSourceFS& source,
                                 const SaveFileLimits& limits, const nlohmann::json& pattern);

// Writes a saved game: the document, whose "space" object lacks its
// "bodies", with the list as those bodies, as CBOR in one gzip member whose
// file name is name + ".json"; the bytes are those of the whole document.
// Replaces the file at path whole, so a failure leaves the old save intact.
// False when the file cannot be written; the compressor's
// gzip::CompressionFailedException passes through. The file is written while
// the document is encoded: no whole copy of its CBOR form or of the
// compressed bytes is held. A file that LoadJsonSaveFile would refuse under
// the limits (its payload or its compressed bytes, its values, its nesting)
// throws SavedGamePastBoundException as soon as the bytes written show it,
// and leaves no file of its own. A document without a "space" object, or
// with the bodies in it, throws std::invalid_argument before anything is
// written.
bool WriteJsonSaveFile(const nlohmann::json& document, const SavedBodies& bodies, const std::string& name,
                       FileSystem::FileSourceFS& dest, const std::string& path, const SaveFileLimits& limits);

} // namespace JsonUtils
