// The frames and bodies of a star system.

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Random.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "world/Body.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/Star.h"
#include "world/TerrainBody.h"
#include "world/WorldGame.h"

// Walks the star system depth first, each parent before its children, because the frame returned
// for a body is the parent of its children's frames. A GRAVPOINT gets a frame but no body, and so
// does a system body for which the game returns null; their children are still visited. The
// recursion shares `placed`, the directions of the surface starports set down so far, so that a
// new one can keep its distance.
void Space::GenBody(double time, SystemBody* sbody, FrameId parent, std::vector<vector3d>& placed) {
    Body* body = nullptr;
    if (sbody->type != SystemBodyType::GRAVPOINT) {
        const BodySuperType super = sbody->GetSuperType();
        if (super == SUPERTYPE_STAR) {
            body = new Star(sbody);
        } else if (sbody->type == SystemBodyType::STARPORT_ORBITAL ||
                   sbody->type == SystemBodyType::STARPORT_SURFACE) {
            body = WorldGame::Get().MakeStation(sbody);
        } else {
            body = WorldGame::Get().MakePlanet(sbody);
            // Directions from the centre of one planet mean nothing on another, so the list starts
            // empty for a new planet.
            placed.clear();
        }
        if (body) {
            body->SetLabel(sbody->name);
            // The origin of its frame is right for all but a surface starport, which MakeFramesFor
            // moves to the ground afterwards.
            body->SetPosition(vector3d(0.0));
            AddBody(body);
        }
    }
    const FrameId frame = MakeFramesFor(time, sbody, body, parent, placed);
    for (SystemBody* child : sbody->GetChildren())
        GenBody(time, child, frame, placed);
}

namespace {

// A body's frames lie one level below its parent's, a planet's rotating frame
// one more: a save of the deepest system a galaxy has must load.
static_assert(Frame::kMaxSavedDepth == SystemBody::MAX_ORBIT_DEPTH + 1);

// Ties the new frame to its system body and its body, which may be null. This does not put the
// body into the frame: callers do that with SetFrame, as a planet has two frames but sits in only
// one.
FrameId MakeFrame(FrameId parent, SystemBody* sbody, Body* body, int flags, double radius) {
    const FrameId id = Frame::CreateFrame(parent, sbody->name.c_str(), flags, radius);
    Frame* f = Frame::GetFrame(id);
    f->SetSystemBody(sbody);
    f->SetBody(body);
    return id;
}

} // namespace

