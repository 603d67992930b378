#include "game/ui/ProjectedBodies.h"

#include "game/Game.h"
#include "game/ui/BodyImportance.h"
#include "game/views/GameViews.h"
#include "game/views/WorldView.h"
#include "graphics/Graphics.h"
#include "ship/Player.h"
#include "world/Body.h"
#include "world/Space.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace CvGui {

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

std::vector<ScreenProjection> ProjectBodiesOnScreen(const std::vector<Body*>& bodies, const Body* player,
                                                    const Projector& project, double w, double h,
                                                    double maxDistance) {
    std::vector<ScreenProjection> out;
    // Without a finite limit no distance can exceed it (a NaN limit neither).
    const bool limited = maxDistance < std::numeric_limits<double>::infinity();
    for (Body* b : bodies) {
        if (b == player || b->GetType() == OBJECT_PROJECTILE)
            continue;
        if (limited && LimitedByDistance(b) && b->GetPositionRelTo(player).Length() > maxDistance)
            continue;
        ScreenProjection p{ProjectPoint(project(b), w, h)};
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

// The groups' positions in square cells at least as wide as the collapse
// distance, so that a body looks only at the groups of its own and the eight
// neighbouring cells instead of at every group. Each cell lists its groups;
// a group that moves is listed again in its new cell, and its old entry is
// skipped from then on.
class GroupGrid {
public:
    GroupGrid(const std::vector<ScreenProjection>& bodies, double collapse) {
        if (bodies.empty())
            return;
        m_min = m_max = bodies.front().screenPosition;
        for (const ScreenProjection& p : bodies) {
            m_min = vector2d(std::min(m_min.x, p.screenPosition.x), std::min(m_min.y, p.screenPosition.y));
            m_max = vector2d(std::max(m_max.x, p.screenPosition.x), std::max(m_max.y, p.screenPosition.y));
        }
        // At most MaxCells cells a side: wider cells still hold every group
        // in reach within the eight neighbours.
        const double extent = std::max(m_max.x - m_min.x, m_max.y - m_min.y);
        m_cell = std::max({collapse >= 1 ? collapse : 1.0, extent / MaxCells});
        if (!std::isfinite(m_cell))
            m_cell = std::numeric_limits<double>::max();
        m_width = Coordinate(m_max.x - m_min.x) + 1;
        m_height = Coordinate(m_max.y - m_min.y) + 1;
        m_heads.assign(size_t(m_width) * size_t(m_height), -1);
        m_entries.reserve(bodies.size());
    }

    // The first group (lowest index) within the collapse distance, or -1.
    int FindFirst(const std::vector<BodyGroup>& groups, const vector2d& p, double collapse) const {
        const int cx = Coordinate(p.x - m_min.x), cy = Coordinate(p.y - m_min.y);
        int first = -1;
        for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, m_height - 1); y++)
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, m_width - 1); x++) {
                const int cell = y * m_width + x;
                for (int e = m_heads[size_t(cell)]; e >= 0; e = m_entries[size_t(e)].next) {
                    const int g = m_entries[size_t(e)].group;
                    if ((first < 0 || g < first) && m_cellOf[size_t(g)] == cell &&
                        (groups[size_t(g)].screenPosition - p).Length() <= collapse)
                        first = g;
                }
            }
        return first;
    }

    // Lists a group at a position: a new group (the next index) or a moved one.
    void Place(int group, const vector2d& p) {
        const int cell = Coordinate(p.y - m_min.y) * m_width + Coordinate(p.x - m_min.x);
        if (size_t(group) == m_cellOf.size())
            m_cellOf.push_back(-1);
        if (m_cellOf[size_t(group)] == cell)
            return;
        m_cellOf[size_t(group)] = cell;
        m_entries.push_back({group, m_heads[size_t(cell)]});
        m_heads[size_t(cell)] = int(m_entries.size() - 1);
    }

private:
    static constexpr int MaxCells = 128;

    // NaN and what lies before the first cell go to cell 0.
    int Coordinate(double offset) const {
        const double c = offset / m_cell;
        return c >= 0 ? (c < MaxCells ? int(c) : MaxCells) : 0;
    }

    struct Entry {
        int group;
        int next;
    };
    vector2d m_min, m_max;
    double m_cell = 1;
    int m_width = 0, m_height = 0;
    std::vector<int> m_heads; // first entry of each cell, or -1
    std::vector<Entry> m_entries;
    std::vector<int> m_cellOf; // each group's current cell
};

} // namespace

std::vector<BodyGroup> GroupProjectedBodies(const std::vector<ScreenProjection>& onScreen, double collapse,
                                            const GroupTargets& targets) {
    std::vector<BodyGroup> groups;
    GroupGrid grid(onScreen, collapse);
    for (const ScreenProjection& p : onScreen) {
        Body* b = p.body;
        const int found = b == targets.combat ? -1 : grid.FindFirst(groups, p.screenPosition, collapse);
        if (found >= 0) {
            BodyGroup& g = groups[size_t(found)];
            g.bodies.push_back(b);
            const bool becomesMain =
                b == targets.nav || (!g.hasNavTarget && IsMoreImportantThan(b, g.mainBody));
            if (b == targets.nav)
                g.hasNavTarget = true;
            if (becomesMain) {
                grid.Place(found, p.screenPosition);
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
        grid.Place(int(groups.size()), p.screenPosition);
        groups.push_back(std::move(g));
    }
    for (BodyGroup& g : groups)
        std::sort(g.bodies.begin(), g.bodies.end(),
                  [](const Body* a, const Body* b) { return a != b && IsMoreImportantThan(a, b); });
    return groups;
}

double NearbyRange(double range) {
    if (!(range == range))
        return 0;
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
    for (Body* b : space->GetNearFinder().GetBodiesMaybeNear(player, NearbyRange(range))) {
        if (b == player || b->GetType() == OBJECT_PROJECTILE)
            continue;
        const vector3d rel = b->GetPositionRelTo(player);
        NearbyTarget t;
        t.body = b;
        t.distance = float(rel.Length());
        t.local = toShip * rel;
        const double azimuth = std::atan2(t.local.x, t.local.y);
        const double polar =
            M_PI / 2 - std::atan2(-t.local.z, std::sqrt(t.local.x * t.local.x + t.local.y * t.local.y));
        t.aep = vector2d(std::sin(azimuth) * polar / (2 * M_PI), -std::cos(azimuth) * polar / (2 * M_PI));
        out.push_back(t);
    }
    return out;
}

} // namespace CvGui
