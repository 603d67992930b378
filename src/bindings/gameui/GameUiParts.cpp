/*
 * Supplies the UI with the HUD and player function tables and registers the spinner.
 */
#include "bindings/gameui/GameUiParts.h"

namespace CvGui::GameUi {

std::vector<const luaL_Reg*> Parts::FunctionFamilies() const {
    return {hudFunctions, playerFunctions};
}

void Parts::RegisterModules(lua_State* L) const {
    RegisterModelSpinner(L);
}

} // namespace CvGui::GameUi
