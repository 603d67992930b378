#include "ui/LayoutFile.h"

#include "core/FileSystem.h"
#include "core/Log.h"

#include <imgui.h>

namespace CvGui::LayoutFile {

void Load(const FileSystem::FileSourceFS& folder, const std::string& name) {
    const RefCountedPtr<FileSystem::FileData> data = folder.ReadFile(name);
    if (data)
        ImGui::LoadIniSettingsFromMemory(data->GetData(), data->GetSize());
}

bool Save(FileSystem::FileSourceFS& folder, const std::string& name) {
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    if (folder.WriteFileAtomic(name, std::string_view(text, size)))
        return true;
    Log::Warning("Could not write the window layout to {} in the user folder", name);
    return false;
}

void SaveIfWanted(FileSystem::FileSourceFS& folder, const std::string& name) {
    ImGuiIO& io = ImGui::GetIO();
    if (!io.WantSaveIniSettings)
        return;
    io.WantSaveIniSettings = false;
    Save(folder, name);
}

} // namespace CvGui::LayoutFile
