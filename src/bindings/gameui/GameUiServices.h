#pragma once

#include "ui/UiGame.h"

// The game's parts of the scripts' UI: the HUD's projections of the bodies,
// the player's mouse steering and sound effects, and the model spinner.
namespace CvGui {

namespace GameUi {

extern const luaL_Reg hudFunctions[];
extern const luaL_Reg playerFunctions[];
// The class "CvGui.Modules.ModelSpinner".
void RegisterModelSpinner(lua_State* L);

} // namespace GameUi

class GameUiServices final : public UiGame {
public:
    std::vector<const luaL_Reg*> FunctionFamilies() const override;
    void RegisterModules(lua_State* L) const override;
};

} // namespace CvGui
