/*
 * Sweeps profile faces along chains of edges and checks the solids that result. Each test draws
 * the path into an Entities, adds the profile as a face of the same Entities, and hands both to
 * follow_me_sweep, which changes that Entities in place. The expected volume is the profile's area
 * times the path's length, and the counts of faces and of soft edges tell which neighbouring faces
 * were merged and which joints count as curved. The last test covers refused sweeps, which must
 * leave the Entities equal to a copy taken beforehand.
 */
#include "model/edit/follow_me.h"

#include <gtest/gtest.h>

#include "model/edit/arcs.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

using Points = std::vector<Vec3>;

/// A square across the x axis.
Points square_at(Vec3 centre, double side) {
  // The corners run counterclockwise seen from +x, so the outline's normal points along +x.
  const double h = side / 2;
  return {centre + Vec3{0, -h, -h}, centre + Vec3{0, h, -h}, centre + Vec3{0, h, h}, centre + Vec3{0, -h, h}};
}

/// Edges through the points that close no face.
std::vector<EdgeId> add_path(Entities& entities, const Points& points) {
  // n points give n - 1 edges in drawing order, and none or one give an empty path. A closed path
  // repeats its first point at the end.
  std::vector<EdgeId> path;
  for (std::size_t i = 1; i < points.size(); ++i) {
    path.push_back(add_segment(entities, points[i - 1], points[i]).value().uses.front().edge);
  }
  return path;
}

// An edge counts only when it is both soft and smooth.
std::size_t soft_edge_count(const Entities& entities) {
  std::size_t count = 0;
  for (const auto& [id, edge] : entities.edges) count += edge.attrs.soft && edge.attrs.smooth;
  return count;
}

// The path runs through the middle of the square, so a mitred corner gains outside what it loses
// inside and the volume stays 4 times the length. Flat neighbours merge: one corner gives two
// caps, one top, one bottom, two inner and two outer sides, 8 in all. The closed path has no caps,
// but four inner and four outer sides with one top and one bottom, 10 in all.
TEST(FollowMe, ASweptSquareEnclosesItsAreaTimesThePathsLength) {
  const struct {
    const char* name;
    Points path;
    double length;
    std::size_t faces;
  } cases[] = {
      {"straight", {{0, 0, 0}, {10, 0, 0}}, 10, 6},
      {"drawn towards the profile", {{-10, 0, 0}, {0, 0, 0}}, 10, 6},
      {"in line", {{0, 0, 0}, {4, 0, 0}, {10, 0, 0}}, 10, 6},
      {"one corner", {{0, 0, 0}, {10, 0, 0}, {10, 8, 0}}, 18, 8},
      {"out of the plane", {{0, 0, 0}, {10, 0, 0}, {10, 8, 0}, {10, 8, 6}}, 24, 10},
      {"closed", {{0, 0, 0}, {10, 0, 0}, {10, 8, 0}, {-10, 8, 0}, {-10, 0, 0}, {0, 0, 0}}, 56, 10},
  };
  for (const auto& [name, points, length, faces] : cases) {
    SCOPED_TRACE(name);
    Entities e;
    const std::vector<EdgeId> path = add_path(e, points);
    const FaceId profile = add_face_outline(e, square_at({}, 2)).value();
    const auto swept = follow_me_sweep(e, profile, path);
    ASSERT_OK(swept);
    EXPECT_SOUND(e);
    EXPECT_NEAR(signed_volume(e), 4 * length, 1e-9);
    EXPECT_EQ(swept->faces, e.faces.ids());
    EXPECT_EQ(swept->faces.size(), faces);
    EXPECT_EQ(swept->closed, points.front() == points.back());
    // An open sweep keeps the profile under its own id, while a closed one has no end for it to
    // cap and must remove it.
    EXPECT_EQ(e.faces.contains(profile), !swept->closed);
    EXPECT_EQ(soft_edge_count(e), 0);
  }
}

