/*
 * Makes connected faces agree on their front, and softens or hardens edges by the angle between
 * their two faces. Both jobs judge agreement by how often an edge is walked forward by its faces.
 * Edges without exactly two faces do not carry orientation onwards and keep their attributes.
 */
#include "model/edit/surfaces.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/edit/faces.h"

namespace qm {
namespace {

/// Tells whether the two faces of an edge disagree about which side is the front, as they were when first asked about.
/// Each face's loops are read once.
class Windings {
 public:
  explicit Windings(const Entities& entities) : entities_(entities) {}

  /// They disagree when both walk the edge in the same direction.
  bool disagree_at(EdgeId edge) {
    const auto& faces = entities_.edges.at(edge).faces;
    for (const FaceId face : faces) read(face);
    // Agreeing faces walk the edge in opposite directions, which counts 1; 0 or 2 means the same
    // direction. The count is complete only once all faces of the edge are read.
    return forward_uses_[edge] != 1;
  }

 private:
  void read(FaceId face) {
    // A face is asked about once for each of its edges; reading it again would count its uses
    // twice.
    if (!read_.insert(face).second) return;
    for_each_use(entities_.faces.at(face), [&](EdgeUse use) { forward_uses_[use.edge] += !use.reversed; });
  }

  const Entities& entities_;
  std::unordered_set<FaceId> read_;
  std::unordered_map<EdgeId, int> forward_uses_;
};

bool lies_between_two_faces(const Edge* edge) { return edge && edge->faces.size() == 2; }

/// The faces to turn over so that all that hang together with a seed agree with it.
std::vector<FaceId> faces_against_seeds(const Entities& entities, const std::set<FaceId>& seeds) {
  Windings windings(entities);
  std::unordered_map<FaceId, bool> turns;
  std::vector<FaceId> reached;
  for (const FaceId seed : seeds) {
    // A seed already reached from an earlier one keeps the decision made there, so it may itself
    // be turned.
    if (!entities.faces.contains(seed) || !turns.emplace(seed, false).second) continue;
    reached.push_back(seed);
    // `reached` is also the queue: it grows inside the loop, hence the index instead of an
    // iterator.
    for (std::size_t next = reached.size() - 1; next < reached.size(); ++next) {
      const FaceId face = reached[next];
      for_each_use(entities.faces.at(face), [&](EdgeUse use) {
        const Edge* edge = entities.edges.get(use.edge);
        if (!lies_between_two_faces(edge)) return;
        const FaceId neighbour = edge->faces[edge->faces[0] == face ? 1 : 0];
        if (turns.contains(neighbour)) return;
        // A neighbour that disagrees with a face due to be turned is already right: true != true
        // gives false.
        turns.emplace(neighbour, windings.disagree_at(use.edge) != turns.at(face));
        reached.push_back(neighbour);
      });
    }
  }
  std::erase_if(reached, [&](FaceId face) { return !turns.at(face); });
  return reached;
}

}  // namespace

ModelResult<std::size_t> orient_faces(Entities& entities, const std::set<FaceId>& seeds) {
  // All decisions are made before the first reversal, since reversing changes the directions they
  // are read from.
  const std::vector<FaceId> against = faces_against_seeds(entities, seeds);
  for (const FaceId face : against) QM_TRY(reverse_face(entities, face));
  return against.size();
}

SofteningCounts soften_by_angle(Entities& entities, const std::set<EdgeId>& edges, const SofteningRule& rule) {
  constexpr double kCoplanarDegrees = 0.01;
  constexpr double kRoundingDegrees = 1e-9;
  Windings windings(entities);
  SofteningCounts counts;
  for (const EdgeId id : edges) {
    const Edge* edge = entities.edges.get(id);
    if (!lies_between_two_faces(edge)) continue;
    const double cosine =
        dot(entities.faces.at(edge->faces[0]).plane.normal, entities.faces.at(edge->faces[1]).plane.normal);
    // With opposed windings a flat pair has cosine -1, which the sign change turns into 0 degrees
    // instead of 180. The clamp keeps rounding from pushing `acos` outside its domain.
    const double angle = to_degrees(std::acos(std::clamp(windings.disagree_at(id) ? -cosine : cosine, -1.0, 1.0)));
    const bool soft = angle <= rule.max_angle + kRoundingDegrees && (angle > kCoplanarDegrees || rule.coplanar);

    // Edges that miss the rule are written too, so earlier softness and smoothness are cleared.
    EdgeAttrs& attrs = entities.edges.at_mut(id).attrs;
    attrs.soft = soft;
    attrs.smooth = soft && rule.smooth;
    ++(soft ? counts.softened : counts.hardened);
  }
  return counts;
}

}  // namespace qm
