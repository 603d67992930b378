#pragma once

#include <string>

class Random;

// Names of random star systems, built from syllable tables with draws from the
// caller's generator, so a name is as reproducible as the generator's state.
namespace NameGenerator {
// Appends a name in one of four styles to `out` and capitalises it.
void GenerateSystemName(std::string& out, Random& rand);
// Two to three syllables of the short table.
void SyllableName(std::string& out, Random& rand);
// A kana-like prefix, up to two middles and an ending.
void CompoundName(std::string& out, Random& rand);
} // namespace NameGenerator
