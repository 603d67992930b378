#pragma once

#include "core/RefCounted.h"
#include "galaxy/SystemPath.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Galaxy;
class GameConfig;
struct ImDrawData;
struct ImDrawList;
struct ImFont;
namespace Graphics {
class Material;
class Renderer;
} // namespace Graphics
namespace Input {
class Manager;
}

// Depths of ImGui draw commands, per draw list and command index; commands
// without an entry are drawn at depth 0.
using ImGuiCommandDepths = std::map<const ImDrawList*, std::vector<float>>;

// What the map's labels need of the UI layer, which sits above this library:
// its fonts and its drawing of ImGui output with a given material. The UI's
// owner installs it at start-up (SectorMapGui::Install); empty functions
// leave the labels with ImGui's current font and undrawn.
struct SectorMapGui {
    std::function<ImFont*(const std::string& name, int size)> getFont;
    std::function<void(ImDrawData*, Graphics::Material*, const ImGuiCommandDepths&)> renderDrawData;

    static void Install(SectorMapGui gui);
    static const SectorMapGui& Installed();
};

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
    SectorMapGui gui;
    std::unique_ptr<Callbacks> callbacks;
};
