/*
 * Writes a cube of sectors as text, one column along z at a time. For each column Galaxy::Dump
 * collects the sectors, lets workers build and format the star systems if there are workers, and
 * then calls Sector::Dump on each sector in order. Sector::Dump inserts the prepared texts or,
 * without them, gets each system from the cache and dumps it directly. A stop flag is polled
 * between the steps.
 */
#include "core/EnumStrings.h"
#include "core/TaskGraph.h"
#include "galaxy/Faction.h"
#include "galaxy/Galaxy.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// With systemTexts, the text of a system is found by its index in this sector, so the pointer must
// be at the sector's first system and have an entry for each. Null means the systems are fetched
// and dumped here.
bool Sector::Dump(FILE* file, const std::string* systemTexts) const {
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
        // The record counts in billions: 0.5 is written as 500000000.
        fprintf(file, "\t\tpopulation %.0f\n", rec.population.AsDouble() * 1e9);
        fprintf(file, "\t\t%d stars%s\n", int(rec.numStars), rec.numStars ? " {" : "");
        // Bounded by the array as well as by the count, so a larger numStars cannot read past the
        // end.
        for (uint32_t i = 0; i < rec.numStars && i < rec.starType.size(); i++) {
            const char* typeName = EnumStrings::GetString("BodyType", rec.starType[i]);
            fprintf(file, "\t\t\t%s\n", typeName ? typeName : "<unknown>");
        }
        if (rec.numStars)
            fprintf(file, "\t\t}\n");
        if (systemTexts)
            fputs(systemTexts[rec.idx].c_str(), file);
        else if (RefCountedPtr<StarSystem> system = galaxy->GetStarSystemCache().GetOrGenerate(rec.GetPath()))
            system->Dump(file, "\t\t", true);
        fprintf(file, "\t}\n");
    }
    fprintf(file, "}\n\n");
    // The error flag of a stream stays set once a write fails, so one test here covers the writes
    // above.
    return !ferror(file);
}

namespace {
// Null means the dump cannot be stopped. Relaxed order is enough, as the flag announces no other
// data.
bool Stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// Builds a run of the column's star systems on a worker and writes their
// dump text there too (formatting the numbers is most of the work).
class BuildSystemsTask : public Task {
public:
    BuildSystemsTask(TaskRange range, Galaxy* galaxy, const std::vector<SystemPath>& paths,
                     std::vector<std::string>& texts, const std::atomic<bool>* stop)
        : Task(range), m_galaxy(galaxy), m_paths(paths), m_texts(texts), m_stop(stop) {}

    void OnExecute(TaskRange range) override {
        // Tested once per task, so after a stop a worker finishes at most the range it has already
        // begun.
        if (Stopped(m_stop))
            return;
        RefCountedPtr<Galaxy> galaxy(m_galaxy);
        RefCountedPtr<GalaxyGenerator> generator = galaxy->GetGenerator();
        for (uint32_t i = range.first; i < range.last; i++) {
            // The null cache keeps these systems out of the shared star system cache; each is
            // released once its text is made.
            RefCountedPtr<StarSystem> system = generator->BuildStarSystem(galaxy, m_paths[i], nullptr);
            if (!system)
                continue;
            char* buffer = nullptr;
            size_t size = 0;
            FILE* text = open_memstream(&buffer, &size);
            if (!text)
                continue;
            system->Dump(text, "\t\t", true);
            // The buffer and size of open_memstream are only final after the stream is closed, and
            // the buffer then belongs to the caller, who must free it.
            fclose(text);
            // Needs no lock: the ranges do not overlap, so each element has one writer, and the
            // vector is not resized while tasks run. A system that could not be built leaves its
            // text empty.
            m_texts[i].assign(buffer, size);
            free(buffer);
        }
    }

private:
    // The pointer and references are borrowed from Galaxy::Dump, which waits for the tasks before
    // its vectors go out of scope.
    Galaxy* m_galaxy;
    const std::vector<SystemPath>& m_paths;
    std::vector<std::string>& m_texts;
    const std::atomic<bool>* m_stop;
};

constexpr uint32_t SYSTEMS_PER_TASK = 2;
} // namespace

bool Galaxy::Dump(FILE* file, int32_t centreX, int32_t centreY, int32_t centreZ, int32_t radius,
                  TaskGraph* graph, const std::atomic<bool>* stop) {
    const bool parallel = graph && graph->GetNumWorkerThreads() > 0;
    // Both ends are included: radius 0 gives one sector, and radius 1 gives 27 sectors in 9
    // columns.
    for (int32_t sx = centreX - radius; sx <= centreX + radius; sx++) {
        for (int32_t sy = centreY - radius; sy <= centreY + radius; sy++) {
            // Holds the sectors until the column is written, so they stay alive while the workers
            // look them up.
            std::vector<RefCountedPtr<Sector>> column;
            for (int32_t sz = centreZ - radius; sz <= centreZ + radius; sz++) {
                if (Stopped(stop))
                    return false;
                column.push_back(m_sectorCache.GetOrGenerate(SystemPath(sx, sy, sz)));
            }

            // With workers, a column's systems are generated side by side
            // first; the text is written in order afterwards, so it is the
            // same whatever the number of workers.
            std::vector<SystemPath> paths;
            std::vector<std::string> texts;
            if (parallel) {
                for (const auto& sector : column)
                    for (const auto& rec : sector->systems)
                        paths.push_back(rec.GetPath());
                texts.resize(paths.size());
                TaskSet* set = new TaskSet;
                // Five systems give the ranges 0 to 2, 2 to 4 and 4 to 5, the end excluded each
                // time; the minimum trims the last one.
                for (uint32_t first = 0; first < paths.size(); first += SYSTEMS_PER_TASK) {
                    const uint32_t last =
                        std::min<uint32_t>(first + SYSTEMS_PER_TASK, uint32_t(paths.size()));
                    set->AddTask(new BuildSystemsTask({first, last}, this, paths, texts, stop));
                }
                TaskSet* handle = graph->QueueTaskSet(set);
                graph->WaitForTaskSet(handle);
            }

            // Index of the current sector's first text. Paths were gathered in this same order, so
            // after a sector with 3 systems the next one starts at 3, and an empty sector moves
            // nothing.
            size_t next = 0;
            for (const auto& sector : column) {
                // A full disk or a closed pipe ends the dump: the caller reports it.
                if (Stopped(stop) || !sector->Dump(file, parallel ? texts.data() + next : nullptr))
                    return false;
                next += sector->systems.size();
            }
            // Drops the systems cached for this column before the next one, so memory use does not
            // grow with the size of the cube.
            m_starSystemCache.ClearSlaves();
        }
    }
    // Some output may still be buffered, so a full disk can show up only at this flush.
    return fflush(file) == 0 && !ferror(file);
}
