#pragma once

#include "core/Color.h"
#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "graphics/RenderState.h"
#include "graphics/UniformBuffer.h"

#include <cstdint>

namespace Graphics {

class Texture;

// The key of a shader program variant; each field selects prologue defines.
inline constexpr uint32_t MATERIAL_QUALITY_ATMOSPHERE = 1;
inline constexpr uint32_t MATERIAL_QUALITY_ECLIPSE = 2;

struct MaterialDescriptor {
    int32_t effect = 0;
    bool alphaTest = false;
    bool emissiveMap = false;
    bool ambientMap = false;
    bool lighting = false;
    bool normalMap = false;
    bool specularMap = false;
    bool colorMap = false;
    bool vertexColors = false;
    bool instancing = false;
    int32_t textures = 0;
    uint32_t numLights = 0;
    // Bit 1 (MATERIAL_QUALITY_ATMOSPHERE), bit 2 (MATERIAL_QUALITY_ECLIPSE),
    // and further shader options.
    uint32_t quality = 0;

    bool operator==(const MaterialDescriptor& other) const = default;
};

// Everything a draw needs besides its geometry. Bindings are addressed by the
// NameHash of their name; every setter answers whether the name and type fit.
class Material : public RefCounted {
public:
    virtual bool IsProgramLoaded() const = 0;
    virtual bool SetTexture(uint64_t name, Texture* texture) = 0;
    virtual bool SetBufferDynamic(uint64_t name, const void* data, uint32_t size) = 0;
    virtual bool SetBuffer(uint64_t name, const BufferBinding& binding) = 0;
    virtual bool SetPushConstant(uint64_t name, const matrix4x4f& value) = 0;
    virtual bool SetPushConstant(uint64_t name, const matrix3x3f& value) = 0;
    virtual bool SetPushConstant(uint64_t name, Color4ub value) = 0;
    virtual bool SetPushConstant(uint64_t name, const vector3f& xyz, float w) = 0;
    virtual bool SetPushConstant(uint64_t name, const vector3f& value) = 0;
    virtual bool SetPushConstant(uint64_t name, float value) = 0;
    virtual bool SetPushConstant(uint64_t name, int32_t value) = 0;

    // Copies colours, textures, buffers and push constants into a material
    // made from this one's shader (CloneMaterial); nothing for another.
    virtual void CopyParamsTo(Material* destination) const = 0;

    const MaterialDescriptor& GetDescriptor() const { return descriptor; }

    Color4ub diffuse = Color4ub(255, 255, 255, 255);
    Color4ub specular = Color4ub(0, 0, 0, 255);
    Color4ub emissive = Color4ub(0, 0, 0, 255);
    float shininess = 100.0f;
    MaterialDescriptor descriptor;
    uint64_t renderState = 0;
};

} // namespace Graphics
