/*
 * Builds up a mesh polygon by polygon, each corner getting a position of its own, and reads
 * positions back by index; equal points are left for the import to weld.
 */
#include "model/edit/indexed_mesh.h"

#include <limits>
#include <utility>

namespace qm {
namespace {

ModelResult<std::vector<std::uint32_t>> append_positions(IndexedMesh& mesh, std::span<const Vec3> points) {
  std::vector<std::uint32_t> indices;
  indices.reserve(points.size());
  for (const Vec3& point : points) {
    // The size is the index the next point gets, so it may equal the largest 32-bit value but not
    // pass it.
    if (mesh.positions.size() > std::numeric_limits<std::uint32_t>::max()) {
      return fail(ModelError::limit_exceeded("import positions"));
    }
    indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
    mesh.positions.push_back(point);
  }
  return indices;
}

}  // namespace

std::vector<Vec3> indexed_points(std::span<const Vec3> positions, std::span<const std::uint32_t> indices) {
  std::vector<Vec3> points;
  points.reserve(indices.size());
  for (const std::uint32_t index : indices) points.push_back(positions[index]);
  return points;
}

ModelResult<> add_indexed_polygon(IndexedMesh& mesh, std::span<const Vec3> outer, HoleLoops holes,
                                  const FaceAttrs& attrs) {
  IndexedFace face{attrs, {}, {}};
  face.outer = QM_TRY(append_positions(mesh, outer));
  for (const std::vector<Vec3>& hole : holes) face.holes.push_back(QM_TRY(append_positions(mesh, hole)));
  // Added last, so a polygon refused part way leaves no face, only positions that nothing names.
  mesh.faces.push_back(std::move(face));
  return {};
}

}  // namespace qm
