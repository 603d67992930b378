#pragma once

#include "core/RefCounted.h"

#include <memory>

class Camera;
class CameraContext;

// The eye of a view that fills the window: the window's size, the views'
// field of view and the renderer's depth range. Without a renderer a 1x1
// picture seen from 1 to 1e6 m, and no camera to draw with.
struct ViewCamera {
    RefCountedPtr<CameraContext> context;
    std::unique_ptr<Camera> camera;
};
ViewCamera MakeViewCamera();

// The views' setting "FOVVertical" (degrees; 0 when unset).
float ViewFieldOfView();
