#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
matrix4x4d Translation(double x, double y, double z) {
    matrix4x4d m = matrix4x4d::Identity;
    m.SetTranslate({x, y, z});
    return m;
}
void ExpectNear(const vector3d& a, const vector3d& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}
} // namespace

TEST(Matrix3x3, RowMajorProductAndRotation) {
    const matrix3x3d a = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const matrix3x3d b = {{9, 8, 7, 6, 5, 4, 3, 2, 1}};
    // Worked by hand: row i of A times column j of B.
    const matrix3x3d ab = {{30, 24, 18, 84, 69, 54, 138, 114, 90}};
    EXPECT_EQ(a * b, ab);
    EXPECT_EQ(a * vector3d(1, 0, 0), vector3d(1, 4, 7)); // x' = m[0]x + m[1]y + m[2]z
    EXPECT_EQ(vector3d(1, 0, 0) * a, vector3d(1, 2, 3)); // transposed product
    EXPECT_EQ(a.Transpose() * vector3d(1, 0, 0), vector3d(1, 2, 3));

    // A quarter turn about +z takes x to y.
    const matrix3x3d r = matrix3x3d::Rotate(M_PI / 2, {0, 0, 1});
    ExpectNear(r * vector3d(1, 0, 0), {0, 1, 0});
    ExpectNear(r * vector3d(0, 1, 0), {-1, 0, 0});
}

TEST(Matrix4x4, ColumnMajorProductAppliesRightOperandFirst) {
    matrix4x4d scale = matrix4x4d::Identity;
    scale[0] = scale[5] = scale[10] = 2;
    const matrix4x4d t = Translation(1, 2, 3);
    // Scale first, then translate.
    EXPECT_EQ((t * scale) * vector3d(1, 1, 1), vector3d(3, 4, 5));
    // Translate first, then scale.
    EXPECT_EQ((scale * t) * vector3d(1, 1, 1), vector3d(4, 6, 8));
    // The product element formula with a non-symmetric pair.
    matrix4x4d a, b;
    for (int i = 0; i < 16; ++i) {
        a[i] = i + 1;
        b[i] = 16 - i;
    }
    const matrix4x4d d = a * b;
    EXPECT_EQ(d[0], 1 * 16 + 5 * 15 + 9 * 14 + 13 * 13); // row 0, column 0
    EXPECT_EQ(d[13], 2 * 4 + 6 * 3 + 10 * 2 + 14 * 1);   // row 1, column 3
}

TEST(Matrix4x4, InverseOfRotationPlusTranslation) {
    EXPECT_EQ(Translation(1, 2, 3).Inverse().GetTranslate(), vector3d(-1, -2, -3));

    matrix4x4d m = Translation(5, -7, 2);
    m.RotateX(0.7);
    m.RotateY(-1.3);
    const matrix4x4d inv = m.Inverse();
    ExpectNear(inv * vector3d(5, -7, 2), {0, 0, 0});
    // Single-precision sines leave the block orthonormal only to about 1e-7.
    const matrix4x4d product = m * inv;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], matrix4x4d::Identity[i], 1e-6) << i;
}

TEST(Matrix4x4, RotateXAndYUseSinglePrecisionAngles) {
    const double t = 0.4;
    const double c = double(std::cos(float(t))), s = double(std::sin(float(t)));
    matrix4x4d rx = matrix4x4d::Identity;
    rx.RotateX(t);
    EXPECT_EQ(rx * vector3d(0, 1, 0), vector3d(0, c, -s));
    matrix4x4d ry = matrix4x4d::Identity;
    ry.RotateY(t);
    EXPECT_EQ(ry * vector3d(0, 0, 1), vector3d(-s, 0, c));

    // The rotation is multiplied on the right: it acts before the translation.
    matrix4x4d m = Translation(10, 0, 0);
    m.RotateY(M_PI / 2);
    const vector3d p = m * vector3d(0, 0, 1);
    EXPECT_NEAR(p.x, 9, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
}

// Worked by hand: a quarter turn about +x takes y to z; a third of a turn
// about the diagonal (1, 1, 1) takes x to y, y to z and z to x; the
// translation column stays empty.
TEST(Matrix4x4, RotateMatrixAboutAnAxis) {
    const matrix4x4d qx = matrix4x4d::RotateMatrix(M_PI / 2, 1, 0, 0);
    ExpectNear(qx * vector3d(0, 1, 0), {0, 0, 1});
    ExpectNear(qx * vector3d(0, 0, 1), {0, -1, 0});
    const double k = 1 / std::sqrt(3.0);
    const matrix4x4d third = matrix4x4d::RotateMatrix(2 * M_PI / 3, k, k, k);
    ExpectNear(third * vector3d(1, 0, 0), {0, 1, 0});
    ExpectNear(third * vector3d(0, 1, 0), {0, 0, 1});
    ExpectNear(third * vector3d(0, 0, 1), {1, 0, 0});
    ExpectNear(third * vector3d(0, 0, 0), {0, 0, 0});
    EXPECT_EQ(third[15], 1.0);
}

TEST(Matrix4x4, ConversionsBetweenFloatAndDouble) {
    matrix4x4d d = Translation(0.1, 2, 3);
    const matrix4x4f f = matrix4x4f::FromMatrix4x4d(d);
    EXPECT_EQ(f[12], 0.1f); // rounded to nearest
    EXPECT_EQ(matrix4x4d::FromMatrix4x4f(f)[12], double(0.1f));
}
