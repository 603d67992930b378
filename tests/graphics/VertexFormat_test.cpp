/*
 * Pins down the layout that VertexFormatDesc derives from a set of attribute bits, and the hash
 * taken over the bytes of that description. ExpectLayout does the comparing for the layout test,
 * while the others check where counting and listing stop. A change to the order, size or offset of
 * attributes shows up here first as a wrong layout or hash.
 */
#include "graphics/VertexFormat.h"

#include <gtest/gtest.h>

using namespace Graphics;

namespace {
struct ExpectedAttrib {
    uint8_t format;
    uint8_t location;
    uint16_t offset;
};

void ExpectLayout(const VertexFormatDesc& desc, std::initializer_list<ExpectedAttrib> attribs,
                  uint16_t stride) {
    // A failed ASSERT leaves only this helper, before it indexes attributes that are not there;
    // the calling test goes on.
    ASSERT_EQ(desc.NumAttribs(), attribs.size());
    size_t i = 0;
    for (const ExpectedAttrib& expected : attribs) {
        EXPECT_EQ(desc.attribs[i].format, expected.format) << "attribute " << i;
        EXPECT_EQ(desc.attribs[i].location, expected.location) << "attribute " << i;
        EXPECT_EQ(desc.attribs[i].offset, expected.offset) << "attribute " << i;
        EXPECT_EQ(desc.attribs[i].binding, 0) << "attribute " << i;
        i++;
    }
    EXPECT_EQ(desc.bindings[0].stride, stride);
    EXPECT_EQ(desc.bindings[0].enabled, 1);
    EXPECT_EQ(desc.bindings[1].enabled, 0);
}
} // namespace

TEST(VertexFormatDesc, FromAttribSetLaysOutInTableOrder) {
    ExpectLayout(VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE | UV0),
                 {{ATTRIB_FORMAT_FLOAT3, 0, 0}, {ATTRIB_FORMAT_UBYTE4, 2, 12}, {ATTRIB_FORMAT_FLOAT2, 3, 16}},
                 24);
    // Both kinds of position share location 0, yet each takes its own bytes: 12 + 8 = 20.
    ExpectLayout(VertexFormatDesc::FromAttribSet(POSITION | POSITION2D),
                 {{ATTRIB_FORMAT_FLOAT3, 0, 0}, {ATTRIB_FORMAT_FLOAT2, 0, 12}}, 20);
    // The order in which the bits are combined has no effect, and uv0 comes before the tangent: 12
    // + 12 + 8 + 12 = 44.
    ExpectLayout(VertexFormatDesc::FromAttribSet(TANGENT | UV0 | NORMAL | POSITION),
                 {{ATTRIB_FORMAT_FLOAT3, 0, 0},
                  {ATTRIB_FORMAT_FLOAT3, 1, 12},
                  {ATTRIB_FORMAT_FLOAT2, 3, 24},
                  {ATTRIB_FORMAT_FLOAT3, 5, 32}},
                 44);
    // Bits outside the table are ignored; binding 0 stays enabled with stride 0.
    ExpectLayout(VertexFormatDesc::FromAttribSet(16 | 64), {}, 0);
}

TEST(VertexFormatDesc, NumAttribsCountsUpToTheFirstEmptyEntry) {
    EXPECT_EQ(VertexFormatDesc().NumAttribs(), 0u);
    VertexFormatDesc full;
    for (VertexAttribDesc& attrib : full.attribs)
        attrib.format = ATTRIB_FORMAT_FLOAT;
    // With no empty entry to stop at, the count must end at the array's 12 entries.
    EXPECT_EQ(full.NumAttribs(), 12u);
    full.attribs[5].format = ATTRIB_FORMAT_NONE;
    // Entries 6 to 11 still have a format but no longer count.
    EXPECT_EQ(full.NumAttribs(), 5u);
}

TEST(VertexFormatDesc, AttribsInSetStopsWhenFull) {
    VertexAttrib out[6] = {};
    EXPECT_EQ(VertexFormatDesc::AttribsInSet(UV0 | POSITION | DIFFUSE, out, 6), 3u);
    EXPECT_EQ(out[0], POSITION);
    EXPECT_EQ(out[1], DIFFUSE);
    EXPECT_EQ(out[2], UV0);
    // The result is the number written, not the number of attributes in the set.
    EXPECT_EQ(VertexFormatDesc::AttribsInSet(UV0 | POSITION | DIFFUSE, out, 2), 2u);
}

// Hashes of the 64 description bytes written out by hand, computed with an
// independent XXH64 implementation (seed 0): vertex_format_model.py beside
// this file.
TEST(VertexFormatDesc, HashCoversTheExactByteLayout) {
    EXPECT_EQ(VertexFormatDesc().Hash(), 0x257b09a147b82a19ull);
    VertexFormatDesc desc = VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE | UV0);
    EXPECT_EQ(desc.Hash(), 0x52c090bfeab36e6bull);
    EXPECT_EQ(VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE | UV0).Hash(), desc.Hash());
    desc.bindings[1] = {64, 1, 1};
    EXPECT_EQ(desc.Hash(), 0x8efb3973380f81f1ull);
}
