#pragma once

#include "core/LuaWrappable.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

// Address of a sector, of a star system inside a sector, or of a body inside
// a star system. An index with all bits set is unset.
class SystemPath : public LuaWrappable {
public:
    static constexpr uint32_t Unset = 0xFFFFFFFFu;

    struct ParseFailure : public std::invalid_argument {
        ParseFailure() : std::invalid_argument("invalid SystemPath format") {}
    };

    SystemPath() = default;
    SystemPath(int32_t x, int32_t y, int32_t z, uint32_t systemIdx = Unset, uint32_t bodyIdx = Unset)
        : sectorX(x), sectorY(y), sectorZ(z), systemIndex(systemIdx), bodyIndex(bodyIdx) {}
    SystemPath(const SystemPath&) = default;
    SystemPath& operator=(const SystemPath&) = default;
    ~SystemPath() override = default;

    int32_t sectorX = 0;
    int32_t sectorY = 0;
    int32_t sectorZ = 0;
    uint32_t systemIndex = Unset;
    uint32_t bodyIndex = Unset;

    bool IsSectorPath() const { return systemIndex == Unset && bodyIndex == Unset; }
    bool IsSystemPath() const { return systemIndex != Unset && bodyIndex == Unset; }
    bool IsBodyPath() const { return systemIndex != Unset && bodyIndex != Unset; }

    bool IsSameSector(const SystemPath& other) const {
        return sectorX == other.sectorX && sectorY == other.sectorY && sectorZ == other.sectorZ;
    }
    bool IsSameSystem(const SystemPath& other) const {
        return IsSameSector(other) && systemIndex == other.systemIndex;
    }

    SystemPath SectorOnly() const { return SystemPath(sectorX, sectorY, sectorZ); }
    SystemPath SystemOnly() const { return SystemPath(sectorX, sectorY, sectorZ, systemIndex); }

    // All five fields, sector coordinates signed, indices unsigned.
    friend bool operator<(const SystemPath& a, const SystemPath& b);
    friend bool operator==(const SystemPath& a, const SystemPath& b);

    // Key orders of the galaxy caches: by sector, and by sector then system.
    struct LessSectorOnly {
        bool operator()(const SystemPath& a, const SystemPath& b) const;
    };
    struct LessSystemOnly {
        bool operator()(const SystemPath& a, const SystemPath& b) const;
    };

    // "(x,y,z,system,body)"
    static std::string Format(const SystemPath& path);
    // "x,y,z[,system[,body]]", optionally in parentheses; missing indices are 0.
    static SystemPath Parse(const char* text);

    // The key "system_path" of a save object.
    static void ToJson(const SystemPath& path, nlohmann::json& parent);
    static SystemPath FromJson(const nlohmann::json& parent);
};
