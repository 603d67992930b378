#pragma once

#include <string>
#include <vector>

#include "ship/PlayerGame.h"

// The game as player-ship tests play it: the world view shown with an
// internal camera looking ahead, the log lines, hyperspace wishes and time
// accelerations asked for recorded. Registered for its lifetime.
class TestPlayerGame final : public PlayerGame {
public:
    TestPlayerGame() { PlayerGame::Register(this); }
    ~TestPlayerGame() override { PlayerGame::Register(nullptr); }
    TestPlayerGame(const TestPlayerGame&) = delete;
    TestPlayerGame& operator=(const TestPlayerGame&) = delete;

    void RequestTimeAccel(int index, bool) override { timeAccels.push_back(index); }
    void WantHyperspace() override { ++hyperspaceWishes; }
    void GameLog(const std::string& text) override { log.push_back(text); }
    View CurrentView() const override { return view; }
    bool IsExteriorView() const override { return exteriorView; }
    bool IsRearViewActive() const override { return false; }
    void InternalCameraRots(double& rotX, double& rotY) const override { rotX = rotY = 0; }
    void ShipCamera(vector3d& offset, matrix3x3d& orient) const override {
        offset = vector3d(0.0);
        orient = matrix3x3d::Identity;
    }
    matrix3x3d CameraOrient() const override { return matrix3x3d::Identity; }
    void PrepareLighting(const Camera*, const Body*) const override {}
    void RestoreLighting(const Camera*) const override {}

    View view = View::World;
    bool exteriorView = false;
    std::vector<std::string> log;
    std::vector<int> timeAccels;
    int hyperspaceWishes = 0;
};
