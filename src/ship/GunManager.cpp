/*
 * Keeps a ship's mounts, weapons and weapon groups consistent with each other between physics
 * steps. A weapon is known by its place in m_weapons, and that place is also its bit in the group
 * sets, so removing a weapon has to shift the bits together with the vector. Membership is held
 * twice, as a bit in the group and as Weapon::group, and code that moves a weapon between groups
 * writes both. Init makes group 0, which mounting needs and RemoveGroup refuses to remove. The
 * targets and firing flags set here take effect in StaticUpdate.
 */
#include "ship/GunManager.h"

#include <cmath>

#include "core/GameClock.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "world/Body.h"
#include "world/ModelBody.h"

namespace {

// The set with bit k dropped and the bits above it moved down by one.
GunManager::WeaponSet DropBit(const GunManager::WeaponSet& set, uint32_t k) {
    // The k lowest bits. For k = 3 the full set is shifted down by 253, which leaves bits 0 to 2;
    // for k = 0 the shift is 256 and leaves none.
    const GunManager::WeaponSet below =
        set & (GunManager::WeaponSet().set() >> (GunManager::kMaxWeapons - k));
    // With bits {1, 3, 5} and k = 3, below keeps 1, while shifting down by 4 and up by 3 loses bit
    // 3 and turns 5 into 4, giving {1, 4}.
    return below | ((set >> (k + 1)) << k);
}

} // namespace

// The slots capture this, and a sigc::connection does not disconnect on destruction, so a target
// that outlives the manager would otherwise call into a dead object.
GunManager::~GunManager() {
    for (WeaponGroup& group : m_groups)
        group.onTargetDeleted.disconnect();
}

void GunManager::Init(Body* owner) {
    m_owner = owner;
    if (m_groups.empty())
        m_groups.emplace_back();
}

// Barrels and rpm are both divisors when firing, so neither may be 0. At kMaxRpm the time between
// shots is 60 / 1e6 = 0.00006 s.
bool GunManager::IsValidWeaponData(const WeaponData& data) {
    return data.numBarrels > 0 && std::isfinite(data.rpm) && data.rpm > 0 && data.rpm <= kMaxRpm;
}

SceneGraph::Tag* GunManager::FindTag(const StringName& name) const {
    const auto* body = dynamic_cast<const ModelBody*>(m_owner);
    if (!body || !body->GetModel())
        return nullptr;
    return body->GetModel()->FindTagByName(std::string(name.sv()));
}

bool GunManager::AddWeaponMount(const StringName& id, const StringName& tagName,
                                const vector2f& gimbalLimitDegrees) {
    if (m_mounts.count(id))
        return false;
    WeaponMount mount;
    mount.id = id;
    mount.tag = FindTag(tagName);
    // Stored as tangents so that aiming compares plain ratios of coordinates: 45 degrees becomes
    // 1. A tag that was not found stays null and does not fail the call.
    mount.gimbalLimit = vector2f(std::tan(gimbalLimitDegrees.x * 0.017453292f),
                                 std::tan(gimbalLimitDegrees.y * 0.017453292f));
    m_mounts.emplace(id, std::move(mount));
    return true;
}

bool GunManager::RemoveWeaponMount(const StringName& id) {
    auto it = m_mounts.find(id);
    // A mounted weapon points at its mount, so the mount must outlive it.
    if (it == m_mounts.end() || IsWeaponMounted(id))
        return false;
    m_mounts.erase(it);
    return true;
}

bool GunManager::MountWeapon(const StringName& id, const WeaponData& data) {
    auto it = m_mounts.find(id);
    if (it == m_mounts.end() || IsWeaponMounted(id) || m_weapons.size() >= kMaxWeapons ||
        !IsValidWeaponData(data) || m_groups.empty())
        return false;
    Weapon weapon;
    // Map nodes do not move, so this pointer stays valid while other mounts are added or removed.
    weapon.mount = &it->second;
    weapon.aimDirection = vector3f(0.f);
    weapon.data = data;
    // The size before the push is the new weapon's index. Weapon::group starts at 0, which agrees
    // with this bit.
    m_groups[0].weapons.set(m_weapons.size());
    m_weapons.push_back(std::move(weapon));
    return true;
}

void GunManager::UnmountWeapon(const StringName& id) {
    const uint32_t k = GetWeaponIndexForHardpoint(id);
    if (k == kNoWeapon)
        return;
    for (WeaponGroup& group : m_groups)
        group.weapons = DropBit(group.weapons, k);
    m_weapons.erase(m_weapons.begin() + k);
}

bool GunManager::IsWeaponMounted(const StringName& id) const {
    return GetWeaponIndexForHardpoint(id) != kNoWeapon;
}

uint32_t GunManager::GetWeaponIndexForHardpoint(const StringName& id) const {
    for (uint32_t i = 0; i < m_weapons.size(); ++i)
        if (m_weapons[i].mount->id == id)
            return i;
    return kNoWeapon;
}

void GunManager::SetupDefaultGroups() {
    for (WeaponGroup& group : m_groups)
        group.onTargetDeleted.disconnect();
    m_groups.clear();
    WeaponGroup& all = m_groups.emplace_back();
    for (uint32_t i = 0; i < m_weapons.size(); ++i) {
        all.weapons.set(i);
        m_weapons[i].group = 0;
    }
}

void GunManager::AssignWeaponToGroup(uint32_t weapon, uint32_t group) {
    if (weapon >= m_weapons.size() || group >= kMaxGroups)
        return;
    // With two groups present, asking for group 5 makes groups 2 to 5, of which 2 to 4 stay empty.
    while (m_groups.size() <= group)
        m_groups.emplace_back();
    const uint32_t old = m_weapons[weapon].group;
    m_groups[old].weapons.reset(weapon);
    m_groups[group].weapons.set(weapon);
    m_weapons[weapon].group = uint8_t(group);
    // The removal renumbers the groups above the old one, the moved
    // weapon's own group included.
    if (old != 0 && old != group && m_groups[old].weapons.none())
        RemoveGroup(old);
}

