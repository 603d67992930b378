/*
 * Checks how vectors, matrices, quaternions, colours and fixed-point numbers turn into JSON and
 * back. Three-component vectors and matrices become text holding each double's 64-bit pattern as a
 * decimal number, so nothing is rounded; quaternions, two-component vectors and colours become
 * arrays, and a fixed becomes two 32-bit halves in text. A zero three-component vector or an
 * identity matrix or quaternion leaves the json null, and null reads back as that same value.
 * Refused input shows up as the type_error id that TypeErrorOf returns.
 */
#include "core/JsonForms.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

using nlohmann::json;

// Bit patterns below were printed with Python's struct module
// (bit_patterns_model.py beside this file).

namespace {
// Runs f and returns the JSON type_error id it raised, or 0.
template <typename F>
int TypeErrorOf(F f) {
    // Only type_error is caught; another exception, such as a parse_error from a mistyped literal,
    // escapes and fails the test.
    try {
        f();
    } catch (const json::type_error& e) {
        return e.id;
    }
    return 0;
}
} // namespace

TEST(JsonForms, Vector3IsBitExactAndZeroWritesNothing) {
    struct Case {
        vector3d v;
        json written;
    };
    // 1.0 has a biased exponent of 1023 and an empty fraction, so its pattern is 1023 * 2^52 =
    // 4607182418800017408.
    const Case cases[] = {
        {{1, 0, 0}, "(4607182418800017408,0,0)"},
        {{2.5, -3.75, 0.1}, "(4612811918334230528,13838998704956112896,4591870180066957722)"},
        {{0, -0.0, 0}, nullptr}, // -0.0 compares equal to zero
        {{std::nan(""), 0, 0}, "(9221120237041090560,0,0)"},
    };
    for (const auto& c : cases) {
        // Must be a fresh null for each case, or the zero vector, which writes nothing, would show
        // the previous text.
        json out;
        VectorToJson(out, c.v);
        EXPECT_EQ(out, c.written);
        vector3d back(7, 7, 7);
        JsonToVector(&back, out);
        // Bits are compared because a NaN is unequal to itself. For y and z plain equality is
        // enough, and it lets the -0.0 come back as 0.
        EXPECT_EQ(std::bit_cast<uint64_t>(back.x), std::bit_cast<uint64_t>(c.v.x == 0 ? 0.0 : c.v.x));
        EXPECT_EQ(back.y, c.v.y);
        EXPECT_EQ(back.z, c.v.z);
    }
    // Not a string: the zero vector. Blanks and signs before a number are
    // scanf's, as are huge numbers.
    const std::pair<json, vector3d> reads[] = {
        {json(42), {0, 0, 0}},
        {json("( 4607182418800017408, +0,0)"), {1, 0, 0}},
        {json("(99999999999999999999999,0,0)"), {std::bit_cast<double>(~uint64_t(0)), 0, 0}},
    };
    for (const auto& [j, expected] : reads) {
        vector3d v(5, 5, 5);
        JsonToVector(&v, j);
        // The oversized number saturates to 2^64 - 1, all bits set, which is a NaN and so needs
        // the bitwise comparison too.
        EXPECT_EQ(std::bit_cast<uint64_t>(v.x), std::bit_cast<uint64_t>(expected.x)) << j;
        EXPECT_EQ(v.y, expected.y) << j;
    }
    // A text that is not exactly the list is a damaged save.
    for (const char* text : {"(4607182418800017408,x,3)", " (1,2,3)", "(a,b,c)", "(1,2)", "()", "", "(1,2,3",
                             "(1,2,3)x", "(1,2,3,4)", "(1;2;3)"}) {
        vector3d v;
        EXPECT_EQ(TypeErrorOf([&] { JsonToVector(&v, json(text)); }), 302) << text;
    }
    vector3d v;
    // The explicit length 8 keeps the trailing NUL after the seven visible characters; built from
    // a plain C string, the text would end before it and be valid.
    EXPECT_EQ(TypeErrorOf([&] { JsonToVector(&v, json(std::string("(1,2,3)\0", 8))); }), 302);
}

