/*
 * Cuts the faces and edges of containers into patches of triangles and lines, in parallel over
 * containers and over the runs within each. One `PatchMaker` serves a container: it finds the
 * openings and the first id of each run once, and `make` then builds a run without changing shared
 * state. Within a patch the polygons, points and triangles are separate lists tied together by
 * counts, so they have to be filled in step.
 */
#include "mesh/patch.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/parallel.h"
#include "model/components/openings.h"
#include "model/core/tags.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// The most faces, and the most edges, of a patch: enough to pay for a task, few enough to share out one container.
constexpr std::size_t kPatchSize = 1024;

/// A triangle is well shaped when twice its area is more than this part of its longest side squared.
constexpr double kMinTriangleShape = 1e-9;

/// The first id of each run of `kPatchSize` records.
template <class Key, class Record>
std::vector<Key> run_starts(const ChunkedStore<Key, Record>& store) {
  // With 2500 records this gives the ids at positions 0, 1024 and 2048, so a run can start by
  // lookup instead of counting from the front.
  std::vector<Key> starts;
  std::size_t seen = 0;
  for (const auto& entry : store) {
    if (seen++ % kPatchSize == 0) starts.push_back(entry.first);
  }
  return starts;
}

template <class Key, class Record, class Visitor>
void for_each_in_run(const ChunkedStore<Key, Record>& store, const std::vector<Key>& starts, std::size_t run,
                     Visitor visit) {
  // Faces and edges may have different numbers of runs, so a run can lie past the end of one
  // store.
  if (run >= starts.size()) return;
  std::size_t left = kPatchSize;
  for (const auto& [id, record] : store.from(starts[run])) {
    visit(id, record);
    if (--left == 0) break;
  }
}

/// Terrain and imported meshes are all triangles, which need no triangulator.
std::optional<TriangleIndices> as_one_triangle(const FacePoints& loops, const Vec3& normal) {
  if (loops.outer.size() != 3 || !loops.holes.empty()) return std::nullopt;
  const std::vector<Vec3>& p = loops.outer;
  // Twice the triangle's area, positive when its corners turn counterclockwise about the normal.
  const double turn = dot(cross(p[1] - p[0], p[2] - p[0]), normal);
  const double longest =
      std::max({distance_squared(p[0], p[1]), distance_squared(p[1], p[2]), distance_squared(p[2], p[0])});
  // The bound scales with the triangle: a longest side of 1000 asks for a turn above 0.001 in
  // size. Coincident corners give 0 > 0 and are refused, which leaves them to
  // `triangulate_polygon`.
  if (!std::isfinite(turn) || !(std::abs(turn) > kMinTriangleShape * longest)) return std::nullopt;
  // {2, 0, 1} keeps the order of the corners and {0, 2, 1} reverses it, so the triangle faces
  // along the normal either way.
  return turn > 0 ? TriangleIndices{2, 0, 1} : TriangleIndices{0, 2, 1};
}

void add_polygon(Patch& patch, FaceId id, const Face& face, const FacePoints& loops) {
  const std::size_t first_triangle = patch.triangles.size();
  if (const auto triangle = as_one_triangle(loops, face.plane.normal)) {
    patch.triangles.push_back(*triangle);
  } else if (const auto triangles = triangulate_polygon(loops.outer, loops.holes, face.plane.normal)) {
    patch.triangles.insert(patch.triangles.end(), triangles->begin(), triangles->end());
  }
  // An empty result counts as a failure too. Nothing has been added to the other lists yet, so
  // leaving here keeps the counts in step.
  if (patch.triangles.size() == first_triangle) {
    ++patch.failed_faces;
    return;
  }
  const std::size_t first_point = patch.points.size();
  patch.points.insert(patch.points.end(), loops.outer.begin(), loops.outer.end());
  for (const auto& hole : loops.holes) patch.points.insert(patch.points.end(), hole.begin(), hole.end());
  patch.polygons.push_back({.id = id,
                            .face = &face,
                            .outer_count = static_cast<std::uint32_t>(loops.outer.size()),
                            .point_count = static_cast<std::uint32_t>(patch.points.size() - first_point),
                            .triangle_count = static_cast<std::uint32_t>(patch.triangles.size() - first_triangle)});
}

