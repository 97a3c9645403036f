#include "geom/outline_boolean.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ranges>
#include <string_view>

#include <clipper.hpp>
#include <dlfcn.h>

#include "base/check.h"
#include "geom/integer_grid.h"
#include "geom/polygon.h"

namespace qm {
namespace {

namespace clipper = ClipperLib;

/// Whose passes over the rings of a result this thread's booleans make: the library's own, which `outline_boolean`
/// never asks for, or the same passes made here, below: parting a ring where it meets itself, and finding which ring
/// lies in which after a ring was parted. The library's is first so that it lies in the initialised thread data: a
/// program whose thread-local data are all zeros at the start can be linked by ld 2.40 with the first page that it
/// protects after relocation left unmapped, and then fails to load.
enum class RingPasses : std::uint8_t { Library = 1, Own };
thread_local RingPasses ring_passes = RingPasses::Library;

/// Set by the pass made here that parts a boolean's rings, which every strictly simple boolean ends with, so that a
/// library built to call its own passes past this program's shows.
thread_local bool own_pass_reached = false;

/// Makes this thread's booleans take the passes made here while it lives.
class OwnRingPasses {
 public:
  OwnRingPasses() { ring_passes = RingPasses::Own; }
  ~OwnRingPasses() { ring_passes = RingPasses::Library; }
  OwnRingPasses(const OwnRingPasses&) = delete;
  OwnRingPasses& operator=(const OwnRingPasses&) = delete;
};

/// Up to this size, Clipper computes in 64 bits.
constexpr int kGridBits = 29;
constexpr double kMinOffset = 1e-9;
/// A corner narrower than this, in radians, is cut off rather than drawn out to a point.
constexpr double kSharpestMiter = 0.5;
/// The angle that each segment of a round corner spans, in radians.
constexpr double kRoundStep = 0.25;

bool shapes_finite(std::span<const Shape> shapes) {
  return std::ranges::all_of(shapes | std::views::join, [](const Ring& ring) { return all_finite(ring); });
}

std::vector<Shape> copy_of(std::span<const Shape> shapes) { return {shapes.begin(), shapes.end()}; }

clipper::Path to_path(std::span<const Vec2> points, const IntegerGrid& grid) {
  clipper::Path path;
  path.reserve(points.size());
  for (const Vec2 point : points) {
    const auto [x, y] = grid.snap(point);
    path.emplace_back(x, y);
  }
  return path;
}

Ring to_ring(const clipper::Path& path, const IntegerGrid& grid) {
  Ring ring;
  ring.reserve(path.size());
  for (const clipper::IntPoint& point : path) ring.push_back(grid.position({point.X, point.Y}));
  return ring;
}

/// Clipper nests islands within holes; here each is a shape of its own.
std::vector<Shape> to_shapes(const clipper::PolyTree& tree, const IntegerGrid& grid) {
  std::vector<Shape> shapes;
  for (const clipper::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext()) {
    if (node->IsHole()) continue;
    Shape& shape = shapes.emplace_back(1, to_ring(node->Contour, grid));
    for (const clipper::PolyNode* hole : node->Childs) shape.push_back(to_ring(hole->Contour, grid));
  }
  return shapes;
}

clipper::ClipType clip_type(OutlineRule rule) {
  switch (rule) {
    case OutlineRule::Intersection: return clipper::ctIntersection;
    case OutlineRule::Union: return clipper::ctUnion;
    case OutlineRule::Difference: return clipper::ctDifference;
  }
  QM_UNREACHABLE();
}

std::vector<Shape> overlay(std::span<const Shape> subject, std::span<const Shape> clip, OutlineRule rule) {
  Aabb2 bounds = outline_bounds(subject).value_or(Aabb2{});
  if (const auto more = outline_bounds(clip)) {
    bounds.add(more->min);
    bounds.add(more->max);
  }
  const auto grid = IntegerGrid::covering(bounds, kGridBits);
  if (!grid) return {};

  std::vector<clipper::Path> subject_paths, clip_paths;
  for (const Ring& ring : subject | std::views::join) subject_paths.push_back(to_path(ring, *grid));
  for (const Ring& ring : clip | std::views::join) clip_paths.push_back(to_path(ring, *grid));
  // Rings become faces, so none may touch itself.
  clipper::Clipper engine(clipper::ioStrictlySimple);
  engine.AddPaths(subject_paths, clipper::ptSubject, true);
  engine.AddPaths(clip_paths, clipper::ptClip, true);
  clipper::PolyTree tree;
  {
    const OwnRingPasses own;
    engine.Execute(clip_type(rule), tree, clipper::pftNonZero);
  }
  return to_shapes(tree, *grid);
}

/// Moves the lines that `add_paths` gives it sideways by `distance`.
template <class AddPaths>
std::vector<Shape> offset_paths(const Aabb2& bounds, double distance, AddPaths add_paths) {
  const double longest_miter = 1 / std::sin(kSharpestMiter / 2);
  const auto grid = IntegerGrid::covering(bounds.grown(longest_miter * std::abs(distance)), kGridBits);
  if (!grid) return {};
  const double steps = distance * grid->scale();
  clipper::ClipperOffset engine(longest_miter, std::abs(steps) * (1 - std::cos(kRoundStep / 2)));
  add_paths(engine, *grid);
  clipper::PolyTree tree;
  engine.Execute(tree, steps);
  return to_shapes(tree, *grid);
}

std::vector<Shape> offset(std::span<const Shape> shapes, double distance, clipper::JoinType join) {
  if (!shapes_finite(shapes) || !std::isfinite(distance)) return {};
  if (std::abs(distance) < kMinOffset) return copy_of(shapes);
  const auto bounds = outline_bounds(shapes);
  if (!bounds) return {};
  return offset_paths(*bounds, distance, [&](clipper::ClipperOffset& engine, const IntegerGrid& grid) {
    for (const Shape& shape : shapes) {
      for (const Ring& ring : shape) {
        // Clipper tells a hole by its winding, a shape by its place in the list.
        clipper::Path path = to_path(ring, grid);
        if (clipper::Orientation(path) != (&ring == &shape.front())) clipper::ReversePath(path);
        engine.AddPath(path, join, clipper::etClosedPolygon);
      }
    }
  });
}

std::vector<Shape> stroke(std::span<const Vec2> points, double width, clipper::JoinType join, clipper::EndType end) {
  if (points.size() < 2 || !all_finite(points) || !(width > 0 && width < kInfinity)) return {};
  return offset_paths(aabb_of(points), width / 2, [&](clipper::ClipperOffset& engine, const IntegerGrid& grid) {
    engine.AddPath(to_path(points, grid), join, end);
  });
}

}  // namespace

}  // namespace qm

