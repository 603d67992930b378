#pragma once

#include <cstdint>

namespace Graphics {

class Material;
class Renderer;

// Draws a material once on a triangle of no area, which shows nothing: the
// graphics driver builds the shader program of the material's variant, and a
// software renderer compiles its code for the render state, the textures
// bound and the current render target (a quarter to half a second each
// without its disk cache), in this draw rather than in the first frame that
// shows the material. attributes: the vertex attributes of the meshes the
// material draws. Flushes the draw. Draws nothing once a terminate signal
// came: no frame will use it, and the program's end would wait for it.
void PrimeMaterial(Renderer* renderer, Material* material, uint32_t attributes);

} // namespace Graphics
