/*
 * Chooses species and places for everything that grows, once beds, lawn, gravel and meadow are
 * fixed. Areas go through `add_fill`, which leaves their spacing open, while single trees are
 * added directly as points. `widen_spacing` closes the phase by giving each fill its spacing from
 * the total number of plants. Choices that look random come from hashes of the seed, so a plan can
 * be repeated.
 */
#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "engine/cmd/design/palette.h"
#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_phases.h"
#include "geom/polygon.h"
#include "model/garden/plant_library.h"

// Planting: bed layers, lawn trees, gravel grasses, meadow drifts, feature trees and the spacing of large fills.
namespace qm::design::layout {

using enum ElementKind;

void PlanMaker::planting() {
  for (std::size_t p = 0; p < beds_.size(); ++p) plant_bed(beds_[p], p);
  lawn_trees();
  gravel_planting();
  meadow_drifts();
  feature_trees();
  // Must follow the last `add_fill`: a fill added later would be missing from the count and keep a
  // spacing of 0.
  widen_spacing();
  if (brief_.washing_line) notes_.push_back("washing line: place a rotary dryer on the lawn's sunniest edge");
  if (!site_.trees.empty() && !brief_.keep_trees &&
      std::ranges::any_of(site_.trees, [](const DesignTree& t) { return t.kept; }))
    notes_.push_back("the trees marked to keep are kept (remove them by hand if they must go)");
}

void PlanMaker::plant_bed(const Shape& piece, std::size_t index) {
  const Shapes whole{piece};
  const Shapes subs = keep_pieces(subtract(whole, hedge_band_), 1.0, 0.5);
  const double sun = mean_sun(whole);
  // A piece that is more than half wet gets one species throughout and no layers.
  if (outline_area(intersect(whole, wet_)) > 0.5 * outline_area(piece)) {
    add_fill("iris-pseudacorus", whole, 1.5);
    return;
  }
  const PlantingPalette palette = planting_palette(tuning_, style_, rich(), sun);
  for (const Shape& sub : subs) {
    const Shapes one{sub};
    // The 0.9 m test is stricter than the 0.6 m inset of the core, so the shrub core cannot be a
    // mere sliver. A strip 2 m wide gets a core of 0.8 m with a perennial rim; one of 1.6 m gets
    // perennials alone.
    if (outline_area(sub) > 5 && !grow(one, -0.9).empty()) {
      const Shapes core = keep_pieces(grow(one, -0.6), 1.0, 0.4);
      if (const auto shrub = pick_species(palette.shrubs, sun, seed_, index, 31)) {
        // A factor of 0 means the species' own spacing, as `widen_spacing` reads it.
        add_fill(*shrub, std::span(core).first(std::min<std::size_t>(core.size(), 4)), 0);
      }
      const Shapes rim = keep_pieces(subtract(one, core), 0.8, 0.4);
      if (const auto perennial = pick_species(palette.perennials, sun, seed_, index, 37)) {
        add_fill(*perennial, std::span(rim).first(std::min<std::size_t>(rim.size(), 6)), 0);
      }
    } else if (const auto perennial = pick_species(palette.perennials, sun, seed_, index, 41)) {
      add_fill(*perennial, one, 0);
    }
  }
}

// Sets a row of trees 1.5 m outside the lawn's bounding box, along its longer side and on the side
// away from the terrace. `lawn_trees_` is set by the modern lawn; a wish for fruit trees takes
// precedence, and `feature_trees` handles that.
void PlanMaker::lawn_trees() {
  if (!lawn_trees_ || brief_.fruit_trees || lawn_before_paths_.empty()) return;
  const PlantingPalette palette = planting_palette(tuning_, style_, rich(), mean_sun(lawn_before_paths_));
  if (palette.trees.empty()) return;
  const auto box = outline_bounds(lawn_before_paths_);
  if (!box) return;
  const Vec2 r = box->min, s = box->max;
  // Without a terrace the box's lower corner stands in, so the row goes to the upper side.
  const Vec2 q = terrace_centre_.value_or(r);
  const bool wide = s.y - r.y <= s.x - r.x;
  const double span = wide ? s.x - r.x : s.y - r.y;
  // Trees stand every 5 m, starting 2.5 m in. A side of 13 m gives floor(10.5 / 5) + 1 = 3, at
  // 2.5, 7.5 and 12.5 m. The loop stops at six.
  const auto n = static_cast<std::size_t>(std::max(std::floor((span - 2.5) / 5), 0.0)) + 1;
  Shapes others;
  // Gravel and beds may hold a tree, so only the other elements rule a point out. A point that
  // fails is skipped, not moved, which can leave a gap in the row.
  for (const Element& element : elements_)
    if (element.kind != Gravel && element.kind != Bed)
      others.insert(others.end(), element.shapes.begin(), element.shapes.end());
  for (std::size_t i = 0; i < std::min<std::size_t>(n, 6); ++i) {
    const double along = 2.5 + 5 * static_cast<double>(i);
    const Vec2 point = wide ? Vec2{r.x + along, std::abs(q.y - r.y) < std::abs(q.y - s.y) ? s.y + 1.5 : r.y - 1.5}
                            : Vec2{std::abs(q.x - r.x) < std::abs(q.x - s.x) ? s.x + 1.5 : r.x - 1.5, r.y + along};
    if (!outline_contains(garden_, point) || outline_contains(others, point)) continue;
    if (std::ranges::any_of(site_.trees, [&](const DesignTree& t) { return !(distance(point, t.at) > t.crown + 2.0); }))
      continue;
    planting_.push_back(PlantOne{palette.trees.front(), point});
  }
}

void PlanMaker::gravel_planting() {
  std::size_t k = 0;
  for (const Element& element : elements_) {
    if (element.kind != Gravel) continue;
    for (const Shape& shape : element.shapes) {
      const Shapes one{shape};
      const PlantingPalette palette = planting_palette(tuning_, style_, rich(), mean_sun(one));
      std::vector<std::string> candidates;
      for (const std::string& id : palette.perennials) {
        const PlantRecord* plant = find_plant(id);
        if (plant && plant->type == PlantType::Grass) candidates.push_back(id);
      }
      // Grasses are preferred; a palette without them falls back to all its perennials.
      if (candidates.empty()) candidates = palette.perennials;
      const std::uint64_t key = (k * kCellMix) ^ seed_ ^ 0xb338013354bf9101ULL;
      // Advances even when the shape stays bare, so each gravel shape has its own key.
      ++k;
      if (candidates.empty()) continue;
      const double n = static_cast<double>(candidates.size());
      // Maps the hash to an index: 0.5 with three candidates gives 1. The cap keeps a hash of 1
      // inside the list.
      const std::size_t index =
          std::min(static_cast<std::size_t>(std::floor(unit_hash(key) * n)), candidates.size() - 1);
      const Shapes inner = keep_pieces(grow(one, -0.8), 1.0, 0.5);
      add_fill(candidates[index], std::span(inner).first(std::min<std::size_t>(inner.size(), 4)), 2.0);
    }
  }
}

void PlanMaker::meadow_drifts() {
  if (style_ != DesignStyle::Natural || meadow_.empty()) return;
  std::vector<std::pair<double, Vec2>> candidates;
  // Buckets a quarter of the reach asked about: a cell then tries only the edges within about 2.5 m of it.
  const EdgeDistance to_edge(meadow_, 0.5);
  // Only cells more than 2 m from the meadow's edge qualify, which leaves room for a drift of 1.8
  // m radius.
  for (const std::size_t k : cells_in_shapes(grid_, meadow_)) {
    const Vec2 c = grid_.centre(k);
    if (to_edge.beyond(c, 2)) candidates.emplace_back(unit_hash(seed_ ^ (k * kCellMix) ^ 0xe162c2724da869d3ULL), c);
  }
  // Sorting by hash shuffles the cells repeatably, and the stable sort keeps cell order on ties.
  std::ranges::stable_sort(candidates, [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Vec2> taken;
  for (const auto& [key, c] : candidates) {
    if (taken.size() >= 6) break;
    // Takes cells greedily in that order, up to six, each more than 7 m from those already taken.
    if (std::ranges::all_of(taken, [&](Vec2 t) { return distance(t, c) > 7; })) taken.push_back(c);
  }
  static constexpr std::string_view kFlowers[]{"leucanthemum-vulgare", "knautia-arvensis", "achillea-millefolium"};
  for (std::size_t j = 0; j < taken.size(); ++j) {
    const Ring drift = organic_ring(circle(taken[j], 1.8, 20), seed_ + j, 0.3, 0.4);
    add_fill(std::string(kFlowers[j % 3]), rect_shapes(drift), 1.6);
  }
}

// Decides how many trees to plant, then takes the best-scoring spots. Fruit trees come first with
// three, then a tuned count of 0 to 6; a negative count leaves it to the style. A natural garden
// of 500 m² with 450 m² open gets 1 + 1 + 1 = 3.
void PlanMaker::feature_trees() {
  std::size_t count = 0;
  if (brief_.fruit_trees) {
    count = 3;
  } else if (tune_.feature_trees >= 0) {
    count = std::min<std::size_t>(static_cast<std::size_t>(tune_.feature_trees), 6);
  } else if (style_ != DesignStyle::Modern) {
    count = (outline_area(garden_) > 150 ? 1 : 0) + (outline_area(open_) > 400 ? 1 : 0) +
            (style_ == DesignStyle::Natural ? 1 : 0);
  }
  if (count == 0) return;
  const std::vector<std::string> species = brief_.fruit_trees ? std::vector<std::string>{"malus-domestica"}
                                                              : planting_palette(tuning_, style_, rich(), 8.0).trees;
  // The beds, the lawn and the meadow meet along long shared edges: growing them by a hair merges them at once,
  // where a union would join edge by edge.
  Shapes open = beds_;
  open.insert(open.end(), lawn_.begin(), lawn_.end());
  open.insert(open.end(), meadow_.begin(), meadow_.end());
  // The second step takes the hair off again, so the net inset is 1 m from the merged outline.
  const Shapes area = grow(grow(open, kHair), -1.0 - kHair);
  auto ranked = tree_spot_score(area, site_, 0, grid_.size(), terrace_centre_, seed_, grid_.edge_distance);
  std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<Vec2> taken;
  for (const auto& [k, score] : ranked) {
    // The list is sorted, so the first score below -5 ends the search, and fewer trees than wanted
    // may result.
    if (score < -5.0 || taken.size() >= count) break;
    const Vec2 c = grid_.centre(k);
    if (std::ranges::all_of(taken, [&](Vec2 t) { return distance(t, c) >= 5.0; })) taken.push_back(c);
  }
  if (species.empty()) return;
  for (std::size_t j = 0; j < taken.size(); ++j) planting_.push_back(PlantOne{species[j % species.size()], taken[j]});
}

void PlanMaker::widen_spacing() {
  double plants = 0;
  for (const FillFactor& f : factors_) {
    const auto& fill = std::get<PlantFill>(planting_[f.planting]);
    const PlantRecord* plant = find_plant(fill.species);
    if (!plant) continue;
    // The floor of 0.1 m keeps a tiny or zero spacing from blowing up the count.
    const double s = std::max(plant->spacing_m, 0.1);
    plants += std::abs(polygon_area_2d(fill.area)) / (s * s);
  }
  if (plants > 1500) {
    // Plant numbers fall with the square of the spacing, hence the root: 6000 plants give a factor
    // of 2, which brings the estimate to 1500.
    widen_ = std::sqrt(plants / 1500);
    // The cost counts the plants that would be planted; the model shows fewer.
    notes_.push_back(fmt::format(
        "planting shown {:.1f}× wider apart than planted (a large garden; the cost counts the real number)", widen_));
  }
  for (const FillFactor& f : factors_) {
    auto& fill = std::get<PlantFill>(planting_[f.planting]);
    const PlantRecord* plant = find_plant(fill.species);
    // An unknown species was left out of the count but still gets 0.5 m here. A spacing of 0.4 m
    // with factor 1.5, widened by 2, becomes 1.2 m.
    fill.spacing = (plant ? plant->spacing_m : 0.5) * (f.factor > 0 ? f.factor : 1.0) * widen_;
  }
}

}  // namespace qm::design::layout
