#include "ui/InputTrickle.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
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
// A key's taps merged into one entry go on as its changes, each the other
// way: written by the key's change.
std::string Written(const SDL_Event& event, const std::vector<std::string>& tokens) {
    if (event.type == SDL_TEXTINPUT)
        return "'" + std::string(event.text.text);
    std::string token = tokens[event.common.timestamp];
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && !event.key.repeat)
        token.back() = event.type == SDL_KEYDOWN ? '+' : '-';
    return token;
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

// A single-line text field of this ImGui, fed as the program feeds it: the
// SDL backend's key states and typed text, the modifiers read from the keys
// handed on. Its frames take no time, so that a held key never repeats.
class TrickledField {
public:
    // With `focused`, the field holds the keyboard from the start, as in a
    // dialog; else nothing does, as at the main menu.
    explicit TrickledField(bool focused) : m_focused(focused) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 300);
        io.DeltaTime = 1e-6f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        const std::pair<ImGuiKey_, SDL_Scancode> keys[] = {{ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
                                                           {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
                                                           {ImGuiKey_Home, SDL_SCANCODE_HOME},
                                                           {ImGuiKey_End, SDL_SCANCODE_END},
                                                           {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
                                                           {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
                                                           {ImGuiKey_A, SDL_SCANCODE_A},
                                                           {ImGuiKey_C, SDL_SCANCODE_C},
                                                           {ImGuiKey_V, SDL_SCANCODE_V},
                                                           {ImGuiKey_X, SDL_SCANCODE_X},
                                                           {ImGuiKey_Y, SDL_SCANCODE_Y},
                                                           {ImGuiKey_Z, SDL_SCANCODE_Z}};
        for (const auto& [imgui, sdl] : keys)
            io.KeyMap[imgui] = sdl;
        Frame();
        Frame();
    }
    ~TrickledField() { ImGui::DestroyContext(); }

    void Pass(const SDL_Event& event) {
        ImGuiIO& io = ImGui::GetIO();
        if (event.type == SDL_TEXTINPUT)
            io.AddInputCharactersUTF8(event.text.text);
        if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
            return;
        io.KeysDown[event.key.keysym.scancode] = event.type == SDL_KEYDOWN;
        const auto down = [&io](SDL_Scancode left, SDL_Scancode right) {
            return io.KeysDown[left] || io.KeysDown[right];
        };
        io.KeyShift = down(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
        io.KeyCtrl = down(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
        io.KeyAlt = down(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    }
    void Frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 100));
        ImGui::Begin("field", nullptr, ImGuiWindowFlags_NoTitleBar);
        if (m_focused && m_frames++ == 0)
            ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##text", m_buffer.data(), m_buffer.size());
        ImGui::End();
        ImGui::EndFrame();
    }
    std::string Text() const { return m_buffer.data(); }

private:
    bool m_focused;
    int m_frames = 0;
    std::vector<char> m_buffer = std::vector<char>(size_t(1) << 15, '\0');
};

// Input as it comes from the window, one poll of events before each frame.
class TrickleTypist {
public:
    // Events `apart` milliseconds apart, at `fps` frames a second.
    TrickleTypist(int apart, int fps) : m_perFrame(std::max(1, 1000 / (fps * apart))) {}

    TrickleTypist& Key(SDL_Scancode key, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = key;
        event.key.keysym.mod = mod;
        event.key.repeat = repeat;
        return Add(event);
    }
    TrickleTypist& Text(const std::string& utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        utf8.copy(event.text.text, sizeof(event.text.text) - 1);
        return Add(event);
    }
    TrickleTypist& Tap(SDL_Scancode key, Uint16 mod = KMOD_NONE) {
        return Key(key, true, mod).Key(key, false, mod);
    }
    // A letter or digit typed as xdotool types it, with Shift for a capital,
    // and text only where no Ctrl is held.
    TrickleTypist& Type(char c, Uint16 mod = KMOD_NONE) {
        const bool capital = std::isupper(c) != 0;
        const SDL_Scancode key = std::isdigit(c) ? SDL_Scancode(SDL_SCANCODE_1 + (c - '1' + 10) % 10)
                                                 : SDL_Scancode(SDL_SCANCODE_A + (std::tolower(c) - 'a'));
        if (capital)
            Key(SDL_SCANCODE_LSHIFT, true, mod | KMOD_LSHIFT);
        const Uint16 held = mod | (capital ? KMOD_LSHIFT : 0);
        Key(key, true, held);
        if ((mod & KMOD_CTRL) == 0)
            Text(std::string(1, c));
        Key(key, false, held);
        if (capital)
            Key(SDL_SCANCODE_LSHIFT, false, mod);
        return *this;
    }
    TrickleTypist& Click(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        Add(event);
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            event = SDL_Event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
            Add(event);
        }
        return *this;
    }
    // Nothing for `polls` polls.
    TrickleTypist& Idle(int polls) {
        m_polls.resize(m_polls.size() + size_t(polls));
        return *this;
    }
    // The polls, each event's time stamp the poll it comes in.
    const std::vector<std::vector<SDL_Event>>& Polls() const { return m_polls; }

private:
    TrickleTypist& Add(SDL_Event event) {
        if (m_polls.empty() || int(m_polls.back().size()) == m_perFrame)
            m_polls.emplace_back();
        event.common.timestamp = Uint32(m_polls.size() - 1);
        m_polls.back().push_back(event);
        return *this;
    }

    int m_perFrame;
    std::vector<std::vector<SDL_Event>> m_polls;
};

struct TrickleOutcome {
    // The field's text, the input trickled and taken one event a frame.
    std::string trickled, oneAtATime;
    // The frames each click's press came late, by the poll it came in.
    std::vector<int> clicksLate;
    // Whether the queue kept within its bound throughout, and emptied.
    bool bounded = true, emptied = false;
};

TrickleOutcome TypeThrough(const TrickleTypist& typist, bool focused) {
    TrickleOutcome outcome;
    {
        TrickledField field(focused);
        CvGui::InputTrickle trickle;
        int frame = 0;
        const auto pass = [&](const SDL_Event& event) {
            if (event.type == SDL_MOUSEBUTTONDOWN)
                outcome.clicksLate.push_back(frame - int(event.common.timestamp));
            field.Pass(event);
        };
        const auto next = [&] {
            trickle.SetFieldHasKeyboard(CvGui::InputTrickle::ImGuiFieldHasKeyboard());
            trickle.ReleaseWaiting(pass);
            field.Frame();
            trickle.FrameBegan();
            ++frame;
        };
        for (const std::vector<SDL_Event>& poll : typist.Polls()) {
            for (const SDL_Event& event : poll) {
                trickle.SetFieldHasKeyboard(CvGui::InputTrickle::ImGuiFieldHasKeyboard());
                trickle.Take(event, pass);
                // Checked as it fills, so that a queue without its bound
                // fails here rather than crawl.
                if (trickle.Waiting() > CvGui::InputTrickle::Capacity) {
                    outcome.bounded = false;
                    return outcome;
                }
            }
            next();
        }
        for (int idle = 0; idle < 4000 && trickle.Waiting() > 0; ++idle)
            next();
        outcome.emptied = trickle.Waiting() == 0;
        outcome.trickled = field.Text();
    }
    TrickledField field(focused);
    for (const std::vector<SDL_Event>& poll : typist.Polls())
        for (const SDL_Event& event : poll) {
            field.Pass(event);
            field.Frame();
        }
    outcome.oneAtATime = field.Text();
    return outcome;
}

// Bytes as a C string literal would write them, for a readable difference.
std::string EscapedBytes(const std::string& text) {
    std::string out;
    for (const char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "\\x%02x", Uint8(c));
        out += Uint8(c) < 0x80 ? std::string(1, c) : hex;
    }
    return out;
}

