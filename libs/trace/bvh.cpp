#include "trace/bvh.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "base/parallel.h"
#include "base/touch_pages.h"

namespace qm {
namespace {

using namespace trace;
using bvh_detail::Float4;
using bvh_detail::Int4;

constexpr float kInf = std::numeric_limits<float>::infinity();

/// Runs at least this long are binned by several threads, as their halves are built side by side; one thread builds a
/// shorter run's whole subtree.
constexpr std::size_t kParallelRun = kBvhParallelRun;

/// Runs at least this long are partitioned by several threads, into the spare list. A shorter run is partitioned in
/// place, where it stays in the cache: moved into the spare list and back at every level, it would cost every thread
/// more in cache misses than it takes off the longest chain of the build.
constexpr std::size_t kParallelPartition = 131'072;

/// The length of the pieces that the passes over long lists hand out: short enough that eight threads share them
/// evenly, as they must at the top of the tree, where every thread waits for the first splits.
constexpr std::size_t kPiece = 8'192;

/// The shortest piece of a run's passes. A run hands out at least eight pieces where it can, so that threads which
/// have run out of work help to bin the runs of middling length too, which lie on the longest chain of the build.
constexpr std::size_t kShortestPiece = 2'048;

std::size_t piece_length(std::size_t n) { return std::clamp(n / 8, kShortestPiece, kPiece); }

/// Lists of at least this many nodes are walked and moved by several threads.
constexpr std::size_t kParallelNodes = 65'536;

/// Runs up to this long find their split by testing the planes between their own primitives, which gives what the
/// bins give without filling and sweeping all of them.
constexpr std::size_t kSmallRun = 8;

/// Folded to a constant wherever `f` is one, so that an empty box is written at once: made at run time, each bin's box
/// was first cleared to zero and then set.
constexpr Float4 splat(float f) { return Float4{f, f, f, f}; }
using bvh_detail::lane_max;
using bvh_detail::lane_min;

/// A triangle's box as the build sorts it. The fourth lane of `min` carries the triangle's index in the input, that
/// of `max` is 0; `lower` clears the index away before any arithmetic.
struct BuildPrimitive {
  Float4 min, max;

  std::uint32_t index() const { return std::bit_cast<std::uint32_t>(min[3]); }
  Float4 lower() const { return std::bit_cast<Float4>(std::bit_cast<Int4>(min) & Int4{-1, -1, -1, 0}); }
  Float4 centroid() const { return (lower() + max) * 0.5f; }
};

struct Box {
  Float4 min = splat(kInf), max = splat(-kInf);

  void grow(Float4 lo, Float4 hi) {
    min = lane_min(min, lo);
    max = lane_max(max, hi);
  }
  void grow(const Box& box) { grow(box.min, box.max); }

  float area() const {
    if (!(min[0] <= max[0] && min[1] <= max[1] && min[2] <= max[2])) return 0;
    const Float4 d = max - min;
    return 2 * (d[0] * d[1] + d[1] * d[2] + d[2] * d[0]);
  }
};

struct Bounds {
  Box nodes, centroids;
  void grow(const BuildPrimitive& p) {
    const Float4 lo = p.lower(), c = (lo + p.max) * 0.5f;
    nodes.grow(lo, p.max);
    centroids.grow(c, c);
  }
  void grow(const Bounds& other) {
    nodes.grow(other.nodes);
    centroids.grow(other.centroids);
  }
};

/// Calls `pass` on fixed pieces of `run` (side by side when the run is long) and merges their results in piece order,
/// so that the result does not depend on the threads.
template <class T, class Pass, class Merge>
[[gnu::always_inline]] inline T over_pieces(std::span<const BuildPrimitive> run, Pass&& pass, Merge&& merge) {
  if (run.size() < kParallelRun) return pass(run);
  const std::size_t length = piece_length(run.size()), pieces = (run.size() + length - 1) / length;
  std::vector<T> results(pieces);
  parallel_for(pieces, [&](std::size_t piece) {
    const std::size_t begin = piece * length;
    results[piece] = pass(run.subspan(begin, std::min(length, run.size() - begin)));
  });
  T total = results[0];
  for (std::size_t piece = 1; piece < pieces; ++piece) merge(total, results[piece]);
  return total;
}

Bounds bounds_of(std::span<const BuildPrimitive> run) {
  return over_pieces<Bounds>(
      run,
      [](std::span<const BuildPrimitive> piece) {
        Bounds bounds;
        for (const BuildPrimitive& p : piece) bounds.grow(p);
        return bounds;
      },
      [](Bounds& total, const Bounds& more) { total.grow(more); });
}

/// How centroids fall into bins along the axes: bin = trunc(bins × (centroid − low) / extent), held to the bins.
struct Binning {
  Float4 low, extent;
  std::array<bool, 3> binned{};  ///< Axes whose centroids spread over a finite, non-zero extent.

