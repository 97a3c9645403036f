#include "model/solids/face_arrangement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "geom/box_tree.h"
#include "geom/exact_signs.h"
#include "model/core/tolerances.h"
#include "model/solids/index_loops.h"
#include "model/solids/point_table.h"

namespace qm {
namespace {

/// Inches. How wide a piece along the face's boundary may be and still be left out as having no area.
constexpr double kCoverSlack = 1e-6;

/// The sign of the turn from `a` to `b` to `c`: positive counter-clockwise. The products are formed exactly (fused
/// multiply-add leaves their rounding error), so that the sign is right whenever the turn is not within a few ulps of
/// 0.
double turn(Vec2 a, Vec2 b, Vec2 c) {
  const double ux = b.x - a.x;
  const double uy = b.y - a.y;
  const double vx = c.x - a.x;
  const double vy = c.y - a.y;
  const double right = vy * ux;
  const double left = vx * uy;
  return (right - left) + (std::fma(vy, ux, -right) - std::fma(vx, uy, -left));
}

/// The face's corners and the cuts' ends as points of the plane, each once, with the straight lines between them.
class Arrangement {
 public:
  explicit Arrangement(const FacePolygon& face) : face_(face), basis_(face.plane) {}

  std::uint32_t point(const Vec3& position) {
    const std::uint32_t key = table_.key(position);
    if (key == positions_.size()) {
      positions_.push_back(position);
      flat_.push_back(basis_.to_2d(position));
    }
    return key;
  }

  /// The corners are keyed in the order of their loop, so that the pieces start from the face's own first corner: a
  /// bent piece's triangles, and so its volume, depend on the corner they start from.
  void add_loop(const std::vector<Vec3>& loop) {
    std::vector<std::uint32_t> corners(loop.size());
    for (std::size_t i = 0; i < loop.size(); ++i) corners[i] = point(loop[i]);
    for (std::size_t i = 0; i < loop.size(); ++i) add_line(corners[i], corners[(i + 1) % loop.size()]);
    loops_.push_back(std::move(corners));
  }

  /// The cuts' ends are keyed in an order of their own, so that which of two ends a hair apart stands for both, and
  /// every choice that follows from the keys, is the same in whatever order and direction the cuts come.
  void add_cuts(std::span<const Segment> cuts) {
    std::vector<Vec3> ends;
    for (const Segment& cut : cuts) ends.insert(ends.end(), {cut.a, cut.b});
    std::ranges::sort(ends, {}, [](const Vec3& end) { return std::tuple{end.x, end.y, end.z}; });
    for (const Vec3& end : ends) point(end);
    for (const Segment& cut : cuts) add_line(point(cut.a), point(cut.b));
  }

  std::optional<std::vector<FacePolygon>> pieces() {
    // Each line once, from its lesser key to its greater: every stop and crossing on it is then worked out the same
    // way, whichever way and in whatever order it was given.
    for (Line& line : lines_) {
      if (line.to < line.from) std::swap(line.from, line.to);
    }
    std::ranges::sort(lines_, {}, &Arrangement::ends_of);
    const auto [first, last] = std::ranges::unique(lines_, {}, &Arrangement::ends_of);
    lines_.erase(first, last);
    split_lines();
    link_edges();
    if (has_loose_end_near_boundary()) return std::nullopt;
    return trace_pieces();
  }

 private:
  struct Line {
    std::uint32_t from;
    std::uint32_t to;
  };

  void add_line(std::uint32_t from, std::uint32_t to) {
    if (from != to) lines_.push_back({from, to});
  }

  static std::pair<std::uint32_t, std::uint32_t> ends_of(const Line& line) { return {line.from, line.to}; }

  /// A point within the tolerance of a line, near the line's end `end`, at `t` along it.
  struct BesideEnd {
    std::uint32_t line;
    double t;
    std::uint32_t point;
    std::uint32_t end;
  };

