/*
 * Gathers the player's situation into one value and hands it to AmbientSounds::Update, which is
 * passed no game objects. Flight state, volume and seeds come first, then what the player's frame
 * and its parents tell. A field whose source is absent keeps its initial value. The game must have
 * a player and a space by now.
 */
#include "main/GameAmbience.h"

#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "ship/Player.h"
#include "sound/AmbientSounds.h"
#include "sound/Sound.h"
#include "world/Frame.h"
#include "world/Space.h"

namespace {

using AmbientSounds::BodyKind;

BodyKind KindOf(const SystemBody& body) {
    switch (body.type) {
    case SystemBodyType::BROWN_DWARF:
        return BodyKind::BrownDwarf;
    case SystemBodyType::WHITE_DWARF:
        return BodyKind::WhiteDwarf;
    case SystemBodyType::STAR_M:
        return BodyKind::StarM;
    case SystemBodyType::STAR_K:
        return BodyKind::StarK;
    case SystemBodyType::STAR_G:
        return BodyKind::StarG;
    case SystemBodyType::STAR_F:
        return BodyKind::StarF;
    case SystemBodyType::STAR_A:
        return BodyKind::StarA;
    case SystemBodyType::STAR_B:
        return BodyKind::StarB;
    case SystemBodyType::STAR_O:
        return BodyKind::StarO;
    case SystemBodyType::PLANET_GAS_GIANT:
        return BodyKind::GasGiant;
    // Types without a case above share one kind, so their frames are still listed with their mass.
    default:
        return BodyKind::Other;
    }
}

} // namespace

namespace GameAmbience {

void Update(const Game& game) {
    const Ship* player = game.GetPlayer();
    AmbientSounds::AmbientSituation s;
    // Cast by number: the two enums must agree in their values, or one state is taken for another.
    s.flightState = AmbientSounds::FlightState(int(player->GetFlightState()));
    s.effectsVolume = Sound::GetSfxVolume();
    s.inHyperspace = game.IsHyperspace();
    if (const StarSystem* system = game.GetSpace()->GetStarSystem())
        s.systemSeed = system->GetSeed();
    if (const Body* station = player->GetDockedWith(); station && station->GetSystemBody())
        s.stationSeed = station->GetSystemBody()->seed;

    const Frame* frame = Frame::GetFrame(player->GetFrame());
    s.hasFrame = frame != nullptr;
    if (frame) {
        s.frameRotating = frame->IsRotFrame();
        const SystemBody* body = frame->GetSystemBody();
        s.frameBodyIsPlanet = body && body->GetSuperType() == SUPERTYPE_ROCKY_PLANET;
        if (player->GetFlightState() == Ship::FlightState::LANDED && body)
            s.surface = AmbientSounds::SurfaceBody{body->seed, body->life, body->atmosDensity};
        s.speed = player->GetVelocity().Length();
        // Innermost frame first, then up through the parents. The first frame without a body adds
        // an empty entry and ends the walk: a planet's frame under a bodiless parent gives two
        // entries, the planet and the empty one.
        for (const Frame* f = frame; f; f = Frame::GetFrame(f->GetParent())) {
            const SystemBody* sbody = f->GetSystemBody();
            if (!sbody) {
                s.frameBodies.push_back(std::nullopt);
                break;
            }
            s.frameBodies.push_back(AmbientSounds::FrameBody{KindOf(*sbody), sbody->mass});
        }
    }
    AmbientSounds::Update(s);
}

} // namespace GameAmbience
