/*
 * Builds, changes and searches a tree whose nodes are held by shared pointer. `entry_of` derives a
 * sort key from the rounded box and the id, so an item gives the same key whether it is inserted,
 * looked for or erased. Changes follow one path by key, pass each existing node through `unshare`
 * first, and refresh the parent's key and bounds on the way back. Searches by place ignore the
 * keys and enter each subtree whose bounds pass the test. No node stays empty between calls, which
 * `summary` and `place_of` rely on.
 */
#include "model/topology/box_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <iterator>
#include <limits>

#include "geom/ray.h"
#include "model/core/shared.h"

namespace qm {
namespace {

// A node splits on reaching this count, so between calls it holds at most 15 entries.
constexpr std::size_t kMaxEntries = 16;
/// How full a tree is built, leaving room to insert without splitting.
constexpr std::size_t kPackedEntries = 12;

// With 40 bits per axis, these steps reach 2^31 inches to either side of the origin. Centers
// farther out are clamped, which costs only locality, since the id still tells keys apart.
constexpr double kCurveStepsPerInch = 256;
constexpr int kBitsPerHalf = 20;
// The class fills the four bits above the 60 curve bits of `SortKey::high`; a larger one would be
// shifted out.
constexpr int kLargestSizeClass = 15;

struct CompactBox {
  std::array<float, 3> min;
  std::array<float, 3> max;

  Aabb widened() const { return {{min[0], min[1], min[2]}, {max[0], max[1], max[2]}}; }

  void add(const CompactBox& other) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      min[axis] = std::min(min[axis], other.min[axis]);
      max[axis] = std::max(max[axis], other.max[axis]);
    }
  }
};

/// The float just below `x`, as `std::nextafter` towards the lowest gives it, for a finite `x` above the lowest.
float next_below(float x) {
  // Without this, +0 would take the `bits + 1` branch and come out as the smallest positive float,
  // above `x`.
  if (x == 0) return -std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<std::uint32_t>(x);
  // Apart from the sign, the bits count the magnitude, so a negative number gets lower as they
  // count up.
  return std::bit_cast<float>(x > 0 ? bits - 1 : bits + 1);
}

float round_down(double value) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  const auto nearest = static_cast<float>(std::clamp<double>(value, -kLargest, kLargest));
  // The cast rounds to nearest and may land above `value`: 0.1 becomes 0.100000001, so 0.099999994
  // is taken instead. The lowest float stays, because only minus infinity lies below it.
  return nearest > value && nearest != -kLargest ? next_below(nearest) : nearest;
}

CompactBox compact(const Aabb& box) {
  // Rounding the negated maximum down and negating it again rounds it up.
  return {{round_down(box.min.x), round_down(box.min.y), round_down(box.min.z)},
          {-round_down(-box.max.x), -round_down(-box.max.y), -round_down(-box.max.z)}};
}

/// Where a box stands in the tree's order.
struct SortKey {
  std::uint64_t high = 0;
  // Decides only between centers of one size class that lie in the same cube of 4096 inches, which
  // is 2^20 steps.
  std::uint64_t low = 0;
  std::uint64_t id = 0;

  friend auto operator<=>(const SortKey&, const SortKey&) = default;
};

/// Moves each of the low `kBitsPerHalf` bits to three times its place.
std::uint64_t spread_bits(std::uint64_t bits) {
  // The mask lets a caller pass a whole 40-bit place and get its lower half spread.
  bits &= (1u << kBitsPerHalf) - 1;
  // Each step moves half of every group of bits up and masks off the stale copies, until two free
  // bits follow each one for the other axes: 0b101 becomes 0b1000001.
  bits = (bits | bits << 32) & 0x001f00000000ffff;
  bits = (bits | bits << 16) & 0x001f0000ff0000ff;
  bits = (bits | bits << 8) & 0x100f00f00f00f00f;
  bits = (bits | bits << 4) & 0x10c30c30c30c30c3;
  return (bits | bits << 2) & 0x1249249249249249;
}