// The library's records of a ring of a boolean's result, as its machine code lays them out; its header only names
// them. Another version may lay them out otherwise, so it must be read again before it is built with.
static_assert(std::string_view(CLIPPER_VERSION) == "6.4.2");

// A point of a ring, in a circular list:
struct ClipperLib::OutPt {
  int ring;
  IntPoint at;
  OutPt* next;
  OutPt* previous;
};

// A ring: its points, from `points`, and where it lies in the result.
struct ClipperLib::OutRec {
  int index;
  bool hole;
  bool open;
  OutRec* outside;
  PolyNode* node;
  OutPt* points;
  OutPt* lowest;
};

namespace ClipperLib {
/// The library's test of whether the first ring lies within the second.
bool Poly2ContainsPoly1(OutPt* inner, OutPt* outer);
}  // namespace ClipperLib

namespace qm {
namespace {

/// The points of a ring that it passes more than once, in a table keyed by both coordinates: the grid's coordinates
/// lie within 2^30 of zero, so both fit in one key, and no key is all ones.
class RepeatedPoints {
 public:
  /// Fills the table from the ring; false when no point comes twice.
  bool read(const ClipperLib::OutPt* first) {
    std::size_t count = 0;
    const ClipperLib::OutPt* p = first;
    do {
      ++count;
      p = p->next;
    } while (p != first);
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    keys_.assign(size, kEmpty);
    repeated_.assign(size, false);
    shift_ = 64 - std::countr_zero(size);
    bool any = false;
    p = first;
    do {
      const std::size_t slot = find(p->at);
      if (keys_[slot] == kEmpty) {
        keys_[slot] = key_of(p->at);
      } else {
        repeated_[slot] = true;
        any = true;
      }
      p = p->next;
    } while (p != first);
    return any;
  }

  bool repeated(const ClipperLib::IntPoint& at) const { return repeated_[find(at)]; }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

