#pragma once

#include "app/InputFrame.h"
#include "core/Log.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ImGuiInputTextCallbackData;
struct lua_State;

// The in-game Lua console: runs typed lines in its own global table that
// falls back to the scripts' globals, shows results, errors and the log,
// keeps a history and completes names with Tab.
class LuaConsole {
public:
    // Output lines and history entries kept; older ones are dropped.
    static constexpr size_t MAX_OUTPUT_LINES = 2000;
    static constexpr size_t MAX_HISTORY = 500;
    static constexpr size_t INPUT_BUFFER_SIZE = 1024;

    // gameExists answers whether a game runs (the console opens only then).
    LuaConsole(Input::Manager* input, std::function<bool()> gameExists);
    ~LuaConsole();
    LuaConsole(const LuaConsole&) = delete;
    LuaConsole& operator=(const LuaConsole&) = delete;

    void SetupBindings();
    bool IsActive() const { return m_active; }
    void Toggle();
    // Closes the console if open: on the player's death and at a game's start.
    void Close();
    // Draws the console window; between the UI frame's start and its render.
    void Draw();

    // Runs one line; true when the input is to be replaced by currentLine.
    bool ExecLua(const std::string& line);
    bool HistoryNav(bool up);
    bool Complete(bool backwards);
    void ComputeCompletions(const std::string& text);

    // A copy of the output lines, oldest first.
    std::vector<std::string> GetOutput() const;
    const std::deque<std::string>& GetHistory() const { return m_history; }
    const std::vector<std::string>& GetCandidates() const { return m_candidates; }
    std::string currentLine;

    // Registers the toggle action's default binding (backquote).
    static void RegisterBinding(Input::Manager* input);

private:
    static int InputCallback(ImGuiInputTextCallbackData* data);
    static int AutoExec(lua_State* L);
    void AddOutput(std::string line);
    void OnLog(Log::Severity level, std::string_view text);
    void SetActive(bool active);

    bool m_active = false;
    Input::InputFrame m_inputFrame;
    InputBindings::Action* m_toggleAction = nullptr;
    std::function<bool()> m_gameExists;
    ScopedConnection m_logConnection;
    // The log may append from any thread: output is read and written under the lock.
    mutable std::mutex m_outputLock;
    std::deque<std::string> m_output;
    std::deque<std::string> m_history;
    std::string m_stash;
    std::unique_ptr<char[]> m_inputBuffer;
    int32_t m_historyPos = -1;
    std::string m_completionStem;
    std::vector<std::string> m_candidates;
    uint32_t m_candidateIndex = 0;
};
