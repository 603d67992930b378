#pragma once

#include "core/Color.h"
#include "core/Matrix4x4.h"
#include "core/Quaternion.h"
#include "core/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Byte streams of stored models: little-endian values without padding or
// alignment. A String is a uint32 byte count and that many bytes; a Reader
// drops one NUL at its end.
namespace Serializer {

// Reads values one after another from bytes it does not own: the caller keeps
// them alive and unchanged while the reader is in use. Every read that would
// pass the end throws std::out_of_range "Serializer::Reader encountered
// truncated stream." and leaves the position where it was. Not thread-safe;
// one reader per thread.
class Reader {
public:
    Reader() = default;
    explicit Reader(std::string_view bytes);

    bool AtEnd() const { return m_pos == m_end; }
    // Bytes not read yet: callers check stored counts against it before
    // allocating for them.
    size_t Remaining() const { return size_t(m_end - m_pos); }

    bool Bool(); // one byte, non-zero is true
    uint8_t Byte();
    uint16_t Int16();
    uint32_t Int32();
    int32_t SInt32();
    uint64_t Int64();
    float Float();
    double Double();
    std::string String();
    vector3f Vector3f();
    vector3d Vector3d();
    Quaternionf Quat();      // w, x, y, z
    Color4ub Color();        // r, g, b, a
    matrix4x4f Matrix4x4f(); // 16 floats in storage order
    // The next n bytes as they stand, viewed in place.
    std::string_view Blob(size_t n);

private:
    void Take(void* out, size_t n);

    const char* m_pos = nullptr;
    const char* m_end = nullptr;
};

// Appends values in the encoding a Reader reads. Not thread-safe.
class Writer {
public:
    void Bool(bool v) { Byte(v ? 1 : 0); }
    void Byte(uint8_t v) { Put(&v, 1); }
    void Int16(uint16_t v) { Put(&v, 2); }
    void Int32(uint32_t v) { Put(&v, 4); }
    void SInt32(int32_t v) { Put(&v, 4); }
    void Int64(uint64_t v) { Put(&v, 8); }
    void Float(float v) { Put(&v, 4); }
    void Double(double v) { Put(&v, 8); }
    // The count and the bytes, no terminator.
    void String(std::string_view s);
    void Vector3f(const vector3f& v);
    void Vector3d(const vector3d& v);
    void Quat(const Quaternionf& q);
    void Color(const Color4ub& c);
    void Matrix4x4f(const matrix4x4f& m);
    // Bytes as they stand, without a count.
    void Blob(const void* data, size_t n) { Put(data, n); }

    const std::string& GetData() const { return m_data; }

private:
    void Put(const void* data, size_t n) { m_data.append(static_cast<const char*>(data), n); }

    std::string m_data;
};

} // namespace Serializer
