/*
 * Adds the faces and edges of an imported mesh to a container and counts what had to be skipped or
 * split. `add_import_mesh` takes a whole mesh and returns what each given face and edge became,
 * while `add_import_faces` asks for the faces through callbacks and builds them in runs. Both open
 * keyholes before the import, then gather the faces refused as not planar and pass them to
 * `add_as_triangles`. The counters are shared by these steps and become warnings in
 * `finish_import`, which also puts the result into a group if asked.
 */
#include "io/import/import_mesh.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "geom/polygon.h"
#include "geom/ring.h"
#include "geom/triangulate.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/tolerances.h"
#include "model/edit/import.h"

namespace qm {
namespace {

using Indices = std::vector<std::uint32_t>;

/// The entries of `items` that `keep` accepts, each with its index among all of them.
template <class Item, class Keep>
std::vector<std::size_t> keep_entries(std::vector<Item>& items, Keep keep) {
  // Moves the kept items to the front in their old order. If B is rejected from A, B, C, the items
  // become A, C and the entries 0, 2. The test `kept != i` avoids moving an item onto itself.
  std::vector<std::size_t> entries;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!keep(items[i])) continue;
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
    entries.push_back(i);
  }
  items.resize(kept);
  return entries;
}

/// Where the faces and edges that are left stood in the mesh as given.
struct MeshEntries {
  std::vector<std::size_t> faces;
  std::vector<std::size_t> edges;
};

MeshEntries drop_what_is_out_of_range(IndexedMesh& mesh, ImportCounters& counters) {
  // The usual case: with every position in range nothing is dropped, and each face and edge maps
  // to its own index.
  if (std::ranges::all_of(mesh.positions, is_in_range)) {
    MeshEntries all{std::vector<std::size_t>(mesh.faces.size()), std::vector<std::size_t>(mesh.edges.size())};
    std::iota(all.faces.begin(), all.faces.end(), 0);
    std::iota(all.edges.begin(), all.edges.end(), 0);
    return all;
  }
  // The index is tested first, so that no position is read past the end.
  const auto is_bad = [&](std::uint32_t i) { return i >= mesh.positions.size() || !is_in_range(mesh.positions[i]); };
  const auto has_bad = [&](const Indices& loop) { return std::ranges::any_of(loop, is_bad); };
  const std::size_t faces = mesh.faces.size();
  const std::size_t edges = mesh.edges.size();
  MeshEntries entries{
      keep_entries(
          mesh.faces,
          [&](const IndexedFace& face) { return !has_bad(face.outer) && !std::ranges::any_of(face.holes, has_bad); }),
      keep_entries(mesh.edges, [&](const IndexedEdge& edge) { return !is_bad(edge.a) && !is_bad(edge.b); })};
  counters.degenerate_faces += faces - mesh.faces.size();
  counters.degenerate_edges += edges - mesh.edges.size();
  // Bad positions are overwritten and not removed, since removal would shift the indices of the
  // faces that stay. This must follow the filtering, which recognises bad positions by their
  // values.
  std::ranges::replace_if(mesh.positions, std::not_fn(is_in_range), Vec3{});
  return entries;
}

/// A keyhole has at least a triangle, a bridge there and back, and a triangle inside.
constexpr std::size_t kFewestKeyholeCorners = 8;

/// For each corner of `loop`, the first corner that stands at the same place.
std::vector<std::size_t> first_at_same_place(const Indices& loop, std::span<const Vec3> positions) {
  // Sorting brings corners at the same place together, and the corner number as last key puts the
  // earliest first. Each later one then copies its predecessor's answer: for places P, Q, P, R the
  // result is 0, 1, 0, 3.
  std::vector<std::size_t> order(loop.size());
  std::iota(order.begin(), order.end(), 0);
  const auto place = [&](std::size_t corner) {
    const Vec3& p = positions[loop[corner]];
    return std::tuple(p.x, p.y, p.z, corner);
  };
  std::ranges::sort(order, std::less{}, place);
  std::vector<std::size_t> first(loop.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const bool same = k > 0 && positions[loop[order[k]]] == positions[loop[order[k - 1]]];
    first[order[k]] = same ? first[order[k - 1]] : order[k];
  }
  return first;
}

