/*
 * Builds a star system name by appending syllables picked from fixed tables. One draw selects the
 * style, and later draws pick the parts, some of them also how many there are. Both the tables and
 * the order of draws decide the outcome, so reordering, resizing or adding a draw changes the
 * names that a given generator state yields. The number of draws varies with the name, which also
 * shifts whatever the caller draws next.
 */
#include "galaxy/NameGenerator.h"

#include "core/Random.h"

#include <array>
#include <string_view>

namespace {
using Syllables = std::string_view;

// The first 36 entries of the long table are the short table.
constexpr std::array<Syllables, 100> nameSyllablesB = {
    "en",  "la",   "can",  "be",  "and", "phi", "eth", "ol",  "ve",  "ho",   "a",   "lia", "an",
    "ar",  "ur",   "mi",   "in",  "ti",  "qu",  "so",  "ed",  "ess", "ex",   "io",  "ce",  "ze",
    "fa",  "ay",   "wa",   "de",  "ack", "gre", "le",  "du",  "do",  "ne",   "img", "or",  "ir",
    "dol", "orth", "angr", "igr", "ash", "el",  "mor", "ul",  "atr", "orm",  "udr", "is",  "ildr",
    "orn", "il",   "iel",  "im",  "uk",  "ium", "ia",  "eon", "ob",  "ak",   "arg", "ber", "ane",
    "esh", "ad",   "un",   "ank", "bur", "ist", "iz",  "erz", "tra", "shir", "gu",  "ant", "kon",
    "ya",  "us",   "esk",  "ig",  "kah", "zon", "tay", "ash", "mar", "van",  "sus", "tar", "run",
    "isk", "hir",  "gaz",  "sun", "gat", "pi",  "cis", "ele", "ova"};
// Limits a draw to the front of nameSyllablesB, "en" to "ne"; inserting an entry among those
// changes the short table too.
constexpr size_t numSyllablesA = 36;

constexpr std::array<Syllables, 26> namePartsC1 = {
    "img", "dol", "lor", "ush", "mor", "tal", "car", "ulf", "as",  "tor", "ob",  "f",   "gl",
    "s",   "th",  "gan", "mal", "im",  "var", "hag", "zar", "anv", "ber", "kah", "ash", "du"};
// The size must stay 16, since the index is masked with 15.
constexpr std::array<Syllables, 16> namePartsC2 = {"ar", "or", "ir", "en",  "orth", "angr", "igr", "ash",
                                                   "el", "in", "ul", "atr", "orm",  "udr",  "is",  "ildr"};
constexpr std::array<Syllables, 17> namePartsC3 = {"orn", "il",  "iel", "im", "uk",  "ium",
                                                   "ia",  "eon", "ay",  "ak", "arg", "and",
                                                   "ane", "esh", "ad",  "un", "ne"};

// The size must stay 64, since the index is masked with 63.
constexpr std::array<Syllables, 64> nameKanaPrefix = {
    "kyo", "gyo", "shu", "sho", "chu", "cho", "hyu", "myo", "ryu", "chi", "tsu", "shi", "ka",
    "ki",  "ku",  "ke",  "ko",  "ga",  "gi",  "gu",  "ge",  "go",  "sa",  "su",  "se",  "so",
    "za",  "zu",  "ze",  "ta",  "te",  "to",  "da",  "na",  "ni",  "nu",  "ne",  "no",  "ha",
    "hi",  "fu",  "he",  "ho",  "ba",  "bi",  "bu",  "be",  "ma",  "mi",  "mu",  "me",  "mo",
    "ya",  "yu",  "yo",  "ri",  "ru",  "wa",  "jo",  "a",   "i",   "u",   "e",   "o"};
constexpr std::array<Syllables, 70> nameKanaMiddle = {
    "sshi", "ppo", "tto", "mbo", "kka", "kyu", "sho", "chu", "chi", "tsu", "shi", "ka", "ki", "ku",
    "ke",   "ko",  "ga",  "gi",  "gu",  "ge",  "go",  "sa",  "su",  "se",  "so",  "za", "ji", "zu",
    "ze",   "ta",  "te",  "to",  "da",  "de",  "do",  "na",  "ni",  "nu",  "ne",  "no", "ha", "hi",
    "fu",   "ho",  "ba",  "bi",  "bu",  "be",  "bo",  "ma",  "mi",  "mu",  "me",  "mo", "ya", "yo",
    "ra",   "ri",  "ru",  "re",  "ro",  "wa",  "ju",  "jo",  "a",   "i",   "u",   "e",  "o",  "n"};
constexpr std::array<Syllables, 74> nameKanaEnding = {
    "ttsu", "ppu", "ssa", "tto", "tte", "noh", "mba", "kko", "kyo", "shu", "chu", "nyu", "nyo", "ryu", "chi",
    "tsu",  "shi", "ka",  "ki",  "ku",  "ke",  "ko",  "ga",  "gi",  "gu",  "go",  "sa",  "su",  "se",  "so",
    "za",   "ji",  "zu",  "ze",  "zo",  "ta",  "te",  "to",  "da",  "de",  "do",  "na",  "ni",  "ne",  "no",
    "ha",   "hi",  "fu",  "he",  "ho",  "ba",  "bi",  "bu",  "be",  "bo",  "ma",  "mi",  "mu",  "me",  "mo",
    "ya",   "yo",  "ra",  "ri",  "ru",  "re",  "ro",  "wa",  "ja",  "jo",  "i",   "e",   "o",   "n"};

// Upper-cases the first character, plain ASCII letters only.
void Capitalise(std::string& s) {
    // The empty test comes first because s[0] is read next. Only the start of the whole string is
    // changed, so a name appended to existing text keeps its own first letter in lower case.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = char(s[0] - 'a' + 'A');
}

void AppendSyllables(std::string& out, Random& rand, size_t tableSize) {
    // Setting bit 1 and keeping bit 0 leaves 2 or 3: a draw of 6 gives 2, a draw of 7 gives 3.
    // tableSize must be from 1 to the size of nameSyllablesB.
    const unsigned count = (rand.Int32() & 1) | 2;
    for (unsigned i = 0; i < count; i++)
        out += nameSyllablesB[rand.Int32() % tableSize];
}
} // namespace

