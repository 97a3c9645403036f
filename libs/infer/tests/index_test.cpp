/*
 * Tests the inference index against simpler ways to get the same answers. One test compares it
 * with a scan of every edge and face, another compares an index carried from state to state with
 * one built from nothing, both over random edits with fixed seeds. The rest pin down single rules:
 * which of several coinciding faces is hit, what is rebuilt after a change, and where the size
 * limits cut in. An index describes the model as it was when built, so after an edit a new one is
 * made, with the old one as its start.
 */
#include <random>

#include <gmock/gmock.h>

#include "geom/triangulate.h"
#include "infer/container_snaps.h"
#include "infer/inference_index.h"
#include "model/core/tags.h"
#include "model/core/walk_items.h"
#include "model/edit/draw.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/random_edits.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

constexpr double kAperture = 8;

// The pixel is measured at the segment's nearest point, so in a perspective view a far edge gets a
// wider margin than a near one.
bool passes_near(const Ray& ray, const PickScale& scale, const Segment& ends) {
  const RayApproach closest = ray_segment_closest(ray, ends.a, ends.b).value();
  return closest.distance <= kAperture * pixel_size_at(scale, lerp(ends.a, ends.b, closest.segment_t));
}

std::vector<IndexSource> indexed_edges_near(const InferenceIndex& index, const Ray& ray, const PickScale& scale) {
  std::vector<IndexSource> edges;
  for (const IndexSegment& segment : index.near(ray, scale, kAperture).segments) {
    if (passes_near(ray, scale, segment.ends)) edges.push_back(index.source(segment.placement, segment.edge));
  }
  return edges;
}

std::vector<IndexSource> all_edges(const InferenceIndex& index) {
  // Looking down from a height of 10,000 with pixels of 10,000, the aperture of 8 pixels reaches
  // 80,000, so every edge of a small model is near.
  return indexed_edges_near(index, {{0, 0, 1e4}, -kUnitZ}, OrthographicScale{1e4});
}

/// The same questions, answered by looking at every edge and face of the model in turn.
class PlainScan {
 public:
  explicit PlainScan(const Model& model)
      : edges_(collect_edges(model, {}, {Visibility::VisibleOnly})),
        faces_(collect_faces(model, {}, {Visibility::VisibleOnly})) {}

  std::vector<IndexSource> edges_near(const Ray& ray, const PickScale& scale) const {
    std::vector<IndexSource> near;
    for (const EdgeItem& edge : edges_) {
      // The index leaves hidden edges out, so the scan must do so too.
      if (!edge.hidden && passes_near(ray, scale, {edge.start, edge.end})) near.push_back({edge.path, edge.id});
    }
    return near;
  }

  double first_depth(const Ray& ray) const {
    // Infinity is what remains when the ray meets no face; the test uses the same value when the
    // index has no hit.
    double depth = kInfinity;
    for (const FaceItem& face : faces_) {
      // The triangles hold indices into this list, so both calls must get the same outline and
      // holes.
      const std::vector<Vec3> points = polygon_points(face.outer, face.holes);
      const auto triangles = triangulate_polygon(face.outer, face.holes, face.normal).value();
      for (const auto& [a, b, c] : triangles) {
        if (const auto hit = ray_triangle_hit(ray, points[a], points[b], points[c])) depth = std::min(depth, hit->t);
      }
    }
    return depth;
  }

 private:
  std::vector<EdgeItem> edges_;
  std::vector<FaceItem> faces_;
};

