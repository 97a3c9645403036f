#include "model/solids/split_faces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>

#include "base/disjoint_sets.h"
#include "model/core/tolerances.h"
#include "model/edit/draw.h"
#include "model/edit/intersection_edges.h"
#include "model/solids/face_arrangement.h"
#include "model/solids/face_cuts.h"

namespace qm {
namespace {

using Pieces = std::vector<FacePolygon>;

/// Inches. How far snapping may have moved a face's boundary, or a cut's end away from it.
constexpr double kBoundarySlack = 0.004;

constexpr std::size_t kMaxChords = 256;

bool lies_within(const FacePolygon& piece, const FacePolygon& face) {
  const auto sample = face_sample_point(piece);
  return sample && face.locate(sample->point, sample->tolerance()) != PointInPolygon::Outside;
}

bool cover(const Pieces& pieces, const FacePolygon& face) {
  double area = 0;
  for (const FacePolygon& piece : pieces) area += piece.area();
  return !pieces.empty() &&
         std::abs(area - face.area()) <= face.area() * 1e-9 + polygon_perimeter(face) * kBoundarySlack;
}

/// How the cuts are drawn into the face.
enum class CutsDrawn {
  AsTheyLie,
  /// Pressed into the face's plane, for the drawing only: the pieces' points that come of a cut's ends are put back
  /// where the ends lie, so that they stay where the other solid's pieces have them.
  PressedIntoThePlane,
};

struct Split {
  Pieces pieces;
  std::size_t loose_cuts = 0;  ///< The drawn edges that bound no piece.
};

/// Draws the face and its cuts as a user would, and reads back the faces that come of it.
ModelResult<Split> draw_split(const FacePolygon& face, std::span<const Segment> cuts, CutsDrawn how) {
  Entities scratch;
  QM_TRY(add_face_outline(scratch, face.outer, face.inner));
  std::vector<Segment> drawn(cuts.begin(), cuts.end());
  std::map<std::array<double, 3>, Vec3> ends;
  const auto key = [](const Vec3& point) { return std::array{point.x, point.y, point.z}; };
  if (how == CutsDrawn::PressedIntoThePlane) {
    for (Segment& cut : drawn) {
      for (Vec3* end : {&cut.a, &cut.b}) {
        const Vec3 pressed = face.plane.project(*end);
        ends.try_emplace(key(pressed), *end);
        *end = pressed;
      }
    }
  }
  QM_TRY(add_intersection_edges(scratch, drawn));
  Split split;
  for (const auto& [id, edge] : scratch.edges) split.loose_cuts += edge.faces.empty();
  for (const auto& [id, drawn_face] : scratch.faces) {
    FacePolygon piece = face_polygon_of(scratch, drawn_face);
    for_each_point(piece, [&](Vec3& point) {
      if (const auto found = ends.find(key(point)); found != ends.end()) point = found->second;
    });
    if (dot(piece.plane.normal, face.plane.normal) < 0) piece = flip_face_polygon(std::move(piece));
    piece.attrs = face.attrs;
    piece.plane = face.plane;
    if (lies_within(piece, face)) split.pieces.push_back(std::move(piece));
  }
  if (!cover(split.pieces, face)) {
    return fail(ModelError::degenerate("a face could not be split along the intersection"));
  }
  return split;
}

ModelResult<Pieces> split_face(const FacePolygon& face, std::span<const Segment> cuts) {
  return QM_TRY(draw_split(face, cuts, CutsDrawn::AsTheyLie)).pieces;
}

/// A cut whose end lies a hair off the face's plane can miss the side that it ends on and hang loose in the drawing,
/// and the face is then not parted where the other solid's surface parts it. Pressed into the plane, it meets the side.
ModelResult<Pieces> split_face_pressed_where_loose(const FacePolygon& face, std::span<const Segment> cuts) {
  ModelResult<Split> split = draw_split(face, cuts, CutsDrawn::AsTheyLie);
  if (split && split->loose_cuts > 0) {
    ModelResult<Split> pressed = draw_split(face, cuts, CutsDrawn::PressedIntoThePlane);
    if (pressed && pressed->pieces.size() > split->pieces.size()) split = std::move(pressed);
  }
  if (!split) return fail(split.error());
  return std::move(split->pieces);
}

std::vector<Vec3> distinct_ends(std::span<const Segment> cuts) {
  std::vector<Vec3> ends;
  for (const Segment& cut : cuts) {
    for (const Vec3& end : {cut.a, cut.b}) {
      if (ends.size() == kMaxChords) return ends;
      const auto is_same = [&](const Vec3& known) { return distance(known, end) <= kTolerance; };
      if (std::ranges::none_of(ends, is_same)) ends.push_back(end);
    }
  }
  return ends;
}

/// Straight away from the side that the point is on, if it is on one.
Vec3 chord_direction(const FacePolygon& face, const Vec3& point) {
  double least = kInfinity;
  Vec3 side;
  for_each_side(face, [&](const Vec3& from, const Vec3& to) {
    const double away = point_segment_distance(point, from, to);
    if (away >= least) return;
    least = away;
    side = to - from;
  });
  const auto across = least <= kBoundarySlack ? vec3_normalize_checked(cross(face.plane.normal, side)) : std::nullopt;
  return across.value_or(any_perpendicular(face.plane.normal));
}

/// A chord through each end ties the cuts to the face's boundary.
std::vector<Segment> with_chords(const FacePolygon& face, std::vector<Segment> cuts) {
  for (const Vec3& end : distinct_ends(cuts)) {
    const Ray line{end, chord_direction(face, end)};
    for (const auto [t0, t1] : clip_line_to_face(face, line)) cuts.push_back({line.at(t0), line.at(t1)});
  }
  return cuts;
}

ModelResult<Pieces> split_pressed_flat(FacePolygon face, std::vector<Segment> cuts) {
  const Plane plane = face.plane;
  for_each_point(face, [&](Vec3& point) { point = plane.project(point); });
  for (Segment& cut : cuts) cut = {plane.project(cut.a), plane.project(cut.b)};
  return split_face(face, cuts);
}

/// Snapping alone can bend a face by more than drawing allows.
bool is_worth_another_try(const ModelResult<Pieces>& outcome) {
  using enum ModelError::Kind;
  return !outcome && (outcome.error().kind == Degenerate || outcome.error().kind == NotPlanar);
}

bool is_long(const Segment& cut) { return distance(cut.a, cut.b) > kTolerance; }

/// The cuts to part a face along: the long ones, and those no longer than the tolerance that `short_cuts` keeps.
std::vector<Segment> cuts_to_part_along(std::vector<Segment> cuts, ShortCuts short_cuts) {
  std::erase_if(cuts, [](const Segment& cut) { return !is_finite(cut.a) || !is_finite(cut.b); });
  const std::vector<bool> linking = short_cuts == ShortCuts::AsGiven ? std::vector<bool>{} : short_cuts_that_link(cuts);
  std::vector<Segment> kept;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const bool parts =
        short_cuts == ShortCuts::AsGiven ? distance(cuts[i].a, cuts[i].b) > kMinEdgeLength : bool{linking[i]};
    if (is_long(cuts[i]) || parts) kept.push_back(cuts[i]);
  }
  return kept;
}

ModelResult<Pieces> split_with_retries(const FacePolygon& face, std::vector<Segment> cuts, ShortCuts short_cuts) {
  cuts = cuts_to_part_along(std::move(cuts), short_cuts);
  if (cuts.empty()) return Pieces{face};
  if (auto pieces = arrange_face(face, cuts)) return *std::move(pieces);
  ModelResult<Pieces> outcome = split_face_pressed_where_loose(face, cuts);
  if (!is_worth_another_try(outcome)) return outcome;
  cuts = with_chords(face, std::move(cuts));
  outcome = split_face(face, cuts);
  return is_worth_another_try(outcome) ? split_pressed_flat(face, std::move(cuts)) : outcome;
}

}  // namespace