  static std::uint64_t key_of(const ClipperLib::IntPoint& at) {
    constexpr ClipperLib::cInt kReach = ClipperLib::cInt{1} << 31;
    QM_CHECK(std::abs(at.X) < kReach && std::abs(at.Y) < kReach);
    return static_cast<std::uint64_t>(at.X + kReach) << 32 | static_cast<std::uint64_t>(at.Y + kReach);
  }

  /// The slot that holds the point, or the empty one where it would go.
  std::size_t find(const ClipperLib::IntPoint& at) const {
    const std::uint64_t key = key_of(at);
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = (key * 0x9E3779B97F4A7C15) >> shift_;
    while (keys_[slot] != key && keys_[slot] != kEmpty) slot = (slot + 1) & mask;
    return slot;
  }

  std::vector<std::uint64_t> keys_;
  std::vector<bool> repeated_;
  int shift_ = 0;
};

/// The library's own definition of one of the passes that this file defines in its place.
template <class Pass>
Pass library_pass(const char* symbol) {
  const auto pass = reinterpret_cast<Pass>(dlsym(RTLD_NEXT, symbol));
  QM_CHECK(pass != nullptr);
  return pass;
}

/// The first ring, from this one out, that still has points: a ring joined to another keeps none and leads to it.
ClipperLib::OutRec* ring_with_points(ClipperLib::OutRec* ring) {
  while (ring != nullptr && ring->points == nullptr) ring = ring->outside;
  return ring;
}

/// What a side from `a` to `b` tells of where `p` lies, as the library's point-in-ring test reads it: −1 when `p`
/// lies on it, 1 when it crosses the row to the right of `p`, else 0.
int side_crossing(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& p) {
  if (b.Y == p.Y) {
    if (b.X == p.X) return -1;
    if (a.Y == p.Y) return (b.X > p.X) == (a.X < p.X) ? -1 : 0;
  }
  if ((a.Y < p.Y) == (b.Y < p.Y)) return 0;
  if (a.X >= p.X) {
    if (b.X > p.X) return 1;
  } else if (!(b.X > p.X)) {
    return 0;
  }
  const double d = static_cast<double>(a.X - p.X) * static_cast<double>(b.Y - p.Y) -
                   static_cast<double>(b.X - p.X) * static_cast<double>(a.Y - p.Y);
  if (d == 0) return -1;
  return (d > 0) == (b.Y > a.Y) ? 1 : 0;
}

/// A ring's sides filed by the rows they reach, so that where a point lies is read from the few sides around its
/// row: the library's point-in-ring test, whose answer only those sides change. The ring must stay as it is.
class RingRows {
 public:
  /// None where the sides would fill the rows many times over, as long teeth of a comb would.
  static std::optional<RingRows> of(const ClipperLib::OutPt* ring) {
    RingRows rows;
    const ClipperLib::OutPt* p = ring;
    do {
      rows.sides_.push_back({p->at, p->next->at});
      rows.low_ = std::min(rows.low_, p->at.Y);
      rows.high_ = std::max(rows.high_, p->at.Y);
      p = p->next;
    } while (p != ring);
    const auto count = static_cast<ClipperLib::cInt>(rows.sides_.size());
    rows.step_ = (rows.high_ - rows.low_) / count + 1;
    rows.starts_.assign(static_cast<std::size_t>(count) + 2, 0);
    std::size_t filed = 0;
    for (const Side& side : rows.sides_) {
      const std::size_t first = rows.row(side.low()), last = rows.row(side.high());
      filed += last - first + 1;
      if (filed > kMostFiledPerSide * rows.sides_.size()) return std::nullopt;
      for (std::size_t r = first; r <= last; ++r) ++rows.starts_[r + 1];
    }
    for (std::size_t r = 1; r < rows.starts_.size(); ++r) rows.starts_[r] += rows.starts_[r - 1];
    rows.filed_.resize(filed);
    std::vector<std::uint32_t> next(rows.starts_.begin(), rows.starts_.end() - 1);
    for (std::uint32_t k = 0; k < rows.sides_.size(); ++k) {
      const Side& side = rows.sides_[k];
      for (std::size_t r = rows.row(side.low()); r <= rows.row(side.high()); ++r) rows.filed_[next[r]++] = k;
    }
    return rows;
  }

