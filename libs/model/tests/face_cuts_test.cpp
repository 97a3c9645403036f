#include "model/solids/face_cuts.h"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "model/core/tolerances.h"
#include "model/solids/surface_cuts.h"
#include "model/tests/fixtures/shapes.h"
#include "model/tests/fixtures/solids.h"

namespace qm {
namespace {

FacePolygon polygon(std::vector<Vec3> corners) {
  const Plane plane = polygon_normal(corners).value();
  return {.outer = std::move(corners), .plane = plane};
}

/// The cuts of the first face of the first surface, where it meets the second.
std::vector<Segment> cuts_of_first_face(std::vector<FacePolygon> first, std::vector<FacePolygon> second) {
  const SolidOperand firsts = build_solid_operand(std::move(first), {}).value();
  const SolidOperand seconds = build_solid_operand(std::move(second), {}).value();
  WorkBudget budget{1'000};
  return cut_surfaces(firsts, seconds, budget).value().of_first.front();
}

/// A square of side 10 on the ground, and others against it.
FacePolygon square_at(const Mat4& placement, Vec2 from = {0, 0}, Vec2 to = {10, 10}) {
  std::vector<Vec3> corners = rectangle_corners(from, to, 0);
  for (Vec3& corner : corners) corner = mat4_transform_point(placement, corner);
  return polygon(std::move(corners));
}

TEST(FacePairSegments, CutWhereFacesCrossAndAlongTheSidesOfFacesThatLieOnEachOther) {
  const FacePolygon ground = square_at({});
  const Mat4 upright_at_5 = mat4_translation({5, 0, -5}) * mat4_rotation(kUnitY, -kPi / 2).value();
  const auto tilted_by = [](double angle) {
    return mat4_translation({0, 5, 0}) * mat4_rotation(kUnitX, angle).value() * mat4_translation({0, -5, 0});
  };
  const struct {
    std::string_view name;
    FacePolygon other;
    std::vector<Segment> cuts;
  } cases[]{
      {"an upright face across it", square_at(upright_at_5, {0, 2}, {10, 8}), {{{5, 8, 0}, {5, 2, 0}}}},
      {"an upright face that overlaps it by a hair", square_at(upright_at_5, {0, 9.9995}, {10, 20}), {}},
      {"a parallel face above it", square_at(mat4_translation({0, 0, 0.002})), {}},
      {"a face beside it in its plane, its sides within first",
       square_at({}, {5, 5}, {15, 15}),
       {{{5, 5, 0}, {10, 5, 0}}, {{5, 10, 0}, {5, 5, 0}}, {{10, 5, 0}, {10, 10, 0}}, {{10, 10, 0}, {5, 10, 0}}}},
      // Faces whose planes cross, at however small an angle, meet along the line in both planes alone, even where
      // the other's sides lie within the tolerance of it.
      {"a face on it, turned about y = 5 by more than parallel faces may be, yet within the tolerance throughout",
       square_at(tilted_by(1.5e-4), {2, 2}, {8, 8}),
       {{{2, 5, 0}, {8, 5, 0}}}},
      {"a face across it, turned by a hair and leaving it by more than the tolerance at its far sides",
       square_at(tilted_by(0.005), {2, 2}, {8, 8}),
       {{{2, 5, 0}, {8, 5, 0}}}},
      {"a face turned by a hair, whose side runs on within the tolerance of it past where it crosses its plane",
       polygon({{5.1208070215858745, 1.2030067151229367, 0.0014080786127561296},
                {8.9401672345544299, 1.203004465344566, -0.00032490928969730625},
                {8.9401635485316131, 7.4605999107619914, -0.01657225396762569},
                {5.1208033355630578, 7.4606021605403621, -0.014839266065172257}}),
       {{{8.2240944, 1.2030049, 0}, {5.1208067, 1.7453222, 0}}}},
      {"a face turned by a hair, across its corner",
       polygon({{6.3344252633256, -2.3375295724078571, 0.00088337377795764537},
                {11.59971661635567, -2.3375333595336545, -0.02601856827214756},
                {11.599711326253965, 5.017461089045792, -0.028089356168055794},
                {6.3344199732238966, 5.017464876171589, -0.0011874141179505869}}),
       {{{6.3785090, 0, 0}, {6.3344230, 0.8000246, 0}}}},
      {"a face across a hair of it beside its side",
       polygon({{4.306721557661044, 14.64761705268428, 2.5519308511092094},
                {3.0310286390021703, 8.9147676891138659, 5.528663937678103},
                {3.0972321669146043, 6.8722679441362065, 1.6234135664602014},
                {4.3729250855734785, 12.605117307706621, -1.3533195201086921}}),
       {{{3.7929537, 9.9987778, 0}, {3.7931591, 10, 0}}}},
      // Parallel faces a hair apart and turned by less than a hair: each side of the other that lies on it, though
      // the line of a side leaves the tolerance past its ends.
      {"a small face lying on it throughout",
       polygon({{6.4756572817680613, 8.4662646688908829, 0.00089346437701185539},
                {7.7500680352364073, 8.4662646679664633, 0.00085027830752087193},
                {7.7500680345180974, 9.4565299542757426, 0.00080788400820396347},
                {6.4756572810497515, 9.456529955200164, 0.00085107007769494683}}),
       {{{6.4756573, 8.4662647, 0.0008935}, {7.7500680, 8.4662647, 0.0008503}},
        {{7.7500680, 8.4662647, 0.0008503}, {7.7500680, 9.4565300, 0.0008079}},
        {{7.7500680, 9.4565300, 0.0008079}, {6.4756573, 9.4565300, 0.0008511}},
        {{6.4756573, 9.4565300, 0.0008511}, {6.4756573, 8.4662647, 0.0008935}}}},
      {"a face over its corner whose far side lies farther than the tolerance from it",
       polygon({{7.3619044560903371, -6.0340810129999678, -0.00037185646960409861},
                {11.721905884886526, -6.0340810160974243, -0.00045931083588344812},
                {11.721905878313898, 3.2175964395784979, -0.0011146622020761264},
                {7.3619044495177093, 3.2175964426759545, -0.0010272078357967771}}),
       {{{7.3619044, 3.2175964, -0.0010272}, {7.3619045, 0, -0.0007993}},
        {{7.3619045, 0, 0}, {10, 0, 0}},
        {{10, 0, 0}, {10, 3.2175964, 0}}}},
  };
  for (const auto& [name, other, cuts] : cases) {
    const std::vector<Segment> found = face_pair_segments(ground, other);
    EXPECT_EQ(found.size(), cuts.size()) << name;
    for (std::size_t i = 0; i < std::min(cuts.size(), found.size()); ++i) {
      EXPECT_LE(distance(found[i].a, cuts[i].a), 1e-6) << name << " " << i;
      EXPECT_LE(distance(found[i].b, cuts[i].b), 1e-6) << name << " " << i;
    }
  }
}

TEST(SurfaceCuts, ACutReachesTheCornerThatLiesOnTheOtherPlaneThoughTheFaceIsBentByAHair) {
  // A side of a snapped cylinder: its corners lie 0.00015 off its plane, and the slanted wall, which crosses it at a
  // shallow angle, passes through its top corner. In the face's own plane the line misses that corner by more than
  // the tolerance.
  const FacePolygon wall = polygon({{4, -12, -12}, {-4, 12, -12}, {-4, 12, 12}, {4, -12, 12}});
  const Vec3 corner{0.000408, -0.001225, 7.998060};
  const FacePolygon side = polygon(
      {{-0.303535, 1.529693, 7.998210}, corner, {-0.001306, 0.000082, -8.001940}, {-0.305823, 1.530808, -8.001790}});
  ASSERT_LE(std::abs(wall.plane.signed_distance(corner)), kTolerance);
  const std::vector<Segment> cuts = cuts_of_first_face({wall}, {side});
  ASSERT_EQ(cuts.size(), 1);
  const double reach = std::min(distance(cuts[0].a, corner), distance(cuts[0].b, corner));
  EXPECT_LE(reach, kTolerance);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(SurfaceCuts, TheFacesOfBothSolidsEndTheirCutsInTheVerySamePoints) {
  const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
  // Turned about two axes, so that its edges pass through the cube's faces and the cube's edges through its own.
  const Mat4 turned =
      mat4_translation({5, 5, 5}) * mat4_rotation(kUnitZ, 0.4).value() * mat4_rotation(kUnitX, 0.3).value();
  const SolidOperand other = solid_check(make_box({-4, -4, -4}, {4, 4, 4}), turned, {}).value();
  WorkBudget budget{1'000'000};
  const SurfaceCuts cuts = cut_surfaces(cube, other, budget).value();
  const auto ends_of = [](const FaceCuts& faces) {
    std::vector<std::array<double, 3>> ends;
    for (const std::vector<Segment>& face : faces) {
      for (const Segment& cut : face) {
        for (const Vec3& end : {cut.a, cut.b}) ends.push_back({end.x, end.y, end.z});
      }
    }
    std::ranges::sort(ends);
    return ends;
  };
  const auto of_cube = ends_of(cuts.of_first);
  ASSERT_FALSE(of_cube.empty());
  // Each end is where two cuts of each solid meet, and every face around it has it to the last bit.
  EXPECT_EQ(of_cube, ends_of(cuts.of_second));
  for (std::size_t i = 0; i + 1 < of_cube.size(); i += 2) EXPECT_EQ(of_cube[i], of_cube[i + 1]);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(SurfaceCuts, ACutEndingAtACornerInsideTheOtherFaceCarriesOnToThatFacesSide) {
  // A strip of a lying cylinder, whose lowest side runs along the bottom of an upright one, and two walls of the
  // upright one around the corner that the snap lifted onto the strip. One wall crosses the strip up to the corner;
  // the other only touches the strip's plane there, and its bottom side runs on within the tolerance of the strip
  // until it passes the strip's lowest side 0.0027 further on.
  const Vec3 corner{7.9999999462055857, 0.00011935212418846736, -11.999244131451931};
  const FacePolygon touching = polygon({corner,
                                        {7.7274066103125465, 2.0705523608201659, -12},
                                        {7.7274066103125465, 2.0705523608201659, 12},
                                        {8, 0, 12}});
  const FacePolygon crossing = polygon({{7.7274066103125447, -2.0705523608201726, -12},
                                        corner,
                                        {8, 0, 12},
                                        {7.7274066103125447, -2.0705523608201726, 12}});
  const Vec3 low_start{0.0020652576631278604, 0.0026610880268175302, -11.999968489216069};
  const Vec3 low_end{8.0020651950803554, 0.0027994532155871674, -11.999897706161757};
  const FacePolygon strip = polygon({{0.0020623541976636517, -1.2334304431932854, -11.80526557199874},
                                     low_start,
                                     low_end,
                                     {8.0020622913692758, -1.2332920780045158, -11.804272541644011}});
  const FacePolygon above = polygon({low_start,
                                     {0.0020195600702539451, 1.2387054935309492, -11.804968037247802},
                                     {8.0020194972418661, 1.2388438587197188, -11.803975006893072},
                                     low_end});
  const SolidOperand walls = build_solid_operand({touching, crossing}, {}).value();
  const SolidOperand cylinder = build_solid_operand({strip, above}, {}).value();
  WorkBudget budget{1'000};
  const std::vector<Segment> cuts = cut_surfaces(walls, cylinder, budget).value().of_second.front();
  // Every end of a cut across the strip meets another cut or the strip's side: none ends loose at the corner. Where the
  // strip is parted around a cut's end that lies a hair off its plane, the parting meets the cut from both sides.
  ASSERT_FALSE(cuts.empty());
  for (const Segment& cut : cuts) {
    for (const Vec3& end : {cut.a, cut.b}) {
      const auto meets =
          std::ranges::count_if(cuts, [&](const Segment& other) { return other.a == end || other.b == end; });
      bool on_side = false;
      for_each_side(strip, [&](const Vec3& p, const Vec3& q) {
        on_side = on_side || point_segment_distance(end, p, q) <= kTolerance;
      });
      EXPECT_TRUE((meets >= 2 && meets % 2 == 0) || on_side) << end.x << " " << end.y << " " << end.z;
    }
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(FaceCutter, TheSidesOfAFaceLyingFlushOnAnotherAreToldWhereTheyRun) {
  // A small face turned by less than a hair and lying 0.0008 to 0.0009 above a large one. The line of each of its
  // sides leaves the tolerance of the ground well before it reaches the ground's sides, so the middle of the line's
  // stretch across the ground says nothing about the side.
  const FacePolygon ground = square_at({});
  const std::vector<Vec3> corners{{6.4756572817680613, 8.4662646688908829, 0.00089346437701185539},
                                  {7.7500680352364073, 8.4662646679664633, 0.00085027830752087193},
                                  {7.7500680345180974, 9.4565299542757426, 0.00080788400820396347},
                                  {6.4756572810497515, 9.456529955200164, 0.00085107007769494683}};
  const FacePolygon lying = polygon(corners);
  // The ground's first corner lies 0.0015 off the small face's plane: the two lie on each other whichever is cut first.
  for (const bool lying_first : {false, true}) {
    const FacePolygon& first = lying_first ? lying : ground;
    const FacePolygon& second = lying_first ? ground : lying;
    const std::vector<Segment> cuts = FaceCutter({&first, 1}, {&second, 1}).cuts_between(0, 0);
    ASSERT_EQ(cuts.size(), corners.size()) << "lying first " << lying_first;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Vec3& from = corners[i];
      const Vec3& to = corners[(i + 1) % corners.size()];
      EXPECT_TRUE(std::ranges::any_of(
          cuts, [&](const Segment& cut) { return (cut.a == from && cut.b == to) || (cut.a == to && cut.b == from); }))
          << "lying first " << lying_first << ", side " << i;
    }
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(SurfaceCuts, ASideThatLeavesTheFacesPlaneBeforeItsEndPartsTheFaceOnce) {
  // The bottom of the second solid lies on the ground turned by a hair: its side at x = 2 starts on the ground at
  // y = 4 and runs 0.0018 below it at y = 0. The wall along that side rises through the ground, which it meets along
  // x = 2 a hair beside the side. The bottom found the side on the ground and the wall met it there: the ground was
  // parted along both, and the thin wedge between them was kept on both solids.
  const FacePolygon ground = polygon({{0, -4, 0}, {8, -4, 0}, {8, 8, 0}, {0, 8, 0}});
  const Vec3 on{2, 4, 0};
  const Vec3 off{2, 0, -0.0018};
  const FacePolygon bottom = polygon({on, {6, 4, 0}, {6, 0, -0.0018}, off});
  const FacePolygon wall = polygon({{2, 0, 3}, {2, 4, 3}, on, off});
  std::vector<Segment> along;
  for (const Segment& cut : cuts_of_first_face({ground}, {bottom, wall})) {
    if (point_segment_distance(cut.a, on, off) <= 0.004 && point_segment_distance(cut.b, on, off) <= 0.004) {
      along.push_back(cut);
    }
  }
  ASSERT_EQ(along.size(), 1);
  const Vec3 through{2, 0, 0};
  EXPECT_LE(std::min(distance(along[0].a, through) + distance(along[0].b, on),
                     distance(along[0].a, on) + distance(along[0].b, through)),
            1e-9);
}

TEST(SurfaceCuts, ASideThatPassesThroughTheFacesPlaneGivesWayOnlyWhereTheFaceAlongItCrossesThePlane) {
  // The bottom of the second solid lies on the ground turned by a hair about x: its side at x = 2 runs from 0.0015
  // below the ground at y = 0 to 0.0015 above it at y = 8, and passes through it at y = 4. The wall along that side
  // reaches down through the ground where the side is above it, and meets it along x = 2 beside the side. The ground
  // was parted along the whole side and, beyond where it passes, along the wall's cut a hair beside it as well.
  const FacePolygon ground = polygon({{0, -4, 0}, {8, -4, 0}, {8, 12, 0}, {0, 12, 0}});
  const Vec3 below{2, 0, -0.0015};
  const Vec3 above{2, 8, 0.0015};
  const FacePolygon bottom = polygon({below, {6, 0, -0.0015}, {6, 8, 0.0015}, above});
  const FacePolygon wall = polygon({below, above, {2, 8, -3}, {2, 0, -3}});
  std::vector<Segment> along;
  for (const Segment& cut : cuts_of_first_face({ground}, {bottom, wall})) {
    if (point_segment_distance(cut.a, below, above) <= 0.004 && point_segment_distance(cut.b, below, above) <= 0.004) {
      along.push_back(cut);
    }
  }
  const auto runs = [&](const Vec3& from, const Vec3& to) {
    return std::ranges::any_of(along, [&](const Segment& cut) {
      return std::min(distance(cut.a, from) + distance(cut.b, to), distance(cut.a, to) + distance(cut.b, from)) <= 1e-9;
    });
  };
  ASSERT_EQ(along.size(), 2);
  EXPECT_TRUE(runs(below, {2, 4, 0}));
  EXPECT_TRUE(runs({2, 4, 0}, {2, 8, 0}));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(SurfaceCuts, ASideOnAFaceIsTakenAsFarAsTheFaceAlongItLiesOnThatFace) {
  // The bottom of the second solid lies on the ground, turned by a hair about y: its side along y = 5 starts 0.0007
  // above the ground and rises to 0.0017 above it where it passes the ground's side at x = 10, and the wall along it
  // rises away from the ground. The side leaves the tolerance of the ground before the middle of its part over it, so
  // the ground was not parted along it; yet the bottom's pieces follow the ground's there, and must end where the
  // ground's do.
  const FacePolygon ground = polygon({{0, -4, 0}, {10, -4, 0}, {10, 10, 0}, {0, 10, 0}});
  const auto height = [](double x) { return 0.0007 + 0.00012 * (x - 2); };
  const Vec3 start{2, 5, height(2)};
  const Vec3 end{12, 5, height(12)};
  const FacePolygon bottom = polygon({start, end, {12, -2, height(12)}, {2, -2, height(2)}});
  const FacePolygon wall = polygon({end, start, {2, 5, 3}, {12, 5, 3}});
  std::vector<Segment> along;
  for (const Segment& cut : cuts_of_first_face({ground}, {bottom, wall})) {
    if (std::abs(cut.a.y - 5) <= kTolerance && std::abs(cut.b.y - 5) <= kTolerance) along.push_back(cut);
  }
  ASSERT_EQ(along.size(), 1);
  EXPECT_NEAR(std::min(along[0].a.x, along[0].b.x), 2, 1e-9);
  EXPECT_NEAR(std::max(along[0].a.x, along[0].b.x), 10, kTolerance);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(SurfaceCuts, ASideThatPassesUnderASharpRidgeJustBeyondTheToleranceMeetsItInOnePoint) {
  // The ground and a wall below its side at y = 10. A ridge runs across that side 0.0012 above it, between an upright
  // face and one that slopes away at a third: both pass through the ground, 0.0004 apart where they cross the side.
  const FacePolygon ground = polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  const FacePolygon wall = polygon({{0, 10, 0}, {10, 10, 0}, {10, 10, -5}, {0, 10, -5}});
  const Vec3 ridge_from{5, 5, 0.0012};
  const Vec3 ridge_to{5, 15, 0.0012};
  const double slope = 5.0012 / 3;
  const FacePolygon upright = polygon({ridge_from, {5, 5, -5}, {5, 15, -5}, ridge_to});
  const FacePolygon sloping = polygon({ridge_from, ridge_to, {5 + slope, 15, -5}, {5 + slope, 5, -5}});
  const SolidOperand grounds = build_solid_operand({ground, wall}, {}).value();
  const SolidOperand ridges = build_solid_operand({upright, sloping}, {}).value();
  WorkBudget budget{10'000};
  const SurfaceCuts cuts = cut_surfaces(grounds, ridges, budget, SideMeetings::ByPair).value();
  const auto ends_near_the_side = [](std::span<const Segment> of_face) {
    std::vector<PointKey> ends;
    for (const Segment& cut : of_face) {
      for (const Vec3& end : {cut.a, cut.b}) {
        if (distance(end, {5, 10, 0}) <= kLooseTolerance) ends.push_back(key_of(end));
      }
    }
    std::ranges::sort(ends);
    ends.erase(std::ranges::unique(ends).begin(), ends.end());
    return ends;
  };
  // The ground's two cuts and the wall's two end in the very same point on the side, whichever face made them.
  const std::vector<PointKey> on_ground = ends_near_the_side(cuts.of_first[0]);
  ASSERT_EQ(on_ground.size(), 1);
  EXPECT_EQ(ends_near_the_side(cuts.of_first[1]), on_ground);
  const auto [x, y, z] = on_ground.front();
  EXPECT_EQ(y, 10);
  EXPECT_EQ(z, 0);
  EXPECT_NEAR(x, 5, 4e-4);
}

}  // namespace
}  // namespace qm
