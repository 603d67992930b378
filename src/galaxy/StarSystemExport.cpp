/*
 * Writes a star system out in two forms, a JSON object and a Lua definition script. ExportJson
 * keeps the bodies as a flat list tied together by body index, while ExportLuaText has LuaExporter
 * walk the tree from the root. LuaExporter adds a local declaration per body to one shared text
 * and returns the nested list of their names, so the declarations land before the line that uses
 * them. ExportToLua puts the Lua text into the user folder and reports success.
 */
#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/JsonForms.h"
#include "core/Log.h"
#include "galaxy/Faction.h"
#include "galaxy/Galaxy.h"
#include "galaxy/StarSystem.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include <cctype>
#include <cmath>
#include <set>

namespace {
constexpr double RAD_TO_DEG = 180.0 / 3.141592653589793;

const char* NameOrEmpty(const char* enumName, int value) {
    const char* name = EnumStrings::GetString(enumName, value);
    return name ? name : "";
}

// A Lua string literal that reads back as exactly these bytes.
std::string LuaQuote(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        // char may be signed, and bytes from 0x80 up would then be negative and count as control
        // characters; the unsigned copy lets UTF-8 text through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Lua reads up to three digits after the backslash, so padding to three keeps a
            // following digit apart: byte 1 before the character 2 becomes \0012, not \12.
            if (byte < 0x20 || byte == 0x7F)
                out += fmt::format("\\{:03d}", byte);
            else
                out += c;
        }
    }
    return out + "\"";
}

// A match would make a generated local a syntax error or let it hide something the script still
// needs: a body called F would cover the f() used in later lines.
bool IsLuaKeyword(const std::string& s) {
    static const std::set<std::string> keywords = {
        "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "goto", "if", "in",
        "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while",
        // Names the definition script itself uses.
        "system", "f", "v", "math", "fixed", "CustomSystem", "CustomSystemBody"};
    return keywords.count(s) > 0;
}

// Ratio of a value to 1/10000, rounded half away from zero, cut to 32 bits.
int32_t TenThousandths(double value) {
    // Going through 64 bits first keeps the conversion from double defined for values just beyond
    // the 32-bit range. 1.5 gives 15000, written as f(15000,10000); the largest value that
    // survives the cut is 214748.3647.
    return int32_t(int64_t(std::round(value * 10000.0)));
}

class LuaExporter {
public:
    std::string out;

    // Keeps only ASCII letters and digits, in lower case, so different names can collapse to one
    // id. Call it once per body, because every call reserves a new name.
    std::string Identifier(const std::string& name) {
        std::string id;
        for (const char c : name) {
            const char lower = char(std::tolower(static_cast<unsigned char>(c)));
            if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'))
                id += lower;
        }
        // A Lua name cannot be empty, start with a digit or be a reserved word: "61 Cygni" becomes
        // body_61cygni and "End" becomes body_end.
        if (id.empty() || (id[0] >= '0' && id[0] <= '9') || IsLuaKeyword(id))
            id = "body_" + id;
        std::string unique = id;
        // insert reports whether the name was free, so testing and reserving are one step. A
        // second mars becomes mars_2, a third mars_3.
        for (int n = 2; !m_used.insert(unique).second; n++)
            unique = id + "_" + std::to_string(n);
        return unique;
    }

