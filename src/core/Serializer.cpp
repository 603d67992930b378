/*
 * Reads and writes fixed binary layouts, with no tags or padding between values, so a reader must
 * ask for the same types in the order they were written. Reader moves through bytes it does not
 * own, and its reads go through a bounds check that throws std::out_of_range before the position
 * moves past the end.
 */
#include "core/Serializer.h"

#include <bit>
#include <cstring>
#include <stdexcept>

// Values are copied bytewise: the stored order is the host's.
static_assert(std::endian::native == std::endian::little);

namespace Serializer {

Reader::Reader(std::string_view bytes) : m_pos(bytes.data()), m_end(bytes.data() + bytes.size()) {}

void Reader::Take(void* out, size_t n) {
    if (n > Remaining())
        throw std::out_of_range("Serializer::Reader encountered truncated stream.");
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (n)
        std::memcpy(out, m_pos, n);
    m_pos += n;
}

bool Reader::Bool() {
    return Byte() != 0;
}

uint8_t Reader::Byte() {
    uint8_t v;
    Take(&v, 1);
    return v;
}

// Int16, Int32 and Int64 return unsigned values; SInt32 is the signed reader.
uint16_t Reader::Int16() {
    uint16_t v;
    Take(&v, 2);
    return v;
}

uint32_t Reader::Int32() {
    uint32_t v;
    Take(&v, 4);
    return v;
}

int32_t Reader::SInt32() {
    int32_t v;
    Take(&v, 4);
    return v;
}

uint64_t Reader::Int64() {
    uint64_t v;
    Take(&v, 8);
    return v;
}

float Reader::Float() {
    float v;
    Take(&v, 4);
    return v;
}

double Reader::Double() {
    double v;
    Take(&v, 8);
    return v;
}

std::string Reader::String() {
    const char* start = m_pos;
    const uint32_t n = Int32();
    if (n > Remaining()) {
        // Steps back over the length just read, so a failed call leaves the position where it
        // began.
        m_pos = start;
        throw std::out_of_range("Serializer::Reader encountered truncated stream.");
    }
    std::string s(m_pos, n);
    m_pos += n;
    // Drops one trailing NUL that the stored length included: 4 bytes "abc\0" give "abc".
    if (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

// Taken in one piece, so a truncated vector throws without consuming its first components.
vector3f Reader::Vector3f() {
    float v[3];
    Take(v, sizeof v);
    return {v[0], v[1], v[2]};
}

vector3d Reader::Vector3d() {
    double v[3];
    Take(v, sizeof v);
    return {v[0], v[1], v[2]};
}

Quaternionf Reader::Quat() {
    float v[4];
    Take(v, sizeof v);
    return {v[0], v[1], v[2], v[3]};
}

Color4ub Reader::Color() {
    uint8_t v[4];
    Take(v, sizeof v);
    return {v[0], v[1], v[2], v[3]};
}

matrix4x4f Reader::Matrix4x4f() {
    matrix4x4f m;
    Take(m.cell, sizeof m.cell);
    return m;
}

// Returns a view into the source bytes, not a copy; it is valid only as long as they are.
std::string_view Reader::Blob(size_t n) {
    if (n > Remaining())
        throw std::out_of_range("Serializer::Reader encountered truncated stream.");
    std::string_view v(m_pos, n);
    m_pos += n;
    return v;
}

void Writer::String(std::string_view s) {
    Int32(uint32_t(s.size()));
    Put(s.data(), s.size());
}

void Writer::Vector3f(const vector3f& v) {
    const float f[3] = {v.x, v.y, v.z};
    Put(f, sizeof f);
}

void Writer::Vector3d(const vector3d& v) {
    const double d[3] = {v.x, v.y, v.z};
    Put(d, sizeof d);
}

// The order w, x, y, z must match the one in which Reader::Quat fills its result.
void Writer::Quat(const Quaternionf& q) {
    const float f[4] = {q.w, q.x, q.y, q.z};
    Put(f, sizeof f);
}

void Writer::Color(const Color4ub& c) {
    const uint8_t b[4] = {c.r, c.g, c.b, c.a};
    Put(b, sizeof b);
}

void Writer::Matrix4x4f(const matrix4x4f& m) {
    Put(m.cell, sizeof m.cell);
}

} // namespace Serializer
