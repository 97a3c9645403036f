#include "model/topology/container_check.h"

#include <functional>
#include <random>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "model/edit/arcs.h"
#include "model/edit/draw.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/face_check.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

constexpr VertexId v1{1}, v2{2}, v4{4};
constexpr EdgeId e3{3}, e5{5};
constexpr FaceId f7{7};
constexpr CurveId c8{8};

/// The triangle f7 with the sides e3 (v1 to v2), e5 and e6, the first two of which are the curve c8.
Entities triangle() {
  Entities e;
  add_face_outline(e, std::vector<Vec3>{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}).value();
  e.curves.insert(e.take_id<CurveId>(), {ArcData{.end_angle = kPi}, 2});
  e.edges.at_mut(e3).curve = e.edges.at_mut(e5).curve = c8;
  return e;
}

TEST(ContainerCheck, NamesTheFirstFault) {
  using E = Entities&;
  const std::pair<std::string, std::function<void(E)>> cases[] = {
      {"v4 above id counter", [](E e) { e.next_id = 3; }},
      {"v2 non-finite",
       [](E e) {
         move_vertex(e, v2, {kInfinity, 0, 0});
       }},
      {"v9 is an orphan vertex", [](E e) { insert_vertex(e, {}); }},
      {"v1 lists e3 twice", [](E e) { e.vertices.at_mut(v1).edges.push_back(e3); }},
      {"v2 lists e5 which does not use it", [](E e) { e.edges.remove(e5); }},
      {"e3 endpoint v1 missing or not linked", [](E e) { e.vertices.remove(v1); }},
      {"e9 duplicates another edge between v2 and v1", [](E e) { add_edge_between(e, v2, v1).value(); }},
      {"e3 is shorter than the tolerance",
       [](E e) {
         move_vertex(e, v2, {1, 0.0004, 0});
       }},
      {"e3 lists f7 which does not use it", [](E e) { e.faces.remove(f7); }},
      {"f7 uses e5 which does not list it", [](E e) { e.edges.at_mut(e5).faces.clear(); }},
      {"f7 has a bad plane", [](E e) { e.faces.at_mut(f7).plane.normal.z = 1.0000011; }},
      {"f7 loop 0: degenerate geometry: open loop", [](E e) { e.faces.at_mut(f7).outer[1].reversed = true; }},
      {"f7 uses e3 more than once", [](E e) { e.faces.at_mut(f7).inner = {e.faces.at(f7).outer}; }},
      {"f7 loop 0 vertex off the plane by 0.0025",
       [](E e) {
         move_vertex(e, v4, {-1, 0, 0.0025});
       }},
      {"f7 outer loop winds against the normal", [](E e) { reverse_loop(e.faces.at_mut(f7).outer); }},
      {"f7 has zero area",
       [](E e) {
         move_vertex(e, v2, {0, 1e-7, 0});
       }},
      {"i9 has a non-finite transform",
       [](E e) {
         e.instances.insert(e.take_id<InstanceId>(), {.transform = mat4_translation({kInfinity, 0, 0})});
       }},
      {"e3 names missing curve c8", [](E e) { e.curves.remove(c8); }},
      {"c9 has no edges", [](E e) { e.curves.insert(e.take_id<CurveId>(), {}); }},
      {"c8 has zero segments", [](E e) { e.curves.at_mut(c8).segments = 0; }},
      {"c8 has bad arc parameters", [](E e) { e.curves.at_mut(c8).kind = ArcData{}; }},
      {"c8: v2 is off the arc",
       [](E e) {
         move_vertex(e, v2, {0, 1.005, 0});
       }},
  };
  const Entities sound = triangle();
  ASSERT_EQ(first_fault(sound), "");
  for (const auto& [finding, damage] : cases) {
    Entities damaged = sound;
    damage(damaged);
    EXPECT_EQ(first_fault(damaged), "invalid model: " + finding);
    EXPECT_REFUSED(check_entities(damaged, sound), "invalid model: " + finding);
  }
}

