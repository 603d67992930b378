// libFuzzer target for saved games: the bytes of a save file (gzip, CBOR or
// JSON text, all of which the loader takes) go through
// SaveGameManager::LoadGame. Any input must be refused with
// SavedGameCorruptException or SavedGameWrongVersionException, or give a
// game, with its views, that runs a few physics steps and then saves (unless
// the writer refuses its state) and loads again from that save: never a
// crash, a leak, a fatal error or a hang. The list of saves' reading of a
// few fields must refuse exactly the inputs the loader's reading of the
// document refuses, and judge them as it does: a save the list shows as not
// compatible is never loaded.
//
// With CORVANE_FUZZ_SEEDS naming a folder, it first writes real saves of new
// games there (at the Sun and docked at Tharsis), each in the three
// encodings. Opens a hidden GL window for the ships' models, so it runs
// under xvfb-run (fuzz/run-saveload), in the repository's root.
#include "../tests/support/TestGLWindow.h"
#include "../tests/support/TestGameBindings.h"
#include "../tests/support/TestViewsFrontEnd.h"
#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/Compression.h"
#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SavedGameExceptions.h"
#include "core/SyncJobQueue.h"
#include "galaxy/Economy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/GalaxyObjectCache.h"
#include "game/Game.h"
#include "game/SaveGameExceptions.h"
#include "game/SaveGameManager.h"
#include "game/SaveSummary.h"
#include "game/views/GameInputBindings.h"
#include "game/views/GameViews.h"
#include "graphics/Graphics.h"
#include "graphics/TextureBuilder.h"
#include "graphics/opengl/GLStartup.h"
#include "graphics/opengl/RendererOGL.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaSerializer.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/ModelCache.h"
#include "ship/Player.h"
#include "ship/ShipBodies.h"
#include "ship/ShipType.h"
#include "ship/SpaceStation.h"
#include "terrain/Planet.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// The window, renderer, data and settings of the whole run.
void StartEngine() {
    // A fatal error ends the program at once: as an abort the fuzzer keeps
    // the input that caused it.
    Log::SetFatalHandler([](const std::string&) { std::abort(); });
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    if (!OpenTestGLWindow(64, 64, window, context).empty())
        std::abort();
    EnumStrings::Init();
    FileSystem::Init();
    SaveGameManager::Init();
    Graphics::TextureBuilder::Init();
    Graphics::Renderer::Settings settings;
    settings.width = 64;
    settings.height = 64;
    Cv::renderer = new Graphics::RendererOGL(window, settings, nullptr);
    Graphics::OGL::InitGLFunctions(false, true);
    Graphics::OGL::SetFixedGLState();
    Cv::config = new GameConfig();
    Cv::input = new Input::Manager(Cv::config, window);
    GameInputBindings::Register(Cv::input);
    Cv::amountOfBackgroundStars = 0.01f;
    Economy::Init();
    ShipBodies::Init();
    // Its registries are static maps whose pools would be lost, not freed,
    // when the maps go at exit.
    std::atexit(ShipBodies::Uninit);
    static SyncJobQueue galaxyJobs;
    GalaxyCacheJobs::SetQueue(&galaxyJobs);
    GalaxyGenerator::Init("legacy", -1);
    Cv::modelCache = new ModelCache(Cv::renderer);
    ShipType::Init();
    SpaceStation::Init();
    Game::RegisterServices();
    // The views a loaded game makes, as the game's tests make them.
    static TestViewsFrontEnd viewsFrontEnd;
}