  explicit Binning(const Box& centroids) : low(centroids.min), extent(centroids.max - centroids.min) {
    for (int axis = 0; axis < 3; ++axis) binned[axis] = std::isfinite(extent[axis]) && extent[axis] > 0;
  }
  bool any() const { return binned[0] || binned[1] || binned[2]; }

  /// The bins of a centroid on all three axes; on an axis that is not binned the lane means nothing.
  Int4 bins_of(Float4 centroid) const {
    Float4 place = static_cast<float>(kBvhBins) * (centroid - low) / extent;
    place = place > 0 ? place : splat(0);  // not-a-number goes to bin 0 too
    place = place >= static_cast<float>(kBvhBins - 1) ? splat(kBvhBins - 1) : place;
    return __builtin_convertvector(place, Int4);
  }

  /// The place at which the bins past `plane` start, in the lane of `axis`; in the others not a number, which no place
  /// is at least.
  Float4 limit(int axis, int plane) const {
    Float4 limit = splat(std::numeric_limits<float>::quiet_NaN());
    limit[axis] = static_cast<float>(plane + 1);
    return limit;
  }
  /// Whether a centroid falls into a bin up to the plane of `limit`, as `bins_of` bins it, without working out the bin:
  /// the bin is at most the plane exactly when the place is not at least the limit, which holds for a place that is not
  /// a number too and fails for one beyond the last bin.
  bool below(Float4 centroid, Float4 limit) const {
    const Float4 place = static_cast<float>(kBvhBins) * (centroid - low) / extent;
    return bvh_detail::lane_bits(place >= limit) == 0;
  }
};

struct Bins {
  std::array<std::array<Box, kBvhBins>, 3> boxes;
  std::array<std::array<std::uint32_t, kBvhBins>, 3> counts{};
};

/// Per axis, the bin of each primitive of a run.
using BinLists = std::array<std::span<std::uint8_t>, 3>;

/// Fills the bins of `run`, and writes each primitive's bins to `record` when `kRecord`.
template <bool kRecord>
[[gnu::always_inline]] inline Bins bin(std::span<const BuildPrimitive> run, const Binning& binning,
                                       const BinLists& record) {
  return over_pieces<Bins>(
      run,
      [&](std::span<const BuildPrimitive> piece) {
        Bins bins;
        const std::size_t first = static_cast<std::size_t>(piece.data() - run.data());
        for (std::size_t i = 0; i < piece.size(); ++i) {
          const BuildPrimitive& p = piece[i];
          const Float4 lo = p.lower();
          const Int4 b = binning.bins_of((lo + p.max) * 0.5f);
          // An axis that is not binned still has a bin in range for every centroid, and the sweep passes its bins
          // over, so the three are filled alike.
          for (int axis = 0; axis < 3; ++axis) {
            bins.boxes[axis][b[axis]].grow(lo, p.max);
            ++bins.counts[axis][b[axis]];
            if constexpr (kRecord) record[axis][first + i] = static_cast<std::uint8_t>(b[axis]);
          }
        }
        return bins;
      },
      [](Bins& total, const Bins& more) {
        for (int axis = 0; axis < 3; ++axis) {
          for (int b = 0; b < kBvhBins; ++b) {
            total.counts[axis][b] += more.counts[axis][b];
            total.boxes[axis][b].grow(more.boxes[axis][b]);
          }
        }
      });
}

struct Split {
  int axis = 0;
  int plane = 0;  ///< Bins up to this one go to the first half.
  float cost = kInf;
  Box lower, upper;  ///< The boxes of the two halves.
};

/// Keeps `candidate` when it is strictly cheaper, so that ties go to the earlier axis and plane.
void keep_cheaper(std::optional<Split>& best, const Split& candidate) {
  if (!best || candidate.cost < best->cost) best = candidate;
}

float sah_cost(std::size_t lower_count, float lower_area, std::size_t upper_count, float upper_area) {
  return static_cast<float>(lower_count) * lower_area + static_cast<float>(upper_count) * upper_area;
}

/// The surface-area heuristic over 12 bins per axis: one bin pass, then a sweep from each side. The bin pass writes
/// each primitive's bins to `record` where it is given.
[[gnu::always_inline]] inline std::optional<Split> binned_split(std::span<const BuildPrimitive> run,
                                                                const Binning& binning,
                                                                const BinLists* record = nullptr) {
  const Bins bins = record ? bin<true>(run, binning, *record) : bin<false>(run, binning, {});
  // The sweep keeps the cheapest plane alone, and its halves' boxes are grown again once it is known, from the same
  // bins in the same order.
  bool found = false;
  int best_axis = 0, best_plane = 0;
  float best_cost = kInf;
  for (int axis = 0; axis < 3; ++axis) {
    if (!binning.binned[axis]) continue;
    const auto& boxes = bins.boxes[axis];
    const auto& counts = bins.counts[axis];
    std::array<std::size_t, kBvhBins> upper_count;
    std::array<float, kBvhBins> upper_area;
    Box right;
    std::size_t count = 0;
    for (int b = kBvhBins - 1; b > 0; --b) {
      right.grow(boxes[b]);
      count += counts[b];
      upper_count[b] = count;
      upper_area[b] = right.area();
    }
    Box left;
    count = 0;
    for (int plane = 0; plane < kBvhBins - 1; ++plane) {
      left.grow(boxes[plane]);
      count += counts[plane];
      if (count == 0 || upper_count[plane + 1] == 0) continue;
      const float cost = sah_cost(count, left.area(), upper_count[plane + 1], upper_area[plane + 1]);
      // Strictly cheaper, so that ties go to the earlier axis and plane.
      const bool cheaper = !found || cost < best_cost;
      found = true;
      best_cost = cheaper ? cost : best_cost;
      best_axis = cheaper ? axis : best_axis;
      best_plane = cheaper ? plane : best_plane;
    }
  }
  if (!found) return std::nullopt;
  Split split{best_axis, best_plane, best_cost, {}, {}};
  const auto& boxes = bins.boxes[best_axis];
  for (int b = 0; b <= best_plane; ++b) split.lower.grow(boxes[b]);
  for (int b = kBvhBins - 1; b > best_plane; --b) split.upper.grow(boxes[b]);
  return split;
}

/// The same choice for a short run. Planes between the same two occupied bins give the same halves and cost, and the
/// first of them wins the tie, so only the planes at an occupied bin need a look.
[[gnu::always_inline]] inline std::optional<Split> small_split(std::span<const BuildPrimitive> run,
                                                               const Binning& binning) {
  std::array<Int4, kSmallRun> bins;
  for (std::size_t i = 0; i < run.size(); ++i) bins[i] = binning.bins_of(run[i].centroid());
  std::optional<Split> best;
  for (int axis = 0; axis < 3; ++axis) {
    if (!binning.binned[axis]) continue;
    std::uint32_t tried = 0;  // a bit for each plane
    for (std::size_t i = 0; i < run.size(); ++i) {
      const int plane = bins[i][axis];
      if (plane == kBvhBins - 1 || (tried >> plane & 1)) continue;
      tried |= 1u << plane;
    }
    for (int plane = 0; plane < kBvhBins - 1; ++plane) {
      if (!(tried >> plane & 1)) continue;
      Split split{axis, plane, 0, {}, {}};
      std::size_t lower = 0;
      for (std::size_t i = 0; i < run.size(); ++i) {
        const bool below = bins[i][axis] <= plane;
        (below ? split.lower : split.upper).grow(run[i].lower(), run[i].max);
        lower += below;
      }
      if (lower == run.size()) continue;
      split.cost = sah_cost(lower, split.lower.area(), run.size() - lower, split.upper.area());
      keep_cheaper(best, split);
    }
  }
  return best;
}

struct Halves {
  std::size_t front = 0;  ///< The size of the first half.
  Box lower_centroids, upper_centroids;
};

/// Moves the primitives of the first half of `split` to the front, in one forward scan that swaps each to the next
/// place at the front, and gathers the centroid boxes of both halves. Without branches, as the sides alternate at
/// random.
[[gnu::always_inline]] inline Halves scan_partition(std::span<BuildPrimitive> run, const Split& split,
                                                    const Binning& binning) {
  Float4 lower_min = splat(kInf), lower_max = splat(-kInf), upper_min = lower_min, upper_max = lower_max;
  BuildPrimitive* const p = run.data();
  const Float4 limit = binning.limit(split.axis, split.plane);
  std::size_t front = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    const BuildPrimitive here = p[i], there = p[front];
    const Float4 c = here.centroid();
    const bool lower = binning.below(c, limit);
    const Int4 take = -Int4{lower, lower, lower, lower};
    lower_min = lane_min(lower_min, take ? c : splat(kInf));
    lower_max = lane_max(lower_max, take ? c : splat(-kInf));
    upper_min = lane_min(upper_min, take ? splat(kInf) : c);
    upper_max = lane_max(upper_max, take ? splat(-kInf) : c);
    p[front] = {take ? here.min : there.min, take ? here.max : there.max};
    p[i] = {take ? there.min : here.min, take ? there.max : here.max};
    front += lower;
  }
  return {front, {lower_min, lower_max}, {upper_min, upper_max}};
}

/// Room for the partitions of long runs, as long as the run and divided as it is.
struct Spare {
  std::span<BuildPrimitive> primitives;  ///< Where a partition in parallel writes the run's new order.
  BinLists bins;                         ///< The bins of the run's primitives, as the bin pass found them.
  std::span<std::uint32_t> places;       ///< For each rank in the first half, the place of its primitive.

