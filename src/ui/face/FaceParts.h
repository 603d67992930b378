#pragma once

// The catalogue of face-part images under the game data folder "facegen",
// and the composition of character portraits from it. Parts are filed under a
// mask of species, race and gender bits; a face descriptor names one part
// per feature, any of them left open (negative) to be picked by a seeded
// random generator, so that equal seeds give equal faces.
//
// The catalogue lives from Init to Uninit. Init queues scan jobs that read
// and decode the images on workers; their results join the catalogue on the
// main thread as the jobs finish, so a face built early sees only the parts
// filed so far. Everything here but the jobs' work runs on the main thread.

#include "graphics/SDLSurfacePtr.h"

#include <cstdint>
#include <vector>

class JobSet;

namespace FaceParts {

constexpr int FaceWidth = 295;
constexpr int FaceHeight = 285;
constexpr int MaxSpecies = 10;
constexpr int MaxRaces = 16;
constexpr int MaxGenders = 6;

struct PartInfo {
    uint32_t mask;
    SDLSurfacePtr part;
};

struct SpeciesInfo {
    int32_t raceCount;
    int32_t genderCount;
};

struct PartData {
    std::vector<SpeciesInfo> species;
    std::vector<PartInfo> heads, eyes, noses, mouths, hairstyles, accessories, clothes, armour;
    SDLSurfacePtr background;
};

// One catalogue list, named so that a job outliving the catalogue never
// holds a pointer into it.
using PartList = std::vector<PartInfo> PartData::*;

// Each feature negative means "pick at random".
struct FaceDescriptor {
    int32_t species = -1;
    int32_t race = -1;
    int32_t gender = -1;
    int32_t head = -1;
    int32_t eyes = -1;
    int32_t nose = -1;
    int32_t mouth = -1;
    int32_t hairstyle = -1;
    int32_t accessories = -1;
    int32_t clothes = -1;
    int32_t armour = -1;
};

// The bits of a species, race and gender; a negative value selects all the
// bits of its field.
uint32_t SpeciesBits(int32_t species);
uint32_t RaceBits(int32_t race);
uint32_t GenderBits(int32_t gender);

// Makes the catalogue and queues its scan jobs on the given set.
void Init(JobSet* jobs);
// Frees the catalogue. Scan jobs finishing afterwards drop their results.
void Uninit();
// Null outside Init .. Uninit.
const PartData* GetPartData();

// Completes the descriptor in place. A feature whose count is 0 (no parts
// for the selection, or no species at all) stays open and its layer is not
// drawn.
void PickFace(FaceDescriptor& face, uint32_t seed);
// Blits the parts of a completed descriptor onto the target.
void BuildFace(SDL_Surface* target, const FaceDescriptor& face);

} // namespace FaceParts
