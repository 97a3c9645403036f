/*
 * Turns the meshes of a resident scene into draw commands, grouped by surface. `rebuild` lists
 * everything and notes in `listed_` where each mesh's commands went; `update` uses those notes to
 * overwrite commands in place, as long as a changed mesh needs the same ones in the same order.
 * Translucent surfaces with few enough faces are kept face by face instead, and `sort` has to run
 * after a rebuild, and again when the view turns, before they are drawn. An index into a list,
 * times the size of a command, is the offset in its buffer.
 */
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

// A run's indices count from the start of its mesh, while placements count from the start of the
// scene. A run at 12 in a mesh whose indices begin at 300 therefore starts at 312.
IndexedDrawCommand command_for(const ResidentMesh& mesh, RecordRange indices, RecordRange placements) {
  return {indices.count, placements.count, mesh.indices.first + indices.first, mesh.vertices.first, placements.first};
}

/// The edges of a mesh that are not cut lines.
std::uint32_t edge_count(const ResidentMesh& mesh) { return mesh.edges.count - mesh.cut_lines; }

DrawCommand edge_command(const ResidentMesh& mesh, std::uint32_t skipped, std::uint32_t count) {
  return {count * kVerticesPerEdge, mesh.placements.count, (mesh.edges.first + skipped) * kVerticesPerEdge,
          mesh.placements.first};
}

// The first three numbers of a row turn and scale the point and the fourth moves it: {1, 0, 0, 5}
// takes an x of 2 to 7.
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
    // Surfaces of equal rank still have to compare as different, or the map in `rebuild` would
    // merge them into one batch.
    return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
  }
};

}  // namespace

DrawLists::MeshSurfaces DrawLists::surfaces_of(const ResidentMesh& mesh, const DrawOptions& options) {
  MeshSurfaces found;
  // With no runs and no casters, a wireframe has no faces and no shadows.
  if (options.mode == DrawMode::Wireframe) return found;
  for (const FaceRun& run : mesh.runs) {
    const MeshFace& face = mesh.mesh->faces[run.sample];
    Surface front = surface_of(*mesh.mesh, face, FaceSide::Front, options);
    Surface back = surface_of(*mesh.mesh, face, FaceSide::Back, options);
    // A run casts its shadow through one command, even when its two sides are drawn as separate
    // surfaces.
    if (!front.translucent && !back.translucent)
      found.casters.push_back(command_for(mesh, run.indices, mesh.placements));
    // Compared before `sides` is set, which would make them differ. Equal sides stay one entry;
    // others become two entries over the same run.
    if (front != back) {
      front.sides = Surface::Sides::Front;
      back.sides = Surface::Sides::Back;
      found.runs.emplace_back(std::move(back), &run);
    }
    found.runs.emplace_back(std::move(front), &run);
  }
  return found;
}

bool DrawLists::rebuild(const ResidentScene& scene, const DrawOptions& options) {
  std::map<Surface, std::vector<PlacedRun>, DrawOrder> runs;
  listed_.assign(scene.meshes().size(), {});
  caster_list_.clear();
  for (const ResidentMesh* mesh : scene.meshes()) {
    const MeshSurfaces surfaces = surfaces_of(*mesh, options);
    // `order` is the mesh's place in `scene.meshes()`, by which `update` finds the entry again.
    Listed& listed = listed_[mesh->order];
    listed.casters = {count_of(caster_list_), count_of(surfaces.casters)};
    caster_list_.insert(caster_list_.end(), surfaces.casters.begin(), surfaces.casters.end());
    for (const auto& [surface, run] : surfaces.runs) {
      // Set for each translucent surface, even one with too many faces to sort, so `update`
      // declines such meshes in either case.
      listed.drawn_apart |= surface.translucent;
      runs[surface].push_back({mesh, run});
    }
  }

  surfaces_.clear();
  batches_.clear();
  face_list_.clear();
  for (const auto& [surface, placed] : runs) {
    surfaces_.push_back(surface);
    // This range holds for surfaces that go into `face_list_`; for those with faces to sort,
    // `sort` replaces it.
    Batch& batch = batches_.emplace_back(RecordRange{count_of(face_list_), count_of(placed)});
    if (surface.translucent) batch.faces = faces_to_sort(scene, placed);
    if (!batch.faces.empty()) continue;
    for (const auto& [mesh, run] : placed) {
      Listed& listed = listed_[mesh->order];
      // The two lists grow in step and in the order of the map, so entry i of one belongs to entry
      // i of the other.
      listed.surfaces.push_back(surface);
      listed.faces.push_back(count_of(face_list_));
      face_list_.push_back(command_for(*mesh, run->indices, mesh->placements));
    }
  }
  face_commands_.assign(record_bytes(face_list_));
  list_edges(scene);
  casters_ = {0, count_of(caster_list_)};
  return caster_commands_.assign(record_bytes(caster_list_));
}

