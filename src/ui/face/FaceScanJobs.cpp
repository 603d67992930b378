/*
 * Loads the images of one folder in two steps. OnRun gathers them in the job's own m_parts without
 * touching the catalogue, and OnFinish looks the target list up only then, so a replaced catalogue
 * receives nothing. The gendered job differs only in how a file name becomes gender bits.
 */
#include "ui/face/FaceScanJobs.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "graphics/TextureBuilder.h"

#include <cstdlib>
#include <cstring>

namespace FaceParts {

ScanPartJob::ScanPartJob(PartList target, uint64_t generation, int32_t species, int32_t race,
                         std::string path, std::string prefix)
    : m_prefix(std::move(prefix)), m_target(target), m_generation(generation), m_species(species),
      m_race(race), m_path(std::move(path)) {}

uint32_t ScanPartJob::GenderMask(const std::string&, const std::string&) const {
    return GenderBits(-1);
}

uint32_t ScanGenderedPartJob::GenderMask(const std::string& name, const std::string& path) const {
    const char* number = name.c_str() + m_prefix.size();
    char* end = nullptr;
    const long value = std::strtol(number, &end, 10);
    // With the prefix "head_", "head_3.png" leaves ".png" after the number and serves all genders,
    // while "head_1_3.png" leaves "_3.png" and selects gender 1.
    if (std::strcmp(end, ".png") == 0)
        return GenderBits(-1);
    if (value < 0 || value >= MaxGenders) {
        Log::InfoPrintf("Gender out of range: %s\n", path.c_str());
        return 0;
    }
    return GenderBits(int32_t(value));
}

void ScanPartJob::OnRun() {
    const uint32_t base = SpeciesBits(m_species) | RaceBits(m_race);
    for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, m_path); !files.Finished();
         files.Next()) {
        const FileSystem::FileInfo& file = files.Current();
        const std::string name = file.GetName();
        // Clothes and armour share a folder, so the prefix decides which job takes a file. The
        // test also guarantees that GenderMask can step over the prefix without leaving the name.
        if (name.compare(0, m_prefix.size(), m_prefix) != 0)
            continue;
        const uint32_t gender = GenderMask(name, file.GetPath());
        if (!gender)
            continue;
        SDLSurfacePtr surface = Graphics::LoadSurfaceFromFile(file.GetPath());
        if (!surface) {
            Log::InfoPrintf("Failed to load image %s\n", file.GetPath().c_str());
            continue;
        }
        m_parts.push_back({base | gender, std::move(surface)});
    }
}

void ScanPartJob::OnFinish() {
    if (std::vector<PartInfo>* list = ListOf(m_target, m_generation))
        list->insert(list->end(), m_parts.begin(), m_parts.end());
}

} // namespace FaceParts
