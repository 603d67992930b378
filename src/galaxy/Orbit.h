#pragma once

#include "core/Matrix3x3.h"
#include "core/Vector3.h"

// A two-body Kepler orbit around a central mass: an ellipse (e < 1), a
// hyperbola (e >= 1) or a fixed point (a = 0). SI units throughout. In the
// orbit's own frame the orbit lies in the xy plane with periapsis on -x;
// `orientation` turns own-frame vectors into the parent frame.
class Orbit {
public:
    static constexpr double G = 6.67428e-11;

    static Orbit FromStaticPosition(const vector3d& position);
    // The orbit that passes through `position` with `velocity` at time 0.
    static Orbit FromPositionAndVelocity(const vector3d& position, const vector3d& velocity,
                                         double centralMass);

    static double PeriodFromAxis(double semiMajorAxis, double centralMass);
    static double ArealVelocity(double semiMajorAxis, double centralMass, double eccentricity);
    // cos and sin of the true anomaly (and the radius when asked for) at
    // mean anomaly M.
    static void SolveKepler(double M, double e, double a, double& cosTrue, double& sinTrue,
                            double* radius = nullptr);

    double SetShapeAroundCentralMass(double semiMajorAxis, double centralMass, double eccentricity);
    // For one member of a binary pair; returns the pair's period.
    double SetShapeForPairMember(double semiMajorAxis, double totalMass, double ownMass, double eccentricity);

    double Period() const;
    double MeanAnomalyAtTime(double t) const;
    vector3d PositionAtTime(double t) const;
    vector3d VelocityAtTime(double centralMass, double t) const;
    double TimeAtPosition(const vector3d& position, double centralMass) const;
    // A point for drawing: the true anomaly at time t advanced by offset turns.
    vector3d PositionAtAngleOffset(double offset, double t) const;
    vector3d ApoapsisPosition() const;
    vector3d PeriapsisPosition() const;

    bool IsStatic() const;

    const vector3d& GetStaticPosition() const { return m_staticPosition; }
    double GetEccentricity() const { return m_eccentricity; }
    double GetSemiMajorAxis() const { return m_semiMajorAxis; }
    double GetMeanAnomalyAtStart() const { return m_meanAnomalyAtStart; }
    double GetArealVelocity() const { return m_arealVelocity; }
    const matrix3x3d& GetOrientation() const { return m_orientation; }

    void SetMeanAnomalyAtStart(double m) { m_meanAnomalyAtStart = m; }
    void SetOrientation(const matrix3x3d& m) { m_orientation = m; }

private:
    vector3d m_staticPosition;
    double m_eccentricity = 0.0;
    double m_semiMajorAxis = 0.0;
    double m_meanAnomalyAtStart = 0.0;
    double m_arealVelocity = 0.0;
    matrix3x3d m_orientation = matrix3x3d::Identity;
};
