#include "model/solids/solid_tools.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/id_lists.h"
#include "model/solids/boolean.h"
#include "model/solids/rebuild.h"
#include "model/solids/snap.h"
#include "model/solids/volume.h"

namespace qm {
namespace {

constexpr std::string_view kSameSolid = "pick two different solids";
constexpr std::string_view kNoOverlap = "the solids do not overlap";
constexpr std::string_view kEmptyResult = "the result would be empty";

struct SolidInstance {
  InstanceId id;
  ComponentInstance record;
  Entities entities;
};

/// The loose faces of a result, in the frame of `reference`.
struct LooseSolid {
  const SolidInstance* reference = nullptr;
  std::vector<FacePolygon> faces;
  std::vector<SolidEdge> edges;
  BentCorners bent_corners = BentCorners::Kept;
  std::vector<PointsApart> apart;
};

/// Corners that the rebuild bends are cut off, unless the surfaces of a pair ran along each other.
BentCorners bent_corners_of(const SnappedPair& pair) {
  return pair.run_along ? BentCorners::Kept : BentCorners::CutOff;
}

struct SolidPiece {
  const SolidInstance* reference = nullptr;
  Entities entities;
};

/// The operands of one operation, and what all its stages share.
class SolidOperation {
 public:
  static ModelResult<SolidOperation> load(const Model& model, Owner owner, std::span<const InstanceId> ids) {
    SolidOperation operation;
    for (const InstanceId id : ids) {
      const ComponentInstance& record = *QM_TRY(require_instance(model, owner, id));
      const Entities& entities = QM_TRY(require_definition(model, record.definition))->entities;
      if (!is_solid(entities)) return fail(not_a_solid_error());
      operation.solids_.push_back({id, record, entities});
    }
    return operation;
  }

  std::span<const SolidInstance> solids() const { return solids_; }

  /// From now on, two sides that meet where the faces along them have too little room to be parted around the point
  /// meet halfway between them.
  void meet_cramped_halfway() { cramped_ = CrampedMeetings::Halfway; }

  /// From now on, every two sides of the operands that pass within the tolerance meet, each two in their own point.
  void meet_by_pair() { meetings_ = SideMeetings::ByPair; }

  /// The material that all operands are painted with, and which therefore stays on the results as a whole.
  std::optional<MaterialId> common_material() const {
    const std::optional<MaterialId> first = solids_.front().record.material;
    const auto has_it = [&](const SolidInstance& solid) { return solid.record.material == first; };
    return std::ranges::all_of(solids_, has_it) ? first : std::nullopt;
  }

  /// The two solids in the frame of `reference`, snapped to each other in the order in which they were picked.
  ModelResult<SnappedPair> snap_in_frame_of(const SolidInstance& reference) {
    return snap_solid_pair(QM_TRY(prepare_solid(solids_.front(), reference)),
                           QM_TRY(prepare_solid(solids_.back(), reference)), budget_);
  }

  /// What is left of the solid `kept` of the two when the other is cut away from it, or what it shares with the
  /// other, from the pair as `snap_in_frame_of(kept)` gave it. The two are snapped in the order in which they were
  /// picked, whichever is cut.
  ModelResult<LooseSolid> combine_two(const SnappedPair& pair, const SolidInstance& kept, BooleanMode mode) {
    const bool is_first = kept.id == solids_.front().id;
    const SolidOperand& own = is_first ? pair.earlier : pair.later;
    const SolidOperand& other = is_first ? pair.later : pair.earlier;
    BooleanFaces faces = QM_TRY(snapped_solid_boolean(own, other, mode, budget_, meetings_, cramped_));
    std::vector<SolidEdge> edges = own.edges;
    edges.insert(edges.end(), other.edges.begin(), other.edges.end());
    return LooseSolid{&kept, std::move(faces.faces), std::move(edges), bent_corners_of(pair), std::move(faces.apart)};
  }

