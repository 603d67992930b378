/*
 * Ranks two bodies by going down a fixed order of kinds: the first kind that only one of them has
 * decides, and two of the same kind go by label. The object type does not tell planets apart, so
 * these are sorted by their system body. The grouping of projected bodies picks each group's main
 * body with this and sorts its bodies by it.
 */
#include "game/ui/BodyImportance.h"

#include "core/Log.h"
#include "galaxy/SystemBody.h"
#include "world/Body.h"

namespace CvGui {

namespace {

bool IsGasGiant(const Body* b) {
    const SystemBody* s = b->GetSystemBody();
    return s && s->GetSuperType() == SUPERTYPE_GAS_GIANT;
}

bool IsPrimaryPlanet(const Body* b) {
    const SystemBody* s = b->GetSystemBody();
    return s && s->IsPrimaryPlanet();
}

bool IsRockyMoon(const Body* b) {
    const SystemBody* s = b->GetSystemBody();
    return s && s->GetSuperType() == SUPERTYPE_ROCKY_PLANET && !s->IsPrimaryPlanet();
}

} // namespace

bool IsMoreImportantThan(const Body* a, const Body* b) {
    const PhysicsObjectType ta = a->GetType(), tb = b->GetType();
    const bool byLabel = a->GetLabel() < b->GetLabel();
    // Two stars end here, so the star tests below need to look at one side only. Equal labels rank
    // neither first, as std::sort requires.
    if (ta == tb && ta != OBJECT_PLANET)
        return byLabel;
    if (ta == OBJECT_STAR)
        return true;
    if (tb == OBJECT_STAR)
        return false;
    const bool ggA = IsGasGiant(a), ggB = IsGasGiant(b);
    if (ggA)
        return ggB ? byLabel : true;
    if (ggB)
        return false;
    const bool ppA = IsPrimaryPlanet(a), ppB = IsPrimaryPlanet(b);
    const bool rmA = IsRockyMoon(a), rmB = IsRockyMoon(b);
    if ((ppA && ppB) || (rmA && rmB))
        return byLabel;
    if (ppA)
        return true;
    if (ppB)
        return false;
    if (rmA)
        return true;
    if (rmB)
        return false;
    // The types differ here unless both are planets, so at most one body matches a step. For a
    // missile and a ship, the station step matches neither and the ship step ranks the ship first.
    // A planet none of the tests above knows ranks below all of these.
    for (PhysicsObjectType t : {OBJECT_SPACESTATION, OBJECT_SHIP, OBJECT_HYPERSPACECLOUD, OBJECT_CARGOBODY,
                                OBJECT_MISSILE, OBJECT_PROJECTILE}) {
        if (ta == t)
            return true;
        if (tb == t)
            return false;
    }
    Log::FatalPrintf("don't know how to compare %i and %i\n", int(ta), int(tb));
}

} // namespace CvGui