std::optional<bool> DrawLists::update(const ResidentScene& scene, std::span<const std::size_t> changed,
                                      const DrawOptions& options) {
  if (listed_.size() != scene.meshes().size()) return std::nullopt;
  std::vector<MeshSurfaces> relisted;
  // All changed meshes are checked before any command is written, so a return of none leaves the
  // lists as they were.
  for (const std::size_t order : changed) {
    const ResidentMesh& mesh = *scene.meshes()[order];
    const Listed& listed = listed_[order];
    if (listed.drawn_apart) return std::nullopt;
    MeshSurfaces& surfaces = relisted.emplace_back(surfaces_of(mesh, options));
    // Within one surface, a mesh's commands follow the order of its runs.
    std::ranges::stable_sort(surfaces.runs, DrawOrder{}, &std::pair<Surface, const FaceRun*>::first);
    if (!std::ranges::equal(surfaces.runs, listed.surfaces, {}, &std::pair<Surface, const FaceRun*>::first) ||
        surfaces.casters.size() != listed.casters.count || (edge_count(mesh) > 0) != listed.edges.has_value() ||
        (mesh.cut_lines > 0) != listed.cut_lines.has_value()) {
      return std::nullopt;
    }
  }

  bool casters_changed = false;
  for (std::size_t k = 0; k < changed.size(); ++k) {
    const ResidentMesh& mesh = *scene.meshes()[changed[k]];
    const Listed& listed = listed_[changed[k]];
    const MeshSurfaces& surfaces = relisted[k];
    // The runs were sorted into draw order above, so run i takes over the command at `faces[i]`.
    for (std::size_t i = 0; i < listed.faces.size(); ++i) {
      IndexedDrawCommand& command = face_list_[listed.faces[i]];
      command = command_for(mesh, surfaces.runs[i].second->indices, mesh.placements);
      face_commands_.replace(listed.faces[i] * sizeof(command), record_bytes(std::span(&command, 1)));
    }
    for (std::size_t i = 0; i < surfaces.casters.size(); ++i) {
      const std::size_t at = listed.casters.first + i;
      caster_list_[at] = surfaces.casters[i];
      // `|=` does not short-circuit, so later casters are still written after the first change.
      casters_changed |=
          caster_commands_.replace(at * sizeof(IndexedDrawCommand), record_bytes(std::span(&caster_list_[at], 1)));
    }
    const auto relist_edges = [&](std::optional<std::uint32_t> at, std::uint32_t skipped, std::uint32_t count) {
      if (!at) return;
      edge_list_[*at] = edge_command(mesh, skipped, count);
      edge_commands_.replace(*at * sizeof(DrawCommand), record_bytes(std::span(&edge_list_[*at], 1)));
    };
    relist_edges(listed.edges, 0, edge_count(mesh));
    relist_edges(listed.cut_lines, edge_count(mesh), mesh.cut_lines);
  }
  return casters_changed;
}

std::vector<DrawLists::SortedFace> DrawLists::faces_to_sort(const ResidentScene& scene,
                                                            std::span<const PlacedRun> runs) {
  std::size_t count = 0;
  // 50 pieces in a mesh with 500 placements make 25,000 faces, which is over the limit, so the
  // surface is drawn unsorted.
  for (const auto& [mesh, run] : runs) count += run->pieces.size() * mesh->placements.count;
  if (count > kMostSortedFaces) return {};

  std::vector<SortedFace> faces;
  for (const auto& [mesh, run] : runs) {
    // One command for each placement of each piece, so that faces of different placements can be
    // interleaved by depth.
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
  edge_list_.clear();
  const auto add = [&](const ResidentMesh& mesh, std::optional<std::uint32_t>& at, std::uint32_t skipped,
                       std::uint32_t count) {
    if (count == 0) return;
    at = count_of(edge_list_);
    edge_list_.push_back(edge_command(mesh, skipped, count));
  };
  // Two passes put all ordinary edges before all cut lines, so that each kind is one unbroken
  // range of the shared buffer.
  for (const ResidentMesh* mesh : scene.meshes()) add(*mesh, listed_[mesh->order].edges, 0, edge_count(*mesh));
  edges_ = {0, count_of(edge_list_)};
  for (const ResidentMesh* mesh : scene.meshes())
    add(*mesh, listed_[mesh->order].cut_lines, edge_count(*mesh), mesh->cut_lines);
  cut_lines_ = {edges_.count, count_of(edge_list_) - edges_.count};
  edge_commands_.assign(record_bytes(edge_list_));
}

void DrawLists::sort(const Projector& view) {
  const Vec3f backward = to_vec3f(-view.frame.forward);
  std::vector<IndexedDrawCommand> commands;
  std::vector<std::pair<float, std::uint32_t>> order;
  for (Batch& batch : batches_) {
    if (batch.faces.empty()) continue;
    order.clear();
    for (const SortedFace& face : batch.faces) {
      // Larger means nearer. Looking along -z, centres at z = -10 and z = -2 give -10 and -2, so
      // ascending order draws the far one first.
      const float nearness = dot(face.centre, backward);
      // A NaN would break the ordering that sorting relies on, so it counts as 0. The index
      // settles ties, which keeps equal faces in listed order.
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
  // `index` counts as in `surfaces()`. A batch with faces has its range in the sorted buffer, any
  // other in the plain one.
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
