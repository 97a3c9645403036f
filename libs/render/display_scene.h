#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "geom/aabb.h"
#include "geom/bounds_tree.h"
#include "geom/mat.h"
#include "mesh/render_mesh.h"
#include "render/open_context.h"

namespace qm {

struct Model;

/// A mesh, and one place where it is shown.
struct ScenePlacement {
  InstancePath path{};
  /// Its faces and lines are in id order, before those of a cut. All that look alike share one, for as long as it
  /// holds.
  std::shared_ptr<const RenderMesh> mesh{};
  Mat4 transform{};  ///< From the mesh's coordinates to the world's.
  Aabb bounds{};     ///< In the world, of faces and lines, before any cut.
  bool faded = false;
  bool plant = false;  ///< Its definition is a plant.
  bool operator==(const ScenePlacement&) const = default;
};

/// What `display_meshes` shows, kept as one mesh for each container. It follows a changing model by rebuilding only the
/// meshes that would come out differently.
class DisplayScene {
 public:
  DisplayScene();
  ~DisplayScene();

  void update(const Model& model, const OpenContext& context);

  /// Those with something to draw, in the order of the walk, which is that of their paths.
  std::span<const ScenePlacement> placements() const { return placements_; }
  /// The placements at `path` and below it.
  std::span<const ScenePlacement> within(std::span<const InstanceId> path) const;

  /// Of all the geometry, that which is cut away too.
  const Aabb& bounds() const { return bounds_; }
  /// Moves whenever the placements change.
  std::uint64_t version() const { return version_; }
  /// The placements that were changed in place after `version`, by their index, ascending; none when the list has
  /// been drawn up anew since.
  std::optional<std::vector<std::size_t>> changed_since(std::uint64_t version) const;
  /// How many meshes have been built so far.
  std::uint64_t meshes_built() const;

 private:
  class Builder;
  static constexpr std::size_t kNotShown = SIZE_MAX;

  /// Lists anew what the builder has prepared.
  void show_all();
  /// Takes over the placements that the builder drew up again, in place; false when one of them comes or goes.
  bool show_redrawn(std::span<const std::size_t> redrawn);

  std::unique_ptr<Builder> builder_;
  std::vector<ScenePlacement> placements_;
  /// For each prepared placement, where it is in `placements_`.
  std::vector<std::size_t> shown_at_;
  /// The bounds of each prepared placement, kept so that changing one costs little.
  BoundsTree bounds_tree_;
  Aabb bounds_;
  std::uint64_t version_ = 0;
  /// The version at which the list was last drawn up anew.
  std::uint64_t listed_at_ = 0;
  /// Since then, each placement changed in place, with the version that changed it, in order of the versions.
  std::vector<std::pair<std::uint64_t, std::size_t>> changes_;
};

}  // namespace qm
