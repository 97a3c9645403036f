/*
 * Draws the window from SiteMapState and carries out what the user asks. Fields, drop-downs and
 * checkboxes write to the state directly, while choices, map clicks, removals, searches and
 * captures are collected in SiteMapActions and run by carry_out once drawing is over. The command
 * `site_from_map` works on the same state and calls the same spawn functions at once, then answers
 * with state_value. Both ways start no fetch while online maps are off or the model already holds
 * a site: the body returns early, and the command asks may_fetch.
 */
#include "ui/panels/site_map/site_map_window.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/cmd/site_map/site_args.h"
#include "engine/cmd/site_map/site_credits.h"
#include "engine/results.h"
#include "geo/rasters.h"
#include "json/member.h"
#include "model/core/attributes.h"
#include "model/garden/garden_project.h"
#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/buttons.h"
#include "ui/kit/fields.h"
#include "ui/kit/labels.h"
#include "ui/kit/progress.h"
#include "ui/kit/scroll_area.h"
#include "ui/kit/windows.h"
#include "ui/panels/site_map/site_map_tasks.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

// Metres of ground in a photo pixel, listed as 5, 10 and 25 cm. The entry in use is found with ==,
// so the state's default of 0.1 has to be one of these values.
constexpr double kDetails[] = {0.05, 0.10, 0.25};
// Applied to the query that the command hands in.
constexpr std::size_t kMaxQueryChars = 200;
constexpr Rgba8 kSelectedParcel{255, 214, 0};
/// White at two-thirds opacity.
constexpr Rgba8 kOtherParcel{255, 255, 255, 170};

/// What the user asked for while the window was drawn, done once it has been.
struct SiteMapActions {
  std::optional<std::size_t> choose;
  std::optional<Vec2> click;
  std::optional<std::string> remove;
  bool search = false;
  bool capture = false;

  bool any() const { return choose || click || remove || search || capture; }
};

// The site is recognised by a "region" attribute on the whole model. The body asks in every frame
// it draws, so the answer is cached and looked up again when the session's revision changes.
bool has_site(GuiApp& app) {
  return app.state<SiteMapState>().site_held.get(app.session.revision, [&] {
    return lookup_attribute(app.session.model.attributes, WholeModel{}, kSiteDictionary, "region") != nullptr;
  });
}

/// Searches, choices and captures wait for the map services and for a model without a site.
bool may_fetch(GuiApp& app) { return app.ui_state.prefs.online_maps && !has_site(app); }

// Names the sources of photo, parcels, heights and buildings for the region, whichever parts are
// ticked.
std::string credits_line(geo::Region region) {
  return fmt::format("{} · {} · {} · {}", geo::photo_source(region).attribution, parcels_credit(region),
                     heights_credit(region), building_credit(region_building_source(region)));
}

/// Plan metres to points in `square`, north up.
struct PreviewMapping {
  // A reference, so a mapping must not outlive the preview it was made from.
  const geo::SiteBox& box;
  kit::Rect square;

  // Plan y grows northwards and screen y downwards, hence the flip. With a box from (440, 240) to
  // (560, 360) and a 300-point square at the origin, plan (500, 330) lands at (150, 75). The width
  // serves both axes, so the rectangle must be square.
  Vec2 to_screen(Vec2 p) const {
    const double s = square.width();
    return {square.min.x + (p.x - box.min_x) / (box.max_x - box.min_x) * s,
            square.min.y + (box.max_y - p.y) / (box.max_y - box.min_y) * s};
  }
  // The inverse of to_screen: in the same example (150, 75) gives back (500, 330). A change to one
  // needs the same change in the other, or clicks miss the parcels drawn.
  Vec2 to_plan(Vec2 at) const {
    const double s = square.width();
    return {box.min_x + (box.max_x - box.min_x) * (at.x - square.min.x) / s,
            box.max_y - (box.max_y - box.min_y) * (at.y - square.min.y) / s};
  }
};

