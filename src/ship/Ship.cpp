#include "ship/Ship.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/EnumTables.h"
#include "core/Log.h"
#include "core/Random.h"
#include "graphics/Renderer.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "scenegraph/Animation.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/NavLights.h"
#include "ship/AICommand.h"
#include "ship/GunManager.h"
#include "ship/Propulsion.h"
#include "ship/Sensors.h"
#include "ship/ShipController.h"
#include "world/ShieldsComponent.h"

static_assert(EnumTables::ValueOf(EnumTables::ShipFlightState, "HYPERSPACE") ==
              int(ShipFlightState::HYPERSPACE));
static_assert(EnumTables::ValueOf(EnumTables::ShipAlertStatus, "MISSILE_DETECTED") ==
              int(ShipAlertStatus::MISSILE_DETECTED));
static_assert(EnumTables::ValueOf(EnumTables::ShipJumpStatus, "SAFETY_LOCKOUT") ==
              int(ShipJumpStatus::SAFETY_LOCKOUT));
static_assert(EnumTables::ValueOf(EnumTables::ShipTypeTag, "MISSILE") == int(ShipTypeTag::MISSILE));
static_assert(EnumTables::ValueOf(EnumTables::ShipTypeThruster, "RIGHT") == int(THRUSTER_RIGHT));
static_assert(EnumTables::ValueOf(EnumTables::PropulsionFuelStatus, "EMPTY") ==
              int(PropulsionFuelStatus::EMPTY));

namespace {

const ShipType& DefinedType(const ShipType::Id& id) {
    const ShipType* type = ShipType::FindDefinition(id);
    if (!type)
        throw std::invalid_argument("Unknown ship type '" + id + "'");
    return *type;
}

} // namespace

// A new ship is built in this order (an unknown type throws before anything
// is made):
//  1. the components, in the order of their pools: Propulsion, Shields,
//     GunManager;
//  2. flying, no alert, a full tank and no reserve;
//  3. the type with its hold, thrusters idle and no AI error;
//  4. the type's model and shield model, and the thruster colours of its
//     model;
//  5. the label, then the skin's random colours and maker's decal, then a
//     random pattern (two draws from Cv::rng, in this order);
//  6. Init, the set-up a loaded ship and a type change share;
//  7. the base controller.
Ship::Ship(const ShipType::Id& shipId) {
    const ShipType& type = DefinedType(shipId);
    m_propulsion = AddComponent<Propulsion>();
    m_shields = AddComponent<Shields>();
    m_guns = AddComponent<GunManager>();
    properties.Set("flightState", std::string("FLYING"));
    properties.Set("alertStatus", std::string("NONE"));
    m_propulsion->thrusterFuel = 1;
    m_propulsion->reserveFuel = 0;
    SetShipTypeFields(type, false);
    m_propulsion->ClearLinThrusterState();
    m_propulsion->ClearAngThrusterState();
    SetAIError(0);
    SetDecelerating(false);
    SetModelForType();
    InitShieldModel();
    m_type->ApplyThrusterColors(*GetModel());
    SceneGraph::Model* model = GetModel();
    SetLabel("UNLABELED_SHIP");
    m_skin.SetRandomColors(Cv::rng);
    m_skin.SetDecal(m_type->manufacturer, 0);
    m_skin.Apply(model);
    if (model->SupportsPatterns())
        model->SetPattern(Cv::rng.Int32() % model->GetNumPatterns());
    Init();
    SetController(new ShipController());
}

Ship::~Ship() {
    m_curAICmd.reset();
    m_controller.reset();
    for (Body* cargo : m_cargoQueue)
        delete cargo;
}

void Ship::SetShipTypeFields(const ShipType& type, bool keepHold) {
    m_type = &type;
    properties.Set("shipId", m_type->id);
    static const StringName totalCargo("totalCargo");
    if (!keepHold || std::holds_alternative<std::monostate>(properties.GetEntry(totalCargo.hash()).value))
        properties.Set(totalCargo, int64_t(m_type->cargo));
}

void Ship::SetModelForType() {
    SetModel(m_type->modelName.c_str());
}

