/*
 * Fits the plan to uneven ground from the terrain heights of the site's grid cells. Elements that
 * need level ground get a pad at a median height, pad edges that stand well off the ground outside
 * get walls, and where a path's centre line crosses a wall, steps are added and the wall is
 * opened. The stages hand their results on through `pads_`, `walls_` and `steps_`, so they run in
 * that order. The elements and path lines must be complete beforehand, as both are only read here.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_phases.h"
#include "geom/polygon.h"

// Earthworks: level pads under what needs flat ground, retaining walls at their edges and steps where paths cross.
namespace qm::design::layout {

using enum ElementKind;

// Gives no height outside the grid, off the garden cells, past the end of the height list or where
// the height isn't finite, so callers can count the samples they really got.
std::optional<double> PlanMaker::usable_height(Vec2 p) const {
  const SiteGrid& g = site_.grid;
  const std::optional<std::size_t> k = g.cell_at(p);
  if (!k || !g.garden_cell(*k) || *k >= g.height.size() || !std::isfinite(g.height[*k])) return std::nullopt;
  return g.height[*k];
}

void PlanMaker::earthworks() {
  static constexpr ElementKind kLevelled[]{Terrace, Seat,       Kitchen, RaisedBed, Pool,   SwimmingPond,
                                           Shed,    Greenhouse, Play,    Barbecue,  FirePit};
  const double cell = site_.grid.cell;
  const double cell_area = cell * cell;
  for (const Element& element : elements_) {
    if (std::ranges::find(kLevelled, element.kind) == std::end(kLevelled)) continue;
    // A pool takes 0.9 m rather than 0.3 m so that its pad also carries the 0.6 m surround, with
    // the same 0.3 m to spare.
    for (const Shape& shape : intersect(grow(element.shapes, element.kind == Pool ? 0.9 : 0.3), plot_)) {
      if (shape.empty()) continue;
      const Ring ring = ring_ccw(shape.front());
      const auto box = outline_bounds(std::vector<Shape>{Shape{ring}});
      if (!box) continue;
      std::vector<double> heights, house;
      for (double y = box->min.y + cell / 2; y < box->max.y; y += cell)
        for (double x = box->min.x + cell / 2; x < box->max.x; x += cell) {
          const Vec2 p{x, y};
          if (!ring_contains(ring, p)) continue;
          const std::optional<double> h = usable_height(p);
          if (!h) continue;
          heights.push_back(*h);
          if (element.kind == Terrace && outline_distance(site_.built, p) < 1.0) house.push_back(*h);
        }
      if (heights.size() < 4) continue;
      const auto [lo, hi] = std::ranges::minmax(heights);
      const double range = hi - lo;
      const double size = std::max(length(box->max - box->min), 1.0);
      // `size` is the diagonal of the box: at 3 by 4 m it is 5 m, so a height range under 0.1 m (2
      // %) stays as it is.
      if (range < 0.05 || range / size < 0.02) continue;
      // A terrace takes the level of the ground within 1 m of the buildings when at least two
      // samples lie there, so that it meets the house; otherwise the median of the whole pad keeps
      // single odd heights from moving it.
      const double z = house.size() >= 2 ? median(house) : median(heights);
      double cut = 0, fill = 0;
      for (const double h : heights) {
        cut += std::max(h - z, 0.0) * cell_area;
        fill += std::max(z - h, 0.0) * cell_area;
      }
      pads_.push_back({element.kind, ring, z, cut, fill});
    }
  }
  for (const Pad& pad : pads_) pad_walls(pad);
  // This needs the pads of all elements, since steps are turned away from whichever pad they would
  // run into. The note below then counts only the wall left after the openings.
  steps_and_wall_cuts();
  if (pads_.empty() && walls_.empty() && steps_.empty()) return;
  double cut = 0, fill = 0;
  for (const Pad& pad : pads_) {
    cut += pad.cut;
    fill += pad.fill;
  }
  const std::string walls =
      walls_.empty() ? "" : fmt::format(", {:.0f} m of retaining wall", walls_length({{}, walls_, {}}));
  const std::string flights =
      steps_.empty() ? "" : fmt::format(", {} flight{} of steps", steps_.size(), steps_.size() == 1 ? "" : "s");
  notes_.push_back(fmt::format("{}{} level pad{} (cut {:.1f} m³, fill {:.1f} m³){}{}", kEarthworksNote, pads_.size(),
                               pads_.size() == 1 ? "" : "s", cut, fill, walls, flights));
}

// Compares `z` with the ground 1 m outside edge `k`, sampled every half metre. The ring must be
// counter-clockwise for `out` to point outwards. The median difference, up or down, decides
// whether a wall is needed, but the largest one is returned so that the wall is high enough along
// the whole edge.
std::optional<double> PlanMaker::edge_wall(const Ring& ring, double z, std::size_t k) const {
  const Vec2 a = ring[k], b = ring[(k + 1) % ring.size()];
  const Vec2 d = b - a;
  const double l = length(d);
  if (!(l >= 1.0)) return std::nullopt;
  const Vec2 out{d.y / l, -d.x / l};
  const auto samples = static_cast<std::size_t>(std::floor(2 * l));
  std::vector<double> diffs;
  for (std::size_t s = 0; s <= samples; ++s) {
    const Vec2 p = a + d * std::min(static_cast<double>(s) * 0.5 / l, 1.0) + out;
    if (const std::optional<double> h = usable_height(p)) diffs.push_back(std::abs(z - *h));
  }
  if (diffs.empty() || 2 * diffs.size() < samples) return std::nullopt;
  const double top = *std::ranges::max_element(diffs);
  if (!(median(diffs) > 0.45)) return std::nullopt;
  return top;
}

void PlanMaker::pad_walls(const Pad& pad) {
  const std::size_t n = pad.ring.size();
  if (n < 3) return;
  std::vector<std::optional<double>> need(n);
  for (std::size_t k = 0; k < n; ++k) need[k] = edge_wall(pad.ring, pad.z, k);
  if (std::ranges::none_of(need, [](const auto& h) { return h.has_value(); })) return;
  const Shapes grown = grow(std::vector<Shape>{Shape{pad.ring}}, 0.15);
  if (grown.empty() || grown.front().empty()) return;
  const Ring outer = ring_ccw(grown.front().front());
  // Walls stand on the grown ring while `need` is indexed by the pad's edges; if growing changed
  // the number of corners, the two can't be paired.
  if (outer.size() != n) return;
  // Growing may start the ring at another corner, so the one nearest to the pad's first corner
  // becomes vertex 0.
  std::size_t shift = 0;
  double nearest = kInfinity;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = distance(outer[i], pad.ring.front());
    if (d < nearest) {
      nearest = d;
      shift = i;
    }
  }
  const auto vertex = [&](std::size_t i) { return outer[(i + shift) % n]; };
  const auto first_free = std::ranges::find_if(need, [](const auto& h) { return !h.has_value(); });
  // Starting just after an edge without a wall keeps a run that passes the ring's first corner in
  // one piece. With four edges and walls on 3 and 0, the start is 2 and the run 3, 0 gives one
  // line of three points.
  const std::size_t start = first_free == need.end() ? 0 : static_cast<std::size_t>(first_free - need.begin()) + 1;
  Line line;
  double height = 0;
  const auto close = [&] {
    if (line.size() >= 2) walls_.push_back({line, height});
    line.clear();
    height = 0;
  };
  for (std::size_t step = 0; step < n; ++step) {
    const std::size_t k = (start + step) % n;
    if (!need[k]) {
      close();
      continue;
    }
    if (line.empty()) line.push_back(vertex(k));
    line.push_back(vertex(k + 1));
    height = std::max(height, *need[k]);
  }
  close();
}

void PlanMaker::steps_and_wall_cuts() {
  std::vector<Wall> cut_walls;
  const double half = settings_.path_width / 2 + 0.2;
  for (const Wall& wall : walls_) {
    const std::vector<double> cum = arc_lengths(wall.line);
    std::vector<double> crossings;
    for (const Line& centre : lines_) {
      if (centre.size() < 2) continue;
      // The path is drawn back by 1 m before its first point, so that one starting just beyond a
      // wall still crosses it.
      Line path{centre[0] - (centre[1] - centre[0]) / std::max(distance(centre[0], centre[1]), 1e-9)};
      path.insert(path.end(), centre.begin(), centre.end());
      for (std::size_t i = 0; i + 1 < path.size(); ++i)
        for (std::size_t j = 0; j + 1 < wall.line.size(); ++j) {
          const Vec2 p = path[i], r = path[i + 1] - path[i];
          const Vec2 q = wall.line[j], s = wall.line[j + 1] - wall.line[j];
          const double denom = cross(r, s);
          if (std::abs(denom) < 1e-12) continue;
          const double t = cross(q - p, s) / denom, u = cross(q - p, r) / denom;
          if (t < 0 || t > 1 || u < 0 || u > 1) continue;
          const Vec2 x = p + r * t;
          Vec2 dir = r / std::max(length(r), 1e-9);
          if (std::ranges::any_of(pads_, [&](const Pad& pad) { return ring_contains(pad.ring, x + dir * 0.5); }))
            dir = -dir;
          // Each tread is 0.3 m long and rises at most 0.16 m: a 0.5 m wall gives 4 treads, which
          // reach 1.2 m out from the wall.
          const double treads = std::max(2.0, std::ceil(wall.height / 0.16));
          steps_.push_back({{x - dir * 0.3, x + dir * (treads * 0.3)}, settings_.path_width, wall.height});
          crossings.push_back(cum[j] + u * length(s));
        }
    }
    if (crossings.empty()) {
      cut_walls.push_back(wall);
      continue;
    }
    std::vector<std::pair<double, double>> windows;
    for (const double c : crossings) windows.emplace_back(c - half, c + half);
    std::ranges::sort(windows);
    // `kept` collects the gaps between the openings, which may overlap. On a 10 m wall with `half`
    // at 0.8, crossings at 3 and 4 open 2.2 to 3.8 and 3.2 to 4.8, leaving 0 to 2.2 and 4.8 to 10.
    std::vector<std::pair<double, double>> kept;
    double at = 0;
    for (const auto& [a, b] : windows) {
      if (a > at) kept.emplace_back(at, a);
      at = std::max(at, b);
    }
    const double total = cum.empty() ? 0 : cum.back();
    if (total > at) kept.emplace_back(at, total);
    for (Line& piece : interval_pieces(wall.line, kept)) cut_walls.push_back({std::move(piece), wall.height});
  }
  walls_ = std::move(cut_walls);
}

}  // namespace qm::design::layout
