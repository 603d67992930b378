#include "core/SavedGameCorruptException.h"

#include <string_view>

std::string SavedGameCorruptException::Reason() const {
    std::string_view file = check.file_name();
    // The build names sources by a path of its own (full, or from the build
    // folder); the part from "src/" on is the same in every build.
    if (const size_t at = file.rfind("/src/"); at != std::string_view::npos)
        file.remove_prefix(at + 1);
    std::string place = std::string(file) + ":" + std::to_string(check.line());
    return detail.empty() ? place : detail + " (" + place + ")";
}