// Needs both the preview and its texture, which the body checks first. Painting is clipped to the
// image, since outlines and the capture square can reach beyond the box.
void preview_map(kit::Ui& ui, SiteMapState& state, SiteMapActions& actions) {
  const double side = std::max(ui.available_width(), 300.0);
  const kit::Response response = ui.allocate("site_map_preview", {side, side}, kit::Sense::Click);
  const kit::Painter painter = ui.painter().clipped(response.rect);
  const PreviewMapping map{state.preview->box, response.rect};
  painter.image(*state.preview_texture, response.rect);
  std::vector<Vec2> ring;
  for (const geo::Parcel& parcel : state.preview->parcels) {
    ring.clear();
    for (const Vec2& p : parcel.outline) ring.push_back(map.to_screen(p));
    const bool selected = std::ranges::find(state.selected, parcel.id) != state.selected.end();
    painter.closed_line(ring, selected ? kit::Stroke{2.5, kSelectedParcel} : kit::Stroke{1, kOtherParcel});
  }
  if (state.centre) {
    const double half = state.side / 2;
    const Vec2 a = map.to_screen({state.centre->x - half, state.centre->y - half});
    const Vec2 b = map.to_screen({state.centre->x + half, state.centre->y + half});
    // The flip of y swaps the corners' heights, so they are sorted again. In the mapping's
    // example, a 60 m square centred on (500, 300) has corners at (75, 225) and (225, 75), which
    // become the rectangle from (75, 75) to (225, 225).
    const kit::Rect square{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    painter.closed_line({square.min, {square.max.x, square.min.y}, square.max, {square.min.x, square.max.y}},
                        {2, ui.palette().accent});
    painter.circle(map.to_screen(*state.centre), 3, ui.palette().accent);
  }
  response.describe(kit::WidgetKind::Image, "site_map_preview");
  if (response.clicked && ui.input().pointer) actions.click = map.to_plan(*ui.input().pointer);
}

// Lists the plot's parcels with their areas and a total. The pointers go into the preview's
// parcels, so a removal is only recorded here and done after drawing. With no parcel to list, a
// failed parcel fetch is told apart from a plot that is merely empty.
void plot_rows(kit::Ui& ui, const SiteMapState& state, SiteMapActions& actions) {
  double total = 0;
  const auto parcels = plot_parcels(state);
  for (const geo::Parcel* parcel : parcels) {
    const double area = geo::parcel_area(*parcel);
    total += area;
    // The parcel's id keeps the remove buttons of the rows apart.
    ui.scope(parcel->id, [&](kit::Ui& scoped) {
      scoped.row([&](kit::Ui& row) {
        kit::label(row, fmt::format("{} · {:.0f} m²", parcel->id, area));
        if (kit::button(row, "\u00d7", {.style = kit::ButtonStyle::Small}).tooltip(tr("site_map.remove_parcel"))) {
          actions.remove = parcel->id;
        }
      });
    });
  }
  if (!parcels.empty()) {
    kit::label(ui,
               kit::Text(tr_args("site_map.plot", {{"area", fmt::format("{:.0f}", total)}, {"count", parcels.size()}}))
                   .bold());
  } else if (state.preview->parcels_error) {
    kit::label(ui, tr_args("site_map.parcels_failed", {{"error", *state.preview->parcels_error}}));
  } else {
    kit::label(ui, tr("site_map.no_parcel"));
  }
  kit::label(ui, kit::Text(tr("site_map.click_hint")).weak());
}

// Needs a valid `chosen`, because the credits line indexes the hits with it.
void capture_part(kit::Ui& ui, SiteMapState& state, SiteMapActions& actions) {
  kit::separator(ui);
  ui.wrapping_row([&](kit::Ui& row) {
    kit::label(row, tr("site_map.area"));
    kit::combo(row, "site_map_side", fmt::format("{:.0f} × {:.0f} m", state.side, state.side),
               [&](kit::Ui& list) { site_map_area_list(list, state.side); });
    kit::label(row, tr("site_map.detail"));
    kit::combo(row, "site_map_detail", fmt::format("{:.0f} cm", state.resolution * 100),
               [&](kit::Ui& list) { site_map_photo_detail_list(list, state.resolution); });
  });
  ui.wrapping_row([&](kit::Ui& row) {
    kit::checkbox(row, tr("site_map.with_photo"), state.with_photo);
    kit::checkbox(row, tr("site_map.with_parcel"), state.with_parcel);
    kit::checkbox(row, tr("site_map.with_heights"), state.with_heights);
  });
  ui.enabled_if(state.with_heights, [&](kit::Ui& enabled) {
    enabled.wrapping_row([&](kit::Ui& row) {
      kit::checkbox(row, tr("site_map.with_buildings"), state.with_buildings)
          .tooltip(tr("site_map.with_buildings_hint"));
      kit::checkbox(row, tr("site_map.with_trees"), state.with_trees).tooltip(tr("site_map.with_trees_hint"));
    });
  });
  kit::label(ui, kit::Text(credits_line(state.hits[*state.chosen].region)).small().weak());
  ui.space(4);
  // Buildings and trees don't count, as their boxes are enabled only together with the heights.
  // With just those two ticked there is nothing to capture.
  const bool anything = state.with_photo || state.with_parcel || state.with_heights;
  const bool can_capture = !state.busy && anything && site_capture_request(state).has_value();
  actions.capture |=
      kit::button(ui, tr("site_map.capture"), {.style = kit::ButtonStyle::Primary, .enabled = can_capture}).clicked;
}

void site_map_body(GuiApp& app, kit::Ui& ui, SiteMapActions& actions) {
  SiteMapState& state = app.state<SiteMapState>();
  if (!app.ui_state.prefs.online_maps) {
    kit::label(ui, kit::Text(tr("site_map.offline")).secondary());
    return;
  }
  if (has_site(app)) {
    kit::label(ui, kit::Text(tr("site_map.has_site")).secondary());
    return;
  }
  kit::label(ui, kit::Text(tr("site_map.intro")).secondary());
  ui.row([&](kit::Ui& row) {
    // The field leaves the button its whole word, which is longer in some languages than the 70 points of English.
    const double button =
        row.painter().text_size(tr("site_map.search"), kit::kBodyFont).x + 2 * (kit::kControlPadding + 2);
    // The field gets what the button leaves, but at least 160. With 440 points available and 90
    // for button and spacing it is 350 wide; a button needing 50 still has 70 set aside, which
    // gives 370.
    const double width = std::max(row.available_width() - std::max(70.0, button + row.spacing().x), 160.0);
    const kit::Response field = kit::text_field(
        row, "site_map_query", state.query, {.hint = tr("site_map.address_hint"), .width = width, .autofocus = true});
    // Enter works while a task is running too, and the new search then replaces that task; the
    // button is disabled until the task is done.
    if (field.lost_focus && field.entered) actions.search = true;
    if (kit::button(row, tr("site_map.search"), {.enabled = !state.busy}).clicked) actions.search = true;
  });
  // The list appears from two hits on. A single hit has been chosen by take_search already and is
  // shown as a plain label.
  if (state.hits.size() >= 2) {
    for (std::size_t i = 0; i < state.hits.size(); ++i) {
      ui.scope(kit::Id("hit").with(std::uint64_t{i}), [&](kit::Ui& scoped) {
        if (kit::selectable(scoped, state.hits[i].label, state.chosen == i).clicked) actions.choose = i;
      });
    }
  } else if (state.chosen && *state.chosen < state.hits.size()) {
    kit::label(ui, kit::Text(state.hits[*state.chosen].label).bold());
  }
  if (state.busy) {
    ui.row([&](kit::Ui& row) {
      kit::spinner(row);
      kit::label(row, *state.busy);
    });
  }
  if (state.error) kit::label(ui, kit::Text(*state.error).error());
  if (state.preview && state.preview_texture) {
    preview_map(ui, state, actions);
    plot_rows(ui, state, actions);
  }
  // Depends on the choice and not on the preview, so these settings can be changed while the photo
  // is still loading.
  if (state.chosen && *state.chosen < state.hits.size()) capture_part(ui, state, actions);
}

// Runs after drawing because it changes the hits, preview and plot that the drawing code walks
// through. A removal refits the capture square to the parcels left. Capture comes last, so its
// request includes a click or removal from the same frame.
void carry_out(GuiApp& app, const SiteMapActions& actions) {
  SiteMapState& state = app.state<SiteMapState>();
  if (actions.choose) spawn_site_preview(app, *actions.choose);
  if (actions.click) site_map_click(state, *actions.click);
  if (actions.remove) {
    std::erase(state.selected, *actions.remove);
    fit_capture_area(state);
  }
  if (actions.search) spawn_site_search(app);
  if (actions.capture) spawn_site_capture(app);
}

// Gives the state as it is now, with null for what isn't set. A fetch just started shows up as
// `busy`, and its result in the answer to a later call. Selected ids that the preview doesn't have
// are left out of `parcels`.
Json state_value(const GuiApp& app) {
  const SiteMapState& state = app.state<SiteMapState>();
  Json places = Json::array();
  for (const geo::AddressHit& hit : state.hits) places.push_back(address_hit_to_json(hit));
  Json parcels = Json::array();
  for (const geo::Parcel* parcel : plot_parcels(state)) parcels.push_back(parcel->id);
  return {{"open", state.open},
          {"online", app.ui_state.prefs.online_maps},
          {"busy", state.busy ? Json(*state.busy) : Json()},
          {"error", state.error ? Json(*state.error) : Json()},
          {"places", std::move(places)},
          {"chosen", state.chosen ? Json(*state.chosen) : Json()},
          {"centre", state.centre ? Json{number_to_json(state.centre->x), number_to_json(state.centre->y)} : Json()},
          {"parcels", std::move(parcels)},
          {"side", number_to_json(state.side)}};
}

void open_site_map(GuiApp& app) { app.state<SiteMapState>().open = true; }

Outcome site_from_map_action(GuiApp& app, const Json& params) { return site_from_map_command(app, params); }

}  // namespace

