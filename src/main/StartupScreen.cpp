#include "main/StartupScreen.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "galaxy/GalaxyGenerator.h"
#include "game/Game.h"
#include "graphics/Graphics.h"
#include "lua/LuaManager.h"
#include "main/CvApp.h"
#include "main/GuiApplication.h"
#include "main/PerfInfo.h"
#include "main/ProgramStartup.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/ModelCache.h"
#include "scenegraph/NavLights.h"
#include "scenegraph/Shields.h"
#include "ship/ShipType.h"
#include "ship/SpaceStation.h"
#include "ship/TransferPlanner.h"
#include "sound/MusicPlayer.h"
#include "sound/Recording.h"
#include "sound/Sound.h"
#include "terrain/BaseSphere.h"
#include "terrain/CityOnPlanet.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"
#include "ui/LuaConsole.h"
#include "ui/face/FaceParts.h"
#include "world/Sfx.h"

#include <imgui.h>

#include <stdexcept>

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void InitGalaxyGenerator() {
    if (Cv::config->HasEntry("", "GalaxyGenerator"))
        GalaxyGenerator::Init(Cv::config->String("GalaxyGenerator", ""),
                              Cv::config->Int("GalaxyGeneratorVersion", -1));
    else
        GalaxyGenerator::Init("legacy", -1);
}

// The file of the user folder named by "SoundRecordFile" (a plain name, as
// the settings checked), opened for writing; null after a warning when it
// is a link leading out of the user folder.
FILE* OpenRecordFile(const std::string& name) {
    try {
        return FileSystem::userFiles.OpenWriteStream(name);
    } catch (const std::invalid_argument&) {
        Log::Warning("setting SoundRecordFile: '{}' leads out of the user folder; nothing is recorded", name);
        return nullptr;
    }
}

// Opens the audio device, or the file named by "SoundRecordFile" that
// records the sound in step with the game instead, queues the loading of
// every sound on the loader jobs, and applies the sound settings. Nothing in
// the galaxy dump or with "DisableSound" set.
void InitSound(Cv::App* app) {
    if (!app || app->IsHeadless() || Cv::config->Int("DisableSound", 0) != 0)
        return;
    const std::string recordFile = Cv::config->String("SoundRecordFile", "");
    Sound::Init(recordFile.empty(), app->GetAsyncStartupJobs());
    if (!recordFile.empty())
        Sound::StartRecording(OpenRecordFile(recordFile), recordFile);
    // Volumes that are not numbers or are negative are refused: the
    // defaults stay.
    Sound::SetMasterVolume(Cv::config->Float("MasterVolume", 0.0f));
    Sound::SetSfxVolume(Cv::config->Float("SfxVolume", 0.0f));
    Cv::musicPlayer.SetVolume(Cv::config->Float("MusicVolume", 0.0f));
    Sound::SetPaused(false);
    if (Cv::config->Int("MasterMuted", 0) != 0)
        Sound::SetPaused(true);
    if (Cv::config->Int("SfxMuted", 0) != 0)
        Sound::SetSfxVolume(0.0f);
    if (Cv::config->Int("MusicMuted", 0) != 0)
        Cv::musicPlayer.SetEnabled(false);
}

} // namespace

StartupScreen::~StartupScreen() = default;

void StartupScreen::AddStep(const std::string& name, std::function<void()> step) {
    m_steps.push_back({std::move(step), name});
}

