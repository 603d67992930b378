#include "core/FileSourceZip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../support/TempFolder.h"
#include "../support/Watchdog.h"
#include "ZipTestArchives.h"

using namespace FileSystem;

// Worker threads read one archive at the same time, through a union as the
// game's loaders do; every read must give the entry's own bytes.
TEST(ZipConcurrent, ExtractionsFromOneArchiveDoNotMix) {
    TempFolder folder;
    MakeTreeArchive(folder);
    FileSourceFS host(folder.Path().string());
    FileSourceZip zip(host, "tree.zip");
    FileSourceUnion files;
    files.AppendSource(&zip);
    files.AppendSource(&host);

    const std::pair<std::string, std::string> expected[] = {
        {"a/b/c.txt", "c contents"}, {"a/b/d.txt", std::string(5000, 'd')}, {"top.txt", "top"}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const auto& [path, contents] = expected[(i + t) % 3];
                const auto data = files.ReadFile(path);
                if (!data || data->AsStringView() != contents)
                    ++wrong;
                if (!files.Lookup("a/b").IsDir())
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
