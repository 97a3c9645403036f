#include "model/solids/index_loops.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "geom/ring.h"

namespace qm {
namespace {

/// Loops along two sides that go within 60 degrees of one way, facing within as much of opposite ways, fold.
constexpr double kFoldCosine = 0.5;

std::optional<std::size_t> first_spike(const IndexLoop& loop) {
  const std::size_t count = loop.size();
  for (std::size_t tip = 0; count > 2 && tip < count; ++tip) {
    if (loop[(tip + count - 1) % count] == loop[(tip + 1) % count]) return tip;
  }
  return std::nullopt;
}

/// Takes the first part that returns to its own start out of the loop.
std::optional<IndexLoop> take_first_lobe(IndexLoop& loop) {
  std::unordered_map<std::uint32_t, IndexLoop::iterator> seen;
  for (auto at = loop.begin(); at != loop.end(); ++at) {
    const auto [earlier, is_new] = seen.try_emplace(*at, at);
    if (is_new) continue;
    IndexLoop lobe(earlier->second, at);
    loop.erase(earlier->second, at);
    return lobe;
  }
  return std::nullopt;
}

}  // namespace

void clean_index_loop(IndexLoop& loop) {
  drop_ring_repeats(loop);
  while (const auto tip = first_spike(loop)) {
    const std::size_t back = (*tip + 1) % loop.size();
    loop.erase(loop.begin() + std::max(*tip, back));
    loop.erase(loop.begin() + std::min(*tip, back));
  }
}

std::vector<IndexLoop> split_index_loop(IndexLoop loop) {
  std::vector<IndexLoop> simple;
  std::vector<IndexLoop> pending{std::move(loop)};
  while (!pending.empty()) {
    IndexLoop next = std::move(pending.back());
    pending.pop_back();
    clean_index_loop(next);
    if (next.size() < 3) continue;
    if (auto lobe = take_first_lobe(next)) {
      pending.push_back(*std::move(lobe));
      pending.push_back(std::move(next));
    } else {
      simple.push_back(std::move(next));
    }
  }
  return simple;
}

std::vector<std::uint32_t> join_short_sides(std::span<const Vec3> points, std::span<IndexLoop* const> loops,
                                            std::span<const Vec3> normals, double reach, double always) {
  std::vector<std::uint32_t> joined(points.size());
  std::iota(joined.begin(), joined.end(), 0);
  const auto root = [&](std::uint32_t key) {
    while (joined[key] != key) key = joined[key] = joined[joined[key]];
    return key;
  };
  std::vector<std::vector<std::uint32_t>> neighbours(points.size());
  for (const IndexLoop* loop : loops) {
    for (std::size_t i = 0; i < loop->size(); ++i) {
      const std::uint32_t a = (*loop)[i];
      const std::uint32_t b = (*loop)[(i + 1) % loop->size()];
      neighbours[a].push_back(b);
      neighbours[b].push_back(a);
    }
  }
  // Where the loop runs along the side from `a` to `w` or back, the way into the loop from the side.
  const auto ways_in = [&](std::uint32_t a, std::uint32_t w, std::vector<std::pair<Vec3, Vec3>>& found) {
    const Vec3 along = points[w] - points[a];
    for (std::size_t n = 0; n < loops.size(); ++n) {
      const IndexLoop& loop = *loops[n];
      for (std::size_t i = 0; i < loop.size(); ++i) {
        const std::uint32_t from = root(loop[i]);
        const std::uint32_t to = root(loop[(i + 1) % loop.size()]);
        if ((from == a && to == w) || (from == w && to == a)) {
          const Vec3 walked = from == a ? along : -along;
          found.emplace_back(cross(normals[n], walked), normals[n]);
        }
      }
    }
  };
  // Drawing a side together makes one edge of the sides from both its ends to a point that both lead to. Where a
  // loop along the one and a loop along the other then go the same way from that edge, facing opposite ways, they
  // fold onto each other: the two sides bound a thin wedge, which is closed as long as the side stays.
  const auto would_fold = [&](std::uint32_t a, std::uint32_t b) {
    for (const std::uint32_t from_a : neighbours[a]) {
      const std::uint32_t w = root(from_a);
      if (w == a || w == b) continue;
      if (std::ranges::none_of(neighbours[b], [&](std::uint32_t from_b) { return root(from_b) == w; })) continue;
      std::vector<std::pair<Vec3, Vec3>> along_a;
      std::vector<std::pair<Vec3, Vec3>> along_b;
      ways_in(a, w, along_a);
      ways_in(b, w, along_b);
      for (const auto& [into_a, facing_a] : along_a) {
        for (const auto& [into_b, facing_b] : along_b) {
          const auto unit_a = vec3_normalize_checked(into_a);
          const auto unit_b = vec3_normalize_checked(into_b);
          if (unit_a && unit_b && dot(*unit_a, *unit_b) > kFoldCosine && dot(facing_a, facing_b) < -kFoldCosine) {
            return true;
          }
        }
      }
    }
    return false;
  };
  for (bool joining = true; std::exchange(joining, false);) {
    for (const IndexLoop* loop : loops) {
      for (std::size_t i = 0; i < loop->size(); ++i) {
        const std::uint32_t a = root((*loop)[i]);
        const std::uint32_t b = root((*loop)[(i + 1) % loop->size()]);
        const double length = distance(points[a], points[b]);
        if (a == b || length > reach || (length > always && would_fold(a, b))) continue;
        const auto [kept, gone] = std::minmax(a, b);
        joined[gone] = kept;
        neighbours[kept].insert(neighbours[kept].end(), neighbours[gone].begin(), neighbours[gone].end());
        neighbours[gone].clear();
        joining = true;
      }
    }
  }
  for (std::uint32_t key = 0; key < joined.size(); ++key) joined[key] = root(key);
  return joined;
}

}  // namespace qm
