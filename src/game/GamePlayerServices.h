#pragma once

#include "ship/PlayerGame.h"

// The running game (Cv::game) and its views as the player's ship sees them:
// time acceleration, hyperspace, the message log, the view shown and the
// world view's cameras and lighting. Without a game or a world view each
// answer is the one a ship flying with no view would get.
class GamePlayerServices final : public PlayerGame {
public:
    void RequestTimeAccel(int index, bool force) override;
    void WantHyperspace() override;
    void GameLog(const std::string& text) override;
    View CurrentView() const override;
    bool IsExteriorView() const override;
    bool IsRearViewActive() const override;
    void InternalCameraRots(double& rotX, double& rotY) const override;
    void ShipCamera(vector3d& offset, matrix3x3d& orient) const override;
    matrix3x3d CameraOrient() const override;
    void PrepareLighting(const Camera* camera, const Body* body) const override;
    void RestoreLighting(const Camera* camera) const override;
};
