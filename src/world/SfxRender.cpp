// Drawing of the visual effects: one point-sprite draw per type and frame.

#include <algorithm>
#include <cfloat>

#include "graphics/Renderer.h"
#include "graphics/VertexArray.h"
#include "world/SfxManager.h"

// Draws one frame's effects and then recurses into its children, always towards the same camera
// frame. Positions are transformed on the CPU, which is why the renderer gets an identity
// transform. The normal attribute carries no direction: x and y hold the atlas cell and z the
// sprite size in pixels. Explosions take their size from speed, damage from a fixed 20, and smoke
// from speed times age, held between 0.1 and 50 pixels.
void SfxManager::RenderAll(Graphics::Renderer* r, FrameId f, FrameId camFrame) {
    Frame* frame = Frame::GetFrame(f);
    if (!frame)
        return;
    if (auto* m = static_cast<SfxManager*>(frame->GetEffects())) {
        matrix4x4d t;
        Frame::GetFrameTransform(f, camFrame, t);
        Graphics::Material* const materials[4] = {nullptr, Sfx::s_explosionMaterial, Sfx::s_damageMaterial,
                                                  Sfx::s_smokeMaterial};
        for (int type = Sfx::TYPE_EXPLOSION; type <= Sfx::TYPE_SMOKE; type++) {
            const std::deque<Sfx>& queue = m->m_queues[type];
            if (queue.empty() || !materials[type])
                continue;
            Graphics::VertexArray va(Graphics::POSITION | Graphics::NORMAL, int(queue.size()));
            for (const Sfx& e : queue) {
                const vector3f p(t * e.pos);
                float u, w;
                e.AtlasCell(u, w);
                float size;
                if (type == Sfx::TYPE_EXPLOSION)
                    size = Sfx::GetSizeInPixels(p, e.speed);
                else if (type == Sfx::TYPE_DAMAGE)
                    size = Sfx::GetSizeInPixels(p, 20.0f);
                else
                    size = std::clamp(Sfx::GetSizeInPixels(p, e.speed * e.age), 0.1f, 50.0f);
                // Lifts explosion and damage sprites to the 0.1 pixel floor that smoke already
                // has; the upper bound only cuts off infinity.
                size = std::clamp(size, 0.1f, FLT_MAX);
                va.Add(p, vector3f(u, w, size));
            }
            r->SetTransform(matrix4x4f::Identity);
            r->DrawBuffer(&va, materials[type]);
        }
    }
    const std::vector<FrameId> children = frame->GetChildren();
    for (FrameId c : children)
        RenderAll(r, c, camFrame);
}