  /// The foot of `p` on the line where it falls strictly between the ends. That is asked from both ends, so that a foot
  /// that falls on one end to the last bit as seen from it, but inside as seen from the other, is the same stop.
  std::optional<SegmentPoint> foot_between_ends(std::uint32_t p, const Line& line) const {
    const SegmentPoint foot = closest_point_on_segment(positions_[p], positions_[line.from], positions_[line.to]);
    if (foot.t > 0 && foot.t < 1) return foot;
    const SegmentPoint back = closest_point_on_segment(positions_[p], positions_[line.to], positions_[line.from]);
    if (!(back.t > 0 && back.t < 1)) return std::nullopt;
    return SegmentPoint{back.point, std::clamp(1 - back.t, std::nextafter(0.0, 1.0), std::nextafter(1.0, 0.0))};
  }

  Aabb box_of(const Line& line) const { return aabb_of(positions_[line.from], positions_[line.to]); }

  /// Each line is parted at the points that lie on it and where it crosses another line.
  void split_lines() {
    std::vector<Aabb> boxes;
    for (const Line& line : lines_) boxes.push_back(box_of(line).grown(kTolerance));
    const BoxTree tree(boxes);
    stops_.assign(lines_.size(), {});
    auto& stops = stops_;
    // A point within the tolerance of a line is a stop on it. But where two cuts run side by side less than the
    // tolerance apart and a short line links an end of each, each end lies beside the other's and would be a stop on
    // the other cut: the two would then cross. Such a stop is made only where the other end is none on this cut.
    std::set<std::pair<std::uint32_t, std::uint32_t>> linked;
    for (const Line& line : lines_) linked.insert(std::minmax(line.from, line.to));
    std::vector<BesideEnd> beside_ends;
    std::set<std::pair<std::uint32_t, std::uint32_t>> beside;
    std::vector<BesideEnd> near_ends;
    const std::size_t given = positions_.size();
    for (std::uint32_t p = 0; p < given; ++p) {
      tree.visit_overlapping({positions_[p], positions_[p]}, [&](std::uint32_t n) {
        const Line& line = lines_[n];
        if (p == line.from || p == line.to) return;
        const std::optional<SegmentPoint> between = foot_between_ends(p, line);
        if (!between || distance(between->point, positions_[p]) > kTolerance) return;
        const SegmentPoint& foot = *between;
        const std::uint32_t end = foot.t < 0.5 ? line.from : line.to;
        if (linked.contains(std::minmax(p, end)) && distance(positions_[p], positions_[end]) <= kTolerance) {
          beside_ends.push_back({n, foot.t, p, end});
          beside.insert({p, end});
        } else if (lies_beside_end(p, foot, end)) {
          near_ends.push_back({n, foot.t, p, end});
        } else {
          stops[n].emplace_back(foot.t, p);
        }
      });
    }
    // A point apart from a line's end that lies beside that end rather than along the line is no stop on it where
    // both part another line and no line links the two: the two lines meet at that end at an angle, and the point lies
    // on the other. As a stop on this one too, it would fold the two together between it and the end.
    const std::set<std::pair<std::uint32_t, std::uint32_t>> on_another = both_parting_another_line(near_ends);
    for (const BesideEnd& stop : near_ends) {
      if (!on_another.contains({stop.point, stop.end}) || linked.contains(std::minmax(stop.point, stop.end)))
        stops[stop.line].emplace_back(stop.t, stop.point);
    }
    for (const BesideEnd& stop : beside_ends) {
      if (!beside.contains({stop.end, stop.point})) stops[stop.line].emplace_back(stop.t, stop.point);
    }
    for (std::uint32_t n = 0; n < lines_.size(); ++n) {
      tree.visit_overlapping(box_of(lines_[n]), [&](std::uint32_t m) {
        if (m <= n) return;
        add_crossing(n, m, stops);
      });
    }
    for (std::uint32_t n = 0; n < lines_.size(); ++n) {
      auto& along = stops[n];
      std::ranges::sort(along);
      std::uint32_t from = lines_[n].from;
      for (const auto& [t, p] : along) {
        add_edge(from, p);
        from = p;
      }
      add_edge(from, lines_[n].to);
    }
  }

  /// Whether `p`, whose foot on a line falls within the tolerance of the line's end `end`, lies apart from that end in
  /// space and in the face's plane, and farther off the line than its foot lies from the end.
  bool lies_beside_end(std::uint32_t p, const SegmentPoint& foot, std::uint32_t end) const {
    const double along = distance(foot.point, positions_[end]);
    return along <= kTolerance && along < distance(foot.point, positions_[p]) &&
           distance(positions_[p], positions_[end]) > kTolerance && distance(flat_[p], flat_[end]) > kTolerance;
  }

