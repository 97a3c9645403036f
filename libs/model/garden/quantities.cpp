/*
 * Walks the placed instances from the model's root, sums the measures of garden objects and lists
 * them as metric rows or CSV. accumulate_garden_totals composes the transforms on the way down,
 * and add_garden_info scales each measure by the resulting placement before adding it to one
 * shared GardenTotals. The sums stay in inches, square inches and cubic inches until
 * quantities_report divides them into metric units. quantity_text then decides how each number is
 * written, by its unit.
 */
#include "model/garden/quantities.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/overloaded.h"
#include "base/words.h"
#include "model/garden/planting_list.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kLitresPerCubicMeter = 1000;
// Bounds the recursion, so definitions that contain each other cannot make it endless. What lies
// deeper adds nothing.
constexpr int kMaxGardenNesting = 64;

// Keeps one infinite or NaN measure from spoiling a whole sum, since it would carry through every
// later addition.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0; }

/// How a placement scales what it places.
struct PlacementScale {
  double plan_area = 0;  ///< A
  double length = 0;     ///< sqrt(A)
  double volume = 0;     ///< |det T|
  double surface = 0;    ///< V^(2/3)

  // Members are initialised in the order of their declaration: length reads plan_area and surface
  // reads volume, so those two must stay declared first. A uniform scale of 2 gives plan area 4,
  // length 2, volume 8 and surface cbrt(64) = 4. The absolute determinant keeps the volume of a
  // mirrored placement positive.
  explicit PlacementScale(const Mat4& transform)
      : plan_area(plan_area_factor(transform)),
        length(finite_or_zero(std::sqrt(plan_area))),
        volume(finite_or_zero(std::abs(mat4_determinant(transform)))),
        surface(finite_or_zero(std::cbrt(volume * volume))) {}
};

// Adds one placed object to the totals. Each kind of garden information needs a handler here, or
// the visit does not compile; zones have an empty one because they add no quantities.
void add_garden_info(const GardenInfo& info, const PlacementScale& scale, GardenTotals& totals) {
  const auto f = finite_or_zero;
  std::visit(Overloaded{
                 [&](const TerrainInfo& terrain) {
                   for (const GradeRecord& grading : terrain.gradings) {
                     totals.cut += f(grading.cut) * scale.volume;
                     totals.fill += f(grading.fill) * scale.volume;
                   }
                   // Remembers that gradings exist even if their volumes are zero, so the report
                   // still shows the earthworks rows.
                   totals.has_gradings = totals.has_gradings || !terrain.gradings.empty();
                 },
                 [&](const AreaInfo& area) {
                   GardenTotals::Area& sum = totals.areas[area.area_type];
                   sum.count += 1;
                   sum.plan_area += f(area.plan_area) * scale.plan_area;
                   sum.surface_area += f(area.surface_area) * scale.surface;
                   // Plan area and thickness are both in the definition's own units, so their
                   // product takes the volume scale: 100 × 4 at a uniform scale of 2 gives 400 × 8
                   // = 3200.
                   sum.volume += f(area.plan_area) * f(area.thickness) * scale.volume;
                   if (area.edging != Edging::None)
                     totals.edging_lengths[area.edging] += f(area.edging_length) * scale.length;
                 },
                 [&](const StepsInfo& steps) {
                   totals.flights += 1;
                   totals.steps += steps.count;
                   totals.steps_length += f(steps.length) * scale.length;
                 },
                 [&](const RampInfo& ramp) {
                   totals.ramps += 1;
                   totals.ramp_length += f(ramp.length) * scale.length;
                   totals.ramp_plan_area += f(ramp.width) * f(ramp.length) * scale.plan_area;
                 },
                 [&](const WallInfo& wall) {
                   totals.walls += 1;
                   totals.wall_length += f(wall.length) * scale.length;
                   totals.wall_face_area += f(wall.face_area) * scale.surface;
                   // The tallest wall counts here, not the sum of the heights.
                   totals.wall_height = std::max(totals.wall_height, f(wall.max_height) * scale.length);
                 },
                 [](const ZoneInfo&) {},
                 [&](const PondInfo& pond) {
                   GardenTotals::Pond& sum = totals.ponds[pond.pond_kind];
                   sum.count += 1;
                   sum.water_volume += f(pond.water_volume) * scale.volume;
                   sum.water_area += f(pond.water_area) * scale.plan_area;
                   sum.liner_area += f(pond.liner_area) * scale.surface;
                   sum.coping_length += f(pond.coping_length) * scale.length;
                 },
             },
             info);
}

}  // namespace

// Takes the plan part of the cross product of the transformed x and y axes. Axes stretched to 2
// and 3 give |2·3 − 0·0| = 6; a placement that stands the plan upright gives 0, and mirroring only
// changes the sign that the absolute value removes.
double plan_area_factor(const Mat4& transform) {
  const Vec3 x = transform.axis(0), y = transform.axis(1);
  return finite_or_zero(std::abs(x.x * y.y - x.y * y.x));
}

