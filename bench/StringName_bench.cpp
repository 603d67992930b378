#include "core/StringName.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

// Looking up names: interning a text that is already in the table (what a
// StringName construction costs for a known name) beside finding the same
// text in a std::unordered_map keyed by std::string, and a lookup of a
// ready StringName's hash in an unordered_map keyed by StringName.

namespace {
std::vector<std::string> Keys(size_t length) {
    std::vector<std::string> keys;
    for (int i = 0; i < 256; ++i) {
        std::string k = "property_" + std::to_string(i);
        k.resize(length, 'x');
        keys.push_back(k);
    }
    return keys;
}
} // namespace

static void BM_StringNameIntern(benchmark::State& state) {
    const auto keys = Keys(size_t(state.range(0)));
    std::vector<StringName> held(keys.begin(), keys.end());
    size_t i = 0;
    for (auto _ : state) {
        StringName n(keys[i++ & 255]);
        benchmark::DoNotOptimize(n.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringNameIntern)->Arg(12)->Arg(32);

static void BM_StringNameMapFind(benchmark::State& state) {
    const auto keys = Keys(size_t(state.range(0)));
    std::vector<StringName> names(keys.begin(), keys.end());
    std::unordered_map<StringName, int> map;
    for (size_t k = 0; k < names.size(); ++k)
        map.emplace(names[k], int(k));
    size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(names[i++ & 255]);
        benchmark::DoNotOptimize(it);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringNameMapFind)->Arg(12)->Arg(32);

static void BM_StdStringMapFind(benchmark::State& state) {
    const auto keys = Keys(size_t(state.range(0)));
    std::unordered_map<std::string, int> map;
    for (size_t k = 0; k < keys.size(); ++k)
        map.emplace(keys[k], int(k));
    size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(keys[i++ & 255]);
        benchmark::DoNotOptimize(it);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdStringMapFind)->Arg(12)->Arg(32);
