/*
 * Checks the binary stream of Serializer::Reader and Serializer::Writer: its byte layout, a round
 * trip through both, and what a read past the end does. Values carry no type marks in the stream,
 * so reads must follow the order of the writes. A failed read must throw std::out_of_range and
 * leave the position where it was. The last test covers the message of SceneGraph::LoadingError.
 */
#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace std::string_literals;

namespace {

// Compared character by character with what() below, so a change to the reader's message must be
// made here too.
constexpr const char* kTruncated = "Serializer::Reader encountered truncated stream.";

// Bytes written by hand in the stored little-endian layout.
TEST(Serializer, ReadsHandWrittenLittleEndianBytes) {
    // The s suffix keeps the embedded zero bytes, where a plain C string would end at the first
    // one. The text "ab" is a separate literal because a and b are hex digits and would be
    // absorbed into the preceding \x00 escape.
    const std::string bytes = "\x01"                             // Bool
                              "\x34\x12"                         // Int16 0x1234
                              "\x73\x67\x6d\x09"                 // Int32 0x096D6773
                              "\xfe\xff\xff\xff"                 // SInt32 -2
                              "\x00\x00\xc0\x3f"                 // Float 1.5
                              "\x00\x00\x00\x00\x00\x00\x04\xc0" // Double -2.5
                              "\x03\x00\x00\x00"
                              "ab\0"               // String "ab" with a NUL
                              "\x00\x00\x00\x00"   // empty String
                              "\x0a\x14\x1e\x28"s; // Color 10 20 30 40
    Serializer::Reader r(bytes);
    EXPECT_TRUE(r.Bool());
    EXPECT_EQ(r.Int16(), 0x1234);
    EXPECT_EQ(r.Int32(), 0x096D6773u);
    EXPECT_EQ(r.SInt32(), -2);
    EXPECT_EQ(r.Float(), 1.5f);
    EXPECT_EQ(r.Double(), -2.5);
    // The stored count of 3 includes the NUL, which the reader drops from the result.
    EXPECT_EQ(r.String(), "ab");
    EXPECT_EQ(r.String(), "");
    EXPECT_EQ(r.Color(), Color4ub(10, 20, 30, 40));
    EXPECT_TRUE(r.AtEnd());
}

TEST(Serializer, WriterRoundTripsEveryEncoding) {
    matrix4x4f m;
    for (int i = 0; i < 16; i++)
        m[i] = float(i) * 0.5f;
    Serializer::Writer w;
    w.Bool(false);
    w.Byte(200);
    // Eight different bytes, so any swap in their order would show.
    w.Int64(0x0102030405060708ull);
    w.String("name");
    w.Vector3f({1.f, -2.f, 3.f});
    w.Vector3d({1e300, -2.0, 0.25});
    w.Quat({0.5f, 0.25f, -1.f, 2.f});
    w.Matrix4x4f(m);
    w.Blob("xyz", 3);
    // The string takes 8 bytes, a four-byte count and four characters, so the writer stores no
    // NUL. The blob adds its 3 bytes without a count, which is why its reader must be told the
    // length.
    EXPECT_EQ(w.GetData().size(), 1u + 1 + 8 + 8 + 12 + 24 + 16 + 64 + 3);

    Serializer::Reader r(w.GetData());
    EXPECT_FALSE(r.Bool());
    EXPECT_EQ(r.Byte(), 200);
    EXPECT_EQ(r.Int64(), 0x0102030405060708ull);
    EXPECT_EQ(r.String(), "name");
    EXPECT_EQ(r.Vector3f(), vector3f(1.f, -2.f, 3.f));
    EXPECT_EQ(r.Vector3d(), vector3d(1e300, -2.0, 0.25));
    EXPECT_EQ(r.Quat(), Quaternionf(0.5f, 0.25f, -1.f, 2.f));
    EXPECT_EQ(r.Matrix4x4f(), m);
    EXPECT_EQ(r.Remaining(), 3u);
    EXPECT_EQ(r.Blob(3), "xyz");
    EXPECT_TRUE(r.AtEnd());
}

// Every read one byte short throws the truncation error and consumes nothing.
TEST(Serializer, EveryReadPastTheEndThrowsAndKeepsThePosition) {
    struct Case {
        const char* name;
        // The full encoded size of the value; the test offers one byte less.
        size_t size;
        std::function<void(Serializer::Reader&)> read;
    };
    const Case cases[] = {
        {"Byte", 1, [](auto& r) { r.Byte(); }},          {"Int16", 2, [](auto& r) { r.Int16(); }},
        {"Int32", 4, [](auto& r) { r.Int32(); }},        {"SInt32", 4, [](auto& r) { r.SInt32(); }},
        {"Int64", 8, [](auto& r) { r.Int64(); }},        {"Float", 4, [](auto& r) { r.Float(); }},
        {"Double", 8, [](auto& r) { r.Double(); }},      {"Vector3f", 12, [](auto& r) { r.Vector3f(); }},
        {"Vector3d", 24, [](auto& r) { r.Vector3d(); }}, {"Quat", 16, [](auto& r) { r.Quat(); }},
        {"Color", 4, [](auto& r) { r.Color(); }},        {"Matrix4x4f", 64, [](auto& r) { r.Matrix4x4f(); }},
        {"Blob", 5, [](auto& r) { r.Blob(5); }},
    };
    // The largest case needs 64 bytes and gets 63, so this buffer covers them all.
    const std::string bytes(64, '\x7f');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serializer::Reader r(std::string_view(bytes).substr(0, c.size - 1));
        try {
            c.read(r);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), kTruncated);
        }
        // Reads of several parts must check the whole size first: Vector3f gets 11 bytes, enough
        // for two floats, yet all 11 must remain.
        EXPECT_EQ(r.Remaining(), c.size - 1);
    }
}

TEST(Serializer, StringWhoseCountRunsPastTheEndThrows) {
    const std::string bytes = "\x05\x00\x00\x00"
                              "abcd"s;
    Serializer::Reader r(bytes);
    EXPECT_THROW(r.String(), std::out_of_range);
    // The count itself was readable, but the position must still return to before it.
    EXPECT_EQ(r.Remaining(), bytes.size());
    // A huge count is refused before anything is allocated for it.
    const std::string huge = "\xff\xff\xff\xff"s;
    Serializer::Reader h(huge);
    // In 32 bits, 0xFFFFFFFF plus the four count bytes would wrap to 3, and a length check done
    // that way would pass.
    EXPECT_THROW(h.String(), std::out_of_range);
}

TEST(Serializer, LoadingErrorCarriesItsMessage) {
    try {
        throw SceneGraph::LoadingError("Unsupported vertex format");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unsupported vertex format");
    }
}

} // namespace