void GunManager::RemoveGroup(uint32_t group) {
    if (group == 0 || group >= m_groups.size())
        return;
    WeaponGroup& removed = m_groups[group];
    // Weapons of the removed group fall back to group 0, and higher group numbers drop by one to
    // match the erase below: removing group 2 turns 3 into 2.
    for (uint32_t i = 0; i < m_weapons.size(); ++i) {
        if (m_weapons[i].group == group) {
            m_weapons[i].group = 0;
            m_groups[0].weapons.set(i);
        } else if (m_weapons[i].group > group) {
            --m_weapons[i].group;
        }
    }
    removed.onTargetDeleted.disconnect();
    m_groups.erase(m_groups.begin() + group);
}

void GunManager::CycleFrontGroup() {
    if (m_groups.size() < 3)
        return;
    // Four groups holding A, B, C, D become C, B, D, A.
    const WeaponSet front = m_groups[0].weapons;
    m_groups[0].weapons = m_groups[2].weapons;
    for (size_t g = 2; g + 1 < m_groups.size(); ++g)
        m_groups[g].weapons = m_groups[g + 1].weapons;
    m_groups.back().weapons = front;
    // StaticUpdate finds a weapon's group through Weapon::group, so it is rebuilt from the moved
    // sets.
    for (uint32_t g = 0; g < m_groups.size(); ++g)
        for (uint32_t i = 0; i < m_weapons.size(); ++i)
            if (m_groups[g].weapons.test(i))
                m_weapons[i].group = uint8_t(g);
}

void GunManager::ConnectTarget(WeaponGroup& group) {
    group.onTargetDeleted.disconnect();
    if (!group.target)
        return;
    Body* target = group.target;
    group.onTargetDeleted = target->onDelete.connect([this, target] { OnTargetDeleted(target); });
}

// Several groups may share the target. The first slot to run clears all of them and disconnects
// their slots.
void GunManager::OnTargetDeleted(Body* target) {
    for (WeaponGroup& group : m_groups) {
        if (group.target != target)
            continue;
        group.target = nullptr;
        group.onTargetDeleted.disconnect();
    }
}

void GunManager::SetGroupTarget(uint32_t group, Body* target) {
    if (group >= m_groups.size() || m_groups[group].weapons.none())
        return;
    m_groups[group].target = target;
    ConnectTarget(m_groups[group]);
}

void GunManager::SetGroupFiring(uint32_t group, bool firing) {
    if (group >= m_groups.size() || m_groups[group].weapons.none())
        return;
    WeaponGroup& g = m_groups[group];
    g.firing = firing;
    // Stopping leaves the flag alone, as another group may still fire; StaticUpdate works it out
    // afresh.
    m_isAnyFiring |= firing;
    if (firing) {
        const double now = GameClock::Now();
        // Idle time must not count as owed shots: at 60 rpm, 10 s of rest would give 11 at once. A
        // later time is kept, so releasing and pressing again cannot beat the rate of fire.
        for (uint32_t i = 0; i < m_weapons.size(); ++i)
            if (g.weapons.test(i))
                m_weapons[i].nextFireTime = std::max(m_weapons[i].nextFireTime, now);
    } else {
        // The next StaticUpdate moves these bits to m_stoppedFiring, and it looks at the sets only
        // while m_setsClear is false.
        m_stoppedFiringPending |= g.weapons;
        m_setsClear = false;
    }
}

void GunManager::SetGroupFireWithoutTargeting(uint32_t group, bool enable) {
    if (group < m_groups.size())
        m_groups[group].fireWithoutTargeting = enable;
}

void GunManager::SetAllGroupsFiring(bool firing) {
    // Groups hold only mounted weapons' bits: with none mounted (an idle
    // unarmed ship, every step) the group list isn't read.
    if (!m_weapons.empty())
        for (uint32_t i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].weapons.any())
                SetGroupFiring(i, firing);
    // Written only when it changes: an idle ship's step dirties no memory here.
    if (m_isAnyFiring != firing)
        m_isAnyFiring = firing;
}

bool GunManager::GetGroupFiring(uint32_t group) const {
    return group < m_groups.size() && m_groups[group].firing;
}

Body* GunManager::GetGroupTarget(uint32_t group) const {
    return group < m_groups.size() ? m_groups[group].target : nullptr;
}

// The mean of the weapons' lead positions as of the last step. The zero vector also stands for no
// target or no weapons.
vector3d GunManager::GetGroupPosition(uint32_t group) const {
    if (group >= m_groups.size() || !m_groups[group].target || m_groups[group].weapons.none())
        return vector3d(0.0);
    vector3d sum(0.0);
    for (uint32_t i = 0; i < m_weapons.size(); ++i)
        if (m_groups[group].weapons.test(i))
            sum += m_weapons[i].leadPosition;
    return sum / double(m_groups[group].weapons.count());
}

// The mean of heat as a share of each weapon's own limit: 30 of 100 and 50 of 100 give 0.4.
float GunManager::GetGunTemperature(uint32_t group) const {
    if (group >= m_groups.size() || m_groups[group].weapons.none())
        return 0.f;
    float sum = 0.f;
    for (uint32_t i = 0; i < m_weapons.size(); ++i)
        if (m_groups[group].weapons.test(i))
            sum += m_weapons[i].temperature / m_weapons[i].data.overheat;
    return sum / float(m_groups[group].weapons.count());
}
