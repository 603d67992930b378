#include "main/GameLoop.h"

#include <SDL.h>
#include <imgui.h>

#include "app/AppRequests.h"
#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/Log.h"
#include "core/OS.h"
#include "core/TerminateSignal.h"
#include "game/Game.h"
#include "game/GameAmbience.h"
#include "game/views/Background.h"
#include "game/views/CameraController.h"
#include "game/views/GameViews.h"
#include "game/views/ShipViewController.h"
#include "game/views/View.h"
#include "game/views/WorldView.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaTimer.h"
#include "main/CvApp.h"
#include "main/GuiApplication.h"
#include "main/MainMenu.h"
#include "main/PerfInfo.h"
#include "ship/Player.h"
#include "sound/AmbientSounds.h"
#include "sound/MusicPlayer.h"
#include "sound/Recording.h"
#include "sound/Sound.h"
#include "terrain/BaseSphere.h"
#include "terrain/GeoSphere.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"
#include "ui/LuaConsole.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/Star.h"

namespace {

bool SoundEnabled() {
    return Cv::config->Int("DisableSound", 0) == 0;
}

bool PlayerAlive() {
    return Cv::player && !Cv::player->IsDead();
}

// A terminate signal came: the frame under way is the program's last and
// nobody sees it, so what is left of its drawing is skipped. It would only
// hold the ordered end up: a game's first frame has a software renderer build
// the shaders of the whole system, seconds of the main thread that the
// signal's grace counts.
bool Ending() {
    return TerminateSignal::Requested().load();
}

} // namespace

GameLoop::GameLoop(GuiApplication* app) : m_app(app) {}

void GameLoop::Start() {
    Log::InfoPrintf("GameLoop::Start()\n");
    OS::DisableFPE();
    if (Input::Manager* input = m_app->GetInput())
        input->ResetInputState();
    LuaEvent::Clear();
    if (Cv::luaConsole)
        Cv::luaConsole->Close();

    // Docking, undocking and landing drop the game to 1x.
    const auto toNormalTime = [] {
        if (!Cv::game)
            return;
        Cv::game->RequestTimeAccel(Game::TIMEACCEL_1X, false);
        Cv::game->SetTimeAccel(Game::TIMEACCEL_1X);
    };
    Ship* player = Cv::game->GetPlayer();
    m_docked = player->onDock.connect(toNormalTime);
    m_undocked = player->onUndock.connect(toNormalTime);
    m_landed = player->onLanded.connect(toNormalTime);
    // A change of camera sets the playing loops' volume at once.
    if (Game::Views* views = Cv::game->GetViews(); views && views->worldView && SoundEnabled()) {
        ShipViewController* cameras = views->worldView->GetShipViewController();
        m_camType = cameras->onChangeCamType.connect([cameras] {
            AmbientSounds::UpdateForCamType(Sound::GetSfxVolume(),
                                            cameras->GetCamType() == CameraController::EXTERNAL);
        });
    }

    Cv::drawUI = true;
    if (m_switched)
        StartSwitchedGame();
    else
        GameViews::SetViewByName("WorldView");
    // The scripts ask how the game began while its start is delivered: a
    // new game's set-up is for a new game alone.
    LuaEvent::Queue("onGameStart");
    LuaEvent::Emit();
    Cv::game->SetStartDelivered();

    m_hiddenWorldDrawn = false;
    m_pausedTerrainSettled.reset();
    m_clock.Reset(Cv::game->GetTimeAccelRate());
    m_death.Reset();
    m_clock.SetMaxCycles(Cv::config->Int("MaxPhysicsCyclesPerRender", 0));
    Cv::gameTickAlpha = 0;
    if (Cv::app && !m_switched)
        m_app->QueueLifecycle(Cv::app->mainMenu);
    m_switched = false;

    m_profileMs = std::clamp(Cv::config->Int("ProfileStartupMs", 0), 0, 10000);
    m_profileStart = std::chrono::steady_clock::now();
    profile = m_profileMs > 0;
}

int GameLoop::StepPhysics(float deltaTime) {
    Game* game = Cv::game;
    const float rate = game->GetTimeAccelRate();
    int steps = 0;
    if (rate > 0.0f) {
        m_pausedTerrainSettled.reset();
        steps = m_clock.Advance(deltaTime, rate, [game](float step) {
            const float next = game->TimeStep(step);
            BaseSphere::UpdateAllBaseSphereDerivatives(step);
            Sound::RecordStep();
            return next;
        });
        const Ship::FlightState state = game->GetPlayer()->GetFlightState();
        Cv::gameTickAlpha = state == Ship::FlightState::DOCKING || state == Ship::FlightState::UNDOCKING ||
                                    state == Ship::FlightState::DOCKED
                                ? 1.0
                                : m_clock.GetAlpha();
    } else {
        BaseSphere::UpdateAllBaseSphereDerivatives(0.0f);
        LogPausedTerrain();
    }
    return steps;
}