void NameGenerator::SyllableName(std::string& out, Random& rand) {
    AppendSyllables(out, rand, numSyllablesA);
    Capitalise(out);
}

void NameGenerator::CompoundName(std::string& out, Random& rand) {
    out += nameKanaPrefix[rand.Int32() & 63];
    // 0, 1 or 2 middles, so a name has two to four parts. Draws 12, 3 and 16 give "ka", no middle
    // and "shi", hence "Kashi".
    const unsigned middles = rand.Int32() % 3;
    for (unsigned i = 0; i < middles; i++)
        out += nameKanaMiddle[rand.Int32() % nameKanaMiddle.size()];
    out += nameKanaEnding[rand.Int32() % nameKanaEnding.size()];
    Capitalise(out);
}

void NameGenerator::GenerateSystemName(std::string& out, Random& rand) {
    switch (rand.Int32() & 3) {
    case 0:
        // Returns at once because SyllableName capitalises by itself; the cases that break rely on
        // the call after the switch.
        SyllableName(out, rand);
        return;
    case 1:
        AppendSyllables(out, rand, nameSyllablesB.size());
        break;
    case 2:
        // Separate statements keep the three draws in a fixed order. Draws 26, 17 and 34 pick
        // entries 0, 1 and 0: "img", "or" and "orn", hence "Imgororn".
        out += namePartsC1[rand.Int32() % namePartsC1.size()];
        out += namePartsC2[rand.Int32() & 15];
        out += namePartsC3[rand.Int32() % namePartsC3.size()];
        break;
    default:
        CompoundName(out, rand);
        return;
    }
    Capitalise(out);
}
