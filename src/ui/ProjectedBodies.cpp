/*
 * Turns the game's bodies into window positions, gathers those that crowd together into groups,
 * and lists what is near the player in the ship's own axes. ProjectGameBodies supplies the view,
 * the bodies and the window size to ProjectBodiesOnScreen, which filters the bodies and places
 * each through ProjectPoint. GroupProjectedBodies works through such a list in its order, so that
 * order can change the groups. GetTargetsNearby needs no view. Without a game or a player the
 * results are empty or off screen.
 */
#include "ui/ProjectedBodies.h"

#include "game/Game.h"
#include "game/views/GameViews.h"
#include "game/views/WorldView.h"
#include "graphics/Graphics.h"
#include "ship/Player.h"
#include "ui/BodyImportance.h"
#include "world/Body.h"
#include "world/Space.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace CvGui {

ScreenProjection ProjectPoint(const vector3d& p, double w, double h) {
    ScreenProjection out;
    const vector3d d(p.x - w * 0.5, p.y - h * 0.5, p.z);
    const double length = d.Length();
    // The zero vector still gets a direction: in an 800 by 600 window it is (-400, -300, 0) / 500
    // = (-0.8, -0.6, 0). A NaN length fails the test and gives zero.
    out.direction = length > 0 ? d / length : vector3d(0.0);
    // A NaN component counts as different from zero.
    const bool nonZero = !(p.x == 0 && p.y == 0 && p.z == 0);
    out.onScreen = nonZero && p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h && !(p.z > 0);
    // In that window (1000, 300, 1) lies to the right but behind: about (1, 0, 0) before the turn,
    // (-1, 0, 0) after.
    if (!out.onScreen && p.z > 0)
        out.direction = -out.direction;
    out.screenPosition = vector2d(p.x, p.y);
    return out;
}

WorldView* CurrentWorldView() {
    Game::Views* views = Cv::game ? GameViews::Current() : nullptr;
    return views && views->worldView && Cv::player ? views->worldView.get() : nullptr;
}

namespace {

double WindowWidth() {
    return Cv::renderer ? Cv::renderer->GetWindowWidth() : 0;
}

double WindowHeight() {
    return Cv::renderer ? Cv::renderer->GetWindowHeight() : 0;
}

bool LimitedByDistance(const Body* b) {
    const PhysicsObjectType t = b->GetType();
    return t == OBJECT_SHIP || t == OBJECT_CARGOBODY || t == OBJECT_HYPERSPACECLOUD;
}

} // namespace

ScreenProjection ProjectBody(Body* body) {
    const WorldView* view = CurrentWorldView();
    // Without a view the zero vector stands in, which ProjectPoint puts off screen.
    ScreenProjection out =
        ProjectPoint(view ? view->GetProjectedScreenPos(body) : vector3d(0.0), WindowWidth(), WindowHeight());
    if (!out.onScreen)
        out.screenPosition = vector2d(0.0);
    out.body = body;
    return out;
}

std::vector<ScreenProjection> ProjectBodiesOnScreen(const std::vector<Body*>& bodies, const Body* player,
                                                    const Projector& project, double w, double h,
                                                    double maxDistance) {
    std::vector<ScreenProjection> out;
    // Without a finite limit no distance can exceed it (a NaN limit neither).
    const bool limited = maxDistance < std::numeric_limits<double>::infinity();
    for (Body* b : bodies) {
        if (b == player || b->GetType() == OBJECT_PROJECTILE)
            continue;
        // Tested before projecting, to spare the work. Other types are listed however far away
        // they are, and a body exactly at the limit stays.
        if (limited && LimitedByDistance(b) && b->GetPositionRelTo(player).Length() > maxDistance)
            continue;
        ScreenProjection p = ProjectPoint(project(b), w, h);
        if (!p.onScreen)
            continue;
        p.body = b;
        out.push_back(p);
    }
    return out;
}

std::vector<ScreenProjection> ProjectGameBodies(double maxDistance) {
    const WorldView* view = CurrentWorldView();
    if (!view || !Cv::game->GetSpace())
        return {};
    return ProjectBodiesOnScreen(
        Cv::game->GetSpace()->GetBodies(), Cv::player,
        [view](const Body* b) { return view->GetProjectedScreenPos(b); }, WindowWidth(), WindowHeight(),
        maxDistance);
}

namespace {

// The groups' positions in square cells as wide as the collapse distance, so
// that a body looks only at the groups of its own and the eight neighbouring
// cells instead of at every group.
class GroupGrid {
public:
    // A cell no narrower than the collapse distance is what makes nine cells enough: with 20, x 45
    // lies in cell 2, and groups within reach have x from 25 to 65, cells 1 to 3. Zero, negative
    // and NaN distances get width 1.
    explicit GroupGrid(double collapse) : m_cell(collapse >= 1 ? collapse : 1) {}

    // The first group (lowest index) within the collapse distance, or -1.
    int FindFirst(const std::vector<BodyGroup>& groups, const vector2d& p, double collapse) const {
        const int64_t cx = Coordinate(p.x), cy = Coordinate(p.y);
        int first = -1;
        for (int64_t dy = -1; dy <= 1; dy++)
            for (int64_t dx = -1; dx <= 1; dx++) {
                const auto cell = m_cells.find(Key(cx + dx, cy + dy));
                if (cell == m_cells.end())
                    continue;
                // Move appends, so a cell's list is in no index order: the lowest index is sought
                // over all nine cells, as a scan of the groups from the first would find it.
                for (int g : cell->second)
                    if ((first < 0 || g < first) &&
                        (groups[size_t(g)].screenPosition - p).Length() <= collapse)
                        first = g;
            }
        return first;
    }

