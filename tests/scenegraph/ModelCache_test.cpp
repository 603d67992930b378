/*
 * The tests look models up by name, first directly in a cache and then through the
 * application-wide lookup that relies on one. The cache throws for an unknown name, whereas the
 * application lookup logs the name and returns the placeholder model "error". If even that cannot
 * be loaded, the lookup ends in the fatal handler.
 */
#include "SceneGraphTest.h"

#include "core/Log.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelCache.h"
#include "scenegraph/StaticGeometry.h"

namespace {

// Thrown by the test's own fatal handler, so that control leaves the lookup and comes back to the
// test.
struct FatalCalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ModelCacheTest : public SceneGraphTest {};

TEST_F(ModelCacheTest, LoadsOnceAndComparesNamesExactly) {
    ModelCache cache(s_renderer);
    std::string log;
    // The log string is declared before the connection and is therefore destroyed after it, so the
    // listener never writes to a dead string.
    ScopedConnection listener(Log::GetLog().listeners.connect(
        [&](Time::DateTime, Log::Severity, std::string_view text) { log += text; }));
    SceneGraph::Model* first = nullptr;
    ASSERT_NO_THROW(first = cache.FindModel("error")) << log;
    // The same pointer means that the second lookup was answered from the cache.
    EXPECT_EQ(cache.FindModel("error"), first);
    EXPECT_EQ(first->GetName(), "error");
    // The placeholder is one unlit magenta cube.
    auto* geometry = dynamic_cast<SceneGraph::StaticGeometry*>(
        first->GetRoot()->FindNode("error_cube")
            ? static_cast<SceneGraph::Group*>(first->GetRoot()->FindNode("error_cube"))->GetChildAt(0)
            : nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->GetMeshAt(0).material->diffuse, Color4ub(255, 0, 255, 255));
    EXPECT_THROW(cache.FindModel("Error"), ModelCache::ModelNotFoundException);

    cache.Flush();
    SceneGraph::Model* again = cache.FindModel("error");
    ASSERT_NE(again, nullptr);
}

TEST_F(ModelCacheTest, MissingModelThrowsEveryTime) {
    ModelCache cache(s_renderer);
    // The second round checks that a failed lookup leaves no entry behind that would be returned
    // later.
    for (int i = 0; i < 2; i++) {
        try {
            cache.FindModel("no_such_model");
            ADD_FAILURE() << "no exception";
        } catch (const ModelCache::ModelNotFoundException& e) {
            EXPECT_STREQ(e.what(), "Could not find model");
        }
    }
}

TEST_F(ModelCacheTest, ApplicationLookupFallsBackToThePlaceholder) {
    ModelCache cache(s_renderer);
    // The global pointer refers to a local cache, so it is set back to null before the test ends.
    Cv::modelCache = &cache;
    std::string log;
    ScopedConnection listener(Log::GetLog().listeners.connect(
        [&](Time::DateTime, Log::Severity, std::string_view text) { log += text; }));
    SceneGraph::Model* model = Cv::FindModel("no_such_model");
    EXPECT_EQ(model, cache.FindModel("error"));
    EXPECT_NE(log.find("Could not find model: no_such_model"), std::string::npos) << log;
    // With false as the second argument a missing model gives null instead of the placeholder.
    EXPECT_EQ(Cv::FindModel("no_such_model", false), nullptr);

    // Without the placeholder the lookup is fatal.
    cache.Flush();
    // The cache was flushed first, or it would still answer with the loaded placeholder. Without
    // this source the file cannot be read again.
    FileSystem::gameDataFiles.RemoveSource(&FileSystem::installDataSource);
    Log::SetFatalHandler([](const std::string& message) { throw FatalCalled(message); });
    try {
        Cv::FindModel("no_such_model");
        ADD_FAILURE() << "not fatal";
    } catch (const FatalCalled& e) {
        EXPECT_NE(std::string(e.what()).find("Could not find placeholder model"), std::string::npos);
    }
    // The handler and the data source are global, so both are put back for the tests that follow.
    Log::SetFatalHandler(nullptr);
    FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
    Cv::modelCache = nullptr;
}

} // namespace
