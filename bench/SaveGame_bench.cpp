// Saving and loading a game, phase by phase: the Mars start alone (0) and
// with 1 000 more ships (1000; the whole save, the decode, the build and the
// whole load also 3000). Saving builds the document, encodes it as CBOR,
// compresses it with gzip and writes it; the write is measured in place
// (truncate and write), in place with a flush to disk, and as the safe
// replace saves use (temporary file, flush to disk, rename). The file of a
// built document is made from whole buffers beside the streamed way saves
// make it, and the count that keeps it within a load's bounds timed alone.
// Loading reads the file, decompresses, decodes and builds the
// game; the decode is also split into the library's reader and the freeing
// of the document, and the decode and the whole load free their document in
// place or on a worker. The whole save and the whole load run the game's own
// functions end to end (a whole save keeps the body records as CBOR bytes
// from the start, as the game's saves do); the first whole save of a process
// is timed beside its second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "GameWorldSetup.h"

#include "core/CborDocument.h"
#include "core/Compression.h"
#include "core/FileSystem.h"
#include "core/JobSet.h"
#include "core/JsonUtils.h"
#include "core/OS.h"
#include "core/SaveTally.h"
#include "core/TaskGraph.h"
#include "game/Game.h"
#include "game/SaveGameManager.h"

namespace {

using Json = nlohmann::json;

// A folder of this run on the disk, removed at exit.
struct SaveFolder {
    std::filesystem::path root;
    std::unique_ptr<FileSystem::FileSourceFS> files;

    SaveFolder() {
        root = std::filesystem::temp_directory_path() / ("corvane-save-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        files = std::make_unique<FileSystem::FileSourceFS>(root.string());
    }
    ~SaveFolder() { std::filesystem::remove_all(root); }
};

FileSystem::FileSourceFS& Folder() {
    static SaveFolder folder;
    return *folder.files;
}

// The running game with that many extra ships, made again for another count;
// freed heap memory stays with the process, as the game keeps it.
Game* GameWith(int extraShips) {
    static int made = -1;
    if (made == -1)
        OS::KeepFreedHeapMemory();
    if (!Cv::game || made != extraShips) {
        NewMarsGame(extraShips);
        made = extraShips;
    }
    return Cv::game;
}

// A save as SaveGameManager::SaveGame makes it: the document without the
// body list, the list's records as CBOR bytes; written into the bench's folder.
struct StreamedSave : SaveGameManager::GameSave {
    explicit StreamedSave(Game* game) : GameSave(*game) {}
    bool Write(const std::string& name) const {
        return JsonUtils::WriteJsonSaveFile(document, bodies, name, Folder(), name,
                                            SaveGameManager::FileLimits());
    }
};

// The whole save document of the game with extra ships, as its save file
// holds it.
Json Document(int extraShips) {
    if (!StreamedSave(GameWith(extraShips)).Write("document"))
        std::abort();
    return JsonUtils::LoadJsonSaveFile("document", Folder(), SaveGameManager::FileLimits());
}

std::string Cbor(const Json& document) {
    const std::vector<std::uint8_t> cbor = Json::to_cbor(document);
    return std::string(cbor.begin(), cbor.end());
}

void Sizes(benchmark::State& state, const std::string& cbor, const std::string& compressed) {
    state.counters["cbor_kB"] = double(cbor.size()) / 1000.0;
    state.counters["gzip_kB"] = double(compressed.size()) / 1000.0;
}

void BM_SaveDocument(benchmark::State& state) {
    Game* game = GameWith(int(state.range(0)));
    for (auto _ : state) {
        SaveGameManager::GameSave save(*game);
        benchmark::DoNotOptimize(save.document);
    }
}
BENCHMARK(BM_SaveDocument)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SaveCbor(benchmark::State& state) {
    const Json document = Document(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::to_cbor(document));
}
BENCHMARK(BM_SaveCbor)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SaveGzip(benchmark::State& state) {
    const std::string cbor = Cbor(Document(int(state.range(0))));
    std::string compressed;
    for (auto _ : state)
        benchmark::DoNotOptimize(compressed = gzip::CompressGZip(cbor, "bench.json"));
    Sizes(state, cbor, compressed);
}
BENCHMARK(BM_SaveGzip)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// The writer's count of a save's CBOR against the bounds a load keeps,
// alone, in the writer's 64 KiB pieces: what the check adds to every save
// (the streamed file and the whole save include it).
void BM_SaveTally(benchmark::State& state) {
    const std::string cbor = Cbor(Document(int(state.range(0))));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cbor.data());
    for (auto _ : state) {
        SaveTally tally(SaveGameManager::FileLimits());
        for (size_t at = 0; at < cbor.size(); at += 65536)
            tally.Add(bytes + at, std::min<size_t>(65536, cbor.size() - at));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * cbor.size()));
}
BENCHMARK(BM_SaveTally)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