  /// The pairs of a point and a line's end, of `near_ends`, that both part another line between its ends.
  std::set<std::pair<std::uint32_t, std::uint32_t>> both_parting_another_line(
      std::span<const BesideEnd> near_ends) const {
    std::set<std::pair<std::uint32_t, std::uint32_t>> found;
    if (near_ends.empty()) return found;
    std::vector<std::vector<std::uint32_t>> on_line(lines_.size());
    for (std::uint32_t n = 0; n < lines_.size(); ++n) {
      for (const auto& [t, p] : stops_[n]) on_line[n].push_back(p);
    }
    for (const BesideEnd& stop : near_ends) on_line[stop.line].push_back(stop.point);
    for (const BesideEnd& stop : near_ends) {
      for (std::uint32_t m = 0; m < lines_.size(); ++m) {
        const std::vector<std::uint32_t>& points = on_line[m];
        if (m != stop.line && std::ranges::find(points, stop.point) != points.end() &&
            std::ranges::find(points, stop.end) != points.end()) {
          found.insert({stop.point, stop.end});
        }
      }
    }
    return found;
  }

  /// Where two lines cross, each passing clear of the other's ends, a point is made.
  void add_crossing(std::uint32_t n, std::uint32_t m,
                    std::vector<std::vector<std::pair<double, std::uint32_t>>>& stops) {
    const auto [a, b] = lines_[n];
    const auto [c, d] = lines_[m];
    if (a == c || a == d || b == c || b == d) return;
    // Whether they cross is told by exact signs, the same whichever line asks; the turns say where, to a few ulps.
    const auto apart = [](Vec2 from, Vec2 to, Vec2 p, Vec2 q) {
      return orient2d_sign(from, to, p) * orient2d_sign(from, to, q) < 0;
    };
    if (!apart(flat_[a], flat_[b], flat_[c], flat_[d]) || !apart(flat_[c], flat_[d], flat_[a], flat_[b])) return;
    // A point within the tolerance of the other line lies on it already.
    for (const auto& [p, from, to] : {std::tuple{a, c, d}, {b, c, d}, {c, a, b}, {d, a, b}}) {
      if (point_segment_distance(positions_[p], positions_[from], positions_[to]) <= kTolerance) return;
    }
    const double c_side = turn(flat_[a], flat_[b], flat_[c]);
    const double d_side = turn(flat_[a], flat_[b], flat_[d]);
    const double a_side = turn(flat_[c], flat_[d], flat_[a]);
    const double b_side = turn(flat_[c], flat_[d], flat_[b]);
    const double s = c_side / (c_side - d_side);
    const double t = a_side / (a_side - b_side);
    // Both lines pass the same point of the plane, each at a height of its own: the point is taken on the one nearer
    // the plane there, so that the pieces bend the least.
    const Vec3 on_m = lerp(positions_[c], positions_[d], s);
    const Vec3 on_n = lerp(positions_[a], positions_[b], t);
    const Plane& plane = face_.plane;
    const Vec3 at = std::abs(plane.signed_distance(on_n)) < std::abs(plane.signed_distance(on_m)) ? on_n : on_m;
    if (!is_finite(at)) return;
    const std::uint32_t p = point(at);
    stops[n].emplace_back(t, p);
    stops[m].emplace_back(s, p);
  }

  void add_edge(std::uint32_t from, std::uint32_t to) {
    if (from == to) return;
    edges_.insert(std::minmax(from, to));
  }

  /// Whether a cut ends loose within a hair of the boundary, as seen in the face's plane: lying a hair off that plane,
  /// it missed the side it should meet, and the face is better drawn with the cut pressed into it.
  bool has_loose_end_near_boundary() const {
    for (std::uint32_t p = 0; p < around_.size(); ++p) {
      if (around_[p].size() != 1) continue;
      bool near = false;
      for_each_side(face_, [&](const Vec3& from, const Vec3& to) {
        near = near || point_segment_distance(face_.plane.project(positions_[p]), from, to) <= kLooseTolerance;
      });
      if (near) return true;
    }
    return false;
  }