TEST(InputTrickle, WhatIsTypedMakesTheSameTextAsTypedOneAtATimeAndClicksTakeAtOnce) {
    const std::string sentence = "TheQuick7brownFoxJumps0overTheLazyDog";
    const struct Case {
        const char* what;
        bool focused;
        std::function<void(TrickleTypist&)> type;
        // The text the field holds, where known on its own.
        std::optional<std::string> text;
    } cases[] = {
        {"Ctrl held, three thousand letters, then three clicks, at the main menu", false,
         [&](TrickleTypist& typist) {
             typist.Key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
             for (int i = 0; i < 3000; ++i)
                 typist.Type(sentence[size_t(i) % sentence.size()], KMOD_LCTRL);
             for (int click = 0; click < 3; ++click)
                 typist.Click(350, 250).Idle(3);
             typist.Key(SDL_SCANCODE_LCTRL, false);
         },
         ""},
        {"a b c Backspace four hundred times", true,
         [](TrickleTypist& typist) {
             for (int i = 0; i < 400; ++i)
                 typist.Type('a').Type('b').Type('c').Tap(SDL_SCANCODE_BACKSPACE);
         },
         [] {
             std::string text;
             for (int i = 0; i < 400; ++i)
                 text += "ab";
             return text;
         }()},
        {"letters and four-byte characters, with Backspaces among them", true,
         [](TrickleTypist& typist) {
             for (int i = 0; i < 300; ++i) {
                 typist.Type('x').Key(SDL_SCANCODE_UNKNOWN, true).Text("\xf0\x9f\x9a\x80");
                 typist.Key(SDL_SCANCODE_UNKNOWN, false).Text("\xc3\xa9").Type('y');
                 if (i % 3 == 0)
                     typist.Tap(SDL_SCANCODE_BACKSPACE).Tap(SDL_SCANCODE_BACKSPACE);
             }
         },
         std::nullopt},
        {"Shift, Ctrl and Alt changing inside a burst", true,
         [&](TrickleTypist& typist) {
             for (int i = 0; i < 30; ++i) {
                 for (const char c : sentence.substr(0, 9))
                     typist.Type(c);
                 typist.Key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL).Tap(SDL_SCANCODE_LEFT, KMOD_LCTRL);
                 typist.Tap(SDL_SCANCODE_BACKSPACE, KMOD_LCTRL).Key(SDL_SCANCODE_LCTRL, false);
                 typist.Key(SDL_SCANCODE_LALT, true, KMOD_LALT).Type('q', KMOD_LALT);
                 typist.Key(SDL_SCANCODE_LALT, false).Tap(SDL_SCANCODE_END).Type('Z');
                 if (i % 10 == 9) {
                     typist.Key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL).Tap(SDL_SCANCODE_A, KMOD_LCTRL);
                     typist.Tap(SDL_SCANCODE_X, KMOD_LCTRL).Tap(SDL_SCANCODE_V, KMOD_LCTRL);
                     typist.Tap(SDL_SCANCODE_V, KMOD_LCTRL).Key(SDL_SCANCODE_LCTRL, false);
                 }
             }
         },
         std::nullopt},
        {"a key held for a minute, its repeats typing", true,
         [](TrickleTypist& typist) {
             typist.Key(SDL_SCANCODE_K, true).Text("k");
             for (int i = 0; i < 1800; ++i)
                 typist.Key(SDL_SCANCODE_K, true, KMOD_NONE, true).Text("k");
             typist.Key(SDL_SCANCODE_K, false).Tap(SDL_SCANCODE_BACKSPACE);
         },
         std::string(1800, 'k')},
    };
    for (const Case& c : cases) {
        // Events a millisecond apart at three frames a second.
        TrickleTypist quick(1, 3);
        c.type(quick);
        const TrickleOutcome outcome = TypeThrough(quick, c.focused);
        ASSERT_TRUE(outcome.bounded) << c.what;
        EXPECT_TRUE(outcome.emptied) << c.what;
        EXPECT_EQ(EscapedBytes(outcome.trickled), EscapedBytes(outcome.oneAtATime)) << c.what;
        if (c.text) {
            EXPECT_EQ(outcome.oneAtATime, *c.text) << c.what;
        }
        for (size_t click = 0; click < outcome.clicksLate.size(); ++click)
            EXPECT_LE(outcome.clicksLate[click], 1) << c.what << ", click " << click;
    }
}

