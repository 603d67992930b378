/*
 * Builds one good save from a generated system plus a ship, then loads damaged copies of it to see
 * how a Space refuses them. The fixture supplies what both directions need: a factory for the
 * planets that generation makes, and restorers that turn saved bodies back into test bodies. Each
 * case is a name and a function that edits a JSON copy in place. Frames are global, so their count
 * is checked after the first Space ends and after each refused load.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/SavedSpace.h"
#include "WorldTestBodies.h"
#include "core/SavedGameCorruptException.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "world/Space.h"

namespace {

class SpaceLoad : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // Static because the cache is handed its address, which has to stay valid after this SetUp
        // returns.
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        worldGame.makePlanet = [](SystemBody* s) -> Body* { return new TestPlanet(s); };
        Body::RegisterRestorer(
            OBJECT_PLANET, [](const nlohmann::json& o, Space* s) -> Body* { return new TestPlanet(o, s); });
        TestDynamic::RegisterRestorer();
    }
};

nlohmann::json& Bodies(nlohmann::json& doc) {
    return doc["space"]["bodies"];
}

// The edits of ship fields rely on the ship being added last, and so being last in the saved
// array.
nlohmann::json& LastBody(nlohmann::json& doc) {
    return Bodies(doc).back();
}

} // namespace

// Each save is valid but for one change: each load fails as a corrupt save
// and leaves no frame or body behind, and the valid save loads afterwards.
TEST_F(SpaceLoad, CorruptSavesFailCleanly) {
    nlohmann::json valid;
    {
        // The inner scope ends this Space before any load, so its frames cannot be counted against
        // a failing one.
        Space space(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
        auto* ship = new TestDynamic;
        ship->SetFrame(space.GetRootFrame());
        ship->SetMass(500);
        space.AddBody(ship);
        valid = SavedSpace(space);
    }
    ASSERT_EQ(Frame::GetFrameCount(), 0u);

    const std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> cases = {
        {"not an object", [](nlohmann::json& d) { d = "space"; }},
        {"space not an object", [](nlohmann::json& d) { d["space"] = 3; }},
        {"no frame", [](nlohmann::json& d) { d["space"].erase("frame"); }},
        {"no bodies", [](nlohmann::json& d) { d["space"].erase("bodies"); }},
        {"frame id out of range", [](nlohmann::json& d) { d["space"]["frame"]["frameId"] = 7; }},
        {"system body index out of range",
         [](nlohmann::json& d) { d["space"]["frame"]["index_for_system_body"] = 100000; }},
        {"astro body index out of range",
         [](nlohmann::json& d) { d["space"]["frame"]["index_for_astro_body"] = 100000; }},
        {"label not a string", [](nlohmann::json& d) { d["space"]["frame"]["label"] = 5; }},
        {"child frames 10000 deep",
         [](nlohmann::json& d) {
             // Every frame is valid and numbered as loading numbers it (depth
             // first), so that only the bound on the depth refuses the chain.
             constexpr uint32_t kDeepest = 10000;
             nlohmann::json leaf = d["space"]["frame"];
             leaf.erase("child_frames");
             nlohmann::json chain = leaf;
             chain["frameId"] = kDeepest;
             // Builds from the inside out: the innermost frame is 10000, and the loop wraps it in
             // parents 9999 down to 0, giving 10001 nested frames. The test runs before the
             // decrement, so the unsigned id reaches 0 in the body without wrapping.
             for (uint32_t id = kDeepest; id-- > 0;) {
                 nlohmann::json parent = leaf;
                 parent["frameId"] = id;
                 // Moving matters here, since a copy would duplicate the whole chain at each
                 // level.
                 parent["child_frames"] = nlohmann::json::array({std::move(chain)});
                 chain = std::move(parent);
             }
             d["space"]["frame"] = std::move(chain);
         }},
        {"unknown body type", [](nlohmann::json& d) { LastBody(d)["body_type"] = 2; }},
        {"body type not an integer", [](nlohmann::json& d) { LastBody(d)["body_type"] = "ship"; }},
        {"frame of a body out of range",
         [](nlohmann::json& d) { LastBody(d)["body"]["index_for_frame"] = 9999; }},
        {"mass 0", [](nlohmann::json& d) { LastBody(d)["dynamic_body"]["mass"] = 0; }},
        {"inertia not finite", [](nlohmann::json& d) { LastBody(d)["dynamic_body"]["ang_inertia"] = -1.0; }},
        {"dead not a boolean", [](nlohmann::json& d) { LastBody(d)["body"]["dead"] = 1; }},
        {"no body object", [](nlohmann::json& d) { LastBody(d).erase("body"); }},
        {"planet system body 0",
         [](nlohmann::json& d) {
             // Changes the first planet only; with no planet in the save the document would stay
             // valid and the expected throw would not come.
             for (auto& b : Bodies(d))
                 if (b["body_type"] == int(OBJECT_PLANET)) {
                     b["terrain_body"]["index_for_system_body"] = 0;
                     break;
                 }
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        // A fresh copy per case keeps one case's damage out of the next.
        nlohmann::json doc = valid;
        change(doc);
        EXPECT_THROW(Space(nullptr, TestGalaxy(), doc, 0.0), SavedGameCorruptException);
        EXPECT_EQ(Frame::GetFrameCount(), 0u);
    }
    Space loaded(nullptr, TestGalaxy(), valid, 0.0);
    nlohmann::json again = SavedSpace(loaded);
    EXPECT_EQ(again, valid);
}
