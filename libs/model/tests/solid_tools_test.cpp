#include "model/solids/solid_tools.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <span>

#include <gtest/gtest.h>

#include "model/core/face_uv.h"
#include "model/core/materials.h"
#include "model/core/validate.h"
#include "model/core/walk_items.h"
#include "model/edit/faces.h"
#include "model/solids/boolean.h"
#include "model/solids/snap.h"
#include "model/solids/volume.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/solids.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

using enum SolidToolMode;

/// Each of these pairs, posed near the grid, comes out right in all three operations, its volumes adding up within
/// `most_volume_error` of both (by default as near as a misfit is held to).
void expect_misfits_right(std::initializer_list<std::uint32_t> seeds, double most_volume_error = 1e-4) {
  for (const std::uint32_t seed : seeds) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, most_volume_error) << "seed " << seed;
  }
}

constexpr std::array kAllBooleanModes{BooleanMode::Union, BooleanMode::Intersect, BooleanMode::Difference,
                                      BooleanMode::SecondLessFirst};

/// The area vector of the faces that each boolean of `first` and `second` keeps, in the order of `kAllBooleanModes`:
/// none where they close by themselves, without the rebuild's repair.
std::array<Vec3, 4> kept_area_vectors(const SolidOperand& first, const SolidOperand& second) {
  std::array<Vec3, 4> areas;
  for (std::size_t i = 0; i < kAllBooleanModes.size(); ++i) {
    WorkBudget budget;
    const std::vector<FacePolygon> kept = solid_boolean_pair(first, second, kAllBooleanModes[i], budget).value();
    for (const FacePolygon& face : kept)
      for_each_loop(face, [&](const auto& loop) { areas[i] += polygon_area_vector(loop); });
  }
  return areas;
}

struct SolidTools : testing::Test {
  InstanceId box(Vec3 min, Vec3 max, const Mat4& transform = {}) {
    return put_group(model, make_box(min, max), transform);
  }

  SolidResult run(SolidToolMode mode, InstanceId first, InstanceId second) {
    const SolidResult result = solid_difference(model, Owner::root(), mode, first, second).value();
    EXPECT_EQ(refusal_text(validate_model(model)), "");
    return result;
  }

  InstanceId one(SolidToolMode mode, InstanceId first, InstanceId second) {
    const SolidResult result = run(mode, first, second);
    EXPECT_EQ(result.results.size(), 1);
    return result.results.front();
  }

  const Entities& contents(InstanceId id) {
    return model.definitions.at(model.root.instances.at(id).definition).entities;
  }
  double volume(InstanceId id) { return solid_volume(model, Owner::root(), id).value_or(-1); }

  /// A cube of 1000 with a cavity of 8.
  InstanceId hollow_cube() { return one(Subtract, box({1, 1, 1}, {3, 3, 3}), box({0, 0, 0}, {10, 10, 10})); }

  /// The volumes of the union and of the intersection of the box from (0, 0, 0) to (10, 10, 10) and a prism of height
  /// 12 on `section` placed by `placed`, added up; each is made in a model of its own and must come out closed.
  double united_and_shared(std::span<const Vec3> section, const Mat4& placed) {
    double total = 0;
    for (const SolidToolMode mode : {Union, Intersect}) {
      model = Model{};
      const InstanceId block = box({0, 0, 0}, {10, 10, 10});
      const SolidResult result = run(mode, block, put_group(model, make_prism(section, 12), placed));
      EXPECT_EQ(result.issue, std::nullopt);
      for (const InstanceId id : result.results) total += volume(id);
    }
    return total;
  }

  Model model;
};

TEST_F(SolidTools, RandomPairsComeOutClosedAndTheirVolumesAddUp) {
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    const SolidTrial trial = run_solid_trial(seed, seed % 2 ? SolidPose::OnGrid : SolidPose::Free);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, AnyTwoRandomSolidsFlushOrNotCombineIntoClosedSolidsWhoseVolumesAddUp) {
  // Solids that misfit by a hair are snapped onto each other: a face that runs along one of the other solid's is laid
  // into its plane corner by corner, and a cut may end a hair off a face's plane. A face bent so, by up to the
  // tolerance, has no one volume, so for these the volumes add up to one part in ten thousand, as the trial holds them,
  // rather than one in a million.
  std::mt19937 draw(37);
  for (int pair = 0; pair < 100; ++pair) {
    const std::uint32_t seed = draw();
    for (const SolidPose pose : {seed % 2 ? SolidPose::OnGrid : SolidPose::Free, SolidPose::NearGrid}) {
      const SolidTrial trial = run_solid_trial(seed, pose);
      EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching)
          << "seed " << seed << (pose == SolidPose::NearGrid ? " misfit" : "") << ": " << trial.details;
    }
  }
}

