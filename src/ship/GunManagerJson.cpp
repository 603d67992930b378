// The gun manager as a body component: its registration, saved form and
// post-load fix-up.

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "core/Log.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "scenegraph/MatrixTransform.h"
#include "ship/GunManager.h"
#include "world/Body.h"
#include "world/BodyComponentDB.h"
#include "world/Space.h"

template <>
const char* LuaObject<GunManager>::s_type = "GunManager";
template <>
const char* LuaObject<GunManager>::s_inherit = nullptr;

namespace {

using json = nlohmann::json;

// Values the manager cannot hold; the message goes to the log.
[[noreturn]] void Corrupt(const char* what) {
    // The exception is thrown without a text, so this log line is what names the cause.
    Log::Warning("Corrupt saved gun manager: {}", what);
    throw SavedGameCorruptException();
}

// A whole number in [0, limit].
uint32_t ReadIndex(const json& value, uint32_t limit, const char* what) {
    // Replaces a refusal by SaveRead with one whose log line names the field. Other exceptions,
    // such as json type errors, pass through.
    try {
        return SaveRead::Index(value, limit);
    } catch (const SavedGameCorruptException&) {
        Corrupt(what);
    }
}

// The fallback stands in for a missing key only. A key that is present but holds null or a string
// throws the json type error.
float ReadFloat(const json& object, const char* key, float fallback) {
    return object.contains(key) ? object.at(key).get<float>() : fallback;
}

// The value may come in as null, as d["projectile"] does in SaveToJson; the first keyed write
// turns it into an object.
void ProjectileToJson(json& out, const ProjectileData& p) {
    out["lifespan"] = p.lifespan;
    out["damage"] = p.damage;
    out["length"] = p.length;
    out["width"] = p.width;
    out["speed"] = p.speed;
    ColorToJson(out["color"], p.color);
    out["mining"] = p.mining;
    out["beam"] = p.beam;
}

// Missing numbers read as 0 and missing flags as false, while a missing colour leaves whatever
// ProjectileData starts with.
ProjectileData ProjectileFromJson(const json& in) {
    ProjectileData p;
    p.lifespan = ReadFloat(in, "lifespan", 0);
    p.damage = ReadFloat(in, "damage", 0);
    p.length = ReadFloat(in, "length", 0);
    p.width = ReadFloat(in, "width", 0);
    p.speed = ReadFloat(in, "speed", 0);
    if (in.contains("color"))
        JsonToColor(&p.color, in.at("color"));
    p.mining = in.value("mining", false);
    p.beam = in.value("beam", false);
    return p;
}

// The fallbacks repeat the initialisers of WeaponData, so a missing key gives the same value as a
// fresh weapon; change the two together. SaveToJson leaves out an empty modelPath or name, which
// come back empty here.
GunManager::WeaponData WeaponDataFromJson(const json& in) {
    GunManager::WeaponData d;
    d.rpm = ReadFloat(in, "rpm", 1);
    d.heatPerShot = ReadFloat(in, "heat", 0);
    d.cooling = ReadFloat(in, "cooling", 0);
    d.overheat = ReadFloat(in, "overheat", 1);
    d.type = uint8_t(in.contains("type") ? ReadIndex(in.at("type"), 255, "bad weapon type") : 0);
    // The limit keeps the cast from wrapping, as 256 would turn into 0. A saved 0 gets past this
    // line and is refused by the validity test below.
    d.numBarrels =
        uint8_t(in.contains("numBarrels") ? ReadIndex(in.at("numBarrels"), 255, "bad barrel count") : 1);
    d.staggerBarrels = in.value("staggerBarrels", false);
    d.modelPath = in.value("modelPath", std::string());
    d.name = in.value("name", std::string());
    if (in.contains("projectile"))
        d.projectile = ProjectileFromJson(in.at("projectile"));
    else
        d.projectile.color = Color4ub(255, 255, 255, 255);
    // Loading pushes weapons without going through MountWeapon, so the same test is needed here to
    // keep zero divisors out of the firing code.
    if (!GunManager::IsValidWeaponData(d))
        Corrupt("weapon data cannot fire (barrels or rate of fire)");
    return d;
}

} // namespace

