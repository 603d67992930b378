/*
 * Orders, prints, parses and saves the addresses of sectors, systems and bodies. The comparisons
 * share one field order, and the two cache orders simply stop earlier in it. Text goes through
 * Parse, which splits at commas and hands each piece to ParseInt, while saves go through FromJson,
 * which reads each field with ReadPathField. Bad text ends in ParseFailure and a bad save in
 * SavedGameCorruptException, so no half-read path is returned.
 */
#include "galaxy/SystemPath.h"

#include "core/SavedGameExceptions.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <vector>

// Unset is the largest uint32_t, so a path without a system sorts after the set systems of its
// sector, and one without a body after the set bodies of its system.
bool operator<(const SystemPath& a, const SystemPath& b) {
    return std::tie(a.sectorX, a.sectorY, a.sectorZ, a.systemIndex, a.bodyIndex) <
           std::tie(b.sectorX, b.sectorY, b.sectorZ, b.systemIndex, b.bodyIndex);
}

bool operator==(const SystemPath& a, const SystemPath& b) {
    return std::tie(a.sectorX, a.sectorY, a.sectorZ, a.systemIndex, a.bodyIndex) ==
           std::tie(b.sectorX, b.sectorY, b.sectorZ, b.systemIndex, b.bodyIndex);
}

// Paths that differ only in their indices are equivalent here, so any path into a sector finds
// that sector's entry.
bool SystemPath::LessSectorOnly::operator()(const SystemPath& a, const SystemPath& b) const {
    return std::tie(a.sectorX, a.sectorY, a.sectorZ) < std::tie(b.sectorX, b.sectorY, b.sectorZ);
}

bool SystemPath::LessSystemOnly::operator()(const SystemPath& a, const SystemPath& b) const {
    return std::tie(a.sectorX, a.sectorY, a.sectorZ, a.systemIndex) <
           std::tie(b.sectorX, b.sectorY, b.sectorZ, b.systemIndex);
}

std::string SystemPath::Format(const SystemPath& path) {
    return fmt::format("({},{},{},{},{})", path.sectorX, path.sectorY, path.sectorZ, path.systemIndex,
                       path.bodyIndex);
}

namespace {
// Leading blanks, a sign and digits; whatever follows is ignored. A piece
// without digits, or a number beyond 32 bits, is not a path.
int32_t ParseInt(const std::string& piece) {
    const char* begin = piece.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a leftover ERANGE would reject a good
    // number.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw SystemPath::ParseFailure();
    return int32_t(value);
}
} // namespace

SystemPath SystemPath::Parse(const char* text) {
    std::string s(text);
    if (!s.empty() && s.front() == '(')
        s.erase(0, 1);
    if (!s.empty() && s.back() == ')')
        s.pop_back();

    std::vector<std::string> pieces;
    size_t start = 0;
    // The last piece ends at s.size(), which moves start past the end and stops the loop. An empty
    // string yields no piece and fails the count below.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        if (comma == std::string::npos)
            comma = s.size();
        // Empty pieces are dropped before counting: "1,,2,3" gives the three pieces 1, 2 and 3.
        if (comma > start)
            pieces.push_back(s.substr(start, comma - start));
        start = comma + 1;
    }
    if (pieces.size() < 3 || pieces.size() > 5)
        throw ParseFailure();

    int32_t values[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < pieces.size(); i++)
        values[i] = ParseInt(pieces[i]);
    // The casts wrap, so an index written as -1 becomes 0xFFFFFFFF, which is Unset. "1,2,3" gives
    // system 0 and body 0, hence a body path and not a sector path.
    return SystemPath(values[0], values[1], values[2], uint32_t(values[3]), uint32_t(values[4]));
}

void SystemPath::ToJson(const SystemPath& path, nlohmann::json& parent) {
    parent["system_path"] = nlohmann::json{
        {"sector_x", path.sectorX},         {"sector_y", path.sectorY},     {"sector_z", path.sectorZ},
        {"system_index", path.systemIndex}, {"body_index", path.bodyIndex},
    };
}

namespace {
// A save value as a number of the field's type: integers wrap as a numeric
// cast does, fractions are cut, booleans are 0 or 1. A float the type
// cannot hold, or any other JSON type, marks the save corrupt.
template <typename Int>
Int ReadPathField(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        throw SavedGameCorruptException();
    const nlohmann::json& v = *it;
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    // is_number_integer is true for unsigned values as well, so they are taken first; the signed
    // branch then sees the rest, where -1 read as uint32_t becomes 4294967295.
    if (v.is_number_integer() && v.is_number_unsigned())
        return Int(v.get<uint64_t>());
    if (v.is_number_integer())
        return Int(v.get<int64_t>());
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // Cutting the fraction first lets -0.5 pass as 0 for an unsigned field. The negated test
        // also catches NaN, which fails both comparisons.
        if (!(d >= double(std::numeric_limits<Int>::min()) && d <= double(std::numeric_limits<Int>::max())))
            throw SavedGameCorruptException();
        return Int(d);
    }
    throw SavedGameCorruptException();
}
} // namespace

SystemPath SystemPath::FromJson(const nlohmann::json& parent) {
    if (!parent.is_object())
        throw SavedGameCorruptException();
    const auto it = parent.find("system_path");
    if (it == parent.end() || !it->is_object())
        throw SavedGameCorruptException();
    const nlohmann::json& p = *it;
    return SystemPath(ReadPathField<int32_t>(p, "sector_x"), ReadPathField<int32_t>(p, "sector_y"),
                      ReadPathField<int32_t>(p, "sector_z"), ReadPathField<uint32_t>(p, "system_index"),
                      ReadPathField<uint32_t>(p, "body_index"));
}
