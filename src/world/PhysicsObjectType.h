#pragma once

// The class of a body, as Body::GetType answers it; the values are saved and
// published to scripts (core/EnumTables.h).
enum PhysicsObjectType : int {
    OBJECT_BODY = 0,
    OBJECT_MODELBODY = 1,
    OBJECT_DYNAMICBODY = 2,
    OBJECT_SHIP = 3,
    OBJECT_PLAYER = 4,
    OBJECT_SPACESTATION = 5,
    OBJECT_TERRAINBODY = 6,
    OBJECT_PLANET = 7,
    OBJECT_STAR = 8,
    OBJECT_CARGOBODY = 9,
    OBJECT_PROJECTILE = 10,
    OBJECT_MISSILE = 11,
    OBJECT_HYPERSPACECLOUD = 12,
};

enum class AltitudeType : int { DEFAULT = 0, SEA_LEVEL = 1, ABOVE_TERRAIN = 2 };
