/*
 * Checks FormatString, which replaces % references in a template with arguments picked by position
 * or by name, formatted by an optional spec in braces. Mistakes in a template become "%(err: ...)"
 * text inside the result, so the tables compare whole output strings even for bad input. The first
 * test covers how references are read; the others cover the specs for signed, unsigned and
 * floating-point arguments, since a letter valid for one type is an error for another.
 */
#include "core/FormatString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected texts are written by hand from printf's and iostream's rules.
struct Case {
    const char* templ;
    std::string expected;
};

} // namespace

TEST(FormatString, ReferencesAndErrors) {
    FormatArgT<int> three("n", 3);
    FormatArgT<std::string> word("word", "ship");
    FormatArgT<const char*> date("date", "3200-01-01");
    FormatArgT<unsigned> count("date_2", 12u);
    // The order here gives the positions: %0 is n, %1 is word, %2 is date and %3 is date_2, which
    // makes %4 the first unknown number.
    FormatArg* args[] = {&three, &word, &date, &count};
    // A name runs as far as it can, so "%date_2" is not date followed by "_2". The twenty nines
    // exceed 64 bits and must be reported as unknown, not wrapped to some valid index. In the last
    // row the escaped brace does not close the spec; the next one does.
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"100%%", "100%"},
        {"ub%0{d}.dds", "ub3.dds"},
        {"%1 and %word, %{word}!", "ship and ship, ship!"},
        {"%date/%date_2", "3200-01-01/12"},
        {"%n%n", "33"},
        {"ends with %", "ends with %(err: unfinished reference)"},
        {"% x", "%(err: unfinished reference) x"},
        {"%\xc3\xa9", "%(err: unfinished reference)\xc3\xa9"}, // no UB on bytes >= 0x80
        {"%4 %7", "%(err: unknown arg '4') %(err: unknown arg '7')"},
        {"%99999999999999999999", "%(err: unknown arg '99999999999999999999')"},
        {"%x.", "%(err: unknown arg 'x')."},
        {"%{0}", "%(err: unknown arg '0')"}, // braces always hold a name
        {"%{}rest", "%(err: blank reference)rest"},
        {"%{word", "%(err: unfinished reference)"},
        {"%word{s tail", "%(err: unfinished format)"},
        {"%1{d}", "%(err: bad format)"},
        {"%1{}", "ship"},
        {"%x{d}", "%(err: unknown arg 'x')"},
        {"%0{d\\}x} ok", "3 ok"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatString(c.templ, 4, args), c.expected) << c.templ;
    // With a count of zero the null argument list must not be read.
    EXPECT_EQ(FormatString("%0", 0, nullptr), "%(err: unknown arg '0')");
}

TEST(FormatString, IntegerSpecs) {
    struct IntCase {
        const char* templ;
        long long value;
        std::string expected;
    };
    // The width includes the sign, so -42 in "05" gets two zeros. Precision is an error for
    // integers, and so is x for a signed value.
    const IntCase ints[] = {
        {"%0{d:03}", 7, "007"},
        {"%0{i}", -12, "-12"},
        {"%0{d:+}", 5, "+5"},
        {"[%0{d:-4}]", 5, "[5   ]"},
        {"[%0{d:4}]", 5, "[   5]"},
        {"%0{d:05}", -42, "-0042"},
        {"%0{d:--5}", 3, "3"}, // a flag given twice ends the flags
        {"%0{d:.2}", 1, "%(err: bad format)"},
        {"%0{d: }", 1, "%(err: bad format)"},
        {"%0{x}", 1, "%(err: bad format)"},
    };
    for (const auto& c : ints) {
        // An argument with a null name is reached by its position.
        FormatArgT<long long> a(nullptr, c.value);
        FormatArg* args[] = {&a};
        EXPECT_EQ(FormatString(c.templ, 1, args), c.expected) << c.templ;
    }
    const IntCase unsigneds[] = {
        {"#define NUM_LIGHTS %0{u}\n", 4, "#define NUM_LIGHTS 4\n"},
        {"Unknown error 0x0%0{x}", 0x1f, "Unknown error 0x01f"},
        {"  %0{x#}\n", 255, "  0xff\n"},
        {"%0{X}", 255, "FF"},
        {"%0{o}", 8, "10"},
        {"%0{x:08}", 0xbeef, "0000beef"},
        {"%0{u:.1}", 1, "%(err: bad format)"},
        {"%0{d}", 1, "%(err: bad format)"},
    };
    for (const auto& c : unsigneds) {
        FormatArgT<unsigned long long> a(nullptr, (unsigned long long)c.value);
        FormatArg* args[] = {&a};
        EXPECT_EQ(FormatString(c.templ, 1, args), c.expected) << c.templ;
    }
}

TEST(FormatString, FloatSpecsAndDefaults) {
    struct FloatCase {
        const char* templ;
        double value;
        std::string expected;
    };
    // In "08.3" the value is first rounded to -3.142 and then filled with zeros after the sign up
    // to eight characters.
    const FloatCase cases[] = {
        {"%0{f}", 0.25, "0.250000"},
        {"%0", 0.25, "0.250000"},
        {"%0{f:.1}", 2.71, "2.7"},
        {"%0{f:08.3}", -3.14159, "-003.142"},
        {"%0{e}", 1234.5, "1.234500e+03"},
        {"%0{E:.2}", 1234.5, "1.23E+03"},
        {"%0{g}", 0.0001, "0.0001"},
        {"%0{G}", 1e-10, "1E-10"},
        {"%0{f:+.0}", 2, "+2"},
        {"%0{f: }", 1, "%(err: bad format)"},
        {"%0{s}", 1, "%(err: bad format)"},
    };
    for (const auto& c : cases) {
        FormatArgT<double> a(nullptr, c.value);
        FormatArg* args[] = {&a};
        EXPECT_EQ(FormatString(c.templ, 1, args), c.expected) << c.templ;
    }
    FormatArgT<float> f(nullptr, 0.5f);
    // The third argument is the default spec. It applies to "%p" and to empty braces, while
    // "%p{d}" replaces it entirely, so the zero padding goes too and 7 stays a single digit.
    FormatArgT<int> padded("p", 7, "d:03");
    FormatArg* args[] = {&f, &padded};
    EXPECT_EQ(FormatString("%0 %p %p{} %p{d}", 2, args), "0.500000 007 007 7");
}