void site_map_area_list(kit::Ui& ui, double& side) {
  for (const double value : kSiteMapSides) {
    if (kit::selectable(ui, fmt::format("{:.0f} × {:.0f} m", value, value), side == value).clicked) side = value;
  }
}

void site_map_photo_detail_list(kit::Ui& ui, double& resolution) {
  for (const double value : kDetails) {
    if (kit::selectable(ui, fmt::format("{:.0f} cm", value * 100), resolution == value).clicked) resolution = value;
  }
}

void show_site_map_window(GuiApp& app, kit::Context& context) {
  // Comes before the check of `open`, because taking a capture may close the window in this very
  // frame.
  poll_site_map_task(app, context);
  SiteMapState& state = app.state<SiteMapState>();
  if (!state.open) return;
  app.session.online_services = app.ui_state.prefs.online_maps;
  // A screen 700 points high gives a window of 640 and one of 1000 gives the limit of 820; below
  // 360 the height stays at 300.
  const double height = std::max(context.screen().height() - 60, 300.0);
  SiteMapActions actions;
  bool open = true;
  kit::window(context, "site_from_map", tr("site_map.title"), open, {.width = 460, .height = std::min(height, 820.0)},
              [&](kit::Ui& ui) {
                kit::scroll_area(ui, "site_map_scroll", {.max_height = height - 40},
                                 [&](kit::Ui& content) { site_map_body(app, content, actions); });
              });
  if (!open) state.open = false;
  // The actions are captured by value, since the local is gone by the time they run.
  if (actions.any()) after_drawing(app, [actions](GuiApp& app) { carry_out(app, actions); });
}

