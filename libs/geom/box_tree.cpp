#include "geom/box_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/check.h"

namespace qm {
namespace {

constexpr std::size_t kLeafSize = 4;

/// Where a box lies along an axis, for ordering; never NaN, even for an endless box.
double position(const Aabb& box, std::size_t axis) {
  const double sum = box.min[axis] + box.max[axis];
  return std::isnan(sum) ? 0 : sum;
}

std::size_t longest_axis(const Vec3& size) {
  return size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
}

}  // namespace

class BoxTree::Builder {
 public:
  explicit Builder(BoxTree& tree) : nodes_(tree.nodes_), items_(tree.items_) {}

  /// Makes `node` the subtree of `items`, which it reorders.
  void build(std::uint32_t node, std::span<Item> items, std::size_t depth) {
    Aabb box;
    if (items.size() <= kLeafSize) {
      for (const Item& item : items) box.add(item.box);
      nodes_[node] = {box, static_cast<std::uint32_t>(items.data() - items_.data()),
                      static_cast<std::uint32_t>(items.size())};
      return;
    }
    const std::size_t half = split(items, depth);
    const auto children = static_cast<std::uint32_t>(nodes_.size());
    nodes_.resize(nodes_.size() + 2);
    build(children, items.first(half), depth + 1);
    build(children + 1, items.subspan(half), depth + 1);
    box.add(nodes_[children].box);
    box.add(nodes_[children + 1].box);
    nodes_[node] = {box, children, 0};
  }

 private:
  /// Parts the items in two and returns the size of the first part. Halving their space gives the tighter boxes;
  /// halving their number bounds the depth, and takes over where the first fails or has gone deep.
  static std::size_t split(std::span<Item> items, std::size_t depth) {
    Aabb spread;
    for (const Item& item : items) spread.add(item.box.min + item.box.max);
    const std::size_t axis = longest_axis(spread.size());
    const auto key = [axis](const Item& item) { return position(item.box, axis); };

    if (depth < kMaxDepth - std::numeric_limits<std::uint32_t>::digits) {
      const double middle = spread.center()[axis];
      const std::size_t above = std::ranges::partition(
                                    items, [middle](double at) { return at < middle; }, key)
                                    .size();
      if (above > 0 && above < items.size()) return items.size() - above;
    }
    const std::size_t half = items.size() / 2;
    std::ranges::nth_element(items, items.begin() + static_cast<std::ptrdiff_t>(half), {}, key);
    return half;
  }

  std::vector<Node>& nodes_;
  std::vector<Item>& items_;
};

BoxTree::BoxTree(std::span<const Aabb> boxes) {
  QM_CHECK(boxes.size() <= std::numeric_limits<std::uint32_t>::max() / 2);
  items_.reserve(boxes.size());
  for (std::uint32_t index = 0; index < boxes.size(); ++index) {
    // Only a box that is neither empty nor NaN overlaps itself.
    if (boxes[index].overlaps(boxes[index])) items_.push_back({boxes[index], index});
  }
  if (items_.empty()) return;
  nodes_.reserve(items_.size());
  nodes_.emplace_back();
  Builder(*this).build(0, items_, 0);
}

std::vector<std::uint32_t> BoxTree::find_overlapping(const Aabb& box) const {
  return find_where([&box](const Aabb& other) { return box.overlaps(other); });
}

std::vector<std::uint32_t> BoxTree::find_along(const Ray& ray, double margin, double reach) const {
  std::vector<std::uint32_t> found;
  visit_along(ray, margin, reach, [&found](std::uint32_t index) { found.push_back(index); });
  return ascending(std::move(found));
}

std::vector<std::uint32_t> BoxTree::ascending(std::vector<std::uint32_t> indices) {
  std::ranges::sort(indices);
  return indices;
}

}  // namespace qm