void list_materials(Patch& patch) {
  std::set<std::optional<MaterialId>> seen;
  for (const Patch::Polygon& polygon : patch.polygons) {
    for (const auto& material : {polygon.face->attrs.front_material, polygon.face->attrs.back_material}) {
      if (seen.insert(material).second) patch.materials.push_back(material);
    }
  }
}

/// Makes the patches of one container.
class PatchMaker {
 public:
  PatchMaker(const Model& model, const Entities& entities, const MeshOptions& options)
      : tags_(model.tags),
        entities_(entities),
        options_(options),
        openings_(opening_holes(model, entities, walk_visibility(options))),
        face_starts_(run_starts(entities.faces)),
        edge_starts_(run_starts(entities.edges)) {}

  // Three runs of faces and five of edges make five patches, the last two with lines alone.
  std::size_t patch_count() const { return std::max(face_starts_.size(), edge_starts_.size()); }

  Patch make(std::size_t run) const {
    Patch patch;
    for_each_in_run(entities_.faces, face_starts_, run, [&](FaceId id, const Face& face) {
      if (shows(face)) add_polygon(patch, id, face, loops_of(id, face));
    });
    if (run < edge_starts_.size()) patch.lines.reserve(std::min(kPatchSize, entities_.edges.size()));
    for_each_in_run(entities_.edges, edge_starts_, run, [&](EdgeId id, const Edge& edge) {
      if (shows(edge)) add_line(patch, id, edge);
    });
    list_materials(patch);
    return patch;
  }

 private:
  // Tags stop mattering only when `visible_only` and `hidden_geometry` are both off.
  bool shows(TagId tag) const {
    return (!options_.visible_only && !options_.hidden_geometry) || tag_visible(tags_, tag);
  }

  bool shows(const Face& face) const {
    return shows(face.attrs.tag) && (!face.attrs.hidden || walk_visibility(options_) == Visibility::All);
  }

  // Unlike for faces, turning off `visible_only` is not enough to show a hidden edge.
  bool shows(const Edge& edge) const {
    return shows(edge.attrs.tag) && (!edge.attrs.hidden || options_.hidden_geometry || options_.keep_hidden_edges);
  }

  FacePoints loops_of(FaceId id, const Face& face) const {
    FacePoints loops = face_points(entities_, face);
    if (const auto cut = openings_.find(id); cut != openings_.end()) {
      // Openings go after the face's own holes. A triangle with an opening no longer qualifies for
      // the shortcut in `as_one_triangle`.
      loops.holes.insert(loops.holes.end(), cut->second.begin(), cut->second.end());
    }
    return loops;
  }

  void add_line(Patch& patch, EdgeId id, const Edge& edge) const {
    const auto ends = edge_points(entities_, id);
    if (!ends) return;
    const auto face = [&](std::size_t i) {
      return i < edge.faces.size() ? entities_.faces.get(edge.faces[i]) : nullptr;
    };
    patch.lines.push_back({id, &edge, *ends, {face(0), face(1)}});
  }

  const Tags& tags_;
  const Entities& entities_;
  const MeshOptions& options_;
  OpeningMap openings_;
  std::vector<FaceId> face_starts_;
  std::vector<EdgeId> edge_starts_;
};

}  // namespace

Visibility walk_visibility(const MeshOptions& options) {
  return options.visible_only && !options.hidden_geometry ? Visibility::VisibleOnly : Visibility::All;
}

std::vector<std::vector<Patch>> make_patches(const Model& model, std::span<const Entities* const> containers,
                                             const MeshOptions& options) {
  std::vector<std::vector<Patch>> patches(containers.size());
  parallel_for(containers.size(), [&](std::size_t container) {
    const PatchMaker maker(model, *containers[container], options);
    // The slots exist before the inner tasks start and each task fills its own, so no lock is
    // needed and the order does not depend on timing.
    patches[container].resize(maker.patch_count());
    parallel_for(maker.patch_count(), [&](std::size_t run) { patches[container][run] = maker.make(run); });
  });
  return patches;
}

}  // namespace qm
