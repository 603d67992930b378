/*
 * Checks a file source that maps slash-separated paths onto one host folder and guards its
 * borders. The tests prepare files and links directly on the disk, call the source, then look at
 * the disk again, so its own answers are not the sole evidence. Callers meet two kinds of failure:
 * ordinary ones, such as a missing file, give false or null, while reading or writing through a
 * path that leads out of the root throws std::invalid_argument. The last tests cover how a root is
 * fixed and which file names are accepted.
 */
#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "../support/TempFolder.h"

using namespace FileSystem;
namespace fs = std::filesystem;

namespace {

// Where the late root below leads; read when its source is first used.
std::string& LateRootFolder() {
    // Built at the first call and shared from then on, so a test can change the folder through the
    // returned reference and LateRoot sees it.
    static std::string folder;
    return folder;
}

std::string LateRoot() {
    return LateRootFolder();
}

class HostSourceTest : public testing::Test {
protected:
    // Must stay above source: members are initialised in the order they are declared, and source
    // takes its root from this folder's path.
    TempFolder folder;
    FileSourceFS source{folder.Path().string()};
};

} // namespace

TEST_F(HostSourceTest, LooksUpReadsAndLists) {
    folder.Write("dir/file.txt", "hello");
    folder.Write("empty", "");
    folder.MakeDir("dir/emptyDir");

    const FileInfo dir = source.Lookup("dir");
    EXPECT_TRUE(dir.IsDir());
    // A folder looked up by path reports no time, so callers must not take UnsetTime for a sign
    // that it is missing.
    EXPECT_EQ(dir.GetModificationTime().GetTimestamp(), UnsetTime);
    const FileInfo file = source.Lookup("dir/file.txt");
    EXPECT_TRUE(file.IsFile());
    EXPECT_NE(file.GetModificationTime().GetTimestamp(), UnsetTime);
    EXPECT_EQ(source.Lookup("nothing").GetKind(), FileKind::Missing);

    auto data = source.ReadFile("dir/./file.txt");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->AsStringView(), "hello");
    // The info keeps the path as the caller spelled it, with the \"./\" still in place, although
    // the file was found through it.
    EXPECT_EQ(data->GetInfo().GetPath(), "dir/./file.txt");
    EXPECT_EQ(data->GetInfo().GetSource(), &source);
    auto empty = source.ReadFile("empty");
    ASSERT_TRUE(empty);
    // An empty file gives data of size 0, which callers can tell from the null of a failed read.
    EXPECT_EQ(empty->GetSize(), 0u);
    EXPECT_FALSE(source.ReadFile("dir"));
    EXPECT_FALSE(source.ReadFile("nothing"));

    std::vector<FileInfo> out;
    ASSERT_TRUE(source.ReadDirectory("dir", out));
    ASSERT_EQ(out.size(), 2u);
    // The entries are compared by position, so the listing must come in a fixed order, whatever
    // order the host returns them in.
    EXPECT_EQ(out[0].GetPath(), "dir/emptyDir");
    EXPECT_TRUE(out[0].IsDir());
    // A folder's listed entry carries its time, unlike its lookup.
    EXPECT_NE(out[0].GetModificationTime().GetTimestamp(), UnsetTime);
    EXPECT_EQ(out[1].GetPath(), "dir/file.txt");
    // Cleared by hand so that the empty check below sees just what the next call adds.
    out.clear();
    EXPECT_TRUE(source.ReadDirectory("dir/emptyDir", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(source.ReadDirectory("nothing", out));
    EXPECT_FALSE(source.ReadDirectory("dir/file.txt", out));
}

TEST_F(HostSourceTest, ModificationTimeIsLocalCalendarTime) {
    folder.Write("f", "x");
    // 2020-06-15 12:34:56 UTC
    const timespec times[2] = {{1592224496, 0}, {1592224496, 250000000}};
    // The second timespec is the modification time. Its 250000000 nanoseconds become the 250000
    // microseconds expected below, which shows that fractions of a second survive.
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "f").c_str(), times, 0), 0);
    const time_t t = 1592224496;
    std::tm local{};
    ::localtime_r(&t, &local);
    // std::tm counts years from 1900 and months from 0, so 2020-06 arrives as 120 and 5. Going
    // through localtime_r keeps the test independent of the machine's time zone.
    const Time::DateTime expected(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                  local.tm_min, local.tm_sec, 250000);
    EXPECT_EQ(source.Lookup("f").GetModificationTime(), expected);
}