    // Appends this body's declaration to out before visiting the children, and returns only the
    // text for the bodies table: the id, followed by a brace list when there are children.
    std::string Body(const SystemBody* b) {
        const std::string id = Identifier(b->name);
        const char* typeName = NameOrEmpty("BodyType", b->type);
        out += fmt::format("local {} = CustomSystemBody:new({}, {})\n", id, LuaQuote(b->name),
                           LuaQuote(typeName));
        // A surface port keeps its latitude in inclination and its longitude in orbitalOffset,
        // both in radians; it gets no radius, mass or orbit lines.
        if (b->type == SystemBody::STARPORT_SURFACE) {
            out += fmt::sprintf("\t:latitude(math.deg2rad(%.1f))\n\t:longitude(math.deg2rad(%.1f))\n",
                                b->inclination.AsDouble() * RAD_TO_DEG,
                                b->orbitalOffset.AsDouble() * RAD_TO_DEG);
        } else {
            out +=
                fmt::sprintf("\t:radius(f(%d,%d))\n\t:mass(f(%d,%d))\n", TenThousandths(b->radius.AsDouble()),
                             10000, TenThousandths(b->mass.AsDouble()), 10000);
            if (b->type != SystemBody::GRAVPOINT) {
                // The semi-major axis is divided by AU first, and angles become degrees because
                // the script applies fixed.deg2rad to them: a tilt of pi/2 is written as
                // f(900000,10000).
                out += fmt::sprintf(
                    "\t:seed(%u)\n\t:temp(%d)\n\t:semi_major_axis(f(%d,%d))\n\t:eccentricity(f(%d,%d))\n"
                    "\t:rotation_period(f(%d,%d))\n\t:axial_tilt(fixed.deg2rad(f(%d,%d)))\n"
                    "\t:rotational_phase_at_start(fixed.deg2rad(f(%d,%d)))\n"
                    "\t:orbital_phase_at_start(fixed.deg2rad(f(%d,%d)))\n"
                    "\t:orbital_offset(fixed.deg2rad(f(%d,%d)))\n",
                    b->seed, b->averageTemp,
                    TenThousandths(b->GetOrbit().GetSemiMajorAxis() / SystemBody::AU), 10000,
                    TenThousandths(b->GetOrbit().GetEccentricity()), 10000,
                    TenThousandths(b->rotationPeriod.AsDouble()), 10000,
                    TenThousandths(b->axialTilt.AsDouble() * RAD_TO_DEG), 10000,
                    TenThousandths(b->rotationPhase.AsDouble() * RAD_TO_DEG), 10000,
                    TenThousandths(b->orbitalPhase.AsDouble() * RAD_TO_DEG), 10000,
                    TenThousandths(b->orbitalOffset.AsDouble() * RAD_TO_DEG), 10000);
            }
            if (b->type == SystemBody::PLANET_TERRESTRIAL) {
                out += fmt::sprintf(
                    "\t:metallicity(f(%d,%d))\n\t:volcanicity(f(%d,%d))\n\t:atmos_density(f(%d,%d))\n"
                    "\t:atmos_oxidizing(f(%d,%d))\n\t:ocean_cover(f(%d,%d))\n\t:ice_cover(f(%d,%d))\n"
                    "\t:life(f(%d,%d))\n",
                    TenThousandths(b->metallicity.AsDouble()), 10000,
                    TenThousandths(b->volcanicity.AsDouble()), 10000,
                    TenThousandths(b->atmosDensity.AsDouble()), 10000,
                    TenThousandths(b->atmosOxidizing.AsDouble()), 10000,
                    TenThousandths(b->volatileLiquid.AsDouble()), 10000,
                    TenThousandths(b->volatileIces.AsDouble()), 10000, TenThousandths(b->life.AsDouble()),
                    10000);
            }
        }
        out += "\n";
        std::string nesting = id;
        if (!b->children.empty()) {
            nesting += ", \n\t{\n";
            // The recursive call also appends the child's declaration to out. Lua accepts the
            // comma left after the last entry.
            for (const SystemBody* child : b->children)
                nesting += "\t" + Body(child) + ", \n";
            nesting += "\t}";
        }
        return nesting;
    }

private:
    std::set<std::string> m_used;
};

// Collects star types depth first, a parent before its children, giving text such as "A", "B",
// with a trailing comma that a Lua table allows.
std::string StarsOf(const SystemBody* body) {
    std::string text;
    if (body->GetSuperType() == SUPERTYPE_STAR)
        text += LuaQuote(NameOrEmpty("BodyType", body->type)) + ", ";
    for (const SystemBody* child : body->children)
        text += StarsOf(child);
    return text;
}
} // namespace

