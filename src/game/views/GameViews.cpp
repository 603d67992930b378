/*
 * Makes, finds, saves and deletes the views of a game, and gives the rest of the program free
 * functions to reach them. Make hands out a raw owning pointer that must come back through Delete.
 * Functions that take a Game use that game's views, while those without one go through Current and
 * so act on the running game. Missing views are tolerated: such calls do nothing or answer null,
 * false or 0.
 */
#include "game/views/GameViews.h"

#include "core/SavedGameCorruptException.h"
#include "game/views/Background.h"
#include "game/views/Camera.h"
#include "game/views/CameraContext.h"
#include "game/views/Cutscene.h"
#include "game/views/DeathView.h"
#include "game/views/ObjectViewerView.h"
#include "game/views/SectorView.h"
#include "game/views/ShipViewController.h"
#include "game/views/SystemView.h"
#include "game/views/View.h"
#include "game/views/WorldView.h"
#include "graphics/Graphics.h"
#include "ship/Ship.h"
#include "world/Space.h"

// Defined here, as is the destructor, because the unique_ptr members need the complete view types,
// which the header only declares.
Game::Views::Views() = default;

// Deleted in making order.
Game::Views::~Views() {
    // Left to themselves the members would be destroyed in reverse order of declaration, so each
    // is reset by hand.
    sectorView.reset();
    worldView.reset();
    systemView.reset();
    stationView.reset();
    infoView.reset();
    deathView.reset();
    objectViewerView.reset();
}

// The indices follow the making order and must stay in step with kCount, since Find, Make and
// Delete loop over them.
View* Game::Views::At(int i) const {
    switch (i) {
    case 0:
        return sectorView.get();
    case 1:
        return worldView.get();
    case 2:
        return systemView.get();
    case 3:
        return stationView.get();
    case 4:
        return infoView.get();
    case 5:
        return deathView.get();
    case 6:
        return objectViewerView.get();
    default:
        return nullptr;
    }
}

View* Game::Views::Find(const std::string& name) const {
    for (int i = 0; i < kCount; i++)
        if (View* v = At(i); v && v->GetName() == name)
            return v;
    return nullptr;
}

namespace GameViews {

Game::Views* Current() {
    return Cv::game ? Cv::game->GetViews() : nullptr;
}

Game::Views* Make(Game& game, const nlohmann::json* document) {
    // Held by a unique_ptr until the end, so a constructor that throws on a malformed save frees
    // the views already made.
    auto views = std::make_unique<Game::Views>();
    if (document)
        views->sectorView = std::make_unique<SectorView>(*document, &game);
    else
        views->sectorView = std::make_unique<SectorView>(&game);
    if (document)
        views->worldView = std::make_unique<WorldView>(*document, &game);
    else
        views->worldView = std::make_unique<WorldView>(&game);
    views->systemView = std::make_unique<SystemView>(&game);
    views->stationView = std::make_unique<View>("StationView");
    views->infoView = std::make_unique<View>("InfoView");
    views->deathView = std::make_unique<DeathView>(&game);
    views->objectViewerView = std::make_unique<ObjectViewerView>();
    // The station view is the one view that is not given the renderer here.
    const View* plainStation = views->stationView.get();
    for (int i = 0; i < Game::Views::kCount; i++)
        if (View* v = views->At(i); v && v != plainStation)
            v->SetRenderer(Cv::renderer);
    return views.release();
}

void Delete(Game::Views* views) {
    // Runs before the delete so that Cv::currentView is not left pointing at a destroyed view.
    if (views && Cv::currentView) {
        for (int i = 0; i < Game::Views::kCount; i++)
            if (views->At(i) == Cv::currentView)
                Cv::SetView(nullptr);
    }
    delete views;
}

void Save(Game& game, nlohmann::json& document) {
    if (Game::Views* v = game.GetViews()) {
        if (v->sectorView)
            v->sectorView->SaveToJson(document);
        if (v->worldView)
            v->worldView->SaveToJson(document);
    }
}

bool DetachCameraFrame(Game& game) {
    Game::Views* v = game.GetViews();
    // False means nothing was changed. A caller should re-attach only after true, as
    // AttachCameraFrame does not check whether the frame was attached before.
    if (!v || !v->worldView || !v->worldView->GetCameraContext()->IsAttached())
        return false;
    v->worldView->GetCameraContext()->DetachCameraFrame();
    return true;
}

void AttachCameraFrame(Game& game) {
    if (Game::Views* v = game.GetViews(); v && v->worldView)
        v->worldView->GetCameraContext()->AttachCameraFrame();
}

int WorldCamType() {
    Game::Views* v = Current();
    return v && v->worldView ? v->worldView->GetShipViewController()->GetCamType() : 0;
}

void SetWorldCamType(int type) {
    if (Game::Views* v = Current(); v && v->worldView)
        v->worldView->GetShipViewController()->SetCamType(type);
}

std::unique_ptr<Cutscene> MakeTombstone(int width, int height) {
    if (!Cv::renderer)
        return nullptr;
    return std::make_unique<Tombstone>(Cv::renderer, width, height);
}

void ShowDeathView() {
    if (Game::Views* v = Current(); v && v->deathView) {
        // Init takes the frame and position from the player and sets the camera distance back to
        // five clip radii, so the view is placed before it becomes current.
        v->deathView->Init();
        Cv::SetView(v->deathView.get());
    }
}

void SetBackgroundDrawFlags(Space& space, int flags) {
    // A space without a background is left alone.
    if (Background::Container* bg = Background::ForSpace(&space))
        bg->SetDrawFlags(Background::InPlayDrawFlags(flags));
}

bool SetViewByName(const std::string& name) {
    // Only these names are accepted; the object viewer is not among them. A refused name leaves
    // the current view as it was.
    static const char* const names[] = {"WorldView", "StationView", "InfoView",
                                        "DeathView", "SectorView",  "SystemView"};
    Game::Views* views = Current();
    for (const char* n : names)
        if (name == n) {
            View* v = views ? views->Find(name) : nullptr;
            if (!v)
                return false;
            Cv::SetView(v);
            return true;
        }
    return false;
}

} // namespace GameViews
