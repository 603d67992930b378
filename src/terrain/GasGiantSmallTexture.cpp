/*
 * Samples a terrain's colour over six cube faces into one flat array. The rows of all faces are
 * numbered through, so a task needs only a range of rows and works out face and direction itself.
 * Tasks write separate rows and share the terrain read-only, so they need no lock. With no graph
 * set, one task object covers every row on the caller.
 */
#include "terrain/GasGiantSmallTexture.h"

#include "core/TaskGraph.h"
#include "terrain/GasGiantJobs.h"
#include "terrain/PatchGeometry.h"
#include "terrain/Terrain.h"

#include <cstring>

namespace GasGiantSmallTexture {

namespace {

TaskGraph* s_smallTextureGraph = nullptr;

// Rows first..last - 1 of the six faces' 6 n rows.
class SampleRowsTask : public Task {
public:
    SampleRowsTask(const Terrain& terrain, int n, uint32_t* texels, TaskRange rows)
        : Task(rows), m_terrain(terrain), m_n(n), m_texels(texels) {}

    void OnExecute(TaskRange rows) override {
        const int n = m_n;
        for (uint32_t row = rows.first; row < rows.last; ++row) {
            // With n = 32, row 70 is face 2 (70 / 32), row 6 (70 % 32).
            const vector3d* corners = GasGiantJobs::GetFaceCorners(int(row) / n);
            const int y = int(row) % n;
            uint32_t* out = m_texels + size_t(row) * n;
            for (int x = 0; x < n; ++x) {
                // Dividing by n - 1 puts the first and last texels on the face's edges; n must be
                // at least 2.
                const vector3d d = PatchDirection(corners, double(x) / (n - 1), double(y) / (n - 1));
                const Color3ub c = ColourBytes(m_terrain.GetColor(d, 0.0, d));
                const uint8_t bytes[4] = {c.r, c.g, c.b, 255};
                std::memcpy(&out[x], bytes, 4);
            }
        }
    }

private:
    const Terrain& m_terrain;
    const int m_n;
    uint32_t* const m_texels;
};

} // namespace

void SetTaskGraph(TaskGraph* graph) {
    s_smallTextureGraph = graph;
}

std::vector<uint32_t> Sample(const Terrain& terrain, int n) {
    std::vector<uint32_t> texels(size_t(n) * n * 6);
    const uint32_t rows = uint32_t(n) * 6;
    if (!s_smallTextureGraph) {
        SampleRowsTask(terrain, n, texels.data(), {0, rows}).OnExecute({0, rows});
        return texels;
    }
    // A few rows a task: enough tasks for every worker, each worth queueing.
    constexpr uint32_t kRowsPerTask = 4;
    TaskSet* set = new TaskSet;
    // The last range is cut at the end: n = 5 has 30 rows, so the eighth task takes just rows 28
    // and 29.
    for (uint32_t first = 0; first < rows; first += kRowsPerTask)
        set->AddTask(
            new SampleRowsTask(terrain, n, texels.data(), {first, std::min(first + kRowsPerTask, rows)}));
    TaskSet* handle = s_smallTextureGraph->QueueTaskSet(set);
    // The tasks hold a bare pointer into texels and a reference to the terrain, so they must be
    // done before this returns.
    s_smallTextureGraph->WaitForTaskSet(handle);
    return texels;
}

} // namespace GasGiantSmallTexture
