/*
 * Converts vectors, matrices, quaternions, colors and fixed-point numbers to JSON and back. Values
 * that must survive bit for bit pass through BitPatterns and ScanBitPatterns as text; most others
 * are arrays, read through Element and a converter for the element type. Readers of types whose
 * default is written as nothing store that default first and keep it when the input is null. Input
 * that cannot be converted raises the JSON library's type_error.
 */
#include "core/JsonForms.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/SavedGameCorruptException.h"

using nlohmann::json;

namespace {

[[noreturn]] void NotANumber(const json& j) {
    throw json::type_error::create(302, std::string("type must be number, but is ") + j.type_name(), &j);
}
[[noreturn]] void OutOfRange(const json& j) {
    throw json::type_error::create(302, "number out of range: " + j.dump(), &j);
}
[[noreturn]] void NotAnArray(const json& j) {
    throw json::type_error::create(
        305, std::string("cannot use operator[] with a numeric argument with ") + j.type_name(), &j);
}

// Element i of an array; a missing element reads as null, so it raises the
// same type error a null element would.
const json& Element(const json& array, size_t i) {
    // Static because the function returns a reference, which must stay good after the call.
    static const json missing;
    return i < array.size() ? array[i] : missing;
}

double ToDouble(const json& j) {
    if (!j.is_number())
        NotANumber(j);
    return j.get<double>();
}

// Floats also take booleans as 0 or 1.
float ToFloat(const json& j) {
    if (j.is_boolean())
        return j.get<bool>() ? 1.f : 0.f;
    return float(ToDouble(j));
}

// Integers keep their low 8 bits; floats are truncated to a 32-bit integer
// first. Floats outside that range (or NaN, from CBOR) are reported.
uint8_t ToColorByte(const json& j) {
    if (j.is_boolean())
        return j.get<bool>() ? 1 : 0;
    if (j.is_number_unsigned())
        return uint8_t(j.get<uint64_t>());
    if (j.is_number_integer())
        return uint8_t(uint64_t(j.get<int64_t>()));
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // Written as a negated range so that NaN, which fails both comparisons, is reported too.
        // The bounds are open because the cast truncates: -2147483648.5 still fits as -2147483648.
        if (!(d > -2147483649.0 && d < 2147483648.0))
            OutOfRange(j);
        // Goes through the signed type first, so -1.5 truncates to -1 and then wraps to 255.
        return uint8_t(uint32_t(int32_t(d)));
    }
    NotANumber(j);
}

const json& ArrayOrThrow(const json& in) {
    if (!in.is_array())
        NotAnArray(in);
    return in;
}

// Reads count unsigned decimals in the form "(a,b,...)" with scanf's rules:
// each number may follow blanks and carry a sign; the punctuation must match.
// Text that does not hold exactly that is a damaged save: a type_error.
void ScanBitPatterns(const json& in, uint64_t* values, int count) {
    const std::string& text = in.get_ref<const std::string&>();
    const char* p = text.c_str();
    // On empty text this steps past the terminating zero, but whole is then false and stops both
    // the loop and the final test before p is read again.
    bool whole = *p++ == '(';
    for (int i = 0; whole && i < count; ++i) {
        if (i > 0 && *p++ != ',') {
            whole = false;
            break;
        }
        const char* start = p;
        while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
            ++start;
        // strtoull answers 0 when there is no number, so a digit is demanded first: "(1,,3)" is
        // refused at its second comma.
        const char* digits = start + (*start == '+' || *start == '-');
        if (*digits < '0' || *digits > '9') {
            whole = false;
            break;
        }
        char* end = nullptr;
        values[i] = std::strtoull(p, &end, 10); // negative values wrap, huge ones saturate
        p = end;
    }
    // Comparing with the real size refuses text after the ")", even behind an embedded zero byte.
    if (!whole || *p != ')' || p + 1 != text.c_str() + text.size())
        throw json::type_error::create(302, "malformed bit patterns: " + in.dump(), &in);
}

std::string BitPatterns(const double* values, int count) {
    std::string text = "(";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(std::bit_cast<uint64_t>(values[i]));
    }
    return text + ")";
}

template <typename T>
bool IsIdentity(const Quaternion<T>& q) {
    const Quaternion<T> one(1, 0, 0, 0);
    // Compares bytes, not values, so a quaternion with a -0.0 component is written out and keeps
    // that sign.
    return std::memcmp(&q, &one, sizeof(q)) == 0;
}

template <typename T>
void WriteQuaternion(json& out, const Quaternion<T>& q) {
    if (IsIdentity(q))
        return;
    // The order is w, x, y, z, which the readers rely on. Widening a float to double is exact, so
    // narrowing it on load gives the same float.
    out = json::array({double(q.w), double(q.x), double(q.y), double(q.z)});
}

} // namespace

void VectorToJson(json& out, const vector3d& v) {
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0)
        return;
    const double values[3] = {v.x, v.y, v.z};
    out = BitPatterns(values, 3);
}

void VectorToJson(json& out, const vector2f& v) {
    out = json::array({double(v.x), double(v.y)});
}
void VectorToJson(json& out, const vector2d& v) {
    out = json::array({v.x, v.y});
}

void JsonToVector(vector3d* out, const json& in) {
    *out = vector3d::Zero;
    // Null or any other non-string reads as the zero vector without an error; only a malformed
    // string throws.
    if (!in.is_string())
        return;
    uint64_t bits[3];
    ScanBitPatterns(in, bits, 3);
    *out = {std::bit_cast<double>(bits[0]), std::bit_cast<double>(bits[1]), std::bit_cast<double>(bits[2])};
}

