#include "model/solids/boolean.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <utility>

#include "geom/segment.h"
#include "model/core/tolerances.h"
#include "model/solids/interior.h"
#include "model/solids/snap.h"
#include "model/solids/split_faces.h"
#include "model/solids/surface_cuts.h"
#include "model/topology/coplanar.h"

namespace qm {
namespace {

/// Where a piece of one solid's surface lies against the other solid.
enum class FaceClass { Inside, Outside, OnSame, OnOpposite };

/// A sliver lies within tolerance of any plane along it; it is on a face only if it is also turned much like it.
constexpr double kMinFlushCosine = 0.5;

/// Inches. How far from the plane of a piece of the first solid a piece of the second, turned the same way within a
/// hair, may reach and still follow what was decided for it.
constexpr double kFollowingDistance = 0.004;

/// Where a piece lies, and the face of the other solid that it lies on where it is flush with one.
struct PieceClass {
  FaceClass where;
  const FacePolygon* lies_on = nullptr;
};

struct ClassedPiece {
  FacePolygon polygon;
  FaceClass where;
  const FacePolygon* lies_on = nullptr;
};

/// The normal of the piece as it lies, which snapping may have turned away from that of its face.
Vec3 own_normal(const FacePolygon& piece) {
  const auto normal = vec3_normalize_checked(polygon_area_vector(piece.outer));
  return normal && dot(*normal, piece.plane.normal) > 0 ? *normal : piece.plane.normal;
}

/// Square inches. A piece no larger than a square ten tolerances on a side lies within the tolerance of planes turned
/// well away from its own merely for being small. It is measured by its area, not its reach: where an edge of the other
/// solid comes through a face a hair from its side, the sliver cut off there can reach farther than ten tolerances
/// along that side and still be thinner than one.
constexpr double kSmallPieceArea = 100 * kTolerance * kTolerance;

bool is_small(const FacePolygon& piece) { return piece.area() <= kSmallPieceArea; }

/// Whether the pieces of a face of the other solid have the piece on that face too: one of them lies in the piece's
/// plane where the piece is. A small piece where an edge of the other solid comes through its face lies within the
/// tolerance of a face along that edge, while that face's pieces run across the piece's plane; were the piece taken
/// for flush, the result would keep both it and the piece of the other face over it.
bool agrees_on_flush(const FacePolygon& piece, const FaceSample& sample, std::span<const FacePolygon> pieces) {
  return std::ranges::any_of(pieces, [&](const FacePolygon& own) {
    return lies_in_plane(own, piece.plane) && own.locate(sample.point, sample.tolerance()) != PointInPolygon::Outside;
  });
}

/// Whether a piece of the face would follow the piece, which holds that piece's own sample point, though it reaches off
/// the piece's plane beyond it. Where a side of the piece's solid lies a hair inside the other solid along the face,
/// the sliver between that side and where the face crosses the piece lies within the tolerance of the face, turned away
/// from it, while the face is parted only where the piece's faces cross it: its piece there runs on past the side. Were
/// the sliver taken for flush, that piece would follow it, and the two solids would drop or keep together ground that
/// only one of them covers.
bool followed_by_wider(const FacePolygon& piece, const FaceSample& sample, std::span<const FacePolygon> pieces) {
  return std::ranges::any_of(pieces, [&](const FacePolygon& own) {
    if (own.locate(sample.point, sample.tolerance()) == PointInPolygon::Outside || lies_in_plane(own, piece.plane)) {
      return false;
    }
    const auto own_sample = own.area() > kMinFaceArea ? face_sample_point(own) : std::nullopt;
    return own_sample && piece.locate(own_sample->point, own_sample->tolerance()) != PointInPolygon::Outside;
  });
}

/// Whether a side of the face, as seen across the piece's plane, runs along one of the piece's long sides, those longer
/// than half its longest: there an edge of the face's own solid runs along the piece, a hair off it or more, and what
/// it leaves of the piece is decided with that edge.
bool edged_along(const FacePolygon& piece, const FacePolygon& face) {
  const auto side_of = [](const std::vector<Vec3>& loop, std::size_t i) {
    return std::pair<const Vec3&, const Vec3&>{loop[i], loop[(i + 1) % loop.size()]};
  };
  double longest = 0;
  for (std::size_t i = 0; i < piece.outer.size(); ++i) {
    const auto [a, b] = side_of(piece.outer, i);
    longest = std::max(longest, distance(a, b));
  }
  for (std::size_t i = 0; i < piece.outer.size(); ++i) {
    const auto [a, b] = side_of(piece.outer, i);
    if (distance(a, b) <= longest / 2) continue;
    for (std::size_t j = 0; j < face.outer.size(); ++j) {
      const auto [p, q] = side_of(face.outer, j);
      const Vec3 from = piece.plane.project(p);
      const Vec3 to = piece.plane.project(q);
      if (point_segment_distance(a, from, to) <= kTolerance && point_segment_distance(b, from, to) <= kTolerance) {
        return true;
      }
    }
  }
  return false;
}

/// Whether a piece of the face holds the piece's sample point and reaches off the piece's plane, and none lies in that
/// plane there. Where an edge of the piece's own solid runs along the face a hair off it, the sliver of the piece
/// between that edge and where the face crosses the piece lies within the tolerance of the face, turned away from it,
/// while the face's piece over the sliver runs on past the edge and is decided by where it lies, elsewhere: taken for
/// flush, the sliver would be kept or dropped apart from it, and the result would hold the ground over the sliver twice
/// or not at all.
bool left_by_wider(const FacePolygon& piece, const FaceSample& sample, std::span<const FacePolygon> pieces) {
  if (agrees_on_flush(piece, sample, pieces)) return false;
  return std::ranges::any_of(pieces, [&](const FacePolygon& own) {
    return own.locate(sample.point, sample.tolerance()) != PointInPolygon::Outside && !lies_in_plane(own, piece.plane);
  });
}

/// Whether the piece lies on the surface of `solid` where it holds its own sample point.
bool lies_on_surface(const FacePolygon& piece, const SolidOperand& solid) {
  const auto sample = piece.area() > kMinFaceArea ? face_sample_point(piece) : std::nullopt;
  if (!sample) return false;
  return std::ranges::any_of(solid.faces_near({sample->point, sample->point}), [&](std::uint32_t index) {
    const FacePolygon& face = solid.faces[index];
    return lies_in_plane(piece, face.plane) &&
           face.locate(sample->point, sample->tolerance()) != PointInPolygon::Outside;
  });
}

/// Whether a piece of the face holds the piece's sample point that lies neither in the piece's plane nor on the
/// surface of the piece's own solid: that piece is decided by where it lies, not as flush.
bool covered_unflush(const FacePolygon& piece, const FaceSample& sample, std::span<const FacePolygon> pieces,
                     const SolidOperand& own) {
  return std::ranges::any_of(pieces, [&](const FacePolygon& other) {
    return other.locate(sample.point, sample.tolerance()) != PointInPolygon::Outside &&
           !lies_in_plane(other, piece.plane) && !lies_on_surface(other, own);
  });
}

/// Whether the piece reaches farther than the tolerance to either side of the line where the two planes meet.
bool reaches_across(const FacePolygon& piece, const Plane& one, const Plane& other) {
  const Vec3 along = cross(one.normal, other.normal);
  const double squared = dot(along, along);
  const auto across = vec3_normalize_checked(cross(along, piece.plane.normal));
  if (squared == 0 || !across) return false;
  const Vec3 on_both = (cross(other.normal, along) * -one.d + cross(along, one.normal) * -other.d) / squared;
  double least = kInfinity;
  double most = -kInfinity;
  for (const Vec3& point : piece.outer) {
    const double side = dot(point - on_both, *across);
    least = std::min(least, side);
    most = std::max(most, side);
  }
  return least < -kTolerance && most > kTolerance;
}

/// Whether an edge of the other solid runs along the piece a hair off its plane, with the faces on either side, turned
/// away from the piece, crossing that plane close beside it, and the piece reaches across the edge between the two
/// crossings. It lies within the tolerance of both faces, yet inside or outside the ridge between them, while the
/// pieces of both faces over it are decided by where they lie: taken for flush with either face, it would be kept or
/// dropped with them, and the result would hold the ground between the crossings twice or not at all.
bool lies_under_ridge(const FacePolygon& piece, const FaceSample& sample, std::span<const std::uint32_t> near,
                      const SolidOperand& other, std::span<const std::vector<FacePolygon>> pieces_of,
                      const SolidOperand& own) {
  if (is_small(piece)) return false;
  const Vec3 normal = own_normal(piece);
  std::vector<const Plane*> over;
  for (const std::uint32_t index : near) {
    const FacePolygon& face = other.faces[index];
    const double facing = std::abs(dot(normal, face.plane.normal));
    if (facing >= kMinFlushCosine && facing < kParallelNormalCosine && lies_in_plane(piece, face.plane) &&
        face.locate(sample.point, sample.tolerance()) != PointInPolygon::Outside &&
        covered_unflush(piece, sample, pieces_of[index], own)) {
      over.push_back(&face.plane);
    }
  }
  for (std::size_t i = 0; i < over.size(); ++i) {
    for (std::size_t j = i + 1; j < over.size(); ++j) {
      if (reaches_across(piece, *over[i], *over[j])) return true;
    }
  }
  return false;
}

/// `pieces_of` gives the pieces of each face of `other`; `own` is the piece's solid.
std::optional<PieceClass> flush_class(const FacePolygon& piece, const FaceSample& sample, const SolidOperand& other,
                                      std::span<const std::vector<FacePolygon>> pieces_of, const SolidOperand& own) {
  const Vec3 normal = own_normal(piece);
  const std::vector<std::uint32_t> near = other.faces_near({sample.point, sample.point});
  const bool under_ridge = lies_under_ridge(piece, sample, near, other, pieces_of, own);
  // Where two faces of the other solid lie along the piece, its edge runs there too, and the ridge above decides.
  const bool along_one_face =
      std::ranges::count_if(near, [&](std::uint32_t index) {
        const FacePolygon& face = other.faces[index];
        return std::abs(dot(normal, face.plane.normal)) >= kMinFlushCosine && lies_in_plane(piece, face.plane);
      }) == 1;
  for (const std::uint32_t index : near) {
    const FacePolygon& face = other.faces[index];
    const double facing = dot(normal, face.plane.normal);
    if (std::abs(facing) < kMinFlushCosine || !lies_in_plane(piece, face.plane)) continue;
    if (face.locate(sample.point, sample.tolerance()) == PointInPolygon::Outside) continue;
    const bool turned_away = std::abs(facing) < kParallelNormalCosine;
    if (turned_away && (is_small(piece) ? !agrees_on_flush(piece, sample, pieces_of[index])
                                        : under_ridge || followed_by_wider(piece, sample, pieces_of[index]) ||
                                              (along_one_face && !edged_along(piece, face) &&
                                               left_by_wider(piece, sample, pieces_of[index])))) {
      continue;
    }
    return PieceClass{facing > 0 ? FaceClass::OnSame : FaceClass::OnOpposite, &face};
  }
  return std::nullopt;
}

FaceClass across(FaceClass where) { return where == FaceClass::Inside ? FaceClass::Outside : FaceClass::Inside; }

/// The pieces of the first solid, for the pieces of the second that lie on them. Where a piece of the first lies on the
/// second's surface, the piece of the second under it is flush as well, so that the two solids never disagree about
/// where their surfaces coincide. A piece of the second can also lie on a piece of the first that was not taken for
/// flush: a point on both is then neither clearly in nor out of either solid, and the piece of the second follows what
/// was decided for the first, so that of two pieces that the result would hold facing the same way one is kept, and of
/// two back to back both or neither. A piece of the second that lies on none is decided by where it lies.
class FirstPieces {
 public:
  explicit FirstPieces(std::span<const ClassedPiece> first) : pieces_(first) {
    std::vector<Aabb> reaches;
    for (const ClassedPiece& piece : first) reaches.push_back(aabb_of(piece.polygon.outer).grown(kTolerance));
    tree_ = BoxTree(reaches);
  }

