#pragma once
// A body of any type and label, with an optional system body: what the
// interface's ranking and grouping of bodies look at, and nothing more.

#include "galaxy/SystemBody.h"
#include "world/Body.h"

#include <string>

class KindBody : public Body {
public:
    KindBody(PhysicsObjectType type, const std::string& label, SystemBody* sbody = nullptr)
        : m_type(type), m_sbody(sbody) {
        SetLabel(label);
    }
    PhysicsObjectType GetType() const override { return m_type; }
    SystemBody* GetSystemBody() const override { return m_sbody; }
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}

private:
    PhysicsObjectType m_type;
    SystemBody* m_sbody;
};
