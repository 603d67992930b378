// The save entry of a body and the factory that restores one.

#include <map>

#include "core/Log.h"
#include "core/SaveReaders.h"
#include "core/SaveWriters.h"
#include "core/SavedGameCorruptException.h"
#include "world/Beam.h"
#include "world/Body.h"
#include "world/CargoBody.h"
#include "world/HyperspaceCloud.h"
#include "world/Projectile.h"
#include "world/Star.h"

using Json = nlohmann::json;

namespace {

// The map is made on the first call, so a restorer can be registered even during static
// initialisation, whatever the order of the source files.
std::map<int, Body::Restorer>& Restorers() {
    static std::map<int, Body::Restorer> restorers;
    return restorers;
}

} // namespace

// Delegating to Body() first gives every field its default. It also means that the destructor runs
// if a bad value throws below. A missing "pos" or "orient" reaches its reader as null, while a key
// read through at() raises and becomes a SavedGameCorruptException.
Body::Body(const Json& obj) : Body() {
    try {
        const Json& b = SaveRead::Object(obj, "body");
        properties.LoadFromJson(b.at("properties"));
        // Checked against the loaded frames once all are known.
        m_frame = FrameId(SaveRead::Index(b.at("index_for_frame")));
        m_label = b.at("label").get<std::string>();
        // Set after the properties were loaded, so the saved label replaces whatever "label" they
        // held and the two agree.
        properties.Set("label", m_label);
        m_dead = b.at("dead").get<bool>();
        m_pos = SaveRead::Vector(b.value("pos", Json()));
        m_orient = SaveRead::Matrix(b.value("orient", Json()));
        m_physRadius = SaveRead::Finite(b, "phys_radius");
        m_clipRadius = SaveRead::Finite(b, "clip_radius");
    } catch (const nlohmann::json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
}

void Body::SaveToJson(Json& obj, Space* space) {
    Json b = Json::object();
    properties.SaveToJson(b["properties"]);
    b["index_for_frame"] = uint32_t(m_frame);
    b["label"] = m_label;
    b["dead"] = m_dead;
    b["pos"] = nullptr;
    SaveWrite::Vector(b["pos"], m_pos);
    b["orient"] = nullptr;
    SaveWrite::Matrix(b["orient"], m_orient);
    b["phys_radius"] = m_physRadius;
    b["clip_radius"] = m_clipRadius;
    obj["body"] = std::move(b);

    Json components = Json::object();
    // Bit i of m_componentBits stands for the pool of index i: bits of 5 (binary 101) visit pools
    // 0 and 2. A component whose pool has no serializer is left out of the save.
    for (uint64_t i = 0; i < 64; i++) {
        if (!(m_componentBits & (uint64_t(1) << i)))
            continue;
        BodyComponentDB::PoolBase* pool = BodyComponentDB::GetPoolByIndex(i);
        if (!pool || !pool->serializer)
            continue;
        Json o = Json::object();
        pool->serializer->toJson(this, o, space);
        components[pool->name] = std::move(o);
    }
    obj["components"] = std::move(components);
}

// The type is written for every body, but the rest only for types in the saved range. Others leave
// a record with "body_type" alone.
void Body::ToJson(Json& obj, Space* space) {
    const PhysicsObjectType type = GetType();
    obj["body_type"] = int(type);
    if (type >= OBJECT_SHIP && type <= OBJECT_HYPERSPACECLOUD && type != OBJECT_TERRAINBODY)
        SaveToJson(obj, space);
}

void Body::RegisterRestorer(PhysicsObjectType type, Restorer restorer) {
    Restorers()[int(type)] = restorer;
}

int64_t Body::SavedType(const Json& obj) {
    if (!obj.is_object())
        throw SavedGameCorruptException();
    const auto typeIt = obj.find("body_type");
    if (typeIt == obj.end() || !typeIt->is_number_integer())
        throw SavedGameCorruptException();
    return typeIt->get<int64_t>();
}

// Builds the body first and its components after, since each fromJson needs a finished body to
// work on. The unique_ptr frees the body if a component throws; on success the caller owns the
// result. Null means a type that has no restorer or lies outside the saved range.
Body* Body::FromJson(const Json& obj, Space* space) {
    const int64_t type = SavedType(obj);
    std::unique_ptr<Body> body;
    if (type == OBJECT_STAR) {
        body.reset(new Star(obj, space));
    } else if (type == OBJECT_CARGOBODY) {
        body.reset(new CargoBody(obj, space));
    } else if (type == OBJECT_HYPERSPACECLOUD) {
        body.reset(new HyperspaceCloud(obj, space));
    } else if (type == OBJECT_PROJECTILE) {
        // Beams and projectiles share one saved type, so the record's content decides between
        // them.
        body.reset(Beam::IsBeamRecord(obj) ? static_cast<Body*>(new Beam(obj, space))
                                           : new Projectile(obj, space));
    } else {
        // The lookup narrows the number to int, but the range test uses the full 64 bits, so a
        // huge value that narrows to a registered type is still refused.
        const auto it = Restorers().find(int(type));
        if (type < OBJECT_SHIP || type > OBJECT_HYPERSPACECLOUD || it == Restorers().end())
            return nullptr;
        body.reset(it->second(obj, space));
    }
    if (const auto c = obj.find("components"); c != obj.end() && c->is_object()) {
        for (const auto& [name, value] : c->items()) {
            BodyComponentDB::SerializerBase* serializer = BodyComponentDB::GetSerializer(name);
            // An unknown component costs the body that component, not the whole load.
            if (!serializer) {
                Log::Warning("Cannot deserialize body component '{}'.\n", name);
                continue;
            }
            try {
                serializer->fromJson(body.get(), value, space);
            } catch (const nlohmann::json::exception& e) {
                throw SavedGameCorruptException(e.what());
            }
        }
    }
    return body.release();
}
