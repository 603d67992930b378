#pragma once

// A save that only building its game finds damaged, made from a good one.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

// The bytes of a save file named `name` like the good save file's, but for
// 1000 t of ore in the player's courier's hold, past its size: the summary
// the list of saves reads is as good, and only building the save's game
// refuses it.
inline std::string HoldPastItsSize(const std::string& good, const std::string& name) {
    nlohmann::json document = nlohmann::json::from_cbor(gzip::DecompressGZip(good.data(), good.size()));
    nlohmann::json& player = document["space"]["bodies"][document["player"].get<size_t>() - 1];
    player["body"]["properties"]["usedCargo"] = {"num", 1000};
    player["lua_components"]["cargo"] = {{"ref", 1}, {"table", nlohmann::json::array({"metal_ore", 1000})}};
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(document);
    return gzip::CompressGZip(std::string(cbor.begin(), cbor.end()), name + ".json");
}

// Puts the damaged save beside the good one in its folder whole at once (a
// running program that looks for it never reads half of it): written
// beside the folder first, then moved in.
inline bool PlaceHoldPastItsSize(const std::filesystem::path& folder, const std::string& good,
                                 const std::string& name) {
    std::string bytes;
    try {
        bytes = HoldPastItsSize(good, name);
    } catch (const std::exception&) {
        return false;
    }
    const std::filesystem::path part = folder.parent_path() / (name + ".part");
    if (!std::ofstream(part, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size())))
        return false;
    std::error_code error;
    std::filesystem::rename(part, folder / name, error);
    return !error;
}
