#pragma once

// Save files for tests. A test that saves goes through the program's save
// writer and reads the file back with its save loader, so it sees what a
// save file holds; a document no game writes (damaged, old, bare) is made
// into a save file by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/TempFolder.h"
#include "core/Compression.h"
#include "core/FileSystem.h"
#include "core/JsonUtils.h"
#include "core/SavedBodies.h"

// Bounds of a save file that no test's save comes near.
inline const JsonUtils::SaveFileLimits RoomySaveLimits{size_t(1) << 30, size_t(1) << 26, size_t(1) << 12};

// The document a save file of the document (its "space" without "bodies")
// and the body list holds, as loading reads it: written by the save writer
// into a folder of the test, read back by the save loader. Null when either
// failed.
inline nlohmann::json WrittenSave(const nlohmann::json& document, const SavedBodies& bodies) {
    TempFolder folder;
    FileSystem::FileSourceFS files(folder.Path().string());
    EXPECT_TRUE(JsonUtils::WriteJsonSaveFile(document, bodies, "save", files, "save", RoomySaveLimits));
    return JsonUtils::LoadJsonSaveFile("save", files, RoomySaveLimits);
}

// The save file a hand-made document gives, laid out as saves are stored:
// its CBOR form in one gzip member named name + ".json".
inline std::string HandMadeSaveFile(const nlohmann::json& document, const std::string& name) {
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(document);
    return gzip::CompressGZip(std::string(cbor.begin(), cbor.end()), name + ".json");
}
