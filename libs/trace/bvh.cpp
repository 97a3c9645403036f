#include "trace/bvh.h"

#include <array>
#include <new>

#include "base/parallel.h"

namespace qm {
namespace {

using namespace trace;

constexpr float kInf = std::numeric_limits<float>::infinity();

/// Runs at least this long take their boxes and bins from several threads, in pieces of this length.
constexpr std::size_t kParallelPass = 65'536;

float axis_of(Vec3f v, int axis) { return bvh_detail::component(v, axis); }

struct Box {
  Vec3f min{kInf, kInf, kInf}, max{-kInf, -kInf, -kInf};

  // Not-a-number values are skipped.
  void grow(Vec3f lo, Vec3f hi) {
    min = {bvh_detail::nan_skipping_min(min.x, lo.x), bvh_detail::nan_skipping_min(min.y, lo.y),
           bvh_detail::nan_skipping_min(min.z, lo.z)};
    max = {bvh_detail::nan_skipping_max(max.x, hi.x), bvh_detail::nan_skipping_max(max.y, hi.y),
           bvh_detail::nan_skipping_max(max.z, hi.z)};
  }
  void grow(const Box& box) { grow(box.min, box.max); }

  float area() const {
    if (!(min.x <= max.x && min.y <= max.y && min.z <= max.z)) return 0;
    const Vec3f d = max - min;
    return 2 * (d.x * d.y + d.y * d.z + d.z * d.x);
  }
};

struct BuildPrimitive {
  Vec3f min, max, centroid;
  std::uint32_t index = 0;
};

struct Bounds {
  Box nodes, centroids;
  void grow(const Bounds& other) {
    nodes.grow(other.nodes);
    centroids.grow(other.centroids);
  }
};

struct Bin {
  std::size_t count = 0;
  Box box;
};
using AxisBins = std::array<Bin, kBvhBins>;
using Bins = std::array<AxisBins, 3>;

/// Calls `pass` on fixed pieces of `run` (side by side when the run is long) and merges their results in piece order,
/// so that the result does not depend on the threads.
template <class T, class Pass, class Merge>
T over_pieces(std::span<const BuildPrimitive> run, Pass&& pass, Merge&& merge) {
  if (run.size() < kParallelPass) return pass(run);
  const std::size_t pieces = (run.size() + kParallelPass - 1) / kParallelPass;
  std::vector<T> results(pieces);
  parallel_for(pieces, [&](std::size_t piece) {
    const std::size_t begin = piece * kParallelPass;
    results[piece] = pass(run.subspan(begin, std::min(kParallelPass, run.size() - begin)));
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
        for (const BuildPrimitive& p : piece) {
          bounds.nodes.grow(p.min, p.max);
          bounds.centroids.grow(p.centroid, p.centroid);
        }
        return bounds;
      },
      [](Bounds& total, const Bounds& more) { total.grow(more); });
}

/// The bin of a centroid coordinate along an axis whose centroids start at `low` and span `extent`.
int bin_of(float centroid, float low, float extent) {
  const float place = static_cast<float>(kBvhBins) * (centroid - low) / extent;
  if (!(place > 0)) return 0;
  if (place >= kBvhBins - 1) return kBvhBins - 1;
  return static_cast<int>(place);
}

struct Split {
  int axis = 0;
  int plane = 0;  ///< Bins up to this one go to the first half.
  float cost = kInf;
};

std::optional<Split> best_split(std::span<const BuildPrimitive> run, const Box& centroids) {
  std::array<bool, 3> binned{};
  Vec3f extent = centroids.max - centroids.min;
  for (int axis = 0; axis < 3; ++axis) {
    const float e = axis_of(extent, axis);
    binned[axis] = std::isfinite(e) && e > 0;
  }
  if (!binned[0] && !binned[1] && !binned[2]) return std::nullopt;
  const Bins bins = over_pieces<Bins>(
      run,
      [&](std::span<const BuildPrimitive> piece) {
        Bins bins;
        const float low[3] = {centroids.min.x, centroids.min.y, centroids.min.z};
        const float span[3] = {extent.x, extent.y, extent.z};
        for (const BuildPrimitive& p : piece) {
          const float c[3] = {p.centroid.x, p.centroid.y, p.centroid.z};
          for (int axis = 0; axis < 3; ++axis) {
            if (!binned[axis]) continue;
            Bin& bin = bins[axis][bin_of(c[axis], low[axis], span[axis])];
            ++bin.count;
            bin.box.grow(p.min, p.max);
          }
        }
        return bins;
      },
      [](Bins& total, const Bins& more) {
        for (int axis = 0; axis < 3; ++axis) {
          for (int b = 0; b < kBvhBins; ++b) {
            total[axis][b].count += more[axis][b].count;
            total[axis][b].box.grow(more[axis][b].box);
          }
        }
      });
  std::optional<Split> best;
  for (int axis = 0; axis < 3; ++axis) {
    if (!binned[axis]) continue;
    const AxisBins& row = bins[axis];
    std::array<std::size_t, kBvhBins> right_count{};
    std::array<float, kBvhBins> right_area{};
    Box right;
    std::size_t count = 0;
    for (int b = kBvhBins - 1; b > 0; --b) {
      right.grow(row[b].box);
      count += row[b].count;
      right_count[b] = count;
      right_area[b] = right.area();
    }
    Box left;
    count = 0;
    for (int plane = 0; plane < kBvhBins - 1; ++plane) {
      left.grow(row[plane].box);
      count += row[plane].count;
      if (count == 0 || right_count[plane + 1] == 0) continue;
      const float cost =
          static_cast<float>(count) * left.area() + static_cast<float>(right_count[plane + 1]) * right_area[plane + 1];
      if (!best || cost < best->cost) best = Split{axis, plane, cost};
    }
  }
  return best;
}

struct Halves {
  std::size_t front = 0;  ///< The size of the first half.
  Bounds lower, upper;
};

/// Moves the primitives of the first half to the front, in one forward scan, and gathers the bounds of both halves.
Halves partition(std::span<BuildPrimitive> run, const Split& split, const Box& centroids) {
  const float low = axis_of(centroids.min, split.axis);
  const float extent = axis_of(centroids.max - centroids.min, split.axis);
  Halves halves;
  for (std::size_t i = 0; i < run.size(); ++i) {
    const BuildPrimitive& p = run[i];
    const bool lower = bin_of(axis_of(p.centroid, split.axis), low, extent) <= split.plane;
    Bounds& side = lower ? halves.lower : halves.upper;
    side.nodes.grow(p.min, p.max);
    side.centroids.grow(p.centroid, p.centroid);
    if (lower) std::swap(run[i], run[halves.front++]);
  }
  return halves;
}

BvhNode leaf(const Box& box, std::uint32_t first, std::size_t count) {
  return {box.min, box.max, first, static_cast<std::uint16_t>(count), 0};
}

/// Appends the subtree of `run`, whose first primitive ends up at position `first` of the leaf order, to `out`.
/// `known` are the run's bounds, when its parent gathered them.
void build(std::span<BuildPrimitive> run, int depth, std::uint32_t first, std::vector<BvhNode>& out,
           const std::optional<Bounds>& known = std::nullopt) {
  if (run.empty()) return out.push_back(leaf(Box{}, first, 0));
  const Bounds bounds = known ? *known : bounds_of(run);
  const std::size_t n = run.size();
  if (n == 1) return out.push_back(leaf(bounds.nodes, first, 1));

  std::size_t half = n / 2;
  int axis = 0;
  std::optional<Bounds> lower_bounds, upper_bounds;
  if (depth >= kBvhMaxDepth) {
    if (n <= kBvhDeepLeafSize) return out.push_back(leaf(bounds.nodes, first, n));
  } else if (const std::optional<Split> split = best_split(run, bounds.centroids)) {
    const float area = std::max(bounds.nodes.area(), kMinBoxArea);
    if (n <= kBvhLeafSize && static_cast<float>(n) <= split->cost / area + 1) {
      return out.push_back(leaf(bounds.nodes, first, n));
    }
    const Halves halves = partition(run, *split, bounds.centroids);
    if (halves.front > 0 && halves.front < n) {
      half = halves.front;
      lower_bounds = halves.lower;
      upper_bounds = halves.upper;
    }
    axis = split->axis;
  } else if (n <= kBvhLeafSize) {
    return out.push_back(leaf(bounds.nodes, first, n));
  }

  const std::size_t at = out.size();
  out.push_back({bounds.nodes.min, bounds.nodes.max, 0, 0, static_cast<std::uint8_t>(axis)});
  const std::span<BuildPrimitive> lower = run.first(half), upper = run.subspan(half);
  const std::uint32_t upper_first = first + static_cast<std::uint32_t>(half);
  if (n < kBvhParallelRun) {
    build(lower, depth + 1, first, out, lower_bounds);
    out[at].offset = static_cast<std::uint32_t>(out.size() - at);
    build(upper, depth + 1, upper_first, out, upper_bounds);
    return;
  }
  std::vector<BvhNode> second;
  parallel_join([&] { build(lower, depth + 1, first, out, lower_bounds); },
                [&] { build(upper, depth + 1, upper_first, second, upper_bounds); });
  out[at].offset = static_cast<std::uint32_t>(out.size() - at);
  out.insert(out.end(), second.begin(), second.end());
}

bool finite(Vec3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double length_squared(Vec3f v) {
  const double x = v.x, y = v.y, z = v.z;
  return x * x + y * y + z * z;
}

PreparedTriangle prepare(const TraceTriangle& t) { return {t.p0, t.p1 - t.p0, t.p2 - t.p0}; }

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
  BuildPrimitive p;
  Box box;
  for (const Vec3f c : {t.p0, t.p1, t.p2}) box.grow(c, c);
  p.min = box.min;
  p.max = box.max;
  p.centroid = (box.min + box.max) * 0.5f;
  p.index = index;
  return p;
}

/// The usable triangles as primitives, in input order.
std::vector<BuildPrimitive> primitives_of(std::span<const TraceTriangle> triangles) {
  const std::size_t pieces = (triangles.size() + kParallelPass - 1) / kParallelPass;
  std::vector<std::size_t> starts(pieces + 1, 0);
  std::vector<std::uint8_t> keep(triangles.size());
  parallel_for(pieces, [&](std::size_t piece) {
    const std::size_t end = std::min(triangles.size(), (piece + 1) * kParallelPass);
    std::size_t count = 0;
    for (std::size_t i = piece * kParallelPass; i < end; ++i) count += keep[i] = usable(triangles[i]);
    starts[piece + 1] = count;
  });
  for (std::size_t piece = 0; piece < pieces; ++piece) starts[piece + 1] += starts[piece];
  std::vector<BuildPrimitive> primitives(starts[pieces]);
  parallel_for(pieces, [&](std::size_t piece) {
    const std::size_t end = std::min(triangles.size(), (piece + 1) * kParallelPass);
    std::size_t at = starts[piece];
    for (std::size_t i = piece * kParallelPass; i < end; ++i) {
      if (keep[i]) primitives[at++] = primitive_of(triangles[i], static_cast<std::uint32_t>(i));
    }
  });
  return primitives;
}

}  // namespace

Result<TraceBvh, TraceError> bvh_build(std::span<const TraceTriangle> triangles) {
  triangles = triangles.first(std::min(triangles.size(), kMaxBvhTriangles));
  try {
    std::vector<BuildPrimitive> primitives = primitives_of(triangles);
    TraceBvh bvh;
    if (primitives.empty()) return bvh;
    // A hierarchy of n leaves has 2n - 1 nodes, and leaves are seldom single.
    bvh.nodes.reserve(primitives.size());
    build(primitives, 0, 0, bvh.nodes);
    bvh.prepared.resize(primitives.size());
    bvh.source_index.resize(primitives.size());
    parallel_runs(primitives.size(), kParallelPass, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        bvh.prepared[i] = prepare(triangles[primitives[i].index]);
        bvh.source_index[i] = primitives[i].index;
      }
    });
    return bvh;
  } catch (const std::bad_alloc&) {
    return fail(trace_errors::OutOfMemory{});
  }
}

}  // namespace qm
