#include "core/EnumStrings.h"
#include "galaxy/Faction.h"
#include "galaxy/Galaxy.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"

#include <cstdio>

bool Sector::Dump(FILE* file) const {
    Galaxy* galaxy = GetGalaxy();
    fprintf(file, "Sector(%d,%d,%d) {\n", sx, sy, sz);
    fprintf(file, "\t%zu systems\n", systems.size());
    for (const SystemRecord& rec : systems) {
        fprintf(file, "\tSystem(%d,%d,%d,%u) {\n", rec.sx, rec.sy, rec.sz, rec.idx);
        fprintf(file, "\t\t\"%s\"\n", rec.name.c_str());
        fprintf(file, "\t\t%sEXPLORED%s\n", rec.explored == eUNEXPLORED ? "UN" : "",
                rec.customSys ? ", CUSTOM" : "");
        const Faction* faction = galaxy->GetFactions().FindOwningFaction(rec);
        fprintf(file, "\t\tfaction %s%s%s\n", "\"", faction->name.c_str(), "\"");
        fprintf(file, "\t\tpos (%f, %f, %f)\n", rec.pos.x, rec.pos.y, rec.pos.z);
        fprintf(file, "\t\tseed %u\n", rec.seed);
        fprintf(file, "\t\tpopulation %.0f\n", rec.population.AsDouble() * 1e9);
        fprintf(file, "\t\t%d stars%s\n", int(rec.numStars), rec.numStars ? " {" : "");
        for (uint32_t i = 0; i < rec.numStars && i < rec.starType.size(); i++) {
            const char* typeName = EnumStrings::GetString("BodyType", rec.starType[i]);
            fprintf(file, "\t\t\t%s\n", typeName ? typeName : "<unknown>");
        }
        if (rec.numStars)
            fprintf(file, "\t\t}\n");
        if (RefCountedPtr<StarSystem> system = galaxy->GetStarSystemCache().GetOrGenerate(rec.GetPath()))
            system->Dump(file, "\t\t", true);
        fprintf(file, "\t}\n");
    }
    fprintf(file, "}\n\n");
    return !ferror(file);
}

bool Galaxy::Dump(FILE* file, int32_t centreX, int32_t centreY, int32_t centreZ, int32_t radius) {
    for (int32_t sx = centreX - radius; sx <= centreX + radius; sx++) {
        for (int32_t sy = centreY - radius; sy <= centreY + radius; sy++) {
            for (int32_t sz = centreZ - radius; sz <= centreZ + radius; sz++) {
                RefCountedPtr<Sector> sector = m_sectorCache.GetOrGenerate(SystemPath(sx, sy, sz));
                // A full disk or a closed pipe ends the dump: the caller reports it.
                if (!sector->Dump(file))
                    return false;
            }
            m_starSystemCache.ClearSlaves();
        }
    }
    return fflush(file) == 0 && !ferror(file);
}
