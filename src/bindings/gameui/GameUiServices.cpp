/*
 * Gives the UI the HUD and player function tables, and registers the model spinner.
 */
#include "bindings/gameui/GameUiServices.h"

namespace CvGui {

std::vector<const luaL_Reg*> GameUiServices::FunctionFamilies() const {
    return {GameUi::hudFunctions, GameUi::playerFunctions};
}

void GameUiServices::RegisterModules(lua_State* L) const {
    GameUi::RegisterModelSpinner(L);
}

} // namespace CvGui