// The set-up of a new ship, a loaded one and a type change, in this order:
//  1. vulnerable; new sensors and navigation lights; the mass distribution
//     of the model;
//  2. the propulsion from the type: tank, exhaust velocity, base thrusts and
//     acceleration caps;
//  3. UpdateLuaStats: masses and levels from the properties, the fuel mass
//     of the tank just set with the body's mass, and the thrust of the
//     upgrade level. Step 2 comes first because it would reset the upgraded
//     thrust to the base, and the fuel mass must be that of the type's tank,
//     not of the tank before a type change;
//  4. a full hull and empty shields, and their properties;
//  5. the gun mounts of the model;
//  6. the name; gear, landing offset and hull-heating materials of the model.
void Ship::Init() {
    m_invulnerable = false;
    m_sensors = std::make_unique<Sensors>(this);
    m_navLights = std::make_unique<SceneGraph::NavLights>(GetModel(), 2.0f);
    m_navLights->SetEnabled(true);
    m_navLightsHidden = false;
    SetMassDistributionFromModel();
    m_propulsion->Init(this, GetModel(), m_type->fuelTankMass, m_type->effectiveExhaustVelocity,
                       m_type->linearThrust, m_type->angularThrust, m_type->linAccelerationCap);
    UpdateLuaStats();
    m_hullMassLeft = float(m_type->hullMass);
    m_shieldMassLeft = 0;
    SetMassProperties();
    m_guns->Init(this);
    properties.Set("shipName", m_shipName);
    m_hyperspace.now = false;
    SceneGraph::Model* model = GetModel();
    m_landingGearAnimation = model ? model->FindAnimation("gear_down") : nullptr;
    m_forceWheelUpdate = true;
    m_landingMinOffset = 0;
    if (model)
        if (const SceneGraph::Tag* tag = model->FindTagByName("tag_landing"))
            m_landingMinOffset = tag->GetTransform().GetTranslate().y;
    InitMaterials();
}

void Ship::InitShieldModel() {
    // Without a model cache (tools, tests of the physics) a ship has no
    // models; an empty name (a missile's) names none.
    SceneGraph::Model* shield = Cv::modelCache && !m_type->shieldModelName.empty()
                                    ? Cv::FindModel(m_type->shieldModelName, false)
                                    : nullptr;
    if (!shield) {
        m_shieldModel.reset();
        m_shields->ClearShields();
        return;
    }
    m_shieldModel.reset(shield->MakeInstance());
    m_shields->CollectShieldNodes(m_shieldModel.get());
}

void Ship::SetMassProperties() {
    properties.Set("hullMassLeft", double(m_hullMassLeft));
    properties.Set("hullPercent", double(GetHullPercent()));
    properties.Set("shieldMassLeft", double(m_shieldMassLeft));
    properties.Set("fuelMassLeft", double(m_fuelMassLeft));
}

double Ship::PropertyNumber(const char* name) const {
    // Found by the name's hash alone: a name made for it would be interned.
    const Property& v = properties.GetEntry(StringName::Hash(name)).value;
    double number = 0.0;
    if (const double* d = std::get_if<double>(&v))
        number = std::isfinite(*d) ? *d : 0.0;
    else if (const int64_t* i = std::get_if<int64_t>(&v))
        number = double(*i);
    return std::clamp(number, -kMaxPropertyNumber, kMaxPropertyNumber);
}

