// Station types: the docking ports, bays and locator paths read from the
// model's "entrance_", "loc_" and "exit_" tags.

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "core/Log.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "ship/SpaceStationType.h"
#include "ship/StationMath.h"

namespace {

// Reads a non-negative decimal number at s[pos]; false without a digit or
// past int range.
bool ReadNumber(const std::string& s, size_t& pos, int32_t& out) {
    // pos moves past the digits read, so calls can be chained along a name. Without a digit out
    // becomes 0 but the result is false; past the range out is left untouched.
    const size_t start = pos;
    long long value = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        value = value * 10 + (s[pos] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the number
        // is. "2147483648" fails at its last digit.
        if (value > INT32_MAX)
            return false;
        ++pos;
    }
    out = int32_t(value);
    return pos > start;
}

bool ReadLiteral(const std::string& s, size_t& pos, const char* text) {
    const std::string_view lit(text);
    // A name that ends too early compares unequal and pos stays put. pos must not lie beyond the
    // end, or compare throws.
    if (s.compare(pos, lit.size(), lit) != 0)
        return false;
    pos += lit.size();
    return true;
}

// "entrance_port<N>", the whole name.
bool ParseEntrance(const std::string& name, int32_t& portId) {
    size_t pos = 0;
    // The final test rejects trailing text: "entrance_port12" gives port 12, "entrance_port12b"
    // fails.
    return ReadLiteral(name, pos, "entrance_port") && ReadNumber(name, pos, portId) && pos == name.size();
}

// Holds the numbers as the tag writes them, so bay still counts from 1.
struct LocName {
    std::string bayName;
    int32_t port = 0, minSize = 0, maxSize = 0, bay = 0;
};

// "loc_<four non-blank characters>_p<port>_s<min>_<max>_b<bay>", the whole
// name.
bool ParseLoc(const std::string& name, LocName& out) {
    size_t pos = 0;
    if (!ReadLiteral(name, pos, "loc_") || name.size() < pos + 4)
        return false;
    for (size_t i = pos; i < pos + 4; i++)
        if (std::isspace(static_cast<unsigned char>(name[i])))
            return false;
    out.bayName = name.substr(pos, 4);
    pos += 4;
    // "loc_A001_p1_s10_200_b3" gives name A001, port 1, sizes 10 to 200 and bay 3. The chain stops
    // at the first mismatch and leaves out partly filled, so it is usable only after true.
    return ReadLiteral(name, pos, "_p") && ReadNumber(name, pos, out.port) && ReadLiteral(name, pos, "_s") &&
           ReadNumber(name, pos, out.minSize) && ReadLiteral(name, pos, "_") &&
           ReadNumber(name, pos, out.maxSize) && ReadLiteral(name, pos, "_b") &&
           ReadNumber(name, pos, out.bay) && pos == name.size();
}

// Does not return, so the code after a failed check can rely on the condition, such as port being
// non-null.
[[noreturn]] void BadTag(const std::string& path, const std::string& tag, const char* why) {
    StationTypeLoadError::Raise(fmt::sprintf("couldn't parse station def '%s': tag '%s' %s", path, tag, why));
}

// Not normalized: a scaled tag gives a scaled axis, so callers normalize before multiplying by a
// distance.
vector3f Axis(const matrix4x4f& m, int column) {
    return vector3f(m[4 * column], m[4 * column + 1], m[4 * column + 2]);
}

} // namespace

