#include "galaxy/CustomSystemRegistry.h"

const CustomSystemRegistry::SystemList& CustomSystemRegistry::GetCustomSystemsForSector(int32_t x, int32_t y,
                                                                                        int32_t z) const {
    static const SystemList empty;
    auto it = m_sectorMap.find(SystemPath(x, y, z));
    return it == m_sectorMap.end() ? empty : it->second;
}

bool CustomSystemRegistry::AddCustomSystem(const SystemPath& sectorPath,
                                           std::unique_ptr<CustomSystem> system) {
    SystemList& list = m_sectorMap[sectorPath.SectorOnly()];
    if (!system->overrideRandom)
        system->systemIndex = uint32_t(list.size());
    list.push_back(std::move(system));
    return true;
}