TEST(InferenceIndex, AnswersAsAPlainScanDoesThroughEditAfterEdit) {
  std::mt19937 random(5);
  const Choose choose = [&](std::uint32_t bound) { return random() % bound; };
  const auto between = [&](double low, double high) { return std::uniform_real_distribution(low, high)(random); };
  const auto point_within = [&](double reach) {
    return Vec3{between(-reach, reach), between(-reach, reach), between(-reach, reach)};
  };
  const auto any_transform = [&] {
    // The scale of -1 mirrors each placement and the random factor stretches it along one axis, so
    // nearness and depth are tested under more than turns and moves.
    return mat4_translation(point_within(20)) * mat4_rotation(point_within(1), between(0, 6)).value() *
           mat4_scale({between(0.5, 2), -1, 1});
  };

  Model model;
  const DefinitionId inner = put_definition(model, unit_box());
  const DefinitionId outer = put_definition(model);
  // Two inner boxes in each outer and two outers in the root make four placements of the inner
  // box, so one edit inside it shows in four places.
  for (int i = 0; i < 2; ++i) put_instance(model, Owner{outer}, inner, any_transform());
  for (int i = 0; i < 2; ++i) put_instance(model, Owner::root(), outer, any_transform());

  InferenceIndex index(model, {});
  std::size_t edges_found = 0;
  std::size_t faces_hit = 0;
  for (int round = 0; round < 40; ++round) {
    const Owner owner = std::array{Owner::root(), Owner{outer}, Owner{inner}}[choose(3)];
    Entities& edited = *entities_of_mut(model, owner).value();
    // The next few ids fall into one block and the rest into another, as they do all the time in a large container.
    edited.next_id = (edited.next_id / SnapBlock::kIds + 2) * SnapBlock::kIds - choose(12);
    apply_random_edit(edited, choose, Scatter::OnGrid);
    // The new index is complete before it is assigned over the old one, so the pointer to the old
    // one stays good while it is read.
    index = InferenceIndex(model, {}, &index);
    const PlainScan scan(model);
    for (int i = 0; i < 20; ++i) {
      const Vec3 eye = point_within(80);
      const Ray ray = ray_new(eye, point_within(20) - eye).value();
      const PickScale scale =
          i % 2 ? PickScale(PerspectiveScale{eye, between(0, 0.02)}) : OrthographicScale{between(0, 1)};
      const std::vector<IndexSource> edges = scan.edges_near(ray, scale);
      // Order counts here too: the index must list the edges in the order in which the scan
      // collects them.
      ASSERT_EQ(indexed_edges_near(index, ray, scale), edges);
      edges_found += edges.size();

      const auto hit = index.first_face_hit(ray);
      // A miss on both sides compares infinity with infinity, which DoubleNear accepts as equal.
      ASSERT_THAT(hit ? hit->depth : kInfinity, testing::DoubleNear(scan.first_depth(ray), 1e-6));
      faces_hit += hit.has_value();
    }
  }
  // Over 40 rounds of 20 rays, these totals show that the comparisons were not all between empty
  // answers.
  EXPECT_GT(edges_found, 1000u);
  EXPECT_GT(faces_hit, 50u);
}

TEST(InferenceIndex, OfFacesInOnePlaceTheFirstIsHit) {
  Model model;
  const DefinitionId box = put_definition(model, unit_box());
  const InstanceId first = put_instance(model, Owner::root(), box);
  // Only y is stretched, so all the tops lie at one height under the ray, and the first of these
  // copies coincides with the box already placed.
  for (int i = 0; i < 20; ++i) put_instance(model, Owner::root(), box, mat4_scale({1, 1.0 + i, 1}));
  const InferenceIndex index(model, {});
  const FaceHit hit = index.first_face_hit({{0.5, 0.5, 9}, -kUnitZ}).value();
  EXPECT_EQ(index.source(hit.placement, hit.face).path, InstancePath{first});
}

TEST(InferenceIndex, OfFacesInOnePlaneTheOpenContextsIsHit) {
  // A plot group turned and moved, so that its face's depths round differently from those of the face drawn on it.
  Model model;
  Entities plot;
  add_face_outline(plot, rectangle_corners({-3, -3}, {3, 3})).value();
  // The turn is about the vertical, so the plot stays level at z = 0.3, the height at which the
  // bed is drawn.
  const Mat4 placed = mat4_translation({1.1, 0.7, 0.3}) * mat4_rotation(kUnitZ, 0.3).value();
  const InstanceId group = put_instance(model, Owner::root(), put_definition(model, std::move(plot)), placed);
  const FaceId bed = add_face_outline(model.root, rectangle_corners({0, 0}, {1, 1}, 0.3)).value();

  // Aimed at a point of the bed from aslant, as a perspective camera sees it.
  const auto hit_at = [&](const InferenceIndex& index, const Vec3& target) {
    const Vec3 eye = target + Vec3{-5, -10, 50};
    const FaceHit hit = index.first_face_hit(ray_new(eye, target - eye).value()).value();
    return index.source(hit.placement, hit.face);
  };
  // The same two faces answer differently by which context is open: at the root the bed wins, and
  // inside the group the group's own face does.
  const InferenceIndex at_root(model, {});
  const InferenceIndex in_group(model, {group});
  for (const double x : {0.1, 0.5, 0.9}) {
    for (const double y : {0.1, 0.5, 0.9}) {
      EXPECT_EQ(hit_at(at_root, {x, y, 0.3}), (IndexSource{{}, bed})) << x << ", " << y;
      EXPECT_EQ(hit_at(in_group, {x, y, 0.3}).path, InstancePath{group}) << x << ", " << y;
    }
  }
}

