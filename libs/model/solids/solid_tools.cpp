#include "model/solids/solid_tools.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/face_uv.h"
#include "model/core/id_lists.h"
#include "model/solids/boolean.h"
#include "model/solids/edge_walks.h"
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

/// How a solid's own entities are carried into the frame of `reference`.
ModelResult<Mat4> into_frame_of(const SolidInstance& solid, const SolidInstance& reference) {
  if (solid.id == reference.id) return Mat4{};
  const auto to_frame = mat4_inverse(reference.record.transform);
  if (!to_frame) return fail(ModelError::degenerate("singular transform"));
  return *to_frame * solid.record.transform;
}

/// Carries what is cut from a pair in the first solid's frame into the second's, and undoes there what that needs.
/// The corners of the second that the snap left where they were come back exactly as its entities hold them, and
/// every face's texture maps are those that it would have been given had it been cut in the second's frame.
class FrameCarrier {
 public:
  /// `earlier` and `later` are the two solids prepared in the first's frame and not yet snapped. The first's faces
  /// are given the maps they take into the second's frame, which `restore_first_maps` takes back off its own results.
  static ModelResult<FrameCarrier> make(const SolidInstance& first, const SolidInstance& second, SolidOperand& earlier,
                                        const SolidOperand& later, std::optional<MaterialId> second_fill) {
    FrameCarrier carrier;
    const Mat4 into_first = QM_TRY(into_frame_of(second, first));
    if (into_first == Mat4{}) return carrier;
    const Mat4 transform = QM_TRY(into_frame_of(first, second));
    const auto inverse = mat4_inverse(transform);
    if (!inverse) return fail(ModelError::degenerate("singular transform"));
    carrier.transform_ = transform;
    carrier.normals_ = mat4_transpose(*inverse);
    carrier.mirrors_ = mat4_determinant(transform) < 0;
    carrier.corners_.resize(std::bit_ceil(2 * second.entities.vertices.size() + 1));
    for (const auto& [id, vertex] : second.entities.vertices) {
      const Vec3 place = mat4_transform_point(into_first, vertex.position);
      carrier.slot_of(place) = {true, vertex.position, place};
    }

    const UvCarrier uv_carrier(transform);
    const std::vector<SharedOptional<FaceUv>> first_maps = carried_texture_maps(first.entities, earlier, uv_carrier);
    for (std::size_t i = 0; i < first_maps.size(); ++i) {
      if (!first_maps[i]) continue;
      FaceAttrs& attrs = earlier.faces[i].attrs;
      carrier.first_maps_.emplace(&*first_maps[i], attrs.uv);
      attrs.uv = first_maps[i];
    }
    const auto has_maps = [](const FacePolygon& face) { return face.attrs.uv.has_value(); };
    if (std::ranges::any_of(later.faces, has_maps)) {
      const SolidOperand own = QM_TRY(solid_check(second.entities, {}, second_fill));
      for (std::size_t i = 0; i < later.faces.size(); ++i) {
        if (later.faces[i].attrs.uv) carrier.second_maps_.emplace(&*later.faces[i].attrs.uv, own.faces[i].attrs.uv);
      }
    }
    return carrier;
  }

  /// Takes off the first's own results the maps that its faces were given for the second's frame.
  void restore_first_maps(std::vector<FacePolygon>& faces) const {
    if (first_maps_.empty()) return;
    for (FacePolygon& face : faces) {
      if (!face.attrs.uv) continue;
      const auto own = first_maps_.find(&*face.attrs.uv);
      if (own != first_maps_.end()) face.attrs.uv = own->second;
    }
  }

  /// Carries what is left of the second, cut in the first's frame, into its own.
  void carry_to_second(LooseSolid& made) const {
    if (!transform_) return;
    // Each loop still starts where it did, as the pieces of the same face in the first's results do.
    const auto turn_back = [](std::vector<Vec3>& loop) { std::reverse(std::next(loop.begin()), loop.end()); };
    for (FacePolygon& face : made.faces) {
      for_each_point(face, [&](Vec3& point) { point = carried(point); });
      if (mirrors_) for_each_loop(face, turn_back);
      const Vec3 normal =
          vec3_normalize_checked(mat4_transform_vector(normals_, face.plane.normal)).value_or(face.plane.normal);
      face.plane = {normal, -dot(normal, mat4_transform_point(*transform_, face.plane.normal * -face.plane.d))};
      if (!face.attrs.uv) continue;
      const auto own = second_maps_.find(&*face.attrs.uv);
      if (own != second_maps_.end()) face.attrs.uv = own->second;
    }
    for (SolidEdge& edge : made.edges) edge.ends = {carried(edge.ends.a), carried(edge.ends.b)};
    for (PointsApart& points : made.apart) points = {carried(points[0]), carried(points[1])};
  }

 private:
  /// A corner of the second, as its entities hold it, under the place where the first's frame has it.
  struct Corner {
    bool used = false;
    Vec3 own;
    Vec3 carried;
  };

