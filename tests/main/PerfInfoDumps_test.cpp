#include "../galaxy/GalaxyTestSetup.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/StarSystem.h"
#include "main/PerfInfoDumps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <vector>

namespace {

// Files made in the user folder, removed again at the end of each test.
class PerfInfoDumpsTest : public ::testing::Test {
protected:
    void SetUp() override { InitTestFileSystem(); }
    void TearDown() override {
        for (const std::string& name : m_made)
            FileSystem::userFiles.RemoveFile(name);
        FileSystem::userFiles.writeCalls = FileSystem::FileSourceFS::RealWriteCalls();
    }
    void Make(const std::string& name) {
        ASSERT_TRUE(FileSystem::userFiles.WriteFileAtomic(name, "taken"));
        m_made.push_back(name);
    }
    void Made(const std::string& name) { m_made.push_back(name); }
    static std::string Read(const std::string& name) {
        RefCountedPtr<FileSystem::FileData> data = FileSystem::userFiles.ReadFile(name);
        return data ? std::string(data->AsStringView()) : std::string();
    }
    static RefCountedPtr<StarSystem> Sol() {
        return TestGalaxy()->GetStarSystemCache().GetOrGenerate(SystemPath(0, 0, 0, 0));
    }
    // Entries of the user folder whose names begin with prefix.
    static std::vector<std::string> Entries(const std::string& prefix) {
        std::vector<FileSystem::FileInfo> all;
        FileSystem::userFiles.ReadDirectory("", all);
        std::vector<std::string> names;
        for (const auto& info : all)
            if (info.GetName().rfind(prefix, 0) == 0)
                names.push_back(info.GetName());
        return names;
    }

    std::vector<std::string> m_made;
};

// A safe name in the user folder, numbered from 2 past the names taken.
TEST_F(PerfInfoDumpsTest, FreeNameIsSanitisedAndNumberedPastTakenOnes) {
    struct Case {
        const char* system;
        std::vector<std::string> taken;
        const char* expected;
    };
    const Case cases[] = {
        {"dumptest Alpha", {}, "dumptest_Alpha.json"},
        {"dumptest-b", {"dumptest-b.json"}, "dumptest-b-2.json"},
        {"dumptest-c", {"dumptest-c.json", "dumptest-c-2.json"}, "dumptest-c-3.json"},
        {"dumptest-d", {"dumptest-d.json", "dumptest-d-3.json"}, "dumptest-d-2.json"},
        {"dumptest/../e", {}, "dumptest_2f.._2fe.json"},
        {"../dumptest", {}, "x.._2fdumptest.json"},
        {"", {}, "x.json"},
    };
    for (const Case& c : cases) {
        for (const std::string& name : c.taken)
            Make(name);
        EXPECT_EQ(PerfInfoDumps::FreeJsonName(c.system), c.expected) << c.system;
    }
    // A folder takes a name as well as a file does.
    ASSERT_TRUE(FileSystem::userFiles.MakeDirectory("dumptest-f.json"));
    EXPECT_EQ(PerfInfoDumps::FreeJsonName("dumptest-f"), "dumptest-f-2.json");
    ::rmdir(FileSystem::userFiles.GetHostPath("dumptest-f.json").c_str());
}

// Sol's editor JSON against data/systems/00_sol.lua: 42 bodies (the star and
// the 41 made by its helpers), sector (0, 0, 0), position v(0.5, 0.5, 0) of
// the sector's 8 units. A second export never replaces the first.
TEST_F(PerfInfoDumpsTest, EditorJsonOfSolIsWrittenUnderAFreeName) {
    RefCountedPtr<StarSystem> sol = Sol();
    const std::string first = PerfInfoDumps::ExportEditorJson(*sol);
    Made(first);
    ASSERT_EQ(first, "Sol.json");
    const std::string text = Read(first);
    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json["name"], "Sol");
    EXPECT_EQ(json["stars"], nlohmann::json::array({"STAR_G"}));
    EXPECT_EQ(json["sector"], nlohmann::json::array({0, 0, 0}));
    EXPECT_EQ(json["pos"], nlohmann::json::array({4.0, 4.0, 0.0}));
    EXPECT_EQ(json["index"], 0);
    ASSERT_EQ(json["bodies"].size(), 42u);
    EXPECT_EQ(json["bodies"][0]["name"], "Sol");
    EXPECT_NE(text.find("\n\t\"bodies\""), std::string::npos) << "indented by one tab";

    const std::string second = PerfInfoDumps::ExportEditorJson(*sol);
    Made(second);
    EXPECT_EQ(second, "Sol-2.json");
    EXPECT_EQ(Read(first), text);
    EXPECT_EQ(Read(second), text);

    // A failed write gives no name and leaves neither a file nor a temporary one.
    FileSystem::userFiles.writeCalls.rename = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    EXPECT_EQ(PerfInfoDumps::ExportEditorJson(*sol), "");
    EXPECT_EQ(Entries("Sol"), (std::vector<std::string>{"Sol-2.json", "Sol.json"}));
}

// The text dump goes into the open log file, and nowhere without one.
TEST_F(PerfInfoDumpsTest, TextDumpGoesIntoTheLogFile) {
    RefCountedPtr<StarSystem> sol = Sol();
    Log::Logger& log = Log::GetLog();
    ASSERT_EQ(log.file, nullptr);
    EXPECT_FALSE(PerfInfoDumps::DumpToLog(*sol));
    ASSERT_TRUE(log.SetLogFile("dumptest-log.txt"));
    Made("dumptest-log.txt");
    EXPECT_TRUE(PerfInfoDumps::DumpToLog(*sol));
    {
        const auto lock = log.LockFile();
        std::fclose(log.file);
        log.file = nullptr;
    }
    const std::string text = Read("dumptest-log.txt");
    EXPECT_EQ(text.rfind("StarSystem(0,0,0,0) {\n\t\"Sol\"\n", 0), 0u) << text.substr(0, 200);
    // 11 spaceports: the ground and orbital ports of the data file.
    EXPECT_NE(text.find("\t42 bodies, 11 spaceports \n"), std::string::npos);
}

} // namespace
