#include "ui/InputTrickle.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An event written as the tables below write it: "a+" and "a-" the key A
// pressed and let go, "a*" its repeat, "^a+" pressed with Ctrl held, "bs",
// "end", "ctrl" and "sh" Backspace, End, the left Ctrl and Shift, "'x" the
// text x, "M+" and "M-" the left mouse button and "R+" and "R-" the right
// one, at (0, 0) or, written "M+@3,4", at (3, 4), "@3,4" the pointer moved
// to (3, 4) and "@out" the pointer gone out of the window.
SDL_Event Parse(const std::string& token) {
    SDL_Event event{};
    if (token[0] == '\'') {
        event.type = SDL_TEXTINPUT;
        token.copy(event.text.text, sizeof(event.text.text) - 1, 1);
        return event;
    }
    const size_t at = token.find('@');
    int x = 0, y = 0;
    if (at != std::string::npos && token != "@out")
        std::sscanf(token.c_str() + at + 1, "%d,%d", &x, &y);
    if (token == "@out") {
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_LEAVE;
        return event;
    }
    if (at == 0) {
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }
    const std::string name = token.substr(0, at);
    const char change = name.back();
    if (name[0] == 'M' || name[0] == 'R') {
        event.type = change == '+' ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = name[0] == 'M' ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        event.button.x = x;
        event.button.y = y;
        return event;
    }
    const bool ctrl = name[0] == '^';
    const std::string key = name.substr(ctrl ? 1 : 0, name.size() - (ctrl ? 2 : 1));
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

// An event handed on, as the tables write it; typed text by what it holds.
std::string Written(const SDL_Event& event, const std::vector<std::string>& tokens) {
    return event.type == SDL_TEXTINPUT ? "'" + std::string(event.text.text) : tokens[event.common.timestamp];
}

// What ImGui gets frame by frame from the events polled before each frame
// ("|" between frames): those taken at once, then those released as the
// frame begins, in the order handed on, each frame followed by `after`.
std::string Trickled(const std::string& polled,
                     const std::function<std::string(const CvGui::InputTrickle&)>& after = nullptr) {
    std::vector<std::string> tokens;
    CvGui::InputTrickle trickle;
    std::string out;
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
        end = polled.find('|', start);
        std::vector<std::string> got;
        const auto pass = [&](const SDL_Event& event) { got.push_back(Written(event, tokens)); };
        std::istringstream events(polled.substr(start, end == std::string::npos ? end : end - start));
        for (std::string token; events >> token;) {
            SDL_Event event = Parse(token);
            // The token travels with the event, as its time stamp.
            event.common.timestamp = Uint32(tokens.size());
            tokens.push_back(token);
            trickle.Take(event, pass);
        }
        trickle.ReleaseWaiting(pass);
        trickle.FrameBegan();
        std::string line;
        for (const std::string& token : got)
            line += (line.empty() ? "" : " ") + token;
        if (after)
            line += (line.empty() ? "" : " ") + after(trickle);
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
        {"a letter typed twice within a frame: its text whole, its second press merged",
         "a+ 'a a- a+ 'a a- | |", "a+ 'a 'a | a- | "},
        {"a letter typed three times within a frame shows pressed once", "a+ a- a+ a- a+ a- | |",
         "a+ | a- | "},
        {"Shift types", "sh+ a+ 'A a- sh- |", "sh+ a+ 'A | a- sh-"},
        {"a Backspace between two letters acts between them", "a+ 'a a- bs+ bs- c+ 'c c- | |",
         "a+ 'a c+ | a- bs+ c- | bs- 'c"},
        {"Backspace typed three times within a frame acts three times", "bs+ bs- bs+ bs- bs+ bs- | | | | |",
         "bs+ | bs- | bs+ | bs- | bs+ | bs-"},
        {"Ctrl+A and the letter after it, all within a frame", "ctrl+ ^a+ ^a- ctrl- n+ 'n n- | |",
         "ctrl+ ^a+ | ^a- ctrl- n+ 'n | n-"},
        {"Ctrl pressed a frame before the A of Ctrl+A", "ctrl+ | ^a+ ^a- ctrl- n+ 'n n- | |",
         "ctrl+ | ^a+ | ^a- ctrl- n+ 'n | n-"},
        {"text typed after a Ctrl chord, Ctrl let go within the frame", "ctrl+ | ^b+ ^b- ctrl- 'n | |",
         "ctrl+ | ^b+ | ^b- ctrl- 'n | "},
        {"Shift pressed after a key: the typing goes on, Shift waits", "a+ sh+ b+ 'B |", "a+ b+ 'B | sh+"},
        {"Shift pressed after a key: a moving key waits for it", "a+ sh+ end+ |", "a+ | sh+ end+"},
        {"a letter before Ctrl is pressed", "x+ 'x x- ctrl+ ^v+ ^v- ctrl- | |",
         "x+ 'x | x- ctrl+ ^v+ | ^v- ctrl-"},
        {"keys typed in the frame of a click wait for the next", "M+ M- end+ end- x+ 'x x- | |",
         "M+ | M- end+ x+ | end- 'x x-"},
        {"a click behind typed text waits a frame", "a+ 'a a- M+ M- | |", "a+ 'a | a- M+ | M-"},
        {"text waiting in a row is one piece", "bs+ 'a 'b |", "bs+ | 'ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trickled(c.polled), c.frames) << c.what;
}

// The pointer and left button ImGui reads at each frame's start.
std::string PointerAndButton(const CvGui::InputTrickle& trickle) {
    const std::optional<SDL_Point> at = trickle.Pointer();
    return std::string("[") + (at ? std::to_string(at->x) + "," + std::to_string(at->y) : "out") + " " +
           (trickle.ButtonDown(SDL_BUTTON_LEFT) ? "down" : "up") + "]";
}

TEST(InputTrickle, ClicksCountWhereTheyWereMadeAndWaitOnlyForWhatConcernsThem) {
    const struct {
        const char* what;
        const char* polled;
        const char* frames;
    } cases[] = {
        {"a click let go just before the pointer moved on", "@5,5 M+@5,5 M-@5,5 @90,90 | | |",
         "@5,5 M+@5,5 [5,5 down] | M-@5,5 [5,5 up] | @90,90 [90,90 up] | [90,90 up]"},
        {"a release with the move after it in the next poll", "@5,5 M+@5,5 | M-@5,5 @90,90 |",
         "@5,5 M+@5,5 [5,5 down] | M-@5,5 [5,5 up] | @90,90 [90,90 up]"},
        {"moves before a press within a frame go with it", "@1,1 @5,5 M+@5,5 @6,6 M-@6,6 |",
         "@1,1 @5,5 M+@5,5 [5,5 down] | @6,6 M-@6,6 [6,6 up]"},
        {"waiting moves merge", "M+@5,5 @6,6 @7,7 @8,8 |", "M+@5,5 [5,5 down] | @8,8 [8,8 down]"},
        {"a click behind keys that wait goes at once", "a+ a- b+ b- | M+@5,5 M-@5,5 |",
         "a+ b+ [out up] | M+@5,5 a- b- [5,5 down] | M-@5,5 [5,5 up]"},
        {"two buttons at one place change within a frame", "M+@5,5 R+@5,5 | M-@5,5 R-@5,5",
         "M+@5,5 R+@5,5 [5,5 down] | M-@5,5 R-@5,5 [5,5 up]"},
        {"a second button elsewhere waits", "M+@5,5 R+@9,9 | M-@9,9 R-@9,9 |",
         "M+@5,5 [5,5 down] | R+@9,9 M-@9,9 [9,9 up] | R-@9,9 [9,9 up]"},
        {"a click behind a waiting Backspace waits for it", "bs+ bs- bs+ bs- M+@5,5 M-@5,5 | | | |",
         "bs+ [out up] | bs- [out up] | bs+ [out up] | bs- M+@5,5 [5,5 down] | M-@5,5 [5,5 up]"},
        {"the pointer gone out after a click", "M+@5,5 M-@5,5 @out | | |",
         "M+@5,5 [5,5 down] | M-@5,5 [5,5 up] | @out [out up] | [out up]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trickled(c.polled, PointerAndButton), c.frames) << c.what;
}

// A letter key's press and release, with its text.
void Type(CvGui::InputTrickle& trickle, char letter, const CvGui::InputTrickle::Pass& pass) {
    const std::string key(1, char(std::tolower(letter)));
    const bool shift = std::isupper(letter) != 0;
    const std::string tokens[] = {key + "+", std::string("'") + letter, key + "-"};
    if (shift)
        trickle.Take(Parse("sh+"), pass);
    for (const std::string& token : tokens)
        trickle.Take(Parse(token), pass);
    if (shift)
        trickle.Take(Parse("sh-"), pass);
}

TEST(InputTrickle, StaysBoundedMergesAndKeepsTypedTextWhole) {
    CvGui::InputTrickle trickle;
    std::string text;
    size_t most = 0, backspaces = 0, keysDown = 0;
    const auto pass = [&](const SDL_Event& event) {
        if (event.type == SDL_TEXTINPUT)
            text += event.text.text;
        if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_BACKSPACE)
            ++backspaces;
        keysDown += event.type == SDL_KEYDOWN ? 1 : 0;
        keysDown -= event.type == SDL_KEYUP ? 1 : 0;
    };
    const auto frame = [&] {
        most = std::max(most, trickle.Waiting());
        trickle.ReleaseWaiting(pass);
        trickle.FrameBegan();
    };
    // Three thousand letters typed within five frames, capitals and all: the
    // text comes out whole at once, and the keys' changes, merged, are all
    // handed on two frames after the typing ended.
    const std::string sentence = "TheQuickbrownfoxJumpsoverthelazydog";
    std::string typed;
    while (typed.size() < 3000)
        typed += sentence;
    typed.resize(3000);
    for (size_t i = 0; i < typed.size(); ++i) {
        Type(trickle, typed[i], pass);
        if (i % 600 == 599)
            frame();
    }
    EXPECT_EQ(text, typed);
    frame();
    frame();
    EXPECT_EQ(trickle.Waiting(), 0u);
    EXPECT_EQ(keysDown, 0u) << "every key pressed was let go";
    EXPECT_LE(most, 60u) << "a typing key holds at most a press and a release";

    // Ten thousand Backspace taps within one frame: the queue holds no more
    // than its bound, the taps beyond it merge in pairs, and the last frames
    // hand each held tap on.
    for (int i = 0; i < 10000; ++i) {
        trickle.Take(Parse("bs+"), pass);
        trickle.Take(Parse("bs-"), pass);
        most = std::max(most, trickle.Waiting());
    }
    EXPECT_LE(most, CvGui::InputTrickle::Capacity);
    for (int i = 0; i < 2 * int(CvGui::InputTrickle::Capacity) && trickle.Waiting() > 0; ++i)
        frame();
    EXPECT_EQ(trickle.Waiting(), 0u);
    EXPECT_EQ(keysDown, 0u);
    EXPECT_GE(backspaces, CvGui::InputTrickle::Capacity / 2);
    EXPECT_LE(backspaces, CvGui::InputTrickle::Capacity / 2 + 1);

    // Text behind waiting Backspaces, typed past the bound: whole, in order.
    text.clear();
    trickle.Take(Parse("bs+"), pass);
    for (int i = 0; i < 5000; ++i) {
        trickle.Take(Parse("bs-"), pass);
        trickle.Take(Parse("bs+"), pass);
        trickle.Take(Parse("'" + std::string(1, char('a' + i % 26))), pass);
        most = std::max(most, trickle.Waiting());
    }
    EXPECT_LE(most, CvGui::InputTrickle::Capacity);
    for (int i = 0; i < 2 * int(CvGui::InputTrickle::Capacity) && trickle.Waiting() > 0; ++i)
        frame();
    std::string alphabet;
    for (int i = 0; i < 5000; ++i)
        alphabet += char('a' + i % 26);
    EXPECT_EQ(text, alphabet);
}

TEST(InputTrickle, LongTextGoesInWholeCharacters) {
    // Waiting text of more than an event holds, with two-byte characters
    // across every place where a piece could end.
    CvGui::InputTrickle trickle;
    std::vector<std::string> pieces;
    const auto pass = [&](const SDL_Event& event) {
        if (event.type == SDL_TEXTINPUT)
            pieces.push_back(event.text.text);
    };
    trickle.Take(Parse("bs+"), pass);
    std::string typed = "x";
    for (int i = 0; i < 40; ++i)
        typed += "\xc3\xa9";
    for (size_t i = 0; i < typed.size();) {
        const size_t length = typed[i] == 'x' ? 1 : 2;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        typed.copy(event.text.text, length, i);
        trickle.Take(event, pass);
        i += length;
    }
    trickle.ReleaseWaiting(pass);
    trickle.FrameBegan();
    trickle.ReleaseWaiting(pass);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LT(piece.size(), sizeof(SDL_TextInputEvent::text));
        EXPECT_NE(Uint8(piece[0]) & 0xC0, 0x80) << "a piece begins with a whole character";
        joined += piece;
    }
    EXPECT_EQ(joined, typed);
    EXPECT_GE(pieces.size(), 3u);
}

} // namespace
