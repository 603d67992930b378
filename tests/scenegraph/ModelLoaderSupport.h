#pragma once

#include "SceneGraphTest.h"

#include "core/Log.h"
#include "scenegraph/FindNodeVisitor.h"
#include "scenegraph/Model.h"

#include <memory>
#include <string>

// The scene-graph test renderer with the loader fixtures of
// tests/scenegraph/data searched before the game data, and the log kept.
class ModelLoaderTest : public SceneGraphTest {
protected:
    static void SetUpTestSuite() {
        SceneGraphTest::SetUpTestSuite();
        if (!s_fixtures) {
            s_fixtures = new FileSystem::FileSourceFS(std::string(CORVANE_TEST_DIR) + "/scenegraph/data");
            FileSystem::gameDataFiles.PrependSource(s_fixtures);
        }
    }

    void SetUp() override {
        SceneGraphTest::SetUp();
        m_listener = ScopedConnection(Log::GetLog().listeners.connect(
            [this](Time::DateTime, Log::Severity, std::string_view text) { log += text; }));
    }

    // Every node whose name begins with the prefix.
    static std::vector<SceneGraph::Node*>
    Find(SceneGraph::Model* model, const std::string& prefix,
         SceneGraph::FindNodeVisitor::Criteria criteria = SceneGraph::FindNodeVisitor::NAME_PREFIX) {
        SceneGraph::FindNodeVisitor finder(criteria, prefix);
        model->GetRoot()->Accept(finder);
        return finder.GetResults();
    }

    std::string log;

private:
    ScopedConnection m_listener;
    static inline FileSystem::FileSourceFS* s_fixtures = nullptr;
};
