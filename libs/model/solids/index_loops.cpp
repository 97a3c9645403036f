#include "model/solids/index_loops.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "geom/ring.h"

namespace qm {
namespace {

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
                                            double reach) {
  std::vector<std::uint32_t> joined(points.size());
  std::iota(joined.begin(), joined.end(), 0);
  const auto root = [&](std::uint32_t key) {
    while (joined[key] != key) key = joined[key] = joined[joined[key]];
    return key;
  };
  for (bool joining = true; std::exchange(joining, false);) {
    for (const IndexLoop* loop : loops) {
      for (std::size_t i = 0; i < loop->size(); ++i) {
        const std::uint32_t a = root((*loop)[i]);
        const std::uint32_t b = root((*loop)[(i + 1) % loop->size()]);
        if (a == b || distance(points[a], points[b]) > reach) continue;
        joined[std::max(a, b)] = std::min(a, b);
        joining = true;
      }
    }
  }
  for (std::uint32_t key = 0; key < joined.size(); ++key) joined[key] = root(key);
  return joined;
}

}  // namespace qm
