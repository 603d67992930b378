/*
 * Checks the system layer on Linux against what the system itself reports: text conversion between
 * UTF-8 and wide strings, the hardware report, floating-point traps, memory figures and opening a
 * path on the desktop. The conversions are driven by tables and run through both overloads. For
 * the desktop tests, a fixture puts a script of its own first on PATH and reads back through a
 * named pipe which arguments it was given, so no real program is started.
 */
#include "core/OS.h"

#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

// Expected values from Python's UTF-8 codec (bytes.decode('utf-8',
// 'replace') and str.encode('utf-8')), which replaces each maximal invalid
// subpart with one U+FFFD: bit_patterns_model.py beside this file.
TEST(Utf8Conversion, DecodesAndReplacesMalformedSequences) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // How many replacements appear depends on how far a sequence is valid. E2 82 is a proper
    // start, so it gives one; in E0 80 AF the 80 may not follow E0, so each of the three bytes
    // gives its own. Literals are split before an A because a hex escape would take it in as a
    // digit. Values above FFFF need the 32-bit wchar_t of Linux.
    const std::vector<Case> cases = {
        {"", L""},
        {"A", L"A"},
        {"caf\xc3\xa9", L"caf\x00e9"},
        {"\xe2\x82\xac\xe0\xa0\x80\xef\xbf\xbf", L"\x20ac\x0800\xffff"},
        {"\xf0\x9f\x9a\x80", L"\x1f680"},
        {"\xf4\x8f\xbf\xbf", L"\x10ffff"},
        {"\x80", L"\xfffd"},                               // stray continuation byte
        {"\xc0\xaf", L"\xfffd\xfffd"},                     // overlong
        {"\xe0\x80\xaf", L"\xfffd\xfffd\xfffd"},           // overlong
        {"\xed\xa0\x80", L"\xfffd\xfffd\xfffd"},           // encoded surrogate
        {"\xf4\x90\x80\x80", L"\xfffd\xfffd\xfffd\xfffd"}, // above U+10FFFF
        {"\xe2\x82", L"\xfffd"},                           // truncated at the end
        {"\xe2\x82"
         "A",
         L"\xfffd"
         L"A"}, // truncated in the middle
        {"\xf0\x9f\x9a", L"\xfffd"},
        {"\xff\xfe"
         "A",
         L"\xfffd\xfffd"
         L"A"},
        {"a\xc3", L"a\xfffd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(Utf8ToWide(c.utf8.data(), c.utf8.size()), c.wide);
    }
}

TEST(Utf8Conversion, EncodesWideText) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    // For example, U+20AC has the bits 0010 000010 101100, which become E2 82 AC. A value that is
    // not a character is encoded as U+FFFD, that is EF BF BD, and the text after it goes on
    // normally.
    const std::vector<Case> cases = {
        {L"", ""},
        {L"A", "A"},
        {L"\x00e9", "\xc3\xa9"},
        // Three bytes for every character from U+0800 to U+FFFF.
        {L"\x0800\xffff\x20ac", "\xe0\xa0\x80\xef\xbf\xbf\xe2\x82\xac"},
        {L"\x1f680", "\xf0\x9f\x9a\x80"},
        {L"\x10ffff", "\xf4\x8f\xbf\xbf"},
        // Surrogates and values beyond Unicode are not characters.
        {std::wstring{wchar_t(0xd800), L'x'}, "\xef\xbf\xbdx"},
        {std::wstring{wchar_t(0x110000)}, "\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(WideToUtf8(c.wide.data(), c.wide.size()), c.utf8);
    }
}