  std::optional<FaceClass> class_on(const FacePolygon& piece, const FaceSample& sample) const {
    std::optional<FaceClass> following;
    for (const std::uint32_t index : tree_.find_overlapping({sample.point, sample.point})) {
      const auto& [other, where, lies_on] = pieces_[index];
      const double facing = dot(own_normal(piece), other.plane.normal);
      if (std::abs(facing) < kMinFlushCosine) continue;
      const bool flush = where == FaceClass::OnSame || where == FaceClass::OnOpposite;
      // A piece turned by a hair from the one it lies on leaves its plane by more than the tolerance at a far corner.
      const bool lies_on_other = std::abs(facing) >= kParallelNormalCosine
                                     ? farthest_from(piece, other.plane) <= kFollowingDistance
                                     : lies_in_plane(piece, other.plane);
      // A piece of the first was found flush where it lies within the tolerance of the face of the second that this
      // piece comes from, whose plane this piece keeps. Where it is turned away from that face, this piece can be wider
      // than the tolerance leaves room for across its plane, yet the two lie on each other as the first decided.
      if (!lies_on_other && !(flush && lies_in_plane(other, piece.plane))) continue;
      if (other.locate(sample.point, sample.tolerance()) == PointInPolygon::Outside) continue;
      if (flush) return facing > 0 ? FaceClass::OnSame : FaceClass::OnOpposite;
      // A sliver lies within the tolerance of planes turned well away from its own.
      if (!following && std::abs(facing) >= kParallelNormalCosine) following = facing > 0 ? across(where) : where;
    }
    return following;
  }

