/*
 * Answers spatial queries over the placements of a shared walk, overlaid with this index's own
 * list of placements that differ from it. A query takes the unchanged placements from the walk's
 * tree and the others from `changed_`, then goes down into the blocks of each container, whose
 * boxes are turned into world boxes for the test. `gather` collects candidates in index order and
 * may return too many, so its callers measure again. The face query instead shortens its reach as
 * it finds hits. `changed_` has to stay sorted by number, because lookups bisect it.
 */
#include "infer/inference_index.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "geom/polygon.h"
#include "infer/container_snaps.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

/// Inches. Keeps rounding from turning a hit on the rim of a face into a miss of its box.
constexpr double kFaceBoxMargin = 0.01;
/// Relative to the depth, which is in inches: far above rounding, far below any step a user draws.
constexpr double kCoplanarDepthTolerance = 1e-9;

/// Faces closer together along a ray than this count as one plane: a face drawn on a group's face lies there.
double coplanar_allowance(double depth) { return kCoplanarDepthTolerance * std::max(1.0, std::abs(depth)); }

/// Of two faces in one plane, what the open context holds wins over what lies in closed groups, so that what is drawn
/// on a group can be picked; otherwise the nearer, and then the first in the order of the index.
bool nearer_hit(double depth, bool active, PlacementId placement, FaceId face, const FaceHit& first,
                bool first_active) {
  // At depth 100 the allowance is 1e-7, so an active face at 100.00000005 beats one in a closed
  // group at 100. Below depth 1 the allowance stays at 1e-9.
  if (std::abs(depth - first.depth) <= coplanar_allowance(std::min(depth, first.depth)) && active != first_active) {
    return active;
  }
  return std::tie(depth, placement, face) < std::tie(first.depth, first.placement, first.face);
}

/// The depth at which the ray first meets the face; infinite when it does not.
double face_depth(const SnapBlock& block, const SnapFace& face, const Mat4& to_world, const Ray& ray) {
  // Corners are moved to world space before the test, so that depths from placements of different
  // scale can be compared.
  const auto corner = [&](std::uint32_t i) { return mat4_transform_point(to_world, block.corner(face, i)); };
  double depth = kInfinity;
  for (const auto& [a, b, c] : block.triangles(face)) {
    if (const auto hit = ray_triangle_hit(ray, corner(a), corner(b), corner(c))) depth = std::min(depth, hit->t);
  }
  return depth;
}

/// The normal of the face's front. A mirror turns the outline around, but is drawn with the same side out.
std::optional<Vec3> front_normal(const SnapBlock& block, const SnapFace& face, const Mat4& to_world) {
  std::vector<Vec3> outline;
  outline.reserve(face.outer_count);
  for (std::uint32_t i = 0; i < face.outer_count; ++i)
    outline.push_back(mat4_transform_point(to_world, block.corner(face, i)));
  // Mirroring x turns the counterclockwise (0,0), (1,0), (0,1) into the clockwise (0,0), (-1,0),
  // (0,1), whose normal would point the other way. Reversing the order undoes that.
  if (mat4_determinant(to_world) < 0) std::ranges::reverse(outline);
  const std::optional<Plane> plane = polygon_normal(outline);
  return plane ? std::optional(plane->normal) : std::nullopt;
}

}  // namespace

bool InferenceIndex::describes(const Model& model, const InstancePath& edit_path) const {
  return edit_path == edit_path_ && model.root == model_.root && model.definitions == model_.definitions &&
         model.tags == model_.tags && model.annotations == model_.annotations;
}

const InferenceIndex::Placement& InferenceIndex::placement_at(std::uint32_t number) const {
  // An entry here hides the walk's placement of the same number. Any other number indexes the
  // walk's list unchecked, so it must come from this index.
  const auto changed = std::ranges::lower_bound(changed_, number, {}, &Changed::number);
  return changed != changed_.end() && changed->number == number ? changed->placement : walk_->placements[number];
}