  /// 0 outside the ring, 1 inside, −1 on it.
  int where(const ClipperLib::IntPoint& p) const {
    if (p.Y < low_ || p.Y > high_) return 0;
    const std::size_t r = row(p.Y);
    int inside = 0;
    for (std::uint32_t k = starts_[r]; k < starts_[r + 1]; ++k) {
      const int crossing = side_crossing(sides_[filed_[k]].a, sides_[filed_[k]].b, p);
      if (crossing < 0) return -1;
      inside ^= crossing;
    }
    return inside;
  }

  /// Whether the other ring lies within this one, as the library's test tells it: by its first point that is not on
  /// this ring, and yes when all are.
  bool holds(const ClipperLib::OutPt* other) const {
    const ClipperLib::OutPt* p = other;
    do {
      if (const int at = where(p->at); at >= 0) return at > 0;
      p = p->next;
    } while (p != other);
    return true;
  }

 private:
  struct Side {
    ClipperLib::IntPoint a, b;
    ClipperLib::cInt low() const { return std::min(a.Y, b.Y); }
    ClipperLib::cInt high() const { return std::max(a.Y, b.Y); }
  };

  static constexpr std::size_t kMostFiledPerSide = 16;

  RingRows() = default;
  std::size_t row(ClipperLib::cInt y) const { return static_cast<std::size_t>((y - low_) / step_); }

  std::vector<Side> sides_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> filed_;
  ClipperLib::cInt low_ = std::numeric_limits<ClipperLib::cInt>::max();
  ClipperLib::cInt high_ = std::numeric_limits<ClipperLib::cInt>::min();
  ClipperLib::cInt step_ = 1;
};

/// Whether rings lie within one ring, asked of it many times while it stays as it is: the first few times, or where
/// its sides cannot be filed by rows, by the library's own test; else from its sides filed by rows.
class RingHolder {
 public:
  explicit RingHolder(ClipperLib::OutRec* ring) : ring_(ring) {}

  bool holds(ClipperLib::OutPt* other) {
    if (++asked_ == kFewQuestions) rows_ = RingRows::of(ring_->points);
    return rows_ ? rows_->holds(other) : ClipperLib::Poly2ContainsPoly1(other, ring_->points);
  }

 private:
  static constexpr std::size_t kFewQuestions = 4;
  ClipperLib::OutRec* ring_;
  std::size_t asked_ = 0;
  std::optional<RingRows> rows_;
};

}  // namespace
}  // namespace qm

// After a ring was parted in two, the library asks for every ring that lay in the old one whether it lies in the new
// one, each time walking the whole of the new ring: among thousands of rings of thousands of points, as the plans'
// lawns and meadows are, that took most of a natural plan's time. These definitions take the library's places as
// the one above does: the same questions in the same order, answered by the same arithmetic from the sides of the
// asked ring's rows alone.
void ClipperLib::Clipper::FixupFirstLefts1(OutRec* old_ring, OutRec* new_ring) {
  if (qm::ring_passes == qm::RingPasses::Library) {
    using Pass = void (*)(Clipper*, OutRec*, OutRec*);
    static const auto library = qm::library_pass<Pass>("_ZN10ClipperLib7Clipper16FixupFirstLefts1EPNS_6OutRecES2_");
    library(this, old_ring, new_ring);
    return;
  }
  qm::RingHolder held(new_ring);
  for (OutRec* ring : m_PolyOuts) {
    if (ring->points != nullptr && qm::ring_with_points(ring->outside) == old_ring && held.holds(ring->points))
      ring->outside = new_ring;
  }
}

void ClipperLib::Clipper::FixupFirstLefts2(OutRec* inner, OutRec* outer) {
  if (qm::ring_passes == qm::RingPasses::Library) {
    using Pass = void (*)(Clipper*, OutRec*, OutRec*);
    static const auto library = qm::library_pass<Pass>("_ZN10ClipperLib7Clipper16FixupFirstLefts2EPNS_6OutRecES2_");
    library(this, inner, outer);
    return;
  }
  // The rings that lay where the outer one lies, or in either of the two, may now lie in either.
  OutRec* around = outer->outside;
  const auto asked = [&](OutRec* ring) {
    if (ring->points == nullptr || ring == outer || ring == inner) return false;
    const OutRec* in = qm::ring_with_points(ring->outside);
    return in == around || in == inner || in == outer;
  };
  qm::RingHolder in_inner(inner);
  qm::RingHolder in_outer(outer);
  for (OutRec* ring : m_PolyOuts) {
    if (!asked(ring)) continue;
    if (in_inner.holds(ring->points)) {
      ring->outside = inner;
    } else if (in_outer.holds(ring->points)) {
      ring->outside = outer;
    } else if (ring->outside == inner || ring->outside == outer) {
      ring->outside = around;
    }
  }
}

