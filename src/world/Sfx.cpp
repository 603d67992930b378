/*
 * Ages, moves, saves and sizes short-lived effects drawn as point billboards, and holds the
 * materials and atlas settings they share. Init takes texture names and packings from built-in
 * defaults and an ini file, then builds the materials; Uninit drops them. TimeStep advances an
 * effect until it marks it TYPE_DEAD, and AtlasCell turns its remaining life into a cell of its
 * texture. AtlasCell and GetSizeInPixels depend on the packings and screen height that Init
 * stores.
 */
#include "world/Sfx.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "core/JsonForms.h"
#include "core/Log.h"
#include "core/SavedGameCorruptException.h"
#include "graphics/Graphics.h"
#include "graphics/Material.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexFormat.h"

using Json = nlohmann::json;

// Indexed by an effect's TYPE_ value.
SfxPacking Sfx::s_packing[4];
Graphics::Material* Sfx::s_explosionMaterial = nullptr;
Graphics::Material* Sfx::s_damageMaterial = nullptr;
Graphics::Material* Sfx::s_smokeMaterial = nullptr;
Graphics::Material* Sfx::s_ecmMaterial = nullptr;
int Sfx::s_screenHeight = 0;

namespace {

// What is left of an effect's life, 1 at birth and 0 at its end; explosions
// compare in double precision, the others in single.
double LifeLeft(int32_t type, float age) {
    // Three quarters are left for an explosion at age 0.8, damage at 0.5 and smoke at 2.
    switch (type) {
    case Sfx::TYPE_EXPLOSION:
        return (3.2 - double(age)) / 3.2;
    case Sfx::TYPE_DAMAGE:
        return (2.0f - age) * 0.5f;
    case Sfx::TYPE_SMOKE:
        return (8.0f - age) * 0.125f;
    default:
        return 1.0;
    }
}

// The limits must match the spans in LifeLeft, or an effect would outlive its fade or vanish
// before its end.
bool Expired(int32_t type, float age) {
    switch (type) {
    case Sfx::TYPE_EXPLOSION:
        return double(age) > 3.2;
    case Sfx::TYPE_DAMAGE:
        return age > 2.0f;
    case Sfx::TYPE_SMOKE:
        return age > 8.0f;
    default:
        return false;
    }
}

float ReadAge(const Json& v) {
    // A saved true or false counts as an age of 1 or 0; a string or other non-number makes get
    // throw.
    if (v.is_boolean())
        return v.get<bool>() ? 1.0f : 0.0f;
    return v.get<float>();
}

// Takes the pointer by reference to clear it, so a second call does nothing.
void Release(Graphics::Material*& m) {
    if (m)
        m->DecRefCount();
    m = nullptr;
}

Graphics::Material* MakeMaterial(Graphics::Renderer* r, int32_t effect, Graphics::BlendMode blend,
                                 const std::string& texture) {
    Graphics::MaterialDescriptor desc;
    desc.effect = effect;
    desc.textures = 1;
    const Graphics::RenderStateDesc state = Graphics::DepthTestedState(blend, Graphics::PRIMITIVE_POINTS);
    Graphics::Material* m =
        r->CreateMaterial("billboards", desc, state,
                          Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::NORMAL));
    // The reference held by the static pointer that receives the material; Release gives it back.
    m->IncRefCount();
    Graphics::Texture* t = Graphics::TextureBuilder(texture, Graphics::LINEAR_CLAMP, true, false, false, true,
                                                    false, Graphics::TEXTURE_2D, 1)
                               .GetOrCreateTexture(r, "billboard");
    m->SetTexture(Graphics::NameHash("texture0"), t);
    return m;
}

// A packing setting; a grid or frame count below 1 (or not a number) would
// divide by zero when drawing, so the default setting stands instead.
void ReadPacking(const IniConfig& cfg, const char* key, const char* fallback, SfxPacking& out) {
    const std::string value = cfg.String(key, fallback);
    SfxPacking p;
    Sfx::ParsePacking(value.c_str(), p);
    if (p.gridSize < 1 || p.numFrames < 1) {
        Log::Warning("Sfx: unusable {} '{}' in textures/Sfx.ini, using '{}'\n", key, value, fallback);
        // Starts from a new packing to drop what the rejected text had already set.
        p = SfxPacking();
        Sfx::ParsePacking(fallback, p);
    }
    out = p;
}

} // namespace

Sfx::Sfx(const Json& element) {
    if (!element.is_object())
        throw SavedGameCorruptException();
    const auto it = element.find("sfx");
    if (it == element.end() || !it->is_object())
        throw SavedGameCorruptException();
    const Json& o = *it;
    JsonToVector(&pos, o.value("pos", Json()));
    JsonToVector(&vel, o.value("vel", Json()));
    age = ReadAge(o.at("age"));
    const Json& t = o.at("type");
    if (!t.is_number())
        throw SavedGameCorruptException();
    const double typeValue = t.get<double>();
    // The negated test also rejects NaN. It has to precede the cast, because converting an
    // out-of-range double to an integer is undefined; a fraction within the range is cut off.
    if (!(typeValue >= double(TYPE_EXPLOSION) && typeValue <= double(TYPE_SMOKE)))
        throw SavedGameCorruptException();
    type = int32_t(typeValue);
    // Not part of the record, so a loaded effect gets this fixed value.
    speed = 200.0f;
}

void Sfx::SaveToJson(Json& element) const {
    Json o = Json::object();
    o["pos"] = nullptr;
    VectorToJson(o["pos"], pos);
    o["vel"] = nullptr;
    VectorToJson(o["vel"], vel);
    // A vector still null after VectorToJson is left out; on loading, a missing key is read as
    // null as well.
    if (o["pos"].is_null())
        o.erase("pos");
    if (o["vel"].is_null())
        o.erase("vel");
    o["age"] = age;
    o["type"] = type;
    element["sfx"] = std::move(o);
}