TEST(InferenceIndex, RebuildsOnlyTheContainersThatChanged) {
  Model model;
  model.root = unit_box();
  const DefinitionId edited = put_definition(model, unit_box());
  const InstanceId moved = put_instance(model, Owner::root(), edited);
  put_instance(model, Owner::root(), put_definition(model, unit_box()));
  InferenceIndex index(model, {});
  const auto rebuilt = [&] {
    EXPECT_FALSE(index.describes(model, {}));
    index = InferenceIndex(model, {}, &index);
    return index.containers_built();
  };

  model.root.instances.at_mut(moved).transform = mat4_translation({5, 0, 0});
  // Moving an instance changes only where its contents stand, so no container is built again.
  EXPECT_EQ(rebuilt(), 0u);

  const TagId tag = add_tag(model.tags, "Paths", {}).value();
  Entities& inside = model.definitions.get_mut(edited)->entities;
  inside.edges.at_mut(inside.edges.ids()[0]).attrs.tag = tag;
  inside.edges.at_mut(inside.edges.ids()[1]).attrs.hidden = true;
  EXPECT_EQ(rebuilt(), 1u);
  // Three boxes of 12 edges make 36, less the one just hidden; the tagged edge still shows.
  EXPECT_EQ(all_edges(index).size(), 35u);

  ASSERT_TRUE(set_tag_visible(model.tags, tag, false));
  // Tags belong to the whole model, yet only the container with an edge that bears this one is
  // rebuilt. That edge then goes as well, from 35 to 34.
  EXPECT_EQ(rebuilt(), 1u);
  EXPECT_EQ(all_edges(index).size(), 34u);
}

TEST(ContainerSnaps, KeepsTheBlocksThatAnEditDoesNotTouch) {
  Entities entities;
  add_face_grid(entities, 100, 100);
  const ContainerSnaps earlier(entities, {}, {}, nullptr);
  // The copy holds the position after the move, so it can be looked for in the new blocks.
  const Vec3 raised = entities.vertices.at_mut(entities.vertices.ids().front()).position += kUnitZ;
  const ContainerSnaps snaps(entities, {}, {}, &earlier);

  std::size_t kept = 0;
  std::size_t faces_there = 0;
  for (const auto& block : snaps.blocks) {
    kept += std::ranges::count(earlier.blocks, block);
    for (const SnapFace& face : block->faces()) {
      for (std::uint32_t i = 0; i < face.corner_count; ++i) faces_there += block->corner(face, i) == raised;
    }
  }
  EXPECT_GE(kept, 2u);
  // Just one face corner is at the raised place, so the edit has reached the blocks and the face
  // there is listed once.
  EXPECT_EQ(faces_there, 1u);
}

TEST(InferenceIndex, StopsAtItsLimits) {
  Model model;
  model.root = unit_box();
  const InferenceIndex cut(model, {}, nullptr, {.items = 32});
  EXPECT_TRUE(cut.truncated());
  // The limit is used up after 10 of the box's 12 edges and before its faces, so the ray down onto
  // its top hits nothing.
  EXPECT_EQ(all_edges(cut).size(), 10u);
  EXPECT_FALSE(cut.first_face_hit({{0.5, 0.5, 9}, -kUnitZ}));
  EXPECT_FALSE(InferenceIndex(model, {}).truncated());

  put_instance(model, Owner::root(), put_definition_chain(model, 60, 2));
  EXPECT_TRUE(InferenceIndex(model, {}).truncated());
}