/// Boxes whose extents differ by less than a factor of four or so stay together; a long edge among short ones would
/// make their node's box useless.
std::uint64_t size_class(const Aabb& box) {
  const Vec3 size = box.size();
  const double largest = std::max({size.x, size.y, size.z, 1.0});
  // The exponent of a normal number is its binary logarithm, which saves a call for every box.
  const int exponent = static_cast<int>(std::bit_cast<std::uint64_t>(largest) >> 52 & 0x7ff);
  const int logarithm = exponent != 0 && exponent != 0x7ff ? exponent - 1023 : std::ilogb(largest);
  // Halving the logarithm gives a class a factor of four: 4 up to 16 inches is class 1, and
  // everything below 4 is class 0.
  return std::min(logarithm / 2, kLargestSizeClass);
}

/// A box in a leaf, or the lowest key and the bounds of a subtree.
struct Entry {
  SortKey key;
  CompactBox box;
};

Entry entry_of(const BoxIndex::Item& item) {
  constexpr double kHalfRange = std::uint64_t{1} << (2 * kBitsPerHalf - 1);
  const CompactBox box = compact(item.box);
  // The center is taken from the rounded box, so the key depends on nothing that the entry does
  // not store.
  const Vec3 center = box.widened().center();
  SortKey key{size_class(box.widened()) << (3 * kBitsPerHalf), 0, item.id};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // The upper limit keeps the place below 2^40. A center at 1 inch gives 256 steps and the place
    // 2^39 + 256, and negative coordinates sort below positive ones.
    const double steps = std::clamp(center[axis] * kCurveStepsPerInch, -kHalfRange, kHalfRange - 1);
    const auto place = static_cast<std::uint64_t>(steps + kHalfRange);
    key.high |= spread_bits(place >> kBitsPerHalf) << axis;
    key.low |= spread_bits(place) << axis;
  }
  return {key, box};
}

}  // namespace

struct BoxIndex::Node {
  using Pointer = std::shared_ptr<Node>;

  /// In key order.
  std::vector<Entry> entries;
  /// One for each entry; none in a leaf.
  std::vector<Pointer> children;

  bool is_leaf() const { return children.empty(); }

  Entry summary() const {
    // The first entry has the lowest key, which thus becomes the key of the whole subtree.
    Entry all = entries.front();
    for (const Entry& entry : entries) all.box.add(entry.box);
    return all;
  }

  std::size_t count_up_to(const SortKey& key) const {
    return std::ranges::upper_bound(entries, key, {}, &Entry::key) - entries.begin();
  }

  /// The entry that is, or leads to, `key` if any does.
  std::size_t place_of(const SortKey& key) const { return std::max<std::size_t>(count_up_to(key), 1) - 1; }

  void adopt(std::size_t place, Pointer child) {
    // The summary has to be read before the next line moves `child` away. Both lists take the same
    // place, to stay in step.
    entries.insert(entries.begin() + place, child->summary());
    children.insert(children.begin() + place, std::move(child));
  }

  /// Returns the upper half of this node when it has had to split.
  Pointer insert(const Entry& entry) {
    if (is_leaf()) {
      entries.insert(entries.begin() + count_up_to(entry.key), entry);
    } else {
      // A key below all others goes to the first child, whose entry then takes it as its lowest
      // key.
      const std::size_t place = place_of(entry.key);
      Pointer upper_half = unshare(children[place]).insert(entry);
      // Read after the insertion, because the child may have a new lowest key, or a smaller box
      // after handing over its upper half.
      entries[place] = children[place]->summary();
      if (upper_half) adopt(place + 1, std::move(upper_half));
    }
    return entries.size() < kMaxEntries ? nullptr : split();
  }

  Pointer split() {
    // Of 16 entries 8 stay here, so the parent's pointer goes on standing for the lower half.
    const std::size_t half = entries.size() / 2;
    auto upper = std::make_shared<Node>();
    upper->entries.assign(entries.begin() + half, entries.end());
    entries.resize(half);
    if (!is_leaf()) {
      upper->children.assign(std::move_iterator(children.begin() + half), std::move_iterator(children.end()));
      children.resize(half);
    }
    return upper;
  }

  /// Nodes are left to thin out, and go when they are empty.
  bool erase(const SortKey& key) {
    const std::size_t place = place_of(key);
    if (is_leaf()) {
      if (entries[place].key != key) return false;
    } else {
      Node& child = unshare(children[place]);
      if (!child.erase(key)) return false;
      if (!child.entries.empty()) {
        entries[place] = child.summary();
        return true;
      }
      // A node that loses its last child loses its last entry below too, so its own parent drops
      // it before it could pass for a leaf.
      children.erase(children.begin() + place);
    }
    entries.erase(entries.begin() + place);
    return true;
  }

