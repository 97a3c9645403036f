#include "geom/plan_clip.h"

#include <cmath>

namespace qm {
namespace {

constexpr double kClipMergeDistance = 1e-12;

/// Appends to `out` the part of `polygon` where `side` is not negative: each point on that side, and after it the
/// crossing of its edge to the next point where the edge leaves or enters that side.
template <class Side>
void clip_to_side(std::span<const Vec2> polygon, Side side, std::vector<Vec2>& out) {
  if (polygon.empty()) return;
  double next_side = side(polygon.front());
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 p = polygon[i];
    const Vec2 q = polygon[(i + 1) % polygon.size()];
    const double sp = next_side;
    const double sq = next_side = side(q);
    if (sp >= 0) out.push_back(p);
    if ((sp >= 0) != (sq >= 0)) {
      const double t = sp / (sp - sq);
      if (std::isfinite(t)) out.push_back(p + (q - p) * t);
    }
  }
}

}  // namespace

std::vector<Vec2> clip_half_plane(std::span<const Vec2> polygon, double a, double b, double c) {
  std::vector<Vec2> kept;
  const auto side = [&](Vec2 p) { return c - (a * p.x + b * p.y); };
  clip_to_side(polygon, side, kept);
  return kept;
}

void clip_to_convex(std::span<const Vec2> subject, std::span<const Vec2> clip, std::vector<Vec2>& out,
                    std::vector<Vec2>& scratch) {
  // Each step clips `out` into `scratch`, and the two trade their contents.
  out.assign(subject.begin(), subject.end());
  for (std::size_t k = 0; k < clip.size() && !out.empty(); ++k) {
    const Vec2 origin = clip[k];
    const Vec2 e = clip[(k + 1) % clip.size()] - origin;
    scratch.clear();
    const auto side = [&](Vec2 p) { return cross(e, p - origin); };
    clip_to_side(out, side, scratch);
    out.swap(scratch);
  }
  std::size_t kept = 0;
  for (const Vec2 p : out) {
    if (kept == 0 || distance(p, out[kept - 1]) > kClipMergeDistance) out[kept++] = p;
  }
  out.resize(kept);
  if (out.size() > 1 && distance(out.back(), out.front()) <= kClipMergeDistance) out.pop_back();
}

std::vector<Vec2> clip_to_convex(std::span<const Vec2> subject, std::span<const Vec2> clip) {
  std::vector<Vec2> out;
  std::vector<Vec2> scratch;
  clip_to_convex(subject, clip, out, scratch);
  return out;
}

}  // namespace qm
