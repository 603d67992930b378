#pragma once

#include "SceneGraphTest.h"

#include "scenegraph/Model.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

// A "multi" material of the plain model layout; with patterns when asked.
inline RefCountedPtr<Graphics::Material>
MakeModelMaterial(Graphics::Renderer* renderer, bool patterns,
                  uint32_t attribs = Graphics::POSITION | Graphics::NORMAL | Graphics::UV0) {
    Graphics::MaterialDescriptor descriptor;
    descriptor.lighting = true;
    descriptor.colorMap = patterns;
    return RefCountedPtr<Graphics::Material>(
        renderer->CreateMaterial("multi", descriptor, Graphics::RenderStateDesc(),
                                 Graphics::VertexFormatDesc::FromAttribSet(attribs)));
}

// Level 0 of a 2-D texture as RGB bytes, read back from the driver.
inline std::vector<uint8_t> ReadTextureRGB(Graphics::Texture* texture, int width, int height) {
    std::vector<uint8_t> bytes(size_t(width * height * 3));
    glBindTexture(GL_TEXTURE_2D, texture->GetTextureID());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return bytes;
}
