// Cost of the input manager's per-event binding pass, of the rebuild of the
// listening lists, and of the binding text format.

#include "app/InputManager.h"
#include "core/IniConfig.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace InputBindings;

namespace {

// A manager with `count` listening actions spread over four frames, a
// third of them with one or two modifiers, as a busy game view has.
struct Bindings {
    // Builds the bindings first, then registers the frames, then begins one frame, all outside the
    // timed loops.
    explicit Bindings(int count) : manager(&config, nullptr) {
        Input::BindingGroup& group = manager.bindingPages["Bench"]["Group"];
        for (int f = 0; f < 4; f++)
            frames.push_back(std::make_unique<Input::InputFrame>(&manager));
        for (int i = 0; i < count; i++) {
            // The letters repeat after 26 actions. Of six actions in a row, 1 and 4 take Ctrl, 2
            // takes Ctrl and Shift, and 0, 3 and 5 stay plain.
            const KeyBinding key = KeyBinding::Key(SDLK_a + i % 26);
            KeyChord chord(key);
            if (i % 3 == 1)
                chord.modifier1 = KeyBinding::Key(SDLK_LCTRL);
            if (i % 6 == 2) {
                chord.modifier1 = KeyBinding::Key(SDLK_LCTRL);
                chord.modifier2 = KeyBinding::Key(SDLK_LSHIFT);
            }
            const std::string id = "BindBench" + std::to_string(i);
            manager.AddActionBinding(id, group, Action(chord, KeyChord(KeyBinding::Mouse(1 + i % 5))));
            frames[i % 4]->AddAction(id);
        }
        for (auto& frame : frames)
            manager.AddInputFrame(frame.get());
        manager.NewFrame();
    }
    // The manager got raw pointers to the frames, so they are taken out before the vector frees
    // them.
    ~Bindings() {
        for (auto& frame : frames)
            manager.RemoveInputFrame(frame.get());
    }

    // The order of these members matters: the manager is built on the config's address, and the
    // frames, declared last, are destroyed while the manager still exists.
    IniConfig config;
    Input::Manager manager;
    std::vector<std::unique_ptr<Input::InputFrame>> frames;
};

SDL_Event Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

void StartSdl() {
    // A static local, so SDL is started once however often the benchmarks call this.
    static const bool started = SDL_Init(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) == 0;
    (void)started;
}

// One key press and release through the binding pass, then the dispatch.
void BM_KeyPressAndDispatch(benchmark::State& state) {
    StartSdl();
    Bindings b(int(state.range(0)));
    // M is letter 12, so with 16 actions only action 12 has it, unmodified; with 128 it is also
    // the key of 38, 64, 90 and 116, of which only 90 is plain.
    const SDL_Event down = Key(SDLK_m, true), up = Key(SDLK_m, false);
    for (auto _ : state) {
        b.manager.HandleSDLEvent(down);
        b.manager.HandleSDLEvent(up);
        b.manager.DispatchEvents();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeyPressAndDispatch)->Arg(16)->Arg(128)->Arg(512);

void BM_RebuildInputFrames(benchmark::State& state) {
    StartSdl();
    Bindings b(int(state.range(0)));
    for (auto _ : state) {
        // Set again in each pass, so that every NewFrame is asked for a rebuild.
        b.manager.frameListChanged = true;
        b.manager.NewFrame();
    }
}
BENCHMARK(BM_RebuildInputFrames)->Arg(16)->Arg(128)->Arg(512);

// A chord of three keys and a chord of one mouse button, the fullest form the actions above take.
const std::string kActionText =
    "InputAction(KeyChord(Key97 + Key1073742048 + Key1073742049), KeyChord(Mouse3))";

void BM_ReadActionText(benchmark::State& state) {
    for (auto _ : state) {
        Action action;
        benchmark::DoNotOptimize(Action::FromString(kActionText, action));
    }
}
BENCHMARK(BM_ReadActionText);

void BM_PrintActionText(benchmark::State& state) {
    Action action;
    Action::FromString(kActionText, action);
    for (auto _ : state) {
        // A new stream each pass keeps the text from piling up; its construction is part of the
        // figure.
        std::ostringstream out;
        out << action;
        benchmark::DoNotOptimize(out.str());
    }
}
BENCHMARK(BM_PrintActionText);

} // namespace
