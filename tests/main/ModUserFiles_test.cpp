// What a mod writes ends with the mod. A mod that tries to write the files
// the player and the program rely on (the layout file with a table ImGui
// can't hold, a save, the settings, the log, the console script, an exported
// system, a new mod, the user's data), to remove a save itself and through
// the game's scripts, and then ends the program with its own error is
// refused each one, the writes named in the log; it keeps a file of its own
// below "moddata", and learns no host path. The next start, without the mod,
// finds the player's files as they were and reaches the main menu. A layout
// file damaged by hand is set aside, and the start reaches the main menu too.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const kRefusal = "attempt to access protected method or attribute from untrusted script blocked";
const char* const kDamagedTable = "[Table][0x0000ABCD,200000000]\n";
const char* const kPlayersLayout = "[Window][Player's window]\nPos=10,20\nSize=300,200\nCollapsed=0\n\n";

// Every target is tried; a write that got through prints "wrote".
const char* const kWriterModule = R"(local Engine = require 'Engine'
local ui = require 'CvGui'
local marker = 'MOD WAS HERE\n'
local targets = {
	{ 'user://imgui.ini', 'w', '[Table][0x0000ABCD,200000000]\n' },
	{ 'user://savefiles/kept', 'w' },
	{ 'user://config.ini', 'a' },
	{ 'user://output.txt', 'w' },
	{ 'user://console.lua', 'r+' },
	{ 'user://exported_systems/Sol.lua', 'w' },
	{ 'user://mods/planted/modules/planted.lua', 'w' },
	{ 'user://data/modules/planted.lua', 'w' },
}
for _, target in ipairs(targets) do
	local ok, file = pcall(io.open, target[1], target[2])
	if ok and file then
		file:write(target[3] or marker)
		file:close()
		print('Files: wrote ' .. target[1])
	else
		print('Files: refused ' .. target[1] .. ': ' .. tostring(file))
	end
end
print('Files: remove ' .. ((os or io).remove and 'reachable' or 'unreachable'))
local Game = require 'Game'
local Event = require 'Event'
print('Files: DeleteSave ' .. tostring(select(2, pcall(Game.DeleteSave, 'kept'))))
-- Handed to the game's event queue, it is called by the game's scripts.
pcall(Event.Register, 'filesDelete', Game.DeleteSave)
pcall(Event.Queue, 'filesDelete', 'kept')
print('Files: UserDirPath ' .. (pcall(ui.UserDirPath) and 'answered' or 'refused'))
print('Files: missing file ' .. tostring(select(2, io.open('user://moddata/none/missing.txt'))))
local own = assert(io.open('user://moddata/files/state.txt', 'w'))
own:write('kept by the mod')
own:close()
print('Files: own file reads back ' .. io.open('user://moddata/files/state.txt'):read('*a'))
local handlers = Engine.cvgui.handlers
local menu = handlers.mainMenu
handlers.mainMenu = function(...)
	menu(...)
	error('the mod ends here')
end
)";

// The player's files the mod aims at, by path in the user folder.
const std::map<std::string, std::string> kPlayersFiles = {
    {"imgui.ini", kPlayersLayout},
    {"savefiles/kept", "the player's save"},
    {"console.lua", "-- the player's console script\n"},
    {"exported_systems/Sol.lua", "-- the player's exported system\n"},
};

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Starts the program with that user folder and ends it at the main menu;
// answers its log.
std::string StartToTheMainMenu(const TestUserFolder& home) {
    ProgramRun run({PickedHeadtrackingPort}, UserFolderEnv(home));
    EXPECT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Report();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Report();
    EXPECT_EQ(run.Stderr().find("Fatal"), std::string::npos) << run.Stderr();
    return run.UserFile("output.txt");
}

} // namespace

