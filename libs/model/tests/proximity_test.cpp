/*
 * Compares the answers of the index queries with plain scans of the same containers, while random
 * writes, copies and undos change the model in between. One helper supplies the slow reference
 * answer and another puts a box and a segment through the queries on faces, vertices and edges. An
 * undo here is the assignment of an earlier copy, so the tests also check that one state's
 * entities do not show up in the answers of another. The last two tests fix how ties, reach and
 * facing decide a lookup by point.
 */
#include "model/topology/proximity.h"

#include <functional>
#include <random>
#include <thread>

#include <gmock/gmock.h>

#include "model/edit/draw.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/spatial_index.h"

namespace qm {
namespace {

// The result keeps the order that ids() gives, so comparing it with EXPECT_EQ tests the order of a
// query's answer as well as its members.
template <class Store, class Accept>
auto scan(const Store& store, Accept accept) {
  auto ids = store.ids();
  std::erase_if(ids, std::not_fn(accept));
  return ids;
}

void expect_answers_of_a_scan(const Entities& e, Vec3 p, Vec3 q) {
  const Aabb box = aabb_of(p, q);
  const auto position = [&](VertexId id) { return e.vertices.at(id).position; };
  EXPECT_EQ(index_query_box(e, box, 1),
            scan(e.faces, [&](FaceId id) { return face_bounds(e, id).overlaps(box.grown(1)); }));
  EXPECT_EQ(vertices_near_box(e, box, 1),
            scan(e.vertices, [&](VertexId id) { return box.grown(1).contains(position(id)); }));
  EXPECT_EQ(index_query_segment_within(e, p, q, 3),
            scan(e.vertices, [&](VertexId id) { return point_segment_distance(position(id), p, q) <= 3; }));
  const auto is_touched = [&](EdgeId id) {
    const Segment ends = edge_points(e, id).value();
    return segment_segment_closest(p, q, ends.a, ends.b).distance <= kLooseTolerance;
  };
  // The segment query may return more edges than are touched, so this asks just that no touched
  // one is missing. std::ranges::includes needs both id lists in ascending order.
  EXPECT_TRUE(std::ranges::includes(index_query_segment(e, p, q), scan(e.edges, is_touched)));
}

TEST(Proximity, AgreesWithAScanThroughWritesCopiesAndUndos) {
  std::mt19937 random(2);
  const auto any_point = [&] { return Vec3{random() % 200 * 1.0, random() % 200 * 1.0, 0}; };
  Entities entities;
  add_face_grid(entities, 18, 18);
  std::vector<Entities> history;
  for (int round = 0; round < 30; ++round) {
    history.push_back(entities);
    for (int write = 0; write < 8; ++write) {
      // The modulus is the store's size, so the store must not be empty. Ids are read anew at each
      // call, so an entity removed by an earlier write is not picked.
      const auto any_id = [&](const auto& store) { return store.ids()[random() % store.size()]; };
      move_vertex(entities, any_id(entities.vertices), any_point());
      remove_edge(entities, any_id(entities.edges));
      const VertexId anchor = any_id(entities.vertices);
      add_edge_between(entities, anchor, insert_vertex(entities, any_point())).value();
    }
    // Rounds 6, 13, 20 and 27 go back to a random saved state, and later writes continue from
    // there.
    if (round % 7 == 6) entities = history[random() % history.size()];
    // history.back() is the state before this round's eight writes. Searching it too shows that
    // writes to the original do not change the answers of its copy.
    for (const Entities* state : {&entities, &history.back()}) {
      expect_answers_of_a_scan(*state, any_point(), any_point());
      EXPECT_TRUE(check_spatial_index(*state));
    }
  }
}

TEST(Proximity, AKindFirstSearchedAfterWritesAndUndosAgreesWithAScan) {
  // Each kind is filed at its first search: here faces first, then edges, then vertices, each after writes, copies
  // and an undo that the others did not see.
  std::mt19937 random(3);
  const auto any_point = [&] { return Vec3{random() % 200 * 1.0, random() % 200 * 1.0, 0}; };
  Entities entities;
  add_face_grid(entities, 18, 18);
  const auto write = [&] {
    const auto any_id = [&](const auto& store) { return store.ids()[random() % store.size()]; };
    move_vertex(entities, any_id(entities.vertices), any_point());
    remove_edge(entities, any_id(entities.edges));
    const VertexId anchor = any_id(entities.vertices);
    add_edge_between(entities, anchor, insert_vertex(entities, any_point())).value();
  };
  const auto position = [&](const Entities& e, VertexId id) { return e.vertices.at(id).position; };
  const std::vector<std::function<void(const Entities&, Vec3, Vec3)>> searches{
      [&](const Entities& e, Vec3 p, Vec3 q) {
        const Aabb box = aabb_of(p, q).grown(1);
        EXPECT_EQ(index_query_box(e, aabb_of(p, q), 1),
                  scan(e.faces, [&](FaceId id) { return face_bounds(e, id).overlaps(box); }));
      },
      [&](const Entities& e, Vec3 p, Vec3 q) {
        const auto is_touched = [&](EdgeId id) {
          const Segment ends = edge_points(e, id).value();
          return segment_segment_closest(p, q, ends.a, ends.b).distance <= kLooseTolerance;
        };
        EXPECT_TRUE(std::ranges::includes(index_query_segment(e, p, q), scan(e.edges, is_touched)));
      },
      [&](const Entities& e, Vec3 p, Vec3 q) {
        const Aabb box = aabb_of(p, q).grown(1);
        EXPECT_EQ(vertices_near_box(e, aabb_of(p, q), 1),
                  scan(e.vertices, [&](VertexId id) { return box.contains(position(e, id)); }));
      }};
  for (const bool keep_copies : {false, true}) {
    // Dropping the index makes the second pass test a first search of each kind again.
    entities.index = {};
    entities.index.current(entities);
    for (const auto& search : searches) {
      const auto search_about = [&] {
        for (int i = 0; i < 20; ++i) search(entities, any_point(), any_point());
      };
      // With copies kept, the assignment below goes back past all ten writes to a state from
      // before this kind's first search. In the other pass this is an empty container that is not
      // used.
      const Entities kept = keep_copies ? entities : Entities();
      for (int i = 0; i < 5; ++i) write();
      search_about();
      for (int i = 0; i < 5; ++i) write();
      if (keep_copies) entities = kept;
      search_about();
      EXPECT_TRUE(check_spatial_index(entities));
    }
  }
  for (int round = 0; round < 3; ++round) expect_answers_of_a_scan(entities, any_point(), any_point());
}

TEST(Proximity, AnIndexBuiltAfterASnapshotServesTheSnapshotToo) {
  Entities entities;
  add_face_grid(entities, 10, 10);
  const Entities snapshot = entities;
  ASSERT_TRUE(draw_rectangle(entities, {2, 2, 0}, {5, 0, 0}, {0, 5, 0}));

  // The snapshot predates the drawing. The index must count as built after going back to it, yet
  // the corner drawn at (2, 2, 0) must not be found.
  entities = snapshot;
  EXPECT_TRUE(entities.index.is_built());
  EXPECT_FALSE(find_vertex_at(entities, {2, 2, 0}));
}

TEST(Proximity, ACopyCanBeSearchedWhileTheOriginalIsEdited) {
  Entities entities;
  add_face_grid(entities, 20, 20);
  const Entities copy = entities;
  const auto search = [&] {
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(face_at_point(Entities(copy), {i + 0.5, 5, 0}));
  };
  // Both threads copy the one const container and search their own copies while the main thread
  // edits the original. A jthread joins when destroyed, and these two go before search, copy and
  // entities do, so the captured references stay valid.
  const std::jthread first(search);
  const std::jthread second(search);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(draw_rectangle(entities, {i * 10.0 + 2, 2, 0}, {5, 0, 0}, {0, 5, 0}));
}

TEST(Proximity, FindsTheNearestVertexAndOfEqualsTheOldest) {
  Entities entities;
  const VertexId left = insert_vertex(entities, {-1, 0, 0});
  const VertexId right = insert_vertex(entities, {1, 0, 0});
  // Both vertices are 1 away, so the one inserted first wins, and a distance equal to the reach
  // still counts. From x = 0.1 the distances are 1.1 and 0.9, so the newer one wins by being
  // nearer.
  EXPECT_EQ(find_vertex_at(entities, {0, 0, 0}, 1), left);
  EXPECT_EQ(find_vertex_at(entities, {0.1, 0, 0}, 5), right);
  EXPECT_EQ(find_vertex_at(entities, {0, 0, 0}, 0.99), std::nullopt);
  EXPECT_EQ(find_vertex_at(entities, {1, 0, 0}, 0), right);
}

TEST(Proximity, FindsTheFaceAtAPointButNotAtItsEdge) {
  Entities entities;
  const FaceId up = add_face_outline(entities, rectangle_corners({0, 0}, {10, 10})).value();
  // Running from x = 8 to x = 2 turns the outline the other way round, so this face looks down. It
  // covers 2 to 8 on both axes, inside the larger face.
  const FaceId down = add_face_outline(entities, rectangle_corners({8, 2}, {2, 8})).value();
  EXPECT_EQ(face_at_point(entities, {5, 5, 0}), up);
  EXPECT_EQ(face_at_point(entities, {5, 5, 0}, -kUnitZ), down);
  // The direction is a preference and no filter: at (1, 1) there is just the upward face, and it
  // is returned though a downward one is asked for.
  EXPECT_EQ(face_at_point(entities, {1, 1, 0}, -kUnitZ), up);
  EXPECT_EQ(face_at_point(entities, {10, 5, 0}), std::nullopt);
  EXPECT_EQ(face_at_point(entities, {5, 5, 0.01}), std::nullopt);
}

}  // namespace
}  // namespace qm