  // `accept` must hold for any box that encloses an accepted one, or else a match is lost when its
  // subtree is turned down.
  template <class Accept>
  void find(const Accept& accept, std::vector<std::uint64_t>& found) const {
    for (std::size_t place = 0; place < entries.size(); ++place) {
      if (!accept(entries[place].box.widened())) continue;
      if (is_leaf()) {
        found.push_back(entries[place].key.id);
      } else {
        children[place]->find(accept, found);
      }
    }
  }
};

BoxIndex::BoxIndex(std::span<const Item> items) {
  std::vector<Entry> entries;
  entries.reserve(items.size());
  for (const Item& item : items) {
    if (!item.box.empty()) entries.push_back(entry_of(item));
  }
  std::ranges::sort(entries, {}, &Entry::key);
  size_ = entries.size();

  std::vector<Node::Pointer> level;
  for (std::size_t first = 0; first < size_; first += kPackedEntries) {
    level.push_back(std::make_shared<Node>());
    level.back()->entries.assign(entries.begin() + first, entries.begin() + std::min(first + kPackedEntries, size_));
  }
  // Each round packs up to 12 nodes under a parent: 200 boxes make 17 leaves, then 2 parents, then
  // the root.
  while (level.size() > 1) {
    std::vector<Node::Pointer> parents;
    for (std::size_t i = 0; i < level.size(); ++i) {
      if (i % kPackedEntries == 0) parents.push_back(std::make_shared<Node>());
      parents.back()->adopt(i % kPackedEntries, std::move(level[i]));
    }
    level = std::move(parents);
  }
  if (!level.empty()) root_ = std::move(level.front());
}

void BoxIndex::insert(const Item& item) {
  if (item.box.empty()) return;
  if (!root_) root_ = std::make_shared<Node>();
  if (Node::Pointer upper_half = unshare(root_).insert(entry_of(item))) {
    auto taller = std::make_shared<Node>();
    // The tree gains height only here, above the old root, so all leaves stay at the same depth.
    taller->adopt(0, std::move(root_));
    taller->adopt(1, std::move(upper_half));
    root_ = std::move(taller);
  }
  ++size_;
}

bool BoxIndex::erase(const Item& item) {
  // Empty boxes are never stored, so taking one out counts as done.
  if (item.box.empty()) return true;
  if (!root_ || !unshare(root_).erase(entry_of(item).key)) return false;
  if (--size_ == 0) root_.reset();
  return true;
}

bool BoxIndex::contains(const Item& item) const {
  if (!root_ || item.box.empty()) return false;
  const Entry wanted = entry_of(item);
  for (const Node* node = root_.get();;) {
    const std::size_t place = node->place_of(wanted.key);
    const Entry& entry = node->entries[place];
    // Bounds that do not cover the wanted box rule out the whole subtree, so a miss can end above
    // the leaves.
    if (!entry.box.widened().contains(wanted.box.widened())) return false;
    if (node->is_leaf()) return entry.key == wanted.key;
    node = node->children[place].get();
  }
}

Aabb BoxIndex::bounds() const { return root_ && !root_->entries.empty() ? root_->summary().box.widened() : Aabb{}; }

std::vector<std::uint64_t> BoxIndex::find_overlapping(const Aabb& box) const {
  std::vector<std::uint64_t> found;
  if (root_) root_->find([&](const Aabb& other) { return box.overlaps(other); }, found);
  return found;
}

std::vector<std::uint64_t> BoxIndex::find_along(const Segment& segment, double margin) const {
  const Aabb reach = aabb_of(segment.a, segment.b).grown(margin);
  const RayBoxTest ray({segment.a, segment.b - segment.a}, margin);
  std::vector<std::uint64_t> found;
  // The segment's own grown box is tested first; it turns down boxes that the ray would meet only
  // beyond the segment's ends.
  if (root_) root_->find([&](const Aabb& box) { return reach.overlaps(box) && ray.entry(box) < kInfinity; }, found);
  return found;
}

}  // namespace qm