/// Where the loop runs along one side and later back along it: the places of the two sides' first corners.
std::optional<std::pair<std::size_t, std::size_t>> find_bridge(const Indices& loop, std::span<const Vec3> positions) {
  const std::vector<std::size_t> place = first_at_same_place(loop, positions);
  const std::size_t n = loop.size();
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> sides;
  // Sides are keyed by the places of their ends, not by index, so a bridge is found even if the
  // file repeats its vertices. Of equal sides the first is kept.
  for (std::size_t i = 0; i < n; ++i) sides.try_emplace({place[i], place[(i + 1) % n]}, i);
  for (std::size_t i = 0; i < n; ++i) {
    const auto back = sides.find({place[(i + 1) % n], place[i]});
    // A side that starts and ends at one place is its own reverse, and the second test keeps it
    // from counting as a bridge.
    if (back != sides.end() && back->second != i) return std::pair{i, back->second};
  }
  return std::nullopt;
}

/// A face whose outline runs to a hole and back along one side, as some programs write a face with a hole, becomes
/// that face: the bridges are left out, and the loop on the outline's side of each becomes a hole. Any other outline,
/// one that parts into two faces say, stays as it is.
void open_keyholes(IndexedFace& face, std::span<const Vec3> positions) {
  // Indices past the end can still arrive here, as `drop_what_is_out_of_range` looks at them only
  // when some position is bad.
  if (face.outer.size() < kFewestKeyholeCorners ||
      std::ranges::any_of(face.outer, [&](std::uint32_t i) { return i >= positions.size(); })) {
    return;
  }
  // Works on a copy of the outline, so that each early return below leaves the face as it was
  // given.
  std::vector<Indices> open{face.outer}, loops;
  while (!open.empty()) {
    Indices loop = std::move(open.back());
    open.pop_back();
    const auto bridge = find_bridge(loop, positions);
    if (!bridge) {
      loops.push_back(std::move(loop));
      continue;
    }
    // The corners after each side up to the corner where the other side starts, which stands where it ends.
    const auto [first, second] = *bridge;
    const std::size_t n = loop.size();
    // Take the outline A B C D A E F G E, numbered from 0, where A-E is the bridge. Its sides
    // start at 4 and 8, so the first part is corners 5 to 7, E F G, and the second, wrapping
    // round, is 0 to 3, A B C D. Each part goes back on the stack, as it may hold another bridge.
    for (const auto& [from, to] : {std::pair{first, second}, std::pair{second, first}}) {
      Indices part;
      for (std::size_t i = (from + 1) % n; i != to; i = (i + 1) % n) part.push_back(loop[i]);
      // A part of fewer than three corners encloses no area and is dropped.
      if (part.size() >= 3) open.push_back(std::move(part));
    }
  }
  if (loops.size() < 2) return;
  const Vec3 whole = polygon_area_vector(indexed_points(positions, face.outer));
  std::vector<Indices> outers, holes;
  for (Indices& loop : loops) {
    // A hole runs against the outline, so its area vector points away from that of the whole.
    // Loops without area also land among the holes.
    const double along = dot(polygon_area_vector(indexed_points(positions, loop)), whole);
    (along > 0 ? outers : holes).push_back(std::move(loop));
  }
  // With two or more outer loops the outline parts into several faces, and it cannot be told here
  // which one a hole belongs to.
  if (outers.size() != 1) return;
  face.outer = std::move(outers.front());
  face.holes.insert(face.holes.end(), std::make_move_iterator(holes.begin()), std::make_move_iterator(holes.end()));
}

/// The loop without the corners that would be welded to the one before them.
Indices clean_loop(Indices loop, std::span<const Vec3> positions) {
  drop_ring_repeats(loop, [&](auto a, auto b) { return distance(positions[a], positions[b]) <= kTolerance; });
  return loop;
}

