#pragma once

#include "core/Color.h"
#include "core/Job.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "galaxy/Galaxy.h"
#include "graphics/Drawables.h"
#include "graphics/Material.h"
#include "graphics/Texture.h"
#include "graphics/VertexBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Random;
class Space;
class SystemPath;
class TaskGraph;

// The space behind every 3-D scene: a skybox, the Milky Way band and a field
// of star points. One Container per Space (Background::ForSpace) and one per
// cutscene; made, filled and drawn on the main thread only (filling the
// starfield runs tasks on the task graph and waits for them, or leaves the
// work to a job and takes its stars on the main thread).
namespace Background {

// The faint noisy band of the galaxy's disc around the viewer.
class MilkyWay {
public:
    explicit MilkyWay(Graphics::Renderer* renderer);
    void Draw();
    Graphics::Material* GetMaterial() const { return m_material.Get(); }
    uint32_t GetVertexCount() const { return m_vertexCount; }

private:
    Graphics::Renderer* m_renderer;
    RefCountedPtr<Graphics::Material> m_material;
    RefCountedPtr<Graphics::MeshObject> m_mesh;
    uint32_t m_vertexCount = 0;
};

// A large cube textured with a cube map chosen per star system.
class UniverseBox {
public:
    explicit UniverseBox(Graphics::Renderer* renderer) : m_renderer(renderer) {}
    // Loads the shared default cube map once, builds the box and counts the
    // skybox files.
    void Init();
    // Picks "textures/skybox/ub<i>.dds", i = rand's next output mod the
    // count, or the default when there are none.
    void LoadCubeMap(Random& rand);
    // Files "ub0.dds", "ub1.dds" ... in "textures/skybox", counted without
    // gaps: a missing ub<k>.dds ends the count.
    static int CountSkyboxFiles();
    // The name LoadCubeMap uses for a draw of `r` among `count` files.
    static std::string ChooseFile(uint32_t r, int count);
    // Releases the shared default cube map (at exit).
    static void ReleaseDefault();

    void Draw();
    bool HasTexture() const { return bool(m_texture); }
    const std::string& GetTextureName() const { return m_textureName; }
    Graphics::Material* GetMaterial() const { return m_material.Get(); }

private:
    Graphics::Renderer* m_renderer;
    RefCountedPtr<Graphics::Material> m_material;
    RefCountedPtr<Graphics::MeshObject> m_mesh;
    RefCountedPtr<Graphics::Texture> m_texture;
    std::string m_textureName;
    int m_numFiles = 0;
};

// One sampling task's stars.
struct StarSample {
    std::vector<vector3f> positions;
    std::vector<Color4ub> colours;
    std::vector<float> sizes;
};

// Everything one fill makes before the renderer gets it: the star points,
// the hyperspace stars and how they came about.
struct StarSet {
    std::vector<vector3f> positions;
    std::vector<Color4ub> colours;
    std::vector<float> sizes;
    std::unique_ptr<vector3f[]> hyperPositions;
    std::unique_ptr<Color4ub[]> hyperColours;
    uint32_t picked = 0;
    int samplingTasks = 0;
};

// The star points: the galaxy's real systems around the current one, topped
// up with random stars, and the streaks shown in hyperspace.
class Starfield {
public:
    static constexpr int kHyperspaceStars = 8000;
    static constexpr int kMaxStars = 500000;

    explicit Starfield(Graphics::Renderer* renderer) : m_renderer(renderer) {}
    ~Starfield();
    void Init();
    // Rebuilds every star from the setting AmountOfBackgroundStars; path
    // and galaxy are null in hyperspace. Drops the galaxy reference. A
    // background fill still running is given up.
    void Fill(Random& rand, const SystemPath* path, RefCountedPtr<Galaxy> galaxy);
    // The same stars as Fill with a copy of rand (the caller's generator
    // does not move on), made by a job on the task graph's job queue and
    // handed to the renderer on the main thread once they are done; until
    // then the stars shown before stay (none, in a new starfield).
    // Destroying the starfield gives the job up. Without a task graph it
    // fills at once.
    void FillInBackground(const Random& rand, const SystemPath* path, RefCountedPtr<Galaxy> galaxy);
    // Whether a background fill has yet to hand its stars over.
    bool IsFilling() const { return m_filling.HasJob(); }
    void Draw();
    // Draws the hyperspace streaks' material once where nothing shows
    // (Graphics::PrimeMaterial): the first frame in hyperspace does not have
    // the graphics driver build its code. Main thread, into the render
    // target the world is drawn into; nothing before Init.
    void PrimeStreaks();

