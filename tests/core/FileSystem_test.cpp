/*
 * Checks how paths are joined and normalised, how FileInfo names and orders entries, and how a
 * union of two folder sources looks up, lists and walks files. The path tests are tables of inputs
 * with exact results, and refused inputs go through a helper that also checks the exception's
 * text. The union tests share a fixture with two temporary folders, and a test sets up precedence
 * by writing the same path into one folder, the other or both.
 */
#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "../support/TempFolder.h"

using namespace FileSystem;

namespace {

// Tests of a single path leave b empty, and the tables of refused paths leave expected empty
// because the outcome there is an exception.
struct PathCase {
    std::string a, b, expected;
};

// Expects the call to throw std::invalid_argument whose message is the path.
template <typename F>
void ExpectRefused(F call, const std::string& path) {
    try {
        call();
        ADD_FAILURE() << "no exception for " << path;
    } catch (const std::invalid_argument& e) {
        // One side is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(e.what(), path);
    }
}

std::vector<std::string> PathsOf(const std::vector<FileInfo>& infos) {
    std::vector<std::string> paths;
    for (const FileInfo& info : infos)
        paths.push_back(info.GetPath());
    return paths;
}

} // namespace

TEST(FilePaths, JoinPath) {
    // An absolute second path replaces the first. The slash is added without looking at the first
    // path's end, so "a/" and "b" give "a//b"; tidying that is left to NormalisePath.
    const PathCase cases[] = {
        {"", "b", "b"}, {"a", "", "a"}, {"a", "/b", "/b"}, {"a/", "b", "a//b"}, {"a", "b", "a/b"}};
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(FilePaths, NormalisePath) {
    // A ".." removes the segment before it: "a/b/../../c" drops b, then a, and leaves "c". A
    // relative path that cancels out becomes empty, while "/" stays "/".
    const PathCase cases[] = {{"a//./b/", "", "a/b"}, {"/a/b/../c", "", "/a/c"}, {"a/..", "", ""},
                              {"/", "", "/"},         {"a/./b/..", "", "a"},     {"a/b/../../c", "", "c"}};
    for (const auto& c : cases)
        EXPECT_EQ(NormalisePath(c.a), c.expected) << c.a;
    for (const std::string bad : {"../x", "/..", "a/../.."})
        ExpectRefused([&] { NormalisePath(bad); }, bad);
}

TEST(FilePaths, AppendNormalisedPathKeepsTheFloor) {
    std::string out = "base/";
    EXPECT_THROW(AppendNormalisedPath(out, "a/../.."), std::invalid_argument);
    // The first call's leftover text is not part of the check, so the base is set again. Within
    // one call ".." may remove only what that call added: in "a/../.." the first takes away a, and
    // the second would reach into "base/".
    out = "base/";
    AppendNormalisedPath(out, "a/../b");
    EXPECT_EQ(out, "base/b");
}

TEST(FilePaths, JoinPathBelow) {
    // Unlike JoinPath, a base ending in a slash gets no second one. An absolute path is accepted
    // below "/" but refused below "data".
    const PathCase cases[] = {
        {"/", "/x", "/x"},
        {"data", "", "data"},
        {"data/", "x", "data/x"},
        {"data", "a/../b", "data/b"},
        {"data", "a/./b//c", "data/a/b/c"},
        {"", "a/./b", "a/b"},
        {"/", "x", "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinPathBelow(c.a, c.b), c.expected) << c.a << " + " << c.b;
    // An empty base confines a path as well as any other.
    const PathCase refused[] = {
        {"data", "/x", ""}, {"data", "a/../../x", ""}, {"", "../x", ""}, {"", "/etc", ""}, {"/", "/..", ""}};
    // The message must be the path as the caller gave it, not the path joined to its base.
    for (const auto& c : refused)
        ExpectRefused([&] { JoinPathBelow(c.a, c.b); }, c.b);
}

TEST(FileInfos, NameAndOrder) {
    // Exactly one trailing slash is dropped, so "a//" is stored as "a/", whose name is empty and
    // starts at offset 2, just past the last slash.
    struct {
        std::string path, stored, name;
        int offset;
    } cases[] = {
        {"dir/", "dir", "dir", 0}, {"a/b/c", "a/b/c", "c", 4}, {"a//", "a/", "", 2}, {"", "", "", 0}};
    for (const auto& c : cases) {
        const FileInfo info(nullptr, c.path, FileKind::File);
        EXPECT_EQ(info.GetPath(), c.stored);
        EXPECT_EQ(info.GetName(), c.name);
        EXPECT_EQ(info.GetNameOffset(), c.offset);
    }
    // 12622780800 seconds are 146097 days, the 400 Gregorian years from 1601 to 2001, so the
    // timestamp counts microseconds from the start of 2001.
    EXPECT_EQ(FileInfo().GetModificationTime().GetTimestamp(), -12622780800000000LL);
    EXPECT_EQ(FileInfo().GetModificationTime(), Time::DateTime(1601, 1, 1));

    // Unsigned bytes, a prefix first, then the kind.
    const FileInfo a(nullptr, "a", FileKind::File), ab(nullptr, "a/b", FileKind::File),
        high(nullptr, "\xc3\xa9", FileKind::File), z(nullptr, "z", FileKind::File),
        aDir(nullptr, "a", FileKind::Directory);
    EXPECT_TRUE(a < ab);
    // 0xc3 is above 'z' (0x7a) only as an unsigned byte; as a signed char it would be negative and
    // sort first.
    EXPECT_TRUE(z < high);
    EXPECT_FALSE(high < z);
    EXPECT_TRUE(aDir < a);
}

class UnionTest : public testing::Test {
protected:
    // The sources are built from the folders' paths and the union is given pointers to the
    // sources, so this declaration order matters for construction and, reversed, for destruction.
    TempFolder first, second;
    FileSourceFS firstSource{first.Path().string()}, secondSource{second.Path().string()};
    FileSourceUnion both;
    void SetUp() override {
        // The second source goes in before the first, so the expected order of precedence depends
        // on PrependSource really putting its source in front.
        both.AppendSource(&secondSource);
        both.PrependSource(&firstSource);
    }
};

TEST_F(UnionTest, EmptyUnionHasNothing) {
    FileSourceUnion empty;
    const FileInfo info = empty.Lookup("x");
    EXPECT_EQ(info.GetKind(), FileKind::Missing);
    EXPECT_EQ(info.GetSource(), &empty);
    EXPECT_FALSE(empty.ReadFile("x"));
    // The vector starts with one element to show that a failed ReadDirectory leaves the caller's
    // list at its size.
    std::vector<FileInfo> out(1);
    EXPECT_FALSE(empty.ReadDirectory("", out));
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(UnionTest, EarlierMemberHidesLaterButDirectoriesAreNeverHidden) {
    first.Write("d/fileThenDir", "1");
    second.MakeDir("d/fileThenDir");
    first.MakeDir("d/dirThenFile");
    second.Write("d/dirThenFile", "2");
    first.Write("d/both", "first");
    second.Write("d/both", "second");
    second.Write("d/onlySecond", "2");

    std::vector<FileInfo> out;
    ASSERT_TRUE(both.ReadDirectory("d", out));
    ASSERT_EQ(PathsOf(out),
              (std::vector<std::string>{"d/both", "d/dirThenFile", "d/fileThenDir", "d/onlySecond"}));
    EXPECT_EQ(out[0].GetSource(), &firstSource);
    EXPECT_TRUE(out[1].IsDir());
    EXPECT_EQ(out[1].GetSource(), &firstSource);
    // The first folder holds a plain file of this name, yet the second folder's directory wins,
    // because hiding it would hide everything below it.
    EXPECT_TRUE(out[2].IsDir());
    EXPECT_EQ(out[2].GetSource(), &secondSource);

    EXPECT_EQ(both.ReadFile("d/both")->AsStringView(), "first");
    EXPECT_EQ(both.Lookup("d/onlySecond").GetSource(), &secondSource);
    const auto holders = both.LookupAll("d/both");
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0].GetSource(), &firstSource);
    EXPECT_EQ(holders[1].GetSource(), &secondSource);
}

TEST_F(UnionTest, PathsLeavingTheRootAnswerMissingThroughTheUnion) {
    // With a real x in the second root, a path that was clipped to the root instead of being
    // rejected would find it and fail the checks below.
    second.Write("x", "x");
    for (const std::string bad : {"../x", "/x", "a/../../x"}) {
        ExpectRefused([&] { firstSource.Lookup(bad); }, bad);
        EXPECT_FALSE(both.Lookup(bad).Exists()) << bad;
        EXPECT_FALSE(both.ReadFile(bad)) << bad;
        std::vector<FileInfo> out;
        EXPECT_FALSE(both.ReadDirectory(bad, out)) << bad;
        EXPECT_TRUE(both.LookupAll(bad).empty()) << bad;
    }
}

TEST_F(UnionTest, EnumeratesBreadthFirst) {
    first.Write("a/f1", "");
    first.Write("a/d/f2", "");
    second.Write("a/d/e/f3", "");
    second.MakeDir("onlyDirs/x");

    auto walk = [&](const std::string& path, int flags) {
        std::vector<std::string> seen;
        for (FileEnumerator e(both, path, flags); !e.Finished(); e.Next())
            seen.push_back(e.Current().GetPath());
        return seen;
    };
    using V = std::vector<std::string>;
    // The level of "a" comes out complete before anything in "a/d". That folder's listing merges e
    // from the second source with f2 from the first.
    EXPECT_EQ(walk("a", FileEnumerator::WithDirectories | FileEnumerator::Recursive),
              (V{"a/d", "a/f1", "a/d/e", "a/d/f2", "a/d/e/f3"}));
    // Without WithDirectories the folders are still entered, just not reported.
    EXPECT_EQ(walk("a", FileEnumerator::Recursive), (V{"a/f1", "a/d/f2", "a/d/e/f3"}));
    EXPECT_EQ(
        walk("a", FileEnumerator::Recursive | FileEnumerator::NoFiles | FileEnumerator::WithDirectories),
        (V{"a/d", "a/d/e"}));
    EXPECT_EQ(walk("a", 0), (V{"a/f1"}));
    EXPECT_TRUE(walk("onlyDirs", 0).empty());
    EXPECT_TRUE(walk("a/f1", FileEnumerator::Recursive).empty());
    EXPECT_TRUE(walk("missing", FileEnumerator::Recursive).empty());
}
