#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/JsonForms.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"

using Json = nlohmann::json;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(SaveReadersTest, IndicesAreWholeNumbersWithinTheLimit) {
    const struct {
        Json value;
        uint32_t limit;
        uint32_t expected;
    } good[] = {
        {Json(0u), 0xFFFFFFFFu, 0},
        {Json(4294967295u), 0xFFFFFFFFu, 4294967295u},
        {Json(7), 7, 7},
        {Json(true), 5, 1},
        {Json(false), 5, 0},
        {Json(3.0), 5, 3},
    };
    for (const auto& c : good)
        EXPECT_EQ(SaveRead::Index(c.value, c.limit), c.expected) << c.value;

    const struct {
        Json value;
        uint32_t limit;
    } bad[] = {
        {Json(-1), 0xFFFFFFFFu},
        {Json(std::numeric_limits<uint64_t>::max()), 0xFFFFFFFFu},
        {Json(4294967296u), 0xFFFFFFFFu},
        {Json(8), 7},
        {Json(1.5), 5},
        {Json(-0.5), 5},
        {Json(kNaN), 5},
        {Json(kInf), 5},
        {Json(6.0), 5},
        {Json("1"), 5},
        {Json(), 5},
        {Json::array({1}), 5},
    };
    for (const auto& c : bad)
        EXPECT_THROW(SaveRead::Index(c.value, c.limit), SavedGameCorruptException) << c.value;
}

TEST(SaveReadersTest, NumbersAndEnumsAreCheckedForKindAndRange) {
    EXPECT_EQ(SaveRead::Finite(Json(-2.5)), -2.5);
    EXPECT_EQ(SaveRead::Finite(Json(true)), 1.0);
    EXPECT_EQ(SaveRead::Finite(Json(false)), 0.0);
    EXPECT_EQ(SaveRead::Finite(Json{{"t", 1e300}}, "t"), 1e300);
    for (const Json& bad : {Json(kNaN), Json(kInf), Json(-kInf), Json("1"), Json()})
        EXPECT_THROW(SaveRead::Finite(bad), SavedGameCorruptException) << bad;
    EXPECT_THROW(SaveRead::Finite(Json{{"t", 1}}, "u"), SavedGameCorruptException);
    EXPECT_THROW(SaveRead::Finite(Json(1), "t"), SavedGameCorruptException);
    EXPECT_EQ(SaveRead::FiniteFloat(Json{{"t", 0.1}}, "t"), 0.1f);
    EXPECT_EQ(SaveRead::FiniteFloat(Json{{"t", true}}, "t"), 1.0f);
    EXPECT_EQ(SaveRead::FiniteFloat(Json{{"t", -3.4e38}}, "t"), -3.4e38f);
    for (const Json& bad : {Json(1e39), Json(-1e300), Json(kNaN), Json("1")})
        EXPECT_THROW(SaveRead::FiniteFloat(Json{{"t", bad}}, "t"), SavedGameCorruptException) << bad;

    enum class Mode { A, B, C };
    EXPECT_EQ(SaveRead::Enum(Json(2), Mode::C), Mode::C);
    EXPECT_EQ(SaveRead::Enum(Json(0u), Mode::C), Mode::A);
    for (const Json& bad :
         {Json(3), Json(-1), Json(1.0), Json(true), Json(std::numeric_limits<uint64_t>::max())})
        EXPECT_THROW(SaveRead::Enum(bad, Mode::C), SavedGameCorruptException) << bad;
}

TEST(SaveReadersTest, VectorsAndMatricesMustBeFinite) {
    Json stored;
    VectorToJson(stored, vector3d(1.0, -2.0, 3.5));
    EXPECT_EQ(SaveRead::Vector(stored), vector3d(1.0, -2.0, 3.5));
    EXPECT_EQ(SaveRead::Vector(Json()), vector3d(0.0));
    for (const vector3d& v : {vector3d(kNaN, 0, 0), vector3d(0, kInf, 0), vector3d(0, 0, -kInf)}) {
        Json bad;
        VectorToJson(bad, v);
        EXPECT_THROW(SaveRead::Vector(bad), SavedGameCorruptException) << bad;
    }

    matrix3x3d m = matrix3x3d::Identity;
    m[4] = 2.0;
    Json matrix;
    MatrixToJson(matrix, m);
    EXPECT_EQ(SaveRead::Matrix(matrix)[4], 2.0);
    m[8] = kNaN;
    MatrixToJson(matrix, m);
    EXPECT_THROW(SaveRead::Matrix(matrix), SavedGameCorruptException);
}
