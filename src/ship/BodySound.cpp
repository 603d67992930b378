/*
 * Turns a body's place relative to the listener into left and right gains.
 */
#include "ship/BodySound.h"

#include "ship/ShipGame.h"
#include "sound/Sound.h"
#include "world/Body.h"

namespace BodySound {

vector3d OffsetFromListener(const Body& listener, const Body& body) {
    // With the vector on the left, the offset is projected on the matrix's columns, which are the
    // listener's axes.
    return body.GetPositionRelTo(&listener) * listener.GetOrient();
}

void StereoFromBody(const Body& body, float volume, float* left, float* right) {
    const Body* listener = ShipGame::Get().Listener();
    if (!listener) {
        *left = *right = 0.0f;
        return;
    }
    Sound::StereoFromOffset(OffsetFromListener(*listener, body), volume, left, right);
}

} // namespace BodySound
