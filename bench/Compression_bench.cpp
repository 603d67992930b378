// gzip members of a 10 MB save-like document, beside zlib's own
// compress2/uncompress at the same level.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "core/Compression.h"

namespace {

const std::string& SaveLikeDocument() {
    static const std::string text = [] {
        std::string out;
        // A fixed start value and unsigned arithmetic that wraps at 2^32 give the same text in
        // every run. The first step yields 1873839200, so the first record has body_type 2 and
        // index_for_frame 4200.
        uint32_t x = 99;
        while (out.size() < 10 * 1024 * 1024) {
            x = x * 1103515245 + 12345;
            out += "{\"body_type\":" + std::to_string(x % 7) +
                   ",\"index_for_frame\":" + std::to_string(x % 5000) + ",\"pos\":\"(" + std::to_string(x) +
                   "," + std::to_string(x ^ 0x5bd1e995) + ",0)\"" + ",\"name\":\"Body " +
                   std::to_string((x >> 7) % 997) + "\"}";
        }
        // Cuts the last record off wherever the limit falls, so the text is exactly 10 485 760
        // bytes but need not end in a whole record.
        out.resize(10 * 1024 * 1024);
        return out;
    }();
    return text;
}

void BM_CompressGZip(benchmark::State& state) {
    const std::string& text = SaveLikeDocument();
    size_t size = 0;
    for (auto _ : state)
        size = gzip::CompressGZip(text, "save.json").size();
    // Original size over packed size, so a higher number means better compression.
    state.counters["ratio"] = double(text.size()) / double(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CompressGZip)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress2(benchmark::State& state) {
    const std::string& text = SaveLikeDocument();
    // compressBound gives the largest size the packed data can reach, so compress2 cannot run out
    // of room.
    std::vector<Bytef> out(compressBound(uLong(text.size())));
    uLongf size = 0;
    for (auto _ : state) {
        // compress2 reads the room available from size and writes the packed length back to it.
        // Without this reset the next round would be offered only the previous packed length.
        size = uLongf(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()),
                  Z_DEFAULT_COMPRESSION);
    }
    state.counters["ratio"] = double(text.size()) / double(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);

void BM_DecompressGZip(benchmark::State& state) {
    const std::string& text = SaveLikeDocument();
    // Packed once before the loop, so only unpacking is timed.
    const std::string member = gzip::CompressGZip(text, "save.json");
    for (auto _ : state)
        benchmark::DoNotOptimize(gzip::DecompressGZip(member.data(), member.size()).size());
    // Counts unpacked bytes, as the compression benchmarks do, so the rates of all four can be
    // compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DecompressGZip)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state) {
    const std::string& text = SaveLikeDocument();
    std::vector<Bytef> packed(compressBound(uLong(text.size())));
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()),
              Z_DEFAULT_COMPRESSION);
    // uncompress needs room for the whole text; its size is known here and is not stored in the
    // zlib data.
    std::vector<Bytef> out(text.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

} // namespace
