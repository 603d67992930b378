/*
 * Turns the JSON files under "ships" into a table of ship definitions and sorts their ids into
 * lists by tag. Init walks the folder once and builds a ShipType from each file; the constructor
 * reads the keys through a Reader, whose checks end in a logged warning and a ShipTypeLoadError,
 * and Init makes that error fatal. The table and the id lists are static and filled together, so
 * lookups find nothing until Init has run. Afterwards the definitions are only read, for instance
 * to colour a model's thrusters or to work out fuel use.
 */
#include "ship/ShipType.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "core/FileSystem.h"
#include "core/JsonForms.h"
#include "core/JsonUtils.h"
#include "core/Log.h"
#include "scenegraph/Model.h"

using nlohmann::json;

// A std::map keeps its nodes in place when others are added, so a pointer from FindDefinition
// survives later insertions. A container that moves its elements would break that.
std::map<ShipType::Id, ShipType> ShipType::definitions;
std::vector<ShipType::Id> ShipType::playableIds;
std::vector<ShipType::Id> ShipType::staticIds;
std::vector<ShipType::Id> ShipType::missileIds;
bool ShipType::loaded = false;

namespace {

// The default of the acceleration caps. Being infinite, it lets a limit be compared or applied
// without a separate flag for "no cap".
constexpr float kUncapped = std::numeric_limits<float>::infinity();

// Reads the keys of one definition file; every wrong value is that file's
// load error.
class Reader {
public:
    // Both arguments are kept by reference, so the document and the path must outlive the Reader.
    Reader(const json& doc, const std::string& path) : m_doc(doc), m_path(path) {}

    // Declared noreturn because the callers read the value straight after their check, relying on
    // never getting there with a wrong type.
    [[noreturn]] void Fail(const char* key, const char* why) const {
        Log::WarningPrintf("Ship def '%s': \"%s\" %s\n", m_path, key, why);
        throw ShipTypeLoadError();
    }

    // Only a missing key gives the default. A key that is present with null, or with any other
    // type, is an error.
    std::string String(const char* key, const std::string& def) const {
        auto it = m_doc.find(key);
        if (it == m_doc.end())
            return def;
        if (!it->is_string())
            Fail(key, "must be a string");
        return it->get<std::string>();
    }

    // The default is returned before the finite check, which is how an infinite default can pass
    // through here.
    double Double(const char* key, double def) const {
        auto it = m_doc.find(key);
        if (it == m_doc.end())
            return def;
        if (!it->is_number())
            Fail(key, "must be a number");
        const double v = it->get<double>();
        if (!std::isfinite(v))
            Fail(key, "is not a finite number");
        return v;
    }

    float Float(const char* key, float def) const {
        const double v = Double(key, def);
        // The range test applies only when the default is finite: a missing key with an infinite
        // default comes back as infinity, which the test would otherwise refuse.
        if (std::isfinite(def) && std::fabs(v) > std::numeric_limits<float>::max())
            Fail(key, "is out of range");
        return float(v);
    }

    int32_t Int(const char* key, int32_t def) const {
        // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. The range is tested
        // while the value is still a double, since converting an out-of-range double to an integer
        // is undefined.
        const double v = std::trunc(Double(key, def));
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            Fail(key, "is out of range");
        return int32_t(v);
    }

    // Double, Float and Int for amounts, which are never below 0.
    double Amount(const char* key, double def) const { return NotNegative(key, Double(key, def)); }
    float AmountFloat(const char* key, float def) const { return NotNegative(key, Float(key, def)); }
    int32_t AmountInt(const char* key, int32_t def) const { return NotNegative(key, Int(key, def)); }

private:
    // Tests the value after its conversion. For AmountInt, -0.5 has already become 0 and passes
    // while -1.5 has become -1 and fails; Amount refuses both.
    template <typename T>
    T NotNegative(const char* key, T v) const {
        if (v < 0)
            Fail(key, "must not be negative");
        return v;
    }