TEST_F(SolidTools, AnEdgeThatRestsOnTheMiddleOfAPieceDoesNotDecideWhereThatLies) {
  for (const std::uint32_t seed : {278, 614, 1392, 1769}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::OnGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, ACornerWithinTheToleranceOfAFaceIsMovedOntoIt) {
  const SolidTrial trial = run_solid_trial(1804, SolidPose::Free);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
}

TEST_F(SolidTools, ACornerSnappedOntoAnotherSolidBendsNoFaceSoTheVolumesAddUp) {
  for (const std::uint32_t seed : {2068, 2274, 5520, 8056, 9158, 26652, 49268, 66368, 83236, 442391838}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, ACornerSnappedOntoAnotherSolidWhoseEarPassesNearItsSidesIsPartedAlongADiagonal) {
  // The side that would cut off the snapped corner of a four-sided face passes 0.0035 from an edge of the other
  // solid; the diagonal from the corner passes clear of it, and the face goes into two flat triangles there.
  const SolidTrial trial = run_solid_trial(70830, SolidPose::Free);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
  EXPECT_LE(trial.volume_error, 1e-6);
}

TEST_F(SolidTools, SidesThatPassWithinTheToleranceMeetWhereNoFaceIsBentSoTheVolumesAddUp) {
  // The box's edge along z, turned and tilted, passes the cube's top front edge by `gap` at (5, 0, 10): the faces along
  // the two edges lie in four planes, which no one point lies in.
  const Mat4 turned = mat4_rotation(kUnitX, 0.5).value() * mat4_rotation(kUnitZ, 0.4).value();
  const Vec3 apart = vec3_normalize_checked(cross(mat4_transform_vector(turned, kUnitZ), kUnitX)).value();
  for (const double gap : {0.0004, 0.0008}) {
    const auto volume_of = [&](SolidToolMode mode) {
      model = {};
      const SolidResult result =
          run(mode, box({0, 0, 0}, {10, 10, 10}),
              box({0, 0, -8}, {4, 4, 8}, mat4_translation(Vec3{5, 0, 10} + apart * gap) * turned));
      EXPECT_FALSE(result.issue) << "gap " << gap;
      double total = 0;
      for (const InstanceId id : result.results) {
        total += volume(id);
        for (const auto& [face_id, face] : contents(id).faces) {
          EXPECT_LE(polygon_bend(face_polygon_of(contents(id), face)), kMostFaceBend) << "gap " << gap;
        }
      }
      return total;
    };
    const double shared = volume_of(Intersect);
    EXPECT_NEAR(volume_of(Union) + shared, 1000 + 256, 1256e-9) << "gap " << gap;
    EXPECT_NEAR(volume_of(Subtract) + shared, 256, 256e-9) << "gap " << gap;
  }
}

TEST_F(SolidTools, AnUprightEdgeThatAFaceOfTheOtherSolidPassesAlongBendsOnlyAStripBesideIt) {
  // A wedge's sloping face runs up past an upright edge of a seven-sided cylinder, 0.0006 from it all the way, the edge
  // outside the wedge (below) or inside it (above). The faces meet on the line where the wedge's face crosses the
  // cylinder's face beside the edge, 0.0007 from it, and the edge's other face takes that line for its side: the
  // whole stretch of it along the wedge leans 0.0005 out of that face's plane, and the volumes came out 3e-6 off.
  const double cylinder = 24 * 3.5 * 64 * std::sin(kTau / 7);
  const std::vector<Vec3> below{{-8, -4, -8}, {16, -4, -8}, {16, 12, -8}};
  const std::vector<Vec3> above{{-20, -4, 0}, {4, -4, 0}, {-20, 12, 0}};
  for (const auto& section : {below, above}) {
    const auto volume_of = [&](SolidToolMode mode) {
      model = {};
      const SolidResult result =
          run(mode, put_group(model, make_cylinder(8, 24, 7)), put_group(model, make_prism(section, 8)));
      EXPECT_FALSE(result.issue) << "at " << section[0].z;
      double total = 0;
      for (const InstanceId id : result.results) total += volume(id);
      return total;
    };
    const double shared = volume_of(Intersect);
    EXPECT_NEAR(volume_of(Union) + shared, cylinder + 1536, 1e-4) << "at " << section[0].z;
    EXPECT_NEAR(volume_of(Subtract) + shared, 1536, 1e-4) << "at " << section[0].z;
  }
}

TEST_F(SolidTools, RandomPairsWithSidesPassingWithinTheToleranceHaveVolumesThatAddUp) {
  for (const std::uint32_t seed : {2732, 3658, 7686, 8918, 9138, 9922}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
  }
  // An upright edge passes a sloping one 0.00098 away, and they meet where the sloping edge passes the side face's
  // plane, 0.00097 above the top face: a cut across the top ends there, and the top's pieces must not stay bent by it,
  // whichever of their corners their triangles start from.
  const SolidTrial trial = run_solid_trial(49112, SolidPose::Free);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
  EXPECT_LE(trial.volume_error, 1e-8);
}

TEST_F(SolidTools, ACornerThatJoiningPointsMovesOffItsFaceIsCutOffSoTheVolumesAddUp) {
  // Where a cut ends a hair from where another does, joining the two moves a corner off the plane of a face, or a side
  // takes in a point off it; a small triangle takes that corner, and the rest of the face keeps its plane.
  for (const std::uint32_t seed : {25470, 31772, 37220, 94250}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, ACornerThatTurnsInwardBesideItsPiecesOwnOutlineIsCutOffSoTheVolumesAddUp) {
  // A wedge whose edge runs past the box's top front edge a hair outside it, its faces reaching into the box. Each
  // face crosses the box's edge, and the two cut ends there lie a hair apart and are joined: the piece of a face left
  // outside turns inward at that corner, with the wedge's own edge passing beside it, too near for a point between.
  struct Pass {
    double off;
    double half_angle;  ///< Degrees, of the wedge.
    double lean;        ///< Of its edge, towards the back and up, for each inch along the box's edge.
    double turn;        ///< Degrees, of the wedge about its edge.
  };
  for (const auto& [off, half_angle, lean, turn] :
       {Pass{0.0011, 10, 0.6, 0}, Pass{0.0012, 15, 0.8, 0}, Pass{0.0013, 10, 0.5, 0}, Pass{0.0014, 10, 0.8, 10}}) {
    const Vec3 along = vec3_normalize_checked({1, lean, lean}).value();
    const Vec3 inward = rotate_vector(vec3_normalize_checked({0, 1, -1}).value(), along, turn * kPi / 180);
    const Mat4 placed = mat4_from_axes(Vec3{5, 0, 10} - inward * off, cross(inward, along), inward, along);
    const double half = half_angle * kPi / 180;
    const std::vector<Vec3> section{
        {0, 0, -6}, {4 * std::sin(half), 4 * std::cos(half), -6}, {-4 * std::sin(half), 4 * std::cos(half), -6}};
    EXPECT_NEAR(united_and_shared(section, placed), 1000 + 96 * std::sin(2 * half), 1e-6)
        << "off " << off << ", lean " << lean;
  }
  for (const std::uint32_t seed : {39666, 41916}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, APointThatASideTakesInOffItsFaceBendsNoFaceSoTheVolumesAddUp) {
  // A side takes in a corner of the pieces beside it that lies a hair off the side's own face, nearly straight along
  // it; the thin triangle from that point to the side's ends is a face of its own, and the rest keeps its plane.
  for (const std::uint32_t seed : {36242, 44508, 65850, 89860, 93960, 2104630}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, WhereARidgeComesUpThroughAFaceNearItsSideTheSolidsAgreeWhatLiesOnWhat) {
  // A wedge of 54 whose ridge rises through the top of the box a few thousandths in from its front side and passes
  // over that side a hair above it. The sliver of the top between the wedge's faces there lies within the tolerance of
  // the gentler face, yet that face's pieces cross the top: the sliver is inside the wedge, not on it. Where the ridge
  // rises slowly and comes through 0.01 or 0.012 in, the sliver is as long as that and 0.0016 wide.
  struct Ridge {
    double inset;
    double rise;  ///< Along the ridge, for each inch towards the front.
  };
  for (const auto& [inset, rise] : {Ridge{0.003, 0.2}, Ridge{0.003, 0.3}, Ridge{0.004, 0.1}, Ridge{0.004, 0.2},
                                    Ridge{0.005, 0.1}, Ridge{0.01, 0.05}, Ridge{0.012, 0.05}}) {
    const Vec3 along = vec3_normalize_checked({0, -1, rise}).value();
    const Mat4 placed = mat4_from_axes({5, inset, 10}, kUnitX, cross(along, kUnitX), along);
    const double gentle = 20 * kPi / 180;
    const std::vector<Vec3> section{{0, 0, -6},
                                    {-3 * std::sin(gentle), -3 * std::cos(gentle), -6},
                                    {3 * std::cos(gentle), -3 * std::sin(gentle), -6}};
    EXPECT_NEAR(united_and_shared(section, placed), 1000 + 54, 1e-9) << "inset " << inset << ", rise " << rise;
  }
  for (const std::uint32_t seed : {2022658u, 4278193982u}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
  }
  // An edge of a cylinder comes through a face of an L-shaped prism 0.0016 from its side (285554), and an edge of one
  // L-shaped prism through a face of another beside its inner corner (200420). The slivers that the edges' faces cut
  // off there reach 0.011 and 0.013 across, with areas of 8e-6 and 4e-5: taken for flush with the gentler face, each
  // was kept beside that face's own piece, and the volumes came out 5e-6 off.
  for (const std::uint32_t seed : {200420, 285554}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-9) << "seed " << seed;
  }
}

TEST_F(SolidTools, WhereTwoSidesCrossTheFaceLeftOffItsPlaneIsOneThatCanBePartedAroundThePoint) {
  // 61506: a side of each solid passes the other's 0.0006 away; the point that leaves a face least leaves one whose
  // cut from it runs only 0.0057, too short to part it around the point, and another point leaves a face with room.
  // 36072: the face left has room enough, if barely, and no other point is taken.
  for (const std::uint32_t seed : {61506, 36072}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-9) << "seed " << seed;
  }
}

TEST_F(SolidTools, WhereASideRunsAlongAFaceOfTheOtherSolidTheSidesMeetInThreeOfTheirPlanes) {
  // The inner edge of an L-shaped prism runs up a side of a cylinder at a slant of 0.009 and passes the cylinder's
  // bottom edge 0.0004 away. Halfway between the two edges the point where they meet left all four planes along them;
  // on the prism's edge in the cylinder's bottom it leaves only the side, which is parted around it along the cut that
  // runs up the prism's edge.
  const SolidTrial trial = run_solid_trial(44120, SolidPose::Free);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
  EXPECT_LE(trial.volume_error, 1e-6);
}

TEST_F(SolidTools, AFaceThatACutCannotBendInIsPartedOnToTheCutsFarEnd) {
  // Where two sides pass each other within the tolerance, the point where they meet leaves a face by 0.0009, and the
  // cut from it runs along another face that meets this one at 3.4 degrees (87950), or only 0.0083 (100666): the cut
  // cannot bend onto the line of the two faces near the point. The parting runs on to the cut's far end instead.
  for (const std::uint32_t seed : {87950, 100666}) {
    const SolidTrial trial = run_solid_trial(seed, seed % 2 ? SolidPose::OnGrid : SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-6) << "seed " << seed;
  }
}

TEST_F(SolidTools, WhereTwoSidesCrossAFaceLeftOffItsPlaneIsPartedBesideTheFacesThroughThePoint) {
  // A side of each solid passes the other's within the tolerance, and the point where they meet leaves a face by
  // 0.0005 to 0.0009, in the planes of the other solid's faces along its side. Every parting of the face within its
  // room lay within the loose tolerance of one of those faces, which it is near for being near the point, and the face
  // stayed whole and bent: the volumes came out 1.7e-6 to 2.8e-6 off. In 658224 the two are a box's bottom edge and a
  // prism's, the bottoms turned 4.5 degrees apart, and the parting along the box's edge lies 0.0015 off the prism's
  // bottom.
  for (const std::uint32_t seed : {104392, 136952, 297822, 658224}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::Free);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-8) << "seed " << seed;
  }
}

TEST_F(SolidTools, AFaceLeftOffItsPlaneNearItsCornerIsPartedOnToThatCorner) {
  // A 24-sided cylinder and an L-shaped prism, posed freely: an upright edge of the cylinder passes the prism's bottom
  // edge within the tolerance 0.0058 from the prism's corner, and the point where the two meet leaves the prism's side
  // face by 0.0006. A parting along that side short of the corner would lie nearer the point than a parting may, so
  // the face stayed whole and bent, and the volumes came out 3e-6 off.
  const SolidTrial trial = run_solid_trial(121326, SolidPose::Free);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
  EXPECT_LE(trial.volume_error, 1e-9);
}

TEST_F(SolidTools, AnEdgeThatPassesASharpEdgeOfTheOtherSolidInsideItByAHairKeepsBothOfItsCrossings) {
  // Two triangular prisms, posed freely: an edge of the second passes 0.0024 from the sharp upright edge of the first,
  // inside it, and crosses its two faces there 0.00103 apart, a hair beyond the tolerance. Each crossing lay within the
  // tolerance of the other's cut near its end, and was taken onto that cut too: the pieces folded there and bent the
  // first solid's face by 0.0009, and the volumes came out 3e-6 off.
  const SolidTrial trial = run_solid_trial(7616192, SolidPose::Free);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
  EXPECT_LE(trial.volume_error, 1e-9);
}

/// A cube of side 4 standing on one corner 0.0005 above the top of the box from (0, 0, 0) to (10, 10, 10).
Mat4 cube_on_its_corner_over_a_box() {
  const Vec3 down = vec3_normalize_checked({-1, -1, -1}).value();
  const Mat4 tilted = mat4_rotation(vec3_normalize_checked(cross(down, -kUnitZ)).value(), std::acos(-down.z)).value();
  const Vec3 corner = mat4_transform_point(tilted, {-2, -2, -2});
  return mat4_translation(Vec3{5, 5, 10.0005} - corner) * tilted;
}

TEST(SolidSnap, AFaceBentByOneSnappedCornerIsPartedIntoFlatFaces) {
  // The corner goes down onto the top and bends the three faces around it.
  const Mat4 placed = cube_on_its_corner_over_a_box();
  WorkBudget budget;
  const SnappedPair pair = snap_solid_pair(solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value(),
                                           solid_check(make_box({-2, -2, -2}, {2, 2, 2}), placed, {}).value(), budget)
                               .value();
  EXPECT_EQ(pair.earlier.faces.size(), 6);
  EXPECT_EQ(pair.later.faces.size(), 9);
  for (const FacePolygon& face : pair.later.faces) EXPECT_LE(polygon_bend(face), kMostFaceBend);
  EXPECT_NEAR(polygons_volume(pair.later.faces), 64, 0.01);
}

TEST(SolidSnap, AFaceBentAtACornerWhereItTurnsInwardIsPartedIntoFlatFaces) {
  // An L-shaped block, tilted, whose inner top corner comes 0.0005 above the box's top: that corner goes down onto it
  // and bends the top, which has no ear there, and the two sides beside it.
  const std::vector<Vec3> ell{{-4, -4, 0}, {4, -4, 0}, {4, 0, 0}, {0, 0, 0}, {0, 4, 0}, {-4, 4, 0}};
  const Mat4 tilted = mat4_rotation(vec3_normalize_checked({1, 2, 0}).value(), 0.3).value();
  const Vec3 corner = mat4_transform_point(tilted, {0, 0, 8});
  WorkBudget budget;
  const SnappedPair pair =
      snap_solid_pair(
          solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value(),
          solid_check(make_prism(ell, 8), mat4_translation(Vec3{5, 5, 10.0005} - corner) * tilted, {}).value(), budget)
          .value();
  EXPECT_EQ(pair.later.faces.size(), 13);
  for (const FacePolygon& face : pair.later.faces) EXPECT_LE(polygon_bend(face), kMostFaceBend);
  EXPECT_NEAR(polygons_volume(pair.later.faces), 384, 0.01);
}

TEST(SolidSnap, ACornerLaidIntoThreePlanesGoesWhereTheyMeet) {
  // The small box's three faces at its corner lie 0.0015 inside the large box's faces, too far for the corner to go
  // onto the large box's corner or sides, and each face is laid into the plane it runs along.
  WorkBudget budget;
  const SnappedPair pair =
      snap_solid_pair(solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value(),
                      solid_check(make_box(Vec3{1, 1, 1} * 0.0015, {5, 5, 5}), {}, {}).value(), budget)
          .value();
  for (const SolidOperand* operand : {&pair.earlier, &pair.later}) {
    for (const FacePolygon& face : operand->faces) EXPECT_LE(polygon_bend(face), kMostFaceBend);
  }
  EXPECT_NEAR(polygons_volume(pair.earlier.faces), 1000, 1e-9);
  EXPECT_NEAR(polygons_volume(pair.later.faces), 125, 1e-9);
}

TEST(SolidSnap, ACornerLaidIntoPlanesFartherThanTheLayingFromItsCornerStillGoesWhereTheyMeet) {
  // Each of the small box's faces lies 0.003 inside one of the large box's, within the laying's reach of it, so the
  // corner of three lies 0.0052 from where their planes meet and a corner of two 0.0042 from their line. Left in one
  // plane, each face would be bent at its corners.
  WorkBudget budget;
  const SnappedPair pair =
      snap_solid_pair(solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value(),
                      solid_check(make_box(Vec3{1, 1, 1} * 0.003, {5, 5, 5}), {}, {}).value(), budget)
          .value();
  for (const SolidOperand* operand : {&pair.earlier, &pair.later}) {
    for (const FacePolygon& face : operand->faces) EXPECT_LE(polygon_bend(face), kMostFaceBend);
  }
  EXPECT_NEAR(polygons_volume(pair.earlier.faces), 1000, 1e-9);
  EXPECT_NEAR(polygons_volume(pair.later.faces), 125, 1e-9);
}

TEST(SolidSnap, ACornerOfAFaceLaidIntoAPlaneGoesAlongItsOtherFacesSoThatTheyStayFlat) {
  // A wedge on the box's top, its bottom turned by a hair, 0.0002 above the top at one end and 0.0011 at the other, is
  // laid into the top. Moved straight down, the corners at its sharp edge would bend its slope by about 0.0002.
  const std::vector<Vec3> section{{0, 0, 0}, {8, 0, 0}, {0, 3, 0}};
  const Mat4 upright = mat4_rotation({1, 0, 0}, kPi / 2).value();
  const Mat4 turned = mat4_rotation({1, 0, 0}, -1.5e-4).value();
  WorkBudget budget;
  const SnappedPair pair =
      snap_solid_pair(
          solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value(),
          solid_check(make_prism(section, 6), mat4_translation({1, 8, 10.0002}) * turned * upright, {}).value(), budget)
          .value();
  for (const FacePolygon& face : pair.later.faces) {
    EXPECT_LE(polygon_bend(face), kMostFaceBend);
    if (face.plane.normal.z < -0.5) {
      for (const Vec3& corner : face.outer) EXPECT_NEAR(corner.z, 10, 1e-9);
    }
  }
}

TEST(SolidSnap, ACornerLaidOntoACornerOfTheOtherSolidGoesAlongItsSideWhereThatKeepsItsSlopeFlat) {
  // The wedge stands in the box's corner, 0.0017 beyond its side x = 10 and 0.001 above its bottom, and leans back by
  // a hair, so that its sharp corner lies 0.002 from the box's. Laid into both planes, the corner would land on the
  // box's; the slope, which passes that corner 0.0016 away, would be bent by it. Slid along the box's bottom side to
  // the slope, it stays flat.
  const std::vector<Vec3> section{{10, 0, 0}, {10, 15, 0}, {5, 15, 0}};
  const Mat4 placed = mat4_translation({0.0017, 0, 0.001}) * mat4_rotation(kUnitX, -2.4e-4).value();
  WorkBudget budget;
  const SnappedPair pair = snap_solid_pair(solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value(),
                                           solid_check(make_prism(section, 5), placed, {}).value(), budget)
                               .value();
  std::optional<Vec3> sharp;
  for (const FacePolygon& face : pair.later.faces) {
    EXPECT_LE(polygon_bend(face), kMostFaceBend);
    for (const Vec3& corner : face.outer) {
      if (distance(corner, {10, 0, 0}) < 0.01) sharp = corner;
    }
  }
  ASSERT_TRUE(sharp);
  EXPECT_NEAR(sharp->x, 10, 1e-9);
  EXPECT_NEAR(sharp->y, 0.0017 * 15 / 5, 1e-5);
  EXPECT_NEAR(sharp->z, 0, 1e-9);
}

TEST(SolidSnap, ACornerBroughtBesideASideByTheLayingOfItsFaceGoesOntoThatSide) {
  // The prism's bottom lies 0.0028 below the box's and is laid into it; its upright edge, pointed at the box, stands
  // 0.0004 off the box's side. Only once laid does the edge's foot come within the tolerance of the box's bottom
  // side, and it goes onto it, as the edge's top goes onto the side face.
  const std::vector<Vec3> diamond{{10.0004, 5, 0}, {13, 3, 0}, {16, 5, 0}, {13, 7, 0}};
  WorkBudget budget;
  const SnappedPair pair =
      snap_solid_pair(solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value(),
                      solid_check(make_prism(diamond, 5), mat4_translation({0, 0, -0.0028}), {}).value(), budget)
          .value();
  const Vec3 on_side{10, 5, 0};
  bool foot_found = false;
  for (const FacePolygon& face : pair.later.faces) {
    EXPECT_LE(polygon_bend(face), kMostFaceBend);
    for (const Vec3& point : face.outer) {
      if (point.x < 11 && point.z < 1) {
        EXPECT_EQ(point, on_side);
        foot_found = true;
      }
    }
  }
  EXPECT_TRUE(foot_found);
}

TEST(SolidSnap, ACornerOffAFacesPlaneAndBeyondItsSideEachWithinTheToleranceLiesOnTheFace) {
  // The cube's corner lies 0.00081 inside the plane of the prism's face y = 0 and 0.00064 beyond that face's side at
  // x = 10: 0.00103 from the side itself, and as far outside the sloping face beside it, so it goes onto no side. The
  // cuts take a side through it that runs along the face as lying on the face there; the snap must too.
  const std::vector<Vec3> triangle{{0, 0, 0}, {10, 0, 0}, {0, 20.0 / 3, 0}};
  const Vec3 corner{10.00064, 0.00081, 5};
  const Vec3 into = vec3_normalize_checked({-1, 1, 0}).value();
  const Vec3 diagonal = vec3_normalize_checked({-1, -1, -1}).value();
  const Mat4 turned =
      mat4_rotation(vec3_normalize_checked(cross(diagonal, into)).value(), std::acos(dot(diagonal, into))).value();
  const Mat4 placed = mat4_translation(corner - mat4_transform_point(turned, {-2, -2, -2})) * turned;
  WorkBudget budget;
  const SnappedPair pair = snap_solid_pair(solid_check(make_prism(triangle, 10), {}, {}).value(),
                                           solid_check(make_box({-2, -2, -2}, {2, 2, 2}), placed, {}).value(), budget)
                               .value();
  bool corner_found = false;
  for (const FacePolygon& face : pair.later.faces) {
    for (const Vec3& point : face.outer) {
      if (distance(point, corner) > 0.002) continue;
      EXPECT_NEAR(point.x, corner.x, 1e-12);
      EXPECT_NEAR(point.y, 0, 1e-12);
      EXPECT_NEAR(point.z, corner.z, 1e-12);
      corner_found = true;
    }
  }
  EXPECT_TRUE(corner_found);
}

TEST(SolidSnap, ACornerThatTheLayingOfItsFaceBringsOntoAFacesPlaneShortOfItsSideGoesOntoThatSide) {
  // The box's face y = −0.0022 is laid into the prism's face y = 0. Its corners at x = 19.9986 then lie 0.0014 short
  // of the prism's 26.6-degree edge at x = 20, beyond the tolerance of that side, but within it of the sloping face's
  // plane, 0.0026 off before the laying: they go onto the edge, where the two planes meet.
  const std::vector<Vec3> triangle{{0, 0, 0}, {20, 0, 0}, {0, 10, 0}};
  WorkBudget budget;
  const SnappedPair pair =
      snap_solid_pair(solid_check(make_prism(triangle, 10), {}, {}).value(),
                      solid_check(make_box({14.9986, -0.0022, 2}, {19.9986, 5, 6}), {}, {}).value(), budget)
          .value();
  int corners_found = 0;
  for (const FacePolygon& face : pair.later.faces) {
    for (const Vec3& point : face.outer) {
      if (point.x < 19 || point.y > 1) continue;
      EXPECT_NEAR(point.x, 20, 1e-12);
      EXPECT_NEAR(point.y, 0, 1e-12);
      ++corners_found;
    }
  }
  EXPECT_GT(corners_found, 0);
}

TEST_F(SolidTools, ACornerOfFacesLaidIntoThreePlanesKeepsTheSolidsFromCreepingApart) {
  // In each pair faces of one solid run along three faces of the other around a corner, turned by a hair. The corner
  // went into two of the planes only, the face along the third was bent, the other solid's face was laid into that
  // bent face's plane in turn, and the two crept apart with every turn of the snap, up to seven thousandths: a result
  // came out open.
  expect_misfits_right({4090, 6957, 8308, 14773, 26712, 29944, 107897, 107967});
}

TEST_F(SolidTools, ACornerLaidIntoPlanesAtRightAnglesGoesWhereTheyMeetThoughFartherThanTheLaying) {
  // In 104067 faces of an L-shaped prism run along three faces of a box around its corner, each within the laying's
  // reach of its plane, and the prism's corner lies 0.0045 from where the planes meet. It went into one plane only,
  // which bent a face by more than a laying may; then only the faces within 0.002 were laid, and of two faces 0.002
  // apart at one end the union kept both. The other pairs were open as well and close with it.
  expect_misfits_right({12864, 35725, 55481, 56462, 57650, 104067});
}

TEST_F(SolidTools, ABentFaceIsPartedAlongADiagonalWhereItsEarsSideWouldCrossTheOtherSolidBesideACorner) {
  // In 103921 a snapped corner of a cylinder bent two of its side faces, which were parted into triangles by sides
  // from the far corner, one that lies 0.0014 off a face of the other solid. That face's plane crosses three sides
  // from that corner within 0.0007 of each other: the cuts between the crossings, shorter than any edge may be, were
  // dropped, the rest ended a hair apart, and the face stayed whole, so that every result came out open round it.
  // Parted along the diagonals from the bent corner instead, the faces add no crossing there.
  expect_misfits_right({17324, 103921, 106090});
}

TEST_F(SolidTools, ABentFaceIsPartedWhereOnlyItsOwnSidesPassNearTheOtherSolid) {
  // In 34208 a cylinder's edge lies on the end face of a prism for seven inches and crosses that face's top side a hair
  // away; the snap moved the edge's lower corner onto the end face and bent the two faces along it. Every triangle
  // that would part them has that edge for a side, which passes the end face's side within the tolerance, so neither
  // was parted: the intersection lacked a thin triangle. A face's own sides were there when the solids were snapped;
  // only the sides that parting adds must pass clear. In 104072 the difference comes out as two solids meeting along
  // an edge.
  for (const std::uint32_t seed : {16131, 34208, 46334, 104072}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, BentFacesOfBothSolidsArePartedWhereNeitherLeansOnTheOthersBend) {
  // In 27315 two triangular prisms meet along a sharp edge of each: the snap moved the top corner of the one onto the
  // other's edge and the bottom corner of the other onto the first's, and bent the two faces along each edge. Each
  // pair stayed whole, as the other's lay near it bent as well, and the union's volume came out 1.3e-4 off. Their
  // moved corners lie at opposite ends, and the faces turn well apart, so each can be parted along a side of its own.
  // In 109365 a cylinder's edge runs from a corner on an L-shaped prism's end face to 0.0014 off it, and the
  // difference was left open.
  for (const std::uint32_t seed : {27315, 109365}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
  }
  EXPECT_LE(run_solid_trial(27315, SolidPose::NearGrid).volume_error, 1e-6);
}

TEST_F(SolidTools, BentFacesOfBothSolidsArePartedBothWhereverTheirMovedCornersLie) {
  // In each pair the snap bent a face of each solid near the other's, and each face had a way of parting of its own.
  // In 5970 the corners that bent them, the inner one of an L-shaped prism's end face and one of a cylinder's side,
  // went onto one point, apart by a rounding; in 7266 they lie 0.001 apart. Both faces stayed whole and bent, as if
  // each leaned on the other's bend, and the volumes came out 1.6e-6 to 1.1e-5 off; parted both, they add up.
  expect_misfits_right({5970, 7266, 12624, 13184}, 1e-7);
}

TEST_F(SolidTools, ABentFaceWithNoDiagonalClearOfTheOtherSolidIsPartedIntoAFanFromItsCorner) {
  // In 14051 and 17986 the snap moved the inner corner of an L-shaped prism's end face onto the other solid, in 4855
  // and 10215 a corner of a 16- and a 12-sided cylinder's end, and a side of the other solid lies on the face beside
  // that corner: the ear there, or the one diagonal that cuts the corner off with two triangles and the side that
  // closes the rest, passes within 0.004 of that side, so the face stayed whole and bent, and the volumes came out
  // 1.1e-6 to 4.4e-6 off. Parted into a fan of triangles from the corner, every parting side passes clear.
  expect_misfits_right({4855, 10215, 14051, 17986}, 1e-6);
}

TEST_F(SolidTools, ABentFaceWithNoWayOfPartingFromItsCornersIsPartedAroundWhereASideOfTheOtherSolidComesThrough) {
  // In each pair the snap bent a face by its corners, and no way of parting it from them, by an ear, a diagonal or a
  // fan, passed clear of the other solid (in 268 the slanted side of a triangular prism, bent at the two corners of one
  // edge, through which a 24-sided cylinder passes): the face stayed whole and bent, and the volumes came out 1e-6 to
  // 4e-6 off. Parted into triangles around the point where a side of the other solid comes through it, every
  // parting side ends on that side.
  expect_misfits_right({268, 4671, 8201, 18913}, 1e-7);
}

TEST_F(SolidTools, ABentFaceWithNoWayOfPartingFromItsCornersIsPartedAroundWhereTheOtherSolidTouchesIt) {
  // In each pair the snap bent a face by its corners, no way of parting it from them passed clear of the other solid,
  // and no side of the other came through it steeply: the face stayed whole and bent, and the volumes came out 3e-6 to
  // 1.3e-5 off. Parted into triangles around a corner of the other solid that lies on it, or a point where a side of
  // the other passes through it, inside it or on a side that the snap left where it was, the pieces of both meet there.
  // In 44615 a side of the face runs beside a side of the other solid at a hair's angle, and the face was offered no
  // parting from its corners at all.
  expect_misfits_right({2691, 5400, 7245, 44615}, 1e-7);
}

TEST_F(SolidTools, ABentFaceIsPartedAroundWhereTheOtherSolidTouchesASideThatEndsAtAMovedCornerInThePlaneTheFaceHad) {
  // In each pair the only point where the other solid touches the bent face lies on a side that ends at a corner the
  // snap moved: near its end that stayed (3952, 12206), or along a side that the snap moved within the face's plane
  // (4230, 24493). There the point still lies in the plane the face had, and the fan around it leaves the triangles
  // that hold no moved corner in it; the face stayed whole and bent, and the volumes came out 2.9e-6 to 4.2e-5 off.
  expect_misfits_right({3952, 4230, 12206, 24493}, 1e-7);
}

TEST_F(SolidTools, AFaceBentByOneSidesEndsIsPartedIntoAStripAlongASideOfTheOtherSolidBesideIt) {
  // In each pair the snap bent a face by the two ends of one of its sides (a box's side in 443, a cylinder's facet in
  // 14951), and a side of the other solid runs along the face 0.002 to 0.004 beside that side. No fan through a point
  // of the other solid keeps the face flat, and the volumes came out 2.8e-6 and 1.1e-6 off. The strip along the other
  // solid's side takes the bend, and the rest keeps the plane the face had.
  expect_misfits_right({443, 14951}, 1e-6);
}

TEST_F(SolidTools, AFaceCutAlongASideOfTheOtherSolidAHairOffItsPlaneKeepsItsPlane) {
  // In 69 the sharp side of a triangular prism runs along a side of an L-shaped prism, 3.5e-4 inside it at one end and
  // as far outside at the other, and the cut along it parts that side into two pieces that the union keeps both of.
  // Joined again, the whole side leaned on the point where the sharp side leaves the L, and the union came out 2.8e-6
  // off; the ends of the cut now go apart in thin pieces of their own and the side keeps its plane.
  expect_misfits_right({69}, 1e-8);
}

TEST_F(SolidTools, ThePiecesOfAFaceThatAnEdgeOfTheOtherSolidCrossesAlongItKeepTheirPlane) {
  // A square prism turned 45 degrees runs through the cube with its lowest edge along the cube's bottom, tilted so
  // that the edge passes through the bottom's plane halfway, `lean` below it at one end and as far above at the other.
  // The cut along the edge parts the bottom into two pieces, each leaning on the two ends, and the faces of the tunnel
  // meet them there: nothing can join the two again. Leaning so, they bounded 0.0033 cubic inches more than the bottom,
  // or 0.0083 less; now a strip along the edge takes each bend, and the rest of each piece keeps the bottom's plane.
  // The difference touches itself along the edge. The union keeps only the two pieces along it, which go together
  // again before any is parted: parted first, their strips leaned, 1.3e-5 and 3.3e-5 cubic inches off. So in 1018,
  // where a seven-sided cylinder's edge runs so along a side of an L-shaped prism, 9.5e-5 off at either end, and in
  // 6756, 8993 and 40247: 1.2e-6 to 1.4e-5 off before.
  const std::vector<Vec3> diamond{{5, -4, -1}, {7, -2, -1}, {5, 0, -1}, {3, -2, -1}};
  const Mat4 along_y = mat4_rotation(kUnitX, -kPi / 2).value();
  for (const double lean : {2e-4, -5e-4}) {
    const Mat4 tilted = mat4_rotation_about_line({5, 5, 0}, kUnitX, lean / 5).value() * along_y;
    const auto volume_of = [&](SolidToolMode mode) {
      model = {};
      const SolidResult result =
          run(mode, put_group(model, make_prism(diamond, 12), tilted), box({0, 0, 0}, {10, 10, 10}));
      EXPECT_NE(result.issue, SolidIssue::Open) << "lean " << lean;
      double total = 0;
      for (const InstanceId id : result.results) total += entities_volume(contents(id));
      return total;
    };
    const double shared = volume_of(Intersect);
    EXPECT_NEAR(volume_of(Subtract) + shared, 1000, 1e-6) << "lean " << lean;
    EXPECT_NEAR(volume_of(Union) + shared, 1096, 1e-9) << "lean " << lean;
  }
  const SolidTrial trial = run_solid_trial(1018, SolidPose::NearGrid);
  EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << trial.details;
  EXPECT_LE(trial.volume_error, 1e-7);
  expect_misfits_right({6756, 8993, 40247}, 1e-7);
}

TEST_F(SolidTools, TheRestOfAFaceBesideAStripTurnsWithTheBendSoThatThePiecesBoundTheVolumeOfTheFace) {
  // In 111673 the snap moved both ends of one side of a box's 8 by 24 side inwards by 0.0009, turning the face about
  // its far side, and the face was parted into a strip along a cylinder's side beside it. With the rest laid back into
  // the plane the face had, the two pieces bounded 0.06 cubic inches more than the face, and the volumes came out
  // 1.3e-5 off; the rest turned with the bend bounds what the face did.
  expect_misfits_right({111673}, 3e-6);
}

TEST_F(SolidTools, AStripTurnedToMeetASideTheSnapTookBeyondTheToleranceIsPartedOffBesideATriangleThatKeepsItsSide) {
  // In 122 a box's side lies on the upright edge of a 20-sided cylinder, the box's own upright edge 0.002 beside it on
  // the cylinder's facet, and their tops flush. The snap moved the cylinder's edge 0.0014 into the box at its top and
  // the box's corner with it onto the facet: the strip's new corners, laid into the plane the facet had, missed the
  // box's edge, and laid into the plane its rest turns to they meet it. The facet across the cylinder's edge is parted
  // by a triangle that keeps that edge whole, which the strip meets, and the box's side, bent by one corner, and that
  // facet, parted far apart, no longer lean on each other. Kept whole and bent, the box's side and two facets were
  // taken two ways, 3.1e-6 off. The same partings bring 20757, 42574 and 106185 in, 2.1e-6 to 1.1e-5 off before.
  expect_misfits_right({122, 20757, 42574, 106185}, 1e-6);
}

TEST_F(SolidTools, BentFacesThatHoldEachOthersMovedCornersArePartedBothWhereOneIsPartedAroundWhereTheOtherTouchesIt) {
  // In 1299 the snap, whose turns did not settle, bent a side of an L-shaped prism by one corner and the slanted side
  // of a triangular prism by all four, each holding a corner by which the other was bent: both had a way of parting,
  // the slanted side around a corner of the L on its side, but both were kept whole and the volumes came out 1.6e-6
  // off. The fan's pieces all meet at that corner, whatever bend the other face keeps, so both are parted.
  expect_misfits_right({1299, 8038, 14283, 54337}, 1e-7);
}

TEST_F(SolidTools, AFacePartedAroundWhereTheOtherSolidTouchesItNeedNotSeeEveryCornerFromThere) {
  // In each pair an L-shaped prism's end face was bent by corners that the snap moved, and the point where the other
  // solid touches it was offered no fan: in 25045 and 29703 the point lies in one arm of the L and its inner corner
  // hides a corner from it, in 104130 and 23579 the snap laid a corner of the L on the point, which so lies on two of
  // its sides. The face stayed whole and bent, 5e-6 to 1.5e-5 off. Parted into triangles from the point to the corners
  // that it sees, the corners that it does not see cut off flat beyond them, or from the corner that the point lies
  // on, the pieces of both solids meet there.
  expect_misfits_right({25045, 29703, 104130, 23579}, 1e-9);
}

TEST_F(SolidTools, AFacePartedAroundWhereTheOtherSolidTouchesItPassesASideThatFloatsOverItByACorner) {
  // In 312 a square prism's corner stands in an octagonal prism's, whose upright edge runs 0.0035 to 0.005 outside the
  // square's; in 732 a box turned on its edge lays that edge 0.0018 over the top of an L-shaped prism, across its inner
  // corner. The snap bent a face of each by corners that it moved onto the other solid, and the fan around where the
  // other touches the face was refused: its sides passed the other's edge within the laying's reach near a corner of
  // the face, though no nearer than that corner. Kept whole and bent, the face was taken two ways by the intersection
  // and the difference, 1.0e-6 and 3.2e-6 off. Parted, its pieces are flat. In 732 the union touches itself along an
  // edge.
  for (const std::uint32_t seed : {312, 732}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-6) << "seed " << seed;
  }
}

TEST_F(SolidTools, AFanAroundWhereACornerOfTheOtherSolidTouchesABentFaceMeetsTheFacesBentByThatCorner) {
  // In 1749 an upright edge of a 24-sided cylinder lies in both end faces of an L-shaped prism, along the side from
  // the L's inner corner; the snap moved the edge's bottom end onto each end face, bending the cylinder's two faces
  // along the edge, and the L's inner corner onto the edge. The fan around that end was refused: its side to a corner
  // of the end face runs 7.5 degrees off a cylinder face bent through the end and crossed the plane fitted to that face
  // 0.0011 from the end. Parted there, the end faces were then taken to lean on the cylinder's faces parted at the end,
  // and they on them. Kept whole and bent, the faces came out 2.4e-6 off; 4362 and 24022 3.7e-6 and 9.6e-6, each for
  // one of the two. Parted, they meet at the end. The difference in 1749 touches itself along an edge.
  for (const std::uint32_t seed : {1749, 4362, 24022}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-6) << "seed " << seed;
  }
}