Json site_from_map_command(GuiApp& app, const Json& params) {
  SiteMapState& state = app.state<SiteMapState>();
  const auto member = [&](std::string_view key) { return json::member(params, key); };
  const Json* open = member("open");
  // A call without a boolean `open` opens the window, so closing it takes an explicit false.
  state.open = open && open->is_boolean() ? open->get<bool>() : true;
  if (const Json* query = member("query"); query && query->is_string()) {
    state.query = first_chars(query->get<std::string>(), kMaxQueryChars);
  }
  const bool fetching = may_fetch(app);
  if (const Json* search = member("search"); fetching && search && *search == true) spawn_site_search(app);
  // The index counts in the hits held now, not in those of a search started by this same call; a
  // valid choice replaces that search with its preview. Negative numbers are ignored here and
  // indexes past the end in spawn_site_preview.
  if (const Json* choose = member("choose"); fetching && choose && choose->is_number_unsigned()) {
    spawn_site_preview(app, choose->get<std::size_t>());
  }
  // Replaces the plot and needs no fetch. Of 25 ids the first 20 are kept, and entries that aren't
  // strings are skipped. A preview that arrives later clears this list, so ids are best sent once
  // it is there.
  if (const Json* parcels = member("parcels"); parcels && parcels->is_array()) {
    state.selected.clear();
    for (const Json& id : *parcels) {
      if (id.is_string() && state.selected.size() < kMaxPlotParcels) state.selected.push_back(id.get<std::string>());
    }
    fit_capture_area(state);
  }
  // Follows the parcels, so the capture uses the square just fitted to them.
  if (const Json* capture = member("capture"); fetching && capture && *capture == true) spawn_site_capture(app);
  return state_value(app);
}

UiActions site_map_actions() { return {{.id = "site_from_map", .run = site_from_map_action, .chosen = open_site_map}}; }

}  // namespace qm::ui
