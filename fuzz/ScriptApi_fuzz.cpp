// libFuzzer target for the functions scripts reach: the program runs in
// this process as a player runs it, with a game at the Sun, and every input
// is a list of calls a mod makes (ScriptApiCalls.h says how it reads) of the
// functions a mod reaches, with arguments of every kind, each in a protected
// call from the mod's code: in the game's state, or (as the first byte's
// bits 2 to 4 ask: 6, 7) in the states of the galaxy's faction and custom
// system definition scripts, which mods add to, as while the galaxy loads.
// A call may fail with a Lua error; a crash, a sanitizer's report, a fatal
// error or a hang is a finding. Runs under xvfb-run from the repository's
// root (fuzz/run-scriptapi).
#include "ScriptApiCalls.h"
#include "ScriptApiProgram.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/FactionRegistry.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "lua/LuaManager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A definition scripts' state with the registry its scripts add to, one of
// the fuzz target's own over the game's galaxy.
template <typename Registry>
struct DefinitionState {
    explicit DefinitionState(Registry*& loading)
        : registry(GalaxyGenerator::GetGalaxy().Get(), "none"), loading(loading) {
        lua_State* L = Registry::CreateLuaState();
        state = L;
        calls = std::make_unique<ScriptApiCalls>(L, false);
    }
    ~DefinitionState() {
        calls.reset();
        lua_close(state);
    }
    void Run(const uint8_t* data, size_t size) {
        loading = &registry;
        calls->Run(data, size);
        loading = nullptr;
    }
    Registry registry;
    Registry*& loading;
    lua_State* state;
    std::unique_ptr<ScriptApiCalls> calls;
};

struct Targets {
    ScriptApiCalls game{Lua::manager->GetLuaState(), true};
    DefinitionState<FactionRegistry> factions{FactionRegistry::s_loadingRegistry};
    DefinitionState<CustomSystemRegistry> systems{CustomSystemRegistry::s_loadingCustomRegistry};
};

std::unique_ptr<Targets>& TheTargets() {
    static std::unique_ptr<Targets> targets;
    return targets;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScriptApiProgram::Start();
    TheTargets() = std::make_unique<Targets>();
    if (std::getenv("CORVANE_FUZZ_LIST"))
        for (const ScriptApiCalls* calls :
             {&TheTargets()->game, TheTargets()->factions.calls.get(), TheTargets()->systems.calls.get()})
            for (const std::string& name : calls->FunctionNames())
                std::fprintf(stderr, "scriptapi function: %s\n", name.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Targets& targets = *TheTargets();
    switch (size > 0 ? (data[0] >> 2) & 7 : 0) {
    case 6:
        targets.factions.Run(data, size);
        break;
    case 7:
        targets.systems.Run(data, size);
        break;
    default:
        targets.game.Run(data, size);
        break;
    }
    return 0;
}

// The test flavour's replay (FuzzReplay.cpp) ends the program in order, which
// also runs the finalisers of every value the calls left.
extern "C" void FuzzReplayEnd() {
    TheTargets().reset();
    ScriptApiProgram::Stop();
}
