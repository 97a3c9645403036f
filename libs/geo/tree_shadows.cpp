/*
 * Corrects and extends a list of trees by walking over a classified photo in small steps along the
 * shadow direction. Given trees are first raised to match the tips of their own shadows; then the
 * photo is scanned for further tips, and each is walked back towards the sun to place a tree. Both
 * walks check their shadow with shadow_width. The given trees must come first, because their
 * corrected heights decide which found trees are dropped.
 */
#include "geo/tree_shadows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qm::geo {
namespace {

constexpr double kLongestWalk = 90;  ///< Metres along a shadow.
constexpr double kWidestSide = 14;   ///< Metres across a shadow, on either side.
constexpr double kBridgedGap = 0.6;  ///< Lit gaps in a shadow that are shorter than this are bridged.
constexpr double kTallestTree = 45;

// The floor of 2 cm bounds the work: the longest walk of 90 m then takes about 4500 steps.
double step_of(const PhotoShadowMask& mask) { return std::max(std::min(mask.pixel_size.x, mask.pixel_size.y), 0.02); }

bool reads(const PhotoShadowMask& mask, Vec2 point, PhotoCell cell) { return mask.at(point) == cell; }

/// The tree lengthened to its shadow's tip, where that shadow is its own.
void read_own_shadow(const PhotoShadowMask& mask, const SunEstimate& sun, CanopyTree& tree) {
  const Vec2 u = sun.shadow_dir, origin{tree.x, tree.y};
  const double s = step_of(mask), k = sun.shadow_ratio, r = tree.crown_radius;
  std::optional<double> first, last;
  for (int n = 0;; ++n) {
    const double e = 0.7 * r + n * s;
    if (e > kLongestWalk) return;
    const auto cell = mask.at(origin + u * e);
    // A shadow cut off by the photo's edge or a building shows no tip, so the tree stays as it is.
    if (!cell || *cell == PhotoCell::Building) return;
    if (!first) {
      if (*cell == PhotoCell::Shadow) {
        first = last = e;
      } else if (e > r + 2) {
        return;
      }
      continue;
    }
    if (*cell == PhotoCell::Shadow) {
      last = e;
    } else if (e - *last > kBridgedGap) {
      break;
    }
  }
  const double tip = *last;
  const auto width = shadow_width(mask, origin, u, std::max(*first, tip - 4 * k * std::max(r, 1.0)), tip);
  if (!width || *width > 2 * r + 3) return;
  // With a ratio of 1, shadow reaching 10 m from the centre gives a height of 10 m. Shadows only
  // raise a tree: one already 12 m high keeps its values.
  const double height = tip / k;
  if (height > tree.height && height <= kTallestTree) {
    tree.height = height;
    tree.from_shadow = true;
    tree.crown_radius = std::min(std::max(r, *width / 2), 7.0);
  }
}

/// A tree whose shadow's tip lies at `tip`, or none.
std::optional<CanopyTree> tree_behind_tip(const PhotoShadowMask& mask, const SunEstimate& sun, Vec2 tip) {
  const Vec2 u = sun.shadow_dir;
  const double s = step_of(mask), k = sun.shadow_ratio;
  double length = 0;
  bool ended = false;
  for (int n = 0;; ++n) {
    const double d = n * s;
    if (d > kLongestWalk) break;
    const auto cell = mask.at(tip - u * d);
    if (!cell || *cell == PhotoCell::Building) return std::nullopt;
    if (*cell == PhotoCell::Shadow) {
      length = d;
    } else if (d > length + kBridgedGap) {
      ended = true;
      break;
    }
  }
  if (!ended || length / k < 3.2) return std::nullopt;
  const auto width = shadow_width(mask, tip, -u, 0, std::max(0.4 * length, s));
  if (!width) return std::nullopt;
  const double radius = std::clamp(*width / 2, 0.5, 7.0);
  // The centre lies one radius sunward of the shadow's near end. A streak 8 m long and 3 m wide
  // puts it 9.5 m from the tip, which at a ratio of 1 is also the height.
  const Vec2 centre = tip - u * (length + radius);
  const auto at_centre = mask.at(centre);
  if (!at_centre || *at_centre == PhotoCell::Building) return std::nullopt;
  const double spacing = std::max(radius / 6, s);
  std::size_t counted = 0, open = 0;
  for (int a = 0;; ++a) {
    const double ox = -radius + a * spacing;
    if (ox > radius) break;
    for (int b = 0;; ++b) {
      const double oy = -radius + b * spacing;
      if (oy > radius) break;
      if (ox * ox + oy * oy > radius * radius) continue;
      const auto cell = mask.at(centre + Vec2{ox, oy});
      // Samples on buildings or off the photo enter neither count; of the rest, at least half must
      // be open.
      if (!cell || *cell == PhotoCell::Building) continue;
      ++counted;
      if (*cell == PhotoCell::Open) ++open;
    }
  }
  if (counted == 0 || 2 * open < counted) return std::nullopt;
  const double height = (length + radius) / k;
  if (height < 5 || height > kTallestTree) return std::nullopt;
  return CanopyTree{centre.x, centre.y, height, radius, true};
}

}  // namespace

