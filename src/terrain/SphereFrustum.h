#pragma once

#include "core/Matrix4x4.h"
#include "terrain/GeoPatchOwner.h"

// The four side planes (normal, offset; normalised) of projection x view in
// the view's model space, for culling sphere pieces; near and far are left
// open, whatever the depth convention, as planes that pass everything.
PatchFrustum SphereFrustum(const matrix4x4f& projectionTimesView);