std::vector<bool> short_cuts_that_link(std::span<const Segment> cuts) {
  const auto ends_a_long_one = [&](const Vec3& end) {
    return std::ranges::any_of(cuts,
                               [&](const Segment& cut) { return is_long(cut) && (cut.a == end || cut.b == end); });
  };
  // The short cuts that share ends are one run; a run is kept where it touches the ends of long cuts twice or more.
  std::vector<std::size_t> shorts;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (!is_long(cuts[i]) && distance(cuts[i].a, cuts[i].b) > kMinEdgeLength) shorts.push_back(i);
  }
  DisjointSets runs(shorts.size());
  for (std::size_t i = 0; i < shorts.size(); ++i) {
    for (std::size_t k = i + 1; k < shorts.size(); ++k) {
      const Segment& a = cuts[shorts[i]];
      const Segment& b = cuts[shorts[k]];
      if (a.a == b.a || a.a == b.b || a.b == b.a || a.b == b.b) runs.unite(i, k);
    }
  }
  std::vector<std::vector<PointKey>> long_ends(shorts.size());
  for (std::size_t i = 0; i < shorts.size(); ++i) {
    for (const Vec3& end : {cuts[shorts[i]].a, cuts[shorts[i]].b}) {
      std::vector<PointKey>& of_run = long_ends[runs.find(i)];
      if (ends_a_long_one(end) && std::ranges::find(of_run, key_of(end)) == of_run.end()) of_run.push_back(key_of(end));
    }
  }
  std::vector<bool> linking(cuts.size(), false);
  for (std::size_t i = 0; i < shorts.size(); ++i) linking[shorts[i]] = long_ends[runs.find(i)].size() >= 2;
  return linking;
}

ModelResult<std::vector<Pieces>> split_each_face_along_cuts(std::span<const FacePolygon> faces,
                                                            std::span<const std::vector<Segment>> cuts,
                                                            ShortCuts short_cuts) {
  QM_CHECK(faces.size() == cuts.size());
  std::vector<Pieces> each;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    each.push_back(QM_TRY(split_with_retries(faces[i], cuts[i], short_cuts)));
  }
  return each;
}

ModelResult<Pieces> split_faces_along_cuts(std::span<const FacePolygon> faces,
                                           std::span<const std::vector<Segment>> cuts, ShortCuts short_cuts) {
  Pieces all;
  for (Pieces& pieces : QM_TRY(split_each_face_along_cuts(faces, cuts, short_cuts)))
    std::ranges::move(pieces, std::back_inserter(all));
  return all;
}

}  // namespace qm