TEST(JsonForms, MatrixIdentityWritesNothingButNegativeZeroIsWritten) {
    json out;
    MatrixToJson(out, matrix3x3d::Identity);
    EXPECT_TRUE(out.is_null());
    matrix3x3d m = matrix3x3d::Identity;
    // Equal to the identity's 0 under ==, so only a bitwise comparison notices it. Its pattern is
    // the sign bit alone, 2^63 = 9223372036854775808.
    m[1] = -0.0;
    MatrixToJson(out, m);
    EXPECT_EQ(out, "(4607182418800017408,9223372036854775808,0,0,4607182418800017408,0,0,0,"
                   "4607182418800017408)");
    matrix3x3d back;
    JsonToMatrix(&back, out);
    EXPECT_TRUE(std::signbit(back[1]));
    JsonToMatrix(&back, json());
    EXPECT_EQ(back, matrix3x3d::Identity);
    for (const char* text : {"(4612811918334230528,oops)", "(1,2,3)", "(1,2,3,4,5,6,7,8,9,10)"})
        EXPECT_EQ(TypeErrorOf([&] { JsonToMatrix(&back, json(text)); }), 302) << text;
}

TEST(JsonForms, Quaternions) {
    json out;
    QuaternionToJson(out, Quaternionf::Identity);
    EXPECT_TRUE(out.is_null());
    QuaternionToJson(out, Quaterniond(0.5, -0.5, 0.25, 0));
    EXPECT_EQ(out, json::parse("[0.5, -0.5, 0.25, 0.0]"));
    Quaterniond qd;
    JsonToQuaternion(&qd, out);
    EXPECT_EQ(qd, Quaterniond(0.5, -0.5, 0.25, 0));
    JsonToQuaternion(&qd, json());
    EXPECT_EQ(qd, Quaterniond::Identity);
    QuaternionToJson(out, Quaternionf(-0.0f, 0, 0, 0));
    EXPECT_EQ(out.size(), 4u); // bitwise test: -0.0 is written

    // The element type decides: the double reader refuses a boolean, while the float reader takes
    // true as 1.
    const json withBool = json::parse("[true, 0, 1, 2]");
    EXPECT_EQ(TypeErrorOf([&] { JsonToQuaternion(&qd, withBool); }), 302);
    Quaternionf qf;
    JsonToQuaternion(&qf, withBool);
    EXPECT_EQ(qf, Quaternionf(1, 0, 1, 2));
    EXPECT_EQ(TypeErrorOf([&] { JsonToQuaternion(&qf, json::parse("[1, \"x\", 0, 0]")); }), 302);
    EXPECT_EQ(TypeErrorOf([&] { JsonToQuaternion(&qf, json::parse("[1, 0]")); }), 302); // too short
}

