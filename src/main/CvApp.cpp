#include "main/CvApp.h"

#include "game/views/Background.h"
#include "game/views/Cutscene.h"
#include "game/views/GameInputBindings.h"

#include "app/AppRequests.h"
#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "app/ModLoader.h"
#include "app/VersionReport.h"
#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/Lang.h"
#include "core/Log.h"
#include "core/OS.h"
#include "core/Random.h"
#include "core/TaskGraph.h"
#include "galaxy/Economy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/GalaxyObjectCache.h"
#include "game/Game.h"
#include "game/SaveGameExceptions.h"
#include "game/SaveGameManager.h"
#include "graphics/opengl/RendererOGL.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaMemoryLimit.h"
#include "main/GameLoop.h"
#include "main/MainMenu.h"
#include "main/PerfInfo.h"
#include "main/ProgramStartup.h"
#include "main/Shortcuts.h"
#include "main/StartupScreen.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/ModelCache.h"
#include "scenegraph/NavLights.h"
#include "scenegraph/Shields.h"
#include "scenegraph/Thruster.h"
#include "ship/TransferPlanner.h"
#include "sound/Sound.h"
#include "terrain/BaseSphere.h"
#include "terrain/CityOnPlanet.h"
#include "terrain/GasGiantJobs.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"
#include "ui/LuaConsole.h"
#include "ui/face/FaceParts.h"
#include "world/Beam.h"
#include "world/HyperspaceCloud.h"
#include "world/Projectile.h"
#include "world/Sfx.h"
#include "world/WorldGame.h"

#include <ctime>