// The last pass of a strictly simple boolean parts each ring of the result where it passes a point twice. The
// library's compares every point of each ring with every later one, which on rings of tens of thousands of points
// costs seconds and almost always finds nothing. The library calls the pass through its table of symbols, so this
// definition takes its place in the program: it makes the same splits in the same order, with the library's own
// containment test and its fixes of which ring lies in which, but looks further only from the points that the ring
// passes more than once, since a ring's parts keep its points and no other point can find a match. For a caller
// that asks for it, as the tests that hold the two passes to each other do, it hands over to the library's own.
//
// No option of the library leaves out that pass alone. A strict boolean differs from a plain one in its sweep too:
// where two edges of the result meet at the top of a row, both rings get a point there (a square whose side a
// triangle's corner touches keeps that point), and the tops of the edges that end are kept for the horizontal edges
// that pass them. Keeping collinear points instead is no substitute either, since it also keeps those of the input,
// which a strict boolean drops.
void ClipperLib::Clipper::DoSimplePolygons() {
  if (qm::ring_passes == qm::RingPasses::Library) {
    using Pass = void (*)(Clipper*);
    static const auto library = qm::library_pass<Pass>("_ZN10ClipperLib7Clipper16DoSimplePolygonsEv");
    library(this);
    return;
  }
  qm::own_pass_reached = true;
  qm::RepeatedPoints repeated;
  // Parting a ring appends its other part, which is then looked through in turn.
  for (std::size_t i = 0; i < m_PolyOuts.size(); ++i) {
    OutRec* ring = m_PolyOuts[i];
    OutPt* p = ring->points;
    if (p == nullptr || ring->open || !repeated.read(p)) continue;
    do {
      if (!repeated.repeated(p->at)) {
        p = p->next;
        continue;
      }
      for (OutPt* q = p->next; q != ring->points; q = q->next) {
        if (q->at != p->at || q->next == p || q->previous == p) continue;
        // The ring from p to the point before q stays; the one from q to the point before p is new.
        OutPt* before_p = p->previous;
        OutPt* before_q = q->previous;
        p->previous = before_q;
        before_q->next = p;
        q->previous = before_p;
        before_p->next = q;
        ring->points = p;
        OutRec* part = CreateOutRec();
        part->points = q;
        OutPt* r = q;
        do {
          r->ring = part->index;
          r = r->previous;
        } while (r != q);
        if (Poly2ContainsPoly1(part->points, ring->points)) {
          part->hole = !ring->hole;
          part->outside = ring;
          if (m_UsingPolyTree) FixupFirstLefts2(part, ring);
        } else if (Poly2ContainsPoly1(ring->points, part->points)) {
          part->hole = ring->hole;
          ring->hole = !part->hole;
          part->outside = ring->outside;
          ring->outside = part;
          if (m_UsingPolyTree) FixupFirstLefts2(ring, part);
        } else {
          part->hole = ring->hole;
          part->outside = ring->outside;
          if (m_UsingPolyTree) FixupFirstLefts1(ring, part);
        }
        q = p;
      }
      p = p->next;
    } while (p != ring->points);
  }
}