  /// The slot of the point in the open table of corners: its own, or the free one where it would go.
  Corner& slot_of(const Vec3& point) { return corners_[std::as_const(*this).slot_index(point)]; }

  std::size_t slot_index(const Vec3& point) const {
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    std::uint64_t hash = bits(point.x) * 0x9e3779b97f4a7c15 ^ bits(point.y) * 0xc2b2ae3d27d4eb4f ^ bits(point.z);
    hash = (hash ^ (hash >> 31)) * 0xbf58476d1ce4e5b9;
    const std::size_t mask = corners_.size() - 1;
    for (std::size_t index = (hash ^ (hash >> 29)) & mask;; index = (index + 1) & mask) {
      const Corner& corner = corners_[index];
      if (!corner.used || (corner.carried.x == point.x && corner.carried.y == point.y && corner.carried.z == point.z)) {
        return index;
      }
    }
  }

  Vec3 carried(const Vec3& point) const {
    const Corner& corner = corners_[slot_index(point)];
    return corner.used ? corner.own : mat4_transform_point(*transform_, point);
  }

  std::optional<Mat4> transform_;  ///< From the first's frame into the second's; none where they are one.
  Mat4 normals_;
  bool mirrors_ = false;
  std::vector<Corner> corners_;  ///< The second's corners, by their places in the first's frame; half free at least.
  std::unordered_map<const FaceUv*, SharedOptional<FaceUv>> first_maps_;   ///< The first's own, by those given.
  std::unordered_map<const FaceUv*, SharedOptional<FaceUv>> second_maps_;  ///< The second's own, by those carried.
};

/// The two solids snapped in the frame of the first, and how their results go into the second's.
struct PairInFirstFrame {
  SnappedPair pair;
  FrameCarrier carrier;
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

  /// From now on, what is left of the second solid is cut as the first is cut from it, and sides meet as at first.
  void cut_second_as_own() {
    second_as_own_ = true;
    meetings_ = SideMeetings::FirstAsked;
    cramped_ = CrampedMeetings::FewestPlanes;
  }

  /// From now on, what is left of the second solid is also snapped in its own frame, and sides meet as at first.
  void snap_second_in_own_frame() {
    cut_second_as_own();
    second_in_own_frame_ = true;
  }

  /// The material that all operands are painted with, and which therefore stays on the results as a whole.
  std::optional<MaterialId> common_material() const {
    const std::optional<MaterialId> first = solids_.front().record.material;
    const auto has_it = [&](const SolidInstance& solid) { return solid.record.material == first; };
    return std::ranges::all_of(solids_, has_it) ? first : std::nullopt;
  }

  /// The two solids in the frame of the first, snapped to each other in the order in which they were picked, and how
  /// what is cut from them there is carried into the frame of the second.
  ModelResult<PairInFirstFrame> snap_in_first_frame() {
    const SolidInstance& first = solids_.front();
    const SolidInstance& second = solids_.back();
    SolidOperand earlier = QM_TRY(prepare_solid(first, first));
    SolidOperand later = QM_TRY(prepare_solid(second, first));
    FrameCarrier carrier = QM_TRY(FrameCarrier::make(first, second, earlier, later, fill_of(second)));
    return PairInFirstFrame{QM_TRY(snap_solid_pair(std::move(earlier), std::move(later), budget_)), std::move(carrier)};
  }

  /// What is left of the solid `kept` of the two when the other is cut away from it, or what it shares with the
  /// other, in the frame of `kept`. Every result is cut from the one snap of the pair, the first solid first, so that
  /// all of them agree about where the two solids meet and where their surfaces coincide.
  ModelResult<LooseSolid> combine_two(const PairInFirstFrame& in_first, const SolidInstance& kept, BooleanMode mode) {
    const SnappedPair& pair = in_first.pair;
    const bool is_first = kept.id == solids_.front().id;
    const SolidOperand& own = is_first ? pair.earlier : pair.later;
    const SolidOperand& other = is_first ? pair.later : pair.earlier;
    const bool own_first = is_first || second_as_own_;
    if (!own_first && mode == BooleanMode::Difference) mode = BooleanMode::SecondLessFirst;
    const SolidOperand& cut_first = own_first ? own : pair.earlier;
    const SolidOperand& cut_second = own_first ? other : pair.later;
    BooleanFaces faces = QM_TRY(snapped_solid_boolean(cut_first, cut_second, mode, budget_, meetings_, cramped_));
    std::vector<SolidEdge> edges = own.edges;
    edges.insert(edges.end(), other.edges.begin(), other.edges.end());
    LooseSolid made{&kept, std::move(faces.faces), std::move(edges), bent_corners_of(pair), std::move(faces.apart)};
    if (is_first) {
      in_first.carrier.restore_first_maps(made.faces);
    } else {
      in_first.carrier.carry_to_second(made);
    }
    return made;
  }

