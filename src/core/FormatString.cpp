/*
 * Expands the percent references in a template by putting each argument's text in their place, and
 * holds the spec parsing and number printing this needs. FormatString scans the template once from
 * left to right, finds the argument by index or name and hands it a spec made by
 * FormatSpec::Parse. The argument's Format ends in one of the FormatValue overloads, where the
 * numeric ones read their flags through PrintfFlags::Parse and print into a string stream.
 * Formatted values are appended without being scanned again, so a percent sign inside a value
 * stays plain text.
 */
#include "core/FormatString.h"

#include <algorithm>
#include <iomanip>
#include <limits>
#include <sstream>

namespace {

const char* const BadFormat = "%(err: bad format)";
const char* const UnfinishedReference = "%(err: unfinished reference)";
const char* const BlankReference = "%(err: blank reference)";
const char* const UnfinishedFormat = "%(err: unfinished format)";

// ASCII classification: bytes of 0x80 and above are neither letters nor digits.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameStart(char c) {
    return IsAlpha(c) || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c);
}

// Position just after the '|' closing the part that starts at from, or the end.
uint16_t PartEnd(std::string_view text, size_t from) {
    size_t i = from;
    while (i < text.size()) {
        // An escaped '|' does not close the part. A backslash at the very end carries i past the
        // text, which is why the last return gives the text's size and not i.
        if (text[i] == '\\')
            i += 2;
        else if (text[i++] == '|')
            return uint16_t(i);
    }
    return uint16_t(text.size());
}

// Alignment, sign and prefix flags shared by all numbers.
void ApplyNumberFlags(std::ostringstream& out, const PrintfFlags& f) {
    if (f.width >= 0)
        out << std::setw(f.width);
    // Left wins over Zero. Internal alignment puts the zeros between the sign or base prefix and
    // the digits, so -7 at width 4 gives -007.
    if (f.flags & PrintfFlags::Left)
        out << std::left;
    else if (f.flags & PrintfFlags::Zero)
        out << std::setfill('0') << std::internal;
    else
        out << std::right;
    if (f.flags & PrintfFlags::Plus)
        out << std::showpos;
    if (f.flags & PrintfFlags::Alt)
        out << std::showpoint << std::showbase;
}

} // namespace

FormatSpec FormatSpec::Parse(std::string_view text) {
    FormatSpec spec;
    // The offsets are 16-bit, so a longer text is cut to 65535 characters to keep them in range.
    // The view still points at the caller's characters, which must outlive the spec.
    spec.text = text.substr(0, std::min<size_t>(text.size(), std::numeric_limits<uint16_t>::max()));
    size_t start = spec.TypeLength();
    if (start < spec.text.size() && spec.text[start] == ':')
        ++start;
    // For "d:03" part 1 runs from 2 to 4, and the later parts are empty at 4.
    spec.part1Start = uint16_t(start);
    spec.part1End = PartEnd(spec.text, start);
    spec.part2End = PartEnd(spec.text, spec.part1End);
    spec.part3End = PartEnd(spec.text, spec.part2End);
    return spec;
}

size_t FormatSpec::TypeLength() const {
    size_t n = 0;
    while (n < text.size() && IsAlpha(text[n]))
        ++n;
    return n;
}

std::string_view FormatSpec::Part1() const {
    return text.substr(part1Start, part1End - part1Start);
}

// "+08.2" gives Plus and Zero, width 8 and precision 2. The closing '|' that Part1 may include is
// neither flag nor digit, so it simply ends the parse.
PrintfFlags PrintfFlags::Parse(std::string_view part1) {
    PrintfFlags f;
    size_t i = 0;
    for (; i < part1.size(); ++i) {
        uint8_t bit = 0;
        switch (part1[i]) {
        case '-':
            bit = Left;
            break;
        case '+':
            bit = Plus;
            break;
        case ' ':
            bit = Space;
            break;
        case '#':
            bit = Alt;
            break;
        case '0':
            bit = Zero;
            break;
        }
        if (!bit)
            break;
        if (f.flags & bit)
            return f; // a flag given twice ends the parse
        f.flags |= bit;
    }
    // Without a digit at i the field keeps its -1, which means not given.
    auto number = [&](int& out) {
        if (i >= part1.size() || !IsDigit(part1[i]))
            return;
        out = 0;
        while (i < part1.size() && IsDigit(part1[i])) {
            // From 100000 on, further digits are consumed but not added, so the number stays below
            // a million and cannot overflow.
            if (out < 100000)
                out = out * 10 + (part1[i] - '0');
            ++i;
        }
    };
    number(f.width);
    if (i < part1.size() && part1[i] == '.') {
        ++i;
        number(f.precision);
    }
    return f;
}

// Texts take no flags: a spec that isn't empty replaces the value with the error text.
std::string FormatValue(std::string_view value, const FormatSpec& spec) {
    if (!spec.text.empty())
        return BadFormat;
    return std::string(value);
}