TEST_F(HostSourceTest, SpecialEntriesAreNotReadAsFiles) {
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here, so a source that opened it like a file would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(source.Lookup("pipe").GetKind(), FileKind::Special);
    EXPECT_FALSE(source.ReadFile("pipe")); // must not block waiting for a writer
    std::vector<FileInfo> out;
    ASSERT_TRUE(source.ReadDirectory("", out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].GetKind(), FileKind::Special);
}

TEST_F(HostSourceTest, SymbolicLinksMayNotLeadOutOfTheRoot) {
    TempFolder outside;
    outside.Write("secret", "secret");
    folder.Write("inside/real", "real");
    fs::create_directory_symlink(outside.Path(), folder.Path() / "out");
    fs::create_symlink(outside.Path() / "secret", folder.Path() / "outFile");
    fs::create_symlink(outside.Path() / "none", folder.Path() / "dangling");
    // A relative target is resolved from the link's own folder, so this one stays inside the root
    // and must go on working as a plain file.
    fs::create_symlink("inside/real", folder.Path() / "inFile");

    EXPECT_EQ(source.Lookup("out").GetKind(), FileKind::Special);
    EXPECT_EQ(source.Lookup("outFile").GetKind(), FileKind::Special);
    EXPECT_EQ(source.Lookup("dangling").GetKind(), FileKind::Special);
    EXPECT_EQ(source.Lookup("inFile").GetKind(), FileKind::File);
    ASSERT_TRUE(source.ReadFile("inFile"));
    EXPECT_EQ(source.ReadFile("inFile")->AsStringView(), "real");

    std::vector<FileInfo> out;
    ASSERT_TRUE(source.ReadDirectory("", out));
    // The root holds five entries: the three links that lead out are special, while the inner link
    // and the real folder are not.
    for (const FileInfo& info : out)
        EXPECT_EQ(info.IsSpecial(), info.GetName() != "inFile" && info.GetName() != "inside")
            << info.GetPath();

    // One path is itself a link and the other passes through one, since a check of the last
    // component alone would miss the second. RemoveFile refuses with false where the reads throw.
    for (const std::string path : {"outFile", "out/secret"}) {
        EXPECT_THROW(source.ReadFile(path), std::invalid_argument) << path;
        EXPECT_THROW(source.OpenReadStream(path), std::invalid_argument) << path;
        EXPECT_FALSE(source.RemoveFile(path)) << path;
    }
    // The dangling link matters most for writing: a plain open that creates files would follow it
    // and make \"none\" in the outside folder.
    for (const std::string path : {"out/new", "dangling", "outFile"}) {
        EXPECT_THROW(source.OpenWriteStream(path), std::invalid_argument) << path;
        EXPECT_THROW(source.WriteFileAtomic(path, "x"), std::invalid_argument) << path;
    }
    EXPECT_THROW(source.MakeDirectory("out/sub"), std::invalid_argument);
    std::vector<FileInfo> listing;
    EXPECT_THROW(source.ReadDirectory("out", listing), std::invalid_argument);

    // Exceptions alone do not prove that nothing happened first, so the outside folder is checked
    // for changes and new entries.
    EXPECT_EQ(outside.Read("secret"), "secret");
    EXPECT_FALSE(fs::exists(outside.Path() / "new"));
    EXPECT_FALSE(fs::exists(outside.Path() / "none"));
    EXPECT_FALSE(fs::exists(outside.Path() / "sub"));
}

