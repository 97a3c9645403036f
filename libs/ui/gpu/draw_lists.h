#pragma once

#include <span>
#include <vector>

#include "desktop/gpu/pipeline.h"
#include "render/camera/view.h"
#include "ui/gpu/resident_scene.h"
#include "ui/gpu/surfaces.h"

namespace qm::ui {

/// The commands that draw a resident scene. They live on the GPU, so that a frame takes one call for each surface,
/// however many meshes there are.
class DrawLists {
 public:
  /// Returns whether what casts shadows is now drawn by other commands.
  bool rebuild(const ResidentScene& scene, const DrawOptions& options);

  /// Orders the translucent faces of each surface from far to near.
  void sort(const Projector& view);

  /// The opaque ones come first.
  std::span<const Surface> surfaces() const { return surfaces_; }

  void draw_surface(std::size_t index) const;
  /// The faces that are opaque on both sides.
  void draw_casters() const;
  void draw_edges(desktop::Primitive primitive) const;
  void draw_cut_lines() const;

 private:
  struct SortedFace {
    desktop::IndexedDrawCommand command;
    Vec3f centre;  ///< In the world.
  };

  struct Batch {
    RecordRange commands;
    std::vector<SortedFace> faces;  ///< When it has any, its commands are among the sorted ones.
  };

  struct PlacedRun {
    const ResidentMesh* mesh;
    const FaceRun* run;
  };

  static std::vector<SortedFace> faces_to_sort(const ResidentScene& scene, std::span<const PlacedRun> runs);
  void list_edges(const ResidentScene& scene);

  std::vector<Surface> surfaces_;
  std::vector<Batch> batches_;
  RecordRange casters_;
  RecordRange edges_;
  RecordRange cut_lines_;
  desktop::MirroredBuffer face_commands_;
  desktop::MirroredBuffer sorted_commands_;
  desktop::MirroredBuffer caster_commands_;
  desktop::MirroredBuffer edge_commands_;
};

}  // namespace qm::ui
