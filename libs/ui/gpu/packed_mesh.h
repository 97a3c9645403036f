#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "desktop/gpu/buffer.h"
#include "mesh/render_mesh.h"

// A mesh in the records that the shaders read. They hold nothing of the style, the selection or the open group, so they
// last as long as the mesh. An item is the index of a face, or the number of faces plus the index of a line.
namespace qm::ui {

using desktop::RecordRange;

struct FaceVertex {
  static constexpr std::uint32_t kGhost = 1u << 30;
  static constexpr std::uint32_t kSectionFill = 1u << 31;

  Vec3f position;
  std::array<std::int16_t, 4> normal;
  std::array<Rgba8, 2> colours;  ///< This and the next two are of the front and the back.
  std::array<Vec2f, 2> uvs;
  std::array<std::uint32_t, 2> tangents;  ///< Ten bits an axis, and two for the handedness.
  std::uint32_t item_and_flags;
};

struct EdgeRecord {
  Vec3f start;
  Rgba8 colour;
  Vec3f end;
  std::uint32_t flags;  ///< The `LineKind`, 4 when it is hidden, and 8 times its `DashStyle`.
  std::array<std::int16_t, 6> normals;
  std::uint32_t item;
};

/// Faces that are always drawn together, because they have the same materials and marks.
struct FaceRun {
  /// One face, for sorting it by depth when it is translucent.
  struct Piece {
    RecordRange indices;
    Vec3f centre;
  };

  std::uint32_t sample = 0;  ///< One of its faces in the mesh.
  RecordRange indices{};
  std::vector<Piece> pieces{};
};

struct PackedMesh {
  std::vector<FaceVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<FaceRun> runs;
  std::vector<EdgeRecord> edges;  ///< Without the soft ones.
  std::uint32_t cut_lines = 0;    ///< So many of them, the last, outline a section cut.
};

PackedMesh pack_mesh(const RenderMesh& mesh);

}  // namespace qm::ui
