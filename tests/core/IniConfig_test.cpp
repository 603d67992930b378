/*
 * Checks IniConfig from parsing through typed access to writing back, using real files in a
 * temporary folder. A config read from a FileSourceFS remembers where it came from, so the tests
 * change settings, call Save and compare the file's bytes. The dirty flag is followed throughout:
 * a real change sets it, a successful save clears it and a failed one leaves it set. Later tests
 * cover failed writes, settings that would not survive a round trip, overrides that stay out of
 * the file, and limits on line length.
 */
#include "core/IniConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../support/HeapPeak.h"
#include "../support/TempFolder.h"
#include "core/FileSystem.h"
#include "core/Log.h"

namespace {

class IniTest : public testing::Test {
protected:
    TempFolder folder;
    FileSystem::FileSourceFS source{folder.Path().string()};

    // The text goes through a file, so the returned config can later Save to test.ini. Its source
    // is a member of the fixture and outlives the config inside the test.
    IniConfig ReadText(const std::string& text) {
        folder.Write("test.ini", text);
        IniConfig ini;
        ini.Read(source, "test.ini");
        return ini;
    }
};

// Exposes the run-only layer.
struct LayeredConfig : IniConfig {
    using IniConfig::SetOverride;
};

} // namespace

TEST_F(IniTest, ParsesTheFormat) {
    // The text mixes CR LF, a lone CR and LF as line ends. The byte order mark must be dropped, or
    // the first key would not be found as "top".
    const IniConfig ini = ReadText("\xEF\xBB\xBF"
                                   "top = 1\r\n"
                                   "# comment = not a key\r"
                                   "[ spaced ]\n"
                                   "k = a = b\n"
                                   "=emptyKey\n"
                                   "empty=\n"
                                   "[]\n"
                                   "second=2\n"
                                   "[unclosed\n"
                                   "; not a comment\n"
                                   "[s]\n"
                                   "x=1\n"
                                   "[s]\n"
                                   "x=2\n"
                                   "[onlyComments]\n"
                                   "# nothing\n");
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(ini.String("top", "?"), "1");
    // The empty header "[]" leads back to the unnamed section, where top already is.
    EXPECT_EQ(ini.String("second", "?"), "2");
    // The line is split at its first '=' and the value keeps the second. Spaces around key and
    // value are trimmed, but those inside the brackets belong to the section's name.
    EXPECT_EQ(ini.String(" spaced ", "k", "?"), "a = b");
    EXPECT_EQ(ini.String(" spaced ", "", "?"), "emptyKey");
    EXPECT_TRUE(ini.HasEntry(" spaced ", "empty"));
    EXPECT_EQ(ini.String(" spaced ", "empty", "?"), "");
    // A section that appears twice is merged, and the later value of a repeated key wins.
    EXPECT_EQ(ini.String("s", "x", "?"), "2");
    EXPECT_FALSE(ini.HasEntry("", "# comment"));
    EXPECT_FALSE(ini.HasEntry("onlyComments", "# nothing"));
    EXPECT_FALSE(ini.HasEntry("spaced", "k"));
    EXPECT_FALSE(ini.HasEntry("nowhere", "k"));
}

TEST_F(IniTest, OnlyAByteOrderMarkAndBlankLines) {
    const IniConfig ini = ReadText("\xEF\xBB\xBF\n\r\n   \t\n");
    EXPECT_FALSE(ini.IsDirty());
    // Blank lines must not turn into an entry with an empty key, which the format otherwise
    // allows.
    EXPECT_FALSE(ini.HasEntry("", ""));
}

TEST_F(IniTest, TypedGetters) {
    const IniConfig ini = ReadText("spaced= 42 \nletters=42px\nempty=\nneg=-7\nhex=0x10\nbig=99999999999\n"
                                   "small=-99999999999\nf=0.5\nexp=1e3\nfbad=1.5x\n");
    // The whole trimmed text must be a decimal number, so "42px" and "0x10" give the default,
    // while numbers out of range are clamped to the limits of int. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    const std::pair<std::string, int> ints[] = {
        {"spaced", 42}, {"letters", -1}, {"empty", -1},       {"neg", -7},
        {"hex", -1},    {"missing", -1}, {"big", 2147483647}, {"small", -2147483647 - 1}};
    for (const auto& [key, expected] : ints)
        EXPECT_EQ(ini.Int(key, -1), expected) << key;
    const std::pair<std::string, float> floats[] = {
        {"f", 0.5f}, {"exp", 1000.0f}, {"fbad", -1.0f}, {"neg", -7.0f}};
    for (const auto& [key, expected] : floats)
        EXPECT_EQ(ini.Float(key, -1.0f), expected) << key;
}