std::shared_ptr<const ContainerSnaps> InferenceIndex::snaps_pointer(Owner owner) const {
  // Rebuilt containers are looked up first, since the shared walk may still hold earlier snaps for
  // the same owner.
  if (const auto rebuilt = rebuilt_.find(owner); rebuilt != rebuilt_.end()) return rebuilt->second;
  const auto walked = walk_->containers.find(owner);
  return walked != walk_->containers.end() ? walked->second : nullptr;
}

template <class Accept>
std::vector<std::uint32_t> InferenceIndex::placements_where(const Accept& accept) const {
  std::vector<std::uint32_t> found;
  const auto is_changed = [&](std::uint32_t number) {
    return std::ranges::binary_search(changed_, number, {}, &Changed::number);
  };
  // The tree knows changed placements only by the boxes they had in the walk, so they are skipped
  // here and tested by their current boxes below.
  walk_->tree.visit_where(accept, [&](std::uint32_t number) {
    if (!is_changed(number)) found.push_back(number);
  });
  const std::size_t unchanged = found.size();
  for (const Changed& changed : changed_) {
    // A box that does not overlap itself is empty, and its placement has nothing to find.
    if (changed.box.overlaps(changed.box) && accept(changed.box)) found.push_back(changed.number);
  }
  // Ties go to the first in index order, which the tree does not promise. Only the tree's run
  // needs sorting, as `changed_` already ascends: 7, 2, 5 and then 3, 6 become 2, 3, 5, 6, 7.
  std::ranges::sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(unchanged));
  std::ranges::inplace_merge(found, found.begin() + static_cast<std::ptrdiff_t>(unchanged));
  return found;
}

/// The records whose world boxes pass `accept`, which must hold for any box around one that it holds for.
template <class Accept>
NearRay InferenceIndex::gather(const Accept& accept) const {
  NearRay found;
  // Added without asking `accept`, so even a query far from the origin returns it.
  found.points.push_back({axes_.origin, InferenceKind::Origin, std::nullopt, PlacementId{}});
  for (const std::uint32_t number : placements_where(accept)) {
    const PlacementId id{number};
    const Placement& placement = placement_at(number);
    const ContainerSnaps& snaps = *placement.snaps;
    const auto accept_local = [&](const Aabb& box) { return accept(placement.in_world(box)); };

    // `i` counts within a block, but the placement's limit counts over the whole container. With
    // blocks of 100 and 50 edges and a limit of 120, edge 19 of the second block is number 119 and
    // is kept; edge 20 is dropped.
    std::size_t before = 0;
    for (const auto& block : snaps.blocks) {
      for (const std::uint32_t i : block->edges_where(accept_local)) {
        const SnapEdge& edge = block->edges()[i];
        const Segment local = block->ends(edge);
        const Segment ends{placement.in_world(local.a), placement.in_world(local.b)};
        if (before + i >= placement.edges || !is_finite(ends.a) || !is_finite(ends.b)) continue;
        found.segments.push_back({ends, edge.id, id});
        found.points.push_back({ends.a, InferenceKind::Endpoint, edge.id, id});
        found.points.push_back({ends.b, InferenceKind::Endpoint, edge.id, id});
        found.points.push_back({midpoint(ends.a, ends.b), InferenceKind::Midpoint, edge.id, id});
      }
      before += block->edges().size();
    }
    for (const std::uint32_t i : snaps.centre_tree.find_where(accept_local)) {
      if (i < placement.centres)
        found.points.push_back({placement.in_world(snaps.centres[i]), InferenceKind::Center, std::nullopt, id});
    }
  }
  return found;
}

NearRay InferenceIndex::near(const Ray& ray, const PickScale& scale, double pixels) const {
  constexpr double kRoundingAllowance = 1.001;
  const RayBoxTest test(ray);
  return gather([&](const Aabb& box) {
    // The pixel radius becomes a world length by the largest pixel size in the box, so that no
    // part of the box gets too small a margin. For 10 pixels of 0.5 inches each the box grows by
    // 5.005.
    return test.entry(box.grown(pixels * kRoundingAllowance * largest_pixel_in(scale, box))) < kInfinity;
  });
}

