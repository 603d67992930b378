#pragma once

#include <cstdint>

namespace Graphics {

enum BlendMode : int32_t {
    BLEND_SOLID = 0,
    BLEND_ADDITIVE = 1,
    BLEND_ALPHA = 2,
    BLEND_ALPHA_ONE = 3,
    BLEND_ALPHA_PREMULT = 4,
    BLEND_REPLACE_ALPHA = 5,
    BLEND_DEST_ALPHA_MASK = 6,
};

enum FaceCullMode : int32_t {
    CULL_BACK = 0,
    CULL_FRONT = 1,
    CULL_NONE = 2,
};

// The values are the OpenGL draw modes.
enum PrimitiveType : int32_t {
    PRIMITIVE_POINTS = 0,
    PRIMITIVE_LINES = 1,
    PRIMITIVE_LINE_LOOP = 2,
    PRIMITIVE_LINE_STRIP = 3,
    PRIMITIVE_TRIANGLES = 4,
    PRIMITIVE_TRIANGLE_STRIP = 5,
    PRIMITIVE_TRIANGLE_FAN = 6,
};

// Fixed-function state of a draw, interned by the state cache as a 64-bit handle.
struct RenderStateDesc {
    BlendMode blendMode = BLEND_SOLID;
    FaceCullMode cullMode = CULL_BACK;
    PrimitiveType primitiveType = PRIMITIVE_TRIANGLES;
    bool depthTest = true;
    bool depthWrite = true;
    bool scissorTest = false;

    bool operator==(const RenderStateDesc& other) const = default;
};

// The shared cases. A draw that nearer surfaces hide and that hides what is
// drawn behind it later: surfaces and lines of the scene.
constexpr RenderStateDesc DepthWritingState(BlendMode blend, PrimitiveType primitive,
                                            FaceCullMode cull = CULL_BACK) {
    RenderStateDesc state;
    state.blendMode = blend;
    state.cullMode = cull;
    state.primitiveType = primitive;
    return state;
}

// A draw that nearer surfaces hide but that writes no depth itself: blended
// effects, sprites and lines in the scene.
constexpr RenderStateDesc DepthTestedState(BlendMode blend, PrimitiveType primitive,
                                           FaceCullMode cull = CULL_BACK) {
    RenderStateDesc state = DepthWritingState(blend, primitive, cull);
    state.depthWrite = false;
    return state;
}

// A draw over everything drawn before it that leaves the depth buffer alone:
// backgrounds, overlays and the UI.
constexpr RenderStateDesc OverlayState(BlendMode blend, PrimitiveType primitive,
                                       FaceCullMode cull = CULL_BACK) {
    RenderStateDesc state = DepthTestedState(blend, primitive, cull);
    state.depthTest = false;
    return state;
}

// A rectangle in pixels, origin bottom-left: viewports, scissor and blit rectangles.
struct ViewportExtents {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    bool operator==(const ViewportExtents& other) const = default;
};

} // namespace Graphics