std::optional<double> shadow_width(const PhotoShadowMask& mask, Vec2 point, Vec2 direction, double from, double to) {
  const double s = step_of(mask);
  std::array<double, 7> widths{};
  for (int i = 0; i < 7; ++i) {
    const Vec2 station = point + direction * (from + (i + 0.5) * (to - from) / 7);
    // Both sides are measured from the same centre sample, so one step is added for it: shadow out
    // to 1 m on either side in steps of 0.25 m gives 2.25 m.
    double width = s;
    for (const Vec2 normal : {Vec2{-direction.y, direction.x}, Vec2{direction.y, -direction.x}}) {
      double last = 0;
      for (int n = 0;; ++n) {
        const double w = n * s;
        if (w > kWidestSide) return std::nullopt;
        if (reads(mask, station + normal * w, PhotoCell::Shadow)) {
          last = w;
        } else if (w > last + 0.3) {
          break;
        }
      }
      width += last;
    }
    widths[static_cast<std::size_t>(i)] = width;
  }
  std::ranges::sort(widths);
  return widths[3];
}

std::vector<CanopyTree> read_tree_shadows(const PhotoShadowMask& mask, const SunEstimate& sun,
                                          const std::vector<CanopyTree>& trees) {
  const Vec2 u = sun.shadow_dir;
  const double k = sun.shadow_ratio;
  if (!std::isfinite(k) || !(k > 0.05) || !(std::abs(u.x * u.x + u.y * u.y - 1) < 1e-6) || mask.width == 0 ||
      mask.height == 0) {
    return trees;
  }
  std::vector<CanopyTree> list = trees;
  for (CanopyTree& tree : list) read_own_shadow(mask, sun, tree);

  const double s = step_of(mask);
  const std::size_t rows = static_cast<std::size_t>((mask.max.y - mask.min.y) / s);
  const std::size_t columns = static_cast<std::size_t>((mask.max.x - mask.min.x) / s);
  std::vector<CanopyTree> found;
  for (std::size_t j = 0; j < rows; j += 2) {
    for (std::size_t i = 0; i < columns; i += 2) {
      const Vec2 tip{mask.min.x + (static_cast<double>(i) + 0.5) * s, mask.max.y - (static_cast<double>(j) + 0.5) * s};
      if (!reads(mask, tip, PhotoCell::Shadow)) continue;
      // A tip needs open ground right after it down the shadow; a building or the photo's edge
      // there does not count.
      if (!std::ranges::all_of(std::array{0.3, 0.6, 0.9},
                               [&](double d) { return reads(mask, tip + u * d, PhotoCell::Open); })) {
        continue;
      }
      if (auto tree = tree_behind_tip(mask, sun, tip)) found.push_back(*tree);
    }
  }
  // One shadow can offer several tips. The tallest tree is tried first and then hides its
  // neighbours; equal heights keep their scan order.
  std::ranges::stable_sort(found, std::ranges::greater{}, &CanopyTree::height);

  for (const CanopyTree& tree : found) {
    if (list.size() >= kMaxTrees) break;
    const bool hidden = std::ranges::any_of(list, [&](const CanopyTree& kept) {
      const double dx = tree.x - kept.x, dy = tree.y - kept.y;
      if (std::hypot(dx, dy) < std::max(kept.crown_radius, tree.crown_radius) + 1.5) return true;
      // At a ratio of 1, a kept tree 10 m high with a crown radius of 3 m hides one of radius 1.5
      // m that stands less than 10 m down its shadow and less than 5 m off its axis.
      const double along = dx * u.x + dy * u.y, across = std::abs(dx * u.y - dy * u.x);
      return along > 0 && along < kept.height * k && across < kept.crown_radius + tree.crown_radius + 0.5;
    });
    if (!hidden) list.push_back(tree);
  }
  std::ranges::stable_sort(list, std::ranges::greater{}, &CanopyTree::height);
  return list;
}

}  // namespace qm::geo
