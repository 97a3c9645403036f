/*
 * Turns a mesh into the vertex, index and edge records that the GPU draws from. `pack_mesh` keeps
 * the vertices in the mesh's own numbering, so triangle corners serve as indices unchanged, and
 * regroups the triangles into runs that share materials and marks. Lines become edge records whose
 * item numbers continue after those of the faces. Selection and hover are later marked by these
 * same numbers.
 */
#include "ui/gpu/packed_mesh.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "base/parallel.h"

namespace qm::ui {
namespace {

static_assert(sizeof(EdgeRecord) == 48, "the shader reads three texels");

constexpr std::size_t kRecordsPerTask = 16'384;

/// A number from -1 to 1 in steps of 1 / `one`.
int fixed_point(float value, int one) {
  // NaN fails this comparison and becomes -1, since converting NaN to an integer is undefined.
  const float scaled = (value > -1 ? std::min(value, 1.0f) : -1) * static_cast<float>(one);
  // The cast drops the fraction, so half a step is added away from zero first: 0.5 at 511 steps is
  // 255.5 and gives 256.
  return static_cast<int>(scaled + (scaled < 0 ? -0.5f : 0.5f));
}

std::int16_t snorm16(float value) { return static_cast<std::int16_t>(fixed_point(value, INT16_MAX)); }

std::uint32_t packed_tangent(const MeshSide& side) {
  const auto bits = [](float value) { return static_cast<std::uint32_t>(fixed_point(value, 511)) & 0x3ff; };
  // The axes are ten-bit two's complement, so -1 is stored as 0x201. In the two bits on top, 3
  // reads as -1.
  return bits(side.tangent.x) | bits(side.tangent.y) << 10 | bits(side.tangent.z) << 20 |
         (side.handedness < 0 ? 3u : 1u) << 30;
}

std::vector<FaceVertex> pack_vertices(const RenderMesh& mesh) {
  // A vertex takes its normal, colours and item from the face of the last triangle that names it,
  // so faces that differ must not share vertices. Face indices must stay below the two flag bits.
  std::vector<std::uint32_t> face_of(mesh.positions.size());
  for (const MeshTriangle& triangle : mesh.triangles) {
    for (const std::uint32_t corner : triangle.corners) face_of[corner] = triangle.face;
  }
  std::vector<FaceVertex> vertices(mesh.positions.size());
  parallel_runs(vertices.size(), kRecordsPerTask, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const MeshFace& face = mesh.faces[face_of[i]];
      vertices[i] = {
          mesh.positions[i],
          {snorm16(face.normal.x), snorm16(face.normal.y), snorm16(face.normal.z), 0},
          {face.front.color, face.back.color},
          {mesh.uv(FaceSide::Front, static_cast<std::uint32_t>(i)),
           mesh.uv(FaceSide::Back, static_cast<std::uint32_t>(i))},
          {packed_tangent(face.front), packed_tangent(face.back)},
          face_of[i] | (face.hidden ? FaceVertex::kGhost : 0) | (face.source ? 0 : FaceVertex::kSectionFill)};
    }
  });
  return vertices;
}

/// The triangles of each run, in the order of the mesh.
std::vector<std::vector<const MeshTriangle*>> triangles_by_run(const RenderMesh& mesh) {
  const auto key_of = [](const MeshFace& face) {
    return std::tuple(face.front.material, face.back.material, face.hidden, face.source.has_value());
  };
  std::map<decltype(key_of({})), std::size_t> places;
  std::vector<std::vector<const MeshTriangle*>> runs;
  auto latest = places.end();
  for (const MeshTriangle& triangle : mesh.triangles) {
    const auto key = key_of(mesh.faces[triangle.face]);
    // The place of the previous triangle is tried before the map. A new key gets the index just
    // past the last run, which the next line then appends.
    if (latest == places.end() || latest->first != key) latest = places.try_emplace(key, runs.size()).first;
    if (latest->second == runs.size()) runs.emplace_back();
    runs[latest->second].push_back(&triangle);
  }
  return runs;
}

void add_run(PackedMesh& packed, const RenderMesh& mesh, const std::vector<const MeshTriangle*>& triangles) {
  const auto index_count = [&] { return static_cast<std::uint32_t>(packed.indices.size()); };
  FaceRun run{triangles.front()->face, {index_count(), static_cast<std::uint32_t>(3 * triangles.size())}};
  for (auto next = triangles.begin(); next != triangles.end();) {
    // A piece ends where the face changes: triangles of faces 4, 4 and 7 give pieces of 6 and 3
    // indices in a run of 9.
    FaceRun::Piece piece{{index_count(), 0}, {}};
    for (const std::uint32_t face = (*next)->face; next != triangles.end() && (*next)->face == face; ++next) {
      for (const std::uint32_t corner : (*next)->corners) {
        packed.indices.push_back(corner);
        piece.centre = piece.centre + mesh.positions[corner];
      }
    }
    piece.indices.count = index_count() - piece.indices.first;
    // The mean is over indices, so a corner that two triangles of the piece share counts twice.
    piece.centre = piece.centre * (1 / static_cast<float>(piece.indices.count));
    run.pieces.push_back(piece);
  }
  packed.runs.push_back(std::move(run));
}

void pack_edges(PackedMesh& packed, const RenderMesh& mesh) {
  auto item = static_cast<std::uint32_t>(mesh.faces.size());
  packed.edges.reserve(mesh.lines.size());
  for (const MeshLine& line : mesh.lines) {
    const auto& [n0, n1] = line.normals;
    const auto flags = std::to_underlying(line.kind) | (line.hidden ? 4u : 0u) | std::to_underlying(line.dash) * 8u;
    if (!line.soft) {
      packed.edges.push_back(
          {line.start,
           line.color,
           line.end,
           flags,
           {snorm16(n0.x), snorm16(n0.y), snorm16(n0.z), snorm16(n1.x), snorm16(n1.y), snorm16(n1.z)},
           item});
    }
    packed.cut_lines += line.kind == LineKind::SectionCut;
    // A soft line gets no record but still uses up its number; otherwise later items would not
    // match the bits that `selection_bits` sets.
    ++item;
  }
}

}  // namespace

PackedMesh pack_mesh(const RenderMesh& mesh) {
  PackedMesh packed;
  packed.vertices = pack_vertices(mesh);
  packed.indices.reserve(3 * mesh.triangles.size());
  for (const auto& triangles : triangles_by_run(mesh)) add_run(packed, mesh, triangles);
  pack_edges(packed, mesh);
  return packed;
}

}  // namespace qm::ui
