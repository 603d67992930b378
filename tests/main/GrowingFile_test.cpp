#include "GrowingFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class GrowingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dirTemplate[] = "/tmp/corvane-growing-XXXXXX";
        ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
        m_dir = dirTemplate;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void Write(const std::string& name, const std::string& text, std::ios::openmode mode) const {
        std::ofstream(m_dir + "/" + name, std::ios::binary | mode) << text;
    }

    std::string m_dir;
};

// Each step changes the file as a writer would, then reads it: the text read
// is always the file's whole text, however it changed.
TEST_F(GrowingFileTest, ReadsTheWholeTextWhateverBecameOfTheFile) {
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
    const std::string path = m_dir + "/log.txt";
    GrowingFile file(path);
    EXPECT_EQ(file.Read(), "");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        switch (step.change) {
        case Change::Append:
            Write("log.txt", step.text, std::ios::app);
            break;
        case Change::Truncate:
            Write("log.txt", step.text, std::ios::trunc);
            break;
        case Change::Replace:
            Write("other.txt", step.text, std::ios::trunc);
            std::filesystem::rename(m_dir + "/other.txt", path);
            break;
        case Change::Remove:
            std::filesystem::remove(path);
            break;
        }
        EXPECT_EQ(file.Read(), step.expected);
    }
}

} // namespace
