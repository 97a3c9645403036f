#pragma once

#include <optional>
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
  /// Lists again only the meshes at the places `changed`, after an update that kept the others where they were, with
  /// the options of the last rebuild. Returns whether what casts shadows changed; none when the lists have to be
  /// rebuilt, since a mesh there draws on other surfaces, or as many commands as before, or sorted faces.
  std::optional<bool> update(const ResidentScene& scene, std::span<const std::size_t> changed,
                             const DrawOptions& options);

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

  /// The surfaces of one mesh's runs, in the order of its runs, and the commands that draw its shadows.
  struct MeshSurfaces {
    std::vector<std::pair<Surface, const FaceRun*>> runs;
    std::vector<desktop::IndexedDrawCommand> casters;
  };

  /// Where the commands of one mesh are, so that a mesh that takes its place can take them over.
  struct Listed {
    std::vector<Surface> surfaces;     ///< Of each of its face commands, in the order of the surfaces.
    std::vector<std::uint32_t> faces;  ///< Where those commands are.
    RecordRange casters;
    std::optional<std::uint32_t> edges;
    std::optional<std::uint32_t> cut_lines;
    bool drawn_apart = false;  ///< Some of its faces are translucent.
  };

  static MeshSurfaces surfaces_of(const ResidentMesh& mesh, const DrawOptions& options);
  static std::vector<SortedFace> faces_to_sort(const ResidentScene& scene, std::span<const PlacedRun> runs);
  void list_edges(const ResidentScene& scene);

  std::vector<Surface> surfaces_;
  std::vector<Batch> batches_;
  RecordRange casters_;
  RecordRange edges_;
  RecordRange cut_lines_;
  std::vector<Listed> listed_;  ///< For each mesh of the scene, in its order.
  std::vector<desktop::IndexedDrawCommand> face_list_;
  std::vector<desktop::IndexedDrawCommand> caster_list_;
  std::vector<desktop::DrawCommand> edge_list_;
  desktop::MirroredBuffer face_commands_;
  desktop::MirroredBuffer sorted_commands_;
  desktop::MirroredBuffer caster_commands_;
  desktop::MirroredBuffer edge_commands_;
};

}  // namespace qm::ui