 private:
  std::span<const ClassedPiece> pieces_;
  BoxTree tree_;
};

/// The other solid may rest on a piece with an edge or a corner, and a point of its surface is neither in nor out. So
/// this is a point near the sample that is clear of that surface, if there is one.
Vec3 point_clear_of(const SolidOperand& other, const FacePolygon& piece, const FaceSample& sample) {
  constexpr int kTries = 5;
  const PlaneBasis basis(piece.plane);
  Vec3 point = sample.point;
  for (int turn = 0; other.touches(point); ++turn) {
    if (turn == kTries) return sample.point;
    point = sample.point + rotate_vector(basis.u, piece.plane.normal, kTau * turn / kTries) * (sample.clearance / 2);
  }
  return point;
}

/// Pieces without area are left out. `flush_of` tells whether a piece lies on the other solid's surface, and how.
template <class FlushOf>
ModelResult<std::vector<ClassedPiece>> classify(std::vector<FacePolygon> pieces, const SolidOperand& other,
                                                FlushOf flush_of, WorkBudget& budget) {
  const SolidInterior interior(other.faces);
  std::vector<ClassedPiece> classed;
  for (FacePolygon& piece : pieces) {
    const auto sample = piece.area() > kMinFaceArea ? face_sample_point(piece) : std::nullopt;
    if (!sample) continue;
    std::optional<PieceClass> where = flush_of(piece, *sample);
    if (!where) {
      QM_TRY(budget.charge(interior.triangle_count()));
      where = {interior.contains(point_clear_of(other, piece, *sample)) ? FaceClass::Inside : FaceClass::Outside};
    }
    classed.push_back({std::move(piece), where->where, where->lies_on});
  }
  return classed;
}

/// Where the surfaces coincide, it is the first solid's piece that stays.
bool keeps_of_first(BooleanMode mode, FaceClass where) {
  switch (mode) {
    case BooleanMode::Union: return where == FaceClass::Outside || where == FaceClass::OnSame;
    case BooleanMode::Intersect: return where == FaceClass::Inside || where == FaceClass::OnSame;
    case BooleanMode::Difference: return where == FaceClass::Outside || where == FaceClass::OnOpposite;
    case BooleanMode::SecondLessFirst: return where == FaceClass::Inside || where == FaceClass::OnOpposite;
  }
  return false;
}

bool keeps_of_second(BooleanMode mode, FaceClass where) {
  switch (mode) {
    case BooleanMode::Union: return where == FaceClass::Outside;
    case BooleanMode::Intersect:
    case BooleanMode::Difference: return where == FaceClass::Inside;
    case BooleanMode::SecondLessFirst: return where == FaceClass::Outside;
  }
  return false;
}

/// The ends of the piece's sides that are no longer than the tolerance.
void add_short_sides(const FacePolygon& piece, std::vector<PointsApart>& apart) {
  const auto add_of = [&](std::span<const Vec3> loop) {
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const Vec3& next = loop[(i + 1) % loop.size()];
      if (distance(loop[i], next) <= kTolerance) apart.push_back({loop[i], next});
    }
  };
  add_of(piece.outer);
  for (const std::vector<Vec3>& hole : piece.inner) add_of(hole);
}

}  // namespace