// Returns the frame that the children hang from, which is not always the one the body sits in: a
// planet sits in its rotating frame, while its orbital frame is returned.
FrameId Space::MakeFramesFor(double time, SystemBody* sbody, Body* body, FrameId parent,
                             std::vector<vector3d>& placed) {
    // The top of the system makes no frame of its own but takes over the one passed in.
    if (!sbody->GetParent()) {
        if (body)
            body->SetFrame(parent);
        Frame* f = Frame::GetFrame(parent);
        f->SetSystemBody(sbody);
        f->SetBody(body);
        return parent;
    }
    if (sbody->type == SystemBodyType::GRAVPOINT)
        return MakeFrame(parent, sbody, body, Frame::FLAG_DEFAULT, 1.1 * sbody->OutermostChildOrbit());

    const BodySuperType super = sbody->GetSuperType();
    // A planet gets two frames: the orbital one moves with it without spinning, and the rotating
    // one inside it turns with the ground.
    if (super == SUPERTYPE_ROCKY_PLANET || super == SUPERTYPE_GAS_GIANT) {
        const double m = sbody->GetMassInKg();
        const double M = sbody->GetParent()->GetMassInKg();
        const double a = sbody->semiMajorAxis.AsDouble() * SystemBody::AU;
        const double e = sbody->eccentricity.AsDouble();
        // The largest of three reaches: just past the outermost child, the Hill radius at the
        // closest approach to the parent, and four body radii. With a = 1.5e11 m, e = 0 and m / 3M
        // = 1e-6 the second is 1.5e9 m.
        const double radius = std::max({1.05 * sbody->OutermostChildOrbit(),
                                        a * (1.0 - e) * std::cbrt(m / (3.0 * M)), 4.0 * sbody->GetRadius()});
        const FrameId orbital = MakeFrame(parent, sbody, body, Frame::FLAG_HAS_ROT, radius);
        // This must stay the first child of the orbital frame, since surface starports find it
        // through GetChildren().front().
        const FrameId rotating =
            MakeFrame(orbital, sbody, body, Frame::FLAG_ROTATING, body ? body->GetPhysRadius() : 0.0);
        const double t = sbody->axialTilt.AsDouble();
        // A turn about the x axis; without tilt it is the identity.
        matrix3x3d orient{{1, 0, 0, 0, std::cos(t), std::sin(t), 0, -std::sin(t), std::cos(t)}};
        // Multiplied on the right, the phase turns the planet about its own y axis before the tilt
        // is applied, so it does not move the pole.
        if (sbody->rotationPhase.v != 0) {
            const double p = sbody->rotationPhase.AsDouble();
            orient =
                orient * matrix3x3d{{std::cos(p), 0, -std::sin(p), 0, 1, 0, std::sin(p), 0, std::cos(p)}};
        }
        Frame* rot = Frame::GetFrame(rotating);
        // Days to seconds: a period of one day gives about 7.27e-5 radians per second. A period of
        // zero sets no speed, which also avoids dividing by it.
        const double period = sbody->rotationPeriod.AsDouble() * 60 * 60 * 24;
        if (period > 0)
            rot->SetAngSpeed(2.0 * M_PI / period);
        rot->SetInitialOrient(orient, time);
        if (body)
            body->SetFrame(rotating);
        // Moons and orbital stations hang from the orbital frame, so they are not carried round by
        // the planet's spin.
        return orbital;
    }
    if (super == SUPERTYPE_STAR) {
        const double r = sbody->GetRadius();
        double radius = std::max(1.1 * sbody->OutermostChildOrbit(), 10.0 * r);
        const double cap = sbody->orbMin.AsDouble() * 1.645578e10;
        // The cap may cut the frame down, but never below 1.1 star radii, so the star stays
        // inside. With r = 7e8 and no child orbits the radius starts at 7e9; a cap of 5e9 gives
        // 5e9, a cap of 1e8 gives 7.7e8.
        if (radius > cap)
            radius = std::max(cap, 1.1 * r);
        const FrameId id = MakeFrame(parent, sbody, body, Frame::FLAG_DEFAULT, radius);
        if (body)
            body->SetFrame(id);
        return id;
    }
    if (sbody->type == SystemBodyType::STARPORT_ORBITAL) {
        const FrameId id = MakeFrame(parent, sbody, body, Frame::FLAG_DEFAULT, 20000.0);
        if (body)
            body->SetFrame(id);
        return id;
    }
    if (sbody->type == SystemBodyType::STARPORT_SURFACE) {
        const Frame* pf = Frame::GetFrame(parent);
        // The parent is the planet's orbital frame; taking its rotating child makes the starport
        // turn with the ground.
        const FrameId fid = pf->HasRotFrame() ? pf->GetChildren().front() : parent;
        Body* planet = Frame::GetFrame(fid)->GetBody();
        if (body)
            body->SetFrame(fid);
        // Without terrain there is no ground to search: the starport keeps its frame, but its
        // position is left alone and nothing is recorded.
        if (!planet || !planet->IsType(OBJECT_TERRAINBODY))
            return fid;
        vector3d dir;
        matrix3x3d orient;
        RelocateStarportIfNecessary(sbody, planet, dir, orient, placed);
        // Written back even when there is no body, so that the system data agrees with the place
        // chosen.
        sbody->orbit.SetOrientation(orient);
        if (body) {
            body->SetPosition(dir * static_cast<TerrainBody*>(planet)->GetTerrainHeight(dir));
            body->SetOrient(orient);
        }
        // Recorded after the search, so that the starport is not compared with itself.
        placed.push_back(dir);
        return fid;
    }
    // Other types add no level: their children share the parent's frame.
    return parent;
}