TEST(ContainerCheck, ALargeContainerNamesItsFirstFaultInOrder) {
  Entities sound;
  add_face_grid(sound, 100, 60);
  const std::vector<VertexId> vertices = sound.vertices.ids();
  const std::vector<EdgeId> edges = sound.edges.ids();
  ASSERT_GT(vertices.size(), 6000u);
  ASSERT_EQ(first_fault(sound), "");

  Entities damaged = sound;
  // A fault early among the edges, and two late among the vertices, which are checked first.
  damaged.edges.at_mut(edges[10]).faces.clear();
  for (const std::size_t at : {5900, 3100}) damaged.vertices.at_mut(vertices[at]).position.x = kInfinity;
  EXPECT_EQ(first_fault(damaged), fmt::format("invalid model: v{} non-finite", vertices[3100].value));
}

TEST(ContainerCheck, ALargeContainerNamesTheFirstEdgeThatNamesAMissingCurve) {
  Entities damaged;
  add_face_grid(damaged, 100, 60);
  const std::vector<EdgeId> edges = damaged.edges.ids();
  ASSERT_GT(edges.size(), 12'000u);
  // Edges far apart, in both orders of their curves' ids.
  const CurveId first{damaged.next_id + 1};
  const CurveId second{damaged.next_id + 2};
  damaged.edges.at_mut(edges[11'500]).curve = first;
  damaged.edges.at_mut(edges[9'000]).curve = second;
  damaged.edges.at_mut(edges[4'000]).curve = first;
  EXPECT_EQ(first_fault(damaged),
            fmt::format("invalid model: e{} names missing curve c{}", edges[4'000].value, first.value));
}

void damage_at_random(Entities& e, std::mt19937& random) {
  const auto any = [&](const auto& store) { return store.ids()[random() % store.size()]; };
  const VertexId vertex = any(e.vertices);
  const EdgeId edge = any(e.edges);
  const FaceId face = any(e.faces);
  const CurveId curve = any(e.curves);
  const std::function<void()> damages[] = {
      [&] { e.vertices.remove(vertex); },
      [&] { e.edges.remove(edge); },
      [&] { e.faces.remove(face); },
      [&] { e.curves.remove(curve); },
      [&] { e.vertices.at_mut(vertex).position.z += 1; },
      [&] { e.vertices.at_mut(vertex).position = e.vertices.at(any(e.vertices)).position; },
      [&] {
        auto& edges = e.vertices.at_mut(vertex).edges;
        edges.erase(edges.begin() + 1, edges.end());
      },
      [&] { e.vertices.at_mut(vertex).edges.push_back(edge); },
      [&] { e.edges.at_mut(edge).v[0] = vertex; },
      [&] { e.edges.at_mut(edge).faces.clear(); },
      [&] { e.edges.at_mut(edge).faces.push_back(face); },
      [&] { e.edges.at_mut(edge).curve = curve; },
      [&] { e.edges.at_mut(edge).curve.reset(); },
      [&] { e.faces.at_mut(face).outer.back().edge = edge; },
      [&] { e.faces.at_mut(face).inner.clear(); },
      [&] { e.faces.at_mut(face).plane.d += 1; },
      [&] { e.next_id -= 3; },
      [&] { reattach_edge(e, edge, e.edges.at(edge).v[0], vertex); },
      [&] { remove_edge(e, edge); },
  };
  damages[random() % std::size(damages)]();
}

TEST(ContainerCheck, ACheckOfTheChangeFindsWhatTheFullCheckFinds) {
  Entities sound;
  add_box(sound, {0, 0, 0}, {10, 10, 10});
  draw_arc(sound, {.center = {5, 5, 10}, .radius = 2, .end_angle = kTau}, 40).value();
  draw_arc(sound, {.center = {30, 0, 0}, .radius = 5, .end_angle = kPi}, 6).value();
  draw_arc(sound, {.center = {50, 0, 0}, .radius = 5, .end_angle = kTau}, 5).value();

  std::mt19937 random(3);
  std::set<std::string> verdicts;
  for (int round = 0; round < 1500; ++round) {
    Entities damaged = sound;
    for (int count = 0; count <= round % 3; ++count) damage_at_random(damaged, random);
    ASSERT_EQ(refusal_text(check_entities(damaged, sound)), first_fault(damaged)) << "round " << round;
    verdicts.insert(first_fault(damaged));
  }
  EXPECT_GT(verdicts.size(), 300u);
}

std::string shape_fault(const std::vector<std::vector<Vec3>>& rings) {
  std::vector<LoopCorners> loops;
  std::uint64_t last_id = 0;
  for (const std::vector<Vec3>& points : rings) {
    loops.push_back({{}, points});
    while (loops.back().vertices.size() < points.size()) loops.back().vertices.emplace_back(++last_id);
  }
  const auto verdict = validate_face_loops(Plane{}, loops);
  return verdict ? "" : verdict.error();
}

TEST(FaceCheck, JudgesHolesAndCrossings) {
  const std::vector<Vec3> square = rectangle_corners({0, 0}, {10, 10});
  EXPECT_EQ(shape_fault({square, rectangle_corners({6, 4}, {4, 6})}), "");
  EXPECT_EQ(shape_fault({square, {{5, 0, 0}, {4, 2, 0}, {6, 2, 0}}}), "") << "a corner may touch a side";
  EXPECT_EQ(shape_fault({square, rectangle_corners({4, 4}, {6, 6})}), "hole 1 winds with the normal");
  EXPECT_EQ(shape_fault({square, rectangle_corners({16, 4}, {14, 6})}), "hole 0 lies outside the outer loop");
  EXPECT_EQ(shape_fault({square, rectangle_corners({6, 4}, {4, 16})}), "has self-crossing loops");

  std::vector<Vec3> circle = regular_corners({}, 100, 500);
  EXPECT_EQ(shape_fault({circle}), "");
  circle[400] = {-30, 150, 0};
  EXPECT_EQ(shape_fault({circle}), "has self-crossing loops");
}

TEST(FaceCheck, SidesCrossUnlessTheyMeetAtAVertexOrTouchAtAnEnd) {
  // Loops given as corners with their vertex ids; a repeated id is one vertex.
  using Corners = std::vector<std::pair<std::uint64_t, Vec2>>;
  const Corners square{{1, {0, 0}}, {2, {10, 0}}, {3, {10, 10}}, {4, {0, 10}}};
  const struct {
    const char* what;
    std::vector<Corners> loops;
    bool free;
  } cases[]{
      {"a square", {square}, true},
      {"a bow tie", {{{1, {0, 0}}, {2, {10, 10}}, {3, {10, 0}}, {4, {0, 10}}}}, false},
      {"triangles sharing a vertex",
       {{{1, {0, 0}}, {2, {10, 0}}, {3, {5, 5}}}, {{3, {5, 5}}, {4, {0, 10}}, {5, {10, 10}}}},
       true},
      {"a side laid along another", {square, {{5, {2, 0}}, {6, {8, 0}}, {7, {5, -3}}}}, false},
      {"sides meeting end to end", {square, {{5, {10, 0}}, {6, {20, 0}}, {7, {15, -3}}}}, true},
      {"sides overlapping within the tolerance of an end",
       {square, {{5, {9.9995, 0}}, {6, {20, 0}}, {7, {15, -3}}}},
       true},
      {"a side touching a corner", {square, {{5, {5, -5}}, {6, {15, 5}}, {7, {15, -5}}}}, true},
      {"sides crossing", {square, {{5, {5, -5}}, {6, {5, 5}}, {7, {-5, -5}}}}, false},
  };
  for (const auto& [what, corners, free] : cases) {
    std::vector<LoopCorners> loops;
    for (const Corners& loop : corners) {
      loops.emplace_back();
      for (const auto& [id, at] : loop) {
        loops.back().vertices.emplace_back(id);
        loops.back().points.push_back({at.x, at.y, 0});
      }
    }
    EXPECT_EQ(loops_free_of_crossings(loops), free) << what;
  }
}

}  // namespace
}  // namespace qm