// A followed folder may be a link to anywhere (saves on another disk); what
// lies below it stays inside where it leads, and no other link is followed.
TEST_F(HostSourceTest, AFollowedFolderLinkLeadsOutOfTheRoot) {
    TempFolder outside;
    outside.Write("saves/old", "old");
    outside.Write("secret", "secret");
    fs::create_directory_symlink(outside.Path() / "saves", folder.Path() / "savefiles");
    // Leads to the same place as \"savefiles\" but is never followed, which shows that permission
    // belongs to the link's name and not to its target.
    fs::create_directory_symlink(outside.Path() / "saves", folder.Path() / "other");
    fs::create_symlink(outside.Path() / "secret", outside.Path() / "saves/escape");
    // Must come before the first use of the folder below, as without it the link would be treated
    // like \"other\".
    source.FollowFolderLink("savefiles");

    // The folder behind the link already exists, so making it counts as success and leaves the
    // link in place.
    EXPECT_TRUE(source.MakeDirectory("savefiles"));
    EXPECT_EQ(source.FolderProblem("savefiles"), "");
    ASSERT_TRUE(source.ReadFile("savefiles/old"));
    EXPECT_EQ(source.ReadFile("savefiles/old")->AsStringView(), "old");
    EXPECT_TRUE(source.WriteFileAtomic("savefiles/new", "new"));
    // Read through the real folder, to show that the new file went behind the link and did not
    // replace it.
    EXPECT_EQ(outside.Read("saves/new"), "new");
    std::vector<FileInfo> root, saves;
    ASSERT_TRUE(source.ReadDirectory("", root));
    ASSERT_TRUE(source.ReadDirectory("savefiles", saves));
    for (const FileInfo& info : root)
        EXPECT_EQ(info.GetKind(), info.GetName() == "savefiles" ? FileKind::Directory : FileKind::Special)
            << info.GetPath();
    // These are \"escape\", \"new\" and \"old\", in that order; the checks by index below rely on
    // it.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].GetName(), "escape");
    EXPECT_TRUE(saves[0].IsSpecial());
    EXPECT_TRUE(saves[1].IsFile() && saves[2].IsFile());
    EXPECT_TRUE(source.RemoveFile("savefiles/new"));
    EXPECT_FALSE(fs::exists(outside.Path() / "saves/new"));

    EXPECT_EQ(source.Lookup("other").GetKind(), FileKind::Special);
    EXPECT_THROW(source.ReadFile("other/old"), std::invalid_argument);
    // The link lies inside the followed folder but points to its parent's \"secret\", so following
    // one link must not open the way for a second.
    EXPECT_THROW(source.ReadFile("savefiles/escape"), std::invalid_argument);
    EXPECT_THROW(source.WriteFileAtomic("savefiles/escape", "x"), std::invalid_argument);
    EXPECT_EQ(outside.Read("secret"), "secret");
}

// A folder that can't be used is left as it is and named with the reason;
// nothing is made where a dangling link leads.
TEST_F(HostSourceTest, AnUnusableFolderIsNamedWithTheReason) {
    TempFolder outside;
    outside.Write("file", "x");
    folder.Write("plain", "x");
    fs::create_directory_symlink(outside.Path() / "none", folder.Path() / "dangling");
    // The link names itself as its target, so resolving it never ends and the host reports an
    // error instead of a path.
    fs::create_directory_symlink("looping", folder.Path() / "looping");
    fs::create_symlink(outside.Path() / "file", folder.Path() / "toFile");
    fs::create_directory_symlink(outside.Path(), folder.Path() / "unfollowed");
    const std::string root = folder.Path().string();
    const std::string target = outside.Path().string();
    // Each reason is the part of the message after the quoted host path; for \"plain\" the whole
    // text is '<root>/plain' is not a folder.
    const std::pair<std::string, std::string> cases[] = {
        {"dangling", "is a symbolic link to '" + target + "/none', which does not exist"},
        {"looping", "is a symbolic link that leads round in a loop"},
        {"toFile", "is a symbolic link to '" + target + "/file', which is not a folder"},
        {"plain", "is not a folder"},
        {"unfollowed", "is a symbolic link to '" + target + "', outside '" + root + "'"},
    };
    for (const auto& [name, reason] : cases) {
        // The last case needs a working link that nobody asked to follow; once followed, it would
        // be a usable folder with no problem to report.
        if (name != "unfollowed")
            source.FollowFolderLink(name);
        EXPECT_EQ(source.FolderProblem(name), "'" + root + "/" + name + "' " + reason);
        EXPECT_FALSE(source.MakeDirectory(name)) << name;
    }
    EXPECT_EQ(source.FolderProblem("missing"), "'" + root + "/missing' does not exist");
    // Writing below the broken link throws, while listing it just gives false, so callers have to
    // handle both.
    EXPECT_THROW(source.WriteFileAtomic("dangling/x", "x"), std::invalid_argument);
    std::vector<FileInfo> listing;
    EXPECT_FALSE(source.ReadDirectory("dangling", listing));
    EXPECT_FALSE(source.ReadDirectory("looping", listing));
    // Creating folders along the path could have made the missing target, so its absence is
    // checked on the disk.
    EXPECT_FALSE(fs::exists(outside.Path() / "none"));
}

