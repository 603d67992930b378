#include "terrain/GasGiantConfig.h"

#include "core/IniConfig.h"
#include "core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The columns are worker face size, card face size and octaves, in the same order as the tokens of
// a key.
constexpr GasGiantConfig::Level kBuiltInLevels[5] = {
    {256, 512, 5}, {512, 1024, 6}, {512, 1024, 7}, {1024, 2048, 8}, {1024, 2048, 8}};

// Rounds up, so 600 gives 1024 and 1024 stays. Callers clamp to 4096 at most, which keeps the
// shift from overflowing.
int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// The tokens between runs of ",".
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(',', start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        // Empty tokens are dropped, so later ones move up: "512,,7" gives two tokens, and the 7 is
        // then read as the card's size and raised to 64.
        if (stop > start)
            tokens.push_back(text.substr(start, stop - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return tokens;
}

GasGiantConfig::Level ReadLevel(const IniConfig& ini, int level) {
    static const char* const kParts[3] = {"CPU face size", "GPU texture size", "octave count"};
    const std::string key = "texture_size_" + std::to_string(level);
    const std::vector<std::string> tokens = SplitCommas(ini.String(key, ""));
    GasGiantConfig::Level out = kBuiltInLevels[level];
    int* fields[3] = {&out.cpuSize, &out.gpuSize, &out.octaves};
    for (int i = 0; i < 3; ++i) {
        if (i >= int(tokens.size())) {
            Log::Warning("GasGiants.ini: \"{}\" has no {}; using {}", key, kParts[i], *fields[i]);
            continue;
        }
        // The leading decimal number, as atoi takes it, without its overflow.
        const long parsed = std::strtol(tokens[i].c_str(), nullptr, 10);
        // Narrowed to a range that fits an int before the cast. Text without a leading number
        // parses as 0 and so becomes 64 or 1 octave, not the built-in value.
        const int value = int(std::clamp(parsed, -100000L, 100000L));
        *fields[i] = i < 2 ? NextPowerOfTwo(std::clamp(value, 64, 4096)) : std::clamp(value, 1, 16);
    }
    return out;
}

float Delay(const IniConfig& ini, const char* key, float fallback) {
    const float value = ini.Float(key, fallback);
    // Tested before clamping because a NaN compares false with both bounds and would pass through
    // the clamp.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 120.0f) : fallback;
}

} // namespace

GasGiantConfig GasGiantConfig::BuiltIn() {
    GasGiantConfig config;
    std::copy(std::begin(kBuiltInLevels), std::end(kBuiltInLevels), config.levels);
    return config;
}

GasGiantConfig GasGiantConfig::FromIni(const IniConfig& ini) {
    GasGiantConfig config;
    config.textureSizeSmall = NextPowerOfTwo(std::clamp(ini.Int("texture_size_small", 16), 16, 64));
    for (int level = 0; level < 5; ++level)
        config.levels[level] = ReadLevel(ini, level);
    config.cpuDelayTime = Delay(ini, "cpu_delay_time", 60.0f);
    config.gpuDelayTime = Delay(ini, "gpu_delay_time", 5.0f);
    return config;
}

const GasGiantConfig::Level& GasGiantConfig::ForDetail(int detail) const {
    return levels[std::clamp(detail, 0, 4)];
}
