#pragma once

#include <cstdint>
#include <vector>

class TaskGraph;
class Terrain;

// The texels of a gas giant's small cube texture, sampled from its colour
// fractal when the giant is made. A system's giants are all made in its first
// step, so their rows are sampled on the task graph with the main thread
// helping; the texture is still there at once.
namespace GasGiantSmallTexture {

// The graph that samples the rows (set at start-up); none samples them all
// on the caller, with the same result.
void SetTaskGraph(TaskGraph* graph);

// Six faces of n x n RGBA texels, face after face, each row by row: texel
// (face, x, y) is the colour of the face's direction at (x, y) / (n - 1),
// height 0, opaque. Main thread; the terrain's colour is read on workers.
std::vector<uint32_t> Sample(const Terrain& terrain, int n);

} // namespace GasGiantSmallTexture