TEST_F(IniTest, SettersMarkDirtyOnlyOnChangeAndFormatNumbers) {
    IniConfig ini;
    EXPECT_FALSE(ini.IsDirty());
    ini.SetFloat("a", 0.8f);
    EXPECT_TRUE(ini.IsDirty());
    ini.SetFloat("tiny", 0.00001f);
    ini.SetFloat("third", 1.0f / 3.0f);
    ini.SetInt("n", -12);
    // Floats are written with six significant digits and without trailing zeros, so 0.8f does not
    // show its binary error as 0.800000012.
    EXPECT_EQ(ini.String("a", ""), "0.8");
    EXPECT_EQ(ini.String("tiny", ""), "1e-05");
    EXPECT_EQ(ini.String("third", ""), "0.333333");
    EXPECT_EQ(ini.String("n", ""), "-12");

    IniConfig read = ReadText("k=v\n");
    // Setting the value a key already has is no change, so it must not cause a save.
    read.SetString("", "k", "v");
    EXPECT_FALSE(read.IsDirty());
    read.SetString("", "k", "w");
    EXPECT_TRUE(read.IsDirty());
}

TEST_F(IniTest, WritesSortedSectionsAndSkipsEmptyValues) {
    IniConfig ini;
    ini.SetString("zeta", "b", "2");
    ini.SetString("zeta", "a", "1");
    ini.SetString("", "top", "t");
    ini.SetString("alpha", "blank", "");
    // A section that is asked for but never filled leaves no header in the file, whereas alpha,
    // whose only value is empty, keeps its header.
    ini.Section("nothing");
    ini.SetString("", "none", "");
    ASSERT_TRUE(ini.Write(source, "out.ini"));
    // The unnamed section comes first because its entries have no header to go under; placed
    // later, they would be read back as part of the section above them.
    EXPECT_EQ(folder.Read("out.ini"), "top=t\n\n[alpha]\n\n[zeta]\na=1\nb=2\n");
}

TEST_F(IniTest, SaveWritesBackOnlyToAHostFile) {
    IniConfig ini = ReadText("a=1\n");
    ini.SetString("", "b", "2");
    ASSERT_TRUE(ini.Save());
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(folder.Read("test.ini"), "a=1\nb=2\n");

    FileSystem::FileSourceUnion data;
    data.AppendSource(&source);
    IniConfig throughUnion;
    throughUnion.Read(data, "test.ini");
    EXPECT_EQ(throughUnion.String("a", ""), "1");
    throughUnion.SetString("", "a", "changed");
    // The union finds the file in a host folder, yet a config read through it has no place of its
    // own to save to, and the file stays as it was.
    EXPECT_FALSE(throughUnion.Save());
    EXPECT_EQ(folder.Read("test.ini"), "a=1\nb=2\n");

    IniConfig missing;
    missing.Read(source, "missing.ini");
    // A missing file leaves the config dirty, so that a first save creates it.
    EXPECT_TRUE(missing.IsDirty());
    missing.SetString("", "k", "v");
    ASSERT_TRUE(missing.Save());
    EXPECT_EQ(folder.Read("missing.ini"), "k=v\n");
}

