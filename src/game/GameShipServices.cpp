/*
 * Answers the ships' calls from the running game. Without a game there is no listener, so a sound
 * is dropped, while a cloud can still be made.
 */
#include "game/GameShipServices.h"

#include "game/Game.h"
#include "ship/BodySound.h"
#include "ship/Player.h"
#include "sound/Sound.h"
#include "world/HyperspaceCloud.h"

const Body* GameShipServices::Listener() const {
    return Cv::game ? Cv::game->GetPlayer() : nullptr;
}

void GameShipServices::PlaySfxFromBody(const char* name, const Body* body, float volume) {
    const Body* listener = Listener();
    if (!listener || !body)
        return;
    Sound::PlaySfxAtOffset(BodySound::OffsetFromListener(*listener, *body), name, volume);
}

// Nothing here keeps the new cloud: holding it falls to the caller.
Body* GameShipServices::MakeDepartureCloud(Ship* ship, double birth, double due) {
    return new HyperspaceCloud(ship, birth, due, false);
}