  /// The room of the first `n` primitives, or of those after them; none where there is none.
  Spare first(std::size_t n) const {
    if (primitives.empty()) return {};
    return {primitives.first(n), {bins[0].first(n), bins[1].first(n), bins[2].first(n)}, places.first(n)};
  }
  Spare rest(std::size_t n) const {
    if (primitives.empty()) return {};
    return {primitives.subspan(n), {bins[0].subspan(n), bins[1].subspan(n), bins[2].subspan(n)}, places.subspan(n)};
  }
};

/// Writes `run` to `into` in the order that `scan_partition` gives it, worked out in parallel, and gathers the centroid
/// boxes of both halves in the same order as the scan. The sides come from the bins that the bin pass wrote to `into`.
/// The scan keeps the first half in its order and moves the rest as a queue: the element at place s is swapped out, to
/// the place of the first half's element of rank s, when that element comes up. So an element of the second half that
/// starts before the end L of the first half hops along s → place of rank s until it lands at or beyond L, and the
/// hops add up to at most L.
Halves parallel_partition(std::span<const BuildPrimitive> run, const Split& split, const Spare& into) {
  const std::size_t n = run.size(), length = piece_length(n), pieces = (n + length - 1) / length;
  const auto piece_of = [&](std::size_t piece) { return std::pair{piece * length, std::min(n, (piece + 1) * length)}; };
  const std::span<const std::uint8_t> bins = into.bins[split.axis];
  const auto lower = [&, plane = split.plane](std::size_t i) { return bins[i] <= plane; };
  std::vector<std::size_t> ranks(pieces + 1, 0);
  parallel_for(pieces, [&](std::size_t piece) {
    const auto [begin, end] = piece_of(piece);
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; ++i) count += lower(i);
    ranks[piece + 1] = count;
  });
  for (std::size_t piece = 0; piece < pieces; ++piece) ranks[piece + 1] += ranks[piece];
  const std::size_t front = ranks[pieces];
  const std::span<std::uint32_t> place_of_rank = into.places;
  parallel_for(pieces, [&](std::size_t piece) {
    const auto [begin, end] = piece_of(piece);
    std::size_t rank = ranks[piece];
    for (std::size_t i = begin; i < end; ++i) {
      if (lower(i)) place_of_rank[rank++] = static_cast<std::uint32_t>(i);
    }
  });
  std::vector<Halves> parts(pieces);
  parallel_for(pieces, [&](std::size_t piece) {
    const auto [begin, end] = piece_of(piece);
    // Gathered here and stored once: the pieces' results lie side by side, and a store for each primitive would pass
    // their cache lines back and forth between the threads.
    Box lower_centroids, upper_centroids;
    std::size_t rank = ranks[piece];
    for (std::size_t i = begin; i < end; ++i) {
      const Float4 c = run[i].centroid();
      std::size_t to = i;
      if (lower(i)) {
        lower_centroids.grow(c, c);
        to = rank++;
      } else {
        upper_centroids.grow(c, c);
        while (to < front) to = place_of_rank[to];
      }
      into.primitives[to] = run[i];
    }
    parts[piece] = {0, lower_centroids, upper_centroids};
  });
  Halves halves{front, parts[0].lower_centroids, parts[0].upper_centroids};
  for (std::size_t piece = 1; piece < pieces; ++piece) {
    halves.lower_centroids.grow(parts[piece].lower_centroids);
    halves.upper_centroids.grow(parts[piece].upper_centroids);
  }
  return halves;
}

