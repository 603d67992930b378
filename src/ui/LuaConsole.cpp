#include "ui/LuaConsole.h"

#include "app/InputManager.h"
#include "core/FileSystem.h"
#include "lua/LuaManager.h"
#include "lua/LuaMetaType.h"
#include "lua/LuaModules.h"
#include "lua/LuaRun.h"
#include "ui/DrawnText.h"
#include "ui/ImGuiCompat.h"

#include <SDL.h>
#include <imgui.h>
#include <lua.hpp>

#include <algorithm>
#include <cstring>

namespace {

const char* const CONSOLE_GLOBAL = "ConsoleGlobal";
// The console is the player's own tool: its lines, and the user folder's
// console.lua that no mod may write, are loaded as the game's own scripts
// are, and run over the console's globals, which fall back to the game's.
const char* const CHUNK_PATH = "console";

lua_State* State() {
    return Lua::manager ? Lua::manager->GetLuaState() : nullptr;
}

// Whether the chord is one key, without modifiers, that the UI saw pressed
// this frame. While the console's field has the keyboard the UI takes every
// key event, so the console's own toggle key is looked for there.
bool ToggleKeyPressedInUi(const InputBindings::KeyChord& chord) {
    if (chord.activator.type != InputBindings::KeyBinding::KeyboardKey || chord.ModifierCount() != 0)
        return false;
    const int scancode = SDL_GetScancodeFromKey(chord.activator.key);
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= int(IM_ARRAYSIZE(ImGuiIO::KeysDown)))
        return false;
    return ImGui::IsKeyPressed(scancode, false);
}

// Whether the input manager took a press of the action that its next
// dispatch will report.
bool PressAwaitsDispatch(const InputBindings::Action& action) {
    return !action.active && ((action.binding.queuedEvents | action.binding2.queuedEvents) & 1) != 0;
}

// Makes the console's global table: reads fall back to the scripts' globals.
void NewConsoleGlobal(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushglobaltable(L);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, CONSOLE_GLOBAL);
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Arguments: the start value and the pieces; follows value[piece] for each,
// answering the last value, or nothing when a step meets a non-indexable value.
int FollowPieces(lua_State* L) {
    const int pieces = lua_gettop(L) - 1;
    lua_pushvalue(L, 1);
    for (int i = 0; i < pieces; i++) {
        const int type = lua_type(L, -1);
        if (type != LUA_TTABLE && type != LUA_TUSERDATA)
            return 0;
        lua_pushvalue(L, 2 + i);
        lua_gettable(L, -2);
        lua_remove(L, -2);
    }
    return 1;
}

// Appends a newline and the traceback to the error message.
int TracebackHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    lua_pushstring(L, message ? message : "(error object is not a string)");
    lua_pushstring(L, "\n");
    luaL_traceback(L, L, nullptr, 1);
    lua_concat(L, 3);
    return 1;
}

} // namespace

LuaConsole::LuaConsole(Input::Manager* input, std::function<bool()> gameExists)
    : m_inputFrame(input), m_gameExists(std::move(gameExists)) {
    lua_State* L = State();
    if (L && Lua::Import(L, "Event")) {
        lua_getfield(L, -1, "Register");
        lua_pushstring(L, "onGameStart");
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &LuaConsole::AutoExec, 1);
        if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
            Log::Info("console.lua:\nProblem when registering the autoexec script.\n");
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    } else {
        Log::Info("console.lua:\nProblem when registering the autoexec script.\n");
    }
    m_logConnection = sigc::connection(Log::GetLog().listeners.connect(
        [this](Time::DateTime, Log::Severity level, std::string_view text) { OnLog(level, text); }));
    m_inputBuffer = std::make_unique<char[]>(INPUT_BUFFER_SIZE);
    std::memset(m_inputBuffer.get(), 0, INPUT_BUFFER_SIZE);
}

LuaConsole::~LuaConsole() {
    m_logConnection.Disconnect();
    if (m_inputFrame.manager && m_inputFrame.manager->HasInputFrame(&m_inputFrame))
        m_inputFrame.manager->RemoveInputFrame(&m_inputFrame);
}

