#include "core/SaveReaders.h"

#include <cmath>

#include "core/JsonForms.h"
#include "core/SavedGameCorruptException.h"

using Json = nlohmann::json;

namespace SaveRead {

const Json& Object(const Json& obj, const char* key) {
    if (!obj.is_object())
        throw SavedGameCorruptException();
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_object())
        throw SavedGameCorruptException();
    return *it;
}

uint32_t Index(const Json& v, uint32_t limit) {
    if (v.is_boolean())
        return v.get<bool>() ? 1u : 0u;
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > limit)
            throw SavedGameCorruptException();
        return uint32_t(v.get<uint64_t>());
    }
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if (i < 0 || uint64_t(i) > limit)
            throw SavedGameCorruptException();
        return uint32_t(i);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!(d >= 0.0 && d <= double(limit)) || d != std::floor(d))
            throw SavedGameCorruptException();
        return uint32_t(d);
    }
    throw SavedGameCorruptException();
}

double Finite(const Json& v) {
    if (v.is_boolean())
        return v.get<bool>() ? 1.0 : 0.0;
    if (!v.is_number())
        throw SavedGameCorruptException();
    const double d = v.get<double>();
    if (!std::isfinite(d))
        throw SavedGameCorruptException();
    return d;
}

double Finite(const Json& obj, const char* key, double min, double max) {
    if (!obj.is_object())
        throw SavedGameCorruptException();
    const auto it = obj.find(key);
    if (it == obj.end())
        throw SavedGameCorruptException();
    const double d = Finite(*it);
    if (d < min || d > max)
        throw SavedGameCorruptException();
    return d;
}

float FiniteFloat(const Json& obj, const char* key, float min, float max) {
    const float f = float(Finite(obj, key));
    if (!std::isfinite(f) || f < min || f > max)
        throw SavedGameCorruptException();
    return f;
}

int Integer(const Json& v, int first, int last) {
    if (!v.is_number_integer())
        throw SavedGameCorruptException();
    const int64_t i =
        v.is_number_unsigned() ? int64_t(std::min<uint64_t>(v.get<uint64_t>(), INT64_MAX)) : v.get<int64_t>();
    if (i < first || i > last)
        throw SavedGameCorruptException();
    return int(i);
}

int EnumValue(const Json& v, int last) {
    return Integer(v, 0, last);
}

vector3d Vector(const Json& v) {
    vector3d out(0.0);
    try {
        JsonToVector(&out, v);
    } catch (const Json::exception&) {
        throw SavedGameCorruptException();
    }
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z))
        throw SavedGameCorruptException();
    return out;
}

matrix3x3d Matrix(const Json& v) {
    matrix3x3d out = matrix3x3d::Identity;
    try {
        JsonToMatrix(&out, v);
    } catch (const Json::exception&) {
        throw SavedGameCorruptException();
    }
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(out[i]))
            throw SavedGameCorruptException();
    return out;
}

Quaterniond Quaternion(const Json& v) {
    Quaterniond out = Quaterniond::Identity;
    try {
        JsonToQuaternion(&out, v);
    } catch (const Json::exception&) {
        throw SavedGameCorruptException();
    }
    if (!std::isfinite(out.w) || !std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z))
        throw SavedGameCorruptException();
    return out;
}

} // namespace SaveRead
