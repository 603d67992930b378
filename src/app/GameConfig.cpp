#include "app/GameConfig.h"

#include "core/FileSystem.h"
#include "core/OS.h"

GameConfig::GameConfig(const OverrideMap& overrides)
    : GameConfig(FileSystem::userFiles, "config.ini", overrides) {}

GameConfig::GameConfig(FileSystem::FileSourceFS& source, const std::string& path,
                       const OverrideMap& overrides) {
    // Defaults go straight into the unnamed section: storing them is no change
    // that needs saving.
    KeyMap& map = Section("");
    const std::pair<const char*, std::string> defaults[] = {
        {"Lang", OS::GetSystemLanguage()},
        {"AMD_MESA_HACKS", "0"},
        {"DisableSound", "0"},
        {"StartFullscreen", "0"},
        {"ScrWidth", "1280"},
        {"ScrHeight", "720"},
        {"UIScaleFactor", "1"},
        {"DetailCities", "1"},
        {"DetailPlanets", "1"},
        {"SfxVolume", "0.8"},
        {"EnableJoystick", "1"},
        {"InvertMouseY", "0"},
        {"FOVVertical", "65"},
        {"DisplayNavTunnel", "0"},
        {"CompactRadar", "1"},
        {"ConfirmQuit", "1"},
        {"MasterVolume", "0.8"},
        {"MusicVolume", "0.8"},
        {"MasterMuted", "0"},
        {"SfxMuted", "0"},
        {"MusicMuted", "0"},
        {"SectorViewXRotation", "-10.0"},
        {"SectorViewZRotation", "0"},
        {"SectorViewZoom", "2.0"},
        {"MaxPhysicsCyclesPerRender", "4"},
        {"AntiAliasingMode", "2"},
        {"JoystickDeadzone", "0.2"},
        {"DefaultLowThrustPower", "0.25"},
        {"VSync", "1"},
        {"UseTextureCompression", "1"},
        {"WorkerThreads", "0"},
        {"SpeedLines", "0"},
        {"EnableCockpit", "0"},
        {"HudTrails", "0"},
        {"EnableServerAgent", "0"},
        {"AmountOfBackgroundStars", "0.25"},
        {"StarFieldStarSizeFactor", "0.7"},
        {"UseAnisotropicFiltering", "0"},
        {"RendererName", "Opengl 3.x"},
        {"EnableGLDebug", "0"},
        {"EnableGPUJobs", "1"},
        {"GL3ForwardCompatible", "1"},
        // A fresh installation writes Verbose lines to the log file.
        {"LogVerbose", "1"},
        {"ProfileSlowFrames", "0"},
        {"ProfilerZoneOutput", "0"},
        {"CameraSmoothing", "0"},
        {"AimingSensitivity", "1.0"},
        // What all scripts together may hold, in MB.
        {"ScriptMemoryLimitMB", "1024"},
    };
    for (const auto& [key, value] : defaults)
        map[key] = value;

    Read(source, path);
    for (const auto& [key, value] : overrides)
        SetOverride("", key, value);
}