TEST_F(SolidTools, ADiagonalFromABentCornerPassesASideOfTheOtherSolidLyingInTheFaceByTheCorner) {
  // In 1248 an upright edge of a cylinder lies in the end face of an L-shaped prism, 0.0011 beside a corner of it; the
  // snap bent that face by corners it moved onto the cylinder, and the diagonal from the moved corner passed the edge
  // 0.0003 off, within the tolerance, 0.0015 along from that corner, and was refused. Kept whole and bent, the face was
  // taken two ways by the union and the difference, 1.5e-6 off. In 36802 an edge of an L-shaped prism lies so in a
  // bent face of a cylinder, 1.0e-6 off. Parted, the pieces are flat and meet the edge alike.
  expect_misfits_right({1248, 36802}, 1e-6);
}

TEST_F(SolidTools, APointThatRunsOnStraightBesideACrackGoesApartWithTheCrack) {
  // In 1817 a triangular prism's sharp side runs 7.9e-4 beside the inner corner edge of an L-shaped prism, and the weld
  // drew the two points where the prism's faces cross that edge into one. The prism's 192 square inch face then ran
  // past the sharp side's end, 0.0011 off, to that point, 7.9e-4 off its plane and in line with its neighbours, and no
  // other face ran along that side: it borders a crack that the repair closes. Kept, the point bent the whole face and
  // the difference came out 2.5e-6 off. In 11876 and 42585 likewise, 1.0e-5 and 4.9e-6 off.
  expect_misfits_right({1817, 11876, 42585}, 1e-8);
}

