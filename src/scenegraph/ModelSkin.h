#pragma once

#include "core/Color.h"
#include "core/LuaWrappable.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

class Random;

namespace SceneGraph {

class Model;

// The paint of one object, applied to a model instance: three colours
// (primary, secondary, trim) for its colour map, up to four decal images
// and the text of its labels. A value: it holds no reference to a model.
// Main thread only.
class ModelSkin : public LuaWrappable {
public:
    ModelSkin();
    ~ModelSkin() override;

    // Replaces the colours; a list of fewer than three is padded with opaque black.
    void SetColors(const std::vector<Color4ub>& colors);
    void SetPrimaryColor(Color4ub color) { m_colors[0] = color; }
    void SetSecondaryColor(Color4ub color) { m_colors[1] = color; }
    void SetTrimColor(Color4ub color) { m_colors[2] = color; }
    // Three bright colours of any hue from the generator.
    void SetRandomColors(Random& random);
    // False, nothing changed, for a slot past 3 or a name that is not made of
    // letters, digits, '_' and '-' (it names a file).
    bool SetDecal(const std::string& name, unsigned slot);
    // A slot past 3 changes nothing.
    void ClearDecal(unsigned slot);
    void ClearDecals();
    void SetLabel(const std::string& label) { m_label = label; }

    const std::vector<Color4ub>& GetColors() const { return m_colors; }
    const std::string& GetDecal(unsigned slot) const { return m_decals[slot < 4 ? slot : 3]; }
    const std::string& GetLabel() const { return m_label; }

    // Paints a model instance: colours, decals ("textures/decals/<name>.dds"
    // from the renderer's texture cache), labels.
    void Apply(Model* model) const;

    // Adds "model_skin" with the colours, the decal names and the label.
    void SaveToJson(nlohmann::json& object) const;
    // Reads "model_skin"; raises SavedGameCorruptException for a missing
    // object or a value of the wrong type. A decal name that is not a valid
    // name empties its slot, with a warning.
    void LoadFromJson(const nlohmann::json& object);

    static bool IsValidDecalName(std::string_view name);

private:
    std::vector<Color4ub> m_colors;
    std::array<std::string, 4> m_decals;
    std::string m_label;
};

} // namespace SceneGraph
