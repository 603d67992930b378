// Cost of a UI frame of the queue that hands window events to ImGui, with ten
// thousand events come in since the last frame: fast typing (the keys' changes
// merge, the text goes on), taps of Backspace (one entry with a count, every
// tap kept), and clicks with moves among typing.

#include "ui/InputTrickle.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int PendingEvents = 10000;

SDL_Event TrickleKey(SDL_Scancode key, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event TrickleText(char letter) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.text[0] = letter;
    return event;
}

SDL_Event TrickleMouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    return event;
}

// Letters typed, a capital every seventh: Shift, the key, its text.
std::vector<SDL_Event> Typing() {
    std::vector<SDL_Event> events;
    for (int i = 0; int(events.size()) < PendingEvents; ++i) {
        const SDL_Scancode key = SDL_Scancode(SDL_SCANCODE_A + i % 26);
        const bool capital = i % 7 == 0;
        if (capital)
            events.push_back(TrickleKey(SDL_SCANCODE_LSHIFT, true));
        events.push_back(TrickleKey(key, true));
        events.push_back(TrickleText(char((capital ? 'A' : 'a') + i % 26)));
        events.push_back(TrickleKey(key, false));
        if (capital)
            events.push_back(TrickleKey(SDL_SCANCODE_LSHIFT, false));
    }
    events.resize(PendingEvents);
    return events;
}

std::vector<SDL_Event> Backspaces() {
    std::vector<SDL_Event> events;
    for (int i = 0; i < PendingEvents / 2; ++i) {
        events.push_back(TrickleKey(SDL_SCANCODE_BACKSPACE, true));
        events.push_back(TrickleKey(SDL_SCANCODE_BACKSPACE, false));
    }
    return events;
}

// Typing with a click and a move after every tenth letter.
std::vector<SDL_Event> ClicksAmongTyping() {
    std::vector<SDL_Event> events;
    for (int i = 0; int(events.size()) < PendingEvents; ++i) {
        const SDL_Scancode key = SDL_Scancode(SDL_SCANCODE_A + i % 26);
        events.push_back(TrickleKey(key, true));
        events.push_back(TrickleText(char('a' + i % 26)));
        events.push_back(TrickleKey(key, false));
        if (i % 10 == 9) {
            events.push_back(TrickleMouse(SDL_MOUSEBUTTONDOWN, i % 500, 100));
            events.push_back(TrickleMouse(SDL_MOUSEBUTTONUP, i % 500, 100));
            events.push_back(TrickleMouse(SDL_MOUSEMOTION, i % 500 + 50, 150));
        }
    }
    events.resize(PendingEvents);
    return events;
}

// One UI frame: the events come in, then the frame begins. The queue carries
// what waits from frame to frame, as in the program.
void RunFrames(benchmark::State& state, const std::vector<SDL_Event>& events) {
    CvGui::InputTrickle trickle;
    size_t handed = 0;
    const CvGui::InputTrickle::Pass pass = [&handed](const SDL_Event&) { ++handed; };
    size_t waiting = 0;
    for (auto _ : state) {
        for (const SDL_Event& event : events)
            trickle.Take(event, pass);
        waiting = trickle.Waiting();
        trickle.ReleaseWaiting(pass);
        trickle.FrameBegan();
    }
    benchmark::DoNotOptimize(handed);
    state.SetItemsProcessed(state.iterations() * int64_t(events.size()));
    state.counters["waiting"] = double(waiting);
}

void BM_TrickleFrameTyping(benchmark::State& state) {
    RunFrames(state, Typing());
}
BENCHMARK(BM_TrickleFrameTyping)->Unit(benchmark::kMicrosecond);

void BM_TrickleFrameBackspaces(benchmark::State& state) {
    RunFrames(state, Backspaces());
}
BENCHMARK(BM_TrickleFrameBackspaces)->Unit(benchmark::kMicrosecond);

void BM_TrickleFrameClicksAmongTyping(benchmark::State& state) {
    RunFrames(state, ClicksAmongTyping());
}
BENCHMARK(BM_TrickleFrameClicksAmongTyping)->Unit(benchmark::kMicrosecond);

} // namespace