TEST_F(SolidTools, AFaceThatTheSnapBentByOneCornerOffItsPlaneAndSlidOthersAlongIsPartedAtThatCorner) {
  // In 101 the end face of an L-shaped prism runs a hair beside the middle of a square prism turned 45 degrees, whose
  // upright edge floats 0.0016 over the face beside the L's arm and on past its inner corner. The snap moved three
  // corners of the face, but only the inner corner off its plane, 0.0006, onto a face of the square prism; the other
  // two slid along the plane onto the square prism's top. Taken as bent by three corners beside the edge, the face was
  // kept whole and taken two ways by the union and the difference, 7.0e-6 off; parted at the inner corner past the
  // edge floating beside it, its pieces are flat. So in 32044 and 103876. In 722 the triangle cut off at such a corner
  // passed 0.0002 from the L's inner corner, which so lies on its side: the rest, pinched there, came apart, 3.8e-6
  // off.
  expect_misfits_right({101, 32044, 103876, 722}, 1e-6);
}

TEST_F(SolidTools, BentFacesTurnedNearlyAlikeThatHoldEachOthersMovedCornersArePartedWhereOneWasBentByOneCorner) {
  // In 92 a 24-sided cylinder's upright edge lies on the end face of an L-shaped prism: the snap moved the L's inner
  // corner onto the edge's top end and the edge's bottom end onto the end face, so that each of the cylinder's two
  // faces along the edge, bent by that one corner, turns 7.5 degrees from the end face, and each of the two holds a
  // corner by which the other was bent. Faces of the two solids run along each other elsewhere, and there each was
  // taken to lean on the other's bend, so all stayed whole and the volumes came out 8.3e-6 off; in 584, 3295 and 20295
  // 2.4e-6 to 7.2e-6.
  expect_misfits_right({92, 584, 3295, 20295}, 1e-6);
}

TEST_F(SolidTools, ABentFaceIsPartedAtEachCornerThatTheSnapMoved) {
  // In 255 and 560 the snap moved two corners of a cylinder's end apart from each other onto the other solid, in 567
  // two of an eight-sided one's, and in 371 three corners of a box's face: only one corner or the two ends of one side
  // were cut off, so each face stayed whole and bent, and the volumes came out 1.1e-6 to 1.2e-5 off. In 567 the
  // difference touches itself along an edge.
  for (const std::uint32_t seed : {255, 371, 560, 567}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-8) << "seed " << seed;
  }
}

TEST_F(SolidTools, ABentFaceIsPartedAcrossASideOfTheOtherSolidThatCrossesItSteeply) {
  // In 1008 the snap moved a corner of a 16-sided cylinder's end onto a box's edge that lies on that end and crosses
  // it; in 2754 a 24-sided one's end is crossed so by an edge 0.002 off it, and in 774 a box's face at 60 degrees.
  // Every side that could part the corner off passes that edge within 0.004, so the face stayed whole and bent, and
  // the volumes came out 8.3e-6, 1.7e-6 and 1.1e-6 off.
  struct Pair {
    std::uint32_t seed;
    double most_error;
  };
  for (const auto [seed, most_error] :
       {Pair{774, 1e-9}, Pair{1008, 1e-6}, Pair{1357, 1e-6}, Pair{2754, 1e-9}, Pair{4196, 1e-9}}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, most_error) << "seed " << seed;
  }
}

TEST_F(SolidTools, FacesOfBothSolidsBentAtOnePointArePartedThere) {
  // In 44 the snap moved a cylinder's top corner onto a side of a box and the box's corner, a hair above it, onto that
  // point, bending faces of each there. Each kept the other's whole as bent by a corner near its own, and the volumes
  // came out 2.1e-6 off; the partings of both run to that one point, where the cuts meet.
  for (const std::uint32_t seed : {44, 5602, 8466}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-9) << "seed " << seed;
  }
}

TEST_F(SolidTools, ACornerThatTheSnapMovesByLessThanAFaceMayBendCountsAsUnmoved) {
  // In each pair the snap bent a face by one corner and moved others of it by four to nine tenths of a millionth
  // of an inch. Counted as moved, they kept the face whole and bent, and the volumes came out 5e-8 to 4e-7 off.
  for (const std::uint32_t seed : {17747, 102946, 119914}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-8) << "seed " << seed;
  }
}

TEST_F(SolidTools, TheSideThatPartsABentFaceIsSoftAndSmooth) {
  // The cube less the box: the three faces around the snapped corner are each parted along a side that shows no line.
  const InstanceId cube = box({-2, -2, -2}, {2, 2, 2}, cube_on_its_corner_over_a_box());
  const InstanceId rest = one(Subtract, box({0, 0, 0}, {10, 10, 10}), cube);
  EXPECT_EQ(contents(rest).faces.size(), 9);
  const std::vector<SolidEdge> marked = marked_edges(contents(rest));
  ASSERT_EQ(marked.size(), 3);
  for (const SolidEdge& edge : marked) {
    EXPECT_TRUE(edge.attrs.soft && edge.attrs.smooth && !edge.attrs.hidden);
  }
}

TEST_F(SolidTools, AResultOfSolidsThatMisfitByAHairIsRightOrReported) {
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_NE(trial.outcome, SolidTrial::Outcome::Wrong) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, SolidsWhoseFacesLieAHairApartFlushOrTurnedComeOutClosed) {
  constexpr std::uint32_t kSeeds[]{
      14,    17,    18,    21,    53,     61,     65,     95,     121,    124,    131,   258,   276,   304,
      312,   342,   384,   387,   412,    450,    536,    540,    545,    562,    578,   580,   584,   692,
      717,   766,   937,   1008,  1032,   1217,   1249,   1377,   1393,   1418,   1614,  1618,  1663,  1760,
      2124,  2145,  2249,  2572,  3041,   3115,   3415,   3725,   3846,   3889,   3992,  4164,  4898,  6302,
      6335,  6820,  7064,  7351,  7994,   10843,  12377,  21548,  27315,  29848,  32545, 39580, 40873, 41356,
      42834, 44293, 46047, 48299, 100282, 103177, 106755, 109365, 110097, 110654, 111908};
  for (const std::uint32_t seed : kSeeds) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
  }
  // In these an edge of the one solid lies on a sharp edge of the other once snapped, its whole length brought onto
  // it, and what is left of the second solid meets itself along that edge.
  for (const std::uint32_t seed : {5498, 8624, 9795}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, APiecesTrianglesStartFromItsFacesFirstCornerSoTheVolumesAddUp) {
  // A piece bent by a hair has no one volume: its triangles, from a corner keyed before its face's first one, put the
  // volumes of these pairs off by 1.5e-5 to 4.5e-5.
  for (const std::uint32_t seed : {795, 1353, 1379}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-6) << "seed " << seed;
  }
}

TEST_F(SolidTools, WhereFacesRunAlongEachOtherTheSnapLeavesNoFaceBentSoTheVolumesAddUp) {
  // In each pair faces of the two solids run along each other, and the snap left a face bent by a hair: moved straight
  // into the plane that its neighbour was laid into or onto a corner beside where the laying put it, or bent by one
  // corner or side and not parted. The volumes came out off by 1e-6 to 2.6e-5.
  for (const std::uint32_t seed :
       {16,   40,   84,   124,  125,  127,  160,  177,  193,  207,  208,  219,  234,  347,  362,  442,
        451,  453,  487,  521,  533,  610,  625,  626,  637,  662,  696,  850,  862,  866,  896,  909,
        918,  920,  927,  972,  976,  1054, 1085, 1094, 1100, 1104, 1154, 1207, 1216, 1220, 1255, 1260,
        1264, 1330, 1362, 1444, 1456, 1470, 1519, 1539, 1554, 1570, 1574, 1588, 1673, 1677, 1725, 1747,
        1802, 1809, 1884, 1891, 1902, 1908, 1921, 1932, 1933, 1939, 1992, 1998}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-6) << "seed " << seed;
  }
}

TEST_F(SolidTools, BentFacesThatHoldEachOthersCornersWhileTheSnapDoesNotSettleStayWhole) {
  // Faces of the two run along each other, and a bent face of each holds the corner by which the other was bent: each
  // turn of the snap moves the other's corner again. Parted, the two came out with faces around an edge that do not
  // take turns.
  expect_misfits_right({30264});
}

TEST_F(SolidTools, WhileTheSnapDoesNotSettleOnlyTheBentFacesThatHoldEachOthersCornersStayWhole) {
  // Faces of the two run along each other and the snap's turns did not settle. Where any bent face of the one and one
  // of the other held each other's moved corners, no face was parted, and where a bent face had no way of parting but
  // across a side of the other solid that meets its parting side, it was not parted there: the faces stayed bent, and
  // the volumes came out 1.2e-6 to 4.0e-6 off.
  expect_misfits_right({3379, 5448, 5848, 6307, 7536}, 1e-6);
}

TEST_F(SolidTools, WhileTheSnapDoesNotSettleTwoBentFacesThatHoldOnlyEachOthersCornersArePartedBoth) {
  // In each pair an edge of one solid runs along an edge of the other within the tolerance, and the end of each that
  // lies along the other was moved onto it: a face of each, bent by that corner or by the two ends of a side, holds
  // the other's. Both stayed whole, and the volumes came out 1.0e-6 to 1.4e-5 off. Where such faces hold more than one
  // face of the other so, or were bent at more corners, they stay whole: parted, 10259 opened and 35832 came to touch
  // itself along an edge.
  expect_misfits_right({413, 497, 1292, 1820, 1877}, 1e-6);
  expect_misfits_right({10259, 35832});
}

TEST_F(SolidTools, ACornerThatAFaceRefittedAfterTheLayingComesNearLiesOffIt) {
  // In each pair a corner of one solid lay a hair beyond the tolerance of a face of the other when the snap laid its
  // solid onto that face, and so was left where it was; a later turn moved the face's corners, and its plane as
  // refitted came within the tolerance of the corner. In 13284, two cylinders of few sides and of many, the corner lay
  // 0.00104 from the plane and then 0.00089. The cuts took the corner to lie on the face, where the snap never had
  // it, and the volumes came out 1.2e-6 to 4.3e-6 off.
  expect_misfits_right({8543, 13284, 51474, 107125}, 1e-7);
}

TEST_F(SolidTools, ASideWithAnEndThatTheSnapLeftOffAFaceDoesNotLieInIt) {
  // In each pair a side of one solid runs along a face of the other at a hair's angle. In 113430 a side of an
  // eight-sided cylinder lay 0.00034 and 0.00139 from the face's plane when the snap laid the cylinder onto it, so one
  // end was left off the face; the piece that the face's parting made came within 0.00091 of both. The cuts took the
  // side to lie in that plane and clipped the line where the two meet by the face alone: 18933 touched itself along an
  // edge, and 113430's volumes came out 3.3e-6 off. In 110289 the snap put a corner of the face onto such a side,
  // which so lies on the face.
  expect_misfits_right({18933, 113430}, 1e-7);
  expect_misfits_right({110289}, 1e-6);
}

TEST_F(SolidTools, ACutRunsOnToACornerBesideItsEndOnlyWhereTheSnapLaidThatCornerOnTheOtherFace) {
  // In 48086 a corner beside where a cut ends lay 0.00101 from a face's plane when the snap laid its solid onto that
  // face, and so was left off it; the face's plane as it is now lies 0.00098 from it. The cut ran on to the corner as
  // to one laid on the face, and the volumes came out 7.7e-7 off.
  expect_misfits_right({48086}, 1e-8);
}

TEST_F(SolidTools, WhileTheSnapDoesNotSettleTheFacesAlongTwoEdgesThatRunTogetherArePartedTwoByTwo) {
  // In each pair an edge of one solid runs along an edge of the other, and the end of each that lies along the other
  // was moved onto it, bending both faces along it: each face of the one holds the corner that bent both faces of the
  // other. In 4991 the end of a triangular prism's square edge went onto an edge of a four-sided cylinder and the
  // cylinder's end onto the prism's edge. All four stayed whole, and the volumes came out 2.0e-6 and 2.3e-6 off.
  expect_misfits_right({1694, 4991}, 1e-6);
}