ModelResult<std::vector<FacePolygon>> solid_boolean_pair(SolidOperand first, SolidOperand second, BooleanMode mode,
                                                         WorkBudget& budget) {
  const SnappedPair pair = QM_TRY(snap_solid_pair(std::move(first), std::move(second), budget));
  return QM_TRY(snapped_solid_boolean(pair.earlier, pair.later, mode, budget)).faces;
}

ModelResult<BooleanFaces> snapped_solid_boolean(const SolidOperand& a, const SolidOperand& b, BooleanMode mode,
                                                WorkBudget& budget, SideMeetings meetings, CrampedMeetings cramped) {
  const SurfaceCuts cuts = QM_TRY(cut_surfaces(a, b, budget, meetings, cramped));
  std::vector<FacePolygon> pieces_of_a = QM_TRY(split_faces_along_cuts(a.faces, cuts.of_first, ShortCuts::AsGiven));
  std::vector<std::vector<FacePolygon>> pieces_of_b_faces =
      QM_TRY(split_each_face_along_cuts(b.faces, cuts.of_second, ShortCuts::AsGiven));
  const auto on_b = [&](const FacePolygon& piece, const FaceSample& sample) {
    return flush_class(piece, sample, b, pieces_of_b_faces, a);
  };
  std::vector<ClassedPiece> of_a = QM_TRY(classify(std::move(pieces_of_a), b, on_b, budget));
  std::vector<FacePolygon> pieces_of_b;
  for (std::vector<FacePolygon>& pieces : pieces_of_b_faces) std::ranges::move(pieces, std::back_inserter(pieces_of_b));
  const FirstPieces first_pieces(of_a);
  const auto on_a = [&](const FacePolygon& piece, const FaceSample& sample) -> std::optional<PieceClass> {
    if (const auto where = first_pieces.class_on(piece, sample)) return PieceClass{*where};
    return std::nullopt;
  };
  std::vector<ClassedPiece> of_b = QM_TRY(classify(std::move(pieces_of_b), a, on_a, budget));

  // The pieces of the solid that is kept in part come first, so that the rebuild joins the other's points to its own.
  BooleanFaces kept;
  const auto keep_of_first = [&] {
    for (auto& [piece, where, lies_on] : of_a) {
      if (!keeps_of_first(mode, where)) {
        add_short_sides(piece, kept.apart);
        continue;
      }
      if (mode != BooleanMode::SecondLessFirst) {
        kept.faces.push_back(std::move(piece));
        continue;
      }
      // Where the second's surface lies on the first's, back to back, it is the second's face that stays, and the
      // piece of the first that was found flush stands for it.
      kept.faces.push_back(flip_face_polygon(std::move(piece)));
      if (lies_on) kept.faces.back().attrs = lies_on->attrs;
    }
  };
  const auto keep_of_second = [&] {
    for (auto& [piece, where, lies_on] : of_b) {
      if (!keeps_of_second(mode, where)) {
        add_short_sides(piece, kept.apart);
        continue;
      }
      kept.faces.push_back(mode == BooleanMode::Difference ? flip_face_polygon(std::move(piece)) : std::move(piece));
    }
  };
  if (mode == BooleanMode::SecondLessFirst) {
    keep_of_second();
    keep_of_first();
  } else {
    keep_of_first();
    keep_of_second();
  }
  return kept;
}

}  // namespace qm
