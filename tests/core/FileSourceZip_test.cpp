/*
 * Checks a file source that serves the entries of a zip archive, which it reads through another
 * file source. Most tests build an archive in a temporary folder, open it by its path in the host
 * source and compare lookups, listings and contents. Paths follow the host source's rules: a
 * missing entry gives null or Missing, and climbing out with \"..\" throws. The later tests feed
 * it hostile or damaged archives, where one bad entry must not spoil the rest and an unusable
 * archive acts as an empty source.
 */
#include "core/FileSourceZip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "../support/TempFolder.h"
#include "ZipTestArchives.h"

using namespace FileSystem;

namespace {

class ZipTest : public testing::Test {
protected:
    TempFolder folder;
    // Declared after folder because its root is taken from there, and passed to each zip source
    // that opens an archive in that folder.
    FileSourceFS host{folder.Path().string()};

    std::vector<std::string> List(const FileSource& source, const std::string& path) {
        std::vector<FileInfo> out;
        EXPECT_TRUE(source.ReadDirectory(path, out)) << path;
        std::vector<std::string> paths;
        // Folders get a trailing slash, so one comparison checks both the path and the kind of
        // each entry.
        for (const FileInfo& info : out)
            paths.push_back(info.GetPath() + (info.IsDir() ? "/" : ""));
        return paths;
    }
};

using Paths = std::vector<std::string>;

} // namespace

TEST_F(ZipTest, IndexesTheArchiveWithImpliedFolders) {
    MakeTreeArchive(folder);
    FileSourceZip zip(host, "tree.zip");
    EXPECT_EQ(zip.GetRoot(), "tree.zip");
    EXPECT_FALSE(zip.IsGame());

    // Lookups are case-sensitive, the empty path is the archive's root, and a leading slash is
    // ignored.
    const std::pair<std::string, FileKind> kinds[] = {
        {"a", FileKind::Directory},       {"a/b", FileKind::Directory}, {"a/b/c.txt", FileKind::File},
        {"A/B/C.TXT", FileKind::Missing}, {"a/x", FileKind::Missing},   {"x/y/z", FileKind::Missing},
        {"", FileKind::Directory},        {"/top.txt", FileKind::File},
    };
    for (const auto& [path, kind] : kinds)
        EXPECT_EQ(zip.Lookup(path).GetKind(), kind) << path;
    EXPECT_EQ(zip.Lookup("a").GetModificationTime().GetTimestamp(), UnsetTime);
    // Unlike the data read from a host folder, the info here carries the cleaned path: \"./a//b/\"
    // comes back as \"a/b\".
    EXPECT_EQ(zip.Lookup("./a//b/").GetPath(), "a/b");

    EXPECT_EQ(List(zip, "a"), (Paths{"a/b/"}));
    EXPECT_EQ(List(zip, "a/b"), (Paths{"a/b/c.txt", "a/b/d.txt"}));
    EXPECT_EQ(List(zip, ""), (Paths{"a/", "top.txt"}));
    std::vector<FileInfo> out;
    EXPECT_FALSE(zip.ReadDirectory("missing", out));
    EXPECT_FALSE(zip.ReadDirectory("top.txt", out));
    // The failed listings must add nothing, since callers may collect several sources into one
    // vector.
    EXPECT_TRUE(out.empty());

    auto data = zip.ReadFile("a/b/d.txt");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->AsStringView(), std::string(5000, 'd'));
    EXPECT_EQ(data->GetInfo().GetSource(), &zip);
    EXPECT_EQ(zip.ReadFile("a/./b/c.txt")->AsStringView(), "c contents");
    EXPECT_FALSE(zip.ReadFile("a/b"));
    EXPECT_FALSE(zip.ReadFile("nothing"));
    EXPECT_THROW(zip.Lookup("../tree.zip"), std::invalid_argument);
    EXPECT_THROW(zip.ReadFile("a/../../x"), std::invalid_argument);

    // Through a union, with the enumerator.
    FileSourceUnion files;
    files.AppendSource(&zip);
    Paths walked;
    for (FileEnumerator e(files, "a", FileEnumerator::Recursive | FileEnumerator::WithDirectories);
         !e.Finished(); e.Next())
        walked.push_back(e.Current().GetPath());
    // The starting folder \"a\" is not part of its own walk, and a folder comes before its
    // contents.
    EXPECT_EQ(walked, (Paths{"a/b", "a/b/c.txt", "a/b/d.txt"}));
}

TEST_F(ZipTest, FolderEntriesAndEncryptedEntries) {
    folder.Write("src/d/x.txt", "x");
    folder.Write("src/secret.txt", "secret");
    folder.Write("src/plain.txt", "plain");
    // Separate calls to zip are needed because a password applies to the files added in that call.
    // The folder \"d\" gets an entry of its own besides being implied by d/x.txt.
    RunIn(folder, "cd src && zip -q ../f.zip d/x.txt d/ && zip -q -P password ../f.zip secret.txt && "
                  "zip -q ../f.zip plain.txt");
    FileSourceZip zip(host, "f.zip");
    EXPECT_TRUE(zip.Lookup("d").IsDir());
    EXPECT_EQ(List(zip, "d"), (Paths{"d/x.txt"}));
    // An encrypted entry is left out of the index, so it looks missing from the start instead of
    // failing when it is read.
    EXPECT_EQ(zip.Lookup("secret.txt").GetKind(), FileKind::Missing);
    EXPECT_EQ(zip.ReadFile("plain.txt")->AsStringView(), "plain");
}

