#pragma once

#include "core/Color.h"
#include "graphics/Light.h"

#include <memory>
#include <vector>

class Random;
namespace Background {
class Container;
}
namespace Graphics {
class Renderer;
}
namespace SceneGraph {
class Model;
class ModelSkin;
} // namespace SceneGraph

// A short scene drawn outside the game: the main menu's intro and the death
// screen's tombstone. Owned by the lifecycle that shows it; main thread only.
class Cutscene {
public:
    Cutscene(Graphics::Renderer* renderer, int width, int height);
    virtual ~Cutscene();
    virtual void Draw(float time) = 0;
    SceneGraph::Model* GetModel() const { return m_model; }

protected:
    Color4ub m_ambientColor;
    float m_aspectRatio;
    Graphics::Renderer* m_renderer;
    SceneGraph::Model* m_model = nullptr;
    std::vector<Graphics::Light> m_lights;
};

// The playable ships, one after another in a shuffled order, each flying in
// towards the viewer, turning for ten seconds and leaving again, in front of
// the space background. With no playable ship, only the background.
class Intro : public Cutscene {
public:
    Intro(Graphics::Renderer* renderer, int width, int height);
    ~Intro() override;
    // The clock is the application's running time, not the argument.
    void Draw(float time) override;
    void RefreshBackground(Graphics::Renderer* renderer);
    // True while the ship holds at its viewing distance.
    bool IsZooming() const { return m_model && m_dist == m_zoomEnd; }
    float GetDistance() const { return m_dist; }
    size_t GetModelCount() const { return m_models.size(); }
    // The distance of the ship shown t seconds since it came (pure).
    static float DistanceAt(float t, float far, float near);

private:
    void FillBackground();

    bool m_needModel = true;
    std::vector<SceneGraph::Model*> m_models;
    std::unique_ptr<SceneGraph::ModelSkin> m_skin;
    float m_startTime = 0;
    uint32_t m_modelIndex = 0;
    float m_zoomBegin = -10000.0f;
    float m_zoomEnd = 0;
    float m_dist = -10000.0f;
    std::unique_ptr<Background::Container> m_background;
    int m_shipViewportX;
    int m_shipViewportWidth;
    float m_shipAspectRatio;
};

// The gravestone turning and approaching after the player's death.
class Tombstone : public Cutscene {
public:
    Tombstone(Graphics::Renderer* renderer, int width, int height);
    void Draw(float time) override;
    // The stone's distance t seconds after the scene began (pure).
    static float DistanceAt(float t);
};

namespace Cv {
// The main menu's intro while the menu runs; null otherwise.
extern Intro* intro;
} // namespace Cv