TEST_F(HostSourceTest, MakeDirectoryAndRemoveFile) {
    EXPECT_TRUE(source.MakeDirectory("a/b/c"));
    EXPECT_TRUE(fs::is_directory(folder.Path() / "a/b/c"));
    // Asking again for a folder that exists is a success, so callers need not check for it first.
    EXPECT_TRUE(source.MakeDirectory("a/b/c"));
    folder.Write("file", "x");
    // A file stands where a parent folder would be needed, so nothing can be made below it.
    EXPECT_FALSE(source.MakeDirectory("file/sub"));
    EXPECT_TRUE(source.MakeDirectory(""));

    // A folder, a missing file, the root itself and two paths outside it: RemoveFile answers false
    // to each and throws for none.
    for (const std::string path : {"a", "missing", "", "../x", "/etc/passwd"})
        EXPECT_FALSE(source.RemoveFile(path)) << path;
    EXPECT_TRUE(fs::exists(folder.Path() / "a"));
    EXPECT_TRUE(source.RemoveFile("file"));
    EXPECT_FALSE(fs::exists(folder.Path() / "file"));
}

TEST_F(HostSourceTest, WriteFileAtomicReplacesWholeOrNothing) {
    folder.Write("config.ini", "old");
    ::chmod((folder / "config.ini").c_str(), 0600);
    ASSERT_TRUE(source.WriteFileAtomic("config.ini", "new contents"));
    EXPECT_EQ(folder.Read("config.ini"), "new contents");
    struct stat st;
    ASSERT_EQ(::stat((folder / "config.ini").c_str(), &st), 0);
    // The replaced file keeps the old one's permissions; a private file must not become readable
    // to others because it was saved again.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder stands where the file should go: the write fails and leaves
    // nothing behind.
    folder.MakeDir("taken/inner");
    EXPECT_FALSE(source.WriteFileAtomic("taken", "x"));
    // Missing parent folders are not made on the way; the caller has to call MakeDirectory first.
    EXPECT_FALSE(source.WriteFileAtomic("no/such/folder/file", "x"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // A leftover temporary file would show up here as a third name. The names are sorted first
    // because directory_iterator gives them in no fixed order.
    EXPECT_EQ(names, (std::vector<std::string>{"config.ini", "taken"}));
}

// Contents made while they are written: a producer that fails or throws
// halfway leaves the old file as it was and no temporary file behind.
TEST_F(HostSourceTest, StreamedWriteFileAtomicReplacesWholeOrNothing) {
    folder.Write("save", "old");
    // Each call to write hands over one piece and tells whether it worked; the && stops the
    // producer at the first failure.
    const auto inTwoPieces = [](const FileSourceFS::ChunkWriter& write) {
        return write("new ") && write("contents");
    };
    ASSERT_TRUE(source.WriteFileAtomic("save", inTwoPieces));
    EXPECT_EQ(folder.Read("save"), "new contents");

    // The piece itself is written without trouble, so it is the producer's false that must discard
    // it and keep the old contents.
    EXPECT_FALSE(source.WriteFileAtomic("save", [](const FileSourceFS::ChunkWriter& write) {
        write("half");
        return false;
    }));
    // The exception has to reach the caller unchanged, after the half-written file has been
    // cleared away.
    EXPECT_THROW(source.WriteFileAtomic("save",
                                        [](const FileSourceFS::ChunkWriter& write) -> bool {
                                            write("half");
                                            throw std::runtime_error("encoder failed");
                                        }),
                 std::runtime_error);
    // A write that fails (a full disk) fails every later one and the whole.
    source.writeCalls.write = [](int, const void*, size_t) {
        // Imitates the system call on a full disk: -1 as the result, with the reason in errno.
        errno = ENOSPC;
        return -1L;
    };
    // Starts as true so that the check below passes only if the second write really reported
    // false.
    bool laterWrite = true;
    EXPECT_FALSE(source.WriteFileAtomic("save", [&](const FileSourceFS::ChunkWriter& write) {
        write("lost");
        laterWrite = write("also lost");
        // The producer ignores the failure and claims success, so the source has to remember the
        // failed write by itself.
        return true;
    }));
    source.writeCalls = FileSourceFS::RealWriteCalls();
    EXPECT_FALSE(laterWrite);

    EXPECT_EQ(folder.Read("save"), "new contents");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename());
    // One name is left after three failed attempts, so each of them removed its temporary file.
    EXPECT_EQ(names, std::vector<std::string>{"save"});
}

TEST_F(HostSourceTest, StreamsAndHostPaths) {
    FILE* out = source.OpenWriteStream("s.txt", 1);
    ASSERT_TRUE(out);
    std::fputs("line\n", out);
    // Closing flushes the buffered text to the disk, without which the read below could find an
    // empty file. The caller owns the stream and has to close it.
    std::fclose(out);
    EXPECT_EQ(folder.Read("s.txt"), "line\n");
    FILE* in = source.OpenReadStream("s.txt");
    ASSERT_TRUE(in);
    std::fclose(in);
    EXPECT_FALSE(source.OpenReadStream("missing"));
    EXPECT_FALSE(source.OpenWriteStream("no/such/file"));
    // The \"..\" is resolved in the text of the path: no folder \"a\" exists here, and the host is
    // not asked for one.
    EXPECT_EQ(source.GetHostPath("a/../s.txt"), folder / "s.txt");
}

TEST(HostRoots, RootsAreAbsoluteAndAlwaysConfined) {
    TempFolder folder;
    folder.Write("f", "x");
    // The relative path depends on the working directory, so the root has to be made absolute or a
    // later change of directory would move it.
    FileSourceFS fromRelative(fs::relative(folder.Path()).string());
    EXPECT_EQ(fromRelative.GetRoot(), folder.Path().string());

    FileSourceFS whole("/");
    EXPECT_EQ(whole.GetRoot(), "/");
    EXPECT_TRUE(whole.Lookup(folder / "f").IsFile());
    // The host itself takes \"/..\" for \"/\", but the source refuses to climb above its root even
    // where that would lead nowhere else.
    EXPECT_THROW(whole.Lookup("/.."), std::invalid_argument);
    EXPECT_THROW(whole.ReadFile("../etc/passwd"), std::invalid_argument);
}

// A source made before its folder is known (the program's own folders are
// made during static initialisation) takes the folder of its first use, made
// absolute, and keeps it.
TEST(HostRoots, ARootFoundWhenFirstUsedIsKept) {
    TempFolder first, second;
    first.Write("f", "first");
    FileSourceFS source(LateRoot, false);
    // Set after the source is made, so a constructor that asked for the root at once would get it
    // too early and the read below would fail.
    LateRootFolder() = fs::relative(first.Path()).string();
    const auto data = source.ReadFile("f");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->AsStringView(), "first");
    // By now the root has been used, so this change must have no effect; the second folder holds
    // no \"f\", and the last lookup would fail if it did.
    LateRootFolder() = second.Path().string();
    EXPECT_EQ(source.GetRoot(), first.Path().string());
    EXPECT_TRUE(source.Lookup("f").IsFile());
}

