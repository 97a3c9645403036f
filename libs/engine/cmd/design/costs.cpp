/*
 * Estimates what a plan costs as a low and a high sum in euros. plan_quantities measures the plan
 * into amounts per item, price_table lays the user's prices over the defaults, and plan_cost
 * multiplies the two. The item id is the only link between them: an amount whose id has no price
 * is left out of the cost without a message, so ids in the default table, element_item and
 * plant_item must match.
 */
#include "engine/cmd/design/costs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/cmd/design/plan_geometry.h"
#include "geom/polygon.h"
#include "json/json.h"
#include "model/garden/plant_library.h"

namespace qm::design {
namespace {

// A price range for one unit of an item. The unit also steers plan_cost: "each" and "step" amounts
// are shown as whole numbers, others to tenths.
struct DefaultPrice {
  std::string_view id;
  std::string_view unit;
  double low;
  double high;
};

// The ids here are the whole set that can be priced; overrides change prices but cannot add items.
constexpr DefaultPrice kDefaultPrices[]{
    {"patio_slabs", "m2", 90, 160},
    {"patio_brick", "m2", 100, 170},
    {"decking", "m2", 120, 220},
    {"pool_surround", "m2", 120, 200},
    {"drive_paving", "m2", 80, 140},
    {"drive_gravel", "m2", 40, 70},
    {"path_gravel", "m2", 35, 65},
    {"path_bark", "m2", 20, 40},
    {"gravel_garden", "m2", 30, 55},
    {"lawn", "m2", 8, 18},
    {"meadow", "m2", 5, 12},
    {"bed_prep", "m2", 12, 25},
    {"kitchen_bed", "m2", 15, 30},
    {"raised_bed", "m2", 150, 280},
    {"play_area", "m2", 30, 60},
    {"pond", "m2", 150, 350},
    {"swimming_pond", "m2", 350, 700},
    {"pool", "m2", 900, 1600},
    {"compost", "each", 150, 400},
    {"shed", "each", 2500, 7000},
    {"greenhouse", "each", 1500, 6000},
    {"outdoor_kitchen", "each", 3000, 12000},
    {"fire_pit", "each", 400, 1500},
    {"tree", "each", 200, 600},
    {"fruit_tree", "each", 60, 150},
    {"shrub", "each", 15, 40},
    {"perennial", "each", 4, 10},
    {"hedge", "m", 25, 60},
    {"earthworks", "m3", 35, 70},
    {"retaining_wall", "m2", 250, 500},
    {"steps", "step", 150, 300},
};

// Exclusive: a high price of exactly this much is refused.
constexpr double kMaxPrice = 10'000'000;

/// To tenths (`unit` 0.1), or to whole units, tens or hundreds.
Json rounded(double value, double unit) {
  // Halves go away from zero: 1250 to hundreds is 12.5, then 13, so 1300. A unit below 1 means
  // tenths, whatever its value.
  const double r = unit < 1 ? std::round(value * 10) / 10 : std::round(value / unit) * unit;
  // JSON has no infinity or NaN, so such a result is written as null.
  return std::isfinite(r) ? Json(r) : Json(nullptr);
}

/// The item an element kind is priced by, and whether it counts pieces rather than area.
std::pair<std::string_view, bool> element_item(ElementKind kind, DesignStyle style) {
  using enum ElementKind;
  using enum DesignStyle;
  switch (kind) {
    case Terrace:
    // The choices by style go with the materials in area_recipe in apply.cpp; change both
    // together, or the cost describes another surface than the one built.
    case Seat: return {style == Cottage ? "patio_brick" : style == Natural ? "decking" : "patio_slabs", false};
    case Lawn: return {"lawn", false};
    case Drive: return {style == Cottage || style == Natural ? "drive_gravel" : "drive_paving", false};
    case Meadow: return {"meadow", false};
    case Path: return {style == Natural ? "path_bark" : "path_gravel", false};
    case Gravel: return {"gravel_garden", false};
    case Bed: return {"bed_prep", false};
    case Kitchen: return {"kitchen_bed", false};
    case RaisedBed: return {"raised_bed", false};
    case Pond: return {"pond", false};
    case Pool: return {"pool", false};
    case SwimmingPond: return {"swimming_pond", false};
    case Coping: return {"pool_surround", false};
    case Play: return {"play_area", false};
    case Shed: return {"shed", true};
    case Compost: return {"compost", true};
    case Greenhouse: return {"greenhouse", true};
    case Barbecue: return {"outdoor_kitchen", true};
    case FirePit: return {"fire_pit", true};
  }
  return {"", false};
}

// A species not in the library, passed as null, is priced as a perennial, like every type other
// than tree and shrub.
std::string_view plant_item(const PlantRecord* plant) {
  if (plant && plant->type == PlantType::Tree) return "tree";
  if (plant && plant->type == PlantType::Shrub) return "shrub";
  return "perennial";
}

}  // namespace

bool is_price_item(std::string_view id) {
  return std::ranges::any_of(kDefaultPrices, [&](const DefaultPrice& p) { return p.id == id; });
}

// NaN fails the comparisons and infinity fails the last one, so neither gets through.
bool price_bounds_hold(double low, double high) { return low >= 0 && high >= low && high < kMaxPrice; }

// Overrides are read as id: [low, high]. A malformed, unknown or out-of-range entry is skipped
// alone and its default stays; the unit cannot be changed.
PriceTable price_table(const Json& overrides) {
  PriceTable table;
  for (const DefaultPrice& p : kDefaultPrices) table[std::string(p.id)] = {std::string(p.unit), p.low, p.high};
  if (!overrides.is_object()) return table;
  for (const auto& [id, value] : overrides.items()) {
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) continue;
    const double low = value[0].get<double>(), high = value[1].get<double>();
    const auto item = table.find(id);
    if (item == table.end() || !price_bounds_hold(low, high)) continue;
    // Negative zero passes the bounds check, and this turns it into plain 0.
    item->second.low = low == 0 ? 0.0 : low;
    item->second.high = high;
  }
  return table;
}

