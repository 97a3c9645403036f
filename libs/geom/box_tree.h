#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "geom/aabb.h"
#include "geom/ray.h"

namespace qm {

/// A bounding-box tree over a fixed list of boxes, which it names by their indices in that list. Empty boxes are never
/// found. Queries only read, so any number of threads may share a tree.
///
/// The `visit_` queries allocate nothing and report in an order that depends on the boxes alone; a visitor that
/// returns a bool ends the query by returning false. The `find_` queries return their indices in ascending order.
class BoxTree {
 public:
  BoxTree() = default;
  explicit BoxTree(std::span<const Aabb> boxes);

  bool empty() const { return nodes_.empty(); }
  /// The box around all boxes.
  Aabb bounds() const { return empty() ? Aabb{} : nodes_.front().box; }

  /// Calls `visit(index)` for each box that `accept(box)` holds for. `accept` also prunes the search, so it must hold
  /// for any box around one that it holds for. It may grow stricter as the visits go on.
  template <class Accept, class Visit>
  void visit_where(Accept&& accept, Visit&& visit) const;

  /// Calls `visit(index)` for each box that overlaps or touches `box`.
  template <class Visit>
  void visit_overlapping(const Aabb& box, Visit&& visit) const {
    visit_where([&box](const Aabb& other) { return box.overlaps(other); }, visit);
  }

  /// Calls `visit(index)` for each box that, grown by `margin`, the ray enters at a parameter of at most `reach`.
  /// Nearer branches come first, and `reach` is read anew at each step: a search for the first hit lowers it from
  /// within `visit`.
  template <class Visit>
  void visit_along(const Ray& ray, double margin, const double& reach, Visit&& visit) const;

  template <class Accept>
  std::vector<std::uint32_t> find_where(Accept&& accept) const {
    std::vector<std::uint32_t> found;
    visit_where(accept, [&found](std::uint32_t index) { found.push_back(index); });
    return ascending(std::move(found));
  }

  std::vector<std::uint32_t> find_overlapping(const Aabb& box) const;
  std::vector<std::uint32_t> find_along(const Ray& ray, double margin = 0, double reach = kInfinity) const;

 private:
  /// A leaf holds `count` items from `first` on; a branch has no count, and its two children are at `first`.
  struct Node {
    Aabb box;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  struct Item {
    Aabb box;
    std::uint32_t index = 0;
  };

  /// The builder keeps every leaf within this many levels of the root.
  static constexpr std::size_t kMaxDepth = 64;

  class Builder;

  static std::vector<std::uint32_t> ascending(std::vector<std::uint32_t> indices);

  /// Reports one index and says whether the query goes on.
  template <class Visit>
  static bool report(Visit& visit, std::uint32_t index) {
    if constexpr (std::is_void_v<std::invoke_result_t<Visit&, std::uint32_t>>) {
      visit(index);
      return true;
    } else {
      return visit(index);
    }
  }

  std::span<const Item> items_of(const Node& leaf) const { return {items_.data() + leaf.first, leaf.count}; }

  std::vector<Node> nodes_;
  std::vector<Item> items_;
};

template <class Accept, class Visit>
void BoxTree::visit_where(Accept&& accept, Visit&& visit) const {
  if (empty()) return;
  std::array<std::uint32_t, kMaxDepth + 1> pending;
  std::size_t count = 0;
  pending[count++] = 0;
  while (count > 0) {
    const Node& node = nodes_[pending[--count]];
    if (!accept(node.box)) continue;
    if (node.count == 0) {
      pending[count++] = node.first + 1;
      pending[count++] = node.first;
      continue;
    }
    for (const Item& item : items_of(node)) {
      if (accept(item.box) && !report(visit, item.index)) return;
    }
  }
}

template <class Visit>
void BoxTree::visit_along(const Ray& ray, double margin, const double& reach, Visit&& visit) const {
  if (empty()) return;
  struct Entered {
    double t;
    std::uint32_t node;
  };
  const RayBoxTest test(ray, margin);
  const auto within_reach = [&reach](double t) { return t <= reach && t < kInfinity; };
  const auto enter = [&](std::uint32_t node) { return Entered{test.entry(nodes_[node].box), node}; };

  std::array<Entered, kMaxDepth + 1> pending;
  std::size_t count = 0;
  pending[count++] = enter(0);
  while (count > 0) {
    const Entered next = pending[--count];
    if (!within_reach(next.t)) continue;
    const Node& node = nodes_[next.node];
    if (node.count == 0) {
      const Entered a = enter(node.first);
      const Entered b = enter(node.first + 1);
      pending[count++] = a.t <= b.t ? b : a;
      pending[count++] = a.t <= b.t ? a : b;
      continue;
    }
    for (const Item& item : items_of(node)) {
      if (within_reach(test.entry(item.box)) && !report(visit, item.index)) return;
    }
  }
}

}  // namespace qm