// A definition is measured again for each instance that places it, with that instance's own scale,
// so two placements of one patio count as two.
void accumulate_garden_totals(const Model& model, const Entities& entities, const Mat4& transform, int depth,
                              GardenTotals& totals) {
  if (depth > kMaxGardenNesting) return;
  for (const auto& [id, instance] : entities.instances) {
    const ComponentDefinition* definition = model.definitions.get(instance.definition);
    if (!definition) continue;
    // The parent's transform goes on the left, so a point passes through the instance's own
    // transform first and then outwards to the model.
    const Mat4 placed = transform * instance.transform;
    if (definition->garden) add_garden_info(*definition->garden, PlacementScale(placed), totals);
    // Goes on below a garden object too, so garden objects nested inside it are counted as well.
    accumulate_garden_totals(model, definition->entities, placed, depth + 1, totals);
  }
}

// Starts from the root with the identity transform. Kinds of object that the model does not hold
// get no rows.
std::vector<QuantityRow> quantities_report(const Model& model) {
  GardenTotals totals;
  accumulate_garden_totals(model, model.root, Mat4{}, 0, totals);

  std::vector<QuantityRow> rows;
  const auto add = [&](std::string_view category, std::string_view item, std::string_view measure, double quantity,
                       std::string_view unit) {
    rows.push_back({std::string(category), std::string(item), std::string(measure), quantity, std::string(unit)});
  };
  const double m2 = kSquareInchesPerSquareMeter, m3 = kCubicInchesPerCubicMeter, m = kInchesPerMeter;

  // The map keeps its keys sorted, so the rows follow the order of the enum values and not the
  // order in which the areas were met.
  for (const auto& [type, area] : totals.areas) {
    const std::string_view word = word_of(type);
    add(word, "area", "count", area.count, "pcs");
    add(word, "area", "plan area", area.plan_area / m2, "m2");
    add(word, "area", "surface area", area.surface_area / m2, "m2");
    // An area without thickness has no volume, so it gets no volume row.
    if (area.volume > 0) add(word, "area", "volume", area.volume / m3, "m3");
  }
  for (const auto& [edging, length] : totals.edging_lengths) add(word_of(edging), "edging", "length", length / m, "m");
  if (totals.has_gradings) {
    add("earthworks", "grading", "cut", totals.cut / m3, "m3");
    add("earthworks", "grading", "fill", totals.fill / m3, "m3");
    // Negative when more soil is cut than filled: cut 5 and fill 3 give -2.
    add("earthworks", "grading", "net (fill - cut)", (totals.fill - totals.cut) / m3, "m3");
  }
  if (totals.walls > 0) {
    add("retaining wall", "wall", "count", totals.walls, "pcs");
    add("retaining wall", "wall", "length", totals.wall_length / m, "m");
    add("retaining wall", "wall", "face area", totals.wall_face_area / m2, "m2");
    add("retaining wall", "wall", "max height", totals.wall_height / m, "m");
  }
  if (totals.flights > 0) {
    add("steps", "steps", "flights", totals.flights, "pcs");
    add("steps", "steps", "steps", totals.steps, "pcs");
    add("steps", "steps", "length", totals.steps_length / m, "m");
  }
  if (totals.ramps > 0) {
    add("ramp", "ramp", "count", totals.ramps, "pcs");
    add("ramp", "ramp", "length", totals.ramp_length / m, "m");
    add("ramp", "ramp", "plan area", totals.ramp_plan_area / m2, "m2");
  }
  for (const auto& [kind, pond] : totals.ponds) {
    // Every kind other than Natural is listed as a pool.
    const std::string_view category = kind == PondKind::Natural ? "pond" : "pool";
    add(category, "water", "count", pond.count, "pcs");
    add(category, "water", "water volume", pond.water_volume / m3, "m3");
    // The same volume a second time, in litres: 1.5 m3 is also listed as 1500 l.
    add(category, "water", "water volume", pond.water_volume / m3 * kLitresPerCubicMeter, "l");
    add(category, "water", "water area", pond.water_area / m2, "m2");
    add(category, "water", "liner area", pond.liner_area / m2, "m2");
    if (pond.coping_length > 0) add(category, "water", "coping length", pond.coping_length / m, "m");
  }
  return rows;
}

std::string quantities_csv(const std::vector<QuantityRow>& rows) {
  std::string text = "category,item,measure,quantity,unit\n";
  for (const QuantityRow& row : rows)
    fmt::format_to(std::back_inserter(text), "{},{},{},{},{}\n", csv_field(row.category), csv_field(row.item),
                   csv_field(row.measure), quantity_text(row.quantity, row.unit), csv_field(row.unit));
  return text;
}

// Pieces are summed as doubles, so they are rounded here and held to the 64-bit range before the
// cast, which is undefined for NaN or a value outside it.
std::string quantity_text(double quantity, std::string_view unit) {
  if (unit != "pcs") return fmt::format("{:.3f}", quantity);
  if (std::isnan(quantity)) return "0";
  const double rounded = std::round(quantity);
  // 2^63 is one more than the largest 64-bit integer and must be clamped, while -2^63 is exactly
  // the smallest and may be cast. That is why one comparison includes its bound and the other does
  // not.
  if (rounded >= 0x1p63) return fmt::format("{}", std::numeric_limits<std::int64_t>::max());
  if (rounded < -0x1p63) return fmt::format("{}", std::numeric_limits<std::int64_t>::min());
  return fmt::format("{}", static_cast<std::int64_t>(rounded));
}

}  // namespace qm