// Tests the starport's own place first, then up to 199 random ones, stopping at one that is flat,
// above the planet's radius and clear of other starports. What the first place lacked then decides
// whether the best one found replaces it. `dir` is the y axis of `orient` throughout. The planet
// must be a TerrainBody, which the caller has checked.
void Space::RelocateStarportIfNecessary(SystemBody* starport, Body* planetBody, vector3d& dir,
                                        matrix3x3d& orient, const std::vector<vector3d>& placed) {
    auto* planet = static_cast<TerrainBody*>(planetBody);
    const SystemBody* psbody = planet->GetSystemBody();
    const double R = psbody->radius.AsDouble() * SystemBody::EARTH_RADIUS;
    orient = starport->orbit.GetOrientation();
    dir = orient * vector3d(0.0, 1.0, 0.0);
    vector3d bestDir = dir;
    matrix3x3d bestOrient = orient;
    // Any real variation beats this, so the first dry place is taken as best; if none is dry, the
    // original place stays.
    double bestVariation = 1e10;

    // 20 m on the ground as a fraction of the radius. R cancels out of the tolerance, which is 4 m
    // on a planet of any size.
    const double d = 20.0 / R;
    const double tolerance = d * 0.2 * R;
    // The roughness of a planet: its highest feature over its radius.
    const double roughness =
        psbody->GetRadius() > 0 ? planet->GetMaxFeatureRadius() / psbody->GetRadius() - 1.0 : 0.0;
    const bool smooth = psbody->type != SystemBodyType::PLANET_ASTEROID && roughness <= 0.008;
    // Only a custom starport on a smooth planet is left on rough ground.
    const bool mayRelocate = !starport->isCustom || !smooth;

    // Seeded by the starport, so the same terrain leads to the same place each time.
    Random rand(starport->seed);
    bool firstUnderWater = false, firstRough = false;
    for (int tries = 0; tries < 200; tries++) {
        const double h0 = planet->GetTerrainHeight(dir) - R;
        // Steps along the three axes, both ways. One along `dir` itself hardly changes the
        // direction; those across it reach ground about 20 m away.
        const vector3d samples[6] = {dir + vector3d(d, 0, 0), dir - vector3d(d, 0, 0),
                                     dir + vector3d(0, d, 0), dir - vector3d(0, d, 0),
                                     dir + vector3d(0, 0, d), dir - vector3d(0, 0, d)};
        double maxVariation = 0;
        bool flat = true;
        for (const vector3d& s : samples) {
            const double v = std::fabs(planet->GetTerrainHeight(s) - R - h0);
            maxVariation = std::max(maxVariation, v);
            // Written as a negation so that a height that is not a number counts as rough.
            if (!(v < tolerance))
                flat = false;
        }
        bool tooClose = false;
        for (const vector3d& p : placed)
            if ((dir - p).LengthSqr() < d * d)
                tooClose = true;
        // Kept apart from later tries, because the decision and the messages below concern the
        // original place only.
        if (tries == 0) {
            firstUnderWater = h0 <= 0;
            firstRough = !flat;
        }
        if (h0 > 0 && maxVariation < bestVariation) {
            bestVariation = maxVariation;
            bestDir = dir;
            bestOrient = orient;
        }
        if (flat && h0 > 0 && !tooClose)
            break;
        // Separate statements fix the order of the draws, on which the chosen place depends.
        const double t1 = 2 * M_PI * rand.NextUnit();
        const double t2 = 2 * M_PI * rand.NextUnit();
        const double t3 = 2 * M_PI * rand.NextUnit();
        const double c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
        const double c3 = std::cos(t3), s3 = std::sin(t3);
        orient = matrix3x3d{{c2 * c3, c1 * s3 + s1 * s2 * c3, s1 * s3 - c1 * s2 * c3, -c2 * s3,
                             c1 * c3 - s1 * s2 * s3, s1 * c3 + c1 * s2 * s3, s2, -s1 * c2, c1 * c2}};
        dir = orient * vector3d(0.0, 1.0, 0.0);
    }
    // Water moves any starport, even a custom one on a smooth planet; rough ground moves it only
    // where relocation is allowed.
    if (firstUnderWater || (mayRelocate && firstRough)) {
        dir = bestDir;
        orient = bestOrient;
    } else {
        // The loop has overwritten both outputs, so the original place is worked out again.
        orient = starport->orbit.GetOrientation();
        dir = orient * vector3d(0.0, 1.0, 0.0);
    }
    // Generated starports are moved silently; only a hand-written system has an author to tell.
    if (starport->isCustom) {
        const SystemPath& p = starport->path;
        if (firstRough && mayRelocate)
            Log::InfoPrintf(
                "Warning: Lua custom Systems definition: Surface starport has been automatically relocated. "
                "This is in order to place it on flatter ground to reduce the chance of landing pads being "
                "buried. This is not an error as such and you may attempt to move the starport to another "
                "location by changing latitude and longitude fields.\n      Surface starport name: %s, "
                "Body name: %s, In sector: x = %i, y = %i, z = %i.\n",
                starport->name.c_str(), psbody->name.c_str(), p.sectorX, p.sectorY, p.sectorZ);
        else if (firstRough)
            Log::InfoPrintf(
                "Warning: Lua custom Systems definition: Surface starport may have landing pads buried. The "
                "surface starport has not been automatically relocated as the planet appears smooth enough "
                "to manually relocate easily. This is not an error as such and you may attempt to move the "
                "starport to another location by changing latitude and longitude fields.\n      Surface "
                "starport name: %s, Body name: %s, In sector: x = %i, y = %i, z = %i.\n",
                starport->name.c_str(), psbody->name.c_str(), p.sectorX, p.sectorY, p.sectorZ);
        // Not part of the chain above: a first place both rough and under water gets both
        // messages.
        if (firstUnderWater)
            Log::InfoPrintf(
                "Error: Lua custom Systems definition: Surface starport is underwater (height not greater "
                "than 0.0) and has been automatically relocated. Please move the starport to another "
                "location by changing latitude and longitude fields.\n      Surface starport name: %s, "
                "Body name: %s, In sector: x = %i, y = %i, z = %i.\n",
                starport->name.c_str(), psbody->name.c_str(), p.sectorX, p.sectorY, p.sectorZ);
    }
}