Vec3f corner(Float4 v) { return {v[0], v[1], v[2]}; }

PreparedTriangle prepare(const TraceTriangle& t) { return {t.p0, t.p1 - t.p0, t.p2 - t.p0}; }

/// The lists in leaf order that the leaves fill as they are made, while their primitives are at hand.
struct LeafLists {
  std::span<const TraceTriangle> triangles;
  PreparedTriangle* prepared;
  std::uint32_t* source_index;
};

/// Runs this short are split into leaves in a few more steps.
constexpr std::size_t kNearLeaves = 32;

/// Moves the subtree of `count` nodes at `from` down to `to`, on all cores when it is long and moves either far or
/// only a little. A short move goes in pieces, each written over its own place and the end of the piece before, whose
/// ends are therefore set aside first.
void move_nodes(BvhNode* from, std::size_t count, BvhNode* to) {
  if (from == to) return;
  const std::size_t distance = static_cast<std::size_t>(from - to);
  if (count >= kParallelNodes && distance >= count) {
    parallel_runs(count, kParallelNodes,
                  [&](std::size_t begin, std::size_t end) { std::copy(from + begin, from + end, to + begin); });
    return;
  }
  const std::size_t pieces = count / kParallelNodes;
  if (pieces < 2 || distance > kParallelNodes / 4) {
    std::memmove(to, from, count * sizeof(BvhNode));
    return;
  }
  const auto ends = std::make_unique_for_overwrite<BvhNode[]>((pieces - 1) * distance);
  parallel_for(pieces - 1, [&](std::size_t piece) {
    const BvhNode* const end = from + (piece + 1) * kParallelNodes;
    std::copy(end - distance, end, ends.get() + piece * distance);
  });
  parallel_for(pieces, [&](std::size_t piece) {
    const std::size_t begin = piece * kParallelNodes;
    if (piece + 1 == pieces) {
      std::memmove(to + begin, from + begin, (count - begin) * sizeof(BvhNode));
      return;
    }
    std::memmove(to + begin, from + begin, (kParallelNodes - distance) * sizeof(BvhNode));
    std::copy(ends.get() + piece * distance, ends.get() + (piece + 1) * distance,
              to + begin + kParallelNodes - distance);
  });
}