TEST_F(IniTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
    IniConfig ini = ReadText("a=1\n");
    ini.SetString("", "a", "2");
    // The folder cannot take a new file: nothing may be truncated.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0500), 0);
    const bool canStillWrite = ::access(folder.Path().c_str(), W_OK) == 0; // root ignores modes
    if (!canStillWrite) {
        EXPECT_FALSE(ini.Save());
        EXPECT_TRUE(ini.IsDirty());
        EXPECT_EQ(folder.Read("test.ini"), "a=1\n");
    }
    ::chmod(folder.Path().c_str(), 0700);
    // The folder has its write permission back at this point, which creating the directory needs.
    folder.MakeDir("dir.ini");
    // A directory already has this name, so the file cannot be put in its place. The next path
    // leaves the source's root. Both must come back as false, not as an exception.
    EXPECT_FALSE(ini.Write(source, "dir.ini"));
    EXPECT_FALSE(ini.Write(source, "../escape.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "escape.ini"));
}

// Failures injected into the replacement itself, as a full disk or a failed
// rename gives them: the old file keeps every byte and nothing is left beside it.
TEST_F(IniTest, AFailedReplacementKeepsTheOldFileByteForByte) {
    using Calls = FileSystem::FileSourceFS::WriteCalls;
    // Static storage lets the lambda below use the counter without a capture, and only a lambda
    // without captures converts to a plain function pointer.
    static int writes;
    const auto real = FileSystem::FileSourceFS::RealWriteCalls();
    const auto noSpace = [](int, const void*, size_t) -> long {
        errno = ENOSPC;
        return -1;
    };
    // The first write takes three bytes, the next finds the disk full.
    const auto fullAfterThreeBytes = [](int fd, const void* data, size_t size) -> long {
        // The first call writes up to three bytes and succeeds, which is a legal short write. The
        // caller must come back for the rest, and that second call fails.
        if (writes++ > 0) {
            errno = ENOSPC;
            return -1;
        }
        return long(::write(fd, data, std::min<size_t>(size, 3)));
    };
    const auto renameFails = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    const struct {
        const char* what;
        Calls calls;
    } cases[] = {
        {"nothing written", {noSpace, real.rename}},
        {"disk full halfway", {fullAfterThreeBytes, real.rename}},
        {"rename fails", {real.write, renameFails}},
    };
    // The CR LF, the comment and the 0xff byte would not survive a rewrite from the parsed
    // settings, so even a rewrite with the same values would show.
    const std::string old = "a=1\r\n# kept as it is \xff\n[s]\nb=2\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IniConfig ini = ReadText(old);
        ini.SetString("", "a", "a new and longer value");
        // The counter is shared by all rounds of the loop and has to start at zero for the short
        // write to happen.
        writes = 0;
        source.writeCalls = c.calls;
        EXPECT_FALSE(ini.Save());
        // The real calls are put back before the checks, so the second Save below works on the
        // same config.
        source.writeCalls = real;
        EXPECT_TRUE(ini.IsDirty());
        EXPECT_EQ(folder.Read("test.ini"), old);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename());
        // A partly written temporary file left in the folder would show up as a second name.
        EXPECT_EQ(names, std::vector<std::string>{"test.ini"});
        // With the real calls back the same settings are saved.
        EXPECT_TRUE(ini.Save());
        // Save writes from the parsed settings and does not patch the old text, so the comment and
        // the CR LF ends are gone.
        EXPECT_EQ(folder.Read("test.ini"), "a=a new and longer value\n\n[s]\nb=2\n");
    }
}

TEST_F(IniTest, SettingsThatWouldInjectLinesAreRefused) {
    IniConfig ini;
    // Written out, these would read back as something else: the first value would open a section,
    // "k=x" would split at its first '=', "#k" would be a comment, "[k" with "v]" would form the
    // header "[k=v]", and " k" would lose its space.
    const std::tuple<std::string, std::string, std::string> refused[] = {
        {"", "k", "1\n[evil]\nx=2"}, {"", "k=x", "1"}, {"", "#k", "1"}, {"", "[k", "v]"}, {"", " k", "1"},
        {"s\n", "k", "1"},           {"", "k\r", "1"},
    };
    for (const auto& [section, key, value] : refused) {
        ini.SetString(section, key, value);
        EXPECT_FALSE(ini.HasEntry(section, key)) << key;
    }
    // A refused setting counts as no change.
    EXPECT_FALSE(ini.IsDirty());
    // Inside a value these characters are plain text: the line is split at its first '=', and '#'
    // and '[' matter only at the start.
    ini.SetString("", "k", "a=b # not a comment [x]");
    ASSERT_TRUE(ini.Write(source, "out.ini"));
    IniConfig back;
    back.Read(source, "out.ini");
    EXPECT_EQ(back.String("k", ""), "a=b # not a comment [x]");
    EXPECT_FALSE(back.HasEntry("evil", "x"));
}

