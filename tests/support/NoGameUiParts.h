#pragma once

#include "ui/GameParts.h"

// The scripts' UI without a game: no functions or modules of the game's.
class NoGameUiParts final : public CvGui::GameParts {
public:
    std::vector<const luaL_Reg*> FunctionFamilies() const override { return {}; }
    void RegisterModules(lua_State*) const override {}
};