// Sums amounts under each item id, so several elements of a kind become one entry. The map's order
// by id is also the order of items in the cost.
std::map<std::string, double, std::less<>> plan_quantities(const Plan& plan) {
  std::map<std::string, double, std::less<>> q;
  const auto add = [&](std::string_view item, double amount) {
    // Zero, negative and non-finite amounts never create an entry, so one bad measure cannot spoil
    // an item's sum.
    if (amount > 0 && std::isfinite(amount)) q[std::string(item)] += amount;
  };
  for (const Element& element : plan.elements) {
    const auto [item, counted] = element_item(element.kind, plan.style);
    double amount = 0;
    for (const Shape& shape : element.shapes) amount += counted ? 1.0 : outline_area(shape);
    add(item, amount);
  }
  for (const Planting& planting : plan.planting) {
    if (const auto* one = std::get_if<PlantOne>(&planting)) {
      const PlantRecord* plant = find_plant(one->species);
      const bool fruit = one->species == "prunus-avium" || one->species == "malus-domestica";
      // The fruit price applies only when the library also lists the species as a tree.
      add(plant && plant->type == PlantType::Tree && fruit ? "fruit_tree" : plant_item(plant), 1);
    } else if (const auto* fill = std::get_if<PlantFill>(&planting)) {
      const double area = std::abs(polygon_area_2d(fill->area));
      // Undoes the plan's widening before counting: a spacing of 0.6 m with widen 1.5 counts as
      // 0.4 m, so 12 m² hold 12 / 0.16 = 75 plants. A widen below 1 has no effect, and the 0.1 m
      // floor prevents division by zero.
      const double s = std::max(0.1, fill->spacing / std::max(1.0, plan.widen));
      const double count = std::round(area / (s * s));
      if (std::isnormal(count) && count > 0) add(plant_item(find_plant(fill->species)), count);
    } else if (const auto* hedge = std::get_if<PlantHedge>(&planting)) {
      add("hedge", polyline_length(hedge->line));
    }
  }
  double earth = 0, wall = 0, steps = 0;
  // Cut and fill are both paid for, not set off against each other: 3 m³ cut and 2 m³ fill make 5.
  for (const Pad& pad : plan.earthworks.pads) earth += pad.cut + pad.fill;
  // The priced face is 0.4 m taller than the wall: 0.8 m high and 5 m long gives 1.2 * 5 = 6 m².
  for (const Wall& w : plan.earthworks.walls) wall += (w.height + 0.4) * polyline_length(w.line);
  // At least two steps, each rising at most 0.16 m, scaled up for widths over 1.2 m. A rise of 0.5
  // m and a width of 1.8 m give 4 * 1.5 = 6.
  for (const Steps& s : plan.earthworks.steps)
    steps += std::max(2.0, std::ceil(s.rise / 0.16)) * std::max(1.0, s.width / 1.2);
  add("earthworks", earth);
  add("retaining_wall", wall);
  add("steps", steps);
  return q;
}

// Totals add the unrounded amounts, so they can differ from the sum of the items shown: two items
// of 244 appear as 240 each, but the total of 488 appears as 500.
Json plan_cost(const Plan& plan, const PriceTable& table) {
  double total_low = 0, total_high = 0;
  Json items = Json::array();
  for (const auto& [id, amount] : plan_quantities(plan)) {
    const auto price = table.find(id);
    if (price == table.end()) continue;
    const double low = price->second.low * amount, high = price->second.high * amount;
    total_low += low;
    total_high += high;
    // Only the displayed quantity is rounded; the price uses the exact amount. 4.5 steps at 150
    // show as 5, with a low of 675 rounded to 680.
    const bool counted = price->second.unit == "each" || price->second.unit == "step";
    items.push_back({{"item", id},
                     {"qty", rounded(amount, counted ? 1.0 : 0.1)},
                     {"unit", price->second.unit},
                     {"low", rounded(low, 10)},
                     {"high", rounded(high, 10)}});
  }
  return Json{
      {"currency", "EUR"}, {"low", rounded(total_low, 100)}, {"high", rounded(total_high, 100)}, {"items", items}};
}

// Writes each price as an object with its unit, unlike the [low, high] arrays that price_table
// accepts as overrides.
Json price_table_to_json(const PriceTable& table) {
  Json prices = Json::object();
  for (const auto& [id, price] : table) prices[id] = {{"unit", price.unit}, {"low", price.low}, {"high", price.high}};
  return prices;
}

}  // namespace qm::design