TEST(OperatingSystem, HardwareReportEndsWithTheSystemLine) {
    const int cores = OS::GetNumCores();
    EXPECT_GE(cores, 1);
    // An upper bound rather than an equality, as fewer processors may be usable than are
    // configured.
    EXPECT_LE(cores, sysconf(_SC_NPROCESSORS_CONF));

    const std::string report = OS::GetHardwareInfo();
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(report.rfind("Hardware information: \n", 0), 0u) << report;
    EXPECT_NE(report.find("\t\tNumber of processors: " + std::to_string(cores) + "\n"), std::string::npos);
    EXPECT_NE(report.find("\t\tPage size: " + std::to_string(sysconf(_SC_PAGESIZE)) + "\n"),
              std::string::npos);

    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    std::cmatch numbers;
    // Takes the leading numbers of the kernel release: "6.8.0-45-generic" gives 6, 8 and 0, and
    // the report must end in "(6, 8, Build 0)". Without a third number the build is "0". The
    // matches point into system.release, so system has to stay alive while they are used.
    ASSERT_TRUE(std::regex_search(system.release, numbers, std::regex(R"(^(\d+)\.(\d+)(?:\.(\d+))?)")));
    const std::string last = std::string(system.sysname) + " " + system.release + " (" + numbers[1].str() +
                             ", " + numbers[2].str() + ", Build " +
                             (numbers[3].matched ? numbers[3].str() : "0") + ")";
    const std::string tail = "\n\n" + last;
    // Keeps the subtraction below from wrapping around when the report is too short.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST(OperatingSystem, DisableFPEMasksEveryException) {
    // Turns traps on first, so that there is something for DisableFPE to turn off.
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    ASSERT_NE(fegetexcept(), 0);
    OS::DisableFPE();
    EXPECT_EQ(fegetexcept(), 0);
    // Volatile, so that the division happens at run time; with the trap still enabled it would end
    // the test with SIGFPE.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero)); // no trap
}

TEST(OperatingSystem, ProcessMemoryFollowsTouchedPages) {
    const OS::ProcessMemory before = OS::GetProcessMemory();
    ASSERT_GT(before.workingSetKB, 0u);
    EXPECT_GE(before.peakWorkingSetKB, before.workingSetKB);

    constexpr size_t kBytes = 64 << 20;
    std::vector<char> block(kBytes);
    // Writing to the pages makes them resident; memory that is merely reserved would not count.
    std::memset(block.data(), 1, kBytes);
    const OS::ProcessMemory after = OS::GetProcessMemory();
    // Asks for 48 of the 64 MiB, which leaves room for other pages that the system takes back
    // meanwhile.
    EXPECT_GE(after.workingSetKB, before.workingSetKB + 48 * 1024);
    EXPECT_GE(after.peakWorkingSetKB, after.workingSetKB);
}

// A stand-in opener on $PATH reports the arguments it received through a
// named pipe.
class OpenWithDesktop : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-open-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so pattern holds the real name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_fifo = m_dir / "args";
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        const auto opener = m_dir / "xdg-open";
        // The script prints the number of its arguments and then each one on its own line. The
        // temporary stream is closed at the end of the statement, so the script is complete before
        // it is run.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << m_fifo.string() << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", (m_dir.string() + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", m_oldPath.c_str(), 1);
        std::filesystem::remove_all(m_dir);
    }

    // What the opener wrote, waiting up to 30 s for it.
    std::string ReadReport() {
        // Non-blocking, so that the open returns even if the script has not started. A script that
        // comes first waits in its own open of the pipe until this one happens.
        const int fd = open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK);
        std::string text;
        char buffer[256];
        for (;;) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, 30000) <= 0)
                break;
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            // Zero bytes mean that the script has closed its end: the report is complete.
            if (n == 0)
                break;
            if (n > 0)
                text.append(buffer, size_t(n));
        }
        close(fd);
        return text;
    }

    std::filesystem::path m_dir, m_fifo;
    std::string m_oldPath;
};

TEST_F(OpenWithDesktop, HandsTheTargetOverAsOneArgument) {
    const std::string target = "/tmp/My Saves; touch \"$HOME/x\" $(id) `id` | cat";
    // Must return without waiting for the opener, which cannot finish before ReadReport opens the
    // pipe.
    ASSERT_TRUE(OS::OpenWithDesktop(target));
    // The count of 1 shows that no shell split or expanded the target, despite its spaces, quotes
    // and substitutions.
    EXPECT_EQ(ReadReport(), "1\n" + target + "\n");
}

TEST_F(OpenWithDesktop, FailsWithoutAnOpener) {
    // A folder that does not exist, so no opener can be found; TearDown puts the old PATH back.
    setenv("PATH", (m_dir / "empty").c_str(), 1);
    EXPECT_FALSE(OS::OpenWithDesktop("/tmp"));
}

TEST_F(OpenWithDesktop, OpensTheUserFolder) {
    OS::OpenUserFolder();
    EXPECT_EQ(ReadReport(), "1\n" + FileSystem::userFiles.GetRoot() + "\n");
}
