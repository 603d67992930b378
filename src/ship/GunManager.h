#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <sigc++/sigc++.h>

#include "core/Color.h"
#include "core/LuaWrappable.h"
#include "core/StepContext.h"
#include "core/StringName.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "world/ProjectileData.h"

class Body;
class Space;
namespace SceneGraph {
class Tag;
}

// The guns of a ship: weapon mounts on tags of the ship's model, the weapons
// mounted on them with their heat and rate of fire, and the weapon groups
// that aim and fire weapons together at one target. Stored by value in its
// BodyComponentDB pool ("GunManager"), keyed by the owner, which calls Init
// on construction and StaticUpdate every physics step. The owner and group
// targets are borrowed; a group forgets its target when that body is
// deleted. Holds at most kMaxWeapons weapons and kMaxGroups groups.
// Main thread only. Starts on a cache line: the pool's map node puts it
// behind the node's links, and an unarmed ship's step then reads one line of
// it, not two.
class alignas(64) GunManager : public LuaWrappable {
public:
    static constexpr uint64_t kComponentTypeId = 0xb565c68157ace467ULL;
    static constexpr uint32_t kMaxWeapons = 256;
    static constexpr uint32_t kMaxGroups = 256;
    static constexpr uint32_t kNoWeapon = 0xFFFFFFFFu;
    // One weapon's shots in one step are capped here, far above any real
    // rate of fire and time acceleration, so that odd data cannot stall a
    // step.
    static constexpr uint32_t kMaxShotsPerStep = 100000;
    // Rates of fire above this (shots per minute) are refused.
    static constexpr float kMaxRpm = 1.0e6f;

    // Makes the component pool with its save form and script interface;
    // start-up's step, after the propulsion's pool.
    static void RegisterComponent();

    using WeaponSet = std::bitset<kMaxWeapons>;
    // Mount ids in byte order.
    struct IdLess {
        bool operator()(const StringName& a, const StringName& b) const { return a.sv() < b.sv(); }
    };

    struct WeaponMount {
        StringName id;
        SceneGraph::Tag* tag = nullptr;
        vector2f gimbalLimit; // tangents of the largest angles off +z
    };

    struct WeaponData {
        float rpm = 1;
        float heatPerShot = 0;
        float cooling = 0;
        float overheat = 1;
        uint8_t type = 0; // 0: projectile with a lead, 1: beam
        uint8_t numBarrels = 1;
        bool staggerBarrels = false;
        ProjectileData projectile;
        std::string modelPath;
        std::string name; // what the HUD calls it; empty for a gun given none
    };

    struct Weapon {
        WeaponMount* mount = nullptr;
        uint8_t group = 0;
        bool withinGimbal = false;
        uint8_t lastBarrel = 0;
        float temperature = 0;
        double nextFireTime = 0;
        vector3f aimDirection{0.f, 0.f, 1.f};
        vector3d leadPosition;
        WeaponData data;
    };

    struct WeaponGroup {
        WeaponSet weapons;
        Body* target = nullptr;
        uint32_t targetIndex = 0;
        bool firing = false;
        bool fireWithoutTargeting = false;
        sigc::connection onTargetDeleted;
    };

    GunManager() = default;
    GunManager(const GunManager&) = delete;
    GunManager& operator=(const GunManager&) = delete;
    ~GunManager() override;

    void Init(Body* owner);
    void StaticUpdate(const StepContext& step);
    void PostLoadFixup(Space* space);

    // Saved form of the component; LoadFromJson throws nlohmann::json errors
    // for wrong types and SavedGameCorruptException for values the manager
    // cannot hold (too many weapons or groups, 0 barrels, a bad rate of
    // fire, weapons and groups that disagree). Group targets are resolved by
    // PostLoadFixup.
    void SaveToJson(nlohmann::json& object, Space* space) const;
    void LoadFromJson(const nlohmann::json& object, Space* space);

    bool AddWeaponMount(const StringName& id, const StringName& tagName, const vector2f& gimbalLimitDegrees);
    bool RemoveWeaponMount(const StringName& id);
    // False also for data the manager cannot fire (0 barrels; an rpm that is
    // not above 0, not finite or above kMaxRpm) and for a 257th weapon.
    bool MountWeapon(const StringName& id, const WeaponData& data);
    void UnmountWeapon(const StringName& id);
    bool IsWeaponMounted(const StringName& id) const;
    uint32_t GetNumWeapons() const { return uint32_t(m_weapons.size()); }
    uint32_t GetWeaponIndexForHardpoint(const StringName& id) const;

    void SetupDefaultGroups();
    // Group indices of kMaxGroups or more are ignored.
    void AssignWeaponToGroup(uint32_t weapon, uint32_t group);
    void RemoveGroup(uint32_t group);
    // The weapon switch: the weapons of group 0 and of the groups from 2 on
    // take turns at the front. Group 2's weapons move to group 0, each later
    // group's to the one before it, and group 0's to the last; group 1 (the
    // rear guns) stays. Targets and flags stay with the group numbers.
    // Nothing with fewer than three groups.
    void CycleFrontGroup();
    void SetGroupTarget(uint32_t group, Body* target);
    void SetGroupFiring(uint32_t group, bool firing);
    void SetGroupFireWithoutTargeting(uint32_t group, bool enable);
    void SetAllGroupsFiring(bool firing);

    bool IsFiring() const { return m_isAnyFiring; }
    bool GetGroupFiring(uint32_t group) const;
    vector3d GetGroupPosition(uint32_t group) const;
    Body* GetGroupTarget(uint32_t group) const;
    float GetGunTemperature(uint32_t group) const;

    void SetCoolingBoost(float boost) { m_coolingBoost = boost; }
    float GetCoolingBoost() const { return m_coolingBoost; }

    const std::vector<WeaponGroup>& GetGroups() const { return m_groups; }
    const std::vector<Weapon>& GetWeapons() const { return m_weapons; }
    const WeaponSet& GetFiredThisUpdate() const { return m_firedThisUpdate; }
    // Whether any weapon fired in the last StaticUpdate; reads the set only
    // when it may hold a weapon.
    bool AnyFiredThisUpdate() const { return !m_setsClear && m_firedThisUpdate.any(); }
    const WeaponSet& GetStoppedFiring() const { return m_stoppedFiring; }
    Body* GetOwner() const { return m_owner; }

    // Whether the data can be fired (see MountWeapon).
    static bool IsValidWeaponData(const WeaponData& data);

private:
    void UpdateWeaponAim(Weapon& weapon, const vector3d& position, const vector3d& velocity,
                         const vector3d& acceleration);
    void FireWeapon(Weapon& weapon, Space* space);
    SceneGraph::Tag* FindTag(const StringName& name) const;
    // Follows the target's deletion through a slot bound to the target's
    // address, which finds the group holding it at the time of deletion.
    void ConnectTarget(WeaponGroup& group);
    void OnTargetDeleted(Body* target);

    // What a step of an unarmed ship reads comes first, together.
    std::vector<Weapon> m_weapons;
    bool m_isAnyFiring = false;
    // All three weapon sets below are empty: a step need not touch them.
    bool m_setsClear = true;
    float m_coolingBoost = 1.0f;
    std::vector<WeaponGroup> m_groups;
    std::map<StringName, WeaponMount, IdLess> m_mounts;
    WeaponSet m_firedThisUpdate;
    WeaponSet m_stoppedFiring;
    WeaponSet m_stoppedFiringPending;
    Body* m_owner = nullptr;
};
