/*
 * Checks that bodies orbit clear of their parents, walking a custom tree depth first and stopping
 * at the first problem.
 */
#include "galaxy/CustomSystemRegistry.h"

#include <fmt/format.h>

std::string OrbitClearanceProblem(const SystemBodyData& body, double parentRadius) {
    const double orbitMetres = body.semiMajorAxis.AsDouble() * SystemBody::AU;
    if (body.type == SystemBodyType::STARPORT_ORBITAL) {
        // An orbital port must at least circle above its parent's surface.
        if (parentRadius > orbitMetres)
            return fmt::format("{}'s orbit is too close to its parent ({:.2f}/{:.2f})", body.name,
                               orbitMetres, parentRadius);
    } else if (body.type != SystemBodyType::STARPORT_SURFACE) {
        // A parent radius of 1000 km needs an orbit of at least 1200 km; exactly 1200 km passes.
        if (1.2 * parentRadius > orbitMetres)
            return fmt::format("{}'s orbit is too close to its parent", body.name);
    }
    return {};
}

std::string CustomOrbitProblem(const CustomSystemBody& parent) {
    // The radius as the generated body will have it.
    SystemBody asGenerated(SystemPath(), nullptr);
    // Copies only the shared SystemBodyData part, so GetRadius works on the definition's values.
    static_cast<SystemBodyData&>(asGenerated) = parent;
    const double radius = asGenerated.GetRadius();
    for (const auto& child : parent.children) {
        std::string problem = OrbitClearanceProblem(*child, radius);
        // The child's own orbit is clear, so the bodies around it are checked next.
        if (problem.empty())
            problem = CustomOrbitProblem(*child);
        if (!problem.empty())
            return problem;
    }
    return {};
}