  /// `first` combined with each of `others` in turn. With no faces left, it stops.
  ModelResult<LooseSolid> combine(const SolidInstance& first, std::span<const SolidInstance> others, BooleanMode mode) {
    SolidOperand so_far = QM_TRY(prepare_solid(first, first));
    BentCorners bent_corners = BentCorners::CutOff;
    std::vector<PointsApart> apart;
    for (const SolidInstance& other : others) {
      // The snap may part faces it bends, and marks the sides it adds: the edges are taken after it.
      SnappedPair pair = QM_TRY(snap_solid_pair(std::move(so_far), QM_TRY(prepare_solid(other, first)), budget_));
      if (pair.run_along) bent_corners = BentCorners::Kept;
      BooleanFaces kept = QM_TRY(snapped_solid_boolean(pair.earlier, pair.later, mode, budget_, meetings_, cramped_));
      std::vector<SolidEdge> edges = std::move(pair.earlier.edges);
      edges.insert(edges.end(), pair.later.edges.begin(), pair.later.edges.end());
      so_far = QM_TRY(build_solid_operand(std::move(kept.faces), std::move(edges)));
      // A later snap may move the points of an earlier cut; those the rebuild no longer finds are let be.
      std::ranges::move(kept.apart, std::back_inserter(apart));
      if (so_far.faces.empty()) break;
    }
    return LooseSolid{&first, std::move(so_far.faces), std::move(so_far.edges), bent_corners, std::move(apart)};
  }

 private:
  ModelResult<SolidOperand> prepare_solid(const SolidInstance& solid, const SolidInstance& reference) const {
    const auto to_frame = mat4_inverse(reference.record.transform);
    if (!to_frame) return fail(ModelError::degenerate("singular transform"));
    const Mat4 transform = solid.id == reference.id ? Mat4{} : *to_frame * solid.record.transform;
    return solid_check(solid.entities, transform, common_material() ? std::nullopt : solid.record.material);
  }

