#include "engine/cmd/design/plan_maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "engine/cmd/design/palette.h"
#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_grid.h"
#include "geom/outline_boolean.h"
#include "geom/outline_shaping.h"
#include "geom/polygon.h"
#include "model/garden/plant_library.h"

namespace qm::design {
namespace {

using Shapes = std::vector<Shape>;
using enum ElementKind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kCellMix = 0xc2b2ae3d27d4eb4fULL;
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
constexpr double kMargin = 0.5;  ///< Kept free around what is placed, metres.
constexpr double kHair = 1e-4;   ///< Metres: merges touching outlines without changing what is planned.

Shapes intersect(std::span<const Shape> a, std::span<const Shape> b) {
  return outline_boolean(a, b, OutlineRule::Intersection);
}
Shapes unite(std::span<const Shape> a, std::span<const Shape> b) { return outline_boolean(a, b, OutlineRule::Union); }
Shapes subtract(std::span<const Shape> a, std::span<const Shape> b) {
  return outline_boolean(a, b, OutlineRule::Difference);
}
Shapes grow(std::span<const Shape> a, double d) { return outline_offset(a, d); }

double area_of(std::span<const Shape> shapes) {
  double total = 0;
  for (const Shape& shape : shapes) total += outline_area(shape);
  return total;
}

bool all_finite(std::span<const Shape> shapes) {
  for (const Shape& shape : shapes)
    for (const Ring& ring : shape)
      for (const Vec2& p : ring)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

Shapes rect_shapes(const Ring& ring) { return {Shape{ring}}; }

struct StyleSettings {
  std::string hedge;
  double terrace_factor = 1;
  double path_width = 1;
  double border_base = 1.5;
  double hedge_height = 1.8;
  double turn_cost = 1;
  double lawn_cost = 3;
};

StyleSettings style_settings(DesignStyle style, const Brief& brief, const Tuning& tuning) {
  static constexpr std::array<double, 4> kTerraceFactor{1.3, 0.8, 0.7, 1.0};
  static constexpr std::array<double, 4> kPathWidth{1.2, 0.9, 0.9, 1.0};
  static constexpr std::array<double, 4> kBorder{1.5, 2.0, 2.5, 1.2};
  static constexpr std::array<double, 4> kHedgeHeight{1.8, 1.6, 2.0, 1.8};
  static constexpr std::array<double, 4> kTurn{3.0, 0.5, 0.3, 1.5};
  static constexpr std::array<double, 4> kLawn{6.0, 3.0, 1.5, 3.0};
  static constexpr std::array<double, 3> kBudget{0.85, 1.0, 1.2};
  const auto s = static_cast<std::size_t>(style);
  StyleSettings settings;
  switch (style) {
    case DesignStyle::Modern: settings.hedge = brief.privacy == Level::High ? "taxus-hedge" : "carpinus-hedge"; break;
    case DesignStyle::Cottage:
    case DesignStyle::Natural: settings.hedge = "crataegus-hedge"; break;
    case DesignStyle::Family: settings.hedge = "fagus-hedge"; break;
  }
  if (!tuning.hedge.empty()) settings.hedge = tuning.hedge;
  settings.terrace_factor =
      kBudget[static_cast<std::size_t>(brief.budget)] * kTerraceFactor[s] * std::clamp(tuning.terrace_scale, 0.7, 1.5);
  settings.path_width = tuning.path_width >= 0.8 ? std::min(tuning.path_width, 1.6) : kPathWidth[s];
  settings.border_base = kBorder[s];
  settings.hedge_height = kHedgeHeight[s];
  settings.turn_cost = kTurn[s];
  settings.lawn_cost = kLawn[s];
  return settings;
}

/// Along the street and into the plot, from the street edge's first point.
struct StreetFrame {
  Vec2 p;
  Vec2 u;
  Vec2 v;
  double along(Vec2 a) const { return dot(u, a - p); }
  double depth(Vec2 a) const { return dot(v, a - p); }
};

std::optional<StreetFrame> street_frame(const DesignSite& site) {
  if (!site.street_edge || *site.street_edge >= site.plot.size()) return std::nullopt;
  const Vec2 p = site.plot[*site.street_edge];
  const Vec2 q = site.plot[(*site.street_edge + 1) % site.plot.size()];
  const double l = distance(p, q);
  if (!(l > 0)) return std::nullopt;
  const Vec2 u = (q - p) / l;
  return StreetFrame{p, u, left_normal(u)};
}

/// The smallest and largest depth of the points, those that are not numbers passed over.
std::pair<double, double> depth_span(const StreetFrame& street, const Ring& ring) {
  double lo = kInfinity, hi = -kInfinity;
  for (const Vec2& a : ring) {
    const double d = street.depth(a);
    if (std::isnan(d)) continue;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  return {lo, hi};
}

std::pair<double, double> along_span(const StreetFrame& street, const Ring& ring) {
  double lo = kInfinity, hi = -kInfinity;
  for (const Vec2& a : ring) {
    const double d = street.along(a);
    if (std::isnan(d)) continue;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  return {lo, hi};
}

Ring circle(Vec2 centre, double radius, std::size_t points) { return circle_ring(centre, points, radius); }

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

struct Wish {
  double length;
  double width;
  double weight;
  ElementKind kind;
  bool border = false;
};

struct FillFactor {
  std::size_t planting;  ///< Index into the planting list.
  double factor;
};

class PlanMaker {
 public:
  PlanMaker(const DesignSite& site, const Brief& brief, DesignStyle style, std::uint64_t seed,
            const std::optional<Tuning>& tuning)
      : site_(site),
        brief_(brief),
        style_(style),
        seed_(seed),
        tuning_(tuning),
        tune_(tuning.value_or(Tuning{})),
        settings_(style_settings(style, brief, tune_)),
        notes_(site.notes) {}

  Plan make() {
    garden_area_and_grid();
    drive();
    terrace();
    features();
    lawn();
    paths();
    beds_and_hedges();
    planting();
    earthworks();
    return assemble();
  }

 private:
  // Shared helpers.

  double mean_sun(std::span<const Shape> shapes) const { return mean_sun_hours_in(site_, shapes); }

  void add_element(ElementKind kind, Shapes shapes) {
    if (!shapes.empty()) elements_.push_back({kind, std::move(shapes)});
  }

  // Element shapes meet along shared edges, which a union would have to merge one by one; as the clip of another
  // operation, or for a point test, the plain list of them serves as their union.
  Shapes shapes_of_kinds(std::initializer_list<ElementKind> kinds) const {
    Shapes shapes;
    for (const Element& element : elements_)
      if (std::ranges::find(kinds, element.kind) != kinds.end())
        shapes.insert(shapes.end(), element.shapes.begin(), element.shapes.end());
    return shapes;
  }

  Shapes all_elements() const {
    Shapes shapes;
    for (const Element& element : elements_) shapes.insert(shapes.end(), element.shapes.begin(), element.shapes.end());
    return shapes;
  }

  /// Fills the pieces, each cut where its holes were so that its outer ring alone covers what is to be planted.
  void add_fill(const std::string& species, std::span<const Shape> pieces, double factor) {
    for (const Shape& piece : hole_free_pieces(pieces)) {
      if (piece.empty()) continue;
      factors_.push_back({planting_.size(), factor});
      planting_.push_back(PlantFill{species, piece.front(), 0});
    }
  }

  // Garden area, front yard and work grid.

  void garden_area_and_grid() {
    plot_ = plot_shapes(site_);
    garden_ = intersect(plot_, site_.ground);
    if (all_finite(site_.built)) garden_ = subtract(garden_, grow(site_.built, 0.05));
    street_ = street_frame(site_);
    if (street_ && site_.house) {
      std::tie(house_front_, house_back_) = depth_span(*street_, *site_.house);
      if (house_front_ > 0.5) {
        const Vec2 c0 = street_->p + street_->v * house_front_ - street_->u * 10'000;
        const Vec2 c1 = street_->p + street_->v * house_front_ + street_->u * 10'000;
        const Vec2 c2 = c1 + street_->v * 10'000;
        const Vec2 c3 = c0 + street_->v * 10'000;
        front_yard_ = subtract(plot_, rect_shapes({c0, c1, c2, c3}));
      }
    }

    const SiteGrid& sg = site_.grid;
    grid_.site = &site_;
    grid_.cols = sg.cols;
    grid_.rows = sg.rows;
    grid_.cell = sg.cell;
    const std::size_t n = grid_.size();
    grid_.free.assign(n, 0);
    grid_.front.assign(n, 0);
    grid_.terrace_distance.assign(n, 0.0);
    grid_.shade.assign(n, 0.0);
    grid_.relative_height.assign(n, 0.0);
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k) {
      grid_.free[k] = sg.garden_cell(k) ? 1 : 0;
      const double h = k < sg.height.size() ? sg.height[k] : kNaN;
      if (k < sg.inside.size() && sg.inside[k] == 1 && std::isfinite(h)) {
        sum += h;
        ++count;
      }
    }
    const double mean = count > 0 ? sum / static_cast<double>(count) : 0;
    for (std::size_t k = 0; k < n; ++k) {
      const double h = k < sg.height.size() ? sg.height[k] : kNaN;
      grid_.relative_height[k] = std::isfinite(h) ? h - mean : 0;
    }
    for (const DesignTree& tree : site_.trees) {
      const double reach = std::max(tree.crown, 0.6);
      const Shapes box = rect_shapes({tree.at + Vec2{-reach, -reach}, tree.at + Vec2{reach, -reach},
                                      tree.at + Vec2{reach, reach}, tree.at + Vec2{-reach, reach}});
      for (const std::size_t k : cells_in_shapes(grid_, box)) {
        const double d = distance(grid_.centre(k), tree.at);
        if (d < tree.crown) grid_.shade[k] = 1 - 0.5 * d / tree.crown;
        if (d < 0.6) grid_.free[k] = 0;
      }
    }
    for (const std::size_t k : cells_in_shapes(grid_, front_yard_)) grid_.front[k] = 1;
    const std::vector<std::uint8_t> everywhere(n, 1);
    grid_.edge_distance = distance_field(grid_.cols, grid_.rows, everywhere,
                                         boundary_cells(grid_.free, grid_.cols, grid_.rows), grid_.cell);
  }

  // Drive and terrace.

  void drive() {
    if (!street_) return;
    std::optional<std::pair<double, double>> strip;
    double depth = 0;
    const double limit = site_.house ? std::min(30.0, house_back_) : 30.0;
    const Ring* garage = nullptr;
    double garage_depth = 0;
    for (const Ring& annex : site_.annexes) {
      const double area = std::abs(polygon_area_2d(annex));
      if (!(area >= 10 && area <= 90)) continue;
      const double nearest = depth_span(*street_, annex).first;
      if (!(nearest > 0.5 && nearest < limit)) continue;
      if (!garage || nearest < garage_depth) {
        garage = &annex;
        garage_depth = nearest;
      }
    }
    if (garage) {
      const auto [a0, a1] = along_span(*street_, *garage);
      const double w = std::min(std::max(a1 - a0, 3.0), 3.5);
      const double s0 = (a0 + a1) / 2 - w / 2;
      strip = {s0, s0 + w};
      depth = garage_depth + 0.05;
    } else if (site_.house && house_front_ >= 5.5) {
      const auto [h0, h1] = along_span(*street_, *site_.house);
      const auto [b0, b1] = along_span(*street_, site_.plot);
      const double room_low = h0 - b0, room_high = b1 - h1;
      if (room_low <= room_high && room_high >= 3.5) {
        strip = {b1 - 3.3, b1 - 0.3};
      } else if (room_low <= room_high) {
        strip = {h1 - 4.5, h1 - 1.5};
      } else if (room_low < 3.5) {
        strip = {h0 + 1.5, h0 + 4.5};
      } else {
        strip = {b0 + 0.3, b0 + 3.3};
      }
      depth = 5.5;
    }
    if (!strip) return;
    const StreetFrame& f = *street_;
    const Ring rect{f.p + f.u * strip->first - f.v * 0.5, f.p + f.u * strip->second - f.v * 0.5,
                    f.p + f.u * strip->second + f.v * depth, f.p + f.u * strip->first + f.v * depth};
    Shapes pieces = keep_pieces(intersect(rect_shapes(rect), garden_), 6.0, 2.0);
    std::erase_if(pieces, [&](const Shape& piece) {
      return piece.empty() || std::ranges::none_of(piece.front(), [&](Vec2 a) { return f.depth(a) < 0.6; });
    });
    if (pieces.empty()) return;
    block_cells(grid_, pieces, 0.3);
    drive_ = pieces;
    add_element(Drive, std::move(pieces));
  }

  void terrace() {
    static constexpr std::array<double, 3> kArea{14.0, 21.0, 31.5};
    const double a = kArea[static_cast<std::size_t>(brief_.terrace)] * settings_.terrace_factor;
    Shapes terrace;
    if (const auto wall = terrace_wall(site_)) {
      const double l = distance(wall->a, wall->b);
      const double d0 = std::clamp(a / 6, 3.5, 5.0);
      double width = a / d0, depth = d0;
      if (style_ == DesignStyle::Modern) {
        width = std::clamp(l, 3.0, 14.0);
        depth = std::max(d0, 4.0);
      }
      width = std::min(std::max(width, 3.0), std::max(l, 3.0));
      Shapes best;
      double best_score = 0;
      for (std::uint64_t k = 0; k <= 10; ++k) {
        Shapes candidate = intersect(
            rect_shapes(rect_along_edge(wall->a, wall->b, wall->normal, width, depth, static_cast<double>(k) / 10)),
            garden_);
        const double score =
            mean_sun(candidate) + 0.05 * area_of(candidate) + 0.2 * unit_hash((k * kCellMix) ^ seed_ ^ kGolden);
        if (k == 0 || std::strong_order(score, best_score) >= 0) {
          best = std::move(candidate);
          best_score = score;
        }
      }
      if (area_of(best) > 4.0) terrace = std::move(best);
    }
    if (terrace.empty()) {
      const auto spot = find_spot(
          grid_, [&](std::size_t k) { return sun_score(grid_, k); }, true, seed_, std::sqrt(a) * 1.3,
          std::sqrt(a) / 1.3, 1.0, 2);
      // A spot covers whole free cells, which may reach beyond the ground or the plot: it keeps to the garden area.
      if (spot) terrace = intersect(spot->shapes, garden_);
      if (terrace.empty()) {
        dropped_.push_back("terrace (no room by the house)");
        return;
      }
    }
    block_cells(grid_, terrace, kMargin);
    std::vector<std::uint8_t> passable(grid_.size(), 0);
    for (std::size_t k = 0; k < grid_.size(); ++k) passable[k] = site_.grid.garden_cell(k) ? 1 : 0;
    grid_.terrace_distance =
        distance_field(grid_.cols, grid_.rows, passable, cells_in_shapes(grid_, terrace), grid_.cell);
    if (const auto box = outline_bounds(terrace)) terrace_centre_ = box->center();
    terrace_ = terrace;
    add_element(Terrace, std::move(terrace));
  }

  // Border band and wished features.

  std::vector<Wish> wish_list() {
    std::vector<Wish> wishes;
    const bool natural = style_ == DesignStyle::Natural;
    if (natural && brief_.water == Water::None) {
      if (brief_.play != Play::Toddler && area_of(garden_) > 150) {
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

  bool annex_serves_as_shed() const {
    if (site_.annexes.empty() || !site_.house || !street_) return false;
    for (const Ring& annex : site_.annexes) {
      const double area = std::abs(polygon_area_2d(annex));
      if (!(area >= 4 && area <= 60)) continue;
      if (std::ranges::all_of(annex, [&](Vec2 a) { return street_->depth(a) > house_back_; })) return true;
    }
    return false;
  }

  void set_reserved(bool taken) {
    for (const auto& [k, saved] : reserved_) grid_.free[k] = taken ? 0 : saved;
  }

  void features() {
    const double area = area_of(garden_);
    const bool cottage = style_ == DesignStyle::Cottage;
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
      if (wish.kind == Pond && built_distance.empty()) {
        built_distance.resize(grid_.size());
        const EdgeDistance to_building(site_.built);
        for (std::size_t k = 0; k < grid_.size(); ++k) built_distance[k] = to_building(grid_.centre(k));
      }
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
      for (auto& [k, saved] : reserved_) {
        const Vec2 c = grid_.centre(k);
        if (c.x >= near.min.x && c.x <= near.max.x && c.y >= near.min.y && c.y <= near.max.y &&
            outline_contains(reach, c))
          saved = 0;
      }
      shape_feature(wish.kind, std::move(rect), i);
    }
  }

  void add_feature(ElementKind kind, Shapes shapes) {
    features_.insert(features_.end(), shapes.begin(), shapes.end());
    add_element(kind, std::move(shapes));
  }

  void shape_feature(ElementKind kind, Shapes rect, std::size_t i) {
    const auto box = outline_bounds(rect);
    if (!box) return;
    const double w = box->max.x - box->min.x, h = box->max.y - box->min.y;
    if (kind == RaisedBed) {
      const double l = std::max(w, h);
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
      Shapes pond = keep_pieces(intersect(intersect(rect_shapes(wobbly), grow(rect, 0.2)), garden_), 2.0, 1.0);
      if (pond.empty()) {
        dropped_.push_back(fmt::format("{} (no room)", element_label(kind)));
        return;
      }
      const Shapes margin = subtract(intersect(outline_offset_round(pond, 1.0), garden_), pond);
      block_cells(grid_, margin, 0);
      wet_ = unite(wet_, margin);
      add_feature(kind, std::move(pond));
      return;
    }
    if (kind == Pool) {
      Shapes surround = subtract(intersect(grow(rect, 0.6), garden_), rect);
      block_cells(grid_, surround, kMargin);
      add_feature(Pool, std::move(rect));
      add_feature(Coping, std::move(surround));
      return;
    }
    add_feature(kind, std::move(rect));
  }

  // Lawn, gravel and meadow.

  void lawn() {
    const Shapes placed = all_elements();
    const Shapes work_zones = grow(shapes_of_kinds({Kitchen, RaisedBed, Shed, Compost, Greenhouse}), 1.0);
    Shapes occupied = placed;
    for (const Shapes* part : std::initializer_list<const Shapes*>{&band_, &work_zones, &wet_})
      occupied.insert(occupied.end(), part->begin(), part->end());
    if (all_finite(site_.built)) {
      const Shapes near_buildings = grow(site_.built, 1.0);
      occupied.insert(occupied.end(), near_buildings.begin(), near_buildings.end());
    }
    open_ = keep_pieces(subtract(garden_, occupied), 6.0, 2.0);

    switch (brief_.lawn) {
      case Lawn::None: break;
      case Lawn::Small: lawn_ = choose_lawn(grid_, open_, 1, 40, 0); break;
      case Lawn::Play:
      case Lawn::Auto:
        lawn_ = style_ == DesignStyle::Modern ? choose_lawn(grid_, grow(open_, -1.5), 3, 10'000, 25) : open_;
        break;
    }

    switch (style_) {
      case DesignStyle::Modern: {
        Shapes gravel = keep_pieces(subtract(intersect(open_, grow(lawn_, 2.0)), lawn_), 2.0, 1.0);
        if (!gravel.empty()) {
          block_cells(grid_, gravel, 0);
          add_element(Gravel, std::move(gravel));
        }
        lawn_trees_ = true;
        break;
      }
      case DesignStyle::Cottage:
        if (!lawn_.empty()) cottage_lawn();
        break;
      case DesignStyle::Natural: natural_lawn(); break;
      case DesignStyle::Family: break;
    }

    lawn_ = subtract(lawn_, front_yard_);
    if (brief_.lawn != Lawn::None) {
      const double area = area_of(lawn_);
      if (lawn_.empty() || area < 8) {
        dropped_.push_back("lawn (no room)");
        lawn_.clear();
      } else if (brief_.lawn == Lawn::Play && area < 60) {
        notes_.push_back(fmt::format("the play lawn is {:.0f} m²: less than the 8 × 8 m a ball game wants", area));
      }
    }
    block_cells(grid_, lawn_, 0);
    lawn_before_paths_ = lawn_;
  }

  void cottage_lawn() {
    lawn_ = keep_pieces(intersect(organic_outline(outline_round_corners(grow(lawn_, -0.4), 2.5), seed_, 0.6), open_),
                        6.0, 2.0);
    if (!(area_of(lawn_) > 120)) return;
    std::optional<std::size_t> best;
    double best_score = 0;
    const EdgeDistance to_edge(lawn_);
    for (const std::size_t k : cells_in_shapes(grid_, lawn_)) {
      const double td = grid_.terrace_distance[k];
      const double score = to_edge(grid_.centre(k)) + (std::isfinite(td) ? 0.05 * td : 2.5);
      if (!best || std::strong_order(score, best_score) >= 0) {
        best = k;
        best_score = score;
      }
    }
    if (!best) return;
    const Vec2 centre = grid_.centre(*best);
    const double r = std::min(outline_distance(lawn_, centre) - 2.5, 2.5);
    if (!(r > 1.2)) return;
    island_ = {Shape{organic_ring(circle(centre, r, 24), seed_ ^ 21, 0.15 * r, 0.4)}};
    lawn_ = subtract(lawn_, island_);
  }

  void natural_lawn() {
    const double open_area = area_of(open_);
    double share = 0;
    switch (brief_.lawn) {
      case Lawn::None: share = 0; break;
      case Lawn::Small: share = std::min(40 / std::max(open_area, 1.0), 0.4); break;
      case Lawn::Play: share = 0.6; break;
      case Lawn::Auto: share = 0.35; break;
    }
    const double target = share * open_area;
    lawn_.clear();
    if (terrace_centre_ && target > 8) {
      double lo = 1.0, hi = 80.0;
      for (int step = 0; step < 24; ++step) {
        const double mid = (lo + hi) / 2;
        if (area_of(intersect(rect_shapes(circle(*terrace_centre_, mid, 64)), open_)) < target)
          lo = mid;
        else
          hi = mid;
      }
      const Shapes round = outline_round_corners(intersect(rect_shapes(circle(*terrace_centre_, hi, 64)), open_), 2.0);
      lawn_ = keep_pieces(intersect(organic_outline(round, seed_, 1.0), open_), 8.0, 2.0);
    }
    Shapes meadow = keep_pieces(subtract(open_, lawn_), 4.0, 1.5);
    const Shape* largest = nullptr;
    double largest_area = 0;
    for (const Shape& piece : meadow) {
      const double a = outline_area(piece);
      if (!largest || a >= largest_area) {
        largest = &piece;
        largest_area = a;
      }
    }
    if (largest && largest_area > 80) {
      std::vector<Shapes> bands;
      for (const Shape& inner : outline_offset_round(std::vector<Shape>{*largest}, -2.2)) {
        if (!(outline_area(inner) > 6) || inner.empty()) continue;
        Ring ring = smooth_ring(inner.front(), 3);
        ring.push_back(ring.front());
        bands.push_back(stroke_polyline_round(ring, 1.2));
      }
      mown_ = intersect(outline_union(bands), meadow);
      meadow = keep_pieces(subtract(meadow, mown_), 4.0, 1.5);
      block_cells(grid_, mown_, 0);
    }
    block_cells(grid_, meadow, 0);
    meadow_ = meadow;
    add_element(Meadow, std::move(meadow));
  }

  // Paths.

  std::vector<std::uint8_t> cell_mask(std::span<const Shape> shapes) const {
    std::vector<std::uint8_t> mask(grid_.size(), 0);
    for (const std::size_t k : cells_in_shapes(grid_, shapes)) mask[k] = 1;
    return mask;
  }

  void paths() {
    Shapes paved = shapes_of_kinds({Terrace, Drive, Path});
    paved.insert(paved.end(), island_.begin(), island_.end());
    const std::vector<std::uint8_t> paved_cells = cell_mask(paved);
    const std::vector<std::uint8_t> lawn_cells = cell_mask(lawn_);
    const std::vector<std::uint8_t> feature_cells = cell_mask(features_);
    // Routes keep off the paving and off the wished features, whose own paths lead to them.
    std::vector<std::uint8_t> excluded(grid_.size(), 0);
    for (std::size_t k = 0; k < grid_.size(); ++k) excluded[k] = paved_cells[k] | feature_cells[k];
    const auto usable = [&](std::size_t k) {
      return site_.grid.garden_cell(k) && excluded[k] == 0 && lawn_cells[k] == 0;
    };
    const PathCosts costs{excluded, lawn_cells, settings_.lawn_cost, grid_.shade};
    const std::vector<std::size_t> starts = cells_in_shapes(grid_, grow(terrace_, grid_.cell));
    std::vector<std::uint8_t> start_cells(grid_.size(), 0);
    for (const std::size_t k : starts) start_cells[k] = 1;

    if (!terrace_.empty()) {
      for (const Element& element : elements_) {
        static constexpr ElementKind kWalkedTo[]{Seat, Kitchen, RaisedBed,  Pool,   SwimmingPond,
                                                 Shed, Compost, Greenhouse, FirePit};
        if (std::ranges::find(kWalkedTo, element.kind) == std::end(kWalkedTo)) continue;
        const Shapes ring = subtract(grow(element.shapes, 1.5 * grid_.cell), element.shapes);
        std::vector<std::uint8_t> goals(grid_.size(), 0);
        bool touches = false, any = false;
        for (const std::size_t k : cells_in_shapes(grid_, ring)) {
          if (!usable(k)) continue;
          goals[k] = 1;
          any = true;
          touches = touches || start_cells[k] == 1;
        }
        if (!any || touches) continue;
        if (auto line = grid_path(grid_, starts, goals, settings_.turn_cost, costs)) lines_.push_back(std::move(*line));
      }
    }

    if (street_ && site_.house && !front_yard_.empty() && !site_.house->empty()) {
      Vec2 c;
      for (const Vec2& p : *site_.house) c += p;
      c = c / static_cast<double>(site_.house->size());
      const Vec2 foot = street_->p + street_->u * dot(street_->u, c - street_->p);
      const Vec2 door = foot + street_->v * house_front_;
      if (!outline_contains(grow(drive_, 0.6), midpoint(foot, door))) lines_.push_back({foot, door});
      if (terrace_centre_) {
        Ring round;
        for (int j = 0; j < 12; ++j) {
          const double t = 2 * std::numbers::pi * j / 12;
          round.push_back(door + Vec2{1.2 * std::cos(t), 1.2 * std::sin(t)});
        }
        std::vector<std::size_t> from;
        for (const std::size_t k : cells_in_shapes(grid_, rect_shapes(round)))
          if (usable(k)) from.push_back(k);
        if (!from.empty()) {
          if (auto line = grid_path(grid_, from, start_cells, settings_.turn_cost, costs);
              line && polyline_length(*line) < 2.5 * distance(door, *terrace_centre_) + 6.0)
            lines_.push_back(std::move(*line));
        }
      }
    }

    const bool soft = style_ == DesignStyle::Cottage || style_ == DesignStyle::Natural;
    std::vector<Shapes> bands;
    for (Line& line : lines_) {
      if (soft) line = smooth_polyline(std::move(line), 3);
      bands.push_back(soft ? stroke_polyline_round(line, settings_.path_width)
                           : stroke_polyline(line, settings_.path_width));
    }
    Shapes paths;
    if (!bands.empty()) {
      Shapes kept_off = paved;
      kept_off.insert(kept_off.end(), features_.begin(), features_.end());
      paths = keep_pieces(subtract(intersect(outline_union(bands), garden_), kept_off), 0.5, 0.3);
    }
    if (!lawn_.empty() || !mown_.empty()) {
      const Shapes lawn = keep_pieces(subtract(lawn_, paths), 4.0, 1.5);
      const Shapes mown = keep_pieces(subtract(subtract(mown_, paths), lawn), 1.0, 0.8);
      lawn_ = unite(lawn, mown);
    }
    add_element(Path, std::move(paths));
    add_element(Lawn, lawn_);
  }

  // Beds and hedges.

  void beds_and_hedges() {
    // The elements meet along long shared edges, which the difference would join one by one: grown by a hair they
    // overlap instead and merge at once.
    beds_ = split_into_strips(keep_pieces(subtract(garden_, grow(all_elements(), kHair)), 1.5, 0.6));
    add_element(Bed, beds_);
    if (brief_.privacy == Level::Low || beds_.empty()) return;
    std::vector<Line> lines;
    const std::size_t n = site_.plot.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (site_.street_edge && *site_.street_edge == i) continue;
      const Vec2 a = site_.plot[i], b = site_.plot[(i + 1) % n];
      const Vec2 d = b - a;
      const double l = length(d);
      if (!(l >= 2.0)) continue;
      const Vec2 inward = left_normal(d) / l;
      Line run;
      const auto close = [&] {
        if (run.size() >= 5) lines.push_back({run.front(), run.back()});
        run.clear();
      };
      const auto samples = static_cast<std::size_t>(std::floor(2 * l));
      for (std::size_t k = 0; k <= samples; ++k) {
        const Vec2 s = a + d * std::min(static_cast<double>(k) * 0.5 / l, 1.0) + inward * 0.5;
        if (outline_contains(beds_, s) && outline_distance(beds_, s) > 0.2)
          run.push_back(s);
        else
          close();
      }
      close();
    }
    std::vector<Shapes> bands;
    for (const Line& line : lines) {
      planting_.push_back(PlantHedge{settings_.hedge, line, settings_.hedge_height, 0.6});
      bands.push_back(stroke_polyline(line, 1.4));
    }
    hedge_band_ = outline_union(bands);
  }

  // Planting.

  bool rich() const { return brief_.maintenance != Level::Low; }

  void planting() {
    for (std::size_t p = 0; p < beds_.size(); ++p) plant_bed(beds_[p], p);
    lawn_trees();
    gravel_planting();
    meadow_drifts();
    feature_trees();
    widen_spacing();
    if (brief_.washing_line) notes_.push_back("washing line: place a rotary dryer on the lawn's sunniest edge");
    if (!site_.trees.empty() && !brief_.keep_trees &&
        std::ranges::any_of(site_.trees, [](const DesignTree& t) { return t.kept; }))
      notes_.push_back("the trees marked to keep are kept (remove them by hand if they must go)");
  }

  void plant_bed(const Shape& piece, std::size_t index) {
    const Shapes whole{piece};
    const Shapes subs = keep_pieces(subtract(whole, hedge_band_), 1.0, 0.5);
    const double sun = mean_sun(whole);
    if (area_of(intersect(whole, wet_)) > 0.5 * outline_area(piece)) {
      add_fill("iris-pseudacorus", whole, 1.5);
      return;
    }
    const PlantingPalette palette = planting_palette(tuning_, style_, rich(), sun);
    for (const Shape& sub : subs) {
      const Shapes one{sub};
      if (outline_area(sub) > 5 && !grow(one, -0.9).empty()) {
        const Shapes core = keep_pieces(grow(one, -0.6), 1.0, 0.4);
        if (const auto shrub = pick_species(palette.shrubs, sun, seed_, index, 31)) {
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

  void lawn_trees() {
    if (!lawn_trees_ || brief_.fruit_trees || lawn_before_paths_.empty()) return;
    const PlantingPalette palette = planting_palette(tuning_, style_, rich(), mean_sun(lawn_before_paths_));
    if (palette.trees.empty()) return;
    const auto box = outline_bounds(lawn_before_paths_);
    if (!box) return;
    const Vec2 r = box->min, s = box->max;
    const Vec2 q = terrace_centre_.value_or(r);
    const bool wide = s.y - r.y <= s.x - r.x;
    const double span = wide ? s.x - r.x : s.y - r.y;
    const auto n = static_cast<std::size_t>(std::max(std::floor((span - 2.5) / 5), 0.0)) + 1;
    Shapes others;
    for (const Element& element : elements_)
      if (element.kind != Gravel && element.kind != Bed)
        others.insert(others.end(), element.shapes.begin(), element.shapes.end());
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 6); ++i) {
      const double along = 2.5 + 5 * static_cast<double>(i);
      const Vec2 point = wide ? Vec2{r.x + along, std::abs(q.y - r.y) < std::abs(q.y - s.y) ? s.y + 1.5 : r.y - 1.5}
                              : Vec2{std::abs(q.x - r.x) < std::abs(q.x - s.x) ? s.x + 1.5 : r.x - 1.5, r.y + along};
      if (!outline_contains(garden_, point) || outline_contains(others, point)) continue;
      if (std::ranges::any_of(site_.trees,
                              [&](const DesignTree& t) { return !(distance(point, t.at) > t.crown + 2.0); }))
        continue;
      planting_.push_back(PlantOne{palette.trees.front(), point});
    }
  }

  void gravel_planting() {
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
        if (candidates.empty()) candidates = palette.perennials;
        const std::uint64_t key = (k * kCellMix) ^ seed_ ^ 0xb338013354bf9101ULL;
        ++k;
        if (candidates.empty()) continue;
        const double n = static_cast<double>(candidates.size());
        const std::size_t index =
            std::min(static_cast<std::size_t>(std::floor(unit_hash(key) * n)), candidates.size() - 1);
        const Shapes inner = keep_pieces(grow(one, -0.8), 1.0, 0.5);
        add_fill(candidates[index], std::span(inner).first(std::min<std::size_t>(inner.size(), 4)), 2.0);
      }
    }
  }

  void meadow_drifts() {
    if (style_ != DesignStyle::Natural || meadow_.empty()) return;
    std::vector<std::pair<double, Vec2>> candidates;
    const EdgeDistance to_edge(meadow_);
    for (const std::size_t k : cells_in_shapes(grid_, meadow_)) {
      const Vec2 c = grid_.centre(k);
      if (to_edge(c) > 2) candidates.emplace_back(unit_hash(seed_ ^ (k * kCellMix) ^ 0xe162c2724da869d3ULL), c);
    }
    std::ranges::stable_sort(candidates, [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Vec2> taken;
    for (const auto& [key, c] : candidates) {
      if (taken.size() >= 6) break;
      if (std::ranges::all_of(taken, [&](Vec2 t) { return distance(t, c) > 7; })) taken.push_back(c);
    }
    static constexpr std::string_view kFlowers[]{"leucanthemum-vulgare", "knautia-arvensis", "achillea-millefolium"};
    for (std::size_t j = 0; j < taken.size(); ++j) {
      const Ring drift = organic_ring(circle(taken[j], 1.8, 20), seed_ + j, 0.3, 0.4);
      add_fill(std::string(kFlowers[j % 3]), rect_shapes(drift), 1.6);
    }
  }

  void feature_trees() {
    std::size_t count = 0;
    if (brief_.fruit_trees) {
      count = 3;
    } else if (tune_.feature_trees >= 0) {
      count = std::min<std::size_t>(static_cast<std::size_t>(tune_.feature_trees), 6);
    } else if (style_ != DesignStyle::Modern) {
      count =
          (area_of(garden_) > 150 ? 1 : 0) + (area_of(open_) > 400 ? 1 : 0) + (style_ == DesignStyle::Natural ? 1 : 0);
    }
    if (count == 0) return;
    const std::vector<std::string> species = brief_.fruit_trees ? std::vector<std::string>{"malus-domestica"}
                                                                : planting_palette(tuning_, style_, rich(), 8.0).trees;
    // The beds, the lawn and the meadow meet along long shared edges: growing them by a hair merges them at once,
    // where a union would join edge by edge.
    Shapes open = beds_;
    open.insert(open.end(), lawn_.begin(), lawn_.end());
    open.insert(open.end(), meadow_.begin(), meadow_.end());
    const Shapes area = grow(grow(open, kHair), -1.0 - kHair);
    auto ranked = tree_spot_score(area, site_, 0, grid_.size(), terrace_centre_, seed_, grid_.edge_distance);
    std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Vec2> taken;
    for (const auto& [k, score] : ranked) {
      if (score < -5.0 || taken.size() >= count) break;
      const Vec2 c = grid_.centre(k);
      if (std::ranges::all_of(taken, [&](Vec2 t) { return distance(t, c) >= 5.0; })) taken.push_back(c);
    }
    if (species.empty()) return;
    for (std::size_t j = 0; j < taken.size(); ++j) planting_.push_back(PlantOne{species[j % species.size()], taken[j]});
  }

  void widen_spacing() {
    double plants = 0;
    for (const FillFactor& f : factors_) {
      const auto& fill = std::get<PlantFill>(planting_[f.planting]);
      const PlantRecord* plant = find_plant(fill.species);
      if (!plant) continue;
      const double s = std::max(plant->spacing_m, 0.1);
      plants += std::abs(polygon_area_2d(fill.area)) / (s * s);
    }
    if (plants > 1500) {
      widen_ = std::sqrt(plants / 1500);
      // The cost counts the plants that would be planted; the model shows fewer.
      notes_.push_back(fmt::format(
          "planting shown {:.1f}× wider apart than planted (a large garden; the cost counts the real number)", widen_));
    }
    for (const FillFactor& f : factors_) {
      auto& fill = std::get<PlantFill>(planting_[f.planting]);
      const PlantRecord* plant = find_plant(fill.species);
      fill.spacing = (plant ? plant->spacing_m : 0.5) * (f.factor > 0 ? f.factor : 1.0) * widen_;
    }
  }

  // Earthworks.

  bool usable_sample(Vec2 p, double& height) const {
    const SiteGrid& g = site_.grid;
    const double c = std::floor((p.x - g.origin.x) / g.cell), r = std::floor((p.y - g.origin.y) / g.cell);
    if (!(c >= 0 && r >= 0 && c < static_cast<double>(g.cols) && r < static_cast<double>(g.rows))) return false;
    const std::size_t k = static_cast<std::size_t>(r) * g.cols + static_cast<std::size_t>(c);
    if (!g.garden_cell(k) || k >= g.height.size() || !std::isfinite(g.height[k])) return false;
    height = g.height[k];
    return true;
  }

  void earthworks() {
    static constexpr ElementKind kLevelled[]{Terrace, Seat,       Kitchen, RaisedBed, Pool,   SwimmingPond,
                                             Shed,    Greenhouse, Play,    Barbecue,  FirePit};
    const double cell = site_.grid.cell;
    const double cell_area = cell * cell;
    for (const Element& element : elements_) {
      if (std::ranges::find(kLevelled, element.kind) == std::end(kLevelled)) continue;
      for (const Shape& shape : intersect(grow(element.shapes, element.kind == Pool ? 0.9 : 0.3), plot_)) {
        if (shape.empty()) continue;
        const Ring ring = ring_ccw(shape.front());
        const auto box = outline_bounds(std::vector<Shape>{Shape{ring}});
        if (!box) continue;
        std::vector<double> heights, house;
        for (double y = box->min.y + cell / 2; y < box->max.y; y += cell)
          for (double x = box->min.x + cell / 2; x < box->max.x; x += cell) {
            const Vec2 p{x, y};
            double h = 0;
            if (!ring_contains(ring, p) || !usable_sample(p, h)) continue;
            heights.push_back(h);
            if (element.kind == Terrace && outline_distance(site_.built, p) < 1.0) house.push_back(h);
          }
        if (heights.size() < 4) continue;
        const auto [lo, hi] = std::ranges::minmax(heights);
        const double range = hi - lo;
        const double size = std::max(length(box->max - box->min), 1.0);
        if (range < 0.05 || range / size < 0.02) continue;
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
    notes_.push_back(
        fmt::format("fitting the ground (done when this proposal is used): {} level pad{} (cut {:.1f} m³, "
                    "fill {:.1f} m³){}{}",
                    pads_.size(), pads_.size() == 1 ? "" : "s", cut, fill, walls, flights));
  }

  /// Whether the edge from ring point k needs a wall, and how high.
  std::optional<double> edge_wall(const Ring& ring, double z, std::size_t k) const {
    const Vec2 a = ring[k], b = ring[(k + 1) % ring.size()];
    const Vec2 d = b - a;
    const double l = length(d);
    if (!(l >= 1.0)) return std::nullopt;
    const Vec2 out{d.y / l, -d.x / l};
    const auto samples = static_cast<std::size_t>(std::floor(2 * l));
    std::vector<double> diffs;
    for (std::size_t s = 0; s <= samples; ++s) {
      const Vec2 p = a + d * std::min(static_cast<double>(s) * 0.5 / l, 1.0) + out;
      double h = 0;
      if (usable_sample(p, h)) diffs.push_back(std::abs(z - h));
    }
    if (diffs.empty() || 2 * diffs.size() < samples) return std::nullopt;
    const double top = *std::ranges::max_element(diffs);
    if (!(median(diffs) > 0.45)) return std::nullopt;
    return top;
  }

  void pad_walls(const Pad& pad) {
    const std::size_t n = pad.ring.size();
    if (n < 3) return;
    std::vector<std::optional<double>> need(n);
    for (std::size_t k = 0; k < n; ++k) need[k] = edge_wall(pad.ring, pad.z, k);
    if (std::ranges::none_of(need, [](const auto& h) { return h.has_value(); })) return;
    const Shapes grown = grow(std::vector<Shape>{Shape{pad.ring}}, 0.15);
    if (grown.empty() || grown.front().empty()) return;
    const Ring outer = ring_ccw(grown.front().front());
    if (outer.size() != n) return;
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

  void steps_and_wall_cuts() {
    std::vector<Wall> cut_walls;
    const double half = settings_.path_width / 2 + 0.2;
    for (const Wall& wall : walls_) {
      const std::vector<double> cum = arc_lengths(wall.line);
      std::vector<double> crossings;
      for (const Line& centre : lines_) {
        if (centre.size() < 2) continue;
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

  Plan assemble() {
    Plan plan;
    plan.style = style_;
    plan.seed = seed_;
    plan.elements = std::move(elements_);
    plan.planting = std::move(planting_);
    plan.earthworks = {std::move(pads_), std::move(walls_), std::move(steps_)};
    plan.widen = widen_;
    plan.tuning = tuning_;
    plan.tuned = tuning_ && *tuning_ != Tuning{};
    plan.dropped = std::move(dropped_);
    plan.notes = std::move(notes_);
    return plan;
  }

  const DesignSite& site_;
  const Brief& brief_;
  DesignStyle style_;
  std::uint64_t seed_;
  const std::optional<Tuning>& tuning_;
  Tuning tune_;
  StyleSettings settings_;

  Shapes plot_, garden_, front_yard_;
  std::optional<StreetFrame> street_;
  double house_front_ = kNaN, house_back_ = kNaN;
  WorkGrid grid_;

  std::vector<Element> elements_;
  std::vector<Planting> planting_;
  std::vector<FillFactor> factors_;
  std::vector<Pad> pads_;
  std::vector<Wall> walls_;
  std::vector<Steps> steps_;
  std::vector<std::string> dropped_, notes_;
  double widen_ = 1.0;

  Shapes drive_, terrace_;
  std::optional<Vec2> terrace_centre_;
  Shapes band_;
  std::vector<std::pair<std::size_t, std::uint8_t>> reserved_;
  Shapes features_, wet_;
  Shapes open_, lawn_, mown_, island_, meadow_, lawn_before_paths_;
  bool lawn_trees_ = false;
  std::vector<Line> lines_;
  Shapes beds_, hedge_band_;
};

}  // namespace

Plan make_design_plan(const DesignSite& site, const Brief& brief, DesignStyle style, std::uint64_t seed,
                      const std::optional<Tuning>& tuning) {
  return PlanMaker(site, brief, style, seed, tuning).make();
}

}  // namespace qm::design