void LuaConsole::RegisterBinding(Input::Manager* input) {
    Input::BindingGroup& group = input->bindingPages["General"]["Miscellaneous"];
    input->AddActionBinding(
        "BindToggleLuaConsole", group,
        InputBindings::Action(InputBindings::KeyChord(InputBindings::KeyBinding::Key(SDLK_BACKQUOTE))));
}

void LuaConsole::SetupBindings() {
    m_toggleAction = m_inputFrame.AddAction("BindToggleLuaConsole");
    m_toggleAction->onPressed.connect(sigc::mem_fun(*this, &LuaConsole::Toggle));
    if (m_inputFrame.manager)
        m_inputFrame.manager->AddInputFrame(&m_inputFrame);
}

void LuaConsole::Toggle() {
    if (!m_gameExists || !m_gameExists())
        return;
    SetActive(!m_active);
}

void LuaConsole::Close() {
    if (m_active)
        SetActive(false);
}

void LuaConsole::SetActive(bool active) {
    m_active = active;
    m_inputFrame.modal = m_active;
    if (m_inputFrame.manager)
        m_inputFrame.manager->AddInputFrame(&m_inputFrame);
}

void LuaConsole::OnLog(Log::Severity level, std::string_view text) {
    if (level > Log::Severity::Debug)
        return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    AddOutput(std::string(text));
}

void LuaConsole::AddOutput(std::string line) {
    std::lock_guard lock(m_outputLock);
    m_output.push_back(std::move(line));
    while (m_output.size() > MAX_OUTPUT_LINES)
        m_output.pop_front();
}

std::vector<std::string> LuaConsole::GetOutput() const {
    std::lock_guard lock(m_outputLock);
    return std::vector<std::string>(m_output.begin(), m_output.end());
}

void LuaConsole::Draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetMainViewport()->Size);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("Lua Console", nullptr, flags)) {
        const float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("##TextWindow", ImVec2(0, -footer));
        {
            std::lock_guard lock(m_outputLock);
            for (const std::string& output : m_output) {
                // Lines come from scripts, a mod's too.
                const std::string_view line = CvGui::DrawnText(output);
                CvGui::Compat::NoteMissingGlyphs(ImGui::GetFont(), line.data(), line.data() + line.size());
                ImGui::TextUnformatted(line.data(), line.data() + line.size());
            }
        }
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY())
            ImGui::SetScrollHereY(1.0f);
        ImGui::EndChild();
        ImGui::Separator();

        // Closed when Escape is let go, not pressed: the game's menu opens on
        // the release, and would see it in the frame after the console.
        if (ImGui::IsKeyReleased(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            Close();
        // The toggle key closes the console; its character is not typed. In
        // the frame that opened it the UI sees the same press: not then. A
        // press the input manager took too (the field did not have the
        // keyboard as it came) toggles the console in this frame's dispatch:
        // closed here as well, it would open again there.
        if (m_toggleAction && !ImGui::IsWindowAppearing() &&
            (ToggleKeyPressedInUi(m_toggleAction->binding) ||
             ToggleKeyPressedInUi(m_toggleAction->binding2))) {
            ImGui::GetIO().InputQueueCharacters.resize(0);
            if (!PressAwaitsDispatch(*m_toggleAction))
                Close();
        }

        ImGui::SetNextItemWidth(ImGui::GetColumnWidth(-1));
        const ImGuiInputTextFlags inputFlags = ImGuiInputTextFlags_EnterReturnsTrue |
                                               ImGuiInputTextFlags_CallbackCompletion |
                                               ImGuiInputTextFlags_CallbackHistory;
        if (ImGui::InputText("##Console", m_inputBuffer.get(), INPUT_BUFFER_SIZE, inputFlags, &InputCallback,
                             this)) {
            currentLine = m_inputBuffer.get();
            if (!currentLine.empty() && ExecLua(currentLine)) {
                std::memset(m_inputBuffer.get(), 0, INPUT_BUFFER_SIZE);
                std::memcpy(m_inputBuffer.get(), currentLine.data(),
                            std::min(currentLine.size(), INPUT_BUFFER_SIZE - 1));
            }
            m_candidates.clear();
        }
        // The field keeps the keyboard while the console is open: it takes
        // it when the console appears, after Enter (which leaves the field,
        // an empty line's too), and once a click elsewhere in the console
        // (its text, its scroll bar) has let go, so that typing always goes
        // into the field. The request is met in the next frame.
        if (ImGui::IsWindowAppearing() || !ImGui::IsAnyItemActive())
            ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::End();
}

int LuaConsole::InputCallback(ImGuiInputTextCallbackData* data) {
    LuaConsole* console = static_cast<LuaConsole*>(data->UserData);
    bool replace = false;
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        console->currentLine.assign(data->Buf, size_t(data->BufTextLen));
        replace = console->Complete(ImGui::GetIO().KeyShift);
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
        console->currentLine.assign(data->Buf, size_t(data->BufTextLen));
        if (data->EventKey == ImGuiKey_UpArrow)
            replace = console->HistoryNav(true);
        else if (data->EventKey == ImGuiKey_DownArrow)
            replace = console->HistoryNav(false);
    }
    if (replace) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, console->currentLine.c_str());
    }
    return 0;
}

