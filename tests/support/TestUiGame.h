#pragma once

#include "ui/UiGame.h"

// The scripts' UI without a game: no functions or modules of the game's.
class TestUiGame final : public CvGui::UiGame {
public:
    std::vector<const luaL_Reg*> FunctionFamilies() const override { return {}; }
    void RegisterModules(lua_State*) const override {}
};