  /// Around each point, the edges that leave it, counter-clockwise.
  void link_edges() {
    around_.assign(positions_.size(), {});
    for (const auto& [p, q] : edges_) {
      around_[p].push_back(q);
      around_[q].push_back(p);
    }
    for (std::uint32_t p = 0; p < around_.size(); ++p) {
      const Vec2 at = flat_[p];
      std::ranges::sort(around_[p], {},
                        [&](std::uint32_t q) { return std::atan2(flat_[q].y - at.y, flat_[q].x - at.x); });
    }
  }

  /// The point after `to` on the way from `from` that keeps the region on its left.
  std::uint32_t next_after(std::uint32_t from, std::uint32_t to) const {
    const std::vector<std::uint32_t>& leaving = around_[to];
    const std::size_t back = std::size_t(std::ranges::find(leaving, from) - leaving.begin());
    return leaving[(back + leaving.size() - 1) % leaving.size()];
  }

  std::vector<Vec2> flat(const IndexLoop& loop) const {
    std::vector<Vec2> points;
    for (const std::uint32_t p : loop) points.push_back(flat_[p]);
    return points;
  }

  double flat_area(const IndexLoop& loop) const { return polygon_area_2d(flat(loop)); }

  std::vector<Vec3> positions(const IndexLoop& loop) const {
    std::vector<Vec3> all;
    for (const std::uint32_t p : loop) all.push_back(positions_[p]);
    return all;
  }

  std::optional<std::vector<FacePolygon>> trace_pieces() {
    std::set<std::pair<std::uint32_t, std::uint32_t>> walked;
    std::vector<IndexLoop> regions;
    std::vector<IndexLoop> outlines;
    for (std::uint32_t p = 0; p < around_.size(); ++p) {
      for (const std::uint32_t q : around_[p]) {
        if (walked.contains({p, q})) continue;
        IndexLoop loop;
        for (std::uint32_t from = p, to = q; walked.insert({from, to}).second;) {
          loop.push_back(from);
          from = std::exchange(to, next_after(from, to));
        }
        for (IndexLoop& part : split_index_loop(std::move(loop))) {
          (flat_area(part) > 0 ? regions : outlines).push_back(std::move(part));
        }
      }
    }
    // Each outline that walks round a piece of the drawing from outside is a hole of the least region around it.
    std::vector<std::vector<IndexLoop>> holes(regions.size());
    for (IndexLoop& outline : outlines) {
      std::optional<std::size_t> within;
      double least = kInfinity;
      for (std::size_t r = 0; r < regions.size(); ++r) {
        const double area = flat_area(regions[r]);
        if (area >= least || area <= -flat_area(outline)) continue;
        const std::vector<Vec2> region = flat(regions[r]);
        // A corner that the outline shares with the region tells nothing.
        const auto is_inside = [&](std::uint32_t p) {
          return std::ranges::find(regions[r], p) == regions[r].end() && ring_contains(region, flat_[p]);
        };
        if (std::ranges::any_of(outline, is_inside)) {
          within = r;
          least = area;
        }
      }
      if (within) holes[*within].push_back(std::move(outline));
    }
    std::vector<FacePolygon> pieces;
    double covered = 0;
    for (std::size_t r = 0; r < regions.size(); ++r) {
      FacePolygon piece{.attrs = face_.attrs, .outer = positions(regions[r]), .plane = face_.plane};
      for (const IndexLoop& hole : holes[r]) piece.inner.push_back(positions(hole));
      const auto sample = face_sample_point(piece);
      if (!sample || face_.locate(sample->point, sample->tolerance()) == PointInPolygon::Outside) continue;
      // Measured in the plane, where the pieces tile the face exactly: in space, the cut ends that lie a hair off the
      // plane would make them seem to cover more.
      covered += flat_area(regions[r]);
      for (const IndexLoop& hole : holes[r]) covered += flat_area(hole);
      pieces.push_back(std::move(piece));
    }
    // The pieces cover the face as its corners outline it, or as its sides run through the points that part them from
    // within: there a cut's end a hair inside a side bends the side, as the faces that meet there do. A point beyond
    // the side, or the end of a cut that runs along it, bends nothing: the face is better drawn with the cut pressed
    // into it.
    const double slack = polygon_perimeter(face_) * kCoverSlack;
    const auto covers = [&](double whole) { return std::abs(covered - whole) <= whole * 1e-9 + slack; };
    if (pieces.empty() || !(covers(flat_face_area()) || covers(flat_area_through_stops()))) return std::nullopt;
    return pieces;
  }