/// The processors that the builder's own code is made for: any, and those with the wider instructions, which do the
/// same arithmetic in fewer of them (three operands, and one to choose between two vectors), so that the hierarchy is
/// the same. The passes over long runs, handed to the pool's threads, are made for any.
enum class Isa { Any, Wide };

/// Writes the subtree of `run`, whose first primitive ends up at position `first` of the leaf order, at `out`, which
/// has room for the 2 × size − 1 nodes that a subtree can have at most, and returns how many it wrote. `known` are the
/// run's bounds, when its parent gathered them. A long run is partitioned into `spare`, which then becomes the room of
/// its halves while the run's own place becomes theirs to spare.
std::size_t build(std::span<BuildPrimitive> run, const Spare& spare, const LeafLists& leaves, int depth,
                  std::uint32_t first, BvhNode* out, const std::optional<Bounds>& known);
#if defined(QM_BVH_EIGHT_LANES)
[[gnu::target("avx")]] std::size_t build_wide(std::span<BuildPrimitive> run, const Spare& spare,
                                              const LeafLists& leaves, int depth, std::uint32_t first, BvhNode* out,
                                              const std::optional<Bounds>& known);
#endif

/// `build`'s body, made once for each of `Isa`: its halves are built by the same one.
template <Isa kIsa>
[[gnu::always_inline]] inline std::size_t build_run(std::span<BuildPrimitive> run, const Spare& spare,
                                                    const LeafLists& leaves, int depth, std::uint32_t first,
                                                    BvhNode* out, const std::optional<Bounds>& known) {
  const auto build_half = [&](std::span<BuildPrimitive> half, const Spare& half_spare, std::uint32_t half_first,
                              BvhNode* half_out, const std::optional<Bounds>& half_known) {
#if defined(QM_BVH_EIGHT_LANES)
    if constexpr (kIsa == Isa::Wide) {
      return build_wide(half, half_spare, leaves, depth + 1, half_first, half_out, half_known);
    }
#endif
    return build(half, half_spare, leaves, depth + 1, half_first, half_out, half_known);
  };
  const Bounds bounds = known ? *known : bounds_of(run);
  const std::size_t n = run.size();
  const auto leaf_here = [&] {
    *out = {.min = corner(bounds.nodes.min),
            .offset = first,
            .max = corner(bounds.nodes.max),
            .count = static_cast<std::uint16_t>(n)};
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t index = run[i].index();
      leaves.prepared[first + i] = prepare(leaves.triangles[index]);
      leaves.source_index[first + i] = index;
    }
    return std::size_t{1};
  };
  if (n == 1) return leaf_here();

  std::size_t half = n / 2;
  int axis = 0;
  std::optional<Bounds> lower_bounds, upper_bounds;
  std::span<BuildPrimitive> halves_run = run;
  Spare halves_spare = spare;
  if (depth >= kBvhMaxDepth) {
    if (n <= kBvhDeepLeafSize) return leaf_here();
  } else if (const Binning binning(bounds.centroids);
             const std::optional<Split> split = !binning.any()            ? std::nullopt
                                                : n <= kSmallRun          ? small_split(run, binning)
                                                : n >= kParallelPartition ? binned_split(run, binning, &spare.bins)
                                                                          : binned_split(run, binning)) {
    const float area = std::max(bounds.nodes.area(), kMinBoxArea);
    if (n <= kBvhLeafSize && static_cast<float>(n) <= split->cost / area + 1) return leaf_here();
    Halves halves;
    if (n >= kParallelPartition) {
      halves = parallel_partition(run, *split, spare);
      halves_run = spare.primitives;
      halves_spare.primitives = run;
    } else {
      halves = scan_partition(run, *split, binning);
    }
    if (halves.front > 0 && halves.front < n) {
      half = halves.front;
      lower_bounds = Bounds{split->lower, halves.lower_centroids};
      upper_bounds = Bounds{split->upper, halves.upper_centroids};
    }
    axis = split->axis;
  } else if (n <= kBvhLeafSize) {
    return leaf_here();
  }

  *out = {.min = corner(bounds.nodes.min), .max = corner(bounds.nodes.max), .axis = static_cast<std::uint8_t>(axis)};
  const std::span<BuildPrimitive> lower = halves_run.first(half), upper = halves_run.subspan(half);
  // The leaves read the corners of their triangles, which lie wherever the input put them: asked for while the short
  // runs are still being split, they have come by the time the leaves want them. (Written out here, as the compiler
  // drops a call that does nothing but ask.)
  if (n > kNearLeaves) {
    for (const std::span<BuildPrimitive> side : {lower, upper}) {
      if (side.size() > kNearLeaves) continue;
      for (const BuildPrimitive& p : side) {
        const char* const corners = reinterpret_cast<const char*>(&leaves.triangles[p.index()]);
        __builtin_prefetch(corners);
        __builtin_prefetch(corners + sizeof(TraceTriangle) - 1);
      }
    }
  }
  const Spare lower_spare = halves_spare.first(half), upper_spare = halves_spare.rest(half);
  const std::uint32_t upper_first = first + static_cast<std::uint32_t>(half);
  std::size_t lower_nodes = 0, upper_nodes = 0;
  if (n < kBvhParallelRun) {
    lower_nodes = build_half(lower, lower_spare, first, out + 1, lower_bounds);
    upper_nodes = build_half(upper, upper_spare, upper_first, out + 1 + lower_nodes, upper_bounds);
  } else {
    // The second half starts beyond the most nodes that the first can have, and moves up behind them once both are
    // done, so that the two can be written side by side.
    BvhNode* const upper_out = out + 2 * half;
    const auto build_lower = [&] { lower_nodes = build_half(lower, lower_spare, first, out + 1, lower_bounds); };
    const auto build_upper = [&] {
      upper_nodes = build_half(upper, upper_spare, upper_first, upper_out, upper_bounds);
    };
    // The longer half first: this thread starts on it at once, while the shorter waits for a free thread. So the
    // longest runs start earliest, and what is left for the end, when the threads run out of work, is short.
    if (upper.size() > lower.size()) {
      parallel_join(build_upper, build_lower);
    } else {
      parallel_join(build_lower, build_upper);
    }
    move_nodes(upper_out, upper_nodes, out + 1 + lower_nodes);
  }
  out->offset = static_cast<std::uint32_t>(1 + lower_nodes);
  return 1 + lower_nodes + upper_nodes;
}