enum WriteKind { InPlace, InPlaceFlushed, SafeReplace };

// Writes the compressed save of the game with extra ships (first argument)
// the way the second argument names.
void BM_SaveWrite(benchmark::State& state) {
    const std::string compressed = gzip::CompressGZip(Cbor(Document(int(state.range(0)))), "bench.json");
    FileSystem::FileSourceFS& folder = Folder();
    const auto kind = WriteKind(state.range(1));
    for (auto _ : state) {
        if (kind == SafeReplace) {
            if (!folder.WriteFileAtomic("write", compressed))
                state.SkipWithError("write failed");
            continue;
        }
        FILE* file = folder.OpenWriteStream("write");
        bool ok = file && std::fwrite(compressed.data(), 1, compressed.size(), file) == compressed.size();
        if (file && kind == InPlaceFlushed)
            ok = ok && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        if (!file || std::fclose(file) != 0 || !ok)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * compressed.size()));
}
BENCHMARK(BM_SaveWrite)
    ->ArgsProduct({{0, 1000}, {InPlace, InPlaceFlushed, SafeReplace}})
    ->ArgNames({"ships", "kind"})
    ->Unit(benchmark::kMillisecond);

enum FileKind { WholeBuffers, Streamed };

// The save file of a built document: the CBOR form and the compressed file
// made whole in memory before the safe replace (WholeBuffers), or encoded,
// compressed and written in pieces as saves do (Streamed).
void BM_SaveFile(benchmark::State& state) {
    const Json document = Document(int(state.range(0)));
    const StreamedSave streamed(GameWith(int(state.range(0))));
    const auto kind = FileKind(state.range(1));
    for (auto _ : state) {
        const bool ok =
            kind == Streamed
                ? streamed.Write("file")
                : Folder().WriteFileAtomic("file", gzip::CompressGZip(Cbor(document), "file.json"));
        if (!ok)
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveFile)
    ->ArgsProduct({{1000, 3000}, {WholeBuffers, Streamed}})
    ->ArgNames({"ships", "kind"})
    ->Unit(benchmark::kMillisecond);

// The document, CBOR, gzip and the safe replace, as a save runs them.
void BM_SaveWhole(benchmark::State& state) {
    Game* game = GameWith(int(state.range(0)));
    for (auto _ : state)
        if (!StreamedSave(game).Write("whole"))
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveWhole)->Arg(0)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The first save of a game in a process beside the second, each timed once
// (counters *_ms; *_cpu_ms, the process's processor time, which a busy
// machine disturbs less; *_faults, the page faults meanwhile; *_free_ms, the
// freeing of the save's memory after it, which a player waits for as well):
// the first may pay for memory the process touches for the first time.
// Meaningful only as the first benchmark of its process: run it alone with
// --benchmark_filter=BM_FirstSave/3000 (a new process for each count).
void BM_FirstSave(benchmark::State& state) {
    Game* game = GameWith(int(state.range(0)));
    // Milliseconds of wall and of processor time, and the page faults of
    // the process meanwhile.
    auto save = [&](const char* name) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        auto made = std::make_unique<StreamedSave>(game);
        if (!made->Write("first"))
            state.SkipWithError("save failed");
        const auto written = std::chrono::steady_clock::now();
        getrusage(RUSAGE_SELF, &after);
        made.reset();
        const auto freed = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(written - start).count();
        const auto cpuMs = [](const rusage& usage) {
            return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        };
        state.counters[std::string(name) + "_ms"] = ms;
        state.counters[std::string(name) + "_cpu_ms"] = cpuMs(after) - cpuMs(before);
        state.counters[std::string(name) + "_faults"] = double(after.ru_minflt - before.ru_minflt);
        state.counters[std::string(name) + "_free_ms"] =
            std::chrono::duration<double, std::milli>(freed - written).count();
        return ms;
    };
    for (auto _ : state) {
        const double first = save("first");
        const double second = save("second");
        state.SetIterationTime((first + second) / 1000.0);
        state.counters["first_per_second"] = first / second;
        state.counters["first_per_second_cpu"] =
            state.counters["first_cpu_ms"].value / state.counters["second_cpu_ms"].value;
    }
}
BENCHMARK(BM_FirstSave)->Arg(1000)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The save file of the game with extra ships; the game is ended, as before
// a load.
std::string SaveFile(int extraShips) {
    const std::string name = "load-" + std::to_string(extraShips);
    if (!StreamedSave(GameWith(extraShips)).Write(name))
        std::abort();
    delete Cv::game;
    return name;
}

