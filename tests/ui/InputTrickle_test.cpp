#include "ui/InputTrickle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An event written as the tables below write it: "a+" and "a-" the key A
// pressed and let go, "a*" its repeat, "^a+" pressed with Ctrl held, "bs",
// "end", "ctrl" and "sh" Backspace, End, the left Ctrl and Shift, "'x" the
// text x, "M+" and "M-" the left mouse button.
SDL_Event Parse(const std::string& token) {
    SDL_Event event{};
    if (token[0] == '\'') {
        event.type = SDL_TEXTINPUT;
        event.text.text[0] = token[1];
        return event;
    }
    const char change = token.back();
    if (token[0] == 'M') {
        event.type = change == '+' ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        return event;
    }
    const bool ctrl = token[0] == '^';
    const std::string key = token.substr(ctrl ? 1 : 0, token.size() - (ctrl ? 2 : 1));
    event.type = change == '-' ? SDL_KEYUP : SDL_KEYDOWN;
    event.key.repeat = change == '*';
    event.key.keysym.mod = ctrl ? KMOD_LCTRL : KMOD_NONE;
    event.key.keysym.scancode = key == "bs"     ? SDL_SCANCODE_BACKSPACE
                                : key == "end"  ? SDL_SCANCODE_END
                                : key == "ctrl" ? SDL_SCANCODE_LCTRL
                                : key == "sh"   ? SDL_SCANCODE_LSHIFT
                                                : SDL_Scancode(SDL_SCANCODE_A + (key[0] - 'a'));
    return event;
}

// What ImGui gets frame by frame from the events polled before each frame
// ("|" between frames): those taken at once, then those released as the
// frame begins, in the order handed on.
std::string Trickled(const std::string& polled) {
    std::vector<std::string> tokens;
    CvGui::InputTrickle trickle;
    std::string out;
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
        end = polled.find('|', start);
        std::vector<std::string> got;
        std::istringstream events(polled.substr(start, end == std::string::npos ? end : end - start));
        for (std::string token; events >> token;) {
            SDL_Event event = Parse(token);
            // The token travels with the event, as its time stamp.
            event.common.timestamp = Uint32(tokens.size());
            tokens.push_back(token);
            if (trickle.Take(event))
                got.push_back(token);
        }
        trickle.ReleaseWaiting(
            [&](const SDL_Event& event) { got.push_back(tokens[event.common.timestamp]); });
        trickle.FrameBegan();
        std::string line;
        for (const std::string& token : got)
            line += (line.empty() ? "" : " ") + token;
        out += (start == 0 ? "" : " | ") + line;
    }
    return out;
}

TEST(InputTrickle, KeysTextAndClicksReachImGuiInTheOrderTyped) {
    const struct {
        const char* what;
        const char* polled;
        const char* frames;
    } cases[] = {
        {"a key pressed and let go between two frames", "a+ a- |", "a+ | a-"},
        {"a held key's repeat behind its waiting release is dropped", "a+ a- a* |", "a+ | a-"},
        {"letters typed within a frame reach it with their keys", "a+ 'a a- b+ 'b b- |",
         "a+ 'a b+ 'b | a- b-"},
        {"a letter typed twice within a frame", "a+ 'a a- a+ 'a a- | | |", "a+ 'a 'a | a- | a+ | a-"},
        {"Shift types", "sh+ a+ 'A a- sh- |", "sh+ a+ 'A | a- sh-"},
        {"a Backspace between two letters acts between them", "a+ 'a a- bs+ bs- c+ 'c c- | |",
         "a+ 'a c+ | a- bs+ c- | bs- 'c"},
        {"Ctrl+A and the letter after it, all within a frame", "ctrl+ ^a+ ^a- ctrl- n+ 'n n- | |",
         "ctrl+ ^a+ | ^a- ctrl- n+ 'n | n-"},
        {"Ctrl pressed a frame before the A of Ctrl+A", "ctrl+ | ^a+ ^a- ctrl- n+ 'n n- | |",
         "ctrl+ | ^a+ | ^a- ctrl- n+ 'n | n-"},
        {"text typed after a Ctrl chord, Ctrl let go within the frame", "ctrl+ | ^b+ ^b- ctrl- 'n | |",
         "ctrl+ | ^b+ | ^b- ctrl- 'n | "},
        {"Shift pressed after a key", "a+ sh+ b+ 'B |", "a+ | sh+ b+ 'B"},
        {"a letter before Ctrl is pressed", "x+ 'x x- ctrl+ ^v+ ^v- ctrl- | |",
         "x+ 'x | x- ctrl+ ^v+ | ^v- ctrl-"},
        {"keys typed in the frame of a click wait for the next", "M+ M- end+ end- x+ 'x x- | |",
         "M+ M- | end+ x+ | end- 'x x-"},
        {"a click behind typing waiting", "a+ 'a a- M+ M- |", "a+ 'a | a- M+ M-"},
        {"text waiting keeps its order", "bs+ 'a 'b |", "bs+ | 'a 'b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trickled(c.polled), c.frames) << c.what;
}

} // namespace