TEST_F(SolidTools, WhileTheSnapDoesNotSettleBentFacesThatHoldEachOthersCornersAtOnePointArePartedBoth) {
  // In each pair the snap moved a corner of each solid onto one point, and faces of both around it were bent by it, so
  // that each holds the corner that bent the others. In 194 two faces of an eight-sided cylinder and two of a
  // hexagonal prism meet so: all four stayed whole, and the volumes came out 2.4e-6 to 8.7e-6 off.
  expect_misfits_right({194, 114416, 119858}, 1e-6);
}

TEST_F(SolidTools, BentFacesThatTurnAlikeAndHoldEachOthersCornersArePartedBoth) {
  // No faces of the two run along each other. In each pair a bent face of one solid and one of the other turn within
  // 14.5 degrees of each other and each holds a corner by which the other was bent: both stayed whole, and the volumes
  // came out 1.0e-6 to 1.5e-6 off.
  expect_misfits_right({776, 1830, 2865}, 1e-6);
}

TEST_F(SolidTools, WhereFacesRunAlongEachOtherABentFaceIsPartedClearOfTheOtherSolidAndOfItsSides) {
  // In each pair faces of the two solids run along each other. In 111029 and 112616 the laying moved more corners of a
  // face than the two ends of a side. Parted at each of them, 111029 was refused: one triangle had a corner 0.00075
  // from the side across it, which the weld laid onto that side. In 112616 a prism's sharp edge, laid into a face of an
  // L, crosses the L's edge there at a hair's angle: parted, the prism's slope kept the edge's corner 0.0014 beside the
  // L's, the sliver between the two edges was left to neither solid, and the union came out with faces around an edge
  // that do not take turns. In 44327 no way of parting a bent face passed clear of the other solid; parted across a
  // side of it that crosses the face steeply but passes the parting side 0.0026 away, it came out open.
  expect_misfits_right({44327, 111029, 112616});
}

TEST_F(SolidTools, WhereFacesRunAlongEachOtherABentFaceIsPartedAcrossASideOfTheOtherSolidThatMeetsItsPartingSteeply) {
  // Faces of the two solids run along each other, and every way of parting a bent face passes within 0.004 of a side
  // of the other solid that lies on the face and crosses the parting side steeply: in 578 the snap moved the four
  // corners of a triangular prism's face, and its diagonal crosses a 20-sided cylinder's upright edge at 45 degrees,
  // 0.00007 from it. Left whole and bent, the faces moved the volumes by 2.4e-6 to 5.9e-6 of the solids.
  expect_misfits_right({578, 4023, 5942, 6062, 8214}, 1e-6);
}

TEST_F(SolidTools, WhereFacesRunAlongEachOtherAFaceThatTheLayingBentAtSeveralCornersIsPartedSoTheVolumesAddUp) {
  // Faces of the two solids run along each other, and the snap moved three or four corners of a face, or two that are
  // not the ends of one side: an L's end face at four corners (256) and at three (1752), four sides of a cylinder at
  // all four (873), and a twelve-sided cylinder's end at two corners apart (1935). Left whole and bent, those faces
  // moved the volumes by 1.0e-6 to 7.0e-6 of the solids.
  expect_misfits_right({256, 873, 1752, 1935}, 1e-6);
}

TEST_F(SolidTools, WhereTwoSidesCrossBesideACornerAShortCutFromThePointLeavesNoRoomToPartAroundIt) {
  // In 2425 a triangular prism's sharp edge passes 0.0003 beside the end face of another and crosses two of that
  // face's sides near their corner, 0.00065 apart. The crossing nearer the corner stayed halfway between the sides; the
  // other, once the snap had parted the bent face along its side, went where that side passes through the one face
  // along the sharp edge, off the other, the slope, as if the slope had room to be parted around it. But the end
  // face's cut in the slope, from there to the first crossing, is shorter than the tolerance: the slope's pieces folded
  // over the two points, and the union and the difference came out open.
  expect_misfits_right({2425});
}

TEST_F(SolidTools, TwoSidesThatPassEachOtherNearACornerMeetWhereTheyLeaveTheFewestPlanes) {
  // In each pair a side of one solid passes a side of the other within the tolerance, a little more than the
  // tolerance from a corner of one: in 1851 a cylinder's upright edge passes 0.0008 beside an L's side, 0.0012 from
  // the L's corner. That corner left the faces too little room to be parted short of it around any point but halfway
  // between the sides, off all four planes along them, and the volumes came out 1.8e-6 to 1.5e-5 off. In 119392 the
  // point that leaves the fewest planes bends a face 0.0016 from a corner of its cylinder that lies on the other
  // cylinder's end face, and the difference came out with faces around an edge that do not take turns; it is made
  // again with the point halfway, as before.
  expect_misfits_right({1851, 4064, 8527, 16890}, 1e-6);
  expect_misfits_right({119392}, 1e-6);
}

TEST_F(SolidTools, TwoSidesThatPassEachOtherNearACornerMeetWhereTheFacesThatThePointLeavesHaveRoom) {
  // In 226 a cylinder's upright edge passes 0.0008 beside a triangular prism's bottom edge, 0.002 from the prism's
  // corner. The prism's edge passes through the planes of both cylinder faces along the upright edge, 0.00025 apart,
  // and each point leaves the other plane by as much. The first of the two leaves a face whose cut with the prism's
  // bottom runs only 0.0016 to the corner, too short to be parted around it, so the sides met halfway, off the prism's
  // front face by 0.0004, which bent over its 64 square inches (3.5e-6). The other point, as good, leaves a face with
  // room to spare. In 11630 the union touched itself where the two sides met halfway.
  expect_misfits_right({226, 7418, 11630, 16879}, 1e-6);
}

TEST_F(SolidTools, ASideThatRunsAlongAFaceMeetsASideOfTheOtherSolidWhereItLeavesTheFewestPlanes) {
  // In each pair a side of one solid runs along a face of the other, a hair off its plane, and passes a side of that
  // solid within the tolerance. No face along the two had room to be parted around a point where one side passes
  // through a plane along the other, so the point stayed halfway between the sides, off planes along both (in 824,
  // 913 and 1118 off three of them by half the gap between the sides), and the volumes came out 2.2e-6 to 7.9e-6 off.
  expect_misfits_right({824, 913, 1118, 5166}, 1e-6);
}

TEST_F(SolidTools, TwoSidesMeetWhereTheFacesThatThePointLeavesCanBeParted) {
  // In each pair an edge of one solid runs along a face of the other a hair off its plane, 0 to 0.0004 in 141 where a
  // triangular prism's upright edge runs along a box's face, and passes an edge of that face within the tolerance.
  // Where the two met, the point left only the plane of the prism's slanted face, which seemed to have room to be
  // parted around it; but every parting point along the edge lay on the box's face, a hair from where the box's face
  // meets the slanted one, so the slanted face stayed whole and bent and the volumes came out 1.1e-6 to 3.7e-6 off.
  // The point now goes where it leaves a face of the box instead, which is parted around it.
  expect_misfits_right({141, 953, 1205, 1228}, 1e-7);
  expect_misfits_right({588}, 1e-6);
  // Here the edge stays off the plane of the face it runs along, on one hand of it, all over that face, and the face
  // along the edge is parted beside it as before; taken onto the other face, the points stayed bent there.
  expect_misfits_right({1657, 16794}, 1e-7);
}

TEST_F(SolidTools, AFaceIsPartedAroundABentEndWhereItsSideRunsAlongTheOtherSolid) {
  // In each pair a side of one solid runs along a face of the other a hair away, and two sides cross there at a point
  // off the plane of a face along the first. Every parting point along that side lay within the tolerance of the face
  // it runs along, and a cut beside the side left a corner too narrow to part, so the face stayed whole and bent, and
  // the volumes came out off by 1.4e-6 to 8e-6.
  expect_misfits_right({120, 430, 463, 644, 1606, 1679, 1762}, 1e-6);
}

TEST_F(SolidTools, AFaceIsNotPartedAlongTheSideThatItsBentEndLiesJustInside) {
  // A cut ends a hair inside a side of the face, and another runs down beside that side. Seen from the end, the
  // half-plane beyond the side spans a little less than half a turn; parted across it too, the face was cut along its
  // own side, and the union came out open.
  expect_misfits_right({51753}, 1e-6);
}

TEST_F(SolidTools, AFaceIsPartedWhereASideOfTheOtherSolidRunsAlongItOffItsPlaneToTheNeighbouringFace) {
  // In each pair an upright edge of one solid, a box's in 104 and an L-shaped prism's inner corner in 1829, runs along
  // the slanted side of a triangular prism within the tolerance of its plane, and leaves the plane by 0.0003 and
  // 0.0005 where it reaches the prism's end face. The two faces along the edge made the same cut, and the lines where
  // each meets the slanted plane lie less than 0.001 apart all the way: no parting across them was wide enough, the
  // side stayed whole and bent, and the volumes came out 2.5e-6 and 1e-5 off. Only one of the two faces passes through
  // the plane there.
  expect_misfits_right({104, 1829}, 1e-7);
}

TEST_F(SolidTools, AFaceIsPartedAroundABentEndByCutsRunStraightWhereNoPartingOnTheirLinesLiesClear) {
  // In each pair a side of one solid runs along a face of the other a hair off its plane, and where it reaches the
  // face's neighbour the faces along it meet the face on lines within the tolerance of each other or of a face of the
  // other solid that passes through the end. Every parting on those lines lay within the tolerance of such a face, so
  // the face stayed whole and bent, and the volumes came out 1.9e-6 to 3.4e-6 off.
  expect_misfits_right({191, 568, 746}, 1e-6);
}

TEST_F(SolidTools, APointBesideTwoSidesOfAThinWedgeGoesOnlyIntoTheSideWhoseLineItLiesOn) {
  // In each pair an upright edge of a cylinder runs along a face of the other solid 0.0006 to 0.0009 off its plane,
  // and the cylinder's face beside it is parted around the end where the edge meets the other solid's next face, at a
  // point on the edge 0.02 up. The face of the other solid ends at a cut a hair beside the edge, and the next face of
  // the cylinder keeps a wedge between the two that is narrower than the tolerance: the point lay within it of the cut
  // as of the edge, went into both, and bent the other solid's face by 0.0006 over 64 to 288 square inches.
  expect_misfits_right({387, 1425, 1595}, 1e-7);
  // Here a point lies on a side, and a hair from another side that turns off it: it goes into the side it lies on, and
  // the union closes.
  expect_misfits_right({7856});
}

TEST_F(SolidTools, ASideLevelWithAFaceOfTheOtherSolidAHairOffItGoesOntoItsPlaneWhole) {
  // In each pair a side of one solid passes over a face of the other level with it, within the tolerance of its plane
  // but off it, and on beyond it at both ends, and moved onto that plane it takes no volume from its solid. The face
  // was parted along the side off its plane, and the pieces on both hands stayed bent over all their area (in 1764 a
  // face of 128 square inches by 0.00057, where a square prism's upright edge runs over a box's top), so the volumes
  // came out off by 1.5e-6 to 1.8e-5.
  expect_misfits_right({555, 1188, 1256, 1357, 1669, 1764}, 1e-6);
}

TEST_F(SolidTools, ACutEndTakesNoCrossingDecidedForASideFarFromIt) {
  // In each pair a cut ended at a crossing that faces around another side had decided, far from where the cut ends,
  // and the volumes came out off by 3e-6 to 1.1e-5.
  for (const std::uint32_t seed : {1194, 5297, 20391, 23789, 25844}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-6) << "seed " << seed;
  }
}

TEST_F(SolidTools, WhereSidesFoundApartLeaveAResultOpenEverySidesThatPassWithinTheToleranceMeet) {
  // In each pair one operation came out open or folded: the first face to ask found two sides apart, and faces around
  // them that lie nearer could then not meet there. Cut again with every two such sides meeting, it closes.
  expect_misfits_right({6736, 6894, 8163, 12873, 13442, 21314, 29148, 100800});
}

TEST_F(SolidTools, WhereEveryTwoNearSidesMeetASideRunningAlongAFaceMeetsTheOtherOnOneOfThem) {
  // A side that runs along a face of the other solid within the tolerance meets a side of it nowhere in particular.
  // Halfway between the two it leaves the planes of the faces along both, and these pairs stayed open or folded.
  expect_misfits_right({22191, 109881, 110307, 112818, 115881, 118978});
}

TEST_F(SolidTools, ASideLyingOnAFaceOfTheOtherSolidIsToldOnItselfWhetherItLiesThere) {
  // In each pair a face lies on one of the other solid turned by a hair, and a side of one was told to lie on the
  // other, or not, by a point on its line beyond its ends, where the line has left the other's plane. One operation
  // came out open.
  expect_misfits_right({5112, 12790, 29248});
}

TEST_F(SolidTools, APieceOfTheSecondSolidUnderAFlushPieceOfTheFirstIsFlushToo) {
  // In each pair an edge of one solid lies a hair inside a face of the other, and the faces along the edge cut a strip
  // out of that face. The pieces along the edge lie within the tolerance of the face and were found flush on it, but
  // the strip under them, wider than the tolerance across their planes, was told by where it lies: one operation kept
  // it alone and came out open.
  expect_misfits_right({3820, 21556, 29916, 109645, 110215});
}

TEST_F(SolidTools, FacesTurnedByAHairArePartedAlongASideThatClosesACornerNearWhereTheyCross) {
  // Two faces lie on each other turned by a hair and cross along a line. A side of the first passes through the
  // second's plane near that line and lies off it at its middle, so it did not part the second face: the first face
  // had a corner piece by the line that the second lacked, and the union kept both and came out open.
  const SolidTrial trial = run_solid_trial(6426, SolidPose::NearGrid);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
}

TEST_F(SolidTools, FacesLyingOnEachOtherArePartedAlongEachOthersSidesWhicheverSolidComesFirst) {
  // In each pair two parallel faces lie on each other, but the first corner of the second solid's face lies off the
  // first's plane, while the first's lies on the second's, and neither was parted along the other's sides. One
  // operation came out folded.
  expect_misfits_right({27623, 37935, 131917, 144355});
}

TEST_F(SolidTools, AFaceIsPartedAlongAChainOfCutsThatAShortLinkCloses) {
  // In each pair the chain of cuts across a face has a link shorter than the tolerance between two longer cuts, as
  // where two faces of the other solid meet at a corner just beyond the tolerance of the face and each ends its cut
  // where its own side passes it. Without the link the face was left whole, and a result came out open.
  for (const std::uint32_t seed : {15209, 21641, 102118, 116441}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << "seed " << seed << ": " << trial.details;
    EXPECT_LE(trial.volume_error, 1e-6) << "seed " << seed;
  }
}