TEST(HostNames, SanitiseFileName) {
    // Spaces become an underscore, and other bytes outside the accepted set become an underscore
    // and two lowercase hex digits: '?' is 0x3f and gives \"_3f\". Conversion goes byte by byte,
    // so a two-byte UTF-8 letter gives two groups. An empty name or a leading dot gets an \"x\" in
    // front.
    const std::pair<std::string, std::string> cases[] = {
        {"", "x"},
        {".hidden", "x.hidden"},
        {"a b", "a_b"},
        {"what?", "what_3f"},
        {"tab\there", "tab_09here"},
        {"\xc3\xa9", "_c3_a9"},
        {"a/b\\c", "a_2fb_5cc"},
        {"plain-name_1", "plain-name_1"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SanitiseFileName(name), expected) << name;
}

TEST(HostNames, IsValidFileName) {
    // Spaces inside a name and UTF-8 letters are accepted, but a space or dot at the end is not,
    // nor are an empty name, control characters, slashes, colons or asterisks.
    const std::pair<std::string, bool> cases[] = {
        {"save", true}, {"save.", false}, {"save ", false}, {"a:b", false}, {"caf\xc3\xa9", true},
        {"", false},    {"a\x01", false}, {"a/b", false},   {"a*b", false}, {"my save 1", true},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsValidFileName(name), expected) << name;
}
