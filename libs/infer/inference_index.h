#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "geom/axis.h"
#include "geom/bounds_tree.h"
#include "geom/box_tree.h"
#include "geom/ray.h"
#include "geom/segment.h"
#include "infer/inference_result.h"
#include "infer/pick_scale.h"
#include "model/core/model.h"

namespace qm {

class ContainerSnaps;

/// Where an entity lies, seen from the open group or component. Below it, the outermost instance decides.
enum class ContextClass : std::uint8_t { Active, InGroup, InComponent, Outside };

/// Names one placement of a container within one index; the root's is `PlacementId{}`.
enum class PlacementId : std::uint32_t {};

struct IndexPoint {
  Vec3 position;
  InferenceKind kind;          ///< `Endpoint`, `Midpoint`, `Origin` or `Center`.
  std::optional<EdgeId> edge;  ///< Of an end or a middle.
  PlacementId placement;
};

struct IndexSegment {
  Segment ends;
  EdgeId edge;
  PlacementId placement;
};

/// A guide point, or a guide line through `point`.
struct IndexGuide {
  Vec3 point;
  std::optional<Vec3> direction;  ///< A unit vector.
  AnnotationId annotation;

  Ray line() const { return {point, direction.value()}; }
};

struct FaceHit {
  double depth;
  Vec3 normal;
  FaceId face;
  PlacementId placement;
};

/// The points and segments that may lie near a ray, in the order of the index.
struct NearRay {
  std::vector<IndexPoint> points;
  std::vector<IndexSegment> segments;
};

/// How much of a model is indexed at most.
struct IndexLimits {
  std::size_t items = 2'000'000;  ///< An edge counts 3, a face its triangles, a centre or an annotation 1.
  std::size_t instances = 2'000'000;
};

/// All that can be snapped to or picked in one state of a model, in world coordinates. It never changes.
///
/// Ties between candidates go to the first in the order of the index: the origin, then the containers depth first,
/// each with its edges, its faces and its centres before its instances.
class InferenceIndex {
 public:
  /// Takes over from `earlier` what it holds of the containers that have not changed. When the model places the same
  /// containers in the same places as the model of `earlier`, and only the geometry of some has changed, it costs what
  /// those containers hold and where they are placed.
  InferenceIndex(const Model& model, const InstancePath& edit_path, const InferenceIndex* earlier = nullptr,
                 const IndexLimits& limits = {});

  /// Whether building it anew would give the same. Costs only as much as the models differ.
  bool describes(const Model& model, const InstancePath& edit_path) const;

  /// A limit was reached, and the rest of the model is left out.
  bool truncated() const { return truncated_; }

  /// How many containers could not be taken over.
  std::size_t containers_built() const { return containers_built_; }

  /// The direction of one of the drawing axes.
  Vec3 axis(Axis axis) const { return axis == Axis::X ? axes_.x : axis == Axis::Y ? axes_.y : axes_.z; }

  std::span<const IndexGuide> guides() const { return guides_; }

  /// The world box of every placement indexed; empty when nothing is.
  Aabb bounds() const { return bounds_; }

  /// All that lies within `pixels` of the ray, and perhaps some more.
  NearRay near(const Ray& ray, const PickScale& scale, double pixels) const;

  /// The nearest face along the ray. What lies in the instances that `passed` leads to (at any depth) is seen through.
  std::optional<FaceHit> first_face_hit(const Ray& ray, std::span<const InstancePath> passed = {}) const;

  bool has_endpoint_at(const Vec3& point) const;

  IndexSource source(PlacementId placement, EntityId id) const;
  ContextClass context(PlacementId placement) const;

 private:
  /// The last instance of a path. Trail 0 is the empty path.
  struct Trail {
    InstanceId instance;
    std::uint32_t rest = 0;
    Owner holder;  ///< Of the instance.
  };

  /// A container where one path puts it. The counts say how much of each of its lists was within the limit.
  struct Placement {
    const ContainerSnaps* snaps = nullptr;
    Mat4 to_world{};
    std::uint32_t trail = 0;
    ContextClass context = ContextClass::Outside;
    std::size_t edges = 0;
    std::size_t faces = 0;
    std::size_t centres = 0;

    Aabb in_world(const Aabb& box) const { return trail == 0 ? box : aabb_transform(box, to_world); }
    Vec3 in_world(const Vec3& point) const { return mat4_transform_point(to_world, point); }
  };

  struct OwnerHash {
    std::size_t operator()(Owner owner) const { return std::hash<std::optional<DefinitionId>>()(owner.definition); }
  };

  using Containers = std::unordered_map<Owner, std::shared_ptr<const ContainerSnaps>, OwnerHash>;

  /// The trails and placements below an instance of the root, each a run of the walk's.
  struct Subtree {
    std::uint32_t trails_begin = 0, trails_end = 0;
    std::uint32_t placements_begin = 0, placements_end = 0;
  };

  /// Where the walk put a container.
  struct Placed {
    std::vector<std::uint32_t> placements;
    bool left_out = false;  ///< Some placements were left out, as they showed nothing.
  };

  /// The placements of one walk over the model, and what they were made from. The indexes of later models that place
  /// the same containers in the same places share it, and list apart what differs from it.
  struct Walk {
    Containers containers;
    std::vector<Trail> trails;
    std::vector<Placement> placements;
    BoxTree tree;  ///< Over the world boxes of the placements.
    BoundsTree bounds;
    std::unordered_map<Owner, Placed, OwnerHash> placed;
    std::unordered_map<InstanceId, Subtree> below_root;
    IndexLimits limits;
    std::size_t items = 0;  ///< What the placements cost.
  };

  /// A placement that differs from the walk's.
  struct Changed {
    std::uint32_t number;
    Placement placement;
    Aabb box;
  };

  class Builder;

  /// Counts in a placement that holds all of its container.
  static constexpr std::size_t kWhole = SIZE_MAX;

  const Placement& placement_at(std::uint32_t number) const;
  /// Whether the placement lies in the instance at the end of one of the paths, or deeper.
  bool placed_within(std::uint32_t number, std::span<const InstancePath> passed) const;
  /// The snaps of a container walked; null for one that was not.
  std::shared_ptr<const ContainerSnaps> snaps_pointer(Owner owner) const;
  /// The numbers of the placements whose world boxes pass `accept`, ascending.
  template <class Accept>
  std::vector<std::uint32_t> placements_where(const Accept& accept) const;
  template <class Accept>
  NearRay gather(const Accept& accept) const;

  Model model_;
  InstancePath edit_path_;
  std::shared_ptr<const Walk> walk_;
  /// The placements that differ from the walk's, by number, and the containers that have been built since.
  std::vector<Changed> changed_;
  Containers rebuilt_;
  std::size_t items_ = 0;
  Aabb bounds_;
  DrawingAxes axes_;
  std::vector<IndexGuide> guides_;
  std::size_t containers_built_ = 0;
  bool truncated_ = false;
};

}  // namespace qm