TEST_F(SolidTools, AStripThatTwoCutsSideBySideLeaveInAFaceIsPartedOff) {
  // In each pair a sharp edge of a prism comes through a face of the other solid a hair inside its side, and the two
  // faces along the edge cut the face less than the tolerance apart, linked at their ends. Each cut took the other's
  // end beside its own as a point on it, the two crossed, and a piece of the face came out twisted and was lost.
  expect_misfits_right({110807, 110919});
}

TEST_F(SolidTools, ACutEndsAtACornerNearAFacesPlaneOnlyWhereTheCornerLiesOnTheFace) {
  // In each pair two faces cross at a shallow angle, and a corner of one lies within the tolerance of the other's plane
  // but beside the other face, farther from the line where they cross. The cut along that line ended at the corner,
  // outside the other face, which was parted only up to where the cut left it, and a result came out open or folded.
  expect_misfits_right({7521, 11329, 21261, 29520, 106911, 115828, 116177, 117891});
  // Here the corner also lies beside a sharp edge that lies on its face, and goes onto that edge: the union touches
  // itself along it.
  EXPECT_LE(run_solid_trial(14790, SolidPose::NearGrid).outcome, SolidTrial::Outcome::SelfTouching);
}

TEST_F(SolidTools, ARunOfCutsEachShorterThanTheToleranceStillClosesTheChainThatPartsAFace) {
  // In each pair the chain of cuts around the other solid's section through a face is closed by a run of cuts end to
  // end, each shorter than the tolerance, where the faces around a corner of the other solid end their cuts a hair
  // apart. A short cut was kept only between two long ones, so the chain broke, the face stayed whole, and every
  // result came out open.
  expect_misfits_right({16607, 29240, 100409});
}

TEST_F(SolidTools, TwoPointsThatTheCutNamedApartWithinTheToleranceStayApart) {
  // A triangular prism's sharp edge runs 0.00125 outside a face of an L-shaped prism, and the prism's two faces along
  // the edge part that face along lines 0.0006 apart. The weld took the ends of the two for one point at either end,
  // so four faces met along the nearer line without taking turns, and the union was reported as not closed. Now the
  // snap takes the sharp edge onto that face, and the difference meets itself along it.
  const SolidTrial trial = run_solid_trial(21331, SolidPose::NearGrid);
  EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << trial.details;
  EXPECT_LE(trial.volume_error, 1e-6);
}

TEST_F(SolidTools, FacesThatLeaveAnEdgeAtNextToNoAngleTakeTurnsAsTheirCornersLie) {
  // In each pair the result has two faces that leave an edge at next to no angle, each bent by a hair by the welds:
  // their planes told their order round the edge wrongly, so they seemed folded over each other and the result was
  // reported as not closed. In 16131 they are the two faces of a thin ridge that ends in a knife edge, and the rebuild
  // took one of them out as a folded sliver, leaving a fin of two faces back to back.
  expect_misfits_right({16131, 58101, 59735});
}

TEST_F(SolidTools, AShortCutThatLinksTwoCutsInOneFacePartsTheOtherFaceThatMadeItToo) {
  // A sharp edge of a prism comes through a face of the other solid a hair inside its side, and the strip between the
  // edge's two faces is closed at the prism's end by a cut shorter than the tolerance, made with the prism's end face.
  // There it only cut off the corner at the prism's tip, so that face kept the corner with its piece inside the other
  // solid: the union lost it, and four faces met at the strip's side.
  const SolidTrial trial = run_solid_trial(119977, SolidPose::NearGrid);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
}

TEST_F(SolidTools, ASideOnAFaceThatLeavesItsToleranceWithNoFaceAlongItCrossingPartsThatFace) {
  // A side of the first solid runs on the second's bottom from within the tolerance of it to 0.0014 off, and no face
  // along it crosses the bottom's plane: the bottom was not parted along it, kept a piece that reached past the first
  // solid's bottom, and the union came out open.
  const SolidTrial trial = run_solid_trial(20399, SolidPose::NearGrid);
  EXPECT_EQ(trial.outcome, SolidTrial::Outcome::Right) << trial.details;
}

TEST_F(SolidTools, BoxesThatAllButShareAFaceBecomeOneBox) {
  for (const double gap : {0.0, 0.0006, -0.0006}) {
    const InstanceId both = one(Union, box({0, 0, 0}, {10, 10, 10}), box({10 + gap, gap, 0}, {20, 10, 10 - gap}));
    EXPECT_NEAR(volume(both), 2000, 0.2);
    EXPECT_EQ(contents(both).faces.size(), 6);
    EXPECT_EQ(contents(both).edges.size(), 12);
  }
}

TEST_F(SolidTools, EveryOperationOnAPairCutsTheSolidsAsSnappedInTheOrderPicked) {
  // The second box lies a hair off the first and is snapped onto it, whichever of the two is cut.
  const InstanceId first = box({0, 0, 0}, {10, 10, 10});
  const InstanceId second = box({10.0005, 0, 0}, {20, 10, 10});
  for (const SolidToolMode mode : {Union, Subtract, Trim}) {
    Model picked = model;
    const SolidResult result = solid_difference(picked, Owner::root(), mode, first, second).value();
    EXPECT_NEAR(solid_volume(picked, Owner::root(), result.results.back()).value(), mode == Union ? 2000 : 1000, 1e-9);
  }
}

/// The volumes of the union of a box with a solid and of the solid less the box, which must be solid.
std::array<double, 2> union_and_rest(Model model, const Mat4& placement, const Entities& second) {
  const InstanceId a = put_group(model, make_box({0, 0, 0}, {10, 10, 10}));
  const InstanceId b = put_group(model, second, placement);
  std::array<double, 2> volumes{};
  for (const auto& [mode, volume] : {std::pair{Union, &volumes[0]}, std::pair{Subtract, &volumes[1]}}) {
    Model picked = model;
    const SolidResult result = solid_difference(picked, Owner::root(), mode, a, b).value();
    EXPECT_TRUE(result.solid()) << "mode " << static_cast<int>(mode);
    for (const InstanceId id : result.results) *volume += solid_volume(picked, Owner::root(), id).value();
  }
  return volumes;
}

TEST_F(SolidTools, AFaceTurnedByAHairAgainstAnotherIsLaidIntoIt) {
  // The second box's bottom rises from the first one's top to 0.0015 above it, and comes down onto it.
  const Mat4 turned = mat4_translation({0, 0, 10}) * mat4_rotation(kUnitX, 1.5e-4).value();
  const auto [united, rest] = union_and_rest(model, turned, make_box({0, 0, 0}, {10, 10, 10}));
  EXPECT_NEAR(united, 1000 + rest, 1e-5);
  EXPECT_NEAR(rest, 1000 + 10 * 10 * 0.0015 / 2, 1e-4);
}

TEST_F(SolidTools, AFaceTurnedByAHairIsLaidIntoAnotherThatItLeavesBySeveralThousandthsAtAFarCorner) {
  // The second box's bottom rises from 0.0004 above the first one's top to 0.0035, and comes down onto it.
  const double turn = 0.0035 / 9;
  const Mat4 turned = mat4_translation({0, 0, 10}) * mat4_rotation(kUnitX, turn).value();
  const auto [united, rest] = union_and_rest(model, turned, make_box({1, 1, 0}, {9, 9, 10}));
  EXPECT_NEAR(united, 1000 + rest, 1e-5);
  EXPECT_NEAR(rest, 640 + 8 * turn * (9 * 9 - 1 * 1) / 2, 1e-4);
}

TEST_F(SolidTools, AHoleKeepsTheSoftEdgesOfItsDrill) {
  const InstanceId drilled = one(Subtract, put_group(model, make_cylinder(2, 20, 12)), box({-5, -5, -1}, {5, 5, 1}));
  EXPECT_NEAR(volume(drilled), 2 * (100 - 12), 1e-9);
  EXPECT_EQ(marked_edges(contents(drilled)).size(), 12);
}

TEST_F(SolidTools, UnionKeepsCavitiesAndOuterShellFillsThem) {
  for (const auto& [mode, expected] : {std::pair{MergeMode::Union, 1992}, std::pair{MergeMode::OuterShell, 2000}}) {
    const std::array ids{hollow_cube(), box({5, 0, 0}, {15, 10, 10}), box({15, 0, 0}, {20, 10, 10})};
    EXPECT_NEAR(volume(solid_merge(model, Owner::root(), mode, ids)->results.at(0)), expected, 1e-9);
  }
}

TEST_F(SolidTools, SolidsThatTouchAlongAnEdgeArePartedWithTheirCavities) {
  const SolidResult result = run(Union, hollow_cube(), box({10, 10, 0}, {12, 12, 10}));
  EXPECT_TRUE(result.separated && result.solid());
  ASSERT_EQ(result.results.size(), 2);
  EXPECT_NEAR(volume(result.results[0]), 992, 1e-9);
  EXPECT_NEAR(volume(result.results[1]), 40, 1e-9);
}

TEST_F(SolidTools, AResultThatTouchesItselfIsPlacedAndReported) {
  const SolidResult result = run(Subtract, box({3, 3, 1}, {5, 5, 3}), hollow_cube());
  EXPECT_EQ(result.issue, SolidIssue::SelfTouching);
  EXPECT_NEAR(signed_volume(contents(result.results.at(0))), 984, 1e-9);
}

TEST_F(SolidTools, ResultsLieWhereTheOperandsLayInTheirFrames) {
  const Mat4 frame = mat4_translation({100, 0, 0}) * mat4_rotation(kUnitZ, kPi / 2).value() * mat4_scale({-2, 1, 1});
  const InstanceId b = box({0, 0, 0}, {5, 10, 10}, frame);
  model.root.instances.at_mut(b).name = "Wall";
  const InstanceId a = box({80, -20, 4}, {110, 10, 20});
  const InstanceId rest = one(Trim, a, b);
  EXPECT_EQ(model.root.instances.at(rest).transform, frame);
  EXPECT_EQ(model.root.instances.at(rest).name, "Wall");
  EXPECT_NEAR(volume(rest), 400, 1e-9);
  EXPECT_NEAR(model_bounds(model, SubtreeScope{{rest}}).max.z, 4, 1e-9);
  EXPECT_EQ(model.root.instances.ids(), (std::vector{a, rest}));
  EXPECT_EQ(model.definitions.size(), 2);
}

TEST_F(SolidTools, ASolidThatLooksInwardIsTurnedOut) {
  Entities inward = make_box({0, 0, 0}, {10, 10, 10});
  for (const FaceId face : inward.faces.ids()) flip_face(inward, face);
  EXPECT_NEAR(signed_volume(contents(one(Union, put_group(model, inward), box({5, 5, 5}, {15, 15, 15})))), 1875, 1e-9);
}

TEST_F(SolidTools, AVolumeFarFromTheOriginIsNotUpsetByACornerOffItsPlanes) {
  const Vec3 far{50'000, 50'000, 0};
  for (const double nudge : {0.0009, -0.0009}) {
    Entities cube = make_box(far, far + Vec3{2, 2, 2});
    cube.vertices.at_mut(cube.vertices.ids().front()).position += Vec3{nudge, 0, 0};
    EXPECT_NEAR(volume(put_group(model, cube)), 8, 0.01);
  }
}

TEST_F(SolidTools, TwoCopiesOfOneGroupLeaveNoDefinitionBehind) {
  const InstanceId first = box({0, 0, 0}, {10, 10, 10});
  const DefinitionId shared = model.root.instances.at(first).definition;
  const InstanceId second = put_instance(model, Owner::root(), shared, mat4_translation({5, 0, 0}));
  EXPECT_NEAR(volume(one(Union, first, second)), 1500, 1e-9);
  EXPECT_FALSE(model.definitions.contains(shared));
}

TEST_F(SolidTools, PaintAndTexturesStayWhereTheyShowed) {
  const MaterialId red = add_material(model.materials, "Red", {255, 0, 0}).value();
  const MaterialId blue = add_material(model.materials, "Blue", {0, 0, 255}).value();
  const auto painted = [&](MaterialId material, const Mat4& transform) {
    const InstanceId id = box({0, 0, 0}, {10, 10, 10}, transform);
    model.root.instances.at_mut(id).material = material;
    return id;
  };
  const Mat4 aside = mat4_translation({7, 3, 5}) * mat4_rotation(kUnitZ, 0.3).value();
  EXPECT_EQ(model.root.instances.at(one(Union, painted(red, {}), painted(red, aside))).material, red);

  const InstanceId mixed = one(Union, painted(red, {}), painted(blue, aside));
  EXPECT_EQ(model.root.instances.at(mixed).material, std::nullopt);
  const FaceItem top = std::ranges::max(collect_faces(model, SubtreeScope{{mixed}}, {}), {},
                                        [](const FaceItem& face) { return mean_point(face.outer).z; });
  EXPECT_EQ(top.front_material, blue);
  EXPECT_LT(distance(top.uv.front.u, aside.axis(0)) + distance(top.uv.front.origin, aside.translation()), 1e-9);
}

TEST_F(SolidTools, WhatIsLeftOfTheSecondSolidIsCutInTheFirstsFrameAndKeepsItsOwnCornersAndPaint) {
  const MaterialId red = add_material(model.materials, "Red", {255, 0, 0}).value();
  const MaterialId blue = add_material(model.materials, "Blue", {0, 0, 255}).value();
  const Mat4 frame = mat4_translation({100, 0, 0}) * mat4_rotation(kUnitZ, 0.3).value() * mat4_scale({-1, 1, 1});
  const InstanceId wall = box({0, 0, 0}, {10, 10, 10}, frame);
  const InstanceId post = box({92.5, 2, 2}, {95, 4.5, 12});
  model.root.instances.at_mut(wall).material = blue;
  model.root.instances.at_mut(post).material = red;
  const InstanceId rest = one(Subtract, post, wall);
  EXPECT_EQ(model.root.instances.at(rest).transform, frame);
  EXPECT_NEAR(volume(rest), 1000 - 2.5 * 2.5 * 8, 1e-9);

  // The wall's corners that the post leaves alone come back to the last bit; its faces have no map of their own.
  std::vector<Vec3> corners;
  for (const auto& [id, vertex] : contents(rest).vertices) corners.push_back(vertex.position);
  for (const Vec3& corner : rectangle_corners({0, 0}, {10, 10}, 0))
    EXPECT_NE(std::ranges::find(corners, corner), corners.end());
  int walls = 0;
  for (const FaceItem& face : collect_faces(model, SubtreeScope{{rest}}, {})) {
    if (face.front_material == blue) {
      EXPECT_FALSE(contents(rest).faces.at(face.id).attrs.uv.has_value());
      continue;
    }
    // The hole's walls are the post's faces turned inward, painted as the post showed them.
    EXPECT_EQ(face.front_material, red);
    const UvMap own = uv_axes_from_normal(-face.normal);
    EXPECT_LT(distance(face.uv.front.u, own.u) + distance(face.uv.front.v, own.v) +
                  distance(face.uv.front.origin, own.origin),
              1e-9);
    walls += 1;
  }
  EXPECT_EQ(walls, 5);
}