void Sfx::TimeStep(float step) {
    age += step;
    pos += vel * double(step);
    // The step that ends an effect still ages and moves it; only its type tells that it is over.
    if (Expired(type, age))
        type = TYPE_DEAD;
}

void Sfx::AtlasCell(float& u, float& w) const {
    u = w = 0.0f;
    if (type < TYPE_EXPLOSION || type > TYPE_SMOKE)
        return;
    const SfxPacking& p = s_packing[type];
    // Without an atlas the whole texture is one picture, so the cell stays at (0, 0).
    if (p.effect != 16)
        return;
    const double o = LifeLeft(type, age);
    int32_t k;
    // Frames run forward as life runs out, filling the grid row by row. With 32 frames in a grid
    // of 6, an explosion at age 0.8 has 0.75 left, giving frame 8: column 2, row 1, so u is 2/6
    // and w is 1/6.
    if (type == TYPE_EXPLOSION)
        k = int32_t(p.numFrames - p.numFrames * o);
    else
        k = int32_t(float(p.numFrames) - float(p.numFrames) * float(o));
    // Keeps the remainder and divisions below from dividing by zero when the grid size is under 1.
    const int32_t g = std::max(p.gridSize, 1);
    u = float(k % g) / float(g);
    w = float(k / g) / float(g);
}

bool Sfx::ParsePacking(const char* value, SfxPacking& out) {
    int fields = 0;
    std::string s(value ? value : "");
    size_t i = 0;
    while (i < s.size()) {
        // Commas are skipped one by one, so empty fields do not count: "atlas,,6,32" reads like
        // "atlas,6,32".
        if (s[i] == ',') {
            i++;
            continue;
        }
        const size_t end = std::min(s.find(',', i), s.size());
        const std::string field = s.substr(i, end - i);
        if (fields == 0)
            out.effect = field == "billboard" ? 17 : 16;
        else if (fields == 1)
            out.gridSize = std::atoi(field.c_str());
        else if (fields == 2)
            out.numFrames = std::atoi(field.c_str());
        // Fields past the third are counted but not stored, which makes the result false. Missing
        // fields leave their old values in out.
        fields++;
        i = end;
    }
    // A grid size of 0, which atoi also returns for text that is no number, makes this infinite;
    // ReadPacking rejects such a setting.
    out.invGridSize = 1.0f / float(out.gridSize);
    return fields == 3;
}

float Sfx::GetSizeInPixels(const vector3f& p, float x) {
    const float len = p.Length();
    // With a screen height of 1000, distance 100 gives 10, distance 10 gives 100 but is held at
    // 50, and distance 100000 is raised to 0.1. A distance of zero takes the upper limit instead
    // of dividing.
    const float ratio = len > 0.0f ? std::clamp(float(s_screenHeight) / len, 0.1f, 50.0f) : 50.0f;
    return x * Graphics::GetFovFactor() * ratio;
}

void Sfx::Init(Graphics::Renderer* r) {
    // The packing rows are picked by index further down (3, 4 and 5), so reordering the table
    // means changing those numbers too.
    static const char* const kDefaults[][2] = {
        {"damageFile", "textures/smoke.png"},
        {"smokeFile", "textures/smoke.png"},
        {"explosionFile", "textures/explosions/explosions.png"},
        {"damagePacking", "billboard,1,1"},
        {"smokePacking", "billboard,1,1"},
        {"explosionPacking", "atlas,6,32"},
    };
    // Drops the materials of an earlier Init, whose references would otherwise leak when the
    // pointers are overwritten.
    Uninit();
    IniConfig cfg;
    for (const auto& d : kDefaults)
        cfg.SetString("", d[0], d[1]);
    cfg.Read(FileSystem::gameDataFiles, "textures/Sfx.ini");
    s_screenHeight = r->GetWindowHeight();

    s_ecmMaterial = MakeMaterial(r, 17, Graphics::BLEND_ALPHA_ONE, "textures/ecm.png");
    ReadPacking(cfg, "explosionPacking", kDefaults[5][1], s_packing[TYPE_EXPLOSION]);
    ReadPacking(cfg, "damagePacking", kDefaults[3][1], s_packing[TYPE_DAMAGE]);
    ReadPacking(cfg, "smokePacking", kDefaults[4][1], s_packing[TYPE_SMOKE]);

    struct Made {
        // A reference to the static pointer, so the loop below sets the class's own member.
        Graphics::Material*& material;
        int type;
        Graphics::BlendMode blend;
        const char* fileKey;
    };
    const Made made[] = {
        {s_damageMaterial, TYPE_DAMAGE, Graphics::BLEND_ALPHA_ONE, "damageFile"},
        {s_smokeMaterial, TYPE_SMOKE, Graphics::BLEND_ALPHA, "smokeFile"},
        {s_explosionMaterial, TYPE_EXPLOSION, Graphics::BLEND_ALPHA, "explosionFile"},
    };
    for (const Made& m : made) {
        const SfxPacking& p = s_packing[m.type];
        m.material = MakeMaterial(r, p.effect, m.blend, cfg.String(m.fileKey, ""));
        // The size of one cell, 1/6 for a grid of 6, to go with the cell offsets from AtlasCell.
        if (p.effect == 16)
            m.material->SetPushConstant(Graphics::NameHash("spriteUvScale"), p.invGridSize);
    }
}

// May be called before Init or twice in a row, since Release skips null pointers.
void Sfx::Uninit() {
    Release(s_damageMaterial);
    Release(s_ecmMaterial);
    Release(s_smokeMaterial);
    Release(s_explosionMaterial);
}
