#pragma once

// LuaShipTest in the home system's Space with its starports: the station
// types loaded (and forgotten again after the test), the script class
// "SpaceStation", and ships placed beside a station.

#include "LuaShipTest.h"

#include "bindings/LuaSpaceStation.h"
#include "ship/SpaceStation.h"

class LuaStationTest : public LuaShipTest {
protected:
    void SetUp() override {
        bindings.classes.push_back(LuaSpaceStation::Register);
        LuaShipTest::SetUp();
        // Stations need their types, which need the model cache: a Space of
        // the home system again, now with its starports.
        m_space.reset();
        SpaceStation::Init();
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
    }
    void TearDown() override {
        LuaShipTest::TearDown();
        SpaceStationType::stationTypes.clear();
        SpaceStationType::surfaceTypes.clear();
        SpaceStationType::orbitalTypes.clear();
        SpaceStationType::loaded = false;
    }
    // A ship beside the station, moving with it.
    Ship* AddNear(const char* type, const Body* station, const vector3d& offset) {
        Ship* ship = Add(type);
        ship->SetFrame(station->GetFrame());
        ship->SetPosition(station->GetPosition() + offset);
        ship->SetVelocity(station->GetVelocityRelTo(station->GetFrame()));
        return ship;
    }
};