// Paused, the scene changes while the bodies' terrain is still being made
// (and the count of the planets drawn, which waits for their first patches):
// the log says when that starts and ends, so that views compared while paused
// (as the program's tests do) can wait until it holds.
void GameLoop::LogPausedTerrain() {
    const bool settled = GeoSphere::AllSettled();
    if (m_pausedTerrainSettled != settled)
        Log::Verbose("{}\n", settled ? "Paused with the terrain complete" : "Paused with terrain being made");
    m_pausedTerrainSettled = settled;
}

// The death view at once at 1x; the death screen after eight game seconds.
// The 1x is requested as well as set, every frame of the death: otherwise a
// pause or a high rate that was requested before the death comes back at the
// frame's end, and the game time would never reach the death screen.
void GameLoop::HandleDeath() {
    if (PlayerAlive())
        return;
    if (Cv::game->GetTimeAccel() != Game::TIMEACCEL_1X ||
        Cv::game->GetRequestedTimeAccel() != Game::TIMEACCEL_1X) {
        Cv::game->RequestTimeAccel(Game::TIMEACCEL_1X, true);
        Cv::game->SetTimeAccel(Game::TIMEACCEL_1X);
        m_clock.Drop();
    }
    switch (m_death.Next(Cv::game->GetTime())) {
    case DeathSteps::Step::ShowView:
        if (Cv::luaConsole)
            Cv::luaConsole->Close();
        GameViews::ShowDeathView();
        break;
    case DeathSteps::Step::ShowTombstone:
        next = RefCountedPtr<Application::Lifecycle>(new TombstoneLoop(m_app));
        endRequested = true;
        break;
    case DeathSteps::Step::Wait:
        break;
    }
}

void GameLoop::Update(float deltaTime) {
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<float, std::milli>;
    const auto frameStart = Clock::now();
    m_app->PollEvents();
    const int steps = StepPhysics(deltaTime);
    const auto physicsEnd = Clock::now();
    HandleDeath();

    Graphics::Renderer* renderer = m_app->GetRenderer();
    if (renderer)
        renderer->SetTransform(matrix4x4f::Identity);
    if (Space* space = Cv::game->GetSpace()) {
        for (Body* body : space->GetBodies())
            body->UpdateInterpTransform(Cv::gameTickAlpha);
        if (Frame* root = Frame::GetFrame(space->GetRootFrame()))
            root->UpdateInterpTransform(Cv::gameTickAlpha);
    }
    if (!m_hiddenWorldDrawn && !Ending()) {
        m_hiddenWorldDrawn = true;
        DrawHiddenWorldOnce(renderer);
    }
    if (View* view = Cv::currentView; view && !Ending()) {
        view->Update();
        view->Draw3D();
    }
    if (renderer)
        renderer->FlushCommandBuffers();
    const auto sceneEnd = Clock::now();
    DrawUi(deltaTime);
    m_frameTimes = {Ms(physicsEnd - frameStart).count(), Ms(sceneEnd - physicsEnd).count(),
                    Ms(Clock::now() - sceneEnd).count()};

    if (Cv::game->UpdateTimeAccel())
        m_clock.Drop();
    if (PlayerAlive() && SoundEnabled())
        GameAmbience::Update(*Cv::game);
    Cv::musicPlayer.Update();

    if (Cv::perfInfo) {
        Cv::perfInfo->Update(deltaTime, steps);
        Cv::perfInfo->SetUpdateTime(PerfInfo::UpdateTime, m_frameTimes.physicsMs);
        Cv::perfInfo->SetUpdateTime(PerfInfo::GuiTime, m_frameTimes.uiMs);
    }
    if (profile && Clock::now() - m_profileStart > std::chrono::milliseconds(m_profileMs))
        profile = false;
}

// A game that starts docked shows the station screen from its first frame,
// so the first flight frame would be the world's first draw: it would make
// the station's city and have the graphics driver build the shaders of all
// in view. The game's first frame draws the world view's scene once for
// that, and clears it again: nobody sees it. A planet's surface is drawn
// only once its first patches are made, some frames later, and bodies out
// of view not at all: the system's planets and stars draw their materials
// once too, under the scene's lights, and the stars their glows, so that
// neither the launch nor the first sight of a body (here or, with the same
// materials, in the next system) has the driver build their code; so do
// the streaks of hyperspace.
void GameLoop::DrawHiddenWorldOnce(Graphics::Renderer* renderer) {
    Game::Views* views = Cv::game->GetViews();
    if (!renderer || !views || !views->worldView || Cv::currentView == views->worldView.get())
        return;
    views->worldView->Update();
    views->worldView->Draw3D();
    BaseSphere::PrimeAllMaterials(renderer);
    if (Space* space = Cv::game->GetSpace()) {
        for (Body* body : space->GetBodies())
            if (body->IsType(OBJECT_STAR))
                static_cast<Star*>(body)->PrimeHalo(renderer);
        if (Background::Container* background = Background::ForSpace(space))
            background->GetStarfield().PrimeStreaks();
    }
    renderer->FlushCommandBuffers();
    renderer->ClearScreen(Color4ub(0, 0, 0, 255), true);
    Log::Verbose("World view drawn unseen behind the {}\n",
                 Cv::currentView ? Cv::currentView->GetName() : std::string());
}