bool LuaConsole::ExecLua(const std::string& line) {
    lua_State* L = State();
    const int top = lua_gettop(L);

    const std::string expression = "return " + line;
    int status = Lua::LoadChunk(L, expression.data(), expression.size(), CHUNK_PATH, true);
    if (status == LUA_ERRSYNTAX) {
        lua_pop(L, 1);
        status = Lua::LoadChunk(L, line.data(), line.size(), CHUNK_PATH, true);
        if (status == LUA_ERRSYNTAX) {
            size_t length = 0;
            const char* message = lua_tolstring(L, -1, &length);
            const std::string text(message ? message : "", length);
            lua_pop(L, 1);
            if (text.size() >= 5 && text.compare(text.size() - 5, 5, "<eof>") == 0) {
                currentLine += "\n";
                return true;
            }
            AddOutput(text);
            return false;
        }
    }
    if (status == LUA_ERRMEM) {
        lua_pop(L, 1);
        AddOutput("memory allocation failure");
        return false;
    }

    // Without a game start yet the console still needs its own globals.
    lua_getfield(L, LUA_REGISTRYINDEX, CONSOLE_GLOBAL);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        NewConsoleGlobal(L);
        lua_getfield(L, LUA_REGISTRYINDEX, CONSOLE_GLOBAL);
    }
    lua_setupvalue(L, -2, 1);

    size_t start = 0;
    for (bool first = true; start <= line.size(); first = false) {
        const size_t end = std::min(line.find('\n', start), line.size());
        AddOutput((first ? "> " : "  ") + line.substr(start, end - start));
        start = end + 1;
    }

    status = Lua::WatchedPcall(L, 0, LUA_MULTRET, 0);
    if (status != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        const std::string text = message ? message : "(error object is not a string)";
        if (status == LUA_ERRERR)
            AddOutput("error in error handler: " + text);
        else if (status == LUA_ERRMEM)
            AddOutput("memory allocation failure");
        else
            AddOutput(text);
    } else {
        const int results = lua_gettop(L) - top;
        for (int i = 1; i <= results; i++) {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, top + i);
            std::string text = "<internal error when converting result to string>";
            if (Lua::WatchedPcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING)
                text = lua_tostring(L, -1);
            lua_pop(L, 1);
            if (results > 1)
                text = "[" + std::to_string(i) + "] " + text;
            AddOutput(text);
        }
    }
    lua_settop(L, top);
    m_historyPos = -1;
    m_stash.clear();
    if (status != LUA_OK)
        return false;
    if (m_history.empty() || m_history.back() != line) {
        m_history.push_back(line);
        while (m_history.size() > MAX_HISTORY)
            m_history.pop_front();
    }
    currentLine.clear();
    return true;
}

