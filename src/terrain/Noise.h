#pragma once

#include "core/Vector3.h"
#include "terrain/Terrain.h"

#include <cstdint>

// Simplex noise and the octave and feature functions the terrain fractals are
// built from. Pure functions over constant tables: safe on any thread.

// fastfloor of the noise: v truncated when v > 0, v - 1 truncated otherwise
// (so 0 gives -1), in 64 bits so that far-out coordinates do not overflow.
int64_t NoiseFloor(double v);

// Three-dimensional simplex noise, roughly -1..1; 0 on the lattice.
double SimplexNoise(const vector3d& p);

using FracDef = Terrain::FracDef;

// Sum over def.octaves octaves of weight x SimplexNoise(frequency x p): first
// frequency def.frequency and weight r, then x def.lacunarity and x r.
double OctaveSum(const FracDef& def, double r, const vector3d& p);

double FbmNoise(const FracDef& def, double r, const vector3d& p);
double RidgedNoise(const FracDef& def, double r, const vector3d& p);
// Exactly three octaves, whatever def.octaves says.
double RidgedNoise3(const FracDef& def, double r, const vector3d& p);
double BillowNoise(const FracDef& def, double r, const vector3d& p);
double SqrtNoise(const FracDef& def, double r, const vector3d& p);
double TurbulentNoise(const FracDef& def, double r, const vector3d& p);

// n octaves from frequency 1 (p already scaled), frequency x lac per octave.
double FbmNoiseN(int octaves, double r, double lac, const vector3d& p);
double RidgedNoiseN(int octaves, double r, double lac, const vector3d& p);

double CanyonBandA(const FracDef& def, const vector3d& p);
double CanyonBandRidgedA(const FracDef& def, const vector3d& p);
double CanyonBandB(const FracDef& def, const vector3d& p);
double CanyonBandRidgedB(const FracDef& def, const vector3d& p);
double CanyonBandC(const FracDef& def, const vector3d& p);
double CanyonBandRidgedC(const FracDef& def, const vector3d& p);
// index 0 or 1.
double RiverBand(const FracDef& def, const vector3d& p, int index);
double CraterRims(const FracDef& def, const vector3d& p);
double CraterPits(const FracDef& def, const vector3d& p);
double VolcanoCones(const FracDef& def, const vector3d& p);
double VolcanoConesWide(const FracDef& def, const vector3d& p);