std::size_t build(std::span<BuildPrimitive> run, const Spare& spare, const LeafLists& leaves, int depth,
                  std::uint32_t first, BvhNode* out, const std::optional<Bounds>& known) {
  return build_run<Isa::Any>(run, spare, leaves, depth, first, out, known);
}

#if defined(QM_BVH_EIGHT_LANES)
[[gnu::target("avx")]] std::size_t build_wide(std::span<BuildPrimitive> run, const Spare& spare,
                                              const LeafLists& leaves, int depth, std::uint32_t first, BvhNode* out,
                                              const std::optional<Bounds>& known) {
  return build_run<Isa::Wide>(run, spare, leaves, depth, first, out, known);
}
#endif

/// A list of `n` items on memory that all cores back at once, with its contents still to be written.
template <class T>
void size_fresh(BvhList<T>& list, std::size_t n) {
  list.reserve(n);
  touch_pages(list.data(), n * sizeof(T));
  list.resize(n);
}

bool finite(Vec3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double length_squared(Vec3f v) {
  const double x = v.x, y = v.y, z = v.z;
  return x * x + y * y + z * z;
}

bool usable(const TraceTriangle& t) {
  if (!finite(t.p0) || !finite(t.p1) || !finite(t.p2)) return false;
  const PreparedTriangle p = prepare(t);
  const double ax = p.e1.x, ay = p.e1.y, az = p.e1.z, bx = p.e2.x, by = p.e2.y, bz = p.e2.z;
  const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  const double area2 = cx * cx + cy * cy + cz * cz;
  const double longest = std::max(length_squared(p.e1), length_squared(p.e2));
  return std::isfinite(area2) && area2 > kSliverRatio * longest * longest;
}

BuildPrimitive primitive_of(const TraceTriangle& t, std::uint32_t index) {
  const Float4 p0{t.p0.x, t.p0.y, t.p0.z, 0}, p1{t.p1.x, t.p1.y, t.p1.z, 0}, p2{t.p2.x, t.p2.y, t.p2.z, 0};
  BuildPrimitive p{lane_min(lane_min(p0, p1), p2), lane_max(lane_max(p0, p1), p2)};
  p.min[3] = std::bit_cast<float>(index);
  return p;
}

/// A working list that is left unset until it is written, so that the threads which fill it also touch its pages
/// first, with large pages where the system has them: a long list would otherwise cost a fault for every small page
/// as it is filled, and as many again when it is given back.
template <class T>
struct UnsetList {
  std::unique_ptr<T[]> items;
  std::size_t size = 0;

  explicit UnsetList(std::size_t n) : items(std::make_unique_for_overwrite<T[]>(n)), size(n) {
    advise_large_pages(items.get(), n * sizeof(T));
  }
  std::span<T> all() const { return {items.get(), size}; }
};

/// The usable triangles as primitives, in input order, with their bounds, which the root would otherwise gather in a
/// pass of its own.
struct Primitives {
  UnsetList<BuildPrimitive> list;
  Bounds bounds;
};

Primitives primitives_of(std::span<const TraceTriangle> triangles) {
  const std::size_t pieces = (triangles.size() + kPiece - 1) / kPiece;
  std::vector<std::size_t> starts(pieces + 1, 0);
  const UnsetList<std::uint8_t> keep(triangles.size());
  parallel_for(pieces, [&](std::size_t piece) {
    const std::size_t end = std::min(triangles.size(), (piece + 1) * kPiece);
    std::size_t count = 0;
    for (std::size_t i = piece * kPiece; i < end; ++i) count += keep.items[i] = usable(triangles[i]);
    starts[piece + 1] = count;
  });
  for (std::size_t piece = 0; piece < pieces; ++piece) starts[piece + 1] += starts[piece];
  Primitives primitives{UnsetList<BuildPrimitive>(starts[pieces]), {}};
  std::vector<Bounds> bounds(pieces);
  parallel_for(pieces, [&](std::size_t piece) {
    const std::size_t end = std::min(triangles.size(), (piece + 1) * kPiece);
    std::size_t at = starts[piece];
    Bounds piece_bounds;
    for (std::size_t i = piece * kPiece; i < end; ++i) {
      if (!keep.items[i]) continue;
      const BuildPrimitive p = primitive_of(triangles[i], static_cast<std::uint32_t>(i));
      piece_bounds.grow(p);
      primitives.list.items[at++] = p;
    }
    bounds[piece] = piece_bounds;
  });
  for (const Bounds& piece_bounds : bounds) primitives.bounds.grow(piece_bounds);
  return primitives;
}

/// What `assign_depths` leaves in the place of a leaf's depth, so that later passes find the interior nodes and their
/// depths without reading the nodes again. The builder's depths stay far below it.
constexpr std::uint8_t kLeafDepth = 0xFF;

/// Gives the interior nodes of the subtree in [begin, end) their depths, that of `begin` being set, marks its leaves
/// with `kLeafDepth` and returns the deepest depth. Children follow their parent, so one pass over a subtree finds all
/// of its depths; large subtrees split in two.
int assign_depths(const BvhList<BvhNode>& nodes, std::size_t begin, std::size_t end, std::uint8_t* depth) {
  if (end - begin < kParallelNodes) {
    int deepest = depth[begin];
    for (std::size_t i = begin; i < end; ++i) {
      if (nodes[i].count != 0) {
        depth[i] = kLeafDepth;
        continue;
      }
      const std::uint8_t below = static_cast<std::uint8_t>(depth[i] + 1);
      depth[i + 1] = depth[i + nodes[i].offset] = below;
      deepest = std::max<int>(deepest, below);
    }
    return deepest;
  }
  const std::size_t second = begin + nodes[begin].offset;
  depth[begin + 1] = depth[second] = static_cast<std::uint8_t>(depth[begin] + 1);
  int lower = 0, upper = 0;
  parallel_join([&] { lower = assign_depths(nodes, begin + 1, second, depth); },
                [&] { upper = assign_depths(nodes, second, end, depth); });
  return std::max(lower, upper);
}

/// A wide node with no boxes. Held as a constant, its padding is zero too.
constexpr WideBvhNode empty_wide() {
  WideBvhNode w{};
  for (auto* lanes : {&w.min_x, &w.min_y, &w.min_z}) lanes->fill(kInf);
  for (auto* lanes : {&w.max_x, &w.max_y, &w.max_z}) lanes->fill(-kInf);
  w.axis.fill(3);
  return w;
}
constexpr WideBvhNode kEmptyWide = empty_wide();

/// The wide layout of `nodes`. Its nodes stand for the interior nodes at a depth divisible by 3, in the same order.
BvhList<WideBvhNode> widen(const BvhList<BvhNode>& nodes) {
  BvhList<WideBvhNode> wide;
  if (nodes.size() < 2) return wide;
  const UnsetList<std::uint8_t> depths(nodes.size());
  std::uint8_t* const depth = depths.items.get();
  depth[0] = 0;
  const int deepest = assign_depths(nodes, 0, nodes.size(), depth);
  // Each level of wide nodes leaves at most seven boxes waiting.
  if (7 * (deepest / 3 + 1) >= static_cast<int>(kWideStackSize)) return wide;
  const auto is_root = [&](std::size_t i) { return depth[i] != kLeafDepth && depth[i] % 3 == 0; };
  // Each wide node's place is the number of roots before it: its rank among the roots of its piece, counted as the
  // pieces are, plus the roots of the pieces before.
  const std::size_t pieces = (nodes.size() + kPiece - 1) / kPiece;
  std::vector<std::uint32_t> starts(pieces + 1, 0);
  const UnsetList<std::uint32_t> ranks(nodes.size());
  std::uint32_t* const rank = ranks.items.get();
  parallel_runs(nodes.size(), kPiece, [&](std::size_t begin, std::size_t end) {
    std::uint32_t count = 0;
    for (std::size_t i = begin; i < end; ++i) {
      if (is_root(i)) rank[i] = count++;
    }
    starts[begin / kPiece + 1] = count;
  });
  for (std::size_t piece = 0; piece < pieces; ++piece) starts[piece + 1] += starts[piece];
  const auto index = [&](std::size_t i) { return starts[i / kPiece] + rank[i]; };
  size_fresh(wide, starts[pieces]);
  // The fill costs the most of these passes, and its pieces are shorter, so that none is left long at the end.
  parallel_runs(nodes.size(), kPiece / 4, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (!is_root(i)) continue;
      // Made whole aside and copied once, its padding as the empty node's: set and then filled where it lies, it
      // took a third longer.
      WideBvhNode w;
      std::memcpy(&w, &kEmptyWide, sizeof w);
      const auto place = [&](unsigned slot, std::size_t at) {
        const BvhNode& node = nodes[at];
        if (node.count == 0) {
          w.child[slot] = index(at);
        } else {
          w.child[slot] = node.offset;
          w.count[slot] = node.count;
        }
        w.min_x[slot] = node.min.x, w.min_y[slot] = node.min.y, w.min_z[slot] = node.min.z;
        w.max_x[slot] = node.max.x, w.max_y[slot] = node.max.y, w.max_z[slot] = node.max.z;
        w.used = static_cast<std::uint8_t>(w.used | 1u << slot);
      };
      const auto children = [&](std::size_t at) { return std::array{at + 1, at + nodes[at].offset}; };
      w.axis[0] = nodes[i].axis;
      for (unsigned a = 0; a < 2; ++a) {
        const std::size_t child = children(i)[a];
        if (nodes[child].count != 0) {
          place(4 * a, child);
          continue;
        }
        w.axis[1 + a] = nodes[child].axis;
        for (unsigned b = 0; b < 2; ++b) {
          const std::size_t grandchild = children(child)[b];
          if (nodes[grandchild].count != 0) {
            place(4 * a + 2 * b, grandchild);
            continue;
          }
          w.axis[3 + 2 * a + b] = nodes[grandchild].axis;
          for (unsigned c = 0; c < 2; ++c) place(4 * a + 2 * b + c, children(grandchild)[c]);
        }
      }
      std::memcpy(&wide[index(i)], &w, sizeof w);
    }
  });
  return wide;
}

