#pragma once

#include "core/Vector3.h"

class Body;

// Where a body sounds from, as the listener hears it.
namespace BodySound {

// The body's offset from the listener, in the listener's own axes (x to its
// right), as the sound library pans it.
vector3d OffsetFromListener(const Body& listener, const Body& body);
// The stereo gains of a sound at the body heard by the game's listener;
// silence when nobody listens.
void StereoFromBody(const Body& body, float volume, float* left, float* right);

} // namespace BodySound
