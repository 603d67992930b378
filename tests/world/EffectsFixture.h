#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/SavedSpace.h"
#include "WorldTestBodies.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "world/Space.h"

// The Space of a star system (its stars but no planets) that the test's WorldGame names as
// the running game's, with a game clock the test sets; ships are TestDynamic bodies.
class EffectsTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        TestDynamic::RegisterRestorer();
        space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
        worldGame.currentSpace = [this] { return space.get(); };
    }
    void TearDown() override {
        space.reset();
        FramesTest::TearDown();
    }

    // Saves the Space, loads the save into a new one and answers both saves'
    // texts: a faithful round trip gives equal texts.
    std::pair<std::string, std::string> RoundTrip() {
        nlohmann::json first = SavedSpace(*space);
        space.reset();
        space = std::make_unique<Space>(nullptr, TestGalaxy(), first, now);
        nlohmann::json second = SavedSpace(*space);
        return {first.dump(), second.dump()};
    }

    // Adds a body at rest at pos in the root frame.
    template <typename B>
    B* Place(B* b, const vector3d& pos) {
        b->SetFrame(space->GetRootFrame());
        b->SetPosition(pos);
        space->AddBody(b);
        return b;
    }

    std::unique_ptr<Space> space;
    double now = 0.0;
};
