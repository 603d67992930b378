/*
 * Builds the materials, decals, patterns and label font that a model needs while it is being
 * loaded. Mesh materials are made from the model's definitions on first request, then cached by
 * name and vertex format and listed in the model. Decal materials live in the model's own four
 * slots instead. The current model and its definition must be set before these are asked for, and
 * EndModel forgets them along with the cache.
 */
#include "scenegraph/loader/BaseLoader.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SceneGraphLoadingError.h"
#include "core/StringUtils.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "scenegraph/DistanceFieldFont.h"

#include <xxhash.h>

namespace SceneGraph {

BaseLoader::BaseLoader(Graphics::Renderer* renderer) : m_renderer(renderer) {}

BaseLoader::~BaseLoader() = default;

// Made on first use and then kept from model to model, as EndModel leaves it alone.
RefCountedPtr<Text::DistanceFieldFont> BaseLoader::GetLabelFont() {
    if (!m_labelFont) {
        Graphics::Texture* texture = Graphics::TextureBuilder("fonts/label3d.dds", Graphics::LINEAR_CLAMP,
                                                              true, true, true, true, true)
                                         .GetOrCreateTexture(m_renderer, "model");
        m_labelFont.Reset(new Text::DistanceFieldFont("fonts/sdf_definition.txt", texture));
    }
    return m_labelFont;
}

void BaseLoader::EndModel() {
    m_model = nullptr;
    m_modelDef = nullptr;
    // The cache key holds no model, so an entry left here would give the next model this one's
    // material for the same name.
    m_materialCache.clear();
}

RefCountedPtr<Graphics::Material> BaseLoader::GetMaterialForMesh(std::string_view name,
                                                                 const Graphics::VertexFormatDesc& format) {
    const uint64_t formatHash = format.Hash();
    m_vertexFormats.emplace(formatHash, format);
    // The format's hash seeds the hash of the name, so one name used with two vertex formats gives
    // two materials. Both are then listed in the model under the same definition name.
    const uint64_t key = XXH64(name.data(), name.size(), formatHash);
    auto cached = m_materialCache.find(key);
    if (cached != m_materialCache.end())
        return cached->second;

    const MaterialDefinition* def = nullptr;
    for (const MaterialDefinition& candidate : m_modelDef->matDefs)
        if (candidate.name == name) {
            def = &candidate;
            break;
        }
    if (!def) {
        // There is no first definition to fall back on, and front() on an empty vector is
        // undefined.
        if (m_modelDef->matDefs.empty())
            throw LoadingError("No material definitions");
        def = &m_modelDef->matDefs.front();
        Log::Warning("{}: No material definition found for material name {}, using material {}",
                     m_modelDef->name, name, def->name);
    }
    RefCountedPtr<Graphics::Material> material = ConvertMaterialDefinition(*def, format);
    m_model->GetMaterials().emplace_back(def->name, material);
    // The key comes from the requested name, not the definition's. A name without a definition is
    // therefore warned about once per format, and later meshes using it find the fallback here. If
    // the conversion raises, neither the model nor the cache gets an entry.
    m_materialCache[key] = material;
    return material;
}

RefCountedPtr<Graphics::Material>
BaseLoader::ConvertMaterialDefinition(const MaterialDefinition& def,
                                      const Graphics::VertexFormatDesc& format) {
    Graphics::MaterialDescriptor descriptor;
    descriptor.lighting = !def.unlit;
    descriptor.alphaTest = def.alphaTest;
    descriptor.colorMap = def.usePatterns;
    descriptor.textures = 1;
    descriptor.quality = 4; // heat colouring
    // The textures are gone through twice. This pass sets the descriptor's flags, which must be
    // complete before CreateMaterial is called; the later one binds the textures, which needs the
    // finished material. Other slot names set no flag.
    for (const auto& [slot, path] : def.textures) {
        if (slot == "specular")
            descriptor.specularMap = true;
        else if (slot == "glow")
            descriptor.emissiveMap = true;
        else if (slot == "ambient")
            descriptor.ambientMap = true;
        else if (slot == "normal")
            descriptor.normalMap = true;
    }

    // The renderer ends the program for a shader it can't load: a model file
    // naming one that doesn't exist fails to load instead.
    const bool plainName =
        !def.shader.empty() &&
        def.shader.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
            std::string::npos;
    // A name with a dot or a slash, such as "../x", is refused before it becomes part of a path.
    // For a plain name, a definition in either folder is enough.
    if (!plainName ||
        (!FileSystem::gameDataFiles.Lookup("shaders/opengl/" + def.shader + ".shaderdef").IsFile() &&
         !FileSystem::gameDataFiles.Lookup("shaders/" + def.shader + ".shaderdef").IsFile()))
        throw LoadingError("Unknown shader '" + def.shader + "' in material " + def.name);
    RefCountedPtr<Graphics::Material> material(
        m_renderer->CreateMaterial(def.shader, descriptor, def.renderState, format));
    material->diffuse = def.diffuse;
    material->specular = def.specular;
    material->emissive = def.emissive;
    material->shininess = def.shininess;
    // Opacity is a percentage: 50 gives 127.5 and so an alpha of 127. At 100 or more, the alpha of
    // the diffuse colour stands.
    if (def.opacity < 100.0f)
        material->diffuse.a = uint8_t(int(def.opacity / 100.0f * 255.0f));

    // The descriptor asks for one texture even when the definition names none, so white fills the
    // diffuse slot.
    if (def.textures.empty())
        material->SetTexture(Graphics::NameHash("diffuse"),
                             Graphics::TextureBuilder::GetWhiteTexture(m_renderer));
    for (const auto& [slot, path] : def.textures) {
        Graphics::Texture* texture =
            Graphics::TextureBuilder(path, Graphics::LINEAR_REPEAT, true, false, false, true, true)
                .GetOrCreateTexture(m_renderer, "model");
        // A slot the material doesn't have costs a warning and that texture; the rest are still
        // bound.
        if (!material->SetTexture(Graphics::NameHash(slot), texture))
            Log::Warning("Model {}: Binding texture {} to slot {} failed for material {} (invalid slot).",
                         m_modelDef->name, path, slot, def.name);
    }
    return material;
}

RefCountedPtr<Graphics::Material> BaseLoader::GetDecalMaterial(unsigned number) {
    if (number < 1 || number > 4)
        throw LoadingError("Decal number must be 1 to 4");
    // A reference into the model's own array, so the Reset below stores the material in the model.
    // Numbers 1 to 4 map to indices 0 to 3, and meshes of the model with the same number share one
    // material. It shows a transparent texture until another is set.
    RefCountedPtr<Graphics::Material>& slot = m_model->GetDecalMaterials()[number - 1];
    if (!slot) {
        Graphics::MaterialDescriptor descriptor;
        descriptor.lighting = true;
        descriptor.textures = 1;
        const Graphics::RenderStateDesc state =
            Graphics::DepthTestedState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLES);
        slot.Reset(m_renderer->CreateMaterial(
            "multi", descriptor, state,
            Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::NORMAL | Graphics::UV0 |
                                                      Graphics::TANGENT)));
        slot->SetTexture(Graphics::NameHash("texture0"),
                         Graphics::TextureBuilder::GetTransparentTexture(m_renderer));
        slot->specular = Color4ub(0, 0, 0, 255);
        slot->diffuse = Color4ub(255, 255, 255, 255);
    }
    return slot;
}