bool InferenceIndex::has_endpoint_at(const Vec3& point) const {
  // The box is only a coarse filter and must not be tighter than the distance test below, which
  // decides.
  const Aabb around = aabb_of(point, point).grown(kLooseTolerance);
  const NearRay found = gather([&](const Aabb& box) { return box.overlaps(around); });
  return std::ranges::any_of(found.points, [&](const IndexPoint& other) {
    return other.kind == InferenceKind::Endpoint && distance(other.position, point) <= kTolerance;
  });
}

std::optional<FaceHit> InferenceIndex::first_face_hit(const Ray& ray, std::span<const InstancePath> passed) const {
  const RayBoxTest test(ray, kFaceBoxMargin);
  std::optional<FaceHit> first;
  bool first_active = false;
  double reach = kInfinity;
  const auto visit = [&](std::uint32_t number) {
    if (!passed.empty() && placed_within(number, passed)) return;
    const Placement& placement = placement_at(number);
    const auto within_reach = [&](const Aabb& box) {
      const double entry = test.entry(placement.in_world(box));
      // A miss has an infinite entry, which would pass `entry <= reach` for as long as nothing has
      // been hit.
      return entry <= reach && entry < kInfinity;
    };
    const bool active = placement.context == ContextClass::Active;
    const auto offer = [&](const SnapBlock& block, const SnapFace& face) {
      const double depth = face_depth(block, face, placement.to_world, ray);
      if (depth == kInfinity) return;
      const PlacementId id{number};
      if (first && !nearer_hit(depth, active, id, face.id, *first, first_active)) return;
      // Worked out only for a face that would win. If its outline yields no normal, the earlier
      // hit and the reach stay as they were.
      if (const auto normal = front_normal(block, face, placement.to_world)) {
        first = {depth, *normal, face.id, id};
        first_active = active;
        // Reaches slightly past the hit, so that an active face in the same plane is still tested
        // when rounding puts it just behind.
        reach = depth + coplanar_allowance(depth);
      }
    };
    std::size_t before = 0;
    for (const auto& block : placement.snaps->blocks) {
      block->visit_faces_where(within_reach, [&](std::uint32_t i) {
        if (before + i < placement.faces) offer(*block, block->faces()[i]);
      });
      before += block->faces().size();
    }
  };
  const auto is_changed = [&](std::uint32_t number) {
    return std::ranges::binary_search(changed_, number, {}, &Changed::number);
  };
  walk_->tree.visit_along(ray, kFaceBoxMargin, reach, [&](std::uint32_t number) {
    if (!is_changed(number)) visit(number);
  });
  // The nearest first, as the tree would give them.
  std::vector<std::pair<double, std::uint32_t>> entered;
  for (const Changed& changed : changed_) {
    if (changed.box.overlaps(changed.box)) entered.emplace_back(test.entry(changed.box), changed.number);
  }
  // Orders by entry depth, then by number; boxes that the ray misses go to the end. An early hit
  // then spares the work on placements beyond it.
  std::ranges::sort(entered);
  for (const auto& [entry, number] : entered) {
    if (entry <= reach && entry < kInfinity) visit(number);
  }
  return first;
}

IndexSource InferenceIndex::source(PlacementId placement, EntityId id) const {
  InstancePath path;
  // Trails link from the innermost instance outwards and end at 0. For B inside A the loop
  // collects B, A, and the reversal gives the path A, B.
  for (std::uint32_t at = placement_at(std::to_underlying(placement)).trail; at != 0; at = walk_->trails[at].rest) {
    path.push_back(walk_->trails[at].instance);
  }
  std::ranges::reverse(path);
  return {std::move(path), id};
}

bool InferenceIndex::placed_within(std::uint32_t number, std::span<const InstancePath> passed) const {
  const InstancePath path = source(PlacementId{number}, EntityId{}).path;
  return std::ranges::any_of(passed, [&](const InstancePath& instance) {
    // Inside means that the passed path is a prefix: A, B, C lies within A, B, but A alone does
    // not. The size check has to come first, as `std::equal` reads `instance.size()` elements of
    // `path`.
    return path.size() >= instance.size() && std::equal(instance.begin(), instance.end(), path.begin());
  });
}

ContextClass InferenceIndex::context(PlacementId placement) const {
  return placement_at(std::to_underlying(placement)).context;
}

}  // namespace qm
