#include "GalaxyTestSetup.h"
#include "core/EnumStrings.h"
#include "galaxy/StarSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {
std::string WriteToString(const std::function<void(FILE*)>& write) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    write(f);
    fclose(f);
    std::string out(buffer, size);
    free(buffer);
    return out;
}

class StarSystemGeneration : public testing::Test {
protected:
    static void SetUpTestSuite() { EnumStrings::Init(); }
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
};

TEST_F(StarSystemGeneration, DumpIsRepeatable) {
    const std::string a = WriteToString([&](FILE* f) { EXPECT_TRUE(galaxy->Dump(f, 10, 2, 0, 1)); });
    galaxy->ResetCaches();
    const std::string b = WriteToString([&](FILE* f) { EXPECT_TRUE(galaxy->Dump(f, 10, 2, 0, 1)); });
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("StarSystem {"), std::string::npos);
}
} // namespace