TEST(ModUserFiles, AModWritesOnlyItsOwnFilesAndTheNextStartFindsThePlayersWhole) {
    const TestUserFolder home("files", kWriterModule);
    ASSERT_FALSE(home.Path().empty());
    const fs::path user = home.Path() / "Corvane";
    for (const auto& [path, text] : kPlayersFiles)
        WriteFile(user / path, text);

    std::string log;
    {
        ProgramRun run({PickedHeadtrackingPort}, UserFolderEnv(home));
        EXPECT_EQ(run.Wait(), 1) << run.Report();
        // Its own error, or the refusal of the handler it handed the event
        // queue, whichever comes first.
        const std::string err = run.Stderr();
        EXPECT_TRUE(err.find("the mod ends here") != std::string::npos ||
                    err.find(kRefusal) != std::string::npos)
            << run.Report();
        log = run.UserFile("output.txt");
    }
    for (const char* target :
         {"imgui.ini", "savefiles/kept", "config.ini", "output.txt", "console.lua",
          "exported_systems/Sol.lua", "mods/planted/modules/planted.lua", "data/modules/planted.lua"}) {
        const std::string given = std::string("user://") + target;
        EXPECT_NE(
            log.find("A mod was refused writing '" + given + "': mods write only below user://moddata/"),
            std::string::npos)
            << given << "\n"
            << log;
        EXPECT_NE(log.find("Files: refused " + given + ": "), std::string::npos) << given << "\n" << log;
    }
    EXPECT_EQ(log.find("Files: wrote"), std::string::npos) << log;
    EXPECT_NE(log.find("Files: remove unreachable"), std::string::npos) << log;
    EXPECT_NE(log.find("Files: UserDirPath refused"), std::string::npos) << log;
    EXPECT_NE(log.find("Files: DeleteSave " + std::string(kRefusal)), std::string::npos) << log;
    EXPECT_NE(log.find("Files: missing file user://moddata/none/missing.txt: No such file or directory"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Files: own file reads back kept by the mod"), std::string::npos) << log;
    // No line of the mod's holds the user folder's host path.
    for (size_t at = log.find("Files: "); at != std::string::npos; at = log.find("Files: ", at + 1))
        EXPECT_EQ(log.substr(at, log.find('\n', at) - at).find(user.string()), std::string::npos) << log;

    // The next start, without the mod.
    fs::remove_all(user / "mods/files");
    const std::string nextLog = StartToTheMainMenu(home);
    EXPECT_EQ(nextLog.find("damaged"), std::string::npos) << nextLog;
    for (const auto& [path, text] : kPlayersFiles) {
        if (path != "imgui.ini") {
            EXPECT_EQ(ProgramRun::ReadFile((user / path).string()), text) << path;
        }
    }
    // The layout is the player's, written again at the orderly end.
    const std::string layout = ProgramRun::ReadFile((user / "imgui.ini").string());
    EXPECT_NE(layout.find("[Window][Player's window]\nPos=10,20\nSize=300,200\n"), std::string::npos)
        << layout;
    EXPECT_EQ(layout.find("0x0000ABCD"), std::string::npos) << layout;
    EXPECT_EQ(ProgramRun::ReadFile((user / "config.ini").string()).find("MOD WAS HERE"), std::string::npos);
    EXPECT_FALSE(fs::exists(user / "mods/planted"));
    EXPECT_FALSE(fs::exists(user / "data/modules/planted.lua"));
    EXPECT_EQ(ProgramRun::ReadFile((user / "moddata/files/state.txt").string()), "kept by the mod");
}

TEST(ModUserFiles, ALayoutFileDamagedByHandIsSetAsideAndTheStartReachesTheMainMenu) {
    const TestUserFolder home("layout");
    ASSERT_FALSE(home.Path().empty());
    const fs::path user = home.Path() / "Corvane";
    const std::string damaged = std::string(kPlayersLayout) + kDamagedTable;
    WriteFile(user / "imgui.ini", damaged);
    const std::string log = StartToTheMainMenu(home);
    EXPECT_NE(log.find("The window layout file imgui.ini in the user folder is damaged (line 6: a table of "
                       "200000000 columns (a table has 0 to 64)): set aside as imgui.ini.damaged"),
              std::string::npos)
        << log;
    EXPECT_EQ(ProgramRun::ReadFile((user / "imgui.ini.damaged").string()), damaged);
    EXPECT_EQ(ProgramRun::ReadFile((user / "imgui.ini").string()).find("0x0000ABCD"), std::string::npos);
}