    void Add(int group, const vector2d& p) { m_cells[Key(p)].push_back(group); }

    // `from` must be the position the group was last filed under, since the erase relies on
    // finding it in that cell.
    void Move(int group, const vector2d& from, const vector2d& to) {
        const uint64_t a = Key(from), b = Key(to);
        if (a == b)
            return;
        std::vector<int>& old = m_cells[a];
        old.erase(std::find(old.begin(), old.end(), group));
        m_cells[b].push_back(group);
    }

private:
    // Cell coordinates wrap within 32 bits: far apart cells may share a key,
    // which costs only a few extra distance tests.
    int64_t Coordinate(double v) const {
        const double c = std::floor(v / m_cell);
        // Casting NaN or a value beyond int64_t is undefined, so such coordinates go to cell 0.
        return c > -1e15 && c < 1e15 ? int64_t(c) : 0;
    }
    // Cell (-1, 2) gives 0xFFFFFFFF00000002. The casts to uint32_t keep a negative y out of the
    // half that holds x.
    static uint64_t Key(int64_t x, int64_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
    uint64_t Key(const vector2d& p) const { return Key(Coordinate(p.x), Coordinate(p.y)); }

    double m_cell;
    std::unordered_map<uint64_t, std::vector<int>> m_cells;
};

} // namespace

std::vector<BodyGroup> GroupProjectedBodies(const std::vector<ScreenProjection>& onScreen, double collapse,
                                            const GroupTargets& targets) {
    std::vector<BodyGroup> groups;
    GroupGrid grid(collapse);
    for (const ScreenProjection& p : onScreen) {
        Body* b = p.body;
        // The combat target starts a group of its own, though later bodies may still join it.
        const int found = b == targets.combat ? -1 : grid.FindFirst(groups, p.screenPosition, collapse);
        if (found >= 0) {
            BodyGroup& g = groups[size_t(found)];
            g.bodies.push_back(b);
            // The nav target becomes main whatever its importance, and once it is in, no other
            // body takes its place.
            const bool becomesMain =
                b == targets.nav || (!g.hasNavTarget && IsMoreImportantThan(b, g.mainBody));
            if (b == targets.nav)
                g.hasNavTarget = true;
            if (becomesMain) {
                // The grid goes first, while g.screenPosition still names the old cell. The
                // group's reach moves along: with collapse 20 and bodies at x 0, 15 and 30 in a
                // row, the third joins only if the second became main.
                grid.Move(found, g.screenPosition, p.screenPosition);
                g.mainBody = b;
                g.screenPosition = p.screenPosition;
            }
            if (b == targets.follow)
                g.hasFollowTarget = true;
            continue;
        }
        BodyGroup g;
        g.mainBody = b;
        g.screenPosition = p.screenPosition;
        g.bodies.push_back(b);
        g.hasNavTarget = b == targets.nav;
        g.hasFollowTarget = b == targets.follow;
        grid.Add(int(groups.size()), p.screenPosition);
        groups.push_back(std::move(g));
    }
    // The a != b test keeps a body from ordering before itself, which std::sort does not allow.
    // The main body need not come first, as a nav target may be the less important one.
    for (BodyGroup& g : groups)
        std::sort(g.bodies.begin(), g.bodies.end(),
                  [](const Body* a, const Body* b) { return a != b && IsMoreImportantThan(a, b); });
    return groups;
}

double NearbyRange(double range) {
    // Only NaN differs from itself, and clamp would let it through.
    if (!(range == range))
        return 0;
    // Cuts towards zero within the range of a 32-bit integer: 12.9 gives 12, -3.7 gives -3 and
    // 1e12 gives 2147483647.
    return std::trunc(std::clamp(range, -2147483648.0, 2147483647.0));
}

std::vector<NearbyTarget> GetTargetsNearby(double range) {
    std::vector<NearbyTarget> out;
    Space* space = Cv::game && Cv::player ? Cv::game->GetSpace() : nullptr;
    if (!space)
        return out;
    const Body* player = Cv::player;
    // The transpose's rows are the orientation's columns: the ship's axes.
    const matrix3x3d toShip = player->GetOrient().Transpose();
    // Nothing below compares a distance with the range: the finder alone decides what is listed.
    for (Body* b : space->GetNearFinder().GetBodiesMaybeNear(player, NearbyRange(range))) {
        if (b == player || b->GetType() == OBJECT_PROJECTILE)
            continue;
        const vector3d rel = b->GetPositionRelTo(player);
        NearbyTarget t;
        t.body = b;
        t.distance = float(rel.Length());
        t.local = toShip * rel;
        // The angle around the ship's z axis, 0 towards +y and growing towards +x; `polar` is the
        // angle away from -z, up to pi along +z.
        const double azimuth = std::atan2(t.local.x, t.local.y);
        const double polar =
            M_PI / 2 - std::atan2(-t.local.z, std::sqrt(t.local.x * t.local.x + t.local.y * t.local.y));
        // The polar angle becomes the distance from the middle, pi giving 0.5: a body along -z
        // lands at (0, 0), one along +x at (0.25, 0) and one along +y at (0, -0.25).
        t.aep = vector2d(std::sin(azimuth) * polar / (2 * M_PI), -std::cos(azimuth) * polar / (2 * M_PI));
        out.push_back(t);
    }
    return out;
}

} // namespace CvGui
