#include "core/IniConfig.h"
#include "core/Log.h"
#include "terrain/GasGiantConfig.h"
#include "terrain/GasPatch.h"
#include "terrain/PatchGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Collects the warnings logged while it lives.
struct Warnings {
    Warnings() {
        connection =
            Log::GetLog().listeners.connect([this](Time::DateTime, Log::Severity s, std::string_view m) {
                if (s == Log::Severity::Warning)
                    texts.emplace_back(m);
            });
    }
    ~Warnings() { connection.disconnect(); }
    bool Mention(const std::string& word) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(word) != std::string::npos; });
    }
    std::vector<std::string> texts;
    sigc::connection connection;
};

IniConfig Complete() {
    IniConfig ini;
    for (int i = 0; i < 5; ++i)
        ini.SetString("", "texture_size_" + std::to_string(i), "256,512,6");
    return ini;
}

} // namespace

// Sizes are clamped, then raised to a power of two; octaves only clamped.
TEST(GasGiantConfig, ClampsAndRaisesToPowersOfTwo) {
    const struct {
        const char* small;
        int smallSize;
        const char* level;
        GasGiantConfig::Level expected;
        const char* cpuDelay;
        float delay;
    } cases[] = {
        {"20", 32, "1000,1000,20", {1024, 1024, 16}, "-3", 0.0f},
        {"100", 64, "10,,,5000,,0", {64, 4096, 1}, "500", 120.0f},
        {"5", 16, "300,65,8,99", {512, 128, 8}, "12.5", 12.5f},
    };
    for (const auto& c : cases) {
        IniConfig ini = Complete();
        ini.SetString("", "texture_size_small", c.small);
        ini.SetString("", "texture_size_2", c.level);
        ini.SetString("", "cpu_delay_time", c.cpuDelay);
        Warnings warnings;
        const GasGiantConfig config = GasGiantConfig::FromIni(ini);
        EXPECT_EQ(config.textureSizeSmall, c.smallSize) << c.small;
        EXPECT_EQ(config.levels[2].cpuSize, c.expected.cpuSize) << c.level;
        EXPECT_EQ(config.levels[2].gpuSize, c.expected.gpuSize) << c.level;
        EXPECT_EQ(config.levels[2].octaves, c.expected.octaves) << c.level;
        EXPECT_FLOAT_EQ(config.cpuDelayTime, c.delay) << c.cpuDelay;
        EXPECT_TRUE(warnings.texts.empty()) << c.level;
    }
}

// A missing key or token warns naming the key and takes the built-in value,
// so no level is left with a face of size 0.
TEST(GasGiantConfig, MissingKeysAndTokensTakeBuiltInValues) {
    IniConfig ini = Complete();
    ini.SetString("", "texture_size_1", "10");
    ini.Section("").erase("texture_size_3");
    ini.SetString("", "gpu_delay_time", "nan");
    Warnings warnings;
    const GasGiantConfig config = GasGiantConfig::FromIni(ini);
    const GasGiantConfig builtIn = GasGiantConfig::BuiltIn();
    EXPECT_EQ(config.levels[1].cpuSize, 64);
    EXPECT_EQ(config.levels[1].gpuSize, builtIn.levels[1].gpuSize);
    EXPECT_EQ(config.levels[1].octaves, builtIn.levels[1].octaves);
    EXPECT_EQ(config.levels[3].cpuSize, builtIn.levels[3].cpuSize);
    EXPECT_TRUE(warnings.Mention("texture_size_1"));
    EXPECT_TRUE(warnings.Mention("texture_size_3"));
    EXPECT_FALSE(warnings.Mention("texture_size_0"));
    EXPECT_FLOAT_EQ(config.gpuDelayTime, 5.0f);
    for (const auto& level : config.levels)
        EXPECT_TRUE(level.cpuSize >= 64 && level.gpuSize >= 64 && level.octaves >= 1);
    // Detail levels outside 0..4 read the nearest level.
    EXPECT_EQ(&config.ForDetail(-3), &config.levels[0]);
    EXPECT_EQ(&config.ForDetail(9), &config.levels[4]);
}

// Each face's clip radius covers every grid point of the face.
TEST(GasPatch, ClipRadiusCoversEveryVertex) {
    RefCountedPtr<GasPatchContext> context(new GasPatchContext(nullptr));
    const double s = 1.0 / std::sqrt(3.0);
    const vector3d corners[4] = {{s, s, s}, {-s, s, s}, {-s, -s, s}, {s, -s, s}};
    GasPatch patch(context, nullptr, corners);
    EXPECT_NEAR(patch.GetClipCentroid().Length(), 1.0, 1e-12);
    double largest = 0.0;
    for (int y = 0; y < context->Edge(); ++y)
        for (int x = 0; x < context->Edge(); ++x) {
            const vector3d p = PatchDirection(corners, x * context->Frac(), y * context->Frac());
            largest = std::max(largest, (p - patch.GetClipCentroid()).Length());
        }
    EXPECT_DOUBLE_EQ(patch.GetClipRadius(), largest);
    // The corners are the farthest points: the radius is theirs.
    EXPECT_NEAR(largest, (corners[0] - patch.GetClipCentroid()).Length(), 1e-12);
    // Every gas giant has the same six faces: the context works out each
    // face's grid once.
    EXPECT_EQ(&context->Grid(corners), &context->Grid(corners));
    const vector3d other[4] = {{s, -s, s}, {-s, -s, s}, {-s, -s, -s}, {s, -s, -s}};
    EXPECT_NE(&context->Grid(other), &context->Grid(corners));
    EXPECT_NEAR(GasPatch(context, nullptr, other).GetClipCentroid().y, -1.0, 1e-12);
}