void BM_LoadRead(benchmark::State& state) {
    const std::string name = SaveFile(int(state.range(0)));
    for (auto _ : state) {
        RefCountedPtr<FileSystem::FileData> data = Folder().ReadFile(name);
        if (!data)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_LoadRead)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadGunzip(benchmark::State& state) {
    const std::string compressed = gzip::CompressGZip(Cbor(Document(int(state.range(0)))), "bench.json");
    for (auto _ : state)
        benchmark::DoNotOptimize(gzip::DecompressGZip(compressed.data(), compressed.size()));
}
BENCHMARK(BM_LoadGunzip)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Frees a decoded document on a worker and merges its freed blocks, as a
// load hands its document over.
class FreeJob : public Job {
public:
    explicit FreeJob(Json document) : m_document(std::move(document)) {}
    void OnRun() override {
        m_document = nullptr;
        OS::MergeFreedHeapBlocks();
    }
    void OnFinish() override {}

private:
    Json m_document;
};

enum FreeKind { FreedInPlace, FreedInBackground };
enum DecodeKind { OnThisThread, WithWorkers };

// Decoding the payload into the document the game is built from, on this
// thread alone (OnThisThread) or with the body list's elements shared with a
// worker, as the program's loads decode it (WithWorkers; give the process two
// cores), and with the library's own reader beside it as the yardstick. Each
// decoded document is freed within the time on this thread (FreedInPlace),
// or untimed by a job on the worker, as the program frees it
// (FreedInBackground): the next decode then takes memory that another core
// freed last. Wall time, as the workers' share is not this thread's. Counter
// faults: the process's page faults per decode, which stay near zero while
// freed memory is used again.
void BM_LoadCbor(benchmark::State& state) {
    const std::string cbor = Cbor(Document(int(state.range(0))));
    const CborDocument::Limits limits{SaveGameManager::FileLimits().values,
                                      SaveGameManager::FileLimits().nesting};
    const auto kind = FreeKind(state.range(1));
    const auto decode = DecodeKind(state.range(2));
    TaskGraph graph;
    graph.SetWorkerThreads(1);
    JobSet freeing(graph.GetJobQueue());
    const long faults = PageFaults();
    for (auto _ : state) {
        Json document = decode == WithWorkers ? CborDocument::Decode(cbor, limits, graph)
                                              : CborDocument::Decode(cbor, limits);
        if (kind == FreedInPlace) {
            document = nullptr;
            continue;
        }
        state.PauseTiming();
        freeing.Order(new FreeJob(std::move(document)));
        while (!freeing.IsEmpty())
            graph.GetJobQueue()->FinishJobs();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * cbor.size()));
    state.counters["faults"] = double(PageFaults() - faults) / double(state.iterations());
}
BENCHMARK(BM_LoadCbor)
    ->ArgsProduct({{0, 1000, 3000}, {FreedInPlace, FreedInBackground}, {OnThisThread, WithWorkers}})
    ->ArgNames({"ships", "free", "decode"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoadCborLibrary(benchmark::State& state) {
    const std::string cbor = Cbor(Document(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::from_cbor(cbor));
    state.SetBytesProcessed(int64_t(state.iterations() * cbor.size()));
}
BENCHMARK(BM_LoadCborLibrary)->Arg(1000)->Unit(benchmark::kMillisecond);

// What the decode is made of: the library's reader alone, driving a handler
// that keeps nothing (the floor of any document built through it), and the
// freeing of a decoded document alone, the decode untimed.
struct KeepNothing {
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const string_t&) { return true; }
    bool string(string_t&) { return true; }
    bool binary(binary_t&) { return true; }
    bool start_array(std::size_t) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(string_t&) { return true; }
    bool end_array() { return true; }
    bool end_object() { return true; }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }
};

void BM_LoadCborReader(benchmark::State& state) {
    const std::string cbor = Cbor(Document(int(state.range(0))));
    for (auto _ : state) {
        KeepNothing handler;
        if (!Json::sax_parse(cbor.data(), cbor.data() + cbor.size(), &handler, Json::input_format_t::cbor))
            state.SkipWithError("not CBOR");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * cbor.size()));
}
BENCHMARK(BM_LoadCborReader)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_LoadCborFree(benchmark::State& state) {
    const std::string cbor = Cbor(Document(int(state.range(0))));
    const CborDocument::Limits limits{SaveGameManager::FileLimits().values,
                                      SaveGameManager::FileLimits().nesting};
    for (auto _ : state) {
        state.PauseTiming();
        Json document = CborDocument::Decode(cbor, limits);
        state.ResumeTiming();
        document = nullptr;
    }
}
BENCHMARK(BM_LoadCborFree)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// Builds the game from its document; each loaded game is ended untimed.
void BM_LoadGame(benchmark::State& state) {
    const Json document = Document(int(state.range(0)));
    delete Cv::game;
    for (auto _ : state) {
        auto* game = new Game(document);
        state.PauseTiming();
        delete game;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadGame)->Arg(0)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// Read, decompress, decode and build, as a load runs them, until the game is
// ready (wall time: what the player waits for). The game hands its document
// over to be freed: freed at once on this thread (FreedInPlace), or by a job
// on a worker, as the program does (FreedInBackground; give the process two
// cores). The save is decoded on this thread alone (OnThisThread) or with the
// worker, as the program decodes it (WithWorkers). Each game is ended and its
// document freed untimed.
void BM_LoadWhole(benchmark::State& state) {
    const std::string name = SaveFile(int(state.range(0)));
    const auto kind = FreeKind(state.range(1));
    const auto decode = DecodeKind(state.range(2));
    TaskGraph graph;
    graph.SetWorkerThreads(1);
    JobSet freeing(graph.GetJobQueue());
    const auto runInBackground = [&](Job* job) {
        if (kind == FreedInBackground)
            return freeing.Order(job);
        job->OnRun();
        delete job;
    };
    for (auto _ : state) {
        Game* game = SaveGameManager::BuildGame(
            JsonUtils::LoadJsonSaveFile(name, Folder(), SaveGameManager::FileLimits(),
                                        decode == WithWorkers ? &graph : nullptr),
            runInBackground);
        state.PauseTiming();
        delete game;
        while (!freeing.IsEmpty())
            graph.GetJobQueue()->FinishJobs();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadWhole)
    ->ArgsProduct({{0, 1000, 3000}, {FreedInPlace, FreedInBackground}, {OnThisThread, WithWorkers}})
    ->ArgNames({"ships", "free", "decode"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
