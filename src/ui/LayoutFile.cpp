/*
 * Moves ImGui's window layout between the current context and a file in the user folder. Load runs
 * the text through Problem before ImGui parses it, and a refused file goes to SetAside, leaving
 * the context untouched. Save goes the other way, and SaveIfWanted calls it only when ImGui has
 * raised its flag.
 */
#include "ui/LayoutFile.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "ui/LayoutFileCheck.h"

#include <imgui.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace CvGui::LayoutFile {

namespace {

// Renames the damaged file out of the way, over an earlier damaged one, and
// says so: the program starts with the windows where the game puts them.
void SetAside(FileSystem::FileSourceFS& folder, const std::string& name, const std::string& why) {
    const std::string aside = name + ".damaged";
    std::error_code error;
    try {
        std::filesystem::rename(folder.GetHostPath(name), folder.GetHostPath(aside), error);
    } catch (const std::invalid_argument&) {
        // The rename reports failure through error instead of throwing, so an invalid_argument is
        // turned into a code too and both end in the same warning.
        error = std::make_error_code(std::errc::operation_not_permitted);
    }
    if (error)
        Log::Warning(
            "The window layout file {} in the user folder is damaged ({}) and was not read; it could "
            "not be set aside: {}",
            name, why, error.message());
    else
        Log::Warning("The window layout file {} in the user folder is damaged ({}): set aside as {}, the "
                     "windows start where the game puts them",
                     name, why, aside);
}

} // namespace

void Load(FileSystem::FileSourceFS& folder, const std::string& name) {
    if (!folder.Lookup(name).IsFile())
        return;
    const RefCountedPtr<FileSystem::FileData> data = folder.ReadFile(name, MaxSize);
    if (!data) {
        SetAside(folder, name, fmt::format("unreadable or larger than {} bytes", MaxSize));
        return;
    }
    const std::string_view text(data->GetData(), data->GetSize());
    if (const std::string problem = Problem(text); !problem.empty())
        SetAside(folder, name, problem);
    else if (!text.empty()) // ImGui takes a size of 0 for a NUL-terminated text
        ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
}

bool Save(FileSystem::FileSourceFS& folder, const std::string& name) {
    size_t size = 0;
    // The text belongs to the ImGui context and lasts only until its settings are next saved or
    // loaded: write it at once and don't free it.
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
    // ImGui never lowers this flag itself; left raised, it would make each later call write the
    // file again.
    io.WantSaveIniSettings = false;
    Save(folder, name);
}

} // namespace CvGui::LayoutFile