void Ship::UpdateLuaStats() {
    auto whole = [this](const char* name) {
        const double v = std::trunc(PropertyNumber(name));
        return int(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    m_loadedMass = float(PropertyAmount("mass_cap"));
    m_staticMass = float(m_type->hullMass) + m_loadedMass;
    m_usedCargo = whole("usedCargo");
    m_freeCargo = whole("totalCargo") - m_usedCargo;
    properties.Set("loadedMass", double(m_loadedMass));
    properties.Set("staticMass", double(m_staticMass));
    m_shieldMass = float(10.0 * PropertyAmount("shield_cap"));
    properties.Set("shieldMass", double(m_shieldMass));
    UpdateFuelStats();
    // Taken unsigned: a level outside 0..3, negative ones included, is 3.
    const unsigned level = std::min(unsigned(int64_t(PropertyNumber("thruster_power_cap"))), 3u);
    m_propulsion->SetThrustMultiplier(m_type->thrustUpgrades[level], m_type->linearThrust,
                                      m_type->angularThrust);
    // The ranges the scripts last worked out from the equipment
    // (UpdateEquipStats), kept: a loaded ship's properties hold the saved
    // ones, and only the scripts know how the equipment gives them.
    m_hyperspaceRange = float(PropertyAmount("hyperspaceRange"));
    m_maxHyperspaceRange = float(PropertyAmount("maxHyperspaceRange"));
    properties.Set("hyperspaceRange", double(m_hyperspaceRange));
    properties.Set("maxHyperspaceRange", double(m_maxHyperspaceRange));
    m_atmoShieldLevel = whole("atmo_shield_cap");
    m_radarLevel = whole("radar_cap");
    m_fuelScoopLevel = whole("fuel_scoop_cap");
    m_cargoLifeSupportLevel = whole("cargo_life_support_cap");
    m_hullAutorepairLevel = whole("hull_autorepair_cap");
}

void Ship::UpdateFuelStats() {
    m_fuelMassLeft = float(m_propulsion->fuelTankMass) * float(m_propulsion->thrusterFuel);
    // Called every step: the name is made once.
    static const StringName fuelMassLeft("fuelMassLeft");
    m_fuelMassLeftProperty.Write(properties, fuelMassLeft, double(m_fuelMassLeft));
    // The mass never reaches 0: a type's hull mass is at least 1 t.
    SetMass(std::max(1.0, (double(m_fuelMassLeft) + m_staticMass) * 1000.0));
}

void Ship::UpdateEquipStats() {
    UpdateLuaStats();
    m_hyperspaceRange = m_maxHyperspaceRange = 0;
    if (PropertyNumber("hyperclass_cap") != 0 && CallScriptMethod("GetHyperspaceRange", 2)) {
        lua_State* L = Lua::manager->GetLuaState();
        const double range = lua_tonumber(L, -2), maxRange = lua_tonumber(L, -1);
        lua_pop(L, 2);
        m_hyperspaceRange = std::isfinite(range) ? float(range) : 0.0f;
        m_maxHyperspaceRange = std::isfinite(maxRange) ? float(maxRange) : 0.0f;
    }
    properties.Set("hyperspaceRange", double(m_hyperspaceRange));
    properties.Set("maxHyperspaceRange", double(m_maxHyperspaceRange));
}

bool Ship::PushScriptMethod(const char* name) {
    if (!Lua::manager)
        return false;
    lua_State* L = Lua::manager->GetLuaState();
    LuaObject<Ship>::PushToLua(L, this);
    // Without a script class the ship has no methods to index.
    if (!Lua::PushEngineMember(L, -1, name)) {
        lua_pop(L, 1);
        return false;
    }
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_insert(L, -2); // method, ship
    return true;
}

bool Ship::CallScriptMethod(const char* name, int nresults) {
    if (!PushScriptMethod(name))
        return false;
    cv_lua_checked_call(Lua::manager->GetLuaState(), 1, nresults);
    return true;
}

void Ship::SetShipType(const ShipType::Id& shipId) {
    SetShipTypeFields(DefinedType(shipId), false);
    SetModelForType();
    m_type->ApplyThrusterColors(*GetModel());
    InitShieldModel();
    // A new gun manager: mounts and groups start anew with the new model.
    RemoveComponent<GunManager>();
    m_guns = AddComponent<GunManager>();
    m_skin.SetDecal(m_type->manufacturer, 0);
    m_skin.Apply(GetModel());
    Init();
    onTypeChanged.emit();
    CallScriptMethod("OnShipTypeChanged", 0);
    LuaEvent::Queue("onShipTypeChanged", this);
}

void Ship::SetLabel(const std::string& label) {
    DynamicBody::SetLabel(label);
    m_skin.SetLabel(label);
    if (GetModel())
        m_skin.Apply(GetModel());
}

void Ship::SetFrame(FrameId f) {
    DynamicBody::SetFrame(f);
    m_sensors->ResetTrails();
}

void Ship::SetShipName(const std::string& name) {
    m_shipName = name;
    properties.Set("shipName", name);
}

void Ship::SetSkin(const SceneGraph::ModelSkin& skin) {
    m_skin = skin;
    m_skin.Apply(GetModel());
}

void Ship::SetPattern(unsigned index) {
    GetModel()->SetPattern(index);
}

void Ship::SetHullPercent(float percent) {
    percent = std::isfinite(percent) ? std::clamp(percent, 0.0f, 100.0f) : 0.0f;
    m_hullMassLeft = float(m_type->hullMass) * percent * 0.01f;
    properties.Set("hullMassLeft", double(m_hullMassLeft));
    properties.Set("hullPercent", double(GetHullPercent()));
}

float Ship::GetHullPercent() const {
    return m_type->hullMass > 0 ? 100.0f * (m_hullMassLeft / float(m_type->hullMass)) : 0.0f;
}

float Ship::GetShieldsPercent() const {
    return m_shieldMass <= 0 ? 100.0f : 100.0f * (m_shieldMassLeft / m_shieldMass);
}

void Ship::OnLanded(Body* planet) {
    LuaEvent::Queue("onShipLanded", this, planet);
}

void Ship::OnTakeOff(Body* planet) {
    LuaEvent::Queue("onShipTakeOff", this, planet);
}

void Ship::Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                  const matrix4x4d& viewTransform) {
    if (IsDead())
        return;
    m_propulsion->Render();
    SetHeatingOnMaterials();
    // The shield shows for a moment after each hit while it holds.
    const bool shieldsUp = m_shieldCooldown > 0.01f && m_shieldMassLeft > 0.01f * m_shieldMass;
    m_shields->SetEnabled(shieldsUp);
    m_shields->Update(m_shieldCooldown, GetShieldsPercent() / 100.0f);
    RenderModel(renderer, camera, viewCoords, viewTransform);
    m_navLights->Render(renderer);
    if (shieldsUp && m_shieldModel)
        m_shieldModel->Render(ModelViewTransform(viewTransform));
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_SHIPS, 1);
    RenderECM(renderer, viewCoords, viewTransform);
}