// Without a type the notation is fixed, with the stream's default of six decimals: 1.5 prints as
// 1.500000, while "08.2" turns -3.14159 into -0003.14.
std::string FormatValue(double value, const FormatSpec& spec) {
    const std::string_view type = spec.Type();
    const PrintfFlags f = PrintfFlags::Parse(spec.Part1());
    if (f.flags & PrintfFlags::Space)
        return BadFormat;
    std::ostringstream out;
    if (type.empty() || type == "f")
        out << std::fixed;
    else if (type == "G")
        out << std::uppercase;
    else if (type == "e")
        out << std::scientific;
    else if (type == "E")
        out << std::scientific << std::uppercase;
    else if (type != "g")
        return BadFormat;
    if (f.precision >= 0)
        out << std::setprecision(f.precision);
    ApplyNumberFlags(out, f);
    out << value;
    return out.str();
}

std::string FormatValue(int64_t value, const FormatSpec& spec) {
    const std::string_view type = spec.Type();
    const PrintfFlags f = PrintfFlags::Parse(spec.Part1());
    // A precision is refused for integers, not ignored.
    if (!(type.empty() || type == "d" || type == "i") || (f.flags & PrintfFlags::Space) || f.precision >= 0)
        return BadFormat;
    std::ostringstream out;
    ApplyNumberFlags(out, f);
    out << value;
    return out.str();
}

std::string FormatValue(uint64_t value, const FormatSpec& spec) {
    const std::string_view type = spec.Type();
    const PrintfFlags f = PrintfFlags::Parse(spec.Part1());
    if ((f.flags & PrintfFlags::Space) || f.precision >= 0)
        return BadFormat;
    std::ostringstream out;
    if (type == "x")
        out << std::hex;
    else if (type == "X")
        out << std::hex << std::uppercase;
    else if (type == "o")
        out << std::oct;
    else if (!(type.empty() || type == "u"))
        return BadFormat;
    // The width lasts for one output only, so the value must be the next thing written. With "x#",
    // 255 becomes 0xff.
    ApplyNumberFlags(out, f);
    out << value;
    return out.str();
}

std::string FormatString(const char* templ, int count, FormatArg* const* args) {
    std::string result;
    const std::string_view t(templ ? templ : "");
    size_t i = 0;
    while (i < t.size()) {
        const size_t percent = t.find('%', i);
        // When no percent sign is left, substr clamps the oversized length, so this also copies
        // the tail.
        result.append(t.substr(i, percent - i));
        if (percent == std::string_view::npos)
            break;
        i = percent + 1;
        if (i < t.size() && t[i] == '%') {
            result += '%';
            ++i;
            continue;
        }

        // The reference: an index, a braced name or a bare name.
        const FormatArg* arg = nullptr;
        std::string_view written;
        if (i < t.size() && IsDigit(t[i])) {
            const size_t start = i;
            size_t index = 0;
            while (i < t.size() && IsDigit(t[i])) {
                // Once past count the index stops growing, so a long run of digits cannot wrap
                // round to a valid argument.
                if (index <= size_t(count))
                    index = index * 10 + size_t(t[i] - '0');
                ++i;
            }
            written = t.substr(start, i - start);
            if (index < size_t(count < 0 ? 0 : count))
                arg = args[index];
        } else if (i < t.size() && t[i] == '{') {
            const size_t close = t.find('}', i + 1);
            // Without the closing brace the reference has no known end, so the rest of the
            // template is dropped.
            if (close == std::string_view::npos) {
                result += UnfinishedReference;
                break;
            }
            written = t.substr(i + 1, close - i - 1);
            i = close + 1;
            if (written.empty()) {
                result += BlankReference;
                continue;
            }
        } else if (i < t.size() && IsNameStart(t[i])) {
            const size_t start = i;
            while (i < t.size() && IsNameChar(t[i]))
                ++i;
            written = t.substr(start, i - start);
        } else {
            // The character after the percent sign is not consumed and comes out as ordinary text
            // on the next round.
            result += UnfinishedReference;
            continue;
        }
        // Bare digits are looked up by position only, but "%{0}" searches for an argument named
        // "0". The first match wins. The branches above leave written non-empty here.
        if (!IsDigit(written[0]) || t[percent + 1] == '{') {
            for (int a = 0; a < count && !arg; ++a)
                if (args[a]->name && written == args[a]->name)
                    arg = args[a];
        }

        // The optional spec in braces.
        std::string_view specText;
        bool haveSpec = false;
        if (i < t.size() && t[i] == '{') {
            size_t j = i + 1;
            while (j < t.size() && t[j] != '}')
                j += t[j] == '\\' ? 2 : 1;
            // An escape at the end can push j past the text, hence the comparison with >=.
            if (j >= t.size()) {
                result += UnfinishedFormat;
                break;
            }
            specText = t.substr(i + 1, j - i - 1);
            // Empty braces count as no spec, so the argument's default format still applies.
            haveSpec = !specText.empty();
            i = j + 1;
        }

        // Checked after the spec has been consumed, so an unknown reference doesn't leave its
        // braces in the result.
        if (!arg) {
            result += "%(err: unknown arg '";
            result.append(written);
            result += "')";
            continue;
        }
        if (!haveSpec && arg->defaultFormat)
            specText = arg->defaultFormat;
        result += arg->Format(FormatSpec::Parse(specText));
    }
    return result;
}

std::string FormatString(const char* templ, const char* name, const std::string& value) {
    FormatArgT<std::string> arg(name, value);
    FormatArg* args[] = {&arg};
    return FormatString(templ, 1, args);
}
