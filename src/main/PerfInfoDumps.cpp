/*
 * Writes a star system out on request, as text into the open log or as tabbed JSON in the user
 * folder. The export fills a document, picks a free name and then writes, and an empty string
 * means failure at either of the last two steps.
 */
#include "main/PerfInfoDumps.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "galaxy/StarSystem.h"

#include <nlohmann/json.hpp>

namespace PerfInfoDumps {

namespace {
constexpr int MaxSuffix = 1000;
} // namespace

std::string FreeJsonName(const std::string& systemName) {
    const std::string base = FileSystem::SanitiseFileName(systemName);
    for (int n = 1; n <= MaxSuffix; ++n) {
        const std::string name = n == 1 ? base + ".json" : base + "-" + std::to_string(n) + ".json";
        // Anything at the name, even a link leading elsewhere, takes it.
        if (!FileSystem::userFiles.Lookup(name).Exists())
            return name;
    }
    return {};
}

bool DumpToLog(const StarSystem& system) {
    Log::Logger& log = Log::GetLog();
    // Taken before the file is looked at and held past the flush, so the handle is used under the
    // lock throughout.
    const auto lock = log.LockFile();
    if (!log.file)
        return false;
    system.Dump(log.file);
    // The flush brings out errors of text still buffered; the error flag keeps those met earlier
    // in the dump.
    return std::fflush(log.file) == 0 && !std::ferror(log.file);
}

std::string ExportEditorJson(const StarSystem& system) {
    nlohmann::json document = nlohmann::json::object();
    system.ExportJson(document);
    const std::string name = FreeJsonName(system.GetName());
    if (name.empty() || !FileSystem::userFiles.WriteFileAtomic(name, document.dump(1, '\t'))) {
        Log::Warning("Could not write the JSON of star system '{}' to the user folder", system.GetName());
        return {};
    }
    Log::Info("Wrote the JSON of star system '{}' to '{}'", system.GetName(), name);
    return name;
}

} // namespace PerfInfoDumps
