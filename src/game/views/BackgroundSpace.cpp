/*
 * Keeps a single container in a function-local static, tagged with its Space, and hands it out
 * only to callers naming that Space. A refresh builds the new container before filling its stars,
 * since both may draw from the same generator.
 */
#include "game/views/Background.h"

#include "core/Random.h"
#include "galaxy/StarSystem.h"
#include "graphics/Graphics.h"
#include "world/Space.h"

#include <memory>

namespace Background {

namespace {
struct Kept {
    const Space* space = nullptr;
    std::unique_ptr<Container> container;
};
Kept& SpaceBackground() {
    static Kept kept;
    return kept;
}
} // namespace

int InPlayDrawFlags(int gameFlags) {
    return gameFlags & Container::DRAW_SKYBOX ? gameFlags | Container::DRAW_MILKY : gameFlags;
}

Container* ForSpace(const Space* space) {
    Kept& k = SpaceBackground();
    return space && k.space == space ? k.container.get() : nullptr;
}

void RefreshForSpace(Space* space, Random& rand, const SystemPath* path, bool inBackground) {
    Kept& k = SpaceBackground();
    // Held locally, the old container lives until the return unless it is handed on below to lend
    // its stars.
    std::unique_ptr<Container> replaced = std::move(k.container);
    const bool sameSpace = replaced && k.space == space;
    // Cleared first, so that without a renderer no Space finds a container.
    k.space = nullptr;
    if (!Cv::renderer)
        return;
    k.container = std::make_unique<Container>(Cv::renderer, rand);
    k.space = space;
    RefCountedPtr<Galaxy> galaxy;
    if (path && space->GetStarSystem())
        galaxy.Reset(space->GetStarSystem()->GetGalaxy());
    if (inBackground) {
        k.container->GetStarfield().FillInBackground(rand, path, galaxy);
        if (sameSpace)
            k.container->ShowStarsOfWhileFilling(std::move(replaced));
    } else {
        k.container->GetStarfield().Fill(rand, path, galaxy);
    }
    // No path means hyperspace, whose flags gain no band.
    if (path)
        k.container->SetDrawFlags(InPlayDrawFlags(k.container->GetDrawFlags()));
}

void ReleaseSpaceBackground() {
    Kept& k = SpaceBackground();
    k.container.reset();
    k.space = nullptr;
}

} // namespace Background