// A fresh script state for one load, with the classes the game's events
// and saved references carry; gone again with the object.
class ScriptState {
public:
    ScriptState() {
        Lua::Init(nullptr, TestGameBindings::None());
        LuaEvent::Init();
        m_serializer = std::make_unique<LuaSerializer>();
        Cv::luaSerializer = m_serializer.get();
        LuaSerializer::Register();
        LuaObject<Body>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
        LuaObject<Ship>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<SpaceStation>::CreateClassWithPromotion(nullptr, nullptr);
    }
    ~ScriptState() {
        delete Cv::game;
        Cv::game = nullptr;
        Cv::player = nullptr;
        LuaEvent::Uninit();
        Cv::luaSerializer = nullptr;
        m_serializer.reset();
        Lua::Uninit();
    }
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

private:
    std::unique_ptr<LuaSerializer> m_serializer;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

// The save of a new game at the path, after a few steps, in the three
// encodings the loader reads; and as CBOR with the summaries and holds that
// list and load once judged apart or loaded though no play makes them.
void WriteSeeds(const std::string& folder, const char* name, const SystemPath& path) {
    const ScriptState scripts;
    new Game(path, 0.0, "courier");
    for (int i = 0; i < 10; ++i)
        Cv::game->TimeStep(1.0f / 60.0f);
    SaveGameManager::SaveGame("fuzz-seed", Cv::game);
    const nlohmann::json document = SaveGameManager::LoadGameToJson("fuzz-seed");
    const std::vector<uint8_t> cbor = nlohmann::json::to_cbor(document);
    const std::string bytes(cbor.begin(), cbor.end());
    WriteFile(folder + "/" + name + ".cbor", bytes);
    WriteFile(folder + "/" + name + ".gz", gzip::CompressGZip(bytes, std::string(name) + ".json"));
    WriteFile(folder + "/" + name + ".json", document.dump());
    const auto edited = [&](const char* what, const std::function<void(nlohmann::json&)>& edit) {
        nlohmann::json copy = document;
        edit(copy);
        const std::vector<uint8_t> bytes = nlohmann::json::to_cbor(copy);
        WriteFile(folder + "/" + name + "-" + what + ".cbor", std::string(bytes.begin(), bytes.end()));
    };
    edited("unknown-ship", [](nlohmann::json& d) { d["game_info"]["ship"] = "no_such_ship"; });
    edited("system-number", [](nlohmann::json& d) { d["game_info"]["system"] = 7; });
    const size_t player = document["player"].get<size_t>() - 1;
    edited("hold-over", [player](nlohmann::json& d) {
        d["space"]["bodies"][player]["body"]["properties"]["usedCargo"] = {"num", 1000};
    });
    edited("hold-negative", [player](nlohmann::json& d) {
        d["space"]["bodies"][player]["body"]["properties"]["usedCargo"] = {"num", -100};
    });
}

// Loads the save of that name, freeing its document in place; null when it
// was refused as damaged.
Game* Load(const std::string& name) {
    try {
        return SaveGameManager::LoadGame(name, [](Job* job) {
            job->OnRun();
            delete job;
        });
    } catch (const SavedGameCorruptException&) {
    } catch (const SavedGameWrongVersionException&) {
    }
    return nullptr;
}

// The list of saves reads a few fields of a save without its whole
// document: it must take exactly the files the loader takes, and judge the
// fields it reads as they judge the whole document. Answers whether the list
// shows the save as compatible.
bool CheckParts(const std::string& name) {
    static const nlohmann::json pattern = [] {
        nlohmann::json parts = SaveSummary::Parts();
        parts["space"] = {{"bodies", nlohmann::json::array({{{"body", {{"label", true}}}}})}};
        return parts;
    }();
    const nlohmann::json whole = SaveGameManager::LoadGameToJson(name);
    const nlohmann::json parts = SaveGameManager::LoadGameParts(name, pattern);
    if (whole.is_null() != parts.is_null())
        std::abort();
    const bool listed = SaveSummary::Compatible(parts);
    if (listed != SaveSummary::Compatible(whole))
        std::abort();
    return listed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartEngine();
    if (const char* seeds = std::getenv("CORVANE_FUZZ_SEEDS")) {
        WriteSeeds(seeds, "sun", SystemPath(0, 0, 0, 0, 0));
        WriteSeeds(seeds, "tharsis", SystemPath(0, 0, 0, 0, 18));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = SaveGameManager::GetSaveDirectory();
    WriteFile(folder + "/fuzz", std::string(reinterpret_cast<const char*>(data), size));
    const bool listed = CheckParts("fuzz");
    const ScriptState scripts;
    Game* game = Load("fuzz");
    if (!game)
        return 0;
    // A save the list shows as not compatible is one its load refuses.
    if (!listed)
        std::abort();
    for (int i = 0; i < 3; ++i)
        game->TimeStep(1.0f / 60.0f);
    try {
        SaveGameManager::SaveGame("fuzz-again", game);
    } catch (const CannotSaveCurrentGameState&) {
        return 0;
    } catch (const SavedGameUnloadableException&) {
        // Steps took the game where no load follows (its clock past the
        // calendar, a body moving by no number): not saved, rightly.
        return 0;
    }
    delete game;
    Cv::game = nullptr;
    Cv::player = nullptr;
    // What the game itself saved must load.
    if (!Load("fuzz-again"))
        std::abort();
    return 0;
}