void GunManager::RegisterComponent() {
    BodyComponentDB::RegisterComponent<GunManager>("GunManager");
    BodyComponentDB::RegisterSerializer<GunManager>("");
    BodyComponentDB::RegisterLuaInterface<GunManager>();
}

// Weapons are written in m_weapons order because the group lists refer to them by index. Lead
// position, aim direction and the gimbal flag are left out, since StaticUpdate works them out
// again.
void GunManager::SaveToJson(json& object, Space* space) const {
    object["isAnyFiring"] = m_isAnyFiring;
    object["coolingBoost"] = m_coolingBoost;
    json& mounts = object["mounts"] = json::object();
    for (const auto& [id, mount] : m_mounts) {
        json& m = mounts[std::string(id.sv())];
        m["id"] = std::string(id.sv());
        m["tag"] = mount.tag ? mount.tag->GetName() : std::string();
        // These are tangents already and are read back as they are, unlike the degrees that
        // AddWeaponMount takes.
        VectorToJson(m["gimbalLimit"], mount.gimbalLimit);
    }
    json& weapons = object["weapons"] = json::array();
    for (const Weapon& weapon : m_weapons) {
        json w;
        // The mount pointer is saved as the mount's id, which LoadFromJson looks up again.
        w["mount"] = std::string(weapon.mount->id.sv());
        w["group"] = weapon.group;
        w["lastBarrel"] = weapon.lastBarrel;
        w["temperature"] = weapon.temperature;
        w["nextFireTime"] = weapon.nextFireTime;
        json& d = w["data"];
        d["rpm"] = weapon.data.rpm;
        d["heat"] = weapon.data.heatPerShot;
        d["cooling"] = weapon.data.cooling;
        d["overheat"] = weapon.data.overheat;
        d["type"] = weapon.data.type;
        d["numBarrels"] = weapon.data.numBarrels;
        d["staggerBarrels"] = weapon.data.staggerBarrels;
        if (!weapon.data.modelPath.empty())
            d["modelPath"] = weapon.data.modelPath;
        if (!weapon.data.name.empty())
            d["name"] = weapon.data.name;
        ProjectileToJson(d["projectile"], weapon.data.projectile);
        weapons.push_back(std::move(w));
    }
    json& groups = object["groups"] = json::array();
    for (const WeaponGroup& group : m_groups) {
        json g;
        json& list = g["weapons"] = json::array();
        for (uint32_t i = 0; i < m_weapons.size(); ++i)
            if (group.weapons.test(i))
                list.push_back(i);
        g["firing"] = group.firing;
        g["fireWithoutTargeting"] = group.fireWithoutTargeting;
        // A borrowed pointer cannot be saved, so the target goes out as its index in the space.
        // Without a target the key is left out, which reads back as 0.
        if (group.target)
            g["target"] = space->GetIndexForBody(group.target);
        groups.push_back(std::move(g));
    }
}

