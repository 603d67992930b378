// The object viewer's edits of a planet's parameters.

#include "GameViewsTest.h"

#include "galaxy/SystemBody.h"
#include "game/views/ObjectViewerView.h"
#include "ship/Player.h"
#include "terrain/Planet.h"

namespace {

class ObjectViewer : public GameViewsTest {};

// Mass is stored as 32.32 fixed point in Earth masses: whatever the drag
// reaches (up to 2^32 - 1), it is kept at or below 2^31 - 1, never wrapping
// to a negative mass; below 0 it is 0.
TEST_F(ObjectViewer, MassStaysBelowTwoToThe31EarthMasses) {
    Planet::Init();
    Cv::game = NewGame();
    Body* mars = nullptr;
    for (Body* b : Cv::game->GetSpace()->GetBodies())
        if (b->GetLabel() == "Mars")
            mars = b;
    ASSERT_TRUE(mars && mars->GetSystemBody());
    Player()->SetNavTarget(mars);
    auto* viewer = static_cast<ObjectViewerView*>(Cv::game->GetViews()->objectViewerView.get());
    viewer->Update();
    ASSERT_EQ(viewer->GetBody(), mars);
    SystemBody* body = mars->GetSystemBody();
    const double original = viewer->GetMass();
    EXPECT_DOUBLE_EQ(original, body->mass.AsDouble());

    const std::pair<double, double> cases[] = {
        {4294967295.0, 2147483647.0},
        {1e300, 2147483647.0},
        {2147483646.5, 2147483646.5},
        {-3.0, 0.0},
        {0.107, 0.107},
    };
    for (const auto& [asked, stored] : cases) {
        viewer->SetMass(asked);
        viewer->ApplyBodyParams();
        EXPECT_GE(body->mass.v, 0) << asked;
        EXPECT_NEAR(body->mass.AsDouble(), stored, 1e-9) << asked;
        EXPECT_NEAR(viewer->GetMass(), stored, 1e-9) << asked;
    }
    // The galaxy's system is shared with later tests.
    viewer->SetMass(original);
    viewer->ApplyBodyParams();
    EXPECT_DOUBLE_EQ(body->mass.AsDouble(), original);
}

} // namespace
