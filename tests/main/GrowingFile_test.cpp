#include "GrowingFile.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Each step changes the file as a writer would, then reads it: the text read
// is always the file's whole text, however it changed.
TEST(GrowingFile, ReadsTheWholeTextWhateverBecameOfTheLog) {
    enum class Change { Append, Truncate, Replace, Remove };
    struct Step {
        Change change;
        std::string text;
        std::string expected;
    };
    const Step steps[] = {
        {Change::Append, "", ""},
        {Change::Append, "first line\n", "first line\n"},
        {Change::Append, "second", "first line\nsecond"},
        {Change::Append, " line\n", "first line\nsecond line\n"},
        // Cut short and written again: read from the start.
        {Change::Truncate, "new\n", "new\n"},
        // A new file under the name, longer than what was read: read anew.
        {Change::Replace, "replaced and longer than before\n", "replaced and longer than before\n"},
        {Change::Remove, "", ""},
        {Change::Append, "back\n", "back\n"},
    };
    // The program's log in a user folder.
    const TestUserFolder home("growing");
    ASSERT_FALSE(home.Path().empty());
    const std::filesystem::path path = home.Path() / "Corvane/output.txt";
    const std::filesystem::path other = home.Path() / "Corvane/other.txt";
    const auto write = [](const std::filesystem::path& to, const std::string& text, std::ios::openmode mode) {
        std::ofstream(to, std::ios::binary | mode) << text;
    };
    GrowingFile file(path.string());
    EXPECT_EQ(file.Read(), "");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        switch (step.change) {
        case Change::Append:
            write(path, step.text, std::ios::app);
            break;
        case Change::Truncate:
            write(path, step.text, std::ios::trunc);
            break;
        case Change::Replace:
            write(other, step.text, std::ios::trunc);
            std::filesystem::rename(other, path);
            break;
        case Change::Remove:
            std::filesystem::remove(path);
            break;
        }
        EXPECT_EQ(file.Read(), step.expected);
    }
}