/// The nodes of `bvh`, its prepared triangles and their sources, over the usable `triangles`; none if there are none.
/// The working lists are given back before the wide layout is made.
void build_nodes(TraceBvh& bvh, std::span<const TraceTriangle> triangles, [[maybe_unused]] Isa isa) {
  const Primitives primitives = primitives_of(triangles);
  const std::size_t n = primitives.list.size;
  if (n == 0) return;
  // A hierarchy of n primitives has at most 2n - 1 nodes.
  size_fresh(bvh.nodes, 2 * n - 1);
  size_fresh(bvh.prepared, n);
  size_fresh(bvh.source_index, n);
  // Only runs long enough to be partitioned in parallel need the spare room.
  const std::size_t spare_size = n >= kParallelPartition ? n : 0;
  const UnsetList<BuildPrimitive> spare_primitives(spare_size);
  const std::array<UnsetList<std::uint8_t>, 3> bins{
      UnsetList<std::uint8_t>(spare_size), UnsetList<std::uint8_t>(spare_size), UnsetList<std::uint8_t>(spare_size)};
  const UnsetList<std::uint32_t> places(spare_size);
  const Spare spare{spare_primitives.all(), {bins[0].all(), bins[1].all(), bins[2].all()}, places.all()};
  const LeafLists leaves{triangles, bvh.prepared.data(), bvh.source_index.data()};
#if defined(QM_BVH_EIGHT_LANES)
  const auto builder = isa == Isa::Wide ? &build_wide : &build;
#else
  const auto builder = &build;
#endif
  bvh.nodes.resize(builder(primitives.list.all(), spare, leaves, 0, 0, bvh.nodes.data(), primitives.bounds));
}

Result<TraceBvh, TraceError> build_for(std::span<const TraceTriangle> triangles, Isa isa) {
  triangles = triangles.first(std::min(triangles.size(), kMaxBvhTriangles));
  try {
    TraceBvh bvh;
    build_nodes(bvh, triangles, isa);
    // Without room for the wide layout, rays walk the nodes themselves.
    try {
      bvh.wide = widen(bvh.nodes);
    } catch (const std::bad_alloc&) {
      bvh.wide.clear();
    }
    return bvh;
  } catch (const std::bad_alloc&) {
    return fail(trace_errors::OutOfMemory{});
  }
}

}  // namespace

Result<TraceBvh, TraceError> bvh_build(std::span<const TraceTriangle> triangles) {
#if defined(QM_BVH_EIGHT_LANES)
  if (bvh_detail::kHasEightLanes) return build_for(triangles, Isa::Wide);
#endif
  return build_for(triangles, Isa::Any);
}

Result<TraceBvh, TraceError> bvh_detail::build_for_any_processor(std::span<const TraceTriangle> triangles) {
  return build_for(triangles, Isa::Any);
}

}  // namespace qm