TEST_F(ZipTest, EntriesThatClimbOutAreRefused) {
    // Made by hand: ../evil.txt, /abs.txt, a/../../b.txt, ./dot.txt,
    // ok/good.txt, then dup.txt twice ("first", then "second").
    FileSourceFS fixtures(std::string(CORVANE_TEST_DIR) + "/core/data");
    FileSourceZip zip(fixtures, "handmade.zip");
    // The refused entries also leave no implied folders behind, which is why \"a\" is missing. Of
    // the two entries named dup.txt the first one wins.
    EXPECT_EQ(List(zip, ""), (Paths{"dup.txt", "ok/"}));
    EXPECT_EQ(zip.ReadFile("dup.txt")->AsStringView(), "first");
    EXPECT_EQ(zip.ReadFile("ok/good.txt")->AsStringView(), "good");
    for (const std::string path : {"evil.txt", "abs.txt", "b.txt", "dot.txt", "a"})
        EXPECT_FALSE(zip.Lookup(path).Exists()) << path;
    EXPECT_THROW(zip.ReadFile("../evil.txt"), std::invalid_argument);
}

TEST_F(ZipTest, BrokenArchivesGiveEmptySourcesOrFailedReads) {
    MakeTreeArchive(folder);
    const std::string archive = folder.Read("tree.zip");
    folder.Write("text.zip", "not an archive at all");
    // A zip archive's directory stands at its end, so the first half has file data but no index.
    folder.Write("cut.zip", archive.substr(0, archive.size() / 2));
    folder.MakeDir("folder.zip");

    for (const std::string name : {"text.zip", "cut.zip", "folder.zip", "missing.zip", "../tree.zip"}) {
        FileSourceZip zip(host, name);
        EXPECT_FALSE(zip.Lookup("a/b/c.txt").Exists()) << name;
        // Even the root is missing, whereas in a readable archive it is a folder; this lets
        // callers tell the two apart.
        EXPECT_FALSE(zip.Lookup("").Exists()) << name;
        EXPECT_FALSE(zip.ReadFile("a/b/c.txt")) << name;
        std::vector<FileInfo> out;
        EXPECT_FALSE(zip.ReadDirectory("", out)) << name;
    }

    // Damaged data of one entry: that read fails, the others work.
    std::string damaged = archive;
    // Steps through the local file headers by their signature. A header has 30 fixed bytes
    // followed by the name, hence the comparison at local + 30.
    size_t local = damaged.find(std::string("PK\x03\x04", 4));
    while (local != std::string::npos && damaged.compare(local + 30, 9, "a/b/d.txt") != 0)
        local = damaged.find(std::string("PK\x03\x04", 4), local + 4);
    ASSERT_NE(local, std::string::npos);
    // The extra field's length is two bytes at offset 28, low byte first. The field lies between
    // name and data, so its size has to be added to reach the data.
    const size_t extraLength = uint8_t(damaged[local + 28]) | uint8_t(damaged[local + 29]) << 8;
    // With an extra field of 28 bytes, for example, this is local + 72, the sixth byte of the
    // data. XOR with a nonzero value is certain to change it.
    damaged[local + 30 + 9 + extraLength + 5] ^= 0x5a; // inside d.txt's deflate data
    folder.Write("damaged.zip", damaged);
    FileSourceZip zip(host, "damaged.zip");
    EXPECT_TRUE(zip.Lookup("a/b/d.txt").IsFile());
    EXPECT_FALSE(zip.ReadFile("a/b/d.txt"));
    EXPECT_EQ(zip.ReadFile("top.txt")->AsStringView(), "top");
}

TEST_F(ZipTest, DeclaredSizesBeyondTheArchiveAreNotBelieved) {
    MakeTreeArchive(folder);
    std::string archive = folder.Read("tree.zip");
    // Every central-directory record of a/b/d.txt claims 3.75 GB.
    const std::string central("PK\x01\x02", 4);
    for (size_t at = archive.find(central); at != std::string::npos; at = archive.find(central, at + 4)) {
        // In a central record the name starts at offset 46 and the uncompressed size is four bytes
        // at 24, low byte first, so the bytes written are 0xf0000000. The signature differs from
        // the local one, and local headers stay as they were.
        if (archive.compare(at + 46, 9, "a/b/d.txt") == 0)
            std::memcpy(&archive[at + 24], "\x00\x00\x00\xf0", 4);
    }
    folder.Write("claims.zip", archive);
    FileSourceZip zip(host, "claims.zip");
    // The entry's real data is 5000 bytes, so the claim cannot be met; the read has to fail
    // without harming the other entries.
    EXPECT_FALSE(zip.ReadFile("a/b/d.txt"));
    EXPECT_EQ(zip.ReadFile("a/b/c.txt")->AsStringView(), "c contents");
}
