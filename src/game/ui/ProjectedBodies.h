#pragma once

#include "core/Vector2.h"
#include "core/Vector3.h"
#include "ui/ScreenProjection.h"

#include <functional>
#include <vector>

class Body;
class WorldView;

// Where the HUD marks the bodies of the running game: each body projected
// through the world view, bodies whose markers would overlap grouped under
// their most important member, and the bodies near the player's ship. Every
// call reads the current camera and bodies afresh and keeps nothing. Main
// thread only; the Body pointers are the Space's and live until its next
// step.
namespace CvGui {

struct ScreenProjection : ProjectedPoint {
    Body* body = nullptr;
};

struct BodyGroup {
    Body* mainBody = nullptr;
    vector2d screenPosition; // the main body's
    std::vector<Body*> bodies;
    bool hasNavTarget = false;
    bool hasFollowTarget = false;
};

// The player's targets that the grouping treats apart; each may be null.
struct GroupTargets {
    const Body* nav = nullptr;
    const Body* combat = nullptr;
    const Body* follow = nullptr;
};

struct NearbyTarget {
    Body* body = nullptr;
    float distance = 0;
    vector3d local; // position in the player ship's own axes
    vector2d aep;   // azimuthal equidistant direction, 0 ahead to 0.5 behind
};

// The running game's world view when a game with a player runs, else null.
WorldView* CurrentWorldView();

// The bodies of a list that the HUD marks, in list order, kept only when on
// screen: all but the player's ship and projectiles; ships, cargo and
// hyperspace clouds farther than maxDistance from the player are left out
// (other kinds never are). The projector gives a body's projected point.
using Projector = std::function<vector3d(const Body*)>;
std::vector<ScreenProjection> ProjectBodiesOnScreen(const std::vector<Body*>& bodies, const Body* player,
                                                    const Projector& project, double width, double height,
                                                    double maxDistance);
// The same for the running game's Space through its world view; empty
// without a game, world view or player.
std::vector<ScreenProjection> ProjectGameBodies(double maxDistance);

// Merges on-screen bodies closer than `collapse` pixels to a group's
// position into the first such group in creation order; the combat target
// always starts a group, the navigation target becomes and stays its
// group's main body, otherwise the most important body is (its position the
// group's). Members are ordered most important first. A NaN or negative
// collapse merges nothing.
std::vector<BodyGroup> GroupProjectedBodies(const std::vector<ScreenProjection>& onScreen, double collapse,
                                            const GroupTargets& targets);

// The range a script asks for as the whole metres used: truncated towards
// zero within the 32-bit integers, and 0 for NaN.
double NearbyRange(double range);
// The bodies that the running game's near-body finder gives as maybe within
// the range of the player's ship (not the ship itself, no projectiles), in
// the finder's order. Empty without a game or player.
std::vector<NearbyTarget> GetTargetsNearby(double range);

} // namespace CvGui
