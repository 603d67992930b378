/*
 * Holds the paint of an object as plain values and pushes it onto a model on request. Setters and
 * LoadFromJson change only the stored colours, decal names and label; a model shows them after the
 * next Apply. The colour list has at least three entries from construction on, which the
 * single-colour setters rely on when they index it directly. An empty decal name means an empty
 * slot, in memory, in the saved form and in Apply alike.
 */
#include "scenegraph/ModelSkin.h"

#include "core/JsonForms.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/SavedGameCorruptException.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "scenegraph/Model.h"
#include "scenegraph/RandomColor.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace SceneGraph {

namespace {
using Json = nlohmann::json;
const Color4ub BLACK(0, 0, 0, 255);
} // namespace

ModelSkin::ModelSkin() : m_colors(3, BLACK) {}

ModelSkin::~ModelSkin() = default;

void ModelSkin::SetColors(const std::vector<Color4ub>& colors) {
    m_colors = colors;
    // Only short lists are changed. A longer one is kept whole, though SaveToJson writes just its
    // first three colours.
    if (m_colors.size() < 3)
        m_colors.resize(3, BLACK);
}

void ModelSkin::SetRandomColors(Random& random) {
    m_colors = RandomColor::GetColors(random, 0, RandomColor::BRIGHT, 3);
}

bool ModelSkin::IsValidDecalName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for bytes above 127. Neither '/' nor '.' passes, so a name stays a bare file
        // stem when Apply builds the path.
        return std::isalnum(uint8_t(c)) || c == '_' || c == '-';
    });
}

bool ModelSkin::SetDecal(const std::string& name, unsigned slot) {
    if (slot > 3 || !IsValidDecalName(name))
        return false;
    m_decals[slot] = name;
    return true;
}

void ModelSkin::ClearDecal(unsigned slot) {
    if (slot <= 3)
        m_decals[slot].clear();
}

void ModelSkin::ClearDecals() {
    for (std::string& decal : m_decals)
        decal.clear();
}

void ModelSkin::Apply(Model* model) const {
    model->SetColors(m_colors);
    for (unsigned slot = 0; slot < 4; slot++) {
        // Empty slots are cleared rather than skipped, otherwise a decal from a skin applied
        // earlier would stay on the model.
        if (m_decals[slot].empty()) {
            model->ClearDecal(slot);
            continue;
        }
        // Goes through the renderer's cache under the "decal" type, so models with the same decal
        // can share one texture.
        Graphics::Texture* texture =
            Graphics::TextureBuilder("textures/decals/" + m_decals[slot] + ".dds", Graphics::LINEAR_CLAMP,
                                     true, true, false, true, true, Graphics::TEXTURE_2D, 1)
                .GetOrCreateTexture(model->GetRenderer(), "decal");
        model->SetDecalTexture(texture, slot);
    }
    model->SetLabel(m_label);
}

void ModelSkin::SaveToJson(Json& object) const {
    Json colors = Json::array();
    for (size_t i = 0; i < 3; i++) {
        Json color;
        ColorToJson(color, i < m_colors.size() ? m_colors[i] : BLACK);
        colors.push_back(color);
    }
    Json decals = Json::array();
    // All four slots are written, empty ones as "", so a name's position in the array is its slot
    // number.
    for (const std::string& decal : m_decals)
        decals.push_back(decal);
    object["model_skin"] = Json{{"colors", colors}, {"decals", decals}, {"label", m_label}};
}

void ModelSkin::LoadFromJson(const Json& object) {
    try {
        if (!object.is_object())
            throw SavedGameCorruptException();
        const Json& skin = object.at("model_skin");
        const Json& colors = skin.at("colors");
        if (!colors.is_array() || colors.size() != 3)
            throw SavedGameCorruptException();
        const Json& decals = skin.at("decals");
        if (!decals.is_array())
            throw SavedGameCorruptException();
        // The label is checked here but stored last, so a wrong type is found before any member
        // has changed.
        const Json& label = skin.at("label");
        if (!label.is_string())
            throw SavedGameCorruptException();

        // Works on a copy that starts from the current colours: an entry that is not an array
        // keeps its present colour, and an exception while converting leaves m_colors untouched.
        std::vector<Color4ub> loaded = m_colors;
        loaded.resize(std::max<size_t>(loaded.size(), 3), BLACK);
        for (size_t i = 0; i < 3; i++)
            if (colors[i].is_array())
                JsonToColor(&loaded[i], colors[i]);
        m_colors = loaded;
        // Entries past the fourth are ignored. Slots without an entry, or whose entry is not a
        // string, keep the decal they had; an empty string clears the slot.
        for (size_t slot = 0; slot < 4 && slot < decals.size(); slot++) {
            if (!decals[slot].is_string())
                continue;
            const std::string name = decals[slot].get<std::string>();
            if (name.empty() || IsValidDecalName(name)) {
                m_decals[slot] = name;
            } else {
                Log::Warning("Saved skin has an invalid decal name in slot {}; the slot is left empty\n",
                             slot);
                m_decals[slot].clear();
            }
        }
        m_label = label.get<std::string>();
    } catch (const Json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
}

} // namespace SceneGraph
