#pragma once

#include <functional>
#include <string>

class Random;
class SystemBody;

// Names for inhabited bodies and starports. The script side registers its
// generator at start-up; star systems are built on worker threads too, so
// calls into it are serialised here and the generator must keep its own
// script state (never the game's main one). Without a generator every body
// gets the fixed fallback name.
namespace BodyNameGenerator {
using Generator = std::function<std::string(const SystemBody& body, Random& rng)>;

inline constexpr const char* FALLBACK_NAME = "Unnamed";

// Main thread, while no system is being generated.
void SetGenerator(Generator generator);
// Whether a generator is registered (otherwise every name is the fallback).
bool HasGenerator();
// Any thread. Draws from `rng` only what the generator draws.
std::string BodyName(const SystemBody& body, Random& rng);
} // namespace BodyNameGenerator