void GameLoop::DrawUi(float deltaTime) {
    CvGui::Instance* gui = m_app->GetGui();
    if (!gui || Ending()) {
        m_app->DispatchEvents();
        return;
    }
    gui->NewFrame();
    if (Input::Manager* input = m_app->GetInput(); input && input->mouseCaptured)
        ImGui::SetMouseCursor(ImGuiMouseCursor_None);
    if (Cv::game && PlayerAlive()) {
        if (Cv::luaConsole && Cv::luaConsole->IsActive()) {
            Cv::luaConsole->Draw();
        } else {
            if (Cv::currentView)
                Cv::currentView->DrawCvGui();
            CvGui::EmitEvents();
            CvGui::RunHandler(deltaTime, "game");
        }
    }
    if (Cv::showDebugInfo && Cv::perfInfo) {
        gui->UseDefaultStyle();
        Cv::perfInfo->Draw(m_app->GetRenderer());
        gui->RestoreStyle();
    }
    m_app->DispatchEvents();
    m_app->GetRenderer()->ClearDepthBuffer();
    gui->Render();
}

void GameLoop::SwitchTo(std::string name, nlohmann::json document) {
    m_switch.Ask(std::move(name), std::move(document), *Cv::game,
                 Cv::currentView ? Cv::currentView->GetName() : std::string());
    endRequested = true;
}

void GameLoop::StartSwitchedGame() {
    const std::optional<GameSwitch::Play>& resumed = m_switch.GetResumed();
    if (!resumed || !GameViews::SetViewByName(resumed->view))
        GameViews::SetViewByName("WorldView");
    if (resumed) {
        Cv::game->RequestTimeAccel(resumed->requested);
        Cv::game->SetTimeAccel(resumed->applied);
    }
    // Before "onGameStart": the scripts know the game is the one kept.
    if (const std::optional<GameSwitch::Refusal>& refusal = m_switch.GetRefusal())
        LuaEvent::Queue("onGameLoadRefused", refusal->name, refusal->text);
    m_switch.Clear();
}

void GameLoop::End() {
    Log::InfoPrintf("GameLoop::End()\n");
    // A switch asked for as the program ends is dropped with the game.
    const bool switching = m_switch.Asked() && m_app->running && !Ending();
    CvGui::EmitEvents();
    Cv::SetView(nullptr);
    if (Input::Manager* input = m_app->GetInput())
        input->SetCapturingMouse(false);
    LuaEvent::Queue("onAutoSaveBeforeGameEnds");
    LuaEvent::Emit();
    LuaEvent::Queue("onGameEnd");
    LuaEvent::Emit();
    // An end the scripts ask for now is asked of this game, which is ending
    // already: the next game must not take it as its own.
    if (Cv::app)
        std::erase(Cv::app->requests, int(Cv::AppRequest::EndGame));
    if (Cv::luaTimer)
        Cv::luaTimer->RemoveAll();
    if (Lua::manager)
        Lua::manager->CollectGarbage();
    // The ambient loops stop with every other sound but the music.
    Sound::StopAllEventsExceptMusic();
    m_docked.disconnect();
    m_undocked.disconnect();
    m_landed.disconnect();
    m_camType.disconnect();
    delete Cv::game;
    Cv::game = nullptr;
    Cv::player = nullptr;
    if (!switching) {
        m_switch.Clear();
        return;
    }
    if (m_switch.Build()) {
        // The game built starts right after this end; the main menu still
        // waits behind it.
        next = RefCountedPtr<Application::Lifecycle>(this);
        m_switched = true;
        return;
    }
    // No game to go on with: the main menu tells of the refusal.
    if (const std::optional<GameSwitch::Refusal>& refusal = m_switch.GetRefusal())
        LuaEvent::Queue("onGameLoadRefused", refusal->name, refusal->text);
    m_switch.Clear();
}

void TombstoneLoop::Start() {
    Graphics::Renderer* renderer = m_app->GetRenderer();
    m_tombstone.reset();
    if (renderer)
        m_tombstone = GameViews::MakeTombstone(renderer->GetWindowWidth(), renderer->GetWindowHeight());
}

void TombstoneLoop::Update(float deltaTime) {
    m_app->HandleEvents();
    if (m_tombstone)
        m_tombstone->Draw(float(m_elapsed));
    m_elapsed += deltaTime;
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const bool skip = (buttons & (SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_RIGHT))) ||
                      (keys && keys[SDL_SCANCODE_SPACE]);
    if (m_elapsed > 8.0 || (m_elapsed > 2.0 && skip)) {
        endRequested = true;
        Cv::musicPlayer.Stop();
        Sound::StopAllEvents();
    }
}

namespace Cv {

bool SwitchGame(const std::string& name, nlohmann::json document) {
    if (!app || !game || !(app->GetCurrentLifecycle() == app->gameLoop))
        return false;
    app->gameLoop->SwitchTo(name, std::move(document));
    return true;
}

void StartGame(Game* game) {
    Cv::game = game;
    if (!app)
        return;
    if (const auto& current = app->GetCurrentLifecycle())
        current->endRequested = true;
    app->QueueLifecycle(app->gameLoop);
}

} // namespace Cv
