/*
 * Checks directions of vectors, 4 by 4 matrices and the boxes they carry along. Expected values
 * are worked by hand or come from an independent route, such as the vector rotation beside the
 * matrix one. Many cases sit at the limits where a function must give no result: vanishing, NaN or
 * overflowing input and singular matrices.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "geom/aabb.h"
#include "geom/mat.h"
#include "geom/tests/fixtures/random_shapes.h"
#include "geom/tests/vec_matchers.h"

namespace qm {
namespace {

using testing::Optional;

TEST(Vec, OnlyFiniteVectorsOfSomeLengthHaveADirection) {
  EXPECT_EQ(vec3_normalize_checked({3, 4, 0}), (Vec3{0.6, 0.8, 0}));
  // 1e-13 is below the least length, and 1e200 is finite but its square overflows, so its length
  // is infinite.
  for (const Vec3 v : {Vec3{}, Vec3{0, 0, 1e-13}, Vec3{NAN, 0, 1}, Vec3{kInfinity, 0, 0}, Vec3{1e200, 0, 0}}) {
    EXPECT_FALSE(vec3_normalize_checked(v));
    EXPECT_FALSE(vectors_parallel(v, kUnitX, 1e9));
  }
  EXPECT_TRUE(vectors_parallel({1, 0, 0}, {-2, 0, 0}, 0));
  EXPECT_EQ(any_perpendicular({}), kUnitX);
  // x and y are equally far from +z; the tie goes to x, and z cross x is +y.
  EXPECT_EQ(any_perpendicular(kUnitZ), kUnitY);
}

TEST(Mat, RotationsFollowTheRightHand) {
  EXPECT_THAT(mat4_transform_point(mat4_rotation({0, 0, 5}, kPi / 2).value(), kUnitX), IsAt(kUnitY));
  EXPECT_THAT(mat4_transform_point(mat4_rotation_about_line(kUnitX, kUnitZ, kPi).value(), {}), IsAt(Vec3{2, 0, 0}));
  EXPECT_FALSE(mat4_rotation({0, 0, 1e-13}, 1));
  EXPECT_FALSE(mat4_rotation(kUnitZ, NAN));

  // Divided by its length 7, because `rotate_about_axis` takes a unit axis and does not normalize
  // it.
  const Vec3 axis = Vec3{2, -3, 6} / 7;
  EXPECT_THAT(mat4_transform_point(mat4_rotation_about_line({1, 2, 3}, axis, 0.7).value(), {4, 0, -5}),
              IsAt(rotate_about_axis({4, 0, -5}, {1, 2, 3}, axis, 0.7)));
}

TEST(Mat, ProductAppliesItsRightFactorFirst) {
  const Mat4 m = mat4_translation({1, 0, 0}) * mat4_scale_about_point({0, 1, 0}, {2, 3, -1});
  // The scale about (0, 1, 0) takes (1, 2, 3) to (2, 4, -3), then the shift adds 1 to x. In the
  // other order x would be 4.
  EXPECT_EQ(mat4_transform_point(m, {1, 2, 3}), (Vec3{3, 4, -3}));
  EXPECT_EQ(mat4_transform_vector(m, {1, 2, 3}), (Vec3{2, 6, -3}));
  EXPECT_EQ(mat4_determinant(m), -6);
}

TEST(Mat, InverseUndoesAnyRegularMatrix) {
  RandomShapes random(1);
  for (int round = 0; round < 100; ++round) {
    Mat4 m;
    for (double& entry : m.m) entry = random.number(-5, 5);
    const Mat4 inverse = mat4_inverse(m).value();
    EXPECT_TRUE(mat4_is_identity(m * inverse, 1e-9));
    EXPECT_NEAR(mat4_determinant(m) * mat4_determinant(inverse), 1, 1e-9);
  }
  // The permutation has zeros along its diagonal, so an elimination that never swaps rows would
  // divide by zero.
  const Mat4 permutation = mat4_from_axes({}, kUnitY, kUnitZ, kUnitX);
  EXPECT_EQ(mat4_inverse(permutation), mat4_transpose(permutation));
}

TEST(Mat, SingularityIsJudgedAgainstTheLargestEntry) {
  // A default matrix is the identity. Scaled down as a whole it stays regular, whereas a single
  // 1e-20 beside entries of 1 counts as singular.
  Mat4 tiny;
  for (double& entry : tiny.m) entry *= 1e-20;
  EXPECT_TRUE(mat4_inverse(tiny));
  EXPECT_FALSE(mat4_inverse(mat4_scale({1e-20, 1, 1})));
  EXPECT_FALSE(mat4_inverse(Mat4{{}}));
  EXPECT_FALSE(mat4_inverse(mat4_translation({NAN, 0, 0})));
  EXPECT_FALSE(mat4_is_identity(mat4_translation({NAN, 0, 0}), kInfinity));
}

TEST(Mat, NormalsStayPerpendicularUnderUnevenScale) {
  // Normals go through the inverse transpose: (1/4, 1/3, 0) has the direction (3, 4, 0), which is
  // (0.6, 0.8, 0) at unit length.
  EXPECT_THAT(mat4_transform_normal(mat4_scale({4, 3, 1}), {1, 1, 0}), Optional(IsAt(Vec3{0.6, 0.8, 0})));
  const Mat4 shear = mat4_from_axes({}, kUnitX, {1, 1, 0}, kUnitZ);
  EXPECT_NEAR(dot(mat4_transform_normal(shear, kUnitX).value(), shear.axis(1)), 0, 1e-12);
  EXPECT_FALSE(mat4_transform_normal(mat4_scale({1, 0, 1}), kUnitZ));
}

TEST(Mat, PointsAreDividedByWUnlessItVanishes) {
  Mat4 perspective;
  // These two entries make w equal to z, so a point at z = 2 is halved and one at z = 0 is left
  // undivided.
  perspective(3, 2) = 1;
  perspective(3, 3) = 0;
  EXPECT_EQ(mat4_transform_point(perspective, {2, 4, 2}), (Vec3{1, 2, 1}));
  EXPECT_EQ(mat4_transform_point(perspective, {2, 4, 0}), (Vec3{2, 4, 0}));
}

TEST(Aabb, TransformBoxesTheFiniteCorners) {
  const Aabb square{{0, 0, 0}, {1, 1, 0}};
  const Aabb turned = aabb_transform(square, mat4_rotation(kUnitZ, kPi / 4).value());
  EXPECT_THAT(turned.min, IsAt(Vec3{-std::sqrt(0.5), 0, 0}));
  EXPECT_THAT(turned.max, IsAt(Vec3{std::sqrt(0.5), std::sqrt(2), 0}));
  // 1e10 times 1e300 overflows, so the corners at that end are left out and the box keeps only x =
  // 0.
  EXPECT_EQ(aabb_transform({{0, 0, 0}, {1e10, 1, 0}}, mat4_scale({1e300, 1, 1})), (Aabb{{0, 0, 0}, {0, 1, 0}}));
  EXPECT_TRUE(aabb_transform(square, mat4_translation({NAN, 0, 0})).empty());
  EXPECT_TRUE(aabb_transform({}, {}).empty());
  EXPECT_EQ(aabb_diagonal({}), 0);
}

}  // namespace
}  // namespace qm