void SpaceStationType::OnSetupComplete(const std::string& path) {
    // Entrances are handled before the loc_ tags, because each locator looks up its port and that
    // port's waypoints.
    std::vector<SceneGraph::Tag*> entrances, locs, exits;
    model->FindTagsByStartOfName("entrance_", entrances);
    model->FindTagsByStartOfName("loc_", locs);
    // Exit tags are only counted for the log line; no path is built from them.
    model->FindTagsByStartOfName("exit_", exits);
    Log::InfoPrintf("%s has:\n %lu entrances,\n %lu pads,\n %lu exits\n", modelName.c_str(),
                    (unsigned long)entrances.size(), (unsigned long)locs.size(), (unsigned long)exits.size());

    for (const SceneGraph::Tag* tag : entrances) {
        SPort port;
        port.name = tag->GetName();
        if (!ParseEntrance(port.name, port.portId))
            BadTag(path, port.name, "is not named entrance_port<number>");
        const matrix4x4f& t = tag->GetGlobalTransform();
        const vector3f p = t.GetTranslate();
        // The first waypoint lies 500 m up the entrance's y axis for a surface port, or 1500 m
        // back along its z axis for an orbital one; the second is the entrance itself. An
        // unrotated orbital entrance at z = -100 gets its first waypoint at z = -1600.
        matrix4x4f approach1 = t;
        approach1.SetTranslate(dockMethod == SURFACE ? p + Axis(t, 1).Normalized() * 500.0f
                                                     : p - Axis(t, 2).Normalized() * 1500.0f);
        matrix4x4f approach2 = t;
        if (!StationMath::Orthonormalize(approach1) || !StationMath::Orthonormalize(approach2))
            BadTag(path, port.name, "has no proper axes");
        port.approach[DockStage::APPROACH1] = approach1;
        port.approach[DockStage::APPROACH2] = approach2;
        ports.push_back(std::move(port));
    }

    for (const SceneGraph::Tag* tag : locs) {
        const std::string& name = tag->GetName();
        LocName loc;
        if (!ParseLoc(name, loc))
            BadTag(path, name, "is not named loc_XXXX_p<port>_s<min>_<max>_b<bay>");
        if (loc.bay < 1)
            BadTag(path, name, "names bay 0 (bays count from 1)");
        matrix4x4f l = tag->GetGlobalTransform();
        if (!StationMath::Orthonormalize(l))
            BadTag(path, name, "has no proper axes");
        SPort* port = nullptr;
        for (SPort& candidate : ports)
            if (candidate.portId == loc.port) {
                port = &candidate;
                break;
            }
        // A bay no port serves could never be given to a ship.
        if (!port)
            BadTag(path, name, "names a port without an entrance tag");
        // The port's range spans its bays: sizes 10 to 50 and 40 to 200 give 10 to 200. A bay's
        // own limits are not kept.
        port->minShipSize = std::min(port->minShipSize, loc.minSize);
        port->maxShipSize = std::max(port->maxShipSize, loc.maxSize);
        // bayIDs count from 0, as stations do, whereas bayPaths below keeps the tag's number.
        port->bayIDs.emplace_back(loc.bay - 1, loc.bayName);
        const vector3f a1 = port->approach[DockStage::APPROACH1].GetTranslate();
        const vector3f a2 = port->approach[DockStage::APPROACH2].GetTranslate();

        BayPath& bayPath = bayPaths[uint32_t(loc.bay)];
        if (dockMethod == ORBITAL) {
            // The point of the port's approach line nearest to the locator.
            const vector3f far = a1 + (a2 - a1).Normalized() * 10000.0f;
            // Runs 10000 m from the first waypoint, well past the entrance, so that it reaches
            // locators deep inside. From z = -1600, a locator at (40, 0, 200) gives t = 1800 /
            // 10000 = 0.18 and the point (0, 0, 200).
            const vector3f line = far - a1;
            const float t = (l.GetTranslate() - a1).Dot(line) / line.LengthSqr();
            // Remains the model's origin if the nearest point lies outside the line.
            vector3f q(0.0f);
            if (t < 0.0f || t > 1.0f)
                Log::InfoPrintf("No point found on line segment");
            else
                q = a1 + line * t;
            // Keeps the locator's orientation and changes only the position. A docking ship thus
            // turns to the pad's attitude on the first leg and moves across to the pad on the
            // second; undocking goes back to the same point.
            matrix4x4f onLine = l;
            onLine.SetTranslate(q);
            bayPath.stages[DockStage::DOCK_ANIMATION_1] = onLine;
            bayPath.stages[DockStage::DOCK_ANIMATION_2] = l;
            bayPath.stages[DockStage::DOCKED] = l;
            bayPath.stages[DockStage::UNDOCK_ANIMATION_1] = onLine;
            lastDockStage = DockStage::DOCK_ANIMATION_2;
            lastUndockStage = DockStage::UNDOCK_ANIMATION_1;
        } else {
            // Surface bays have no animated legs: with UNDOCK_ANIMATION_NONE as the last stage,
            // SwitchToStage goes from UNDOCK_BEGIN directly to UNDOCK_END.
            bayPath.stages[DockStage::DOCKED] = l;
            lastDockStage = DockStage::DOCK_ANIMATION_NONE;
            lastUndockStage = DockStage::UNDOCK_ANIMATION_NONE;
        }
    }
    // Counts distinct bay numbers, so two tags naming the same bay count once and the later one's
    // locators stand.
    numDockingPorts = int32_t(bayPaths.size());
    // Ships are put straight into a station's bays, a new game's too.
    if (numDockingPorts == 0) {
        StationTypeLoadError::Raise(
            fmt::sprintf("couldn't parse station def '%s': its model '%s' has no docking bay (no loc_ tags)",
                         path, modelName));
    }
    // Stations index their bays 0..n-1 by the bay numbers 1..n.
    if (!bayPaths.empty() && bayPaths.rbegin()->first != uint32_t(numDockingPorts)) {
        // The keys are distinct and at least 1, so the highest equals the count only for 1..n.
        // Bays 1, 2 and 4 give a count of 3 but a highest number of 4 and are refused.
        StationTypeLoadError::Raise(fmt::sprintf(
            "couldn't parse station def '%s': the bay numbers of its loc_ tags leave a gap", path));
    }
}
