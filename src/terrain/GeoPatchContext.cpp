#include "terrain/GeoPatchContext.h"

int32_t GeoPatchContext::edgeLength = 0;
int32_t GeoPatchContext::triangleCount = 0;
double GeoPatchContext::step = 0.0;

int32_t GeoPatchContext::EdgeLengthForDetail(int detail) {
    static constexpr int32_t dataEdges[] = {9, 17, 17, 33, 33};
    const int index = detail < 0 ? 0 : detail > 4 ? 4 : detail;
    return dataEdges[index] + 2;
}

void GeoPatchContext::Setup() {
    triangleCount = 2 * (edgeLength - 1) * (edgeLength - 1);
    step = 1.0 / (edgeLength - 3);
}
