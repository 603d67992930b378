#pragma once

// The first lifecycle: loads the game's data in named steps, one step per
// frame, drawing the scripts' loading screen between them.

#include "app/Application.h"
#include "core/JobSet.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CvGui {
class Instance;
}

class StartupScreen : public Application::Lifecycle {
public:
    StartupScreen() : Lifecycle(true) {}
    ~StartupScreen() override;

    void AddStep(const std::string& name, std::function<void()> step);
    // Where start-up code queues its long background loads; the screen stays
    // until they are all finished.
    JobSet* GetLoaderJobs() { return m_loaderJobs.get(); }

    size_t GetStepCount() const { return m_steps.size(); }
    unsigned GetStepIndex() const { return m_stepIndex; }

protected:
    void Start() override;
    void Update(float deltaTime) override;
    void End() override;

private:
    using Clock = std::chrono::steady_clock;
    struct Step {
        std::function<void()> run;
        std::string name;
    };

    void AddStandardSteps();
    // The UI instance, once the application has a window.
    CvGui::Instance* Gui() const;
    void FinishStep(float percent);
    float Progress() const { return m_steps.empty() ? 1.0f : float(m_stepIndex) / float(m_steps.size()); }

    std::unique_ptr<JobSet> m_loaderJobs;
    std::vector<Step> m_steps;
    unsigned m_stepIndex = 0;
    Clock::time_point m_loadStart;
    Clock::time_point m_stepStart;
};