/// Appends the triangles of `face`, if it has any.
void append_triangles(const IndexedFace& face, IndexedMesh& mesh) {
  Indices corners = clean_loop(face.outer, mesh.positions);
  const std::vector<Vec3> outer = indexed_points(mesh.positions, corners);
  // An outline without area has no normal. No triangles are added then, and `add_as_triangles`
  // counts the face as degenerate.
  const std::optional<Vec3> normal = vec3_normalize_checked(polygon_area_vector(outer));
  if (!normal) return;

  std::vector<std::vector<Vec3>> holes;
  for (const Indices& given : face.holes) {
    const Indices hole = clean_loop(given, mesh.positions);
    if (hole.size() < 3) continue;
    holes.push_back(indexed_points(mesh.positions, hole));
    // `corners` must list the points in the order the triangulation numbers them, outline first
    // and then the holes that were kept. With an outline of 4, corner 5 of a triangle is the
    // second corner of the first hole.
    corners.insert(corners.end(), hole.begin(), hole.end());
  }
  const auto triangles = triangulate_polygon(outer, holes, *normal);
  if (!triangles) return;
  for (const auto& [a, b, c] : *triangles) mesh.faces.push_back({face.attrs, {corners[a], corners[b], corners[c]}, {}});
}

/// The triangles made of each face.
ModelResult<std::vector<std::vector<FaceId>>> add_as_triangles(Entities& entities, std::vector<Vec3> positions,
                                                               std::span<const IndexedFace> faces,
                                                               ImportCounters& counters) {
  IndexedMesh mesh{std::move(positions), {}, {}};
  std::vector<std::size_t> ends;
  for (const IndexedFace& face : faces) {
    append_triangles(face, mesh);
    // Where each face's triangles end: faces that give 2, 0 and 3 triangles leave 2, 2, 5, so the
    // empty range of the second one shows that it made none.
    ends.push_back(mesh.faces.size());
  }
  const MeshImportResult added = QM_TRY(import_indexed_mesh(entities, mesh));
  std::vector<std::vector<FaceId>> made;
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    std::vector<FaceId>& triangles = made.emplace_back();
    for (const FaceOutcome& piece : std::span(added.faces).subspan(begin, end - begin)) {
      if (piece) triangles.push_back(*piece);
    }
    // Counts the face once, however many triangles it gave. It is degenerate if none of them could
    // be added.
    ++(triangles.empty() ? counters.degenerate_faces : counters.split_faces);
    begin = end;
  }
  return made;
}

bool model_has_entities(const Model& model) {
  bool found = false;
  for_each_container(model, [&](Owner, const Entities& entities) { found = found || !entities.empty(); });
  return found;
}

ModelResult<InstanceId> group_root(Model& model, std::string_view name) {
  const DefinitionId group = QM_TRY(add_definition(model, name, DefinitionKind::Group));
  // The root is emptied into the definition before the instance is added, or the group would end
  // up containing itself.
  QM_TRY(definition_mut(model, group))->entities = std::exchange(model.root, {});
  return add_instance(model, Owner::root(), group, {});
}

}  // namespace

void push_import_warnings(const ImportCounters& counters, std::vector<std::string>& warnings) {
  const auto report = [&](std::uint64_t count, std::string_view what) {
    if (count > 0) warnings.push_back(fmt::format("{} {}", count, what));
  };
  report(counters.degenerate_faces, "degenerate face(s) skipped");
  report(counters.split_faces, "non-planar face(s) split into triangles");
  report(counters.degenerate_edges, "degenerate edge(s) skipped");
}

ModelResult<ImportedMesh> add_import_mesh(Entities& entities, IndexedMesh mesh, ImportCounters& counters) {
  // Sized before anything is dropped, so that the result lines up with the mesh as given. What is
  // dropped keeps an empty list.
  ImportedMesh made{std::vector<std::vector<FaceId>>(mesh.faces.size()),
                    std::vector<std::vector<EdgeId>>(mesh.edges.size())};
  const MeshEntries entries = drop_what_is_out_of_range(mesh, counters);
  for (IndexedFace& face : mesh.faces) open_keyholes(face, mesh.positions);
  const MeshImportResult added = QM_TRY(import_indexed_mesh(entities, mesh));
  for (std::size_t i = 0; i < added.edges.size(); ++i) {
    const std::span<const EdgeId> edges = added.edges[i];
    if (edges.empty()) ++counters.degenerate_edges;
    // `added` counts only the edges that were left, and `entries` leads back to the given ones.
    // One given edge can become several.
    made.edges[entries.edges[i]].assign(edges.begin(), edges.end());
  }

  std::vector<IndexedFace> bent;
  std::vector<std::size_t> bent_entries;
  for (std::size_t i = 0; i < added.faces.size(); ++i) {
    if (added.faces[i]) {
      made.faces[entries.faces[i]] = {*added.faces[i]};
    } else if (added.faces[i].error().kind == ModelError::Kind::NotPlanar) {
      // Only a face that is not planar gets a second try, as triangles. It is moved with its
      // keyholes already open, and its given index is noted beside it.
      bent.push_back(std::move(mesh.faces[i]));
      bent_entries.push_back(entries.faces[i]);
    } else {
      ++counters.degenerate_faces;
    }
  }
  if (bent.empty()) return made;
  std::vector<std::vector<FaceId>> triangles =
      QM_TRY(add_as_triangles(entities, std::move(mesh.positions), bent, counters));
  for (std::size_t i = 0; i < triangles.size(); ++i) made.faces[bent_entries[i]] = std::move(triangles[i]);
  return made;
}

