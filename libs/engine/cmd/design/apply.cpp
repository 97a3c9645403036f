/*
 * Turns a plan into model geometry by running garden commands with JSON arguments made from site
 * coordinates. apply_plan sends each element to dig_water, build_buildings or build_areas and then
 * places the planting; build_earthworks is a separate entry for pads, walls and steps. Site points
 * are in metres in the plot's own frame, and site_point_json turns them into model inches with a
 * ground height. Garden commands go through run_garden_command, which shields the session's
 * settings, and their failures are collected in `notes` while the work goes on. Buildings bypass
 * the commands and add instances to the model directly.
 */
#include "engine/cmd/design/apply.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "base/scope_exit.h"
#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/earthworks/earthworks.h"
#include "engine/cmd/hardscape/hardscape.h"
#include "engine/cmd/hedge.h"
#include "engine/cmd/plants.h"
#include "engine/cmd/site_geometry.h"
#include "engine/execute.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geo/roofs.h"
#include "geom/outline_shaping.h"
#include "json/json.h"
#include "model/components/instances.h"

namespace qm::design {
namespace {

constexpr std::string_view kLogTarget = "quillmere_engine::cmd::design";
constexpr double kCleanTolerance = 0.005;  ///< Metres.

Json points_json(const DesignSite& site, std::span<const Vec2> points) {
  Json list = Json::array();
  for (const Vec2& p : points) list.push_back(site_point_json(site, p));
  return list;
}

/// A length as the garden commands read it: "0.4m".
std::string metres(double value) { return fmt::format("{}m", value); }

// How one element kind is handed to a garden command. `material` is indexed by the numeric value
// of DesignStyle, so the order of the four entries must follow that enum, and its values must stay
// within 0 to 3.
struct AreaRecipe {
  std::string_view command;
  std::array<std::string_view, 4> material;  ///< By style; empty for the command's own.
  std::string_view thickness{};
  bool steel_when_modern = false;
};

// Kinds without a case, such as Coping, Barbecue and FirePit, fall to the default and are laid as
// a patio in the command's own material. Shed and Greenhouse never get here from apply_plan, which
// sends them to build_buildings.
AreaRecipe area_recipe(ElementKind kind) {
  using enum ElementKind;
  constexpr std::string_view none{};
  switch (kind) {
    case Terrace:
    case Seat: return {kGardenPatioCommand, {none, "Brick Paving", "Decking", none}};
    case Lawn: return {kGardenLawnCommand, {none, none, none, none}};
    case Drive: return {kGardenPavingCommand, {none, "Gravel", "Gravel", none}};
    case Meadow: return {kGardenLawnCommand, {"Meadow", "Meadow", "Meadow", "Meadow"}};
    case Path: return {kGardenPathCommand, {none, none, "Bark Mulch", none}};
    case Gravel: return {kGardenPathCommand, {"Gravel", "Gravel", "Gravel", "Gravel"}};
    // The empty third member keeps the command's own thickness; it is spelled out only to reach
    // the steel flag behind it.
    case Bed: return {kGardenPlantingBedCommand, {none, none, none, none}, {}, true};
    case Kitchen: return {kGardenPlantingBedCommand, {"Soil", "Soil", "Soil", "Soil"}, {}, true};
    case RaisedBed: return {kGardenPlantingBedCommand, {"Soil", "Soil", "Soil", "Soil"}, "0.4m", true};
    case Compost: return {kGardenPlantingBedCommand, {"Soil", "Soil", "Soil", "Soil"}, "0.8m"};
    case Play: return {kGardenPlantingBedCommand, {"Bark Mulch", "Bark Mulch", "Bark Mulch", "Bark Mulch"}};
    case Pond:
    case Pool:
    case SwimmingPond: return {kGardenAreaCommand, {none, none, none, none}};
    default: return {kGardenPatioCommand, {none, none, none, none}};
  }
}

/// Raises the newest instances by `inches`: a raised bed's or compost heap's build-up lies below its surface, and the
/// bed stands on the ground.
void lift_new_instances(Session& session, const std::vector<InstanceId>& before, double inches) {
  // `before` must be in ascending order, as root_instance_ids returns it, because it is searched
  // by bisection. Whatever is at the root and not in that list counts as new, so the list has to
  // be taken right before the command whose result is lifted.
  Model& model = model_mut(session);
  for (const auto& [id, instance] : session.model.root.instances) {
    if (std::ranges::binary_search(before, id)) continue;
    if (ComponentInstance* record = model.root.instances.get_mut(id))
      record->transform = mat4_mul(mat4_translation({0, 0, inches}), record->transform);
  }
}

}  // namespace

double lowest_ground(const DesignSite& site, const Aabb2& box) {
  const SiteGrid& g = site.grid;
  const Vec2 size = box.max - box.min;
  // An inverted or non-finite box would make the sample counts below meaningless, so it reports 0
  // like unmeasured ground.
  if (!std::isfinite(size.x) || !std::isfinite(size.y) || size.x < 0 || size.y < 0) return 0;
  // Samples off the grid measure nothing, so only the sample rows and columns over the grid are visited: a stored
  // plan may hold a footprint of any size.
  const auto samples = [](double low, double side, double grid_low, double grid_side) {
    // Samples lie at 0, 0.5, 1.0 m and so on from the lower corner: a side of 3.2 m gives
    // floor(6.4) + 1 = 7, the last at 3.0 m. A side of 0 still gives one sample.
    const double count = std::min(std::floor(2 * side) + 1, 10'000.0);
    // Index of the first sample worth reading. For a box from -5 m with a side of 20 m over a grid
    // from 0 to 10 m, count is 41, first is 10 and end is 31, so the samples run from 0 m to 10 m.
    const double first = std::clamp(std::floor(2 * (grid_low - low)), 0.0, count);
    // One past the last sample. Using `first` as the lower limit keeps the range empty, not
    // reversed, when the box lies wholly beside the grid.
    const double end = std::clamp(std::ceil(2 * (grid_low + grid_side - low)) + 1, first, count);
    return std::pair{static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
  };
  const auto [i0, i1] = samples(box.min.x, size.x, g.origin.x, static_cast<double>(g.cols) * g.cell);
  const auto [j0, j1] = samples(box.min.y, size.y, g.origin.y, static_cast<double>(g.rows) * g.cell);
  double lowest = std::numeric_limits<double>::infinity();
  for (std::size_t j = j0; j < j1; ++j)
    for (std::size_t i = i0; i < i1; ++i)
      if (const auto h = g.height_at(box.min + Vec2{0.5 * static_cast<double>(i), 0.5 * static_cast<double>(j)}))
        lowest = std::min(lowest, *h);
  // `lowest` is still infinite when no sample hit measured ground; 0 is returned then, so that
  // infinity never reaches a transform.
  return std::isfinite(lowest) ? lowest : 0;
}

namespace {

// Builds one building for each shape, from its outer ring only; holes are not used. A definition
// that cannot be made becomes a note and the next shape is tried, but a failed placement returns
// the error and so ends apply_plan.
EngineResult<> build_buildings(Session& session, const DesignSite& site, const Element& element,
                               std::vector<std::string>& notes) {
  const std::string_view label = element_label(element.kind);
  for (const Shape& shape : element.shapes) {
    if (shape.empty()) continue;
    const Ring& ring = shape.front();
    std::vector<Vec2> footprint;
    // site_to_model answers in inches, while the roof part takes its footprint in metres, still
    // turned and placed in the model's frame.
    for (const Vec2& p : ring) footprint.push_back(site_to_model(site.frame, p) / kInchesPerMeter);
    geo::RoofShape roof = geo::FlatRoof{2.3};
    const auto bounds = outline_bounds(std::vector<Shape>{Shape{ring}});
    // The unit box only stands in so that the roof arithmetic has numbers to work with; without
    // real bounds the level below is 0 and this box is not sampled.
    const Aabb2 box = bounds.value_or(Aabb2{{0, 0}, {1, 1}});
    if (element.kind == ElementKind::Greenhouse) {
      const double dx = box.max.x - box.min.x, dy = box.max.y - box.min.y;
      // The gable follows the longer side of the bounding box in the plot's axes, and the x axis
      // wins when the sides are equal.
      const Vec2 along = dx >= dy ? site.frame.x_axis : site.frame.y_axis;
      // The slope is 0.8 over half the shorter side. A 3 m by 2 m house gets 0.8 / 1 = 0.8. The
      // half side counts as at least 0.5 m, so a width of 0.8 m gives 1.6, which the cap brings
      // down to 1.5.
      const double fall = std::min(0.8 / std::max(0.5 * std::min(dx, dy), 0.5), 1.5);
      roof = geo::GableRoof{along, site_to_model(site.frame, box.center()) / kInchesPerMeter, 2.6, fall};
    }
    auto definition = building_definition(session, label, {geo::RoofPart{footprint, roof}}, {0, 0});
    if (!definition) {
      notes.push_back(fmt::format("{}: not built ({})", label, definition.error().message()));
      continue;
    }
    // Standing on the lowest ground sampled under the box, a building on a slope sinks into the
    // uphill side instead of floating over the downhill side.
    const double level = bounds ? lowest_ground(site, box) : 0;
    QM_TRY(add_instance(model_mut(session), Owner{}, *definition, mat4_translation({0, 0, level * kInchesPerMeter})));
  }
  return {};
}

// Builds each shape with one command, the first ring as the outline and the others as holes.
// Shapes that clean_shape rejects are skipped without a note and without a number, so "Lawn 2" in
// a note is the second usable shape, not always the second in the plan.
void build_areas(Session& session, const DesignSite& site, const Plan& plan, const Element& element,
                 std::vector<std::string>& notes) {
  const AreaRecipe recipe = area_recipe(element.kind);
  const std::string_view label = element_label(element.kind);
  const std::string_view material = recipe.material[static_cast<std::size_t>(plan.style)];
  std::size_t n = 0;
  for (const Shape& raw : element.shapes) {
    const auto shape = clean_shape(raw, kCleanTolerance);
    if (!shape) continue;
    ++n;
    Json args{{"outline", points_json(site, shape->front())}, {"name", label}};
    if (site.terrain) args["terrain"] = id_text(*site.terrain);
    if (shape->size() > 1) {
      Json holes = Json::array();
      for (std::size_t h = 1; h < shape->size(); ++h) holes.push_back(points_json(site, (*shape)[h]));
      args["holes"] = holes;
    }
    // kGardenAreaCommand is used only for Pond, Pool and SwimmingPond, so this is how water is
    // drawn in a proposal.
    if (recipe.command == kGardenAreaCommand) args["type"] = "water";
    // An empty entry leaves the key out altogether, and the command then picks its own material.
    if (!material.empty()) args["material"] = material;
    if (!recipe.thickness.empty()) args["thickness"] = recipe.thickness;
    if (recipe.steel_when_modern && plan.style == DesignStyle::Modern) args["edging"] = "steel";
    // Taken before the command runs, since the lift below finds the new instances by comparing
    // against this list.
    const std::vector<InstanceId> before = root_instance_ids(session.model);
    const CommandResult built = run_garden_command(session, recipe.command, args);
    if (!built) {
      const auto box = outline_bounds(std::vector<Shape>{*shape});
      const std::string at = box ? fmt::format("({:.0f}, {:.0f})", site_to_model(site.frame, box->center()).x,
                                               site_to_model(site.frame, box->center()).y)
                                 : std::string("(no bounds)");
      // The log adds what the note leaves out: the centre of the shape in model inches and its
      // area in square metres, to find it in the drawing.
      log_warn(kLogTarget, "garden_design: {} {} at {} ({:.1f} m²): {}", label, n, at, outline_area(*shape),
               built.error().message());
      notes.push_back(fmt::format("{} {}: not built ({})", label, n, built.error().message()));
      continue;
    }
    if (!recipe.thickness.empty()) {
      // The two thicknesses in area_recipe are told apart by their text: "0.4m" lifts by about
      // 15.7 inches, and any other text by 0.8 m, about 31.5 inches. A new thickness in the table
      // needs a case here too.
      const double inches = (recipe.thickness == "0.4m" ? 0.4 : 0.8) * kInchesPerMeter;
      lift_new_instances(session, before, inches);
    }
  }
}

// Digs the outer ring of each usable shape into the terrain. Numbering and skipping work as in
// build_areas, so the notes of both count shapes alike.
void dig_water(Session& session, const DesignSite& site, const Element& element, std::vector<std::string>& notes) {
  const std::string_view label = element_label(element.kind);
  std::size_t n = 0;
  for (const Shape& raw : element.shapes) {
    const auto shape = clean_shape(raw, kCleanTolerance);
    if (!shape) continue;
    ++n;
    Json args{{"outline", points_json(site, shape->front())}};
    if (site.terrain) args["terrain"] = id_text(*site.terrain);
    std::string_view command = kPondCommand;
    switch (element.kind) {
      case ElementKind::Pond:
        args["depth"] = "0.8m";
        args["shelf"] = {{"depth", "0.25m"}, {"width", "0.4m"}};
        break;
      case ElementKind::SwimmingPond:
        args["depth"] = "1.8m";
        args["shelf"] = {{"depth", "0.3m"}, {"width", "0.6m"}};
        break;
      // apply_plan sends only the three water kinds here, so this is the pool.
      default:
        command = kPoolCommand;
        args["depth"] = "1.5m";
        // The width is passed as 0 rather than left out. Coping is an element kind of its own, and
        // build_areas lays it as a patio.
        args["coping"] = {{"width", 0}};
        break;
    }
    if (const CommandResult dug = run_garden_command(session, command, args); !dug)
      notes.push_back(fmt::format("{} {}: not dug ({})", label, n, dug.error().message()));
  }
}

// Adds to `plants` without resetting it, so the caller sets the starting count. A failed planting
// becomes a note and adds nothing.
void plant(Session& session, const DesignSite& site, const Plan& plan, std::vector<std::string>& notes,
           std::uint64_t& plants) {
  std::size_t i = 0;
  for (const Planting& planting : plan.planting) {
    // Counts every entry, even one skipped below, so that the number in a note and the scatter
    // seed depend only on the entry's place in the plan.
    ++i;
    CommandResult result = Json();
    if (const auto* one = std::get_if<PlantOne>(&planting)) {
      result = run_garden_command(session, kPlacePlantCommand,
                                  Json{{"species", one->species}, {"position", site_point_json(site, one->at)}});
    } else if (const auto* fill = std::get_if<PlantFill>(&planting)) {
      // An area that does not clean to a usable ring is passed over silently.
      const auto ring = clean_ring(fill->area, kCleanTolerance);
      if (!ring) continue;
      // Each fill gets a seed of its own, so equal areas are not bound to the same pattern, while
      // the same plan gives the same seeds again. With a plan seed of 999,999 the second entry
      // gets (999,999 + 1) % 1,000,000 = 0.
      result = run_garden_command(session, kScatterPlantsCommand,
                                  Json{{"species", fill->species},
                                       {"area", points_json(site, *ring)},
                                       {"spacing", fmt::format("{:.3f}m", fill->spacing)},
                                       {"seed", (plan.seed + (i - 1)) % 1'000'000}});
    } else if (const auto* hedge = std::get_if<PlantHedge>(&planting)) {
      result = run_garden_command(session, kGardenHedgeCommand,
                                  Json{{"species", hedge->species},
                                       {"line", points_json(site, hedge->line)},
                                       {"height", metres(hedge->height)},
                                       {"width", metres(hedge->width)}});
    }
    if (!result) {
      notes.push_back(fmt::format("planting {}: {}", i, result.error().message()));
      continue;
    }
    const Json* count = result->is_object() && result->contains("count") ? &result->at("count") : nullptr;
    // A reply without an unsigned "count" is taken as one plant.
    plants += count && count->is_number_unsigned() ? count->get<std::uint64_t>() : 1;
  }
}

// Measures from the points of each wall line to the ring's outline, in metres; build_earthworks
// picks a pad's batter by the answer.
bool near_a_wall(const Plan& plan, const Ring& ring) {
  const std::vector<Shape> outline{Shape{ring}};
  for (const Wall& wall : plan.earthworks.walls)
    for (const Vec2& p : wall.line)
      if (outline_distance(outline, p) < 0.5) return true;
  return false;
}

}  // namespace

Json site_point_json(const DesignSite& site, Vec2 point) {
  const Vec2 plan = site_to_model(site.frame, point);
  // The grid is read in site metres, so the lookup takes `point` and not the converted `plan`; the
  // height is then scaled to inches like x and y.
  const double z = site.grid.height_at(point).value_or(0) * kInchesPerMeter;
  return Json::array({number_to_json(plan.x), number_to_json(plan.y), number_to_json(z)});
}

// The ascending order is a promise to lift_new_instances, which searches this list by bisection.
std::vector<InstanceId> root_instance_ids(const Model& model) {
  std::vector<InstanceId> ids;
  for (const auto& [id, instance] : model.root.instances) ids.push_back(id);
  return ids;
}

CommandResult run_garden_command(Session& session, std::string_view command, const Json& args) {
  // Each command takes its own snapshot inside the running step, so that a failure rolls it back whole. The model is
  // checked once, when the design's own step ends: its new containers are then checked side by side. The species
  // that the user chose to plant, and the hedge's clipped size, stay chosen, whatever the design plants.
  const bool nested = session.nest_steps, checked = session.check_model;
  std::optional<std::string> plant_choice = session.plant_choice, hedge_species = session.hedge_species;
  const std::optional<double> hedge_height = session.hedge_height, hedge_width = session.hedge_width;
  session.nest_steps = false;
  session.check_model = false;
  // Declared after the saved values because it refers to them: it runs before they are destroyed,
  // and on every way out, whether the command succeeds, fails or throws. The strings may be moved
  // since it runs once.
  const ScopeExit restore([&] {
    session.nest_steps = nested;
    session.check_model = checked;
    session.plant_choice = std::move(plant_choice);
    session.hedge_species = std::move(hedge_species);
    session.hedge_height = hedge_height;
    session.hedge_width = hedge_width;
  });
  return execute_command(session, command, args);
}

// Builds in plan order, with the planting after all elements. When a building's placement fails,
// the remaining elements and the planting are not attempted.
EngineResult<> apply_plan(Session& session, const DesignSite& site, const Plan& plan, ApplyForm form,
                          std::vector<std::string>& notes, std::uint64_t& plants) {
  using enum ElementKind;
  for (const Element& element : plan.elements) {
    // In a proposal these kinds go on to build_areas, which draws them flat and leaves the terrain
    // alone.
    const bool water = element.kind == Pond || element.kind == Pool || element.kind == SwimmingPond;
    if (form == ApplyForm::Use && water) {
      dig_water(session, site, element, notes);
    } else if (element.kind == Shed || element.kind == Greenhouse) {
      QM_TRY(build_buildings(session, site, element, notes));
    } else {
      build_areas(session, site, plan, element, notes);
    }
  }
  plant(session, site, plan, notes, plants);
  return {};
}

// Runs pads, then walls, then steps, each numbered from 1 in its notes. A failure in one does not
// stop the others.
void build_earthworks(Session& session, const DesignSite& site, const Plan& plan, std::vector<std::string>& notes) {
  std::size_t n = 0;
  for (const Pad& pad : plan.earthworks.pads) {
    ++n;
    // Every outline point gets the pad's own level instead of the ground height that
    // site_point_json would give, because the pad is to be flat at that level.
    const double level = pad.z * kInchesPerMeter;
    Json outline = Json::array();
    for (const Vec2& p : pad.ring) {
      const Vec2 m = site_to_model(site.frame, p);
      outline.push_back(Json::array({number_to_json(m.x), number_to_json(m.y), number_to_json(level)}));
    }
    // A pad with a wall point less than 0.5 m from its outline is graded with batter 0.5, any
    // other with 2.0.
    Json args{
        {"outline", outline}, {"height", number_to_json(level)}, {"batter", near_a_wall(plan, pad.ring) ? 0.5 : 2.0}};
    if (site.terrain) args["terrain"] = id_text(*site.terrain);
    if (const CommandResult graded = run_garden_command(session, kGardenGradeCommand, args); !graded)
      notes.push_back(
          fmt::format("level pad {} ({}): not graded ({})", n, element_label(pad.kind), graded.error().message()));
  }
  n = 0;
  for (const Wall& wall : plan.earthworks.walls) {
    ++n;
    Json args{{"path", points_json(site, wall.line)}};
    if (site.terrain) args["terrain"] = id_text(*site.terrain);
    if (const CommandResult built = run_garden_command(session, kGardenRetainingWallCommand, args); !built)
      notes.push_back(fmt::format("retaining wall {}: not built ({})", n, built.error().message()));
  }
  n = 0;
  for (const Steps& steps : plan.earthworks.steps) {
    ++n;
    Json args{{"path", points_json(site, steps.line)}, {"width", fmt::format("{:.2f}m", steps.width)}};
    if (site.terrain) args["terrain"] = id_text(*site.terrain);
    if (const CommandResult built = run_garden_command(session, kGardenStepsCommand, args); !built)
      notes.push_back(fmt::format("steps {}: not built ({})", n, built.error().message()));
  }
}

}  // namespace qm::design
