// Reading every file of a folder tree, from the host folder and from the
// same tree packed as a zip archive.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/FileSourceZip.h"
#include "core/FileSystem.h"

namespace {

// 8 folders of 32 files each, 1 to 16 KB of text-like data: 256 files.
struct TreeFixture {
    std::filesystem::path root;
    TreeFixture() {
        // The process id in the name keeps benchmarks running at the same time out of each other's
        // folders.
        root = std::filesystem::temp_directory_path() / ("corvane-fs-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        uint32_t x = 7;
        for (int d = 0; d < 8; ++d) {
            const auto dir = root / "tree" / ("folder" + std::to_string(d)) / "sub";
            std::filesystem::create_directories(dir);
            for (int f = 0; f < 32; ++f) {
                std::string text;
                // The sizes run from 1024 for f = 0 to 16121 for f = 31; each file ends with the
                // line that reaches its size.
                const size_t size = 1024 + (f * 487) % 15360;
                while (text.size() < size) {
                    x = x * 1103515245 + 12345;
                    text += "value" + std::to_string(x % 10007) + " = " + std::to_string(x % 13) + "\n";
                }
                // The temporary stream closes at the end of this statement, so the file is fully
                // written before zip reads it.
                std::ofstream(dir / ("file" + std::to_string(f) + ".txt")) << text;
            }
        }
        // Running zip inside root makes the entry names start with tree/, so the same path works
        // in the folder and in the archive. The zip program must be installed; if it fails, the
        // benchmark aborts.
        const std::string command = "cd '" + root.string() + "' && zip -q -r tree.zip tree";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    ~TreeFixture() { std::filesystem::remove_all(root); }
};

TreeFixture& Tree() {
    // Made by the first benchmark that asks for it, shared by the others and deleted when the
    // program exits normally.
    static TreeFixture tree;
    return tree;
}

void ReadAll(benchmark::State& state, const FileSystem::FileSource& source) {
    for (auto _ : state) {
        uint64_t bytes = 0;
        int files = 0;
        for (FileSystem::FileEnumerator e(source, "tree", FileSystem::FileEnumerator::Recursive);
             !e.Finished(); e.Next()) {
            // Asks the entry for its own source, so the same loop serves folder and archive.
            const auto data = e.Current().GetSource()->ReadFile(e.Current().GetPath());
            bytes += data->GetSize();
            ++files;
        }
        state.counters["files"] = files;
        // Adds this round's bytes to the total already recorded, since the call sets the value
        // rather than adding to it.
        state.SetBytesProcessed(state.bytes_processed() + int64_t(bytes));
    }
}

void BM_ReadTreeFromFolder(benchmark::State& state) {
    FileSystem::FileSourceFS source(Tree().root.string());
    ReadAll(state, source);
}
BENCHMARK(BM_ReadTreeFromFolder)->Unit(benchmark::kMillisecond);

void BM_ReadTreeFromZip(benchmark::State& state) {
    FileSystem::FileSourceFS host(Tree().root.string());
    // The archive is opened once outside the timed loop, so this measures listing and reading
    // only. It is found through host, which is declared first and so outlives it.
    FileSystem::FileSourceZip source(host, "tree.zip");
    ReadAll(state, source);
}
BENCHMARK(BM_ReadTreeFromZip)->Unit(benchmark::kMillisecond);

void BM_OpenAndIndexZip(benchmark::State& state) {
    FileSystem::FileSourceFS host(Tree().root.string());
    for (auto _ : state) {
        // Opened anew in each round, as opening is what is measured here; the lookup then makes
        // use of the index.
        FileSystem::FileSourceZip source(host, "tree.zip");
        benchmark::DoNotOptimize(source.Lookup("tree"));
    }
}
BENCHMARK(BM_OpenAndIndexZip)->Unit(benchmark::kMicrosecond);

} // namespace
