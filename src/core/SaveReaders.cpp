/*
 * Turns JSON values from a save into plain C++ values and refuses those that do not fit. The
 * scalar readers test the JSON kind before they fetch a number or text; the geometry readers leave
 * that to the shared conversions, turn their JSON exceptions into the same refusal, and then test
 * each element for finiteness. The source location is taken by default only at the outermost call,
 * so readers that call one another hand it on. Nothing is kept between calls.
 */
#include "core/SaveReaders.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "core/JsonForms.h"
#include "core/SavedGameCorruptException.h"
#include "core/Utf8.h"

using Json = nlohmann::json;

namespace SaveRead {

namespace {

// Always throws, so code after a refused test may rely on the condition. The location is a
// parameter because one taken here would name a line among these readers instead of the loader
// that asked.
[[noreturn]] void RefuseValue(std::string detail, std::source_location where) {
    throw SavedGameCorruptException(std::move(detail), where);
}

std::string QuotedKey(const char* key) {
    return std::string("\"") + key + "\"";
}

} // namespace

// An object or array is quoted by kind alone, which keeps a whole tree out of the message.
std::string Shown(const Json& v) {
    if (v.is_binary())
        return "binary data";
    if (v.is_structured())
        return std::string("an ") + v.type_name();
    // By default dump throws on invalid UTF-8, and that exception would take the place of the
    // refusal being worded; the replace handler avoids it.
    std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr size_t kShown = 60;
    if (text.size() <= kShown)
        return text;
    return std::string(Utf8::Cut(text, kShown)) + "...";
}

// The result refers to the string inside obj, so it is valid only while that JSON value lives
// unchanged.
const std::string& Text(const Json& obj, const char* key, std::source_location where) {
    if (!obj.is_object())
        RefuseValue("no object holds " + QuotedKey(key), where);
    const auto it = obj.find(key);
    if (it == obj.end())
        RefuseValue(QuotedKey(key) + " is missing", where);
    if (!it->is_string())
        RefuseValue(QuotedKey(key) + " is no text: " + Shown(*it), where);
    return it->get_ref<const std::string&>();
}

const Json& Object(const Json& obj, const char* key, std::source_location where) {
    if (!obj.is_object())
        RefuseValue("no object holds " + QuotedKey(key), where);
    const auto it = obj.find(key);
    // A missing key and a value of another kind are refused alike.
    if (it == obj.end() || !it->is_object())
        RefuseValue(QuotedKey(key) + " is no object", where);
    return *it;
}

uint32_t Index(const Json& v, uint32_t limit, std::source_location where) {
    const auto refuse = [&] {
        RefuseValue(Shown(v) + " is not a whole number from 0 to " + fmt::format("{}", limit), where);
    };
    if (v.is_boolean())
        return v.get<bool>() ? 1u : 0u;
    // is_number_integer also holds for unsigned values, so these are taken first. The comparison
    // is made in 64 bits before narrowing: 4294967296 would otherwise become 0.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > limit)
            refuse();
        return uint32_t(v.get<uint64_t>());
    }
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if (i < 0 || uint64_t(i) > limit)
            refuse();
        return uint32_t(i);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too. 3.0 passes and gives 3, while 3.5 differs from its floor.
        if (!(d >= 0.0 && d <= double(limit)) || d != std::floor(d))
            refuse();
        return uint32_t(d);
    }
    // Throws; the return after it only satisfies the compiler, which cannot tell that the lambda
    // does not come back.
    refuse();
    return 0;
}

double Finite(const Json& v, std::source_location where) {
    if (v.is_boolean())
        return v.get<bool>() ? 1.0 : 0.0;
    if (!v.is_number())
        RefuseValue(Shown(v) + " is no number", where);
    const double d = v.get<double>();
    if (!std::isfinite(d))
        RefuseValue(Shown(v) + " is not finite", where);
    return d;
}

double Finite(const Json& obj, const char* key, double min, double max, std::source_location where) {
    if (!obj.is_object())
        RefuseValue("no object holds " + QuotedKey(key), where);
    const auto it = obj.find(key);
    if (it == obj.end())
        RefuseValue(QuotedKey(key) + " is missing", where);
    if (!it->is_number() && !it->is_boolean())
        RefuseValue(QuotedKey(key) + " is no number: " + Shown(*it), where);
    const double d = it->is_boolean() ? (it->get<bool>() ? 1.0 : 0.0) : it->get<double>();
    // NaN is neither below min nor above max, so the finiteness test is needed beside the bounds,
    // which are inclusive.
    if (!std::isfinite(d) || d < min || d > max)
        RefuseValue(fmt::format("{} = {} is not within [{}, {}]", QuotedKey(key), Shown(*it), min, max),
                    where);
    return d;
}

// The bounds are tested after narrowing, not passed on to Finite, because rounding to float can
// move a value across a bound, and a finite double such as 1e39 is too large for a float.
float FiniteFloat(const Json& obj, const char* key, float min, float max, std::source_location where) {
    const float f = float(
        Finite(obj, key, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), where));
    if (!std::isfinite(f) || f < min || f > max)
        RefuseValue(fmt::format("{} = {} is not within [{}, {}] in single precision", QuotedKey(key),
                                Shown(obj.at(key)), min, max),
                    where);
    return f;
}

int Integer(const Json& v, int first, int last, std::source_location where) {
    const auto refuse = [&] {
        RefuseValue(fmt::format("{} is not an integer from {} to {}", Shown(v), first, last), where);
    };
    if (!v.is_number_integer())
        refuse();
    // Unsigned values are capped at INT64_MAX before the cast. Without the cap,
    // 18446744073709551615 would turn into -1 and pass a range that includes -1; capped, it is
    // above every int and is refused.
    const int64_t i =
        v.is_number_unsigned() ? int64_t(std::min<uint64_t>(v.get<uint64_t>(), INT64_MAX)) : v.get<int64_t>();
    if (i < first || i > last)
        refuse();
    return int(i);
}

int EnumValue(const Json& v, int last, std::source_location where) {
    return Integer(v, 0, last, where);
}

vector3d Vector(const Json& v, std::source_location where) {
    vector3d out(0.0);
    // A wrong shape surfaces as a JSON exception; it is rethrown as a corrupt save so that loaders
    // meet one exception type.
    try {
        JsonToVector(&out, v);
    } catch (const Json::exception& e) {
        RefuseValue(std::string("a vector: ") + e.what(), where);
    }
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z))
        RefuseValue("a vector is not finite: " + Shown(v), where);
    return out;
}

matrix3x3d Matrix(const Json& v, std::source_location where) {
    matrix3x3d out = matrix3x3d::Identity;
    try {
        JsonToMatrix(&out, v);
    } catch (const Json::exception& e) {
        RefuseValue(std::string("a matrix: ") + e.what(), where);
    }
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(out[i]))
            RefuseValue("a matrix is not finite: " + Shown(v), where);
    return out;
}

Quaterniond Quaternion(const Json& v, std::source_location where) {
    Quaterniond out = Quaterniond::Identity;
    try {
        JsonToQuaternion(&out, v);
    } catch (const Json::exception& e) {
        RefuseValue(std::string("a quaternion: ") + e.what(), where);
    }
    if (!std::isfinite(out.w) || !std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z))
        RefuseValue("a quaternion is not finite: " + Shown(v), where);
    return out;
}

} // namespace SaveRead
