/*
 * Sets a planting band aside along the plot's edge, then places the wished features one after
 * another on the free cells of the grid. The brief and style become an ordered wish list; each
 * wish gets a spot, blocks its cells and is given its final shape, or is recorded as dropped.
 * Because each placement takes cells from the later ones, the order of the list is also the order
 * of priority. The band's cells are held back through `reserved_`, which remembers their earlier
 * state so that the wishes marked for the border can use them.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_phases.h"
#include "geom/polygon.h"

// The border band and the wished features, each on the best free spot for its kind.
namespace qm::design::layout {

using enum ElementKind;

std::vector<Wish> PlanMaker::wish_list() {
  std::vector<Wish> wishes;
  const bool natural = style_ == DesignStyle::Natural;
  if (natural && brief_.water == Water::None) {
    if (brief_.play != Play::Toddler && outline_area(garden_) > 150) {
      notes_.push_back("a wildlife pond, the heart of a natural garden (take it out if open water isn't wanted)");
      wishes.push_back({5.0, 3.5, 0.5, Pond});
    }
  } else {
    if (brief_.play == Play::Toddler && brief_.water != Water::None)
      notes_.push_back("open water with a toddler: fence it or cover it");
    const bool high = brief_.budget == Level::High;
    switch (brief_.water) {
      case Water::Pond: wishes.push_back(natural ? Wish{5.0, 3.5, 0.5, Pond} : Wish{3.5, 2.5, 0.5, Pond}); break;
      case Water::Pool: wishes.push_back({high ? 10.0 : 8.0, 4.0, 3.0, Pool}); break;
      case Water::SwimmingPond: wishes.push_back({high ? 12.0 : 10.0, 6.0, 2.0, SwimmingPond}); break;
      case Water::None: break;
    }
  }
  const auto care = static_cast<std::size_t>(brief_.maintenance);
  if (brief_.kitchen == Kitchen::Ground) {
    static constexpr std::array<double, 3> kKitchen{10, 18, 30};
    // The care level indexes the area in square metres, so it must convert to 0, 1 or 2. The sides
    // keep a ratio of 1.5 to 1: 18 m² becomes about 5.2 by 3.5 m.
    const double k = kKitchen[care];
    wishes.push_back({std::sqrt(1.5 * k), std::sqrt(k / 1.5), 1.5, Kitchen});
  } else if (brief_.kitchen == Kitchen::Raised) {
    static constexpr std::array<double, 3> kRaised{4.2, 6.0, 9.6};
    wishes.push_back({kRaised[care], 3.6, 1.5, RaisedBed});
  }
  if (brief_.greenhouse) wishes.push_back({3.0, 2.5, 2.0, Greenhouse});
  if (brief_.play == Play::Toddler) wishes.push_back({3.0, 3.0, 0.5, Play});
  if (brief_.play == Play::Older) wishes.push_back({5.0, 4.0, 0.5, Play});
  if (brief_.outdoor_kitchen) wishes.push_back({3.0, 2.0, 1.0, Barbecue});
  if (brief_.fire_pit) wishes.push_back({4.0, 4.0, 1.0, FirePit});
  if (brief_.evening_seat) wishes.push_back({3.0, 3.0, 1.0, Seat});
  if (brief_.shed) {
    if (annex_serves_as_shed())
      notes_.push_back("the outbuilding at the back serves as the shed");
    else
      wishes.push_back({2.5, 2.0, 2.0, Shed, true});
  }
  if (brief_.compost) wishes.push_back({2.0, 1.2, 0.2, Compost, true});
  return wishes;
}

// One outbuilding of 4 to 60 m² is enough, but every corner of it must lie deeper from the street
// than `house_back_`. Without a house or a street there is no back to measure from, and the answer
// is no.
bool PlanMaker::annex_serves_as_shed() const {
  if (site_.annexes.empty() || !site_.house || !street_) return false;
  for (const Ring& annex : site_.annexes) {
    const double area = std::abs(polygon_area_2d(annex));
    if (!(area >= 4 && area <= 60)) continue;
    if (std::ranges::all_of(annex, [&](Vec2 a) { return street_->depth(a) > house_back_; })) return true;
  }
  return false;
}

// Closes the band's cells or puts back their saved state, so a cell that wasn't free before the
// band was reserved doesn't become free by reopening it.
void PlanMaker::set_reserved(bool taken) {
  for (const auto& [k, saved] : reserved_) grid_.free[k] = taken ? 0 : saved;
}

void PlanMaker::features() {
  const double area = outline_area(garden_);
  const bool cottage = style_ == DesignStyle::Cottage;
  // The width grows with the garden between the style's base and a cap: 400 m² gives 20 × 0.06 =
  // 1.2 m, or 2 m for a cottage garden, unless the base is larger. The tuning scales the result
  // afterwards, so it can pass either bound.
  const double b =
      std::max(settings_.border_base, std::min(std::sqrt(area) * (cottage ? 0.10 : 0.06), cottage ? 5.0 : 4.0));
  const double border = b * std::clamp(tune_.border_scale, 0.6, 1.6);
  band_ = subtract(plot_, grow(plot_, -border));
  for (const std::size_t k : cells_in_shapes(grid_, band_)) {
    reserved_.emplace_back(k, grid_.free[k]);
    grid_.free[k] = 0;
  }

  const std::vector<Wish> wishes = wish_list();
  std::vector<double> built_distance;
  for (std::size_t i = 0; i < wishes.size(); ++i) {
    const Wish& wish = wishes[i];
    // The distances are worked out for the first pond only and then kept, as they cover the whole
    // grid; without a pond the score gets infinity.
    if (wish.kind == Pond && built_distance.empty()) {
      built_distance.resize(grid_.size());
      const EdgeDistance to_building(site_.built);
      for (std::size_t k = 0; k < grid_.size(); ++k) built_distance[k] = to_building(grid_.centre(k));
    }
    // The band is open only during this search and closed again at once, even if no spot is found,
    // so that the next wish stays out of it.
    if (wish.border) set_reserved(false);
    const auto spot = find_spot(
        grid_,
        [&](std::size_t k) {
          return feature_score(grid_, wish.kind, k, k < built_distance.size() ? built_distance[k] : kInfinity);
        },
        false, seed_, wish.length, wish.width, wish.weight, 10 + i);
    if (wish.border) set_reserved(true);
    // A spot covers whole free cells, which may reach beyond the ground or the plot: it keeps to the garden area.
    Shapes rect = spot ? intersect(spot->shapes, garden_) : Shapes{};
    if (rect.empty()) {
      dropped_.push_back(fmt::format("{} (no room)", element_label(wish.kind)));
      continue;
    }
    block_cells(grid_, spot->shapes, kMargin);
    const Shapes reach = grow(spot->shapes, kMargin);
    const Aabb2 near = outline_bounds(reach).value_or(Aabb2{});
    // The saved state must be cleared too. Otherwise reopening the band for the compost would free
    // the cells under a shed just placed there.
    for (auto& [k, saved] : reserved_) {
      const Vec2 c = grid_.centre(k);
      if (c.x >= near.min.x && c.x <= near.max.x && c.y >= near.min.y && c.y <= near.max.y &&
          outline_contains(reach, c))
        saved = 0;
    }
    shape_feature(wish.kind, std::move(rect), i);
  }
}

void PlanMaker::add_feature(ElementKind kind, Shapes shapes) {
  // The copy into `features_` has to come before the move, which gives the shapes away.
  features_.insert(features_.end(), shapes.begin(), shapes.end());
  add_element(kind, std::move(shapes));
}

void PlanMaker::shape_feature(ElementKind kind, Shapes rect, std::size_t i) {
  const auto box = outline_bounds(rect);
  if (!box) return;
  const double w = box->max.x - box->min.x, h = box->max.y - box->min.y;
  if (kind == RaisedBed) {
    const double l = std::max(w, h);
    // Beds 1.2 m wide repeat every 1.8 m along the longer side, after a first aisle of 0.6 m. At
    // 6.2 m, 5.6 / 1.8 gives 3 beds, starting at 0.6, 2.4 and 4.2. A shorter plot still gets one,
    // cut to the rectangle below; what the beds leave over becomes path.
    const auto n = static_cast<std::size_t>(std::max(1.0, std::floor((l - 0.6) / 1.8)));
    Shapes strips;
    for (std::size_t j = 0; j < n; ++j) {
      const double a = 0.6 + 1.8 * static_cast<double>(j);
      const Ring strip = w >= h ? Ring{{box->min.x + a, box->min.y + 0.3},
                                       {box->min.x + a + 1.2, box->min.y + 0.3},
                                       {box->min.x + a + 1.2, box->max.y - 0.3},
                                       {box->min.x + a, box->max.y - 0.3}}
                                : Ring{{box->min.x + 0.3, box->min.y + a},
                                       {box->max.x - 0.3, box->min.y + a},
                                       {box->max.x - 0.3, box->min.y + a + 1.2},
                                       {box->min.x + 0.3, box->min.y + a + 1.2}};
      strips.push_back(Shape{strip});
    }
    strips = intersect(strips, rect);
    Shapes between = subtract(rect, strips);
    add_feature(RaisedBed, std::move(strips));
    add_element(Path, std::move(between));
    return;
  }
  if ((kind == Pond || kind == SwimmingPond) && style_ != DesignStyle::Modern) {
    Ring ellipse;
    for (int j = 0; j < 32; ++j) {
      const double t = 2 * std::numbers::pi * j / 32;
      ellipse.push_back(box->center() + Vec2{w / 2 * std::cos(t), h / 2 * std::sin(t)});
    }
    const Ring wobbly = organic_ring(ellipse, seed_ + i, 0.1 * std::min(w, h), 0.4);
    // The wobble may push the outline past its spot, so it is held to 0.2 m around the rectangle
    // and to the garden. If no piece is left the wish is dropped, though its cells stay blocked.
    Shapes pond = keep_pieces(intersect(intersect(rect_shapes(wobbly), grow(rect, 0.2)), garden_), 2.0, 1.0);
    if (pond.empty()) {
      dropped_.push_back(fmt::format("{} (no room)", element_label(kind)));
      return;
    }
    // The metre of garden around the water joins `wet_` and is blocked for later features, but
    // isn't part of the pond's own shape.
    const Shapes margin = subtract(intersect(outline_offset_round(pond, 1.0), garden_), pond);
    block_cells(grid_, margin, 0);
    wet_ = unite(wet_, margin);
    add_feature(kind, std::move(pond));
    return;
  }
  if (kind == Pool) {
    // The surround is cut from the rectangle before that is moved into the pool, and its cells are
    // blocked with a margin of their own because it reaches beyond the spot.
    Shapes surround = subtract(intersect(grow(rect, 0.6), garden_), rect);
    block_cells(grid_, surround, kMargin);
    add_feature(Pool, std::move(rect));
    add_feature(Coping, std::move(surround));
    return;
  }
  add_feature(kind, std::move(rect));
}

}  // namespace qm::design::layout