    // The task graph that samples stars and runs background fills; none
    // runs them on the caller.
    static void SetTaskGraph(TaskGraph* graph);
    // How many stars Fill makes for an amount 0..1.
    static int64_t StarCount(float amount);

    uint32_t GetStarCount() const { return m_starCount; }
    uint32_t GetPickedCount() const { return m_picked; }
    int GetSamplingTasks() const { return m_tasks; }
    const Graphics::Drawables::Points& GetPoints() const { return *m_points; }
    Graphics::Material* GetMaterial() const { return m_material.Get(); }
    float rMin = 0.6f, rMax = 1.0f, gMin = 0.6f, gMax = 1.0f, bMin = 0.6f, bMax = 1.0f;

private:
    class FillJob;
    // The stars' sprite vertices: on the worker of a background fill.
    static Graphics::VertexArray SpritesOf(StarSet& stars);
    // Hands the stars to the points, which upload them at once, making the
    // streak mesh the first time (main thread).
    void TakeStars(StarSet&& stars, Graphics::VertexArray&& sprites);

    Graphics::Renderer* m_renderer;
    RefCountedPtr<Graphics::Material> m_material;
    RefCountedPtr<Graphics::Material> m_hyperMaterial;
    std::unique_ptr<Graphics::Drawables::Points> m_points;
    std::unique_ptr<vector3f[]> m_hyperPositions;
    std::unique_ptr<Color4ub[]> m_hyperColours;
    RefCountedPtr<Graphics::MeshObject> m_streaks;
    uint32_t m_starCount = 0;
    uint32_t m_picked = 0;
    int m_tasks = 0;
    Job::Handle m_filling;
};

// Owns the three pieces and draws them under its draw flags.
class Container {
public:
    enum DrawFlags { DRAW_STARS = 1, DRAW_MILKY = 2, DRAW_SKYBOX = 4 };

    // Builds all three and picks the skybox with one draw of rand (when
    // skybox files exist); the owner then fills the starfield.
    Container(Graphics::Renderer* renderer, Random& rand);
    ~Container();

    // Draws under the transform (rotation only: the background is at infinity).
    void Draw(const matrix4x4d& transform);
    // Clamps to [0, 1] and tints the three materials.
    void SetIntensity(float intensity);
    void SetDrawFlags(int flags) { m_drawFlags = flags; }
    int GetDrawFlags() const { return m_drawFlags; }

    MilkyWay& GetMilkyWay() { return m_milkyWay; }
    Starfield& GetStarfield() { return m_starfield; }
    UniverseBox& GetUniverseBox() { return m_universeBox; }
    // While this container's stars fill in the background, the stars of the
    // one it replaces are drawn in their place; then that one is deleted.
    void ShowStarsOfWhileFilling(std::unique_ptr<Container> replaced);

private:
    // The starfield drawn now: the replaced container's while this one's
    // fill is out.
    Starfield& ShownStars();

    Graphics::Renderer* m_renderer;
    MilkyWay m_milkyWay;
    Starfield m_starfield;
    UniverseBox m_universeBox;
    int m_drawFlags = DRAW_STARS | DRAW_SKYBOX;
    std::unique_ptr<Container> m_replaced;
};

// The draw flags of the running game's background for the flags the game
// asks for: a star system's sky (the skybox shown) also has the Milky Way band;
// the stars alone of hyperspace stay as they are.
int InPlayDrawFlags(int gameFlags);

// The background of the running game's Space, made by RefreshForSpace, with
// the in-play draw flags of a star system's sky; null for another Space or
// none.
Container* ForSpace(const Space* space);
// A new container for the Space (none without a renderer), replacing the one
// of the previous Space, its stars filled at once or in the background; the
// game's answer to WorldGame::RefreshBackground. A sky rebuilt for the same
// Space (after a save or a load, or a changed star setting) keeps showing
// its old stars until the new ones are filled.
void RefreshForSpace(Space* space, Random& rand, const SystemPath* path, bool inBackground);
// Deletes the kept container (game end, shutdown).
void ReleaseSpaceBackground();

// Luminosity (solar units) and colour of each star kind, by body type.
float StarLuminosity(int bodyType);
Color4ub StarColour(int bodyType);

} // namespace Background