namespace qm {

std::vector<Shape> outline_boolean(std::span<const Shape> subject, std::span<const Shape> clip, OutlineRule rule) {
  if (!shapes_finite(subject) || !shapes_finite(clip)) return {};
  if (clip.empty() && rule != OutlineRule::Intersection) return copy_of(subject);
  if (subject.empty() && rule == OutlineRule::Union) return copy_of(clip);
  return overlay(subject, clip, rule);
}

bool outline_passes_are_own() {
  own_pass_reached = false;
  const std::vector<Shape> square(1, Shape{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
  const std::vector<Shape> other(1, Shape{{{1, 1}, {3, 1}, {3, 3}, {1, 3}}});
  const bool combined = !outline_boolean(square, other, OutlineRule::Union).empty();
  return combined && own_pass_reached;
}

std::vector<Shape> outline_union(std::span<const std::vector<Shape>> lists) {
  std::vector<Shape> all;
  for (const auto& shapes : lists) all.insert(all.end(), shapes.begin(), shapes.end());
  if (!shapes_finite(all)) return {};
  return overlay(all, {}, OutlineRule::Union);
}

std::vector<Shape> outline_offset(std::span<const Shape> shapes, double distance) {
  return offset(shapes, distance, clipper::jtMiter);
}

std::vector<Shape> outline_offset_round(std::span<const Shape> shapes, double distance) {
  return offset(shapes, distance, clipper::jtRound);
}

/// A corner of a shape's ring and how far `outline_offset` may carry the points that it makes there, for each unit
/// of the distance: the miter of the corner, or the longest allowed.
struct CornerReach {
  Vec2 corner;
  double reach = 1;
};

/// The corners of all rings; none when a side is too short to have a direction, so that a corner might turn any way.
std::optional<std::vector<CornerReach>> corner_reaches(const Shape& shape) {
  const double longest_miter = 1 / std::sin(kSharpestMiter / 2);
  std::vector<CornerReach> corners;
  for (const Ring& ring : shape) {
    std::vector<std::pair<Vec2, Vec2>> sides;  // Start and direction.
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 side = ring[(i + 1) % ring.size()] - ring[i];
      if (side == Vec2{}) continue;
      const auto direction = vec2_normalize_checked(side);
      if (!direction) return std::nullopt;
      sides.emplace_back(ring[i], *direction);
    }
    for (std::size_t i = 0; i < sides.size(); ++i) {
      const auto& [corner, out] = sides[(i + 1) % sides.size()];
      const double r = 1 + dot(sides[i].second, out);
      corners.push_back({corner, r * longest_miter * longest_miter > 2 ? std::sqrt(2 / r) : longest_miter});
    }
  }
  return corners;
}

bool outline_survives_shrinking(const Shape& shape, double distance) {
  const std::vector<Shape> whole{shape};
  const auto bounds = outline_bounds(whole);
  const auto corners = corner_reaches(shape);
  if (bounds && corners && shapes_finite(whole) && distance > kMinOffset && distance < kInfinity) {
    // Shrinking moves each side by `distance` and makes the points of each corner within its reach of the corner, so
    // a point inside the shape beyond both from every side and corner winds around the shrunk rings as it does
    // around the shape's, and stays. A few such points are looked for just inside the outer ring, spread along it.
    const double rounding = 1e-6 * qm::distance(bounds->min, bounds->max);
    const auto stays = [&](Vec2 point) {
      if (!outline_contains(whole, point) || !(outline_distance(whole, point) > 1.01 * distance + rounding))
        return false;
      return std::ranges::all_of(*corners, [&](const CornerReach& c) {
        return qm::distance(point, c.corner) > 1.01 * c.reach * distance + rounding;
      });
    };
    const Ring& outer = shape.front();
    const double turn = polygon_area_2d(outer) > 0 ? 1 : -1;
    constexpr std::size_t kTries = 64;
    const std::size_t step = std::max<std::size_t>(1, outer.size() / kTries);
    for (std::size_t i = 0; i < outer.size(); i += step) {
      const Vec2 a = outer[i], b = outer[(i + 1) % outer.size()];
      const auto along = vec2_normalize_checked(b - a);
      if (!along) continue;
      const Vec2 inward{-along->y * turn, along->x * turn};
      for (const double depth : {1.05, 1.3, 1.6, 2.0, 3.0, 5.0})
        if (stays((a + b) / 2 + inward * (depth * distance))) return true;
    }
  }
  return !outline_offset(whole, -distance).empty();
}

std::vector<Shape> outline_round_corners(std::span<const Shape> shapes, double radius) {
  std::vector<Shape> rounded = copy_of(shapes);
  for (const double distance : {radius, -radius, -radius, radius}) rounded = outline_offset_round(rounded, distance);
  return rounded;
}

std::vector<Shape> stroke_polyline(std::span<const Vec2> points, double width) {
  return stroke(points, width, clipper::jtMiter, clipper::etOpenButt);
}

std::vector<Shape> stroke_polyline_round(std::span<const Vec2> points, double width) {
  return stroke(points, width, clipper::jtRound, clipper::etOpenRound);
}

}  // namespace qm