void StartupScreen::Start() {
    m_loaderJobs = std::make_unique<JobSet>(application->GetAsyncJobQueue());
    Log::InfoPrintf("StartupScreen::Start()\n");
    m_loadStart = Clock::now();
    // Ship definitions exist before any script, ship or missile.
    Log::InfoPrintf("ShipType::Init()\n");
    ShipType::Init();
    Log::InfoPrintf("Lua::Init()\n");
    Lua::Init(application->GetAsyncJobQueue(), ProgramStartup::ScriptBindings());
    CvGui::Lua::Init(ProgramStartup::UiGameServices());
    CvGui::LoadThemeFromDisk("default");
    // The loading screen's first frame, never shown.
    if (CvGui::Instance* gui = Gui()) {
        CvGui::LoadTheme(&ImGui::GetStyle(), "default");
        gui->NewFrame();
        CvGui::RunHandler(0.01, "init");
        gui->EndFrame();
    }
    m_steps.clear();
    m_stepIndex = 0;
    AddStandardSteps();
}

// The loading steps in their fixed order; the subsystems that are not part of
// the program yet (terrain, cities) add theirs in their places.
void StartupScreen::AddStandardSteps() {
    AddStep("Sound::Init", [this] { InitSound(dynamic_cast<Cv::App*>(application)); });
    AddStep("Lua::InitModules()", [] { Lua::InitModules(); });
    AddStep("GalaxyGenerator::Init()", [] { InitGalaxyGenerator(); });
    AddStep("FaceParts::Init()", [this] {
        auto* app = dynamic_cast<Cv::App*>(application);
        FaceParts::Init(app ? app->GetAsyncStartupJobs() : nullptr);
    });
    AddStep("new ModelCache", [] {
        delete Cv::modelCache;
        Cv::modelCache = new ModelCache(Cv::renderer);
    });
    AddStep("Shields::Init", [] {
        if (Cv::renderer)
            Shields::Init(Cv::renderer);
    });
    AddStep("BaseSphere::Init", [this] {
        BaseSphere::Init(Cv::renderer, application->GetAsyncJobQueue(), application->GetSyncJobQueue());
    });
    AddStep("CityOnPlanet::Init", [] { CityOnPlanet::Init(); });
    AddStep("SpaceStation::Init", [] { SpaceStation::Init(); });
    AddStep("NavLights::Init", [] {
        if (Cv::renderer)
            SceneGraph::NavLights::Init(Cv::renderer);
    });
    AddStep("Sfx::Init", [] {
        if (Cv::renderer)
            Sfx::Init(Cv::renderer);
    });
    AddStep("PostLoad", [] {
        delete Cv::planner;
        Cv::planner = new TransferPlanner();
        delete Cv::luaConsole;
        Cv::luaConsole = nullptr;
        if (Cv::input) {
            Cv::luaConsole = new LuaConsole(Cv::input, [] { return Cv::game != nullptr; });
            Cv::luaConsole->SetupBindings();
        }
        delete Cv::perfInfo;
        Cv::perfInfo = new PerfInfo();
    });
}

void StartupScreen::FinishStep(float percent) {
    Log::InfoPrintf("Loading [%02.f%%]: %s took %.2fms\n", percent, m_steps[m_stepIndex].name,
                    MillisecondsSince(m_stepStart));
    ++m_stepIndex;
}

void StartupScreen::Update(float) {
    if (m_stepIndex < m_steps.size()) {
        const float percent = Progress() * 100.0f;
        Log::InfoPrintf("Loading [%02.f%%]: %s started\n", percent, m_steps[m_stepIndex].name);
        m_stepStart = Clock::now();
        m_steps[m_stepIndex].run();
        FinishStep(percent);
    }
    if (m_stepIndex >= m_steps.size() && m_loaderJobs->IsEmpty()) {
        endRequested = true;
        return;
    }
    if (CvGui::Instance* gui = Gui()) {
        gui->NewFrame();
        CvGui::EmitEvents();
        CvGui::RunHandler(Progress(), "init");
        gui->Render();
    }
}

CvGui::Instance* StartupScreen::Gui() const {
    auto* app = dynamic_cast<GuiApplication*>(application);
    return app ? app->GetGui() : nullptr;
}

void StartupScreen::End() {
    Log::InfoPrintf("\n\nCorvane loading took %.2fms\n", MillisecondsSince(m_loadStart));
}
