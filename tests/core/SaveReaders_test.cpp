/*
 * Checks how the SaveRead functions turn JSON values into indices, numbers, enums and geometry,
 * and that a value of the wrong kind or range raises SavedGameCorruptException. Scalar tests
 * mostly walk tables of accepted and refused values. The geometry test builds much of its input
 * with the ToJson writers, so readers and writers must agree on the stored form.
 */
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

// The limit is itself a valid index: 7 passes under a limit of 7 and 8 does not. Booleans count as
// 0 and 1, and a double passes when it has no fraction, so 3.0 reads as 3.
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

    // The two large integers catch a cut to 32 bits before the check: 4294967296 would turn into 0
    // and the 64-bit maximum into 0xFFFFFFFF, both within the limit.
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
    // The JSON library prints NaN and infinity as null, so a failure message for those rows shows
    // null.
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
    // A missing key, and a value that is no object at all, must raise the same exception as a bad
    // number.
    EXPECT_THROW(SaveRead::Finite(Json{{"t", 1}}, "u"), SavedGameCorruptException);
    EXPECT_THROW(SaveRead::Finite(Json(1), "t"), SavedGameCorruptException);
    EXPECT_EQ(SaveRead::FiniteFloat(Json{{"t", 0.1}}, "t"), 0.1f);
    EXPECT_EQ(SaveRead::FiniteFloat(Json{{"t", true}}, "t"), 1.0f);
    EXPECT_EQ(SaveRead::FiniteFloat(Json{{"t", -3.4e38}}, "t"), -3.4e38f);
    // 1e39 is finite as a double but lies beyond the float range, so the check has to hold for the
    // narrowed value too.
    for (const Json& bad : {Json(1e39), Json(-1e300), Json(kNaN), Json("1")})
        EXPECT_THROW(SaveRead::FiniteFloat(Json{{"t", bad}}, "t"), SavedGameCorruptException) << bad;

    // The range a value is kept in: its ends belong to it.
    const struct {
        Json value;
        double min, max;
        // True counts as 1 here, so it fails the range 2 to 3 by its value and not by its kind.
        bool good;
    } ranged[] = {
        {Json(0), 0, 1, true},
        {Json(1u), 0, 1, true},
        {Json(-0.0), 0, 1, true},
        {Json(-1e-300), 0, 1, false},
        {Json(1.0000001), 0, 1, false},
        {Json(-1e30), 0, 1e30, false},
        {Json(kNaN), -kInf, kInf, false},
        {Json(true), 2, 3, false},
    };
    for (const auto& c : ranged) {
        if (c.good) {
            EXPECT_EQ(SaveRead::Finite(Json{{"t", c.value}}, "t", c.min, c.max), c.value.get<double>())
                << c.value;
            EXPECT_EQ(SaveRead::FiniteFloat(Json{{"t", c.value}}, "t", float(c.min), float(c.max)),
                      c.value.get<float>())
                << c.value;
        } else {
            // Refused rows are tried on the double reader alone, because single precision can
            // change the answer: -1e-300 rounds to -0 and would be accepted.
            EXPECT_THROW(SaveRead::Finite(Json{{"t", c.value}}, "t", c.min, c.max), SavedGameCorruptException)
                << c.value;
        }
    }
    // Compared as it is kept: a double just below 0 that is -0 in single
    // precision is none left, not less.
    EXPECT_EQ(SaveRead::FiniteFloat(Json{{"t", -1e-300}}, "t", 0.0f), 0.0f);
    // A float can still hold -1e-30, so it stays below the minimum after narrowing.
    EXPECT_THROW(SaveRead::FiniteFloat(Json{{"t", -1e-30}}, "t", 0.0f), SavedGameCorruptException);

    enum class Mode { A, B, C };
    // The second argument is the last enumerator allowed, here 2.
    EXPECT_EQ(SaveRead::Enum(Json(2), Mode::C), Mode::C);
    EXPECT_EQ(SaveRead::Enum(Json(0u), Mode::C), Mode::A);
    // Enum takes no booleans or doubles, not even 1.0, unlike Index. Cut to 32 bits, the last
    // value would become 1 and pass as Mode::B.
    for (const Json& bad : {Json(3), Json(-1), Json(1.0), Json(true),
                            Json(std::numeric_limits<uint64_t>::max()), Json((uint64_t(1) << 32) + 1)})
        EXPECT_THROW(SaveRead::Enum(bad, Mode::C), SavedGameCorruptException) << bad;

    // Integers of a signed range, never cut to 32 bits.
    EXPECT_EQ(SaveRead::Integer(Json(-1), -1, 1), -1);
    EXPECT_EQ(SaveRead::Integer(Json(1u), -1, 1), 1);
    // The low 32 bits of the two wide values are 1 and -1, both inside the range, so only a 64-bit
    // comparison refuses them.
    for (const Json& bad : {Json(-2), Json(2), Json((int64_t(1) << 32) + 1), Json(-(int64_t(1) << 32) - 1),
                            Json(0.0), Json(false), Json("0")})
        EXPECT_THROW(SaveRead::Integer(bad, -1, 1), SavedGameCorruptException) << bad;
}

TEST(SaveReadersTest, VectorsMatricesAndQuaternionsMustBeFinite) {
    Json stored;
    VectorToJson(stored, vector3d(1.0, -2.0, 3.5));
    EXPECT_EQ(SaveRead::Vector(stored), vector3d(1.0, -2.0, 3.5));
    // Null reads as the zero vector instead of being refused.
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
    // The bad number sits in the last element, so a check that stopped early would miss it.
    m[8] = kNaN;
    MatrixToJson(matrix, m);
    EXPECT_THROW(SaveRead::Matrix(matrix), SavedGameCorruptException);

    Json quaternion;
    QuaternionToJson(quaternion, Quaterniond(0.5, -0.5, 0.5, 0.5));
    const Quaterniond q = SaveRead::Quaternion(quaternion);
    EXPECT_EQ(std::vector<double>({q.w, q.x, q.y, q.z}), std::vector<double>({0.5, -0.5, 0.5, 0.5}));
    // For a quaternion, null gives a w of 1, not all zeros. The wrong length or a boolean
    // component is refused below.
    EXPECT_EQ(SaveRead::Quaternion(Json()).w, 1.0);
    for (const Json& bad : {Json::array({1.0, 0.0, kNaN, 0.0}), Json::array({-kInf, 0.0, 0.0, 0.0}),
                            Json::array({1.0, 0.0, 0.0}), Json::array({1.0, true, 0.0, 0.0})})
        EXPECT_THROW(SaveRead::Quaternion(bad), SavedGameCorruptException) << bad;
}