bool LuaConsole::HistoryNav(bool up) {
    if (m_history.empty())
        return false;
    const int32_t newest = int32_t(m_history.size()) - 1;
    if (m_historyPos == -1) {
        m_stash = currentLine;
        m_historyPos = up ? newest : 0;
    } else if (up) {
        m_historyPos = m_historyPos == 0 ? -1 : m_historyPos - 1;
    } else {
        m_historyPos = m_historyPos == newest ? -1 : m_historyPos + 1;
    }
    if (m_historyPos == -1) {
        currentLine = m_stash;
        m_stash.clear();
    } else {
        currentLine = m_history[size_t(m_historyPos)];
    }
    return true;
}

bool LuaConsole::Complete(bool backwards) {
    ComputeCompletions(currentLine);
    if (m_candidates.empty())
        return false;
    const uint32_t count = uint32_t(m_candidates.size());
    if (backwards)
        m_candidateIndex = m_candidateIndex == 0 ? count - 1 : m_candidateIndex - 1;
    else
        m_candidateIndex = m_candidateIndex + 1 >= count ? 0 : m_candidateIndex + 1;
    currentLine = m_completionStem + m_candidates[m_candidateIndex];
    return true;
}

void LuaConsole::ComputeCompletions(const std::string& text) {
    m_candidates.clear();
    if (text.empty())
        return;
    size_t j = text.size();
    while (j > 0 && IsNameChar(text[j - 1]))
        j--;
    if (j == text.size() && text.back() != '.' && text.back() != ':')
        return;
    const std::string stem = text.substr(j);
    std::vector<std::string> pieces;
    bool method = false;
    while (j > 0) {
        const char c = text[j - 1];
        if (c != '.' && !(c == ':' && pieces.empty()))
            break;
        size_t k = j - 1;
        while (k > 0 && IsNameChar(text[k - 1]))
            k--;
        if (k == j - 1)
            return; // a separator needs a name before it
        if (c == ':')
            method = true;
        pieces.insert(pieces.begin(), text.substr(k, j - 1 - k));
        j = k;
    }

    lua_State* L = State();
    const int top = lua_gettop(L);
    lua_pushcfunction(L, FollowPieces);
    lua_getfield(L, LUA_REGISTRYINDEX, CONSOLE_GLOBAL);
    for (const std::string& piece : pieces)
        lua_pushlstring(L, piece.data(), piece.size());
    if (Lua::WatchedPcall(L, 1 + int(pieces.size()), 1, 0) != LUA_OK || lua_isnil(L, -1)) {
        lua_settop(L, top);
        return;
    }
    std::vector<std::string> names;
    LuaMetaType::GetNames(L, names, stem, method);
    lua_settop(L, top);

    names.erase(std::remove_if(
                    names.begin(), names.end(),
                    [&](const std::string& name) { return !name.empty() && name[0] == '_' && stem.empty(); }),
                names.end());
    if (names.empty())
        return;
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    m_candidates = std::move(names);
    m_candidateIndex = uint32_t(m_candidates.size());
    m_candidates.emplace_back();
    m_completionStem = text;
}

int LuaConsole::AutoExec(lua_State* L) {
    LuaConsole* console = static_cast<LuaConsole*>(lua_touserdata(L, lua_upvalueindex(1)));
    NewConsoleGlobal(L);

    RefCountedPtr<FileSystem::FileData> code = FileSystem::userFiles.ReadFile("console.lua");
    if (!code)
        return 0;
    const int status = Lua::LoadChunk(L, code->GetData(), code->GetSize(), "console.lua", true);
    if (status != LUA_OK) {
        if (status == LUA_ERRSYNTAX)
            Log::InfoPrintf("console.lua: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        console->AddOutput("Failed to run console.lua");
        return 0;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, CONSOLE_GLOBAL);
    lua_setupvalue(L, -2, 1);
    lua_pushcfunction(L, TracebackHandler);
    lua_insert(L, -2);
    if (Lua::WatchedPcall(L, 0, 0, -2) != LUA_OK) {
        Log::InfoPrintf("console.lua:\n%s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        console->AddOutput("Failed to run console.lua");
    }
    lua_pop(L, 1);
    return 0;
}
