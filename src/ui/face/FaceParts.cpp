/*
 * Scans the face-part folders into one shared catalogue and composes portraits from it. Init walks
 * the species folders and leaves the part images to scan jobs, which come back through ListOf to
 * append what they read. PickFace turns each feature into an index among the parts matching the
 * face's mask, and BuildFace finds those parts again with the same mask and layers them. The lists
 * of a catalogue grow only at the end, so a completed descriptor keeps naming the same parts.
 */
#include "ui/face/FaceParts.h"

#include "core/FileSystem.h"
#include "core/JobSet.h"
#include "core/Log.h"
#include "core/Random.h"
#include "graphics/TextureBuilder.h"
#include "ui/face/FaceScanJobs.h"

#include <algorithm>

namespace FaceParts {

namespace {

PartData* s_data = nullptr;
// Rises in both Init and Uninit, so a job made for one catalogue cannot match the next: the first
// Init leaves it at 2, the Uninit after that at 3.
uint64_t s_generation = 0;

const char* const BackgroundPath = "facegen/backgrounds/general.png";

// Takes ownership of the job. Without a set the job is deleted unrun, so Init(nullptr) gives a
// catalogue with species and background but no parts.
void Queue(JobSet* jobs, Job* job) {
    if (jobs)
        jobs->Order(job);
    else
        delete job;
}

// Races are numbered in the order their folders are enumerated; whatever follows "race_" in the
// name is not read.
void ScanSpecies(JobSet* jobs, const std::string& path, int32_t species) {
    int32_t races = 0;
    const int flags = FileSystem::FileEnumerator::WithDirectories | FileSystem::FileEnumerator::NoFiles;
    for (FileSystem::FileEnumerator dirs(FileSystem::gameDataFiles, path, flags); !dirs.Finished();
         dirs.Next()) {
        const std::string name = dirs.Current().GetName();
        const std::string& dir = dirs.Current().GetPath();
        if (name == "accessories") {
            Queue(jobs, new ScanPartJob(&PartData::accessories, s_generation, species, -1, dir, "acc_"));
        } else if (name == "clothes") {
            Queue(jobs,
                  new ScanGenderedPartJob(&PartData::clothes, s_generation, species, -1, dir, "cloth_"));
            Queue(jobs, new ScanPartJob(&PartData::armour, s_generation, species, -1, dir, "armour_"));
        } else if (name.size() > 4 && name.compare(0, 5, "race_") == 0) {
            // Each race needs one of 16 bits. Surplus folders are skipped rather than ending the
            // loop, because accessories and clothes may still follow.
            if (races >= MaxRaces) {
                Log::InfoPrintf("FaceParts: reached the limit on the number of races\n");
                continue;
            }
            const int32_t race = races++;
            const struct {
                const char* folder;
                PartList list;
                const char* prefix;
            } features[] = {{"head", &PartData::heads, "head_"},
                            {"eyes", &PartData::eyes, "eyes_"},
                            {"nose", &PartData::noses, "nose_"},
                            {"mouth", &PartData::mouths, "mouth_"},
                            {"hair", &PartData::hairstyles, "hair_"}};
            for (const auto& f : features)
                Queue(jobs, new ScanGenderedPartJob(f.list, s_generation, species, race,
                                                    FileSystem::JoinPath(dir, f.folder), f.prefix));
        } else {
            Log::InfoPrintf("FaceParts: unknown directory '%s'\n", dir.c_str());
        }
    }
    // Pushed even when no race was found, so that the position in the vector stays equal to the
    // species number given to the jobs. The 2 limits gender picks to 0 and 1.
    s_data->species.push_back({races, 2});
}

void ScanParts(JobSet* jobs) {
    s_data->background = Graphics::LoadSurfaceFromFile(BackgroundPath);
    if (!s_data->background)
        Log::InfoPrintf("Failed to load image %s\n", BackgroundPath);
    int32_t species = 0;
    const int flags = FileSystem::FileEnumerator::WithDirectories | FileSystem::FileEnumerator::NoFiles;
    for (FileSystem::FileEnumerator dirs(FileSystem::gameDataFiles, "facegen", flags); !dirs.Finished();
         dirs.Next()) {
        const std::string name = dirs.Current().GetName();
        if (name.size() < 8 || name.compare(0, 8, "species_") != 0)
            continue;
        if (species >= MaxSpecies) {
            Log::InfoPrintf("FaceParts: reached the limit on the number of species\n");
            break;
        }
        ScanSpecies(jobs, dirs.Current().GetPath(), species++);
    }
}

// The part must carry every bit of the mask, not just share one. For race 1 and gender 0 a head
// filed under race 1 and all genders matches; one filed under race 0 does not.
bool Matches(const PartInfo& part, uint32_t mask) {
    return (part.mask & mask) == mask;
}

uint32_t CountMatching(const std::vector<PartInfo>& list, uint32_t mask) {
    uint32_t count = 0;
    for (const PartInfo& part : list)
        count += Matches(part, mask);
    return count;
}

// The index-th matching part's surface, or null.
SDL_Surface* FindPart(const std::vector<PartInfo>& list, uint32_t mask, int32_t index) {
    if (index < 0)
        return nullptr;
    for (const PartInfo& part : list) {
        if (Matches(part, mask) && index-- == 0)
            return part.part.Get();
    }
    return nullptr;
}

// A random pick (or the given index wrapped) among n; with nothing to pick
// from the feature stays open.
void Pick(int32_t& field, uint32_t draw, uint32_t n) {
    // With n = 3, a given 7 becomes 1, and an open field with a draw of 8 becomes 2.
    if (n == 0)
        field = -1;
    else
        field = int32_t((field < 0 ? draw : uint32_t(field)) % n);
}

void Blit(SDL_Surface* target, SDL_Surface* part, int y, int xOffset = 0) {
    if (!part)
        return;
    SDL_Rect rect{0, 0, part->w, part->h};
    // A part of full portrait size goes to the origin whatever y says; others are centred across
    // and placed at y. A part 95 wide lands at x = 100, or at 101 with the nose's offset of 1.
    if (part->w != FaceWidth || part->h != FaceHeight) {
        rect.x = (FaceWidth - part->w) / 2 + xOffset;
        rect.y = y;
    }
    SDL_UpperBlit(part, nullptr, target, &rect);
}

} // namespace

// A value beyond its field selects all of it, as an open one does.
uint32_t SpeciesBits(int32_t species) {
    // Species take bits 22 to 31, races bits 6 to 21 and genders bits 0 to 5, so the three can be
    // joined with a plain OR.
    return species < 0 || species >= MaxSpecies ? 0x3FFu << 22 : 1u << (22 + species);
}

uint32_t RaceBits(int32_t race) {
    return race < 0 || race >= MaxRaces ? 0xFFFFu << 6 : 1u << (6 + race);
}

uint32_t GenderBits(int32_t gender) {
    return gender < 0 || gender >= MaxGenders ? 0x3Fu : 1u << gender;
}

std::vector<PartInfo>* ListOf(PartList list, uint64_t generation) {
    return s_data && generation == s_generation ? &(s_data->*list) : nullptr;
}

void Init(JobSet* jobs) {
    // Frees an earlier catalogue first. The generation has to rise before ScanParts, which copies
    // it into the jobs.
    Uninit();
    s_data = new PartData();
    ++s_generation;
    ScanParts(jobs);
    Log::InfoPrintf("Face Generation source images loaded.\n");
}

void Uninit() {
    delete s_data;
    s_data = nullptr;
    ++s_generation;
}

const PartData* GetPartData() {
    return s_data;
}

void PickFace(FaceDescriptor& face, uint32_t seed) {
    static const PartData empty;
    const PartData& data = s_data ? *s_data : empty;
    Random rng(seed);

    // Each Pick uses up one draw even when the index was given, so fixing one feature does not
    // shift the random numbers of those after it.
    Pick(face.species, rng.Int32(), uint32_t(data.species.size()));
    const SpeciesInfo info = face.species >= 0 ? data.species[size_t(face.species)] : SpeciesInfo{0, 0};
    Pick(face.race, rng.Int32(), uint32_t(std::max(info.raceCount, 0)));
    Pick(face.gender, rng.Int32(), uint32_t(std::max(info.genderCount, 0)));
    // An open species selects no part at all: a blank face.
    const uint32_t mask = SpeciesBits(face.species) | RaceBits(face.race) | GenderBits(face.gender);

    Pick(face.head, rng.Int32(), CountMatching(data.heads, mask));
    Pick(face.eyes, rng.Int32(), CountMatching(data.eyes, mask));
    Pick(face.nose, rng.Int32(), CountMatching(data.noses, mask));
    Pick(face.mouth, rng.Int32(), CountMatching(data.mouths, mask));
    Pick(face.hairstyle, rng.Int32(), CountMatching(data.hairstyles, mask));
    const uint32_t accessorySwitch = rng.Int32();
    // Read before Pick overwrites the field. An open accessory goes to index 0 when the low bit of
    // the switch is clear, about half the time; a given one is only wrapped.
    const bool accessoryGiven = face.accessories >= 0;
    Pick(face.accessories, rng.Int32(), CountMatching(data.accessories, mask));
    if (face.accessories >= 0 && !(accessorySwitch & 1) && !accessoryGiven)
        face.accessories = 0;
    Pick(face.clothes, rng.Int32(), CountMatching(data.clothes, mask));
    Pick(face.armour, rng.Int32(), CountMatching(data.armour, mask));
}

void BuildFace(SDL_Surface* target, const FaceDescriptor& face) {
    if (!s_data || !target)
        return;
    const PartData& data = *s_data;
    const uint32_t mask = SpeciesBits(face.species) | RaceBits(face.race) | GenderBits(face.gender);
    // Armour 0 (or none to pick from) means none: clothes, accessories and hair.
    const bool armoured = face.armour > 0;

    Blit(target, data.background.Get(), 0);
    Blit(target, FindPart(data.heads, mask, face.head), 0);
    // Later blits cover earlier ones, so the order of the calls is the layering: clothes lie over
    // the head but under the eyes, and armour covers the finished features.
    if (!armoured)
        Blit(target, FindPart(data.clothes, mask, face.clothes), 135);
    Blit(target, FindPart(data.eyes, mask, face.eyes), 41);
    Blit(target, FindPart(data.noses, mask, face.nose), 89, 1);
    Blit(target, FindPart(data.mouths, mask, face.mouth), 155);
    if (armoured) {
        Blit(target, FindPart(data.armour, mask, face.armour), 0);
    } else {
        Blit(target, FindPart(data.accessories, mask, face.accessories), 0);
        Blit(target, FindPart(data.hairstyles, mask, face.hairstyle), 0);
    }
}

} // namespace FaceParts
