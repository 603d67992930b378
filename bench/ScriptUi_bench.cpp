// Costs of the script bindings of this change seen from a script: each loop
// runs 1000 calls, so the figures are per call. The UI calls run inside one
// ImGui window of a real frame (no renderer: ImGui's own draw lists).

#include <memory>
#include <stdexcept>
#include <string>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "../tests/support/TestGameBindings.h"
#include "app/InputManager.h"
#include "bindings/LuaFormat.h"
#include "bindings/LuaInput.h"
#include "bindings/gameui/GameUiServices.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "lua/LuaManager.h"
#include "ui/CvGuiLua.h"
#include "ui/ImGuiStyleStack.h"

namespace {

// Times Lua snippets inside a live ImGui frame. Each benchmark hands RunLoop a snippet; Runtime
// sets up an input manager, Lua and an ImGui context, then compiles the snippet into the global
// Lua function loop, which RunLoop calls once per iteration with the frame's opening and closing
// left untimed. Runtime works through globals such as Lua::manager and Cv::input, so one must be
// destroyed before the next is made.
struct Runtime {
    explicit Runtime(const char* loopBody) {
        static bool once = (FileSystem::Init(), SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"),
                            SDL_Init(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK), true);
        (void)once;
        input = std::make_unique<Input::Manager>(&config, nullptr);
        Cv::input = input.get();
        Lua::Init(nullptr, TestGameBindings::None());
        L = Lua::manager->GetLuaState();
        LuaFormat::Register(L);
        LuaInput::Register(L);
        CvGui::Lua::Init(CvGui::GameUiServices());
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // With no renderer backend, asking for the pixels is what builds the font atlas that
        // NewFrame requires; the pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // The action, vectors and colour become globals when the chunk runs, so making them is not
        // timed. A snippet may read i and assign x; if it leaves x alone, loop returns nil.
        const std::string code =
            std::string("Format = require 'Format' Input = require 'Input' "
                        "ui = require 'CvGui' "
                        "act = Input.RegisterActionBinding('Fire', 'P.G', {activator = {key = 32}}) "
                        "p, q, white = Vector2(10, 10), Vector2(50, 60), Color(255, 255, 255) "
                        "function loop() local x for i = 1, 1000 do ") +
            loopBody + " end return x end";
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
    }
    // LuaInput::Uninit takes L, so it has to run before Lua::Uninit. The input member outlives
    // this body, so Cv::input is cleared before the manager dies.
    ~Runtime() {
        ImGui::DestroyContext();
        LuaInput::Uninit(L);
        CvGui::Lua::Uninit();
        Lua::Uninit();
        Cv::input = nullptr;
    }
    // Declared before input, whose manager is given its address, so it is destroyed after it.
    IniConfig config;
    std::unique_ptr<Input::Manager> input;
    lua_State* L;
};

void RunLoop(benchmark::State& state, const char* loopBody) {
    Runtime runtime(loopBody);
    lua_State* L = runtime.L;
    lua_getglobal(L, "loop");
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        state.PauseTiming();
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        ImGui::Begin("bench");
        state.ResumeTiming();
        // lua_call consumes the function it calls, so a copy is pushed and the original stays at
        // index loop.
        lua_pushvalue(L, loop);
        lua_call(L, 0, 1);
        lua_pop(L, 1);
        state.PauseTiming();
        ImGui::End();
        ImGui::Render();
        state.ResumeTiming();
    }
    // An iteration of 200 us thus reads as 5 million items per second, or 200 ns per pass.
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_FormatMoney(benchmark::State& state) {
    RunLoop(state, "x = Format.Money(i * 1234.5)");
}
BENCHMARK(BM_FormatMoney);

void BM_FormatDistance(benchmark::State& state) {
    RunLoop(state, "x = Format.Distance(i * 1e9)");
}
BENCHMARK(BM_FormatDistance);

void BM_InputActionIsActive(benchmark::State& state) {
    RunLoop(state, "x = act:IsActive()");
}
BENCHMARK(BM_InputActionIsActive);

void BM_InputGetActionBinding(benchmark::State& state) {
    RunLoop(state, "x = Input.GetActionBinding('Fire')");
}
BENCHMARK(BM_InputGetActionBinding);

void BM_UiText(benchmark::State& state) {
    RunLoop(state, "ui.Text('speed 1234 m/s')");
}
BENCHMARK(BM_UiText);

void BM_UiAddLine(benchmark::State& state) {
    RunLoop(state, "ui.AddLine(p, q, white, 1.5)");
}
BENCHMARK(BM_UiAddLine);

// Push and pop balance within each pass, so the style stack does not grow; one item covers all
// three calls and a new two-string table.
void BM_UiWindowFlagsByName(benchmark::State& state) {
    RunLoop(state,
            "ui.PushStyleVar('Alpha', 0.5) ui.PopStyleVar(1) x = ui.WindowFlags({'NoTitleBar', 'NoResize'})");
}
BENCHMARK(BM_UiWindowFlagsByName);

} // namespace
