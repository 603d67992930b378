#pragma once

#include <deque>
#include <memory>

#include "world/Frame.h"
#include "world/Sfx.h"

class Body;

// The visual effects of one reference frame, one queue per type (index 0 is
// never used). Owned by its frame (Frame::SetEffects), made on first use and
// kept until the frame goes. Main thread only.
class SfxManager : public FrameEffects {
public:
    // The frame's manager, created empty when it has none; null for a frame
    // that does not exist.
    static SfxManager* AllocSfxInFrame(FrameId f);

    // A new effect of type t (1 to 3) at b's position, moving with b plus a
    // random spread (three draws of Cv::rng). Nothing for a body outside any
    // frame.
    static void Add(const Body* b, int t);
    // An explosion sized to b: 8 x its collision mesh radius for a ship, else
    // 200 m. Nothing for a null body or one outside any frame.
    static void AddExplosion(Body* b);
    // Missile exhaust: smoke at b's position + offset, growing `speed` metres
    // per second of age.
    static void AddThrustSmoke(const Body* b, float speed, const vector3d& offset);

    // Steps the effects of f and of all frames below it.
    static void TimeStepAll(float step, FrameId f);
    // Draws the effects of f and its children as point sprites, one draw per
    // type and frame; needs the materials of Sfx::Init.
    static void RenderAll(Graphics::Renderer* r, FrameId f, FrameId camFrame);

    // Frame saving: writes "sfx_array"; the reader installed with the frame
    // loader restores it (null for an empty array).
    void ToJson(nlohmann::json& frameObject) const override;
    static std::unique_ptr<FrameEffects> FromJson(const nlohmann::json& frameObject, Frame* f);

    const std::deque<Sfx>& Queue(int type) const { return m_queues[type]; }
    std::deque<Sfx>& Queue(int type) { return m_queues[type]; }

private:
    std::deque<Sfx> m_queues[4];
};