ModelResult<bool> add_import_faces(Entities& entities, std::span<const Vec3> positions, std::size_t face_count,
                                   ImportFaceLoops loops, ImportFaceAttrs attrs, std::span<const IndexedEdge> edges,
                                   ImportCounters& counters) {
  const auto face_loops = [&](std::size_t index, IndexedFace& into) {
    // `loops` has to overwrite both the outline and the holes: `into` may still hold an earlier
    // face, and `open_keyholes` appends to the holes. It is called more than once for the same
    // face and must give the same answer each time.
    loops(index, into);
    open_keyholes(into, positions);
  };
  const auto fill_face = [&](std::size_t index, IndexedFace& into) {
    face_loops(index, into);
    into.attrs = attrs(index);
  };
  // The positions that the faces name once their keyholes are open, as the whole mesh's import finds them.
  std::vector<bool> used(positions.size());
  const auto mark = [&](std::span<const std::uint32_t> loop) {
    for (const std::uint32_t index : loop) {
      // Nothing is dropped for its index here, unlike in `add_import_mesh`, so the caller must
      // give indices that are in range.
      QM_CHECK(index < used.size());
      used[index] = true;
    }
  };
  IndexedFace face;
  for (std::size_t i = 0; i < face_count; ++i) {
    face_loops(i, face);
    mark(face.outer);
    for (const Indices& hole : face.holes) mark(hole);
  }
  for (const IndexedEdge& edge : edges) mark(std::array{edge.a, edge.b});

  std::vector<IndexedFace> run;
  const auto runs = [&](std::size_t first, std::size_t count) {
    // The buffer is reused from run to run, so the returned span holds only until the next call.
    run.resize(count);
    for (std::size_t i = 0; i < count; ++i) fill_face(first + i, run[i]);
    return std::span<const IndexedFace>(run);
  };
  const FaceRunsResult added = QM_TRY(import_face_runs(entities, positions, face_count, runs, edges, used));
  for (std::size_t i = 0; i < added.edges.size(); ++i) counters.degenerate_edges += added.edges[i].empty();

  std::vector<IndexedFace> bent;
  for (std::size_t i = 0; i < added.faces.size(); ++i) {
    if (added.faces[i] == FaceFate::NotPlanar) {
      // The runs are not kept, so a bent face is asked for again.
      fill_face(i, bent.emplace_back());
    } else if (added.faces[i] == FaceFate::Skipped) {
      ++counters.degenerate_faces;
    }
  }
  if (bent.empty()) return added.rebuilds_as_is;
  QM_TRY(add_as_triangles(entities, {positions.begin(), positions.end()}, bent, counters));
  // The faces built from triangles no longer match those given, so the answer is false whatever
  // the runs reported.
  return false;
}

std::optional<std::string_view> coordinate_problem(const Vec3& point) {
  if (is_in_range(point)) return std::nullopt;
  // Tells a point that is merely too far out from one with a NaN or infinite coordinate.
  return is_finite(point) ? "OutOfRange" : "NonFinite";
}

IoResult<ImportResult> finish_import(ImportResult result, const ImportCounters& counters, const ImportOptions& options,
                                     std::string_view format, std::string_view group_name) {
  // Must come before the grouping, after which the root holds an instance and the model would
  // never look empty.
  if (!model_has_entities(result.model)) return fail(IoError::nothing_to_import(format));
  if (options.as_component) {
    // Dropped because `group_root` is about to replace the root's contents with a single instance.
    result.built_root.reset();
    QM_TRY(in_file(format, group_root(result.model, group_name)));
  }
  push_import_warnings(counters, result.warnings);
  return result;
}

}  // namespace qm
