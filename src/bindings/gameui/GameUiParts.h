#pragma once

#include "ui/GameParts.h"

// The game's parts of the scripts' UI: the HUD's projections of the bodies,
// the player's mouse steering and sound effects, and the model spinner.
namespace CvGui::GameUi {

extern const luaL_Reg hudFunctions[];
extern const luaL_Reg playerFunctions[];
// The class "CvGui.Modules.ModelSpinner".
void RegisterModelSpinner(lua_State* L);

class Parts final : public GameParts {
public:
    std::vector<const luaL_Reg*> FunctionFamilies() const override;
    void RegisterModules(lua_State* L) const override;
};

} // namespace CvGui::GameUi
