#pragma once

#include "graphics/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics {

enum ConstantType : uint8_t {
    CONSTANT_NONE = 0,
    CONSTANT_INT = 1,
    CONSTANT_FLOAT = 2,
    CONSTANT_VEC3 = 3,
    CONSTANT_VEC4 = 4,
    CONSTANT_MAT3 = 5,
    CONSTANT_MAT4 = 6,
};

// What a shader definition file declares: the shader's name, its GLSL sources
// and the textures, uniform buffers and push constants its programs offer.
struct ShaderDef {
    struct TextureDecl {
        TextureType type;
        std::string name;  // the GLSL sampler
        std::string alias; // the name materials use, when given
        int32_t binding;
    };

    struct BufferDecl {
        std::string name;
        int32_t binding;
    };

    struct PushConstantDecl {
        ConstantType type;
        std::string name;
        uint32_t binding;
    };

    std::string name;
    std::string vertexShader;
    std::string fragmentShader;
    std::vector<TextureDecl> textures;
    std::vector<BufferDecl> buffers;
    std::vector<PushConstantDecl> pushConstants;
};

} // namespace Graphics