TEST_F(SolidTools, WhatIsLeftOfTheSecondSolidAgreesWithWhatTheTwoShareWhereTheirFacesRunAlongEachOther) {
  expect_misfits_right({1082, 1535, 1558}, 1e-6);
}

TEST_F(SolidTools, WhatIsLeftOfTheSecondSolidIsSnappedInItsOwnFrameWhereFromTheSharedSnapItFoldsWhereItTouches) {
  // In 45138 what is left of the second solid, cut from the snap in the first's frame with either solid's faces
  // first, touches itself along a cylinder's edge that runs a hair inside the other solid, where four faces meet that
  // do not take turns facing towards it and away: it only looks closed. Snapped in its own frame, it touches itself
  // there as a solid may.
  const SolidTrial trial = run_solid_trial(45138, SolidPose::NearGrid);
  EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << trial.details;
}

TEST_F(SolidTools, RefusalsLeaveTheModelAsItWas) {
  Entities open = make_box({0, 0, 0}, {1, 1, 1});
  remove_face(open, open.faces.ids().front());
  const InstanceId tray = put_group(model, open);
  const InstanceId big = box({0, 0, 0}, {10, 10, 10});
  const InstanceId small = box({1, 1, 1}, {2, 2, 2});
  const InstanceId beside = box({10, 0, 0}, {20, 10, 10});
  const InstanceId flat = box({0, 0, 0}, {1, 1, 1}, mat4_scale({1, 1, 0}));
  const Model before = model;
  const auto attempt = [&](SolidToolMode mode, InstanceId first, InstanceId second) {
    return solid_difference(model, Owner::root(), mode, first, second);
  };
  EXPECT_REFUSED(attempt(Union, big, big), "not allowed: pick two different solids");
  EXPECT_REFUSED(attempt(Union, big, tray), "not allowed: not a solid group or component");
  EXPECT_REFUSED(attempt(Subtract, big, small), "not allowed: nothing would be left of the second solid");
  EXPECT_REFUSED(attempt(Intersect, big, beside), "not allowed: the solids do not overlap");
  EXPECT_REFUSED(attempt(Split, small, beside), "not allowed: the solids do not overlap");
  EXPECT_REFUSED(attempt(Union, flat, big), "degenerate geometry: singular transform");
  EXPECT_REFUSED(solid_merge(model, Owner::root(), MergeMode::Union, {&big, 1}),
                 "not allowed: select at least two solids");
  EXPECT_TRUE(model == before);
}

TEST_F(SolidTools, ASideThatPassesUnderASharpEdgeOfTheOtherSolidMeetsItInOnePoint) {
  // An upright edge of a prism or a cylinder passes under the sharp edge of a triangular prism a hair beyond the
  // tolerance, and the two faces along the sharp edge end their cuts on it less than the tolerance apart.
  expect_misfits_right({34544, 56075});
}

TEST_F(SolidTools, ASideThatPassesThroughAFacesPlaneAlongItGivesWayOnlyWhereTheFaceBesideItCrosses) {
  // In 53609 the top of a triangular prism lies on a box's top, turned by a hair, and the top's long side passes
  // through the box's top partway along and runs to 0.0016 above it at the prism's sharp upright edge. The box's top
  // was parted along the whole side and, beyond where it passes, along the cut of the prism's sloping face a hair
  // beside it: the thin strip between the two was kept on neither solid, and the intersection and the difference were
  // open.
  const SolidTrial trial = run_solid_trial(53609, SolidPose::NearGrid);
  EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << trial.details;
}

TEST_F(SolidTools, ACornerBesideASharpEdgeThatLiesOnItsFaceGoesOntoThatEdge) {
  // A sharp edge of one solid lies on a face of the other, and the two faces along the edge cross that face a hair
  // beside it; a corner of the face lies on one of them, short of the edge, and is moved onto it.
  expect_misfits_right({27368, 36201, 47023, 111267});
  for (const std::uint32_t seed : {13623, 56396, 104626}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
  }
  // There the corner's own edge runs beside the sharp edge, and its other end lies too far from it, or past its end:
  // moving the corner alone would turn its edge across the sharp one.
  expect_misfits_right({6820, 49622});
  EXPECT_LE(run_solid_trial(59447, SolidPose::NearGrid).outcome, SolidTrial::Outcome::SelfTouching);
}

TEST_F(SolidTools, ASharpEdgeJustBeyondAFaceGoesOntoItsPlaneWhereItsFacesCrossThatFaceTooCloseToPart) {
  // The upright sharp edge of a thin wedge runs 0.0015 outside the box's face x = 0, and the wedge's two faces cross
  // that face 0.0005 apart: the edge goes onto the face, so the wedge's section is 6 in both results.
  const std::vector<Vec3> wedge{{-0.0015, 5, -6}, {6, 4, -6}, {6, 6, -6}};
  EXPECT_NEAR(united_and_shared(wedge, mat4_translation({0, 0, 5})), 1000 + 6 * 12, 1e-9);
  // The same among random pairs: a sharp upright edge of a triangular prism runs along a face of the other solid, a
  // hair beyond the tolerance, over the whole face or to its side.
  expect_misfits_right({10843, 14203, 18287, 25708,  29948,  30808,  34364,  41018,  42834,  43925,  45578,  49755,
                        50056, 53055, 56731, 105045, 105235, 106166, 106755, 109005, 109314, 114798, 115434, 119135});
}

TEST_F(SolidTools, ASharpEdgeTurnedByAHairOutOfAFaceGoesOntoItsPlaneWhole) {
  // The upright sharp edge of a thin wedge runs along the box's face x = 0 turned by a hair, from 0.0015 outside it at
  // the bottom to 0.0001 inside at the top, so that it leaves the tolerance over part of the face only. It goes onto
  // the face by its distance over the middle of the face, 0.0007, and then lies within the tolerance all along: the
  // results close, and the wedge's section is 6, less what the cuts take for flush within the tolerance.
  const std::vector<Vec3> wedge{{-0.0007, 5, -6}, {6, 4, -6}, {6, 6, -6}};
  const Mat4 turned = mat4_translation({0, 0, 5}) * mat4_rotation(kUnitY, std::asin(0.00016)).value();
  EXPECT_NEAR(united_and_shared(wedge, turned), 1000 + 6 * 12, 0.01);
  // The same among random pairs: a sharp edge of a triangular prism along a face of the other solid, turned from
  // within the tolerance of its plane at one end to beyond it at the other.
  expect_misfits_right({12454, 13169, 24935, 44627, 46421, 52215, 53766, 101616, 105111, 119253, 119975});
}

TEST_F(SolidTools, AnEndOfASharpEdgeWhoseFaceIsLaidIntoAPlaneGoesOntoTheOtherFaceWithTheEdge) {
  // A sharp edge of a triangular prism runs along a face of the other solid a hair beyond it, and a face of the prism
  // at an end of the edge or along it lies a hair off another face of that solid and is laid into it. The ends on the
  // laid face stayed where they were: the edge stayed beyond the face, or, where its other end went onto the face
  // (118835: 0.0014 above a box's top, the prism's end face 0.0003 off the box's side), it was turned through the face
  // and bent the faces along it, and a result was open. Now every end goes with the edge, those on the laid face
  // within its plane.
  expect_misfits_right({104865, 118835});
}

TEST_F(SolidTools, ASharpEdgePassingAnEdgeOfTheOtherSolidByAHairGoesOntoItWhole) {
  // A wedge's 15-degree edge runs level through the upright edge of a diamond prism 0.0004 outside it, and its two
  // faces cross the diamond's two faces there on lines that come within the tolerance of each other without meeting.
  // The wedge's edge goes onto the diamond's edge as a whole, and the two cross in one point.
  const std::vector<Vec3> diamond{{10, 0, -10}, {0, 10, -10}, {-10, 0, -10}, {0, -10, -10}};
  const std::vector<Vec3> wedge{{-12, 0, -5}, {10.0004, 0, -5}, {-12, 6, -5}};
  const double wedge_volume = 66 * 10;
  // Over the diamond's width 2 (10 − |y|) at each y, the wedge's section is 6 (10 − x) / 22 high.
  const double shared = 120.0 * 75 / 22;
  const Mat4 lying = mat4_rotation(kUnitX, kPi / 2).value();
  double volumes[3]{};
  for (const SolidToolMode mode : {Union, Intersect, Subtract}) {
    model = Model{};
    const InstanceId block = put_group(model, make_prism(diamond, 20));
    const SolidResult result = run(mode, block, put_group(model, make_prism(wedge, 10), lying));
    EXPECT_EQ(result.issue, std::nullopt) << "mode " << static_cast<int>(mode);
    for (const InstanceId id : result.results) volumes[static_cast<int>(mode)] += volume(id);
  }
  EXPECT_NEAR(volumes[static_cast<int>(Union)], 4000 + wedge_volume - shared, 1e-9);
  EXPECT_NEAR(volumes[static_cast<int>(Intersect)], shared, 1e-9);
  EXPECT_NEAR(volumes[static_cast<int>(Subtract)], wedge_volume - shared, 1e-9);
}

TEST_F(SolidTools, AnEdgeAlongASharpEdgeOfTheOtherSolidThatRunsOnPastItsEndMovesWhole) {
  // A corner lies on a face of the other solid beside its sharp edge, and the corner's own edge runs along the sharp
  // edge and on past its end. Moving the corner alone would turn that edge across the sharp one, so it stayed, and
  // the faces along the sharp edge cut its face a hair apart: a result was open. Now the edge's far end goes onto the
  // sharp edge's line with it.
  expect_misfits_right({46047, 100282, 103177});
  for (const std::uint32_t seed : {45516, 56235}) {
    const SolidTrial trial = run_solid_trial(seed, SolidPose::NearGrid);
    EXPECT_LE(trial.outcome, SolidTrial::Outcome::SelfTouching) << "seed " << seed << ": " << trial.details;
  }
}

TEST_F(SolidTools, ASideAcrossAFaceItLeavesTheToleranceOfInsideLiesOnItOnlyWithinTheTolerance) {
  // A box's corner side runs along a triangular prism's end face, which is turned by a hair against the box's face
  // beside it, and passes through the end face's plane from 0.003 off it at one end to 0.003 off at the other, within
  // the tolerance of it only inside the face. Told by its middle, the side lay on the end face from boundary to
  // boundary and parted it beside where the box's other face crosses it, and the strip between the two was kept by no
  // face: the union and the intersection were open (12200). The same with an L-shaped prism's bottom side along a
  // box's bottom, from within the tolerance at one end to 0.004 off at the other: the union was open (54424).
  expect_misfits_right({12200}, 1e-5);
  expect_misfits_right({54424, 53609});
}

TEST(SolidBoolean, ASliverUnderARidgeAHairOutOfAFaceIsNotTakenForFlushWithEitherSideOfTheRidge) {
  // A five-sided prism lies along the side y = -4 of the box, inside it but for its lowest edge, which comes out 0.0004
  // or 0.0006 below that side where the prism starts, beyond the box, and rises to meet it where the prism ends inside.
  // The prism's two faces along that edge, turned 11 degrees from the side, cross it a hair either side of the edge,
  // and the sliver of the side between the crossings lies within the tolerance of both; yet it lies inside the prism,
  // and the pieces of those faces over it are outside the box. Taken for flush, the sliver was kept by the union with
  // the pieces over it and dropped by the rest of the prism, and the rebuild was left to drop it from one and close
  // the gap in the other (1041). The faces that each operation keeps close by themselves: their areas add up to none.
  const SolidOperand box = solid_check(make_box({-8, -4, -12}, {8, 4, 12}), {}, {}).value();
  for (const double depth : {0.0004, 0.0006}) {
    const Vec3 along = vec3_normalize_checked({16, depth, 0}).value();
    const Vec3 side = vec3_normalize_checked(cross(kUnitY, along)).value();
    const Mat4 placed = mat4_from_axes({-12, -4 - depth, 0}, side, cross(along, side), along);
    const double slope = std::tan(11.25 * kPi / 180);
    const std::vector<Vec3> section{{0, 0, 0}, {5, 5 * slope, 0}, {5, 3, 0}, {-5, 3, 0}, {-5, 5 * slope, 0}};
    const SolidOperand prism = solid_check(make_prism(section, 16), placed, {}).value();
    const std::array<Vec3, 4> areas = kept_area_vectors(box, prism);
    for (std::size_t i = 0; i < areas.size(); ++i)
      EXPECT_LE(length(areas[i]), 1e-9) << "depth " << depth << ", mode " << static_cast<int>(kAllBooleanModes[i]);
  }
}

TEST(SolidBoolean, ASliverBesideAnEdgeThatRunsAHairInsideAFaceIsNotTakenForFlushWithIt) {
  // A three-sided prism's sharpest edge runs along the top of the box, 0.0006 or 0.0009 below it where it comes in
  // through the box's end and rising to meet it where the prism ends. The prism's upper face along that edge, turned 30
  // degrees from the top, crosses it a hair beside the edge, and the sliver of that face between the two lies within
  // the tolerance of the top and inside the box, while the top's piece over the sliver runs on past the edge, outside
  // the prism. Taken for flush, the sliver was kept by the union with the piece over it and dropped by the rest of the
  // box, and the rebuild was left to drop it from one and close the gap in the other (891). The faces that each
  // operation keeps close by themselves across the top: their areas add up to none there. (Along the prism, the strip
  // of the box's end where the edge comes in a hair below the top is still left to the rebuild.)
  const SolidOperand box = solid_check(make_box({0, -8, -4}, {8, 0, 12}), {}, {}).value();
  const double half = 6 * std::tan(kPi / 6);
  const std::vector<Vec3> section{{0, 0, 0}, {-6, half, 0}, {-6, -half, 0}};
  for (const double depth : {0.0008, 0.0012}) {
    const Vec3 along = vec3_normalize_checked({0, depth, 16}).value();
    const Mat4 placed = mat4_from_axes({4, -depth, -8}, kUnitX, cross(along, kUnitX), along);
    const SolidOperand prism = solid_check(make_prism(section, 16), placed, {}).value();
    const std::array<Vec3, 4> areas = kept_area_vectors(prism, box);
    for (std::size_t i = 0; i < areas.size(); ++i)
      EXPECT_LE(std::hypot(areas[i].x, areas[i].y), 1e-9)
          << "depth " << depth << ", mode " << static_cast<int>(kAllBooleanModes[i]);
  }
}