    const json& m_doc;
    const std::string& m_path;
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Case does not matter, and a missing tag counts as a ship. An unknown word gives NONE: Init still
// stores that definition, but puts its id in none of the lists.
ShipTypeTag TagFromText(const std::string& text) {
    const std::string t = Lower(text);
    if (t.empty() || t == "ship")
        return ShipTypeTag::SHIP;
    if (t == "static")
        return ShipTypeTag::STATIC_SHIP;
    if (t == "missile")
        return ShipTypeTag::MISSILE;
    return ShipTypeTag::NONE;
}

// Accepts an object with exactly the integer channels r, g and b; an empty object counts as no
// colour. The messages name the model, so modelName must be set before this is called.
void ReadGlobalColor(const json& doc, ShipType& t) {
    auto it = doc.find("thruster_global_color");
    if (it == doc.end())
        return;
    if (!it->is_object()) {
        Log::WarningPrintf(
            "In file \"%s.json\" global thrusters custom color must be \"r\",\"g\" and \"b\"\n", t.modelName);
        throw ShipTypeLoadError();
    }
    int given = 0;
    Color4ub c(0, 0, 0, 255);
    for (auto& [key, value] : it->items()) {
        // An unknown key or a fractional number is refused. Integers outside a byte are not: the
        // mask below turns 300 into 44 and -1 into 255.
        if ((key != "r" && key != "g" && key != "b") || !value.is_number_integer()) {
            Log::WarningPrintf(
                "In file \"%s.json\" global thrusters custom color must be \"r\",\"g\" and \"b\"\n",
                t.modelName);
            throw ShipTypeLoadError();
        }
        // The low eight bits of the channel.
        const uint8_t v = uint8_t(value.get<int64_t>() & 0xff);
        (key == "r" ? c.r : key == "g" ? c.g : c.b) = v;
        ++given;
    }
    if (given == 0)
        return;
    // Keys of an object are unique and others were refused above, so a count of three means that
    // each channel was given once.
    if (given < 3) {
        Log::WarningPrintf("In file \"%s.json\" global thrusters custom color is malformed\n", t.modelName);
        throw ShipTypeLoadError();
    }
    c.a = 255;
    t.globalThrusterColor = c;
    t.hasGlobalThrusterColor = true;
}

void ReadDirectionalColors(const json& doc, ShipType& t) {
    auto it = doc.find("thruster_direction_color");
    if (it == doc.end())
        return;
    static const std::pair<const char*, ShipTypeThruster> words[] = {
        {"forward", THRUSTER_FORWARD}, {"retro", THRUSTER_REVERSE}, {"left", THRUSTER_LEFT},
        {"right", THRUSTER_RIGHT},     {"up", THRUSTER_UP},         {"down", THRUSTER_DOWN},
    };
    // Clears the flags before throwing, so that no direction set by an earlier key stays marked as
    // coloured.
    auto fail = [&t] {
        for (bool& f : t.hasDirectionalThrusterColor)
            f = false;
        Log::WarningPrintf(
            "In file \"%s.json\" directional thrusters custom color must be \"r\",\"g\" and \"b\"\n",
            t.modelName);
        throw ShipTypeLoadError();
    };
    if (!it->is_object())
        fail();
    for (auto& [key, value] : it->items()) {
        Color4ub c;
        // Four channels are required: a shorter array would leave the colour
        // half read.
        if (!value.is_array() || value.size() < 4)
            fail();
        try {
            JsonToColor(&c, value);
        } catch (const std::exception&) {
            fail();
        }
        for (auto& [word, dir] : words) {
            // The word may stand anywhere in the key, so one key can colour several directions:
            // "up_left" sets both up and left. A key with none of the words must still hold a
            // valid colour, but sets nothing.
            if (key.find(word) != std::string::npos) {
                t.directionalThrusterColor[dir] = c;
                t.hasDirectionalThrusterColor[dir] = true;
            }
        }
    }
}

void ReadRoles(const json& doc, ShipType& t, const Reader& r) {
    auto it = doc.find("roles");
    if (it == doc.end())
        return;
    if (!it->is_array() && !it->is_object())
        r.Fail("roles", "must be a list of strings");
    // Iterating an object visits its values, so the keys of an object are ignored and its strings
    // become the roles. A role listed twice ends up as one map entry.
    for (const json& role : *it) {
        if (!role.is_string())
            r.Fail("roles", "must be a list of strings");
        t.roles[role.get<std::string>()] = true;
    }
}

// Slot 0 is the factor without an upgrade and stays 1.0, since keys from the file reach only slots
// 1 to 3.
void ReadThrustUpgrades(const json& doc, ShipType& t, const Reader& r) {
    t.thrustUpgrades[0] = 1.0;
    t.thrustUpgrades[1] = 1.1;
    t.thrustUpgrades[2] = 1.2;
    t.thrustUpgrades[3] = 1.3;
    auto it = doc.find("thrust_upgrades");
    if (it == doc.end())
        return;
    if (!it->is_object())
        r.Fail("thrust_upgrades", "must be an object");
    for (auto& [key, value] : it->items()) {
        if (!value.is_number() || !std::isfinite(value.get<double>()))
            r.Fail("thrust_upgrades", "must hold numbers");
        // The level is the number that starts at the key's tenth character. A key ending there in
        // "2" sets slot 2, "7" is held to 3, and a shorter key or one without digits there falls
        // to 1.
        int level = key.size() > 9 ? std::atoi(key.c_str() + 9) : 0;
        level = level < 1 ? 1 : level > 3 ? 3 : level;
        t.thrustUpgrades[level] = value.get<double>();
    }
}

} // namespace

// A throw leaves no object behind, so a definition that failed partway can never reach the table.
ShipType::ShipType(const Id& id_, const std::string& path_) {
    const json doc = JsonUtils::LoadJsonDataFile(path_);
    if (doc.is_null()) {
        Log::WarningPrintf("couldn't read ship def '%s'\n", path_);
        throw ShipTypeLoadError();
    }
    const Reader r(doc, path_);
    if (!doc.is_object())
        r.Fail("(document)", "must be an object");

    tag = TagFromText(r.String("tag", ""));
    id = id_;
    path = path_;
    name = r.String("name", "");
    i18n_key = r.String("i18n_key", "");
    shipClass = r.String("ship_class", "");
    manufacturer = r.String("manufacturer", "");
    modelName = r.String("model", "");
    cockpitName = r.String("cockpit", "");
    // Uses the model name read just above: a model "x" without its own entry gets "x_shield".
    shieldModelName = r.String("shield_model", modelName + "_shield");

    // Both key lists must follow the order of ShipTypeThruster, because the loops below use one
    // index for key and array slot.
    static const char* thrustKeys[THRUSTER_MAX] = {"reverse_thrust", "forward_thrust", "up_thrust",
                                                   "down_thrust",    "left_thrust",    "right_thrust"};
    static const char* capKeys[THRUSTER_MAX] = {"reverse_acceleration_cap", "forward_acceleration_cap",
                                                "up_acceleration_cap",      "down_acceleration_cap",
                                                "left_acceleration_cap",    "right_acceleration_cap"};
    for (int i = 0; i < THRUSTER_MAX; ++i)
        linearThrust[i] = r.AmountFloat(thrustKeys[i], 0.0f);
    angularThrust = r.AmountFloat("angular_thrust", 0.0f);
    for (int i = 0; i < THRUSTER_MAX; ++i)
        linAccelerationCap[i] = r.Float(capKeys[i], kUncapped);

    topCrossSec = r.Float("top_cross_section", 1.0f);
    sideCrossSec = r.Float("side_cross_section", 1.0f);
    frontCrossSec = r.Float("front_cross_section", 1.0f);
    topDragCoeff = r.Float("top_drag_coeff", 0.1f);
    sideDragCoeff = r.Float("side_drag_coeff", 0.1f);
    frontDragCoeff = r.Float("front_drag_coeff", 0.1f);
    liftCoeff = r.Float("lift_coeff", 0.0f);
    aeroStability = r.Float("aero_stability", 0.0f);

    ReadGlobalColor(doc, *this);
    ReadDirectionalColors(doc, *this);
    // The files state angular thrust at twice the torque that a full angular
    // level applies about an axis (AddRelTorque of level x angularThrust):
    // the turn rates of the shipped ships, and the AI's turning that divides
    // this torque by the inertia, are tuned to the halved value, so a file's
    // number keeps this meaning.
    angularThrust *= 0.5f;

    hullMass = r.Int("hull_mass", 100);
    equipCapacity = float(r.Amount("capacity", 0.0));
    cargo = r.AmountInt("cargo", 0);
    // An empty tank is allowed, unlike a massless hull; the fuel formulas give their fixed
    // fallback for it.
    fuelTankMass = r.Int("fuel_tank_mass", 5);
    // Every mass, the fuel and the step's thrust divide by these.
    if (hullMass <= 0)
        r.Fail("hull_mass", "must be greater than 0");
    if (fuelTankMass < 0)
        r.Fail("fuel_tank_mass", "must not be negative");

    ReadRoles(doc, *this, r);
    ReadThrustUpgrades(doc, *this, r);
    atmosphericPressureLimit = r.Double("atmospheric_pressure_limit", 10.0);

    // The default of -1 stands for "not given", so a negative number in the file is treated the
    // same way. With neither key a fixed velocity is used; with both, the velocity wins and the
    // fuel use is only mentioned in the log.
    effectiveExhaustVelocity = r.Float("effective_exhaust_velocity", -1.0f);
    const float fuelUse = r.Float("thruster_fuel_use", -1.0f);
    if (effectiveExhaustVelocity < 0 && fuelUse < 0) {
        effectiveExhaustVelocity = 55000000.0f;
    } else if (effectiveExhaustVelocity < 0) {
        // The inverse of GetThrusterFuelUse. A forward thrust of 5000000, a fuel use of 0.02 and a
        // tank of 5 give d = 1 and a velocity of 5000000, from which GetThrusterFuelUse returns
        // 0.02 again. A zero tank or fuel use would divide by zero, hence the fallback.
        const double d = double(fuelUse) * fuelTankMass * 10.0;
        effectiveExhaustVelocity = d > 0 ? float(std::fabs(linearThrust[THRUSTER_FORWARD] / d)) : 1e9f;
    } else if (fuelUse >= 0) {
        Log::InfoPrintf(
            "Warning: Both thruster_fuel_use and effective_exhaust_velocity defined for %s, using "
            "effective_exhaust_velocity.\n",
            modelName);
    }

    basePrice = r.Amount("price", 0.0);
    minCrew = r.AmountInt("min_crew", 1);
    maxCrew = r.AmountInt("max_crew", 1);
    hyperdriveClass = r.AmountInt("hyperdrive_class", 1);
}

float ShipType::GetThrusterFuelUse() const {
    const float d = float(fuelTankMass) * effectiveExhaustVelocity * 10.0f;
    return d > 0 ? linearThrust[THRUSTER_FORWARD] / d : 1e9f;
}

const ShipType* ShipType::FindDefinition(const Id& id) {
    auto it = definitions.find(id);
    return it == definitions.end() ? nullptr : &it->second;
}

void ShipType::Init() {
    if (loaded)
        return;
    // Set before the reading starts, so a second call returns at once whatever became of the
    // first.
    loaded = true;
    for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, "ships",
                                          FileSystem::FileEnumerator::Recursive);
         !files.Finished(); files.Next()) {
        const std::string& path = files.Current().GetPath();
        if (path.size() < 5 || Lower(path.substr(path.size() - 5)) != ".json")
            continue;
        const std::string fileName = files.Current().GetName();
        // The id is the file name without its five-character ending; the folder is not part of it,
        // so files of the same name in different subfolders share one id.
        const Id id = fileName.substr(0, fileName.size() - 5);
        ShipTypeTag tag;
        try {
            ShipType type(id, path);
            tag = type.tag;
            // The first file with an id wins, and skipping the rest also keeps the id from
            // entering a list twice. The duplicate has been parsed by then, so a broken one is
            // still fatal.
            if (definitions.count(id))
                continue;
            definitions.emplace(id, std::move(type));
        } catch (const ShipTypeLoadError&) {
            // The reason went to the log as a warning; the file with the
            // folder of its mod says where to look.
            const FileSystem::FileSource* source = files.Current().GetSource();
            Log::Warning("the ship definition '{}{}' is refused\n",
                         source ? source->GetRoot() + "/" : std::string(), path);
            Log::Fatal("Error while loading Ship data (check stdout/output.txt).\n");
        }
        if (tag == ShipTypeTag::SHIP)
            playableIds.push_back(id);
        else if (tag == ShipTypeTag::STATIC_SHIP)
            staticIds.push_back(id);
        else if (tag == ShipTypeTag::MISSILE)
            missileIds.push_back(id);
    }
    // A price of 0 takes a ship off the playable list only; FindDefinition still returns it. The
    // at() cannot miss, as ids are listed only after their definition is stored.
    std::erase_if(playableIds, [](const Id& id) { return definitions.at(id).basePrice == 0.0; });
    if (playableIds.empty())
        Log::Fatal("No playable ships have been defined! The game cannot run.");
}

void ShipType::ApplyThrusterColors(SceneGraph::Model& model) const {
    // Each direction names where its exhaust points.
    static const vector3f exhaust[THRUSTER_MAX] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0},
                                                   {0, 1, 0},  {1, 0, 0}, {-1, 0, 0}};
    std::array<SceneGraph::Model::DirectedThrusterColor, THRUSTER_MAX> directed;
    // The given directions are packed at the front and only that part is passed on: with just up
    // and left coloured, the span holds two entries. With no colour at all the model is not
    // touched.
    size_t count = 0;
    for (int i = 0; i < THRUSTER_MAX; ++i)
        if (hasDirectionalThrusterColor[i])
            directed[count++] = {exhaust[i], directionalThrusterColor[i]};
    if (hasGlobalThrusterColor || count > 0)
        model.SetThrusterColors(hasGlobalThrusterColor ? std::optional(globalThrusterColor) : std::nullopt,
                                std::span(directed.data(), count));
}