  /// Whether a piece may have `p` for a corner and still have one volume.
  bool bends_nothing(std::uint32_t p) const {
    return std::abs(face_.plane.signed_distance(positions_[p])) <= kMostFaceBend;
  }

  /// Whether `p` ends a cut that runs along the side from `from` to `to`: one whose other end lies within the
  /// tolerance of the side.
  bool ends_cut_along(std::uint32_t p, std::uint32_t from, std::uint32_t to) const {
    return std::ranges::any_of(lines_, [&](const Line& line) {
      if (line.from != p && line.to != p) return false;
      const std::uint32_t other = line.from == p ? line.to : line.from;
      return other == from || other == to ||
             point_segment_distance(positions_[other], positions_[from], positions_[to]) <= kTolerance;
    });
  }

  /// The face's area in its plane with each side running through the points that part it from within, less the ends
  /// of cuts along it.
  double flat_area_through_stops() const {
    double area = 0;
    for (std::size_t l = 0; l < loops_.size(); ++l) {
      const std::vector<std::uint32_t>& corners = loops_[l];
      std::vector<Vec2> points;
      for (const std::uint32_t p : corners) points.push_back(flat_[p]);
      // Around the outline the face lies on the left of each side when it runs counter-clockwise, around a hole when
      // it runs clockwise.
      const double inward = (l == 0) == (polygon_area_2d(points) > 0) ? 1 : -1;
      points.clear();
      for (std::size_t i = 0; i < corners.size(); ++i) {
        const std::uint32_t from = corners[i];
        const std::uint32_t to = corners[(i + 1) % corners.size()];
        points.push_back(flat_[from]);
        if (from == to) continue;
        const auto line = std::ranges::lower_bound(lines_, std::pair{std::min(from, to), std::max(from, to)}, {},
                                                   &Arrangement::ends_of);
        std::vector<std::pair<double, std::uint32_t>> along = stops_[std::size_t(line - lines_.begin())];
        if (from > to) std::ranges::reverse(along);
        // A point on the side that rounding puts a hair beyond it is on it still: where a point before it bends the
        // side inwards, the side runs on through it, as the pieces do.
        const double beyond = -kCoverSlack * length(flat_[to] - flat_[from]);
        for (const auto& [t, p] : along) {
          if (turn(flat_[from], flat_[to], flat_[p]) * inward >= beyond && bends_nothing(p) &&
              !ends_cut_along(p, from, to)) {
            points.push_back(flat_[p]);
          }
        }
      }
      area += (l == 0 ? 1 : -1) * std::abs(polygon_area_2d(points));
    }
    return area;
  }

  double flat_face_area() const {
    double area = 0;
    bool outer = true;
    for_each_loop(face_, [&](const std::vector<Vec3>& loop) {
      std::vector<Vec2> points;
      for (const Vec3& point : loop) points.push_back(basis_.to_2d(point));
      area += (outer ? 1 : -1) * std::abs(polygon_area_2d(points));
      outer = false;
    });
    return area;
  }

  const FacePolygon& face_;
  PlaneBasis basis_;
  PointTable table_;
  std::vector<Vec3> positions_;
  std::vector<Vec2> flat_;
  std::vector<Line> lines_;
  /// The points that part each line, in order along it.
  std::vector<std::vector<std::pair<double, std::uint32_t>>> stops_;
  /// The keys of the face's corners, loop by loop.
  std::vector<std::vector<std::uint32_t>> loops_;
  std::set<std::pair<std::uint32_t, std::uint32_t>> edges_;
  std::vector<std::vector<std::uint32_t>> around_;
};

}  // namespace

std::optional<std::vector<FacePolygon>> arrange_face(const FacePolygon& face, std::span<const Segment> cuts) {
  Arrangement arrangement(face);
  for_each_loop(face, [&](const std::vector<Vec3>& loop) { arrangement.add_loop(loop); });
  arrangement.add_cuts(cuts);
  return arrangement.pieces();
}

}  // namespace qm