TEST_F(SolidTools, ASliverTurnedAwayFromAFaceLiesOnItOnlyWhereThePieceOfTheFaceThatWouldFollowItDoesToo) {
  // A 24-sided cylinder's upright edge lies a hair inside a six-sided one, beside its corner. The sliver of the
  // cylinder's face between that edge and where the six-sided cylinder's face crosses it lies within the tolerance of
  // that face, turned 22 degrees from it, and was taken for flush; the face's piece there, parted only where the
  // cylinder's faces cross it, reaches on past the edge to its own corner and followed the sliver, and the strip
  // between the edge and the corner was kept by neither solid: the union was open (30535).
  expect_misfits_right({30535, 23000}, 1e-6);
}

TEST_F(SolidTools, SidesThatPassEachOtherBesideACornerOffAPlaneAlongThemAreNotWeldedOntoIt) {
  // An L-shaped prism's bottom side passes an edge along a square prism 0.0008 off it, and their halfway point lies
  // within the weld's reach of the L's inner corner, which the snap laid on one face of the square prism and so 0.0011
  // off its other face along that edge. Welded onto the corner, the point carried that face's piece off its plane and
  // up the L's inner edge, where five faces met: the difference was open (108462).
  expect_misfits_right({108462});
  expect_misfits_right({4869, 9980, 106967}, 1e-6);
}

TEST_F(SolidTools, AnEdgeAHairInsideAFaceAllAcrossItLeansOnlyStripsOfTheFaceBesideIt) {
  // A diamond prism through the box has its upright edge 0.0003 inside the box's face x = 0 from its bottom to its
  // top, and both faces along the edge make the cut along it. The face's two pieces took the edge's line for their side
  // and leaned by 0.0003 over their whole width, so that the box lost the wedge under them, 0.015. Now the face is
  // parted beside the cut, and only the thin strips between lean.
  const std::vector<Vec3> diamond{{0.0003, 5, -1}, {6, -1, -1}, {12, 5, -1}, {6, 11, -1}};
  EXPECT_NEAR(united_and_shared(diamond, {}), 1000 + 11.9997 * 6 * 12, 1e-4);
  // The same among random pairs: an upright edge of a cylinder or a prism a hair inside a face of the other solid
  // (1624, 1941), or a box's edge beside a cylinder's, across its sloping face (1990).
  expect_misfits_right({1624, 1941, 1990}, 1e-6);
}

TEST_F(SolidTools, AnEdgeAHairInsideAFaceWhosePartingsComeIntoItsCutLeansOnlyStripsOfTheFace) {
  // A wedge's sharp upright edge runs 0.0008 inside the box's face x = 10 from its bottom to its top, and the wedge's
  // faces are parted around where that edge comes through the box's top and bottom. The parting points on the edge
  // came into the cut along it in the box's face, off its plane, and the face's pieces on both hands leaned by as much
  // over their whole width: the rest of the box lost the wedge under them, 0.027, which the union, where the wedge's
  // faces are not, kept. Now the face is parted beside the cut, and only the strips between lean.
  const std::vector<Vec3> wedge{{2, 5, -1}, {9.9992, 5, -1}, {2, 13, -1}};
  const auto volume_of = [&](SolidToolMode mode) {
    model = {};
    const SolidResult result = run(mode, put_group(model, make_prism(wedge, 12)), box({0, 0, 0}, {10, 10, 10}));
    // The rest of the box touches itself along the edge, where the wedge's faces meet the box's.
    double total = 0;
    for (const InstanceId id : result.results) {
      total += signed_volume(model.definitions.at(model.root.instances.at(id).definition).entities);
    }
    return total;
  };
  const double shared = volume_of(Intersect);
  EXPECT_NEAR(volume_of(Union) + shared, 1000 + 0.5 * 7.9992 * 8 * 12, 1e-4);
  EXPECT_NEAR(volume_of(Subtract) + shared, 1000, 1e-4);
  // The same among random pairs, each a triangular prism's sharp edge a hair inside a box's face.
  expect_misfits_right({8101, 5351, 29676}, 1e-6);
}

TEST_F(SolidTools, AFaceWhoseSideTakesInPartingPointsLeansOnlyAStripBesideIt) {
  // In 4612 a triangular prism's sloping face passes a box's upright corner edge 0.00085 outside the box's face
  // across it, and the prism's top and bottom part that sloping face around where they meet it. Its parting points
  // there, in the plane of the box's other face along the edge, came into the side of the box's face, which leaned by
  // as much over its whole width in the union alone: 1.3e-5 of the two. Now that face is parted beside its side, and
  // only the strip between leans. In 40702 the points lie over the face across the side instead, and a thin piece of
  // that face keeps them flat: there the face is not parted, or the union would take the points into its side.
  expect_misfits_right({4612, 35800, 25271, 40702}, 1e-6);
}

TEST_F(SolidTools, ACornerThatSlidesAlongASideToItsEndGoesOntoThatCornerInEitherSolidsFrame) {
  // In 1492 an eight-sided cylinder's top edge runs 0.0014 inside a triangular prism's face and 0.0006 over its top,
  // and the prism's corner, laid into the cylinder's end, slides along a side of that end to its own top face, which
  // the cylinder's corner had come onto: the slide ends at the cylinder's corner. In the first solid's frame the
  // rounding stopped it a hair short of the corner, in the second's a hair beyond, where it went onto one face alone
  // and the two corners crept 0.0011 down the cylinder turn after turn. The difference, made in the second solid's
  // frame, lost 0.0145 cubic inches of the cylinder (1.7e-5 of the two); the union, made in the first's, is as it was.
  expect_misfits_right({1492}, 2e-6);
  expect_misfits_right({9437, 17312, 19326}, 1e-6);
}

TEST_F(SolidTools, AFaceBentAHairFromItsCornerIsPartedOnToThatCorner) {
  // Where a side of one solid meets a side of the other's face within 0.002 of that face's corner, the point leaves the
  // face's plane and the side has no room to be parted short of the corner. The corner lies within the tolerance of
  // the faces through the point, so it was not taken either, and the face stayed whole and bent, as where an L's
  // upright edge runs beside a hexagonal prism's (1211). 820, 1492 and 1577 add up with the same parting.
  expect_misfits_right({820, 1211, 1492, 1577}, 1e-6);
}

TEST_F(SolidTools, ASnapWhoseLastTurnMovedPointsByARoundingAloneHasSettled) {
  // In these pairs the snap's last turn moves points by no more than a rounding, as a face laid into a plane that it
  // already lies in does. The turns ran out unsettled, the faces that the snap bent were parted as where its moves go
  // on, or left whole and bent, and the volumes came out 2.2e-6 to 1.1e-5 off.
  expect_misfits_right({13168, 18386, 30108, 32120}, 1e-6);
}

TEST_F(SolidTools, ARunOfPointsThatAFaceBesideTakesInAlongASideIsPartedOffFlat) {
  // In 450 a cylinder lies along the top of a triangular prism, its upper edge 0.00067 below the top, and comes out
  // through the prism's slanted side a hair below the side's upper edge. The cut met the cylinder's outline on the
  // slanted face with that edge, so the face's hole ran back along its own outline, and the face counted twice along
  // it. The top took in the first point where the cylinder leaves and not the next, 0.001 from the edge, which the
  // slanted face holds: the gap between them was capped, and the top stayed bent over its 128 square inches. In the
  // others a loop ran to a point and straight back, or the run of points that a side took in lay beside the sides
  // between them but not the whole side, and the face stayed bent the same way.
  expect_misfits_right({450, 5677, 9701, 42599, 117063}, 1e-7);
}

TEST_F(SolidTools, AFaceWhoseSideACutRunsAlongKeepsTheCutStraightWhereTheBentFaceTurnsItOutside) {
  // An L-shaped prism's outer corner edge runs down a triangular prism's face from on its plane at the top to 0.0006
  // inside it at the bottom, where it meets the prism's bottom 0.002 from its corner. The prism's face is parted around
  // that point, and its cut with the L's face along the edge turns 0.02 up onto the line where the two planes meet,
  // 0.0004 beside the edge, outside the L's face. Taken into the L's face as well, the turn bent its neighbour across
  // the edge, the L's inner face, by 0.0004 over 85 square inches: what the two share came out 9e-3 cubic inches (2e-6)
  // too large (1527). 23878 adds up with the same rule.
  expect_misfits_right({1527, 23878}, 1e-6);
}

TEST_F(SolidTools, WhereASideThatIsNotSharpRunsAlongAFaceTheSidesMeetWhereThatFaceCanBeParted) {
  // A triangular prism's edge, where its faces meet at 72 degrees, runs along a box's face within the tolerance, and
  // the box's bottom edge crosses it. Of the two points where the sides meet leaving one plane each, the nearer leaves
  // the prism's slanted face by 0.0003; every parting of that face along its edge lay on the box's face, neither in nor
  // out of the box, so the face stayed whole and bent over 160 square inches and the volumes came out 5.7e-6 off
  // (1982). Now the other point is taken, on the prism's edge, which leaves the box's face: the cuts of the prism's two
  // faces part on it, and it is parted between them. Along an edge sharper than 53 degrees those cuts can lie within
  // the tolerance of each other, and the nearer point stays, as in 5495.
  expect_misfits_right({1982, 2388, 2636, 3015, 5495}, 1e-6);
  // Where the nearer point leaves its face too little room, another as good is taken only where it is not onto such a
  // face either: an L's inner corner edge lies in a square prism's face, and the point taken instead left the L's face
  // whose parting along the edge lay on that face, 1.7e-6 off (1452).
  expect_misfits_right({1452, 1584}, 1e-6);
}

TEST_F(SolidTools, APointTakenInWhereTheSolidTouchesItselfAlongASideIsPartedOffFlat) {
  // In 135 the upright edge of a triangular prism runs down a face of a box within the tolerance, and the box less the
  // prism touches itself along it. The prism's slanted face is parted a hair off the edge, and the prism's other face
  // along it took the parting point into its side and bent by 4e-4 over its 64 square inches: four faces meet along
  // that side, so the point was not parted off. It is, where the faces still take turns around the side in the same
  // order with the piece parted off.
  expect_misfits_right({135}, 1e-9);
  // In 51021 four faces meet along a side 0.001 long, where a prism's sharp edge comes out of a box's face a hair above
  // the box's bottom edge, and the piece parted off there left the union bent by 9e-4 over 18 square inches (1.1e-6):
  // along so short a side nothing is parted off.
  expect_misfits_right({51021}, 1e-8);
}

TEST_F(SolidTools, ARunOfPointsTakenInOnBothSidesOfAFacesPlaneIsPartedOffInAPieceForEachSide) {
  // In 42782 a side 8 inches long took in two points of the faces beside it, one 1.5e-4 above the face's plane and the
  // next 9.6e-4 below it. One piece through both would cross over itself where the run crosses the plane, so none was
  // parted off, and the whole face leaned on them: 2.7e-6 off. A piece for each side of the plane, each flat and
  // fanned from the point before the run, takes the bend, and the rest keeps its plane. The others came out 1e-6 to
  // 4e-6 off the same way.
  expect_misfits_right({2997, 8551, 42782, 112449}, 2e-7);
  // In 111905 four faces meet along the 8-inch side, where the solid touches itself, and the sliver fanned from the
  // point before, tilted 18 degrees from the face, would turn past one of them around it: 1.2e-6 off. Fanned from the
  // point after, the pieces take turns with the others as the face did.
  expect_misfits_right({111905}, 1e-9);
}

TEST_F(SolidTools, AnEdgeThatRunsAlongAFaceThroughItsPlaneEndsItsCutAtTheNearestMeetingDecidedForIt) {
  // In 6083 a square prism turned 45 degrees sits in a box, with two opposite edges along two of the box's sides
  // within the tolerance, each passing through that side's plane a third of the way along. A prism face along such an
  // edge ended its cut with the box's side at the first meeting of the edge with a side of the box that the face found,
  // at the box's far edge, so that the cut ran the whole length of the edge, and the points parting the box's side
  // around the cut's ends, taken into the other prism face along the edge, bent it by 0.0078 cubic inches (1.5e-6).
  // The cut ends at the nearest meeting, and an end that finds none decides nothing for the box's sides farther off,
  // which the edge may meet where it passes them: 13054 and 45596 came out 5.6e-6 and 3.1e-6 so.
  expect_misfits_right({6083, 13054, 45596}, 1e-7);
}

TEST_F(SolidTools, TwoFacesBentWhereAnEdgeOfEachRunsAlongAnEdgeOfTheOtherArePartedBoth) {
  // In 7290 a 24-sided cylinder stands in a box, one of its upright edges running along an upright edge of the box
  // within the tolerance. The snap moved the box's top corner 0.0009 onto the cylinder's edge and the cylinder's bottom
  // corner onto the box's side, so that the box's side and the two cylinder faces along the edge were each bent by one
  // corner. The box's side holds the cylinder's corner, but the box's corner lies 0.0016 beyond one of the cylinder's
  // faces, past its side along the edge: that face and the box's side were taken to lean on each other's bend, both
  // stayed whole, and the faces around them with them, 2.2e-6 off. A corner within the tolerance of a face's plane,
  // beside its side from its own moved corner that runs along a side of the other face from the corner, lies where an
  // edge of each runs along an edge of the other, and the partings of both run through the two corners.
  expect_misfits_right({3491, 4594, 5561, 7290, 7525}, 1e-7);
}

TEST(SolidWork, IsChargedAsIfNothingWereSparedAndEndsWhenItRunsOut) {
  const SolidOperand big = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
  const SolidOperand small = solid_check(make_box({1, 1, 1}, {2, 2, 2}), {}, {}).value();
  // Eight corners against 6 faces with 24 corners and 24 sides, then twelve faces against 12 triangles.
  constexpr std::uint64_t kCost = 8 * (6 + 24 + 24) + 12 * 12;
  WorkBudget enough{kCost};
  ASSERT_OK(solid_boolean_pair(big, small, BooleanMode::Union, enough));
  EXPECT_EQ(enough.left, 0);
  WorkBudget too_little{kCost - 1};
  EXPECT_REFUSED(solid_boolean_pair(big, small, BooleanMode::Union, too_little),
                 "limit exceeded: solid operation work");
}

}  // namespace
}  // namespace qm
