/*
 * Chooses the background loops for each frame from a snapshot of the player's situation. Update
 * branches on the flight state: docked and landed fade out the other loops and start their own,
 * and the remaining states go to UpdateFlying, which handles star noise and airflow. The handles
 * live in one shared State, so a loop that already plays is left running instead of being started
 * again each frame. The name and gain functions depend on their arguments alone.
 */
#include "sound/AmbientSounds.h"

#include <algorithm>

#include "sound/Sound.h"

namespace AmbientSounds {

namespace {

const char* const stationLoops[3] = {"Large_Station_ambient", "Medium_Station_ambient",
                                     "Small_Station_ambient"};
const char* const lifeLoops[12] = {
    "Wind",
    "Thunder_1",
    "Thunder_2",
    "Thunder_3",
    "Thunder_4",
    "Storm",
    "Rain_Light",
    "River",
    "RainForestIntroducedNight",
    "RainForestIntroduced",
    "NormalForestIntroduced",
    "RainForestIndigeniusNight",
};
// The empty entries make some stormy worlds silent: seed 17 picks entry 5, "Storm", while seed 18
// picks entry 6 and gets no loop.
const char* const stormLoops[12] = {
    "Wind",  "Thunder_1", "Thunder_2", "Thunder_3", "Thunder_4", "Storm",
    nullptr, nullptr,     nullptr,     nullptr,     nullptr,     nullptr,
};
const char* const airflowLoops[4] = {"airflow01", "airflow02", "airflow03", "airflow04"};

struct Loops {
    Sound::Handle stationNoise;
    Sound::Handle starNoise;
    uint32_t starNoiseSystemSeed = 0;
    Sound::Handle planetSurfaceNoise;
    Sound::Handle airflow[4];
};

// Built on the first call and shared by Update and UpdateForCamType, with no lock, so both must
// stay on the main thread.
Loops& State() {
    static Loops loops;
    return loops;
}

// Fades a playing loop out at one gain per second; it loops on while it
// fades and stops at silence.
void FadeOut(Sound::Handle& handle) {
    if (handle.IsPlaying())
        handle.FadeOut(1.0f, Sound::OpRepeat);
}

void FadeOutAirflow() {
    for (Sound::Handle& layer : State().airflow)
        FadeOut(layer);
}

void UpdateFlying(const AmbientSituation& s, float b) {
    Loops& loops = State();
    if (loops.planetSurfaceNoise.IsPlaying()) {
        // Not landed any more: the surface loop ends this frame's update.
        if (s.frameRotating ? s.frameBodyIsPlanet : s.inHyperspace)
            loops.planetSurfaceNoise.Stop();
        return;
    }
    FadeOut(loops.stationNoise);
    if (!s.inHyperspace && s.systemSeed != loops.starNoiseSystemSeed) {
        // The old star dies away by itself; the new one may start at once.
        loops.starNoiseSystemSeed = s.systemSeed;
        loops.starNoise.FadeOut(0.1f, Sound::OpRepeat);
        // The fade has to be requested first, because after this the handle no longer refers to
        // the old voice. From a gain of 0.3 that fade lasts 3 seconds.
        loops.starNoise.SetId(0);
    }
    // The walk is made only while no star loop plays, so a loop once started is kept within the
    // system, even when another body comes nearer.
    if (!loops.starNoise.IsPlaying()) {
        if (!s.hasFrame)
            return;
        if (const char* name = StarLoopOnWalk(s.frameBodies)) {
            // Starts at zero volume and ramps up, so that a new star does not cut in abruptly.
            loops.starNoise.Play(name, 0.0f, 0.0f, Sound::OpRepeat);
            loops.starNoise.RampVolume(b * 0.3f, b * 0.3f, 0.05f, 0.05f);
        }
    }
    if (s.frameRotating && s.frameBodyIsPlanet) {
        // The gains follow speed and density every frame; layers that already play are ramped to
        // them rather than set, which avoids jumps in volume.
        const std::array<float, 4> gains = AirflowGains(s.speed, s.atmosphereDensity, b);
        for (int i = 0; i < 4; ++i) {
            Sound::Handle& layer = loops.airflow[i];
            if (layer.IsPlaying())
                layer.RampVolume(gains[i], gains[i], 1.0f, 1.0f);
            else
                layer.Play(airflowLoops[i], gains[i], gains[i], Sound::OpRepeat);
        }
    } else {
        FadeOutAirflow();
    }
}

} // namespace

const char* StationLoop(uint32_t seed) {
    return stationLoops[seed % 3];
}

const char* SurfaceLoop(const SurfaceBody& body) {
    // Life is tested first and outranks the atmosphere, so a living world takes its loop from
    // lifeLoops whatever its density. The density tests then run from thick to thin.
    if (body.life > fixed(1, 5))
        return lifeLoops[body.seed % 12];
    if (body.atmosphereDensity > fixed(1, 2))
        return stormLoops[body.seed % 12];
    if (body.atmosphereDensity > fixed(1, 10))
        return "Wind";
    return nullptr;
}

const char* StarLoop(const FrameBody& body) {
    switch (body.kind) {
    case BodyKind::BrownDwarf:
        return "Brown_Dwarf_Substellar_Object";
    case BodyKind::WhiteDwarf:
        return "White_Dwarf_Star";
    case BodyKind::StarM:
        return "M_Red_Star";
    case BodyKind::StarK:
        return "K_Star";
    case BodyKind::StarG:
        return "G_Star";
    case BodyKind::StarF:
        return "F_Star";
    case BodyKind::StarA:
        return "A_Star";
    case BodyKind::StarB:
        return "B_Hot_Blue_STAR";
    case BodyKind::StarO:
        return "Blue_Super_Giant";
    case BodyKind::GasGiant:
        // The limits are strict and tested from the largest down: a mass of 100 is
        // "Large_Gas_Giant", and exactly 400 is as well.
        if (body.massInEarths > fixed::FromInt(400))
            return "Very_Large_Gas_Giant";
        if (body.massInEarths > fixed::FromInt(80))
            return "Large_Gas_Giant";
        if (body.massInEarths > fixed::FromInt(20))
            return "Medium_Gas_Giant";
        return "Small_Gas_Giant";
    case BodyKind::Other:
        break;
    }
    return nullptr;
}

const char* StarLoopOnWalk(const std::vector<std::optional<FrameBody>>& frameBodies) {
    for (const std::optional<FrameBody>& body : frameBodies) {
        // An empty entry ends the search, even if a star follows further towards the root.
        if (!body)
            return nullptr;
        if (const char* name = StarLoop(*body))
            return name;
    }
    return nullptr;
}

std::array<float, 4> AirflowGains(double speed, double density, float b) {
    // The layers come in one after another as c grows, reaching full gain at 1, 3, 6 and 12. Speed
    // 4000 at density 1.5 gives c = 3, so the gains are 1, 1, 0.25 and 0 times b.
    const float c = float(speed * density * 0.0005);
    const auto clamp01 = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    return {clamp01(c) * b, clamp01((c - 1.0f) * 0.5f) * b, clamp01((c - 2.0f) * 0.25f) * b,
            clamp01((c - 4.0f) * 0.125f) * b};
}

void Update(const AmbientSituation& s) {
    Loops& loops = State();
    const float b = s.effectsVolume * (s.exteriorView ? 1.0f : 0.5f);
    switch (s.flightState) {
    case FlightState::Docked:
        FadeOut(loops.starNoise);
        FadeOutAirflow();
        FadeOut(loops.planetSurfaceNoise);
        // The volume is given only at the start; a later change of camera reaches the playing loop
        // through UpdateForCamType.
        if (!loops.stationNoise.IsPlaying() && s.stationSeed)
            loops.stationNoise.Play(StationLoop(*s.stationSeed), b * 0.3f, b * 0.3f, Sound::OpRepeat);
        break;
    case FlightState::Landed:
        FadeOut(loops.starNoise);
        FadeOutAirflow();
        FadeOut(loops.stationNoise);
        if (!loops.planetSurfaceNoise.IsPlaying() && s.surface)
            if (const char* name = SurfaceLoop(*s.surface))
                loops.planetSurfaceNoise.Play(name, b * 0.3f, b * 0.3f, Sound::OpRepeat);
        break;
    default:
        UpdateFlying(s, b);
        break;
    }
}

void UpdateForCamType(float effectsVolume, bool externalCamera) {
    // Effects volume 0.8 with an internal camera gives 0.8 * 0.5 * 0.3 = 0.12. The airflow layers
    // are left out because UpdateFlying sets their gains anew each frame in an atmosphere.
    const float g = effectsVolume * (externalCamera ? 1.0f : 0.5f) * 0.3f;
    Loops& loops = State();
    for (Sound::Handle* handle : {&loops.stationNoise, &loops.starNoise, &loops.planetSurfaceNoise})
        if (handle->IsPlaying())
            handle->SetVolume(g, g);
}

} // namespace AmbientSounds