TEST(FollowMe, AHoleInTheProfileBecomesABore) {
  Entities e;
  const std::vector<EdgeId> path = add_path(e, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const FaceId profile = add_face_outline(e, square_at({}, 4), std::array{square_at({}, 2)}).value();
  ASSERT_OK(follow_me_sweep(e, profile, path));
  EXPECT_SOUND(e);
  EXPECT_NEAR(signed_volume(e), (16 - 4) * 20, 1e-9);
}

// The square spans z = 5 to 7, so the path's own edges lie in the bottom of the swept ring and
// must not part it. The path is 10 + 8 + 19 + 8 + 9 = 54 long.
TEST(FollowMe, APathAlongTheUndersideLeavesItWhole) {
  Entities e;
  const std::vector<EdgeId> path = add_path(e, {{0, 0, 5}, {10, 0, 5}, {10, 8, 5}, {-9, 8, 5}, {-9, 0, 5}, {0, 0, 5}});
  const FaceId profile = add_face_outline(e, square_at({0, 0, 6}, 2)).value();
  ASSERT_OK(follow_me_sweep(e, profile, path));
  EXPECT_SOUND(e);
  EXPECT_NEAR(signed_volume(e), 4 * 54, 1e-9);
}

TEST(FollowMe, SurfacesAreSmoothAlongCurvesOnly) {
  Entities pipe;
  const std::vector<EdgeId> straight = add_path(pipe, {{0, 0, 0}, {10, 0, 0}});
  const ArcData circle{.normal = kUnitX, .xaxis = kUnitY, .radius = 2, .end_angle = kTau};
  ASSERT_OK(follow_me_sweep(pipe, draw_arc(pipe, circle, 12)->face.value(), straight));
  // Only the 12 edges along the pipe are soft, not those around its ends. The 12-sided outline of
  // radius 2 has area 12 * 2 * 2 * sin(30°) / 2 = 12.
  EXPECT_EQ(soft_edge_count(pipe), 12);
  EXPECT_NEAR(signed_volume(pipe), 12 * 10, 1e-9);

  Entities bend;
  const ArcData arc{.center = {0, 20, 0}, .radius = 20, .start_angle = -kPi / 2, .end_angle = 0};
  const std::vector<EdgeId> curved = draw_arc(bend, arc, 6)->edges;
  ASSERT_OK(follow_me_sweep(bend, add_face_outline(bend, square_at({}, 2)).value(), curved));
  EXPECT_SOUND(bend);
  // Six chords meet at five joints, each with one soft edge on the inner side and one on the
  // outer.
  EXPECT_EQ(soft_edge_count(bend), 2 * 5) << "the flat top and bottom are one face each";
}

TEST(FollowMe, FacesAtASlightAngleAreNotMerged) {
  Entities e;
  const double rise = 100 * std::tan(to_radians(0.4));
  // The bend's outer side passes through the origin, where both its planes have the same offset.
  const std::vector<EdgeId> path = add_path(e, {{-100, 1, 0}, {0, 1, 0}, {100, 1 + rise, 0}});
  ASSERT_OK(follow_me_sweep(e, add_face_outline(e, square_at({-100, 1, 0}, 2)).value(), path));
  EXPECT_SOUND(e);
  // Two caps, a top and a bottom, and two faces on each of the bent sides. Comparing plane offsets
  // alone would join the outer two and leave 7.
  EXPECT_EQ(e.faces.size(), 8);
  EXPECT_NEAR(signed_volume(e), 4 * (100 + std::hypot(100, rise)), 1e-6);
}

TEST(FollowMe, ARefusedSweepChangesNothing) {
  const auto refusal = [](const Points& points, auto choose_edges) {
    Entities e;
    const FaceId profile = add_face_outline(e, square_at({}, 4)).value();
    std::vector<EdgeId> path = add_path(e, points);
    choose_edges(path, e.faces.at(profile));
    const Entities before = e;
    const auto swept = follow_me_sweep(e, profile, path);
    EXPECT_TRUE(e == before);
    return swept;
  };
  const auto all = [](auto&, const Face&) {};
  // The middle leg is 1 long, but a profile of half-width 2 takes 2 from its inner side at each of
  // the two corners.
  const Points zigzag{{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 1, 0}};

  EXPECT_REFUSED(refusal({}, all), "empty selection");
  EXPECT_REFUSED(refusal(zigzag, all), "degenerate geometry: the profile is too large for a corner of the path");
  EXPECT_REFUSED(refusal({{0, 5, 0}, {0, 9, 0}}, all), "not allowed: the profile must not lie along the path");
  // The zigzag alone is refused for its corner, so this message shows that unknown edges are found
  // before corners are measured.
  EXPECT_REFUSED(refusal(zigzag, [](auto& path, const Face&) { path.emplace_back(999); }), "entity not found: e999");
  EXPECT_REFUSED(refusal(zigzag, [](auto& path, const Face&) { path.erase(path.begin() + 1); }),
                 "not allowed: the path must be one connected chain of edges");
  EXPECT_REFUSED(refusal(zigzag, [](auto& path, const Face& profile) { path.push_back(profile.outer[0].edge); }),
                 "not allowed: the path must not use the profile's own edges");
}

}  // namespace
}  // namespace qm