  std::vector<SolidInstance> solids_;
  WorkBudget budget_;
  SideMeetings meetings_ = SideMeetings::FirstAsked;
  CrampedMeetings cramped_ = CrampedMeetings::FewestPlanes;
};

/// Those of the results that have faces when they are rebuilt.
ModelResult<std::vector<SolidPiece>> rebuild_all(std::span<const LooseSolid> results) {
  std::vector<SolidPiece> pieces;
  for (const LooseSolid& result : results) {
    Entities entities = QM_TRY(boolean_rebuild(result.faces, result.edges, result.bent_corners, result.apart));
    if (!entities.faces.empty()) pieces.push_back({result.reference, std::move(entities)});
  }
  return pieces;
}

/// The results of an operation, each a solid where it can be, and what was found about them.
struct DiagnosedPieces {
  std::vector<SolidPiece> pieces;
  SolidResult report;
};

/// Parts the pieces that are several solids, and notes what was found.
DiagnosedPieces separate_and_diagnose(std::vector<SolidPiece> pieces) {
  DiagnosedPieces parted;
  for (SolidPiece& piece : pieces) {
    if (auto solids = separate_solids(piece.entities)) {
      parted.report.separated = true;
      for (Entities& solid : *solids) parted.pieces.push_back({piece.reference, std::move(solid)});
    } else {
      if (!parted.report.issue) parted.report.issue = solid_issue(piece.entities);
      parted.pieces.push_back(std::move(piece));
    }
  }
  return parted;
}

/// The results that `make` builds from the operation. Two sides that meet where the faces along them have too little
/// room to be parted around the point, near a corner of one or where one runs along a face of the other, are first met
/// where the point leaves the fewest planes; but a face left bent there, beside a corner or a side a hair away, can
/// keep a result from closing. Where one is no solid, the operation is made again with such points halfway between
/// the sides. Where the first asked of two sides
/// found them apart, faces around them that lie nearer can still meet there, and a result may then not close either; so
/// where one is still no solid, the operation is made once more with every two sides that pass within the tolerance
/// meeting, and that is taken where it closes. Where that making fails or does not close either, the one before
/// stands.
template <class Make>
ModelResult<DiagnosedPieces> closed_where_possible(SolidOperation& operation, Make make) {
  if (auto parted = make()) {
    DiagnosedPieces pieces = separate_and_diagnose(*std::move(parted));
    if (!pieces.report.issue) return pieces;
  }
  operation.meet_cramped_halfway();
  DiagnosedPieces first = separate_and_diagnose(QM_TRY(make()));
  if (!first.report.issue) return first;
  operation.meet_by_pair();
  auto again = make();
  if (!again) return first;
  DiagnosedPieces second = separate_and_diagnose(*std::move(again));
  return second.report.issue ? std::move(first) : std::move(second);
}

ModelResult<SolidResult> place_solid_results(Model& model, Owner owner, DiagnosedPieces results,
                                             std::span<const SolidInstance> consumed,
                                             std::optional<MaterialId> material) {
  SolidResult report = std::move(results.report);
  Model changed = model;
  std::vector<DefinitionId> released;
  for (const SolidInstance& solid : consumed) {
    QM_TRY(entities_of_mut(changed, owner))->instances.remove(solid.id);
    report.removed.push_back(solid.id);
    released.push_back(solid.record.definition);
  }
  remove_unplaced_groups(changed, released);

  std::vector<ComponentInstance> groups;
  for (SolidPiece& piece : results.pieces) {
    const ComponentInstance& reference = piece.reference->record;
    const DefinitionId definition =
        QM_TRY(store_definition(changed, {.name = "Group", .is_group = true, .entities = std::move(piece.entities)}));
    groups.push_back({definition, reference.transform, reference.name, reference.tag, material});
  }
  report.results = QM_TRY(add_instances(changed, owner, groups));
  model = std::move(changed);
  return report;
}

}  // namespace

ModelResult<SolidResult> solid_merge(Model& model, Owner owner, MergeMode mode, std::span<const InstanceId> ids) {
  std::vector<InstanceId> distinct;
  for (const InstanceId id : ids) {
    if (!lists(distinct, id)) distinct.push_back(id);
  }
  if (distinct.size() < 2)
    return fail(ModelError::not_allowed(ids.size() < 2 ? "select at least two solids" : kSameSolid));

  SolidOperation operation = QM_TRY(SolidOperation::load(model, owner, distinct));
  const std::span<const SolidInstance> solids = operation.solids();
  const BooleanMode boolean = mode == MergeMode::Intersect ? BooleanMode::Intersect : BooleanMode::Union;
  const auto make = [&]() -> ModelResult<std::vector<SolidPiece>> {
    const LooseSolid merged = QM_TRY(operation.combine(solids.front(), solids.subspan(1), boolean));
    if (merged.faces.empty()) return fail(ModelError::not_allowed(kNoOverlap));
    std::vector<SolidPiece> pieces = QM_TRY(rebuild_all({&merged, 1}));
    if (pieces.empty()) return fail(ModelError::not_allowed(mode == MergeMode::Intersect ? kNoOverlap : kEmptyResult));
    if (mode == MergeMode::OuterShell) remove_inner_shells(pieces.front().entities);
    return pieces;
  };
  DiagnosedPieces results = QM_TRY(closed_where_possible(operation, make));
  return place_solid_results(model, owner, std::move(results), solids, operation.common_material());
}

ModelResult<SolidResult> solid_difference(Model& model, Owner owner, SolidToolMode mode, InstanceId first,
                                          InstanceId second) {
  if (first == second) return fail(ModelError::not_allowed(kSameSolid));
  const std::array ids{first, second};
  if (mode == SolidToolMode::Union) return solid_merge(model, owner, MergeMode::Union, ids);
  if (mode == SolidToolMode::Intersect) return solid_merge(model, owner, MergeMode::Intersect, ids);

  SolidOperation operation = QM_TRY(SolidOperation::load(model, owner, ids));
  const std::span<const SolidInstance> a = operation.solids().first(1);
  const std::span<const SolidInstance> b = operation.solids().last(1);
  const bool splits = mode == SolidToolMode::Split;
  const auto make = [&]() -> ModelResult<std::vector<SolidPiece>> {
    std::vector<LooseSolid> results;
    // The first less the second and what they share are both cut in the first's frame, from one snap.
    std::optional<SnappedPair> in_first;
    if (splits) {
      in_first = QM_TRY(operation.snap_in_frame_of(a.front()));
      results.push_back(QM_TRY(operation.combine_two(*in_first, a.front(), BooleanMode::Difference)));
    }
    results.push_back(QM_TRY(
        operation.combine_two(QM_TRY(operation.snap_in_frame_of(b.front())), b.front(), BooleanMode::Difference)));
    if (splits) results.push_back(QM_TRY(operation.combine_two(*in_first, a.front(), BooleanMode::Intersect)));
    if (results.back().faces.empty()) {
      return fail(ModelError::not_allowed(splits ? kNoOverlap : "nothing would be left of the second solid"));
    }
    std::vector<SolidPiece> pieces = QM_TRY(rebuild_all(results));
    if (pieces.empty()) return fail(ModelError::not_allowed(kEmptyResult));
    return pieces;
  };
  DiagnosedPieces results = QM_TRY(closed_where_possible(operation, make));
  const std::span<const SolidInstance> consumed = mode == SolidToolMode::Trim ? b : operation.solids();
  return place_solid_results(model, owner, std::move(results), consumed, operation.common_material());
}

}  // namespace qm