TEST_F(IniTest, OverridesApplyButAreNeverWritten) {
    folder.Write("test.ini", "w=1920\n");
    LayeredConfig ini;
    ini.Read(source, "test.ini");
    ini.SetOverride("", "w", "800");
    ini.SetOverride("", "only", "x");
    EXPECT_EQ(ini.Int("w", 0), 800);
    EXPECT_TRUE(ini.HasEntry("", "only"));
    ini.SetString("", "other", "1");
    ASSERT_TRUE(ini.Save());
    // The file keeps 1920 while the getter answers 800, and the key that exists only as an
    // override is not written at all.
    EXPECT_EQ(folder.Read("test.ini"), "other=1\nw=1920\n");
    // An explicit change of an overridden key is a real setting.
    ini.SetInt("w", 1024);
    // The override must give way here, or the getter would go on answering 800.
    EXPECT_EQ(ini.Int("w", 0), 1024);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(folder.Read("test.ini"), "other=1\nw=1024\n");
}

// A line, key or section name beyond its bound is ignored with a warning
// naming it (cut short), its setting keeps its default, and the reader holds
// no more of it than the bound, however long the line.
TEST(IniBoundsTest, OversizedLinesKeysAndSectionsAreIgnoredWithAWarning) {
    TempFolder folder;
    FileSystem::FileSourceFS source{folder.Path().string()};
    std::vector<std::string> warnings;
    // The list of warnings is declared before the connection and so is destroyed after it; the
    // listener holds a reference to it.
    ScopedConnection listen(Log::GetLog().listeners.connect(
        [&warnings](Time::DateTime, Log::Severity level, std::string_view text) {
            if (level == Log::Severity::Warning)
                warnings.emplace_back(text);
        }));
    // This is 3 MiB, built before the heap is measured. A peak below 1 MiB therefore shows that
    // the reader never held such a line whole.
    const std::string huge(3 << 20, 'x');
    folder.Write("big.ini", "before=1\n"
                            "HugeValue=" +
                                huge + "\n" + huge + "Key=1\n" + "[" + huge +
                                "]\n"
                                "underHugeSection=1\n"
                                "[kept]\n"
                                "long=" +
                                std::string(IniConfig::MAX_LINE - 5, 'v') + "\n" + std::string(300, 'k') +
                                "=1\n"
                                "[]\n"
                                "last=1");
    IniConfig ini;
    {
        HeapPeak heap;
        ini.Read(source, "big.ini");
        EXPECT_LT(heap.Peak(), size_t(1 << 20));
    }
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(ini.String("before", "?"), "1");
    EXPECT_FALSE(ini.HasEntry("", "HugeValue"));
    // Entries below a refused header are dropped with it and must not slip into the section before
    // it. They cause no warning of their own.
    EXPECT_FALSE(ini.HasEntry("", "underHugeSection"));
    // "long=" takes five characters, so this line is exactly MAX_LINE long and still accepted. The
    // 300-character key after it is not, which leaves one entry in the section.
    EXPECT_EQ(ini.String("kept", "long", "?").size(), IniConfig::MAX_LINE - 5);
    EXPECT_EQ(ini.Sections().at("kept").size(), 1u);
    EXPECT_EQ(ini.String("last", "?"), "1");
    EXPECT_EQ(ini.Sections().size(), 2u);
    const std::string shown(64, 'x');
    // These follow the order of the file. The second is the oversized key and the third the
    // oversized header; both names are cut to the same 64 characters, so their texts match.
    const std::string expected[] = {
        "'HugeValue' in section ''",
        "'" + shown + "...' in section ''",
        "'" + shown + "...' in section ''",
        "'" + std::string(64, 'k') + "...' in section 'kept'",
    };
    // A CR LF across two of the reader's 64 KiB pieces ends one line; a long
    // comment is a comment.
    folder.Write("straddle.ini", "#" + std::string(65530, 'c') + "\na=1\r\nb=1\n");
    // The comment line takes 65532 bytes and "a=1" three more, so the CR is the last byte of the
    // first 65536 and the LF is the first byte of the next piece.
    IniConfig straddle;
    straddle.Read(source, "straddle.ini");
    EXPECT_EQ(straddle.String("a", "?") + straddle.String("b", "?"), "11");
    EXPECT_EQ(straddle.Sections().at("").size(), 2u);
    // This comes after the second file was read, so its long comment must not have added a
    // warning. The loop below indexes expected by the number of warnings, hence the ASSERT.
    ASSERT_EQ(warnings.size(), std::size(expected));
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_NE(warnings[i].find(expected[i]), std::string::npos) << warnings[i];
        EXPECT_NE(warnings[i].find("is too long"), std::string::npos) << warnings[i];
        EXPECT_LT(warnings[i].size(), 400u);
    }
}
