/*
 * Holds the garden controls of the ribbon: the garden's year and month, the selected plant's
 * species, planting year and size, and a text about the selected garden element. What they show of
 * the selection comes from one record cached by the session's revision, which the controls share
 * within a frame. None of them writes to the model directly: an edit becomes a command with JSON
 * parameters, queued to run through act_from_ribbon. The table at the end ties each name to its
 * width, its body and, for the plant controls, the test that enables it.
 */
#include "ui/ribbon/garden_controls.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/edit_context.h"
#include "engine/results.h"
#include "model/garden/garden_words.h"
#include "model/garden/plant_definitions.h"
#include "model/garden/plant_growth.h"
#include "model/garden/quantities.h"
#include "model/view/units.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/ribbon/contexts.h"
#include "ui/ribbon/state.h"

namespace qm::ui {
namespace {

constexpr double kYearSpeed = 0.1;
/// A value rounded to whole years that is this close to the one shown is no change.
constexpr double kSameYear = 1e-9;

/// What the controls show of the selection, found again only when the model or the selection changes.
struct SelectedGarden {
  // Empty unless exactly one plant is selected.
  std::optional<InstanceId> plant;
  // Can be empty even when a plant is set, so the controls test it separately.
  std::optional<PlantInfo> plant_info;
  std::optional<std::string> element_text;
};

struct GardenControls {
  Cached<SelectedGarden> selected;
};

/// The kind of the element and its area in plan (square inches of its definition).
std::pair<std::string_view, double> element_kind_and_area(const GardenInfo& info) {
  // Each kind of garden element needs its own branch, because a kind without one would leave the
  // lambda with no value to return. Kinds that are given no area here report 0.
  return std::visit(
      [](const auto& kind) -> std::pair<std::string_view, double> {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, AreaInfo>) return {area_type_label(kind.area_type), kind.plan_area};
        if constexpr (std::is_same_v<T, ZoneInfo>) return {"zone", kind.plan_area};
        if constexpr (std::is_same_v<T, PondInfo>) return {"pond", kind.water_area};
        if constexpr (std::is_same_v<T, TerrainInfo>) return {"terrain", 0};
        if constexpr (std::is_same_v<T, StepsInfo>) return {"steps", 0};
        if constexpr (std::is_same_v<T, RampInfo>) return {"ramp", 0};
        if constexpr (std::is_same_v<T, WallInfo>) return {"wall", 0};
      },
      info);
}

/// "Lawn · 10.0 m²": the area as laid in plan, however its group is stretched or turned.
std::optional<std::string> element_text(const Session& session) {
  const auto id = single_selected_garden_object(session);
  if (!id) return std::nullopt;
  // single_selected_garden_object has just resolved this id in the same open entities, so it is
  // there to be found.
  const ComponentInstance& instance = open_entities(session).instances.at(*id);
  const ComponentDefinition* definition = find_definition(session.model, instance.definition);
  if (!definition || !definition->garden) return std::nullopt;
  const auto [kind, area] = element_kind_and_area(*definition->garden);
  // The recorded area belongs to the definition, so both the instance's own transform and that of
  // the open context have to be applied. With a factor of 1, 15,500 square inches are shown as
  // 10.0.
  const double factor = plan_area_factor(edit_context_transform(session) * instance.transform);
  return tr_args("ribbon.garden_info_value",
                 {{"kind", kind}, {"area", fmt::format("{:.1f}", area * factor / kSquareInchesPerSquareMeter)}});
}

const SelectedGarden& selected_garden(const GuiApp& app) {
  return app.document_state<GardenControls>().selected.get(app.session.revision, [&] {
    const Session& session = app.session;
    SelectedGarden selected{.plant = single_selected_plant(session), .element_text = element_text(session)};
    // The growth data is looked up through the instance's definition, and only once a plant is
    // known, since the id is dereferenced here.
    if (selected.plant) {
      selected.plant_info = plant_info(session.model, open_entities(session).instances.at(*selected.plant).definition);
    }
    return selected;
  });
}

// Enables the three plant controls together. It reads the shared record, so asking once per
// control in a frame does not search the selection again.
bool plant_selected(const GuiApp& app) { return selected_garden(app).plant.has_value(); }

// The id and the parameters are moved into the action, so it does not depend on locals of the
// control that queued it. The command's result is dropped here.
void queue_command(GuiApp& app, std::string id, Json params) {
  act_from_ribbon(
      app, [id = std::move(id), params = std::move(params)](GuiApp& later) { (void)run_command(later, id, params); });
}

void paint_value(kit::Ui& ui, std::string_view text) {
  const kit::Rect area = ui.available();
  // Claims the whole area as a hover-only widget, so the text can't be edited. A text that is too
  // long is held to this width and clipped, and does not run into the next item.
  const kit::Response shown = ui.allocate("value", {area.width(), area.height()}, kit::Sense::Hover);
  ui.painter()
      .clipped(shown.rect)
      .text(shown.rect.at(kit::kLeftCentre), kit::kLeftCentre, text, {13}, ui.palette().text, {shown.rect.width()});
  shown.describe(kit::WidgetKind::Label, text);
}

// Gives a JSON null when there is no single plant.
Json plant_id_json(const SelectedGarden& selected) { return selected.plant ? Json(*selected.plant) : Json(); }

/// A whole number of years that is dragged or typed; the edit counts once it ends on another whole number.
std::optional<double> year_field(kit::Ui& ui, std::string_view name, double shown, double min, double max,
                                 std::string_view suffix, bool focus) {
  // The field edits a copy, so the model changes only through the command that the caller queues.
  double value = shown;
  const kit::DragValueOptions options{.min = min,
                                      .max = max,
                                      .speed = kYearSpeed,
                                      .suffix = suffix,
                                      .width = kit::kFill,
                                      .height = ui.available().height(),
                                      .focus = focus};
  if (!kit::drag_value(ui, name, value, options).committed) return std::nullopt;
  const double rounded = std::round(value);
  // Both sides are rounded before they are compared. With 12 shown, ending on 12.3 gives nothing
  // and ending on 12.6 gives 13. With 12.4 shown, typing 12 is no change either.
  return std::abs(rounded - std::round(shown)) > kSameYear ? std::optional(rounded) : std::nullopt;
}

void garden_year(GuiApp& app, kit::Ui& ui, bool focus) {
  const double years = app.session.model.garden_time.years;
  // The field shows the clamped value, and an edit is compared with that, not with the raw years
  // of the model.
  const double shown = clamped_garden_years(years);
  const std::string suffix = fmt::format(" {}", tr("ribbon.years"));
  if (const auto year = year_field(ui, tr("ribbon.ctl.garden_year"), shown, 0, kMaxGardenYears, suffix, focus)) {
    queue_command(app, "garden_time", {{"years", *year}});
  }
}

void garden_month(GuiApp& app, kit::Ui& ui, bool) {
  // Clamped so that a month.N text is looked up only for 1 to 12, and one entry of the list is
  // always the current one.
  const int month = std::clamp<int>(app.session.model.garden_time.month, 1, 12);
  const auto name = [](int number) { return tr(fmt::format("month.{}", number)); };
  ui.scope("hxd_ribbon_month", [&](kit::Ui& scope) {
    kit::combo(scope, tr("ribbon.ctl.garden_month"), name(month),
               [&](kit::Ui& list) {
                 for (int i = 1; i <= 12; ++i) {
                   if (kit::selectable(list, name(i), i == month)) queue_command(app, "garden_time", {{"month", i}});
                 }
               },
               {.width = kit::kFill, .height = ui.available().height()});
  });
}

void plant_species(GuiApp& app, kit::Ui& ui, bool) {
  const SelectedGarden& selected = selected_garden(app);
  // Null when the plant has no growth data or no species. The combo then shows an empty name, no
  // entry is marked as current, and any pick is sent.
  const PlantRecord* species = selected.plant_info ? selected.plant_info->species : nullptr;
  ui.scope("hxd_ribbon_species", [&](kit::Ui& scope) {
    kit::combo(scope, tr("ribbon.ctl.plant_species"), species ? species->common : "",
               [&](kit::Ui& list) {
                 for (const PlantRecord& record : plant_library()) {
                   const bool current = species && record.id == species->id;
                   // Picking the species that the plant already has queues nothing, which spares
                   // an edit without effect.
                   if (kit::selectable(list, record.common, current) && !current) {
                     // The parameters are built from values at the moment of the click, so the
                     // queued command edits the plant that was shown then, even if the selection
                     // changes before it runs.
                     queue_command(app, "edit_plant", {{"id", plant_id_json(selected)}, {"species", record.id}});
                   }
                 }
               },
               {.width = kit::kFill, .height = ui.available().height()});
  });
}

void plant_year(GuiApp& app, kit::Ui& ui, bool focus) {
  const SelectedGarden& selected = selected_garden(app);
  const double planted = selected.plant_info ? selected.plant_info->planted : 0;
  // The lower limit is 0 unless the plant already has a negative year. One planted in year -3 can
  // thus be shown and moved within the negative years, while one planted in year 5 can't be taken
  // below 0.
  const double earliest = planted < 0 ? kMinPlantedYear : 0;
  if (const auto year = year_field(ui, tr("ribbon.ctl.plant_year"), planted, earliest, kMaxPlantedYear, "", focus)) {
    queue_command(app, "edit_plant", {{"id", plant_id_json(selected)}, {"planted", *year}});
  }
}

void plant_size(GuiApp& app, kit::Ui& ui, bool) {
  const SelectedGarden& selected = selected_garden(app);
  // The control keeps its place and shows a dash when there is nothing to measure.
  if (!selected.plant_info) return paint_value(ui, "—");
  const PlantInfo& info = *selected.plant_info;
  const auto one_decimal = [](double metres) { return fmt::format("{:.1f}", metres); };
  // Present height and spread come first, then the mature height for comparison, each rounded to
  // one decimal.
  paint_value(ui, tr_args("ribbon.plant_size_value", {{"h", one_decimal(info.height_now)},
                                                      {"w", one_decimal(info.spread_now)},
                                                      {"mh", one_decimal(info.height_mature)}}));
}

void garden_info(GuiApp& app, kit::Ui& ui, bool) {
  const SelectedGarden& selected = selected_garden(app);
  // This control has no enabling test in the table, so it is also drawn without a garden object
  // and then shows the dash.
  paint_value(ui, selected.element_text ? *selected.element_text : "—");
}

/// The month and the plant size take more room than the others so that their whole texts show in every language.
constexpr RibbonControl kGardenControls[]{
    {"garden_year", 132, garden_year},
    {"garden_month", 156, garden_month},
    {"plant_species", 188, plant_species, plant_selected},
    {"plant_year", 132, plant_year, plant_selected},
    {"plant_size", 300, plant_size, plant_selected},
    {"garden_info", 236, garden_info},
};

}  // namespace

// The span points into a constant table that lives as long as the program, so callers may keep
// pointers to its entries, as find_ribbon_control does.
std::span<const RibbonControl> garden_ribbon_controls() { return kGardenControls; }

}  // namespace qm::ui
