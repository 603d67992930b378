#pragma once

// An ImGui context of its own for the benchmarks that build the interface's
// frames: a display of the given size at 60 frames a second, no layout file,
// the default font's atlas built (a frame needs it). Current while it lives;
// destroyed with it.

#include <imgui.h>

class BenchImGuiContext {
public:
    BenchImGuiContext(float width, float height) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int atlasWidth = 0, atlasHeight = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
    }
    ~BenchImGuiContext() { ImGui::DestroyContext(); }
    BenchImGuiContext(const BenchImGuiContext&) = delete;
    BenchImGuiContext& operator=(const BenchImGuiContext&) = delete;
};
