/*
 * Runs a view's UI handler by name and switches the current view.
 */
#include "game/views/View.h"

#include "app/CvGlobals.h"
#include "game/GameFrontEnd.h"
#include "lua/LuaEvent.h"

void View::RunHandler(const std::string& name) {
    GameFrontEnd::Get().RunUiHandler(Cv::frameTime, name);
}

void View::DrawCvGui() {
    RunHandler(m_name);
}

namespace Cv {

View* currentView = nullptr;

void SetView(View* view) {
    View* old = currentView;
    // The old view detaches while still current; the new one is already current when it attaches.
    if (old)
        old->Detach();
    currentView = view;
    if (view)
        view->Attach();
    LuaEvent::Queue("onViewChanged", view ? view->GetName().c_str() : "", old ? old->GetName().c_str() : "");
}

} // namespace Cv
