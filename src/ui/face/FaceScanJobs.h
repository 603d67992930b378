#pragma once

// The jobs that read one folder of face parts: on a worker they decode the
// files whose names start with the prefix into a private list; on the main
// thread they append it to their catalogue list, if the catalogue they were
// made for still exists. Owned and deleted by the job queue.

#include "core/Job.h"
#include "ui/face/FaceParts.h"

#include <string>

namespace FaceParts {

class ScanPartJob : public Job {
public:
    // race -1 files the parts for every race.
    ScanPartJob(PartList target, uint64_t generation, int32_t species, int32_t race, std::string path,
                std::string prefix);
    void OnRun() override;
    void OnFinish() override;

protected:
    // The gender bits of a file name, or 0 to skip the file.
    virtual uint32_t GenderMask(const std::string& name, const std::string& path) const;

    const std::string m_prefix;

private:
    PartList m_target;
    uint64_t m_generation;
    int32_t m_species;
    int32_t m_race;
    std::string m_path;
    std::vector<PartInfo> m_parts;
};

// Names carry a number after the prefix: "<prefix><n>.png" serves every
// gender, "<prefix><g>_<n>.png" gender g only (0 to 5).
class ScanGenderedPartJob : public ScanPartJob {
public:
    using ScanPartJob::ScanPartJob;

protected:
    uint32_t GenderMask(const std::string& name, const std::string& path) const override;
};

// The live catalogue's list when it is still of that generation, else null.
std::vector<PartInfo>* ListOf(PartList list, uint64_t generation);

} // namespace FaceParts
