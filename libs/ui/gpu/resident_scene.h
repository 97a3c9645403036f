#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "desktop/gpu/pipeline.h"
#include "desktop/gpu/texture.h"
#include "model/core/entity_set.h"
#include "render/display_scene.h"
#include "render/draw_options.h"
#include "ui/gpu/packed_mesh.h"

namespace qm::ui {

/// A mesh on the GPU, and the placements that show it.
struct ResidentMesh {
  std::shared_ptr<const RenderMesh> mesh;
  RecordRange vertices;
  RecordRange indices;
  RecordRange edges;
  std::uint32_t cut_lines = 0;
  std::vector<FaceRun> runs;
  RecordRange placements;
  std::size_t order = 0;  ///< Its place among the scene's meshes.
};

/// What an update of a resident scene changed.
struct ResidentChanges {
  bool moved = false;  ///< A mesh came, went or moved.
  /// When the meshes kept their places: those places whose mesh was exchanged or whose placements moved, ascending.
  /// Otherwise none, and everything drawn from the meshes has to be listed anew.
  std::optional<std::vector<std::size_t>> in_place;
};

/// The first three rows of a placement's transform.
using PlacementRows = std::array<std::array<float, 4>, 3>;

/// A `DisplayScene` on the GPU. Each mesh is sent once, into buffers that all share, and is drawn as instances.
class ResidentScene {
 public:
  ResidentScene();

  /// Sends what has changed since the last update. When only some placements of `scene` changed in place, and each
  /// mesh that they no longer show is replaced in all its placements by a new one, this costs what changed.
  ResidentChanges update(const DisplayScene& scene);

  /// Marks the selection, what the pointer is over and what lies outside the open group. Due after `update`.
  void mark(const DisplayScene& scene, const InstancePath& edit_path, const EntitySet& selection,
            const std::optional<HoverHighlight>& hover);

  /// The hovered face among those of the open placement, as the view's uniforms name it.
  std::uint32_t hovered_item() const { return hovered_item_; }

  std::span<const ResidentMesh* const> meshes() const { return in_order_; }
  std::span<const PlacementRows> transforms() const { return transforms_; }

  /// Each makes the draws that follow read the faces or the edges.
  void bind_faces() const;
  void bind_edges() const;

 private:
  /// Follows the placements that changed in place; none when the list has to be drawn up anew.
  std::optional<ResidentChanges> update_in_place(const DisplayScene& scene, std::span<const std::size_t> changed);
  /// Returns whether any came or went.
  bool exchange_meshes(const DisplayScene& scene);
  void upload(std::span<ResidentMesh* const> arrivals);
  void arrange_placements(const DisplayScene& scene);

  std::unordered_map<const RenderMesh*, ResidentMesh> residents_;
  /// The mesh of each placement of the scene.
  std::vector<ResidentMesh*> placed_;
  std::vector<const ResidentMesh*> in_order_;
  std::vector<std::uint32_t> slots_;  ///< The record of each placement of the scene. Those of one mesh are neighbours.
  std::vector<PlacementRows> transforms_;
  std::vector<std::uint32_t> unmarked_flags_;
  std::vector<std::uint32_t> flags_;   ///< As sent, with the marks.
  std::vector<std::uint32_t> marked_;  ///< The slots whose flags may differ from the unmarked ones.
  bool flags_listed_ = false;          ///< Whether `flags_` are of the present slots.
  std::uint32_t hovered_item_ = UINT32_MAX;
  std::optional<std::uint64_t> version_;  ///< Of the scene at the last update.

  desktop::GpuArena vertices_{sizeof(FaceVertex)};
  desktop::GpuArena indices_{sizeof(std::uint32_t)};
  desktop::GpuArena edges_{sizeof(EdgeRecord)};
  desktop::MirroredBuffer transform_buffer_;
  desktop::MirroredBuffer flag_buffer_;
  desktop::MirroredBuffer selection_buffer_;
  desktop::BufferReader edge_reader_;
  desktop::BufferReader selection_reader_;
  desktop::VertexLayout face_layout_;
  desktop::VertexLayout edge_layout_;
};

}  // namespace qm::ui
