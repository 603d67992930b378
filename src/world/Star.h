#pragma once

#include "world/TerrainBody.h"

// The body of a star: a terrain body whose physical radius is its largest
// feature radius and whose clip radius takes in its glow. Main thread only.
class Star : public TerrainBody {
public:
    explicit Star(SystemBody* sbody);
    Star(const nlohmann::json& obj, Space* space);

    PhysicsObjectType GetType() const override { return OBJECT_STAR; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_STAR || TerrainBody::IsType(t); }

private:
    void InitStar();
};
