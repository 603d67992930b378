/*
 * Ties a folder on disk to the lifetime of an object: the constructor makes it under the system's
 * temporary path, and the destructor deletes it with its contents. The other methods resolve
 * relative paths against it.
 */
#pragma once

// A fresh host folder for one test, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TempFolder {
public:
    TempFolder() {
        // Null outside a running test, so the object has to be made within one.
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // Tells apart several folders made by the same test.
        static int count = 0;
        std::string name = std::string("corvane-") + std::to_string(::getpid()) + "-" +
                           std::to_string(++count) + "-" + test->test_suite_name() + "-" + test->name();
        // Parameterised tests have names such as "Suite/0", whose slash would otherwise nest
        // folders.
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would delete the folder while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return (m_path / relative).string(); }

    // Writes a file, making its folders.
    void Write(const std::string& relative, const std::string& contents) const {
        const auto file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the contents can be read
        // straight after.
        std::ofstream(file, std::ios::binary) << contents;
    }
    void MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(m_path / relative);
    }
    std::string Read(const std::string& relative) const {
        // A file that cannot be opened reads as empty text.
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};
