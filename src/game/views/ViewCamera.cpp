/*
 * Builds a view's camera and its context from the renderer's window size and depth range and the
 * configured field of view.
 */
#include "game/views/ViewCamera.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "game/views/Camera.h"
#include "game/views/CameraContext.h"
#include "graphics/Graphics.h"

float ViewFieldOfView() {
    return Cv::config ? Cv::config->Float("", "FOVVertical", 0.0f) : 0.0f;
}

ViewCamera MakeViewCamera() {
    float nearZ = 1, farZ = 1e6f;
    Graphics::Renderer* r = Cv::renderer;
    if (r)
        r->GetNearFarRange(nearZ, farZ);
    ViewCamera out;
    out.context.Reset(new CameraContext(r ? float(r->GetWindowWidth()) : 1.0f,
                                        r ? float(r->GetWindowHeight()) : 1.0f, ViewFieldOfView(), nearZ,
                                        farZ));
    // Without a renderer the context gets a 1 by 1 size and the camera stays null.
    if (r)
        out.camera = std::make_unique<Camera>(out.context, r);
    return out;
}