void StarSystem::ExportJson(nlohmann::json& out) const {
    out["name"] = name;
    if (!otherNames.empty())
        out["otherNames"] = otherNames;
    nlohmann::json starTypes = nlohmann::json::array();
    for (size_t i = 0; i < numStars && i < stars.size(); i++)
        starTypes.push_back(NameOrEmpty("BodyType", stars[i]->type));
    out["stars"] = std::move(starTypes);
    out["sector"] = {path.sectorX, path.sectorY, path.sectorZ};
    out["pos"] = {pos.x, pos.y, pos.z};
    out["seed"] = seed;
    // Only the state of being explored from the start counts; any other state exports as false.
    out["explored"] = explored == eEXPLORED_AT_START;
    FixedToJson(out["lawlessness"], polit.lawlessness);
    if (polit.govType != 0)
        out["govType"] = NameOrEmpty("PolitGovType", polit.govType);
    out["shortDesc"] = shortDesc;
    out["longDesc"] = longDesc;
    if (faction)
        out["faction"] = faction->name;
    if (rootBody)
        out["root"] = rootBody->GetPath().bodyIndex;
    nlohmann::json bodyList = nlohmann::json::array();
    // Parent and children are written as body indexes, not nested objects, so a reader can rebuild
    // the tree from the flat list.
    for (const auto& body : bodies) {
        nlohmann::json b = nlohmann::json::object();
        body->SaveToJson(b);
        if (body->parent)
            b["parent"] = body->parent->GetPath().bodyIndex;
        if (!body->children.empty()) {
            nlohmann::json children = nlohmann::json::array();
            for (const SystemBody* child : body->children)
                children.push_back(child->GetPath().bodyIndex);
            b["children"] = std::move(children);
        }
        bodyList.push_back(std::move(b));
    }
    out["bodies"] = std::move(bodyList);
    out["index"] = path.systemIndex;
    out["overrideRandom"] = true;
}

std::string StarSystem::ExportLuaText() const {
    LuaExporter lua;
    lua.out = "-- Exported by the Corvane star-system export\n"
              "-- Released under the same licence as the game data\n\n";
    // Doubled braces in the format give literal Lua braces. Without a root body the star list is
    // empty.
    lua.out += fmt::format(
        "local system = CustomSystem:new({}, {{ {} }})\n\t:govtype({})\n\t:short_desc({})\n"
        "\t:long_desc({})\n\n",
        LuaQuote(name), rootBody ? StarsOf(rootBody.Get()) : std::string(),
        LuaQuote(NameOrEmpty("PolitGovType", polit.govType)), LuaQuote(shortDesc), LuaQuote(longDesc));
    if (rootBody) {
        // Must run before the bodies line is added, since Body appends the declarations that line
        // names.
        const std::string nesting = lua.Body(rootBody.Get());
        lua.out += "system:bodies(" + nesting + ")\n\n";
    }
    // The sector's record of the position wins over the system's own when the index lies within
    // the sector. Coordinates are divided by 8, so 4 is written as 0.5000.
    vector3f sectorPos = pos;
    RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(path);
    if (path.systemIndex < sector->systems.size())
        sectorPos = sector->systems[path.systemIndex].pos;
    lua.out += fmt::sprintf("system:add_to_sector(%d,%d,%d,v(%.4f,%.4f,%.4f))\n", path.sectorX, path.sectorY,
                            path.sectorZ, double(sectorPos.x / 8.0f), double(sectorPos.y / 8.0f),
                            double(sectorPos.z / 8.0f));
    return lua.out;
}

bool StarSystem::ExportToLua(const std::string& path) const {
    // The parameter hides the member of the same name: path is the file here, but the system path
    // in ExportLuaText. For a/b/sys.lua the folder is a/b.
    const size_t slash = path.rfind('/');
    bool written = false;
    try {
        // The folder is made first, and && skips the write when that fails. An invalid_argument
        // leaves written false, so it ends in the same warning.
        written =
            FileSystem::userFiles.MakeDirectory(slash == std::string::npos ? "" : path.substr(0, slash)) &&
            FileSystem::userFiles.WriteFileAtomic(path, ExportLuaText());
    } catch (const std::invalid_argument&) {
        // A path leaving the user folder is written nowhere.
    }
    if (!written) {
        Log::Warning("Could not export star system '{}' to 'user://{}'", name, path);
        return false;
    }
    return true;
}
