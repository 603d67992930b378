/*
 * Gets a material's program built early by drawing one invisible triangle with it and flushing at
 * once.
 */
#include "graphics/MaterialPrimer.h"

#include "core/TerminateSignal.h"
#include "graphics/Renderer.h"
#include "graphics/VertexArray.h"

namespace Graphics {

void PrimeMaterial(Renderer* renderer, Material* material, uint32_t attributes) {
    if (!renderer || !material || TerminateSignal::Requested().load())
        return;
    VertexArray triangle(attributes | POSITION, 3);
    // Three equal corners cover no pixel. Each attribute filled below gets three values too,
    // matching the number of positions.
    triangle.position.assign(3, vector3f(0.0f, 0.0f, 0.0f));
    if (attributes & NORMAL)
        triangle.normal.assign(3, vector3f(0.0f, 0.0f, 1.0f));
    if (attributes & DIFFUSE)
        triangle.diffuse.assign(3, Color4ub(255, 255, 255, 255));
    if (attributes & UV0)
        triangle.uv0.assign(3, vector2f(0.0f, 0.0f));
    renderer->DrawBuffer(&triangle, material);
    renderer->FlushCommandBuffers();
}

} // namespace Graphics