TEST(InputTrickle, StaysBoundedWithoutDroppingAKeyAFieldActsOn) {
    // Ten thousand Backspace taps within one frame: one entry with a count,
    // every tap handed on, a frame for each change.
    CvGui::InputTrickle trickle;
    size_t most = 0, backspaces = 0;
    int keysDown = 0;
    const auto pass = [&](const SDL_Event& event) {
        if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_BACKSPACE)
            ++backspaces;
        keysDown += event.type == SDL_KEYDOWN ? 1 : event.type == SDL_KEYUP ? -1 : 0;
    };
    const auto drain = [&](int frames) {
        for (int i = 0; i < frames && trickle.Waiting() > 0; ++i) {
            trickle.ReleaseWaiting(pass);
            trickle.FrameBegan();
        }
    };
    for (int i = 0; i < 10000; ++i) {
        trickle.Take(Parse("bs+"), pass);
        trickle.Take(Parse("bs-"), pass);
        most = std::max(most, trickle.Waiting());
    }
    EXPECT_LE(most, 2u);
    drain(20001);
    EXPECT_EQ(trickle.Waiting(), 0u);
    EXPECT_EQ(backspaces, 10000u);
    EXPECT_EQ(keysDown, 0);

    // Moving keys pressed in turn, which nothing merges: the queue keeps its
    // bound, handing its oldest on early, and every press goes on.
    size_t presses = backspaces = 0;
    const auto count = [&](const SDL_Event& event) {
        presses += event.type == SDL_KEYDOWN ? 1 : 0;
        keysDown += event.type == SDL_KEYDOWN ? 1 : event.type == SDL_KEYUP ? -1 : 0;
    };
    for (int i = 0; i < 5000; ++i) {
        trickle.Take(Parse(i % 2 ? "end+" : "bs+"), count);
        trickle.Take(Parse(i % 2 ? "end-" : "bs-"), count);
        ASSERT_LE(trickle.Waiting(), CvGui::InputTrickle::Capacity);
    }
    for (int i = 0; i < 2000 && trickle.Waiting() > 0; ++i) {
        trickle.ReleaseWaiting(count);
        trickle.FrameBegan();
    }
    EXPECT_EQ(trickle.Waiting(), 0u);
    EXPECT_EQ(presses, 5000u);
    EXPECT_EQ(keysDown, 0);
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