/// What an index answers about one ray, with each record named by its source.
auto answers_along(const InferenceIndex& index, const Ray& ray, const PickScale& scale) {
  using Point = std::tuple<double, double, double, InferenceKind, std::optional<EdgeId>, IndexSource, ContextClass>;
  using Side = std::tuple<double, double, double, double, double, double, IndexSource>;
  using Hit = std::tuple<double, double, double, double, IndexSource, ContextClass>;
  std::vector<Point> points;
  std::vector<Side> segments;
  const NearRay near = index.near(ray, scale, kAperture);
  for (const IndexPoint& point : near.points) {
    // A point without an edge is named by its placement's path and a default EntityId, so no
    // number private to one index enters the comparison.
    const IndexSource source = index.source(point.placement, point.edge ? EntityId{*point.edge} : EntityId{});
    points.emplace_back(point.position.x, point.position.y, point.position.z, point.kind, point.edge, source,
                        index.context(point.placement));
  }
  for (const IndexSegment& segment : near.segments) {
    const auto& [a, b] = segment.ends;
    segments.emplace_back(a.x, a.y, a.z, b.x, b.y, b.z, index.source(segment.placement, segment.edge));
  }
  std::optional<Hit> hit;
  if (const auto face = index.first_face_hit(ray)) {
    hit.emplace(face->depth, face->normal.x, face->normal.y, face->normal.z, index.source(face->placement, face->face),
                index.context(face->placement));
  }
  return std::tuple(points, segments, hit);
}

TEST(InferenceIndex, FollowingEditsAnswersAsBuildingAnew) {
  std::mt19937 random(11);
  const Choose choose = [&](std::uint32_t bound) { return random() % bound; };
  const auto between = [&](double low, double high) { return std::uniform_real_distribution(low, high)(random); };
  const auto point_within = [&](double reach) {
    return Vec3{between(-reach, reach), between(-reach, reach), between(-reach, reach)};
  };
  const auto any_transform = [&] {
    return mat4_translation(point_within(20)) * mat4_rotation(point_within(1), between(0, 6)).value();
  };

  // Groups nested and placed more than once, among plain ones.
  Model model;
  const DefinitionId inner = put_component(model, "Post");
  const DefinitionId outer = put_definition(model, unit_box());
  for (int i = 0; i < 2; ++i) put_instance(model, Owner{outer}, inner, any_transform());
  std::vector<InstanceId> placed;
  for (int i = 0; i < 3; ++i) placed.push_back(put_instance(model, Owner::root(), outer, any_transform()));
  std::vector<Owner> owners{Owner::root(), Owner{outer}, Owner{inner}};
  for (int i = 0; i < 12; ++i) {
    const DefinitionId group = put_definition(model, unit_box());
    owners.push_back(Owner{group});
    placed.push_back(put_instance(model, Owner::root(), group, any_transform()));
  }
  // The open context is the first of three placings of the outer group, so the other two hold the
  // same contents but are not open.
  const InstancePath open{placed[0]};

  std::vector<Model> history{model};
  std::size_t now = 0;
  InferenceIndex index(model, open);
  for (int round = 0; round < 60; ++round) {
    const std::uint32_t deed = choose(6);
    // An undo with no earlier state, or a redo with no later one, falls through to the last branch
    // and makes a random edit, since deed is then not 2.
    if (deed == 0 && now > 0) {
      model = history[--now];
    } else if (deed == 1 && now + 1 < history.size()) {
      model = history[++now];
    } else {
      if (deed == 2) {
        model.root.instances.at_mut(placed[choose(placed.size())]).transform = any_transform();
      } else {
        apply_random_edit(*entities_of_mut(model, owners[choose(owners.size())]).value(), choose, Scatter::OnGrid);
      }
      // Drops the undone states before the new one is added: with 5 states and now at 2, states 0
      // to 2 stay and the new one becomes state 3.
      history.resize(++now);
      history.push_back(model);
    }
    // After an undo the old index comes from a later state of the model, so reuse has to work in
    // both directions.
    index = InferenceIndex(model, open, &index);
    const InferenceIndex anew(model, open);
    ASSERT_EQ(index.bounds(), anew.bounds()) << round;
    for (int i = 0; i < 20; ++i) {
      const Vec3 eye = point_within(80);
      const Ray ray = ray_new(eye, point_within(20) - eye).value();
      const PickScale scale =
          i % 2 ? PickScale(PerspectiveScale{eye, between(0, 0.02)}) : OrthographicScale{between(0, 1)};
      // The tuples are compared without tolerance, so an index that follows edits must give the
      // same numbers in the same order as a new one.
      ASSERT_EQ(answers_along(index, ray, scale), answers_along(anew, ray, scale)) << round << ", " << i;
    }
  }
}

}  // namespace
}  // namespace qm
