#include "ui/gpu/draw_lists.h"

#include <algorithm>
#include <map>
#include <utility>

namespace qm::ui {
namespace {

using desktop::DrawCommand;
using desktop::IndexedDrawCommand;
using desktop::record_bytes;

/// A surface with more translucent faces than this is drawn in the order of its meshes.
constexpr std::size_t kMostSortedFaces = 20'000;
constexpr std::uint32_t kVerticesPerEdge = 6;

std::uint32_t count_of(const auto& list) { return static_cast<std::uint32_t>(list.size()); }

IndexedDrawCommand command_for(const ResidentMesh& mesh, RecordRange indices, RecordRange placements) {
  return {indices.count, placements.count, mesh.indices.first + indices.first, mesh.vertices.first, placements.first};
}

Vec3f carried(const PlacementRows& rows, Vec3f point) {
  const auto along = [&](const std::array<float, 4>& row) {
    return dot(Vec3f{row[0], row[1], row[2]}, point) + row[3];
  };
  return {along(rows[0]), along(rows[1]), along(rows[2])};
}

/// Opaque before translucent, and among those the back sides, which are the far ones of a solid, before the others.
struct DrawOrder {
  bool operator()(const Surface& a, const Surface& b) const {
    const auto rank = [](const Surface& surface) {
      return std::pair(surface.translucent, surface.sides != Surface::Sides::Back);
    };
    return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
  }
};

}  // namespace

bool DrawLists::rebuild(const ResidentScene& scene, const DrawOptions& options) {
  std::map<Surface, std::vector<PlacedRun>, DrawOrder> runs;
  std::vector<IndexedDrawCommand> casters;
  for (const ResidentMesh* mesh : scene.meshes()) {
    if (options.mode == DrawMode::Wireframe) break;
    for (const FaceRun& run : mesh->runs) {
      const MeshFace& face = mesh->mesh->faces[run.sample];
      Surface front = surface_of(*mesh->mesh, face, FaceSide::Front, options);
      Surface back = surface_of(*mesh->mesh, face, FaceSide::Back, options);
      if (!front.translucent && !back.translucent) casters.push_back(command_for(*mesh, run.indices, mesh->placements));
      if (front != back) {
        front.sides = Surface::Sides::Front;
        back.sides = Surface::Sides::Back;
        runs[back].push_back({mesh, &run});
      }
      runs[front].push_back({mesh, &run});
    }
  }

  surfaces_.clear();
  batches_.clear();
  std::vector<IndexedDrawCommand> commands;
  for (const auto& [surface, placed] : runs) {
    surfaces_.push_back(surface);
    Batch& batch = batches_.emplace_back(RecordRange{count_of(commands), count_of(placed)});
    if (surface.translucent) batch.faces = faces_to_sort(scene, placed);
    if (!batch.faces.empty()) continue;
    for (const auto& [mesh, run] : placed) commands.push_back(command_for(*mesh, run->indices, mesh->placements));
  }
  face_commands_.assign(record_bytes(commands));
  list_edges(scene);
  casters_ = {0, count_of(casters)};
  return caster_commands_.assign(record_bytes(casters));
}

std::vector<DrawLists::SortedFace> DrawLists::faces_to_sort(const ResidentScene& scene,
                                                            std::span<const PlacedRun> runs) {
  std::size_t count = 0;
  for (const auto& [mesh, run] : runs) count += run->pieces.size() * mesh->placements.count;
  if (count > kMostSortedFaces) return {};

  std::vector<SortedFace> faces;
  for (const auto& [mesh, run] : runs) {
    for (std::uint32_t slot = mesh->placements.first; slot < mesh->placements.first + mesh->placements.count; ++slot) {
      for (const FaceRun::Piece& piece : run->pieces) {
        faces.push_back(
            {command_for(*mesh, piece.indices, {slot, 1}), carried(scene.transforms()[slot], piece.centre)});
      }
    }
  }
  return faces;
}

void DrawLists::list_edges(const ResidentScene& scene) {
  std::vector<DrawCommand> commands;
  const auto add = [&](const ResidentMesh& mesh, std::uint32_t skipped, std::uint32_t count) {
    if (count == 0) return;
    commands.push_back({count * kVerticesPerEdge, mesh.placements.count,
                        (mesh.edges.first + skipped) * kVerticesPerEdge, mesh.placements.first});
  };
  for (const ResidentMesh* mesh : scene.meshes()) add(*mesh, 0, mesh->edges.count - mesh->cut_lines);
  edges_ = {0, count_of(commands)};
  for (const ResidentMesh* mesh : scene.meshes()) add(*mesh, mesh->edges.count - mesh->cut_lines, mesh->cut_lines);
  cut_lines_ = {edges_.count, count_of(commands) - edges_.count};
  edge_commands_.assign(record_bytes(commands));
}

void DrawLists::sort(const Projector& view) {
  const Vec3f backward = to_vec3f(-view.frame.forward);
  std::vector<IndexedDrawCommand> commands;
  std::vector<std::pair<float, std::uint32_t>> order;
  for (Batch& batch : batches_) {
    if (batch.faces.empty()) continue;
    order.clear();
    for (const SortedFace& face : batch.faces) {
      const float nearness = dot(face.centre, backward);
      order.emplace_back(std::isfinite(nearness) ? nearness : 0, count_of(order));
    }
    std::ranges::sort(order);
    batch.commands = {count_of(commands), count_of(order)};
    for (const auto& [nearness, index] : order) commands.push_back(batch.faces[index].command);
  }
  sorted_commands_.assign(record_bytes(commands));
}

void DrawLists::draw_surface(std::size_t index) const {
  const Batch& batch = batches_[index];
  draw_indexed_commands((batch.faces.empty() ? face_commands_ : sorted_commands_).buffer(), batch.commands);
}

void DrawLists::draw_casters() const { draw_indexed_commands(caster_commands_.buffer(), casters_); }
void DrawLists::draw_edges(desktop::Primitive primitive) const {
  draw_commands(edge_commands_.buffer(), edges_, primitive);
}
void DrawLists::draw_cut_lines() const {
  draw_commands(edge_commands_.buffer(), cut_lines_, desktop::Primitive::Triangles);
}

}  // namespace qm::ui
