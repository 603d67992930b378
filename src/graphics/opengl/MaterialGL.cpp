/*
 * Holds one material's parameters as raw constant bytes, textures and buffer bindings, each in a
 * slot laid out by the shader's own tables. A setter looks its hashed name up in the shader; an
 * unknown name, or a texture or constant of another type, returns false and changes nothing.
 * SetShader has to come first, since the setters use its shader pointer and the arrays it sizes.
 * UpdateDrawData then adds what depends on the renderer's transform and lights, storing it through
 * the same setters.
 */
#include "graphics/opengl/MaterialGL.h"

#include "graphics/NameHash.h"
#include "graphics/Texture.h"
#include "graphics/opengl/Program.h"
#include "graphics/opengl/RendererOGL.h"
#include "graphics/opengl/Shader.h"
#include "graphics/opengl/UniformBufferGL.h"

#include <cstring>

namespace Graphics::OGL {

namespace {
constexpr uint64_t drawDataName = NameHash("DrawData");
constexpr uint64_t lightDataName = NameHash("LightData");
constexpr uint64_t lightIntensityName = NameHash("lightIntensity");

// Maps 0..255 to 0..1, so 255 gives exactly 1 and 51 gives 0.2.
void ColorToFloats(Color4ub color, float* out) {
    out[0] = color.r / 255.0f;
    out[1] = color.g / 255.0f;
    out[2] = color.b / 255.0f;
    out[3] = color.a / 255.0f;
}

// The per-draw block the shaders read as "DrawData" (column-major matrices).
struct DrawDataBlock {
    float modelView[16];
    float inverseModelView[16];
    float modelViewProjection[16];
    float diffuse[4];
    float specular[3];
    float shininess;
    float emissive[4];
    float ambient[4];
};
// Three matrices take 192 bytes and the colours 64. The three specular floats and shininess share
// one 16-byte slot, as a vec3 followed by a float does under std140, so there is no padding to
// account for.
static_assert(sizeof(DrawDataBlock) == 256, "the DrawData block is 256 bytes");
} // namespace

// False as well before SetShader, while the program pointer is still null.
bool Material::IsProgramLoaded() const {
    return m_program && m_program->Loaded();
}

// The descriptor must be filled in beforehand, as the program is chosen from it. Everything set
// earlier is dropped: constants become zero bytes, textures null and buffers empty, because slots
// of another shader mean nothing here.
void Material::SetShader(Shader* shader) {
    m_shader = shader;
    m_program = shader->GetProgramForDesc(descriptor);
    m_pushConstants.assign(shader->GetPushConstantBlockSize(), 0);
    m_textures.assign(shader->GetTextureBindings().size(), nullptr);
    m_buffers.assign(shader->GetBufferBindings().size(), BufferBinding());
    m_drawDataBinding = shader->GetBufferBindingInfo(drawDataName).binding;
}

bool Material::SetTexture(uint64_t name, Texture* texture) {
    const Shader::TextureBindingInfo info = m_shader->GetTextureBindingInfo(name);
    if (info.binding == -1)
        return false;
    // A null texture skips the type check and empties the slot.
    if (texture && texture->GetDescriptor().type != info.type)
        return false;
    m_textures[info.index] = texture;
    return true;
}

bool Material::SetBuffer(uint64_t name, const BufferBinding& binding) {
    const Shader::BufferBindingInfo info = m_shader->GetBufferBindingInfo(name);
    if (info.binding == -1)
        return false;
    m_buffers[info.index] = binding;
    return true;
}

bool Material::SetBufferDynamic(uint64_t name, const void* data, uint32_t size) {
    const Shader::BufferBindingInfo info = m_shader->GetBufferBindingInfo(name);
    if (info.binding == -1)
        return false;
    const BufferBinding binding = m_renderer->GetDrawUniformBuffer(size)->Write(data, size);
    // Without space for the data the slot keeps the binding it had.
    if (!binding.buffer)
        return false;
    m_buffers[info.index] = binding;
    return true;
}

// The type must match the shader's declaration exactly: a float sent to a vec3 constant is
// refused, not widened. The size is not checked against the type, so each caller has to pass the
// byte count that belongs to it.
bool Material::WriteConstant(uint64_t name, ConstantType type, const void* data, size_t size) {
    const Shader::PushConstantInfo info = m_shader->GetPushConstantInfo(name);
    if (info.binding == -1 || info.type != type)
        return false;
    std::memcpy(m_pushConstants.data() + info.offset, data, size);
    return true;
}

bool Material::SetPushConstant(uint64_t name, const matrix4x4f& value) {
    return WriteConstant(name, CONSTANT_MAT4, &value[0], 16 * sizeof(float));
}

// For example value[1], row 0 and column 1, moves to index 3, the top of the second column.
bool Material::SetPushConstant(uint64_t name, const matrix3x3f& value) {
    // Stored row by row; the shader reads three packed columns.
    const float columns[9] = {value[0], value[3], value[6], value[1], value[4],
                              value[7], value[2], value[5], value[8]};
    return WriteConstant(name, CONSTANT_MAT3, columns, sizeof(columns));
}

bool Material::SetPushConstant(uint64_t name, Color4ub value) {
    float channels[4];
    ColorToFloats(value, channels);
    return WriteConstant(name, CONSTANT_VEC4, channels, sizeof(channels));
}

bool Material::SetPushConstant(uint64_t name, const vector3f& xyz, float w) {
    const float values[4] = {xyz.x, xyz.y, xyz.z, w};
    return WriteConstant(name, CONSTANT_VEC4, values, sizeof(values));
}

bool Material::SetPushConstant(uint64_t name, const vector3f& value) {
    const float values[3] = {value.x, value.y, value.z};
    return WriteConstant(name, CONSTANT_VEC3, values, sizeof(values));
}

bool Material::SetPushConstant(uint64_t name, float value) {
    return WriteConstant(name, CONSTANT_FLOAT, &value, sizeof(value));
}

bool Material::SetPushConstant(uint64_t name, int32_t value) {
    return WriteConstant(name, CONSTANT_INT, &value, sizeof(value));
}

void Material::CopyParams(Material* destination) const {
    destination->diffuse = diffuse;
    destination->specular = specular;
    destination->emissive = emissive;
    destination->shininess = shininess;
    // Empty texture slots are copied too and clear those of the destination, whereas the loop over
    // buffers skips empty ones and leaves the destination's binding in place.
    for (const Shader::TextureBindingInfo& info : m_shader->GetTextureBindings())
        destination->SetTexture(info.name, m_textures[info.index]);
    for (const Shader::BufferBindingInfo& info : m_shader->GetBufferBindings())
        if (m_buffers[info.index].buffer)
            destination->SetBuffer(info.name, m_buffers[info.index]);
    // Push constants are copied as the floats (or integer) they are, so a vec4
    // keeps values outside 0..1 and its full precision.
    for (const Shader::PushConstantInfo& info : m_shader->GetPushConstants())
        destination->WriteConstant(info.name, info.type, m_pushConstants.data() + info.offset,
                                   info.type == CONSTANT_MAT3 ? 36 : Shader::ConstantSize(info.type));
}

// A null destination or one with another shader is left untouched. The cast is unchecked, so the
// destination must be a material of this OpenGL renderer.
void Material::CopyParamsTo(Graphics::Material* destination) const {
    auto* target = static_cast<Material*>(destination);
    if (target && target->m_shader == m_shader)
        CopyParams(target);
}

Program* Material::EvaluateProgram() {
    if (!descriptor.lighting)
        return m_program;
    const uint32_t numLights = m_renderer->GetNumLights();
    if (numLights == descriptor.numLights)
        return m_program;
    // The count goes into a copy, so the material's own descriptor keeps the value it was set up
    // with.
    MaterialDescriptor lit = descriptor;
    lit.numLights = numLights;
    Program* program = m_shader->GetProgramForDesc(lit);
    // A variant that failed to build is not taken; drawing goes on with the program held so far.
    if (program->Loaded())
        m_program = program;
    return m_program;
}

void Material::UpdateDrawData() {
    if (descriptor.lighting) {
        SetBuffer(lightDataName, m_renderer->GetLightUniformBuffer());
        float intensity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Stops at the smaller of the light count and MAX_LIGHTS, which must not exceed the four
        // elements of the array. With two lights the last two intensities stay 0.
        for (uint32_t i = 0; i < m_renderer->GetNumLights() && i < Renderer::MAX_LIGHTS; i++)
            intensity[i] = m_renderer->GetLight(i).intensity;
        // Intensities are floats: they may exceed 1 and must not wrap through bytes.
        SetPushConstant(lightIntensityName, vector3f(intensity[0], intensity[1], intensity[2]), intensity[3]);
    }

    // A shader that declares no DrawData block needs none of the work below.
    if (m_drawDataBinding == -1)
        return;
    UniformLinearBuffer* buffer = m_renderer->GetDrawUniformBuffer(sizeof(DrawDataBlock));
    ScopedUniformAllocation allocation(buffer, sizeof(DrawDataBlock));
    if (!allocation.Data())
        return;

    // Put together on the stack and copied in one go at the end, so the allocation is written once
    // and not read back.
    DrawDataBlock block;
    const matrix4x4f modelView = m_renderer->GetTransform();
    std::memcpy(block.modelView, &modelView[0], sizeof(block.modelView));
    // Inverse as a rigid transform: transposed rotation, translation turned back.
    const float* m = &modelView[0];
    // Element 4 * column + row is the layout here, so reading m[k], m[4 + k] and m[8 + k] walks
    // along row k and writes it as column k. The transpose equals the inverse only while the
    // transform has no scale or shear.
    for (int k = 0; k < 3; k++) {
        block.inverseModelView[4 * k + 0] = m[k];
        block.inverseModelView[4 * k + 1] = m[4 + k];
        block.inverseModelView[4 * k + 2] = m[8 + k];
        block.inverseModelView[4 * k + 3] = 0.0f;
    }
    // Each component is minus the dot product of the translation with one rotation column. With a
    // quarter turn about z, columns (0,1,0) and (-1,0,0), and translation (5,0,0), the result is
    // (0,5,0).
    for (int k = 0; k < 3; k++)
        block.inverseModelView[12 + k] = -(m[12] * m[4 * k] + m[13] * m[4 * k + 1] + m[14] * m[4 * k + 2]);
    block.inverseModelView[15] = 1.0f;
    const matrix4x4f modelViewProjection = m_renderer->GetProjection() * modelView;
    std::memcpy(block.modelViewProjection, &modelViewProjection[0], sizeof(block.modelViewProjection));
    ColorToFloats(diffuse, block.diffuse);
    // Four channels are converted but three copied: the alpha of specular is dropped, since
    // shininess occupies that place in the block.
    float specularFloats[4];
    ColorToFloats(specular, specularFloats);
    std::memcpy(block.specular, specularFloats, sizeof(block.specular));
    block.shininess = shininess;
    ColorToFloats(emissive, block.emissive);
    ColorToFloats(m_renderer->GetAmbientColor(), block.ambient);
    std::memcpy(allocation.Data(), &block, sizeof(block));
    // Points the material's DrawData slot at this draw's allocation, replacing the one from the
    // previous call.
    SetBuffer(drawDataName, allocation.Binding());
}

} // namespace Graphics::OGL