void JsonToVector(vector2f* out, const json& in) {
    // Null is an error here, unlike for vector3d, because the writer of this type stores zero
    // vectors as well.
    const json& a = ArrayOrThrow(in);
    *out = {ToFloat(Element(a, 0)), ToFloat(Element(a, 1))};
}

void JsonToVector(vector2d* out, const json& in) {
    const json& a = ArrayOrThrow(in);
    *out = {ToDouble(Element(a, 0)), ToDouble(Element(a, 1))};
}

void MatrixToJson(json& out, const matrix3x3d& m) {
    if (std::memcmp(m.cell, matrix3x3d::Identity.cell, sizeof(m.cell)) == 0)
        return;
    // The nine cells go out in the order they are stored, and JsonToMatrix fills them in the same
    // order.
    out = BitPatterns(m.cell, 9);
}

void JsonToMatrix(matrix3x3d* out, const json& in) {
    *out = matrix3x3d::Identity;
    if (!in.is_string())
        return;
    uint64_t bits[9];
    ScanBitPatterns(in, bits, 9);
    for (int i = 0; i < 9; ++i)
        out->cell[i] = std::bit_cast<double>(bits[i]);
}

void QuaternionToJson(json& out, const Quaternionf& q) {
    WriteQuaternion(out, q);
}
void QuaternionToJson(json& out, const Quaterniond& q) {
    WriteQuaternion(out, q);
}

void JsonToQuaternion(Quaternionf* out, const json& in) {
    *out = Quaternionf::Identity;
    // A non-array reads as the identity, but an array with fewer than four elements throws, since
    // Element gives null for the rest. Elements past the fourth are ignored.
    if (!in.is_array())
        return;
    *out = {ToFloat(Element(in, 0)), ToFloat(Element(in, 1)), ToFloat(Element(in, 2)),
            ToFloat(Element(in, 3))};
}

void JsonToQuaternion(Quaterniond* out, const json& in) {
    *out = Quaterniond::Identity;
    if (!in.is_array())
        return;
    *out = {ToDouble(Element(in, 0)), ToDouble(Element(in, 1)), ToDouble(Element(in, 2)),
            ToDouble(Element(in, 3))};
}

// Stored element by element, so a null target becomes the array and any
// other non-array target raises the library's type_error 305.
void ColorToJson(json& out, const Color4ub& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void ColorToJson(json& out, const Color3ub& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

void JsonToColor(Color4ub* out, const json& in) {
    const json& a = ArrayOrThrow(in);
    *out = {ToColorByte(Element(a, 0)), ToColorByte(Element(a, 1)), ToColorByte(Element(a, 2)),
            ToColorByte(Element(a, 3))};
}

void JsonToColor(Color3ub* out, const json& in) {
    const json& a = ArrayOrThrow(in);
    *out = {ToColorByte(Element(a, 0)), ToColorByte(Element(a, 1)), ToColorByte(Element(a, 2))};
}

void FixedToJson(json& out, const fixed& f) {
    // Split as unsigned, so negative values have a large high half: 1.5 gives "f1/2147483648" and
    // -1 gives "f4294967295/0".
    const uint64_t raw = uint64_t(f.v);
    out = "f" + std::to_string(raw >> 32) + "/" + std::to_string(raw & 0xffffffffu);
}

void JsonToFixed(const json& in, fixed& out) {
    if (in.is_number_integer()) { // signed and unsigned
        // A whole number fills the high half: 3 gives the same raw value as "f3/0".
        out = fixed(int64_t(uint64_t(in.get<int64_t>()) << 32));
        return;
    }
    if (in.is_number_float()) {
        const double scaled = in.get<double>() * 4294967296.0;
        // The upper bound is excluded because 2^63 does not fit in int64_t, while -2^63 does. The
        // negation catches NaN as well.
        if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
            OutOfRange(in);
        out = fixed(int64_t(scaled));
        return;
    }
    if (!in.is_string())
        throw json::type_error::create(302, std::string("type must be string, but is ") + in.type_name(),
                                       &in);

    const std::string& s = in.get_ref<const std::string&>();
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    auto fail = [&]() {
        throw json::type_error::create(320, "cannot pickle string to fixed point number", &in);
    };
    // The shortest text accepted has four characters, such as "f1/2".
    if (s.size() <= 3 || s[0] != 'f')
        fail();
    // The halves are what the writer produces: a high half within 32 bits
    // (a sign allowed) and an unsigned low half of at most 32 bits.
    char* stop = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
    // like a failure.
    errno = 0;
    const long long high = std::strtoll(begin + 1, &stop, 10);
    // The high half may be given signed or unsigned: "f-1/0" and "f4294967295/0" yield the same
    // raw value, as the shift below drops the upper bits.
    if (errno == ERANGE || stop >= end || *stop != '/' || high < INT32_MIN || high > int64_t(UINT32_MAX))
        fail();
    const char* lowText = stop + 1;
    // strtoll skips blanks before a sign, so the whole half is searched for a minus, not just its
    // first character.
    if (lowText >= end || *lowText == '-' || std::memchr(lowText, '-', size_t(end - lowText)))
        fail();
    errno = 0;
    const long long low = std::strtoll(lowText, &stop, 10);
    if (errno == ERANGE || stop != end || stop == lowText || low > int64_t(UINT32_MAX))
        fail();
    // The low half was checked to fit 32 bits, so the OR cannot disturb the high half.
    out = fixed(int64_t(uint64_t(high) << 32) | low);
}