namespace Cv {

App* app = nullptr;
LuaConsole* luaConsole = nullptr;

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

App::App(bool headless) : GuiApplication("Corvane"), m_headless(headless) {
    startupScreen = RefCountedPtr<StartupScreen>(new StartupScreen());
    mainMenu = RefCountedPtr<MainMenu>(new MainMenu(this, std::chrono::steady_clock::now()));
    gameLoop = RefCountedPtr<GameLoop>(new GameLoop(this));
}

App::~App() = default;

void App::SetStartPath(const SystemPath& path) {
    mainMenu->SetStartPath(path);
}

JobSet* App::GetAsyncStartupJobs() {
    return startupScreen->GetLoaderJobs();
}

bool App::OnStartup() {
    const auto start = std::chrono::steady_clock::now();
    SetupProfiler(config);

    Log::GetLog().SetLogFile("output.txt");
    if (config->Int("LogVerbose", 0) != 0)
        Log::GetLog().fileLevel = Log::Severity::Verbose;
    for (const std::string& refusal : config->Refusals())
        Log::Warning("{}", refusal);

    if (const char* platform = SDL_GetPlatform(); platform && *platform)
        Log::InfoPrintf("ver %s on: %s\n\n", VersionText, platform);
    else
        Log::InfoPrintf("ver %s but could not detect platform name.\n\n", VersionText);
    Log::InfoPrintf("%s\n", OS::GetHardwareInfo());

    // The save-game folder comes with the game.
    try {
        SaveGameManager::Init();
    } catch (const CouldNotOpenFileException&) {
        // The game runs on; where the player saves or loads, the game says the same.
        Log::Warning("Games can't be saved or loaded: {}", SaveGameManager::FolderProblem());
    }
    ProgramStartup::ConnectLibraries(GetTaskGraph(),
                                     [](AppRequest request) { app->requests.push_back(int(request)); });
    ModLoader::Init();
    ModLoader::LoadMods(*config);

    Lang::MakeCore(Lang::GetResource("core", config->String("Lang", "")));

    SetAmountOfBackgroundStars(config->Float("AmountOfBackgroundStars", 0.0f));
    SetStarFieldStarSizeFactor(config->Float("StarFieldStarSizeFactor", 0.0f));
    detail.planets = config->Int("DetailPlanets", 0);
    detail.cities = config->Int("DetailCities", 0);

    // Headless runs (the galaxy dump) draw nothing: no window, input or UI.
    if (!m_headless) {
        Graphics::RendererOGL::RegisterRenderer();
        renderer = StartVideo(config, false, config->Int("DebugWindowResize", 0) != 0);
    }

    rng.seed(uint32_t(std::time(nullptr)));

    if (!m_headless) {
        Input::Manager* input = StartInput(config, renderer->GetSDLWindow());
        m_keyPress = sigc::connection(input->onKeyPress.connect(sigc::ptr_fun(&HandleKeyPress)));
        GameInputBindings::Register(input);
        gui = StartCvGui();
    }

    displayNavTunnel = config->Int("DisplayNavTunnel", 0) != 0;
    displaySpeedLines = config->Int("SpeedLines", 0) != 0;
    displayHudTrails = config->Int("HudTrails", 0) != 0;

    if (renderer)
        CheckGPUJobs();
    EnumStrings::Init();
    // Read-only once the workers run: star-system generation reads it there.
    Economy::Init();

    StartWorkerThreads();

    QueueLifecycle(startupScreen);
    if (!m_headless)
        QueueLifecycle(mainMenu);

    Log::InfoPrintf("\n\nEngine startup took %.2fms\n", MillisecondsSince(start));
    return true;
}

void App::StartWorkerThreads() {
    const auto start = std::chrono::steady_clock::now();
    OS::KeepFreedHeapMemory();
    // A setting of 0 (or a negative one) means one worker per processor
    // beside the main thread.
    const int setting = config->Int("WorkerThreads", 0);
    const unsigned wanted = TaskGraph::WorkerCountFor(setting, OS::GetNumCores());
    if (setting > int(wanted))
        Log::Warning("WorkerThreads {} is more than the program uses: starting {}", setting, wanted);
    // A system short of threads gives fewer workers, not an end; the jobs
    // need one at least.
    const unsigned n = GetTaskGraph()->SetWorkerThreads(wanted);
    if (n == 0)
        Log::Fatal("Could not start any worker thread");
    GalaxyCacheJobs::SetQueue(GetAsyncJobQueue());
    Log::InfoPrintf("started %d worker threads in %.2fms\n", int(n), MillisecondsSince(start));
}

void App::CheckGPUJobs() {
    if (config->Int("EnableGPUJobs", 0) == 0)
        return;
    if (GasGiantJobs::GenFaceQuad::ProgramBuilds(renderer, 8))
        return;
    if (GasGiantJobs::GenFaceQuad::ProgramBuilds(renderer, 5)) {
        config->SetInt("AMD_MESA_HACKS", 1);
        return;
    }
    Log::Warning("EnableGPUJobs is DISABLED: shader compilation produced errors. Check output.txt and "
                 "opengl.txt.\n");
    config->SetInt("EnableGPUJobs", 0);
    config->Save();
}

void App::OnShutdown() {
    Log::InfoPrintf("Cv shutting down.\n");
    // A game whose loop never ran (the program was asked to end while it
    // started) goes here, with its frames and bodies, while everything it
    // uses still exists; a game that ran went at the loop's end.
    delete Cv::game;
    delete intro;
    intro = nullptr;
    // The background's textures go while the renderer exists.
    Background::ReleaseSpaceBackground();
    Background::UniverseBox::ReleaseDefault();
    delete perfInfo;
    perfInfo = nullptr;
    Projectile::FreeModel();
    Beam::FreeModel();
    HyperspaceCloud::FreeGraphics();
    // The workers stop first: their jobs write into objects torn down below.
    // Jobs still queued are cancelled.
    GalaxyCacheJobs::SetQueue(nullptr);
    StopWorkers();
    FaceParts::Uninit();

    // The console leaves the log's listeners before the Lua state goes.
    delete luaConsole;
    luaConsole = nullptr;
    SceneGraph::NavLights::Uninit();
    Shields::Uninit();
    Sfx::Uninit();
    Sound::Uninit();
    CityOnPlanet::Uninit();
    BaseSphere::Uninit();
    if (Lua::manager)
        CvGui::Lua::Uninit();
    ShutdownCvGui();
    gui = nullptr;
    if (Lua::manager) {
        if (LuaEvent::GetEventQueue().IsValid())
            Lua::UninitModules();
        Lua::Uninit();
    }
    if (modelCache) {
        modelCache->Flush();
        delete modelCache;
        modelCache = nullptr;
    }
    GalaxyGenerator::Uninit();
    ProgramStartup::DisconnectLibraries();
    ModLoader::Uninit();
    // The meshes all thrusters share belong to the renderer that goes next.
    SceneGraph::Thruster::ReleaseSharedMeshes();
    ShutdownVideo();
    renderer = nullptr;
    m_keyPress.Disconnect();
    ShutdownInput();
    delete planner;
    planner = nullptr;
}

void App::PreUpdate() {
    frameTime = deltaTime;
    elapsedTime = totalTime;
}

void App::PostUpdate() {
    HandleRequests();
}

void App::HandleRequests() {
    for (const int request : requests) {
        switch (AppRequest(request)) {
        case AppRequest::Quit:
            if (GetCurrentLifecycle())
                GetCurrentLifecycle()->endRequested = true;
            running = false;
            break;
        case AppRequest::EndGame:
            if (game)
                gameLoop->endRequested = true;
            break;
        case AppRequest::DetailChange:
            // Every sphere rebuilds for the new detail; without a game there
            // are none.
            if (World::CurrentSpace())
                BaseSphere::OnChangeDetailLevel(renderer);
            break;
        default:
            Log::InfoPrintf("Cv::HandleRequests, unhandled request type %d processed.\n", request);
        }
    }
    requests.clear();
}

void App::OnFocusChange(bool gained) {
    LuaRef queue = CvGui::GetEventQueue();
    if (queue.IsValid())
        LuaEvent::Queue(queue, gained ? LuaEvent::EventName<>("onFocusGained")
                                      : LuaEvent::EventName<>("onFocusLost"));
}

void Init(const std::map<std::string, std::string>& overrides, bool headless) {
    // Nothing works without the data, and the settings live in the user folder.
    FileSystem::RequireDataDir();
    FileSystem::MakeUserDir();
    config = new GameConfig(overrides);
    // Within its bounds, checked as the settings were read.
    LuaMemoryLimit::SetLimit(size_t(config->Int("ScriptMemoryLimitMB", 0)) * 1024 * 1024);
    app = new App(headless);
    app->Startup();
}

void Uninit() {
    app->Shutdown();
    SDL_Quit();
    delete app;
    app = nullptr;
    delete config;
    config = nullptr;
}

} // namespace Cv