// The order matters: mounts come first because weapons point at them, then weapons, then groups,
// whose lists are checked against the weapons. Init has to run before this, as FindTag searches
// the owner's model and gives null without an owner. Targets stay bare indices until
// PostLoadFixup.
void GunManager::LoadFromJson(const json& object, Space*) {
    m_isAnyFiring = object.value("isAnyFiring", false);
    m_coolingBoost = ReadFloat(object, "coolingBoost", 1.0f);

    if (object.contains("mounts")) {
        for (const auto& [key, value] : object.at("mounts").items()) {
            WeaponMount mount;
            mount.id = value.at("id").get<std::string>();
            mount.tag = FindTag(value.at("tag").get<std::string>());
            JsonToVector(&mount.gimbalLimit, value.at("gimbalLimit"));
            // A mount already present under this key is kept, so weapons pointing at it stay
            // valid.
            m_mounts.emplace(key, std::move(mount));
        }
    }

    if (object.contains("weapons")) {
        const json& list = object.at("weapons");
        // Loaded weapons are added behind those already present, so both count towards the size of
        // the bit sets.
        if (list.size() + m_weapons.size() > kMaxWeapons)
            Corrupt("more weapons than a gun manager holds");
        for (const json& w : list) {
            Weapon weapon;
            weapon.group =
                uint8_t(w.contains("group") ? ReadIndex(w.at("group"), kMaxGroups - 1, "bad group") : 0);
            weapon.lastBarrel =
                uint8_t(w.contains("lastBarrel") ? ReadIndex(w.at("lastBarrel"), 255, "bad barrel") : 0);
            weapon.temperature = ReadFloat(w, "temperature", 0);
            weapon.nextFireTime = w.value("nextFireTime", 0.0);
            weapon.data = WeaponDataFromJson(w.contains("data") ? w.at("data") : json::object());
            const StringName id = w.at("mount").get<std::string>();
            auto it = m_mounts.find(id);
            // A weapon whose mount is not in the save gets a mount without a tag. Dropping the
            // weapon instead would shift the indices that the group lists use.
            if (it == m_mounts.end()) {
                WeaponMount empty;
                empty.id = id;
                it = m_mounts.emplace(id, std::move(empty)).first;
            }
            weapon.mount = &it->second;
            m_weapons.push_back(std::move(weapon));
        }
    }

    // Clearing the vector would not detach the slots, which would then still be called when the
    // old targets are deleted.
    for (WeaponGroup& group : m_groups)
        group.onTargetDeleted.disconnect();
    m_groups.clear();
    if (object.contains("groups")) {
        const json& list = object.at("groups");
        if (list.size() > kMaxGroups)
            Corrupt("more weapon groups than a gun manager holds");
        for (const json& g : list) {
            WeaponGroup& group = m_groups.emplace_back();
            if (g.contains("weapons"))
                for (const json& i : g.at("weapons").get_ref<const json::array_t&>())
                    group.weapons.set(ReadIndex(i, kMaxWeapons - 1, "bad weapon index in a group"));
            // Index 0 stands for no target, and PostLoadFixup skips it.
            group.targetIndex =
                g.contains("target") ? ReadIndex(g.at("target"), 0xFFFFFFFFu, "bad target") : 0;
            group.firing = g.value("firing", false);
            group.fireWithoutTargeting = g.value("fireWithoutTargeting", false);
        }
    }
    // Group 0 must exist for MountWeapon and for weapons that name no group.
    if (m_groups.empty())
        m_groups.emplace_back();

    // Each weapon is in exactly the group it names.
    WeaponSet seen;
    // StaticUpdate indexes m_groups by Weapon::group without a range check, so the two records
    // must agree. If weapon 2 names group 1 but group 0 lists it, m_weapons[2].group != 0 and the
    // load is refused; so is a listed index 7 when there are only 3 weapons.
    for (uint32_t g = 0; g < m_groups.size(); ++g) {
        if ((seen & m_groups[g].weapons).any())
            Corrupt("a weapon listed in two groups");
        seen |= m_groups[g].weapons;
        for (uint32_t i = 0; i < kMaxWeapons; ++i)
            if (m_groups[g].weapons.test(i) && (i >= m_weapons.size() || m_weapons[i].group != g))
                Corrupt("weapons and groups disagree");
    }
    // Catches weapons that no group lists, which includes a save that has weapons but no groups.
    for (uint32_t i = 0; i < m_weapons.size(); ++i)
        if (!seen.test(i))
            Corrupt("weapons and groups disagree");
}

// Runs once the space can turn indices into bodies. It goes through SetGroupTarget so that the
// deletion slot is connected too; that call ignores a group without weapons. A body that is not
// found leaves the group without a target and logs a warning.
void GunManager::PostLoadFixup(Space* space) {
    for (uint32_t i = 0; i < m_groups.size(); ++i) {
        WeaponGroup& group = m_groups[i];
        if (group.targetIndex == 0)
            continue;
        Body* body = space->GetBodyByIndex(group.targetIndex);
        if (body)
            SetGroupTarget(i, body);
        else
            Log::Warning("Could not find target body index {} for ship {} (weapon group {})",
                         group.targetIndex, m_owner ? m_owner->GetLabel() : std::string(), i);
    }
}
