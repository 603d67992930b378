#include "game/views/View.h"

#include "app/CvGlobals.h"
#include "lua/LuaEvent.h"

namespace {
View::HandlerRunner& Runner() {
    static View::HandlerRunner runner;
    return runner;
}
} // namespace

void View::SetHandlerRunner(HandlerRunner runner) {
    Runner() = std::move(runner);
}

void View::RunHandler(const std::string& name) {
    if (Runner())
        Runner()(Cv::frameTime, name);
}

void View::DrawCvGui() {
    RunHandler(m_name);
}

namespace Cv {

View* currentView = nullptr;

void SetView(View* view) {
    View* old = currentView;
    if (old)
        old->Detach();
    currentView = view;
    if (view)
        view->Attach();
    LuaEvent::Queue("onViewChanged", view ? view->GetName().c_str() : "", old ? old->GetName().c_str() : "");
}

} // namespace Cv
