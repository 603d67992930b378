#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Graphics {
class Renderer;
}

// One screen of a running game (world view, sector and system maps, death
// view, object viewer, and the script-drawn "StationView" and "InfoView").
// The Game owns all of them (Game::Views); exactly one is current
// (Cv::currentView, switched only by Cv::SetView). Each frame the game loop
// calls Update, Draw3D and, while the UI is drawn, DrawCvGui. Main thread.
class View {
public:
    explicit View(const std::string& name) : m_name(name) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void Draw() {}
    virtual void Draw3D() {}
    virtual void Update() {}
    // Runs the UI handler named after the view.
    virtual void DrawCvGui();
    virtual void SaveToJson(nlohmann::json&) {}
    virtual void OnSwitchTo() {}
    virtual void OnSwitchFrom() {}

    void Attach() { OnSwitchTo(); }
    void Detach() { OnSwitchFrom(); }

    const std::string& GetName() const { return m_name; }
    Graphics::Renderer* GetRenderer() const { return m_renderer; }
    void SetRenderer(Graphics::Renderer* renderer) { m_renderer = renderer; }

    // Runs the UI handler of that name with the frame time
    // (GameFrontEnd::RunUiHandler).
    static void RunHandler(const std::string& name);

protected:
    Graphics::Renderer* m_renderer = nullptr;

private:
    std::string m_name;
};

namespace Cv {
// The view shown; null without a game.
extern View* currentView;
// Detaches the old view, makes `view` current, attaches it and queues
// "onViewChanged" (new name, old name; "" for none).
void SetView(View* view);
} // namespace Cv