  /// What is left of the second solid when the first is cut away from it, in its own frame: from the one snap of
  /// the pair, or, once `snap_second_in_own_frame` was asked, from a snap of the two in the second's frame.
  ModelResult<LooseSolid> second_less_first(const PairInFirstFrame& in_first) {
    const SolidInstance& second = solids_.back();
    if (!second_in_own_frame_) return combine_two(in_first, second, BooleanMode::Difference);
    const SnappedPair pair = QM_TRY(snap_solid_pair(QM_TRY(prepare_solid(solids_.front(), second)),
                                                    QM_TRY(prepare_solid(second, second)), budget_));
    BooleanFaces faces =
        QM_TRY(snapped_solid_boolean(pair.later, pair.earlier, BooleanMode::Difference, budget_, meetings_, cramped_));
    std::vector<SolidEdge> edges = pair.later.edges;
    edges.insert(edges.end(), pair.earlier.edges.begin(), pair.earlier.edges.end());
    return LooseSolid{&second, std::move(faces.faces), std::move(edges), bent_corners_of(pair), std::move(faces.apart)};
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
    return solid_check(solid.entities, QM_TRY(into_frame_of(solid, reference)), fill_of(solid));
  }

  std::optional<MaterialId> fill_of(const SolidInstance& solid) const {
    return common_material() ? std::nullopt : solid.record.material;
  }

  std::vector<SolidInstance> solids_;
  WorkBudget budget_;
  SideMeetings meetings_ = SideMeetings::FirstAsked;
  CrampedMeetings cramped_ = CrampedMeetings::FewestPlanes;
  bool second_as_own_ = false;
  bool second_in_own_frame_ = false;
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
  /// Whether, in a result that touches itself, the faces around an edge do not take turns facing towards it and
  /// away: such a result only looks closed.
  bool folds = false;
};

/// Whether, around some edge that more than two faces meet at, the faces do not take turns.
bool folds_at_an_edge(const Entities& entities) {
  for (const auto& [id, edge] : entities.edges) {
    if (edge.faces.size() > 2 && !faces_take_turns(entities, id)) return true;
  }
  return false;
}

/// Parts the pieces that are several solids, and notes what was found.
DiagnosedPieces separate_and_diagnose(std::vector<SolidPiece> pieces) {
  DiagnosedPieces parted;
  for (SolidPiece& piece : pieces) {
    if (auto solids = separate_solids(piece.entities)) {
      parted.report.separated = true;
      for (Entities& solid : *solids) parted.pieces.push_back({piece.reference, std::move(solid)});
    } else {
      const std::optional<SolidIssue> issue = solid_issue(piece.entities);
      if (!parted.report.issue) parted.report.issue = issue;
      if (issue == SolidIssue::SelfTouching && folds_at_an_edge(piece.entities)) parted.folds = true;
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

/// Ranks what was found about the results: all solid first, then touching themselves, then folding where they
/// touch, then open.
int rank_of(const DiagnosedPieces& results) {
  if (!results.report.issue) return 0;
  if (*results.report.issue == SolidIssue::Open) return 3;
  return results.folds ? 2 : 1;
}

/// The same where the first solid is cut from the second. That is cut with the first first, as every other result of
/// the pair, so that all of them agree about where the two meet. Where a result is then no solid, the operation is
/// made again, as at first, with what is left of the second cut from its own faces first, and that is taken where it
/// comes out better. Where the better still folds where it touches itself, what is left of the second is made once
/// more from a snap of its own in its own frame, and that is taken where it comes out better again.
template <class Make>
ModelResult<DiagnosedPieces> closed_cutting_second(SolidOperation& operation, Make make) {
  DiagnosedPieces best = QM_TRY(closed_where_possible(operation, make));
  if (!best.report.issue) return best;
  const auto take_better = [&](ModelResult<DiagnosedPieces> other) {
    if (other && rank_of(*other) < rank_of(best)) best = *std::move(other);
  };
  operation.cut_second_as_own();
  take_better(closed_where_possible(operation, make));
  if (!best.folds) return best;
  operation.snap_second_in_own_frame();
  take_better(closed_where_possible(operation, make));
  return best;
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
    const PairInFirstFrame in_first = QM_TRY(operation.snap_in_first_frame());
    if (splits) results.push_back(QM_TRY(operation.combine_two(in_first, a.front(), BooleanMode::Difference)));
    results.push_back(QM_TRY(operation.second_less_first(in_first)));
    if (splits) results.push_back(QM_TRY(operation.combine_two(in_first, a.front(), BooleanMode::Intersect)));
    if (results.back().faces.empty()) {
      return fail(ModelError::not_allowed(splits ? kNoOverlap : "nothing would be left of the second solid"));
    }
    std::vector<SolidPiece> pieces = QM_TRY(rebuild_all(results));
    if (pieces.empty()) return fail(ModelError::not_allowed(kEmptyResult));
    return pieces;
  };
  DiagnosedPieces results = QM_TRY(closed_cutting_second(operation, make));
  const std::span<const SolidInstance> consumed = mode == SolidToolMode::Trim ? b : operation.solids();
  return place_solid_results(model, owner, std::move(results), consumed, operation.common_material());
}

}  // namespace qm
