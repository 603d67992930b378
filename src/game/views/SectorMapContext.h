#pragma once

#include "core/RefCounted.h"
#include "galaxy/SystemPath.h"

#include <cstdint>
#include <memory>

class Galaxy;
class GameConfig;
namespace Graphics {
class Renderer;
} // namespace Graphics
namespace Input {
class Manager;
}

// The services a sector map works with, handed over by its owner. The map
// takes the callbacks object over and deletes it.
struct SectorMapContext {
    // The owner's side: label clicks and which systems are marked.
    class Callbacks {
    public:
        virtual ~Callbacks() = default;
        // A label was clicked: a star's system or a faction's home world.
        virtual void OnClickLabel(const SystemPath& path) = 0;
        // Flag bits for a system about to be drawn at near zoom.
        virtual uint32_t IsPathMarked(const SystemPath& path) = 0;

        static constexpr uint32_t Marked = 1;
        static constexpr uint32_t NoLabel = 2;
        static constexpr uint32_t ShadeLabel = 4;
    };

    RefCountedPtr<Galaxy> galaxy;
    Input::Manager* input = nullptr;
    GameConfig* config = nullptr;
    Graphics::Renderer* renderer = nullptr;
    std::unique_ptr<Callbacks> callbacks;
};
