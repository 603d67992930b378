/*
 * Keeps short-lived effects in per-type queues that hang on reference frames. The adding functions
 * find or create the manager of the body's frame and append a plain record to the queue of its
 * type. TimeStepAll later ages the records, drops the expired ones and descends into the child
 * frames. Saving flattens the queues into one array, and loading sorts the elements back by their
 * own type.
 */
#include "world/SfxManager.h"

#include "core/Random.h"
#include "core/SavedGameCorruptException.h"
#include "world/Body.h"
#include "world/ModelBody.h"

using Json = nlohmann::json;

SfxManager* SfxManager::AllocSfxInFrame(FrameId f) {
    Frame* frame = Frame::GetFrame(f);
    if (!frame)
        return nullptr;
    if (!frame->GetEffects())
        frame->SetEffects(std::make_unique<SfxManager>());
    return static_cast<SfxManager*>(frame->GetEffects());
}

void SfxManager::Add(const Body* b, int t) {
    if (t < Sfx::TYPE_EXPLOSION || t > Sfx::TYPE_SMOKE)
        return;
    SfxManager* m = AllocSfxInFrame(b->GetFrame());
    if (!m)
        return;
    // The draws give z, y and x, in this order.
    const double rz = Cv::rng.NextUnit();
    const double ry = Cv::rng.NextUnit();
    const double rx = Cv::rng.NextUnit();
    // Each component lies from -100 up to 100: a draw of 0.5 adds nothing, a draw of 0.75 adds 50.
    const vector3d spread((rx - 0.5) * 200.0, (ry - 0.5) * 200.0, (rz - 0.5) * 200.0);
    m->m_queues[t].emplace_back(b->GetPosition(), b->GetVelocity() + spread, 200.0f, t);
}

void SfxManager::AddExplosion(Body* b) {
    if (!b)
        return;
    SfxManager* m = AllocSfxInFrame(b->GetFrame());
    if (!m)
        return;
    float speed = 200.0f;
    if (b->IsType(OBJECT_SHIP)) {
        // The mesh pointer can be null, and the default speed then stands. A radius of 25 gives
        // the same 200 as that default.
        const auto& mesh = static_cast<ModelBody*>(b)->GetCollMesh();
        if (mesh)
            speed = float(mesh->GetRadius() * 8.0);
    }
    m->m_queues[Sfx::TYPE_EXPLOSION].emplace_back(b->GetPosition(), b->GetVelocity(), speed,
                                                  Sfx::TYPE_EXPLOSION);
}

void SfxManager::AddThrustSmoke(const Body* b, float speed, const vector3d& offset) {
    SfxManager* m = AllocSfxInFrame(b->GetFrame());
    if (!m)
        return;
    // The velocity is zero, not the body's, so the puff does not inherit the motion of what
    // emitted it.
    m->m_queues[Sfx::TYPE_SMOKE].emplace_back(b->GetPosition() + offset, vector3d(0.0), speed,
                                              Sfx::TYPE_SMOKE);
}

void SfxManager::TimeStepAll(float step, FrameId f) {
    Frame* frame = Frame::GetFrame(f);
    if (!frame)
        return;
    if (auto* m = static_cast<SfxManager*>(frame->GetEffects())) {
        for (int t = Sfx::TYPE_EXPLOSION; t <= Sfx::TYPE_SMOKE; t++)
            for (Sfx& e : m->m_queues[t])
                e.TimeStep(step);
        // TimeStep only changes the type of an expired effect, which still sits in its old queue,
        // so a second pass takes it out.
        for (int t = Sfx::TYPE_EXPLOSION; t <= Sfx::TYPE_SMOKE; t++)
            std::erase_if(m->m_queues[t], [](const Sfx& e) { return e.type == Sfx::TYPE_DEAD; });
    }
    // Copied: stepping never adds frames, but the list belongs to the frame.
    const std::vector<FrameId> children = frame->GetChildren();
    for (FrameId c : children)
        TimeStepAll(step, c);
}

void SfxManager::ToJson(Json& frameObject) const {
    Json array = Json::array();
    for (int t = Sfx::TYPE_EXPLOSION; t <= Sfx::TYPE_SMOKE; t++) {
        for (const Sfx& e : m_queues[t]) {
            if (e.type == Sfx::TYPE_DEAD)
                continue;
            Json element = Json::object();
            e.SaveToJson(element);
            array.push_back(std::move(element));
        }
    }
    frameObject["sfx_array"] = std::move(array);
}

std::unique_ptr<FrameEffects> SfxManager::FromJson(const Json& frameObject, Frame*) {
    const Json& array = frameObject.at("sfx_array");
    if (!array.is_array())
        throw SavedGameCorruptException();
    if (array.empty())
        return nullptr;
    auto m = std::make_unique<SfxManager>();
    for (const Json& element : array) {
        Sfx e(element);
        // The type can index the array directly because the Sfx constructor has already thrown for
        // anything outside 1 to 3.
        m->m_queues[e.type].push_back(e);
    }
    return m;
}