// The flags are read from the file name by position, the eleventh and thirteenth characters:
// "pattern01_n_s.dds" turns pattern smoothing off and colour smoothing on. The length checks keep
// shorter names from being read past their end. The flags must be settled before the texture is
// made, because smoothPattern chooses its filter.
Pattern MakePattern(const std::string& fileName, const std::string& folder, Graphics::Renderer* renderer) {
    Pattern pattern;
    pattern.smoothColor = false;
    pattern.smoothPattern = true;
    pattern.name = fileName;
    if (fileName.size() >= 11 && fileName[10] == 'n')
        pattern.smoothPattern = false;
    if (fileName.size() >= 13 && fileName[12] == 's')
        pattern.smoothColor = true;
    const std::string path = FileSystem::JoinPathBelow(folder, fileName);
    pattern.texture.Reset(Graphics::TextureBuilder(
                              path, pattern.smoothPattern ? Graphics::LINEAR_CLAMP : Graphics::NEAREST_CLAMP,
                              true, true, false, true, true)
                              .GetOrCreateTexture(renderer, "pattern"));
    return pattern;
}

void BaseLoader::FindPatterns(std::vector<Pattern>& into) {
    for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, m_curPath); !files.Finished();
         files.Next()) {
        const FileSystem::FileInfo& info = files.Current();
        const std::string name = info.GetName();
        // The prefix must be in lower case, while the extension may be in either: "pattern01.PNG"
        // is taken and "Pattern01.png" is not.
        if (!info.IsFile() || name.size() < 7 || name.compare(0, 7, "pattern") != 0)
            continue;
        if (EndsWithNoCase(name, ".png") || EndsWithNoCase(name, ".dds"))
            into.push_back(MakePattern(name, m_curPath, m_renderer));
    }
}

void BaseLoader::SetUpPatterns() {
    FindPatterns(m_model->GetPatterns());
    // SetPattern(0) below needs a first entry, so a folder without patterns gets a plain white
    // one. Otherwise the first file the enumerator returned is selected.
    if (m_model->GetPatterns().empty()) {
        Pattern dummy;
        dummy.name = "Dummy";
        dummy.texture.Reset(Graphics::TextureBuilder::GetWhiteTexture(m_renderer));
        m_model->GetPatterns().push_back(dummy);
    }
    m_model->SetColors({Color4ub(255, 0, 0, 255), Color4ub(0, 255, 0, 255), Color4ub(0, 0, 255, 255)});
    m_model->SetPattern(0);
}

} // namespace SceneGraph
