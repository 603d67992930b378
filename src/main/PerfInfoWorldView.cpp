// The performance window's "WorldView Stats" tab: where the player is, the
// autopilot, the player model's debug drawing, the navigation target, the
// star-system dumps and the terrain's debug switches.

#include "main/PerfInfo.h"
#include "main/PerfInfoDumps.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/StarSystem.h"
#include "game/Game.h"
#include "game/views/GameViews.h"
#include "game/views/SectorView.h"
#include "scenegraph/Model.h"
#include "ship/AICommand.h"
#include "ship/Player.h"
#include "terrain/GeoSphere.h"
#include "world/Frame.h"
#include "world/Space.h"

#include <fmt/format.h>
#include <imgui.h>

#include <cmath>

namespace {

// Prints the text as it is: a percent sign in a body's name is not taken as a format, as it would
// be by ImGui::Text.
void Line(const std::string& text) {
    ImGui::TextUnformatted(text.c_str());
}

// The system the sector view has selected, while it is the current view.
const SystemPath* SectorViewSelection() {
    // Null unless the sector view is on screen, which also hides the dump buttons. The pointer
    // leads to the view's own selection, so use it within the frame and do not keep it.
    Game::Views* views = GameViews::Current();
    if (!views || !views->sectorView || Cv::currentView != views->sectorView.get())
        return nullptr;
    return &views->sectorView->GetSelected();
}

} // namespace

// The precondition of DrawWorldViewStats, which uses the game, its space and the player unchecked.
// In hyperspace the tab is not offered.
bool PerfInfo::ShowsWorldViewTab() {
    return Cv::game && Cv::player && Cv::game->GetSpace() &&
           Cv::player->GetFlightState() != Ship::FlightState::HYPERSPACE;
}

void PerfInfo::DrawWorldViewStats() {
    Player* player = Cv::player;
    const Frame* frame = Frame::GetFrame(player->GetFrame());
    ImGui::TextUnformatted("World View");
    const vector3d pos = player->GetPosition();
    // The position above is relative to the player's current frame; this one is measured from the
    // root frame, so it can be compared across frames.
    const vector3d abs = player->GetPositionRelTo(Cv::game->GetSpace()->GetRootFrame());
    Line(fmt::format("Player Position: {:.5}, {:.5}, {:.5}", pos.x, pos.y, pos.z));
    Line(fmt::format("Absolute Position: {:.5}, {:.5}, {:.5}", abs.x, abs.y, abs.z));
    if (frame) {
        const SystemBody* body = frame->GetSystemBody();
        // A frame need not have a body; a default path then stands in the brackets.
        const SystemPath path = body ? body->GetPath() : SystemPath();
        Line(fmt::format("Relative to frame: {} [{}, {}, {}, {}, {}]", frame->GetLabel(), path.sectorX,
                         path.sectorY, path.sectorZ, path.systemIndex, path.bodyIndex));
        // The player's position is relative to the frame's origin, so its length is the distance:
        // 6371000 prints as 6371.00 km.
        Line(fmt::format("Distance from frame: {:.2f} km, rotating: {}, has rotation: {}",
                         pos.Length() / 1000.0, frame->IsRotFrame(), frame->HasRotFrame()));
    }
    ImGui::Separator();
    const double r2 = pos.LengthSqr();
    double latitude = 0.0, longitude = 90.0;
    // At the frame's origin there is no direction and the division by r would fail, so closer than
    // 1e-9 the preset 0 and 90 are shown.
    if (r2 >= 1e-18) {
        const double r = std::sqrt(r2);
        // The y axis is the polar one, and the factor turns radians into degrees. Position (0, 5,
        // 0) gives latitude 90; (5, 0, 0) gives latitude 0 and longitude 90; (0, 0, 5) gives
        // longitude 0.
        latitude = std::asin(pos.y / r) * 57.29577951308232;
        longitude = std::atan2(pos.x / r, pos.z / r) * 57.29577951308232;
    }
    Line(fmt::format("Lat / Lon: {:.8} / {:.8}", latitude, longitude));
    char status[AICommand::kStatusTextSize];
    player->AIGetStatusText(status);
    ImGui::TextUnformatted(status);

    ImGui::Separator();
    ImGui::TextUnformatted("Player Model ShowFlags:");
    bool changed = false;
    // One checkbox for one bit of playerModelFlags, leaving the other bits alone: with flags 5,
    // clearing bit 1 gives 4. It also notes the change for the update after the boxes.
    const auto flagBox = [&](const char* label, uint8_t bit) {
        bool on = playerModelFlags & bit;
        if (ImGui::Checkbox(label, &on)) {
            playerModelFlags = uint8_t(on ? playerModelFlags | bit : playerModelFlags & ~bit);
            changed = true;
        }
    };
    flagBox("Show Collision Mesh", SceneGraph::DEBUG_COLLMESH);
    flagBox("Show Bounding Box", SceneGraph::DEBUG_BBOX);
    flagBox("Show Tag Locations", SceneGraph::DEBUG_TAGS);
    // The model gets the whole set of flags, and only on a change, not in each frame.
    if (changed && player->GetModel())
        player->GetModel()->SetDebugFlags(playerModelFlags);

    // The population is held in thousands of millions, so a stored 7.5 is shown as 7500000000.
    if (const Body* target = player->GetNavTarget())
        if (const SystemBody* body = target->GetSystemBody())
            Line(fmt::format("Name: {}, Population: {}", body->name, body->population.AsDouble() * 1e9));

    if (const SystemPath* selected = SectorViewSelection()) {
        // Both results are stored before either is acted on, so both buttons are drawn in each
        // frame.
        const bool dumpText = ImGui::Button("Dump Selected System");
        ImGui::SameLine();
        const bool dumpJson = ImGui::Button("Dump System-Editor JSON");
        if (dumpText || dumpJson) {
            // Looked up only after a click, since a system not in the cache has to be generated.
            // The counted pointer keeps it alive through both dumps.
            RefCountedPtr<StarSystem> system =
                Cv::game->GetGalaxy()->GetStarSystemCache().GetOrGenerate(*selected);
            if (dumpText)
                PerfInfoDumps::DumpToLog(*system);
            if (dumpJson)
                PerfInfoDumps::ExportEditorJson(*system);
        }
    }
}

void PerfInfo::DrawTerrainDebug() {
    ImGui::Separator();
    ImGui::TextUnformatted("Terrain Debug");
    int flags = GeoSphere::GetDebugFlags();
    // Bit 1 is the distance sort and bit 2 the wireframe.
    bool sort = flags & 1, wireframe = flags & 2;
    // Both boxes are drawn before the test below; calling them inside its condition would skip the
    // second whenever the first changed.
    const bool sortChanged = ImGui::Checkbox("Distance Sort GeoPatches", &sort);
    const bool wireChanged = ImGui::Checkbox("Show Wireframe", &wireframe);
    if (!sortChanged && !wireChanged)
        return;
    // Replaces the two low bits and keeps the rest: flags 6 with the sort now ticked become 4,
    // then 4 + 1 + 2 = 7.
    flags = (flags & ~3) | (sort ? 1 : 0) | (wireframe ? 2 : 0);
    GeoSphere::SetDebugFlags(flags);
    // Only the sort is kept in the configuration; the wireframe switch is not written there.
    if (sortChanged && Cv::config) {
        Cv::config->SetInt("SortGeoPatches", sort ? 1 : 0);
        Cv::config->Save();
    }
}
