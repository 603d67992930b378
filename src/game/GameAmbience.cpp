/*
 * Gathers what the ambient sounds depend on into one plain record and passes it to AmbientSounds.
 * Situation reads the player, the Space and the chain of frames around the ship, and Update hands
 * over the result. Nothing is kept here between calls, so each call describes the game as it
 * stands.
 */
#include "game/GameAmbience.h"

#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/GameFrontEnd.h"
#include "ship/Player.h"
#include "sound/AmbientSounds.h"
#include "sound/Sound.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/TerrainBody.h"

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
    // Giant stars, black holes, solid planets and starports all end here: STAR_M_GIANT is Other,
    // not StarM.
    default:
        return BodyKind::Other;
    }
}

} // namespace

namespace GameAmbience {

AmbientSounds::AmbientSituation Situation(const Game& game) {
    // The game must have a player and a Space, as both are used without a null test.
    const Ship* player = game.GetPlayer();
    AmbientSounds::AmbientSituation s;
    // The state crosses over by number, so the two FlightState enums must number their states
    // alike.
    s.flightState = AmbientSounds::FlightState(int(player->GetFlightState()));
    s.effectsVolume = Sound::GetSfxVolume();
    // Every camera but the internal one (0) looks at the ship from outside.
    s.exteriorView = GameFrontEnd::Get().WorldCamType() != 0;
    s.inHyperspace = game.IsHyperspace();
    if (const StarSystem* system = game.GetSpace()->GetStarSystem())
        s.systemSeed = system->GetSeed();
    if (const Body* station = player->GetDockedWith(); station && station->GetSystemBody())
        s.stationSeed = station->GetSystemBody()->seed;

    const Frame* frame = Frame::GetFrame(player->GetFrame());
    s.hasFrame = frame != nullptr;
    // Without a frame the fields below keep their initial values.
    if (!frame)
        return s;
    s.frameRotating = frame->IsRotFrame();
    // Planets, moons and gas giants alike: the world's planet bodies.
    const Body* planet = frame->GetBody();
    s.frameBodyIsPlanet = planet && planet->IsType(OBJECT_PLANET);
    const SystemBody* body = frame->GetSystemBody();
    if (player->GetFlightState() == Ship::FlightState::LANDED && body)
        s.surface = AmbientSounds::SurfaceBody{body->seed, body->life, body->atmosDensity};
    s.speed = player->GetVelocity().Length();
    if (s.frameRotating && s.frameBodyIsPlanet) {
        double pressure = 0.0;
        // The check for OBJECT_PLANET above is what permits this cast, and it rules out a null
        // planet too. The pressure is required by the call but not used.
        static_cast<const TerrainBody*>(planet)->GetAtmosphericState(player->GetPosition().Length(), pressure,
                                                                     s.atmosphereDensity);
    }
    // Walks outwards from the ship's frame, so the nearest body comes first. A planet's frame
    // inside a star's frame inside a root without a body gives planet, star, nullopt; the walk
    // ends at the first frame without a body.
    for (const Frame* f = frame; f; f = Frame::GetFrame(f->GetParent())) {
        const SystemBody* sbody = f->GetSystemBody();
        if (!sbody) {
            s.frameBodies.push_back(std::nullopt);
            break;
        }
        s.frameBodies.push_back(AmbientSounds::FrameBody{KindOf(*sbody), sbody->mass});
    }
    return s;
}

void Update(const Game& game) {
    AmbientSounds::Update(Situation(game));
}

} // namespace GameAmbience
