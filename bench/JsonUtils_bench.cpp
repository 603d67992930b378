// Loading a JSON data file with patches from three sources applied.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/FileSystem.h"
#include "core/JsonUtils.h"

namespace {

// A throwaway data tree in the temporary folder: one large base file under install, and one patch
// for it under each of the three sources.
struct DataFixture {
    std::filesystem::path root;
    // The fixture owns the sources while gameDataFiles is handed raw pointers, so it must outlive
    // the loads made through them.
    std::unique_ptr<FileSystem::FileSourceFS> mod, user, install;
    size_t baseSize = 0;

    DataFixture() {
        // The process id keeps runs at the same time apart; leftovers under the same name are
        // cleared first.
        root = std::filesystem::temp_directory_path() / ("corvane-json-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        // Output streams create no folders, so these must exist before the files are written.
        for (const char* name : {"mod", "user", "install"})
            std::filesystem::create_directories(root / name / "ships");
        // About 1 MB: 2000 ship-like records.
        std::string base = "{\"ships\":[";
        for (int i = 0; i < 2000; ++i) {
            if (i)
                base += ",";
            base += "{\"name\":\"ship" + std::to_string(i) + "\",\"mass\":" + std::to_string(100 + i) +
                    ",\"thrust\":{\"forward\":1.5e7,\"reverse\":5e6,\"up\":3e6},\"slots\":[1,2,3,4,5],"
                    "\"description\":\"A dependable hull for traders and pilots of every kind.\"}";
        }
        base += "],\"version\":1}";
        baseSize = base.size();
        // Each stream is a temporary, closed at the end of its statement, so the files are
        // complete before a load reads them.
        std::ofstream(root / "install/ships/all.json") << base;
        // The patches name separate places: record 10 (mass 110 in the base) and the array's end
        // here, then the version and record 1999, the last one, then record 0.
        std::ofstream(root / "mod/ships/all.json.patch")
            << R"({"$/ships/10/mass":5,"$/ships/-":{"name":"new"}})";
        std::ofstream(root / "user/ships/all.json.patch")
            << R"({"version":2,"$/ships/1999/thrust":{"up":1}})";
        std::ofstream(root / "install/ships/all.json.patch") << R"({"$/ships/0":{"name":"first"}})";
        mod = std::make_unique<FileSystem::FileSourceFS>((root / "mod").string());
        user = std::make_unique<FileSystem::FileSourceFS>((root / "user").string());
        install = std::make_unique<FileSystem::FileSourceFS>((root / "install").string());
        FileSystem::gameDataFiles.AppendSource(mod.get());
        FileSystem::gameDataFiles.AppendSource(user.get());
        FileSystem::gameDataFiles.AppendSource(install.get());
    }
    ~DataFixture() { std::filesystem::remove_all(root); }
};

void BM_LoadJsonDataFileWithPatches(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; a second fixture would append the sources again.
    static DataFixture data;
    for (auto _ : state) {
        const nlohmann::json document = JsonUtils::LoadJsonDataFile("ships/all.json");
        benchmark::DoNotOptimize(document.size());
    }
    // Counts the base file's bytes only, without the patches.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.baseSize));
}
BENCHMARK(BM_LoadJsonDataFileWithPatches)->Unit(benchmark::kMillisecond);

} // namespace
