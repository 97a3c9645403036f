/*
 * Groups faces into shells by joining them across shared edges, then compares the shells by signed
 * volume and by whether one holds a sample point of another. One entry point joins all the faces
 * at an edge and erases enclosed shells. Another pairs faces that have the solid between them,
 * hands cavities to the shell around them and rebuilds each group by itself. Face numbers, which
 * are places in `entities.faces`, tie the walks to the disjoint sets, so the faces must not change
 * in between.
 */
#include "model/solids/shells.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <utility>

#include "base/disjoint_sets.h"
#include "model/solids/edge_walks.h"
#include "model/solids/interior.h"
#include "model/solids/rebuild.h"
#include "model/solids/repair.h"
#include "model/solids/volume.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

/// The walks of each edge, with faces numbered in id order.
std::map<EdgeId, std::vector<EdgeWalk>> walks_by_edge(const Entities& entities) {
  std::map<EdgeId, std::vector<EdgeWalk>> walks;
  std::size_t number = 0;
  for (const auto& [id, face] : entities.faces) {
    for (const auto& [edge, walk] : walks_of_face(entities, face, number++)) walks[edge].push_back(walk);
  }
  return walks;
}

struct SolidShell {
  std::vector<FaceId> faces;
  std::vector<FacePolygon> polygons;
  double volume = 0;
  std::optional<FaceSample> sample;         ///< On its largest face.
  std::optional<SolidInterior> interior{};  ///< Only of one that looks outward.

  // One point decides for the whole shell, so this relies on shells that do not cut through each
  // other. A cavity has no interior and so encloses nothing.
  bool encloses(const SolidShell& other) const {
    return &other != this && interior && other.sample && interior->contains(other.sample->point);
  }
};

SolidShell shell_summary(const Entities& entities, std::vector<FaceId> faces) {
  SolidShell shell{std::move(faces)};
  for (const FaceId face : shell.faces) shell.polygons.push_back(face_polygon_of(entities, entities.faces.at(face)));
  shell.volume = polygons_volume(shell.polygons);
  // The search runs backwards, so of equally large faces the last is taken. The list is never
  // empty, since each group has at least one face.
  shell.sample = face_sample_point(
      *std::ranges::max_element(shell.polygons.rbegin(), shell.polygons.rend(), {}, &FacePolygon::area));
  // A shell of exactly zero volume gets no interior, and `return_cavities` does not count it as a
  // cavity either.
  if (shell.volume > 0) shell.interior.emplace(shell.polygons);
  return shell;
}

/// The shells that `joined` has made of the faces; none when there is only one.
std::vector<SolidShell> several_shells(const Entities& entities, DisjointSets& joined) {
  std::map<std::size_t, std::vector<FaceId>> groups;
  std::size_t number = 0;
  // This must count in the same order as `walks_by_edge`, or the sets would stand for other faces.
  for (const auto& [id, face] : entities.faces) groups[joined.find(number++)].push_back(id);
  std::vector<SolidShell> shells;
  if (groups.size() < 2) return shells;
  for (auto& [key, faces] : groups) shells.push_back(shell_summary(entities, std::move(faces)));
  return shells;
}

/// Joins each two faces around an edge that have the solid between them. False when they do not take turns.
bool pair_radially(const Segment& edge, std::vector<EdgeWalk> walks, DisjointSets& joined) {
  if (!take_turns_around(edge, walks)) return false;
  for (std::size_t i = 0; i < walks.size(); ++i) {
    // With four walks of which 1 and 3 are reversed, 1 joins 2 and 3 wraps round to join 0.
    if (walks[i].reversed) joined.unite(walks[i].face, walks[(i + 1) % walks.size()].face);
  }
  return true;
}

/// Hands the faces of each cavity to the smallest shell around it, and drops it from the list.
void return_cavities(std::vector<SolidShell>& shells) {
  for (SolidShell& cavity : shells) {
    if (cavity.volume >= 0) continue;
    SolidShell* around = nullptr;
    for (SolidShell& shell : shells) {
      if ((!around || shell.volume < around->volume) && shell.encloses(cavity)) around = &shell;
    }
    // The exchange leaves the cavity's list empty, which marks it for erasing after the loop, when
    // no pointer into the vector is in use. A cavity with nothing around it stays listed.
    if (around) std::ranges::move(std::exchange(cavity.polygons, {}), std::back_inserter(around->polygons));
  }
  std::erase_if(shells, [](const SolidShell& shell) { return shell.polygons.empty(); });
}

}  // namespace

std::size_t remove_inner_shells(Entities& entities) {
  DisjointSets joined(entities.faces.size());
  for (const auto& [edge, walks] : walks_by_edge(entities)) {
    for (std::size_t i = 1; i < walks.size(); ++i) joined.unite(walks[i - 1].face, walks[i].face);
  }
  const std::vector<SolidShell> shells = several_shells(entities, joined);
  std::size_t removed = 0;
  for (const SolidShell& shell : shells) {
    // The list keeps shells already removed, so of three nested outward ones both inner ones go.
    if (std::ranges::none_of(shells, [&](const SolidShell& other) { return other.encloses(shell); })) continue;
    for (const FaceId face : shell.faces) remove_face(entities, face);
    ++removed;
  }
  if (removed > 0) erase_faceless_edges(entities);
  return removed;
}

std::optional<std::vector<Entities>> separate_solids(const Entities& entities) {
  if (is_solid(entities)) return std::nullopt;
  DisjointSets joined(entities.faces.size());
  for (const auto& [edge, walks] : walks_by_edge(entities)) {
    if (walks.size() == 2) {
      joined.unite(walks[0].face, walks[1].face);
    } else if (!pair_radially(edge_points(entities, edge).value(), walks, joined)) {
      return std::nullopt;
    }
  }
  std::vector<SolidShell> shells = several_shells(entities, joined);
  return_cavities(shells);
  // A single shell with its cavities ends here, as there is nothing to part.
  if (shells.size() < 2) return std::nullopt;

  const std::vector<SolidEdge> marked = marked_edges(entities);
  std::vector<Entities> solids;
  for (const SolidShell& shell : shells) {
    ModelResult<Entities> solid = boolean_rebuild(shell.polygons, marked);
    // One group that fails to rebuild into a solid discards them all.
    if (!solid || !is_solid(*solid)) return std::nullopt;
    solids.push_back(*std::move(solid));
  }
  return solids;
}

std::optional<SolidIssue> solid_issue(const Entities& entities) {
  if (is_solid(entities)) return std::nullopt;
  const auto walks = edge_walks(entities);
  // An edge that no face walks makes the sizes differ, and so counts as open.
  const bool closed = walks.size() == entities.edges.size() &&
                      std::ranges::all_of(walks, [](const auto& entry) { return entry.second.balance() == 0; });
  return closed ? SolidIssue::SelfTouching : SolidIssue::Open;
}

}  // namespace qm
