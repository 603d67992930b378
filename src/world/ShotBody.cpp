/*
 * Implements the common life of a shot as a body: it is created from a parent, moves by its own
 * flight velocity each step, and is queued for removal once its age passes its life span. The
 * derived kinds supply velocity, life span and extra save keys, and call Strike and
 * MinedBelowSurface for hits. The parent pointer may become null at any time after firing, so the
 * data about who fired is held separately. A loaded shot has only a parent index until
 * PostLoadFixup runs.
 */
#include "world/ShotBody.h"

#include "collision/CollisionContact.h"
#include "collision/CollisionSpace.h"
#include "core/JsonForms.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "world/Frame.h"
#include "world/SfxManager.h"
#include "world/ShotShared.h"
#include "world/Space.h"

using Json = nlohmann::json;

ShotBody::ShotBody(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel)
    : m_parent(parent), m_firedBy(*parent), m_baseVel(baseVel), m_color(data.color), m_baseDam(data.damage),
      m_length(data.length), m_mining(data.mining) {
    SetFlags(GetFlags() | FLAG_DRAW_LAST);
    SetFrame(parent->GetFrame());
    SetOrient(parent->GetOrient());
    SetPosition(pos);
}

ShotBody::ShotBody(const Json& obj) : Body(obj) {
    ReadRecord(obj, [this](const Json& p) {
        // The key is absent for a zero vector, so a null value stands in for it instead of raising
        // an error.
        JsonToVector(&m_baseVel, p.value("base_vel", Json()));
        m_age = SaveRead::FiniteFloat(p, "age");
        m_baseDam = SaveRead::FiniteFloat(p, "base_dam");
        m_length = SaveRead::FiniteFloat(p, "length");
        m_mining = p.at("mining").get<bool>();
        const Json& color = p.at("color");
        if (!color.is_array() || color.size() != 4)
            throw SavedGameCorruptException();
        JsonToColor(&m_color, color);
        m_parentIndex = SaveRead::Index(p.at("index_for_body"));
        m_firedBy = FiredBy::FromJson(p);
    });
    SetFlags(GetFlags() | FLAG_DRAW_LAST);
}

void ShotBody::ReadRecord(const Json& obj, const std::function<void(const Json&)>& read) {
    try {
        read(SaveRead::Object(obj, "projectile"));
    } catch (const nlohmann::json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
}

void ShotBody::SaveVector(Json& record, const char* key, const vector3d& v) {
    VectorToJson(record[key], v);
    // record[key] creates the key as soon as it is used, so a vector written as null has to be
    // erased again.
    if (record[key].is_null())
        record.erase(key);
}

void ShotBody::SaveToJson(Json& obj, Space* space) {
    Body::SaveToJson(obj, space);
    Json p = Json::object();
    SaveVector(p, "base_vel", m_baseVel);
    p["age"] = m_age;
    p["base_dam"] = m_baseDam;
    p["length"] = m_length;
    p["mining"] = m_mining;
    ColorToJson(p["color"], m_color);
    // Needs the Space's body index to be built beforehand. A parent that is gone gives index 0,
    // which PostLoadFixup turns back into null.
    p["index_for_body"] = space->GetIndexForBody(m_parent);
    m_firedBy.ToJson(p);
    SaveOwnKeys(p);
    obj["projectile"] = std::move(p);
}

void ShotBody::PostLoadFixup(Space* space) {
    m_parent = space->GetBodyByIndex(m_parentIndex);
}

void ShotBody::NotifyRemoved(const Body* removed) {
    if (removed == m_parent)
        m_parent = nullptr;
}

void ShotBody::TimeStepUpdate(const StepContext& step) {
    // Kept so that UpdateInterpTransform can work out where this step began.
    m_lastStep = step.length;
    m_age += step.length;
    SetPosition(GetPosition() + FlightVelocity() * double(step.length));
    if (m_age > LifeSpan())
        Remove(step);
}

void ShotBody::UpdateInterpTransform(double alpha) {
    const vector3d& pos = GetPosition();
    // Blends from the step's start to its end. At 1000 m/s and a step of 0.02 s, alpha 0 draws the
    // shot 20 m behind its position, alpha 0.5 draws it 10 m behind and alpha 1 at it.
    SetInterpTransform((pos - FlightVelocity() * double(m_lastStep)) * (1.0 - alpha) + pos * alpha,
                       GetOrient());
}

Body* ShotBody::Strike(const vector3d& dir, double length, const Geom* ignored, float damage) {
    const Frame* frame = Frame::GetFrame(GetFrame());
    if (!frame || !frame->GetCollisionSpace())
        return nullptr;
    CollisionContact c;
    c.triIdx = -1;
    frame->GetCollisionSpace()->TraceRay(GetPosition(), dir, length, &c, ignored);
    Body* hit = static_cast<Body*>(c.userData1);
    // When the first body on the ray is the parent, the strike ends there; nothing behind the
    // parent is tried.
    if (!hit || hit == m_parent)
        return nullptr;
    hit->OnDamage(m_parent, damage, c);
    if (hit->IsType(OBJECT_SHIP))
        m_firedBy.QueueHit(hit, m_parent);
    return hit;
}

bool ShotBody::MinedBelowSurface(const StepContext& step) {
    if (!m_mining)
        return false;
    Body* planet;
    vector3d local;
    double d, h;
    if (!Shot::BelowSurface(GetFrame(), GetPosition(), planet, local, d, h))
        return false;
    // BelowSurface has ensured d > 0, so the division holds. With d = 990 and h = 1000 the
    // container appears 1005 m from the centre. It goes into the planet's frame, as local is
    // measured there, while the explosion stays in the shot's frame.
    if (SystemBody* asteroid = Shot::Asteroid(planet)) {
        if (step.space)
            SpawnMiningContainer(*step.space, planet->GetFrame(), asteroid, local / d * (h + 5.0));
        SfxManager::Add(this, Sfx::TYPE_EXPLOSION);
    }
    return true;
}

void ShotBody::Remove(const StepContext& step) {
    if (Space* space = step.space)
        space->KillBody(this);
}
