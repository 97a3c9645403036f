#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/design/plan_grid.h"
#include "engine/cmd/design/plan_maker.h"
#include "geom/outline_boolean.h"
#include "geom/outline_shaping.h"

// The plan maker's phases and what they share. Each phase is written in a file of its own; `make_design_plan` runs
// them in order.
namespace qm::design::layout {

using Shapes = std::vector<Shape>;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kMargin = 0.5;  ///< Kept free around what is placed, metres.
inline constexpr double kHair = 1e-4;   ///< Metres: merges touching outlines without changing what is planned.

inline Shapes intersect(std::span<const Shape> a, std::span<const Shape> b) {
  return outline_boolean(a, b, OutlineRule::Intersection);
}
inline Shapes unite(std::span<const Shape> a, std::span<const Shape> b) {
  return outline_boolean(a, b, OutlineRule::Union);
}
inline Shapes subtract(std::span<const Shape> a, std::span<const Shape> b) {
  return outline_boolean(a, b, OutlineRule::Difference);
}
inline Shapes grow(std::span<const Shape> a, double d) { return outline_offset(a, d); }
inline Shapes rect_shapes(const Ring& ring) { return {Shape{ring}}; }
inline Ring circle(Vec2 centre, double radius, std::size_t points) { return circle_ring(centre, points, radius); }

/// Whether every coordinate of the shapes is a number.
bool all_finite(std::span<const Shape> shapes);

/// The element at index n div 2 of the values sorted; there must be one.
double median(std::vector<double> values);

/// What a style, the budget and the tuning make of the sizes and costs of the layout.
struct StyleSettings {
  std::string hedge;
  double terrace_factor = 1;
  double path_width = 1;
  double border_base = 1.5;
  double hedge_height = 1.8;
  double turn_cost = 1;
  double lawn_cost = 3;
};

StyleSettings style_settings(DesignStyle style, const Brief& brief, const Tuning& tuning);

/// A wished feature: its size and flatness weight for the spot search.
struct Wish {
  double length;
  double width;
  double weight;
  ElementKind kind;
  bool border = false;  ///< It may stand in the border band.
};

struct FillFactor {
  std::size_t planting;  ///< Index into the planting list.
  double factor;
};

/// The phases of laying out one proposal, in the order that `make` runs them; each reads what those before it placed.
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

  Plan make();

 private:
  // Shared helpers.
  double mean_sun(std::span<const Shape> shapes) const { return mean_sun_hours_in(site_, shapes); }
  void add_element(ElementKind kind, Shapes shapes);

  /// Element shapes meet along shared edges, which a union would have to merge one by one; as the clip of another
  /// operation, or for a point test, the plain list of them serves as their union.
  Shapes shapes_of_kinds(std::initializer_list<ElementKind> kinds) const;
  Shapes all_elements() const;

  /// Fills the pieces, each cut where its holes were so that its outer ring alone covers what is to be planted.
  void add_fill(const std::string& species, std::span<const Shape> pieces, double factor);

  // Garden area, front yard and work grid.
  void garden_area_and_grid();

  // Drive and terrace.
  void drive();
  void terrace();

  // Border band and wished features.
  std::vector<Wish> wish_list();
  bool annex_serves_as_shed() const;
  void set_reserved(bool taken);
  void features();
  void add_feature(ElementKind kind, Shapes shapes);
  void shape_feature(ElementKind kind, Shapes rect, std::size_t i);

  // Lawn, gravel and meadow.
  void lawn();
  void cottage_lawn();
  void natural_lawn();

  // Paths.
  std::vector<std::uint8_t> cell_mask(std::span<const Shape> shapes) const;
  void paths();

  // Beds and hedges.
  void beds_and_hedges();

  // Planting.
  bool rich() const { return brief_.maintenance != Level::Low; }
  void planting();
  void plant_bed(const Shape& piece, std::size_t index);
  void lawn_trees();
  void gravel_planting();
  void meadow_drifts();
  void feature_trees();
  void widen_spacing();

  // Earthworks.
  /// The measured ground height at a point whose cell lies in the garden.
  std::optional<double> usable_height(Vec2 p) const;
  void earthworks();

  /// Whether the edge from ring point k needs a wall, and how high.
  std::optional<double> edge_wall(const Ring& ring, double z, std::size_t k) const;
  void pad_walls(const Pad& pad);
  void steps_and_wall_cuts();

  Plan assemble();

  // What the phases share: the inputs, and what each phase has placed for those after it.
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

}  // namespace qm::design::layout