TEST(JsonForms, Vector2AndColours) {
    json out;
    VectorToJson(out, vector2f(1.5f, -2));
    EXPECT_EQ(out.dump(), "[1.5,-2.0]");
    vector2d v2;
    JsonToVector(&v2, out);
    EXPECT_EQ(v2, vector2d(1.5, -2));
    // 305 means the value cannot be indexed like an array, 302 that an element has the wrong type.
    EXPECT_EQ(TypeErrorOf([&] { JsonToVector(&v2, json("x")); }), 305);
    EXPECT_EQ(TypeErrorOf([&] { JsonToVector(&v2, json::parse("[true, 1]")); }), 302);

    json colour;
    ColorToJson(colour, Color4ub(1, 2, 3, 4));
    EXPECT_EQ(colour.dump(), "[1,2,3,4]");
    Color4ub c;
    // Channels drop their fraction and then wrap modulo 256: 256 gives 0, -1 gives 255, 1.9 gives
    // 1. Below, 300.7 becomes 300 and then 44.
    JsonToColor(&c, json::parse("[256, -1, 1.9, true]"));
    EXPECT_EQ(c, Color4ub(0, 255, 1, 1));
    JsonToColor(&c, json::parse("[300.7, -1.5, 0, 7]"));
    EXPECT_EQ(c, Color4ub(44, 255, 0, 7));
    Color3ub c3;
    JsonToColor(&c3, json::parse("[9, 8, 7, 6]")); // extra elements are ignored
    EXPECT_EQ(c3, Color3ub(9, 8, 7));

    struct Bad {
        json in;
        int error;
    };
    const Bad bad[] = {
        {json::object(), 305},
        {json(3), 305},
        {json::parse("[1, 2, null, 4]"), 302},
        {json::parse("[1, 2, 3]"), 302},
        {json::parse("[1e300, 0, 0, 0]"), 302},
    };
    for (const auto& b : bad)
        EXPECT_EQ(TypeErrorOf([&] { JsonToColor(&c, b.in); }), b.error) << b.in;
    json object = json::object();
    EXPECT_EQ(TypeErrorOf([&] { ColorToJson(object, Color4ub()); }), 305);
}

TEST(JsonForms, FixedHalvesAndReading) {
    struct Write {
        fixed f;
        const char* text;
    };
    // The halves are the raw 64-bit value split into unsigned parts. -1/2 is raw -2^31, so the
    // high half is -1, written 4294967295, and the low half 2^31 adds the 0.5 back.
    const Write writes[] = {
        {fixed(3, 2), "f1/2147483648"},           {fixed::FromInt(-1), "f4294967295/0"},
        {fixed(-1, 2), "f4294967295/2147483648"}, {fixed(0), "f0/0"},
        {fixed(INT64_MIN), "f2147483648/0"},
    };
    for (const auto& w : writes) {
        json out;
        FixedToJson(out, w.f);
        EXPECT_EQ(out, w.text);
        fixed back(12345);
        // Takes the source first and the destination second, the reverse of the other readers
        // here.
        JsonToFixed(out, back);
        EXPECT_EQ(back.v, w.f.v) << w.text;
    }

    struct Read {
        json in;
        int64_t raw;
        int error;
    };
    // Plain numbers are scaled by 2^32: -0.75 gives -3221225472, while 1e12 would pass the 64-bit
    // range. Malformed text raises 320, a wrong type or range 302.
    const Read reads[] = {
        {json(2), int64_t(2) << 32, 0},
        {json(-3), -(int64_t(3) << 32), 0},
        {json(0.5), 2147483648, 0},
        {json(-0.75), -3221225472, 0},
        {json("f/12"), 12, 0}, // an empty high part counts as 0
        {json("f-1/0"), -(int64_t(1) << 32), 0},
        {json("1/2"), 0, 320},
        {json("f1"), 0, 320},
        {json("f1/2x"), 0, 320},
        {json("f/1"), 0, 320},
        {json("f0/-1"), 0, 320},         // a signed low half is refused
        {json("f0/4294967296"), 0, 320}, // beyond 32 bits
        {json("f4294967296/0"), 0, 320},
        {json("f99999999999999999999/0"), 0, 320},
        {json("f1/"), 0, 320},
        {json(true), 0, 302},
        {json(nullptr), 0, 302},
        {json::array(), 0, 302},
        {json(1e12), 0, 302}, // out of the fixed range
    };
    for (const auto& r : reads) {
        fixed f(777);
        const int error = TypeErrorOf([&] { JsonToFixed(r.in, f); });
        EXPECT_EQ(error, r.error) << r.in;
        // For refused input the raw column is only a filler, and what f then holds is not checked.
        if (!r.error) {
            EXPECT_EQ(f.v, r.raw) << r.in;
        }
    }
}
