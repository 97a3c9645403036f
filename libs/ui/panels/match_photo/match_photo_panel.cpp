/*
 * Draws a collapsible section in one of two forms: the list of matched photos while nothing is
 * being edited, or the controls of the edit that the session holds. The widgets take their values
 * from the session in each frame, and a change becomes a command queued for after drawing, so a
 * later frame shows what the command left behind. The panel's own state holds little more than the
 * open flag, the reference axis and text still being typed. Starting a match runs its command at
 * once, so the list's button defers that whole call.
 */
#include "ui/panels/match_photo/match_photo_panel.h"

#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/cmd/match_photo/match_photo.h"
#include "engine/execute.h"
#include "engine/results.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/view/length_format.h"
#include "ui/app/after_drawing.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

/// What the section keeps between frames. None of it is saved.
struct MatchPhotoPanel {
  bool open = false;
  // This and the next flag hold last frame's values, which are compared with the current ones to
  // notice an opening or a new edit.
  bool was_open = false;
  bool was_editing = false;
  // The axis picked in the scale row. It stays here until Set sends it together with the length.
  PhotoAxis ref_axis = PhotoAxis::Red;
  std::string ref_length_text;
  // Filled only while the spacing field has the focus. Empty means that the field shows the
  // current spacing.
  std::optional<std::string> grid_spacing_text;
};

// Indexed by the numeric value of PhotoAxis, and a chosen index is cast back to it, so the order
// must match the enum.
constexpr std::array<std::string_view, 3> kAxisNames{"red", "green", "blue"};
// Indexed by PhotoGrid in the same way, so a new grid kind needs its label at the matching place.
constexpr std::array<std::string_view, 4> kGridLabels{"None", "Ground", "Walls", "All planes"};

MatchPhotoPanel& panel_state(GuiApp& app) { return app.state<MatchPhotoPanel>(); }

// Both flags are needed, because the section counts as open only in a tray that is shown.
void show_section(GuiApp& app) {
  app.ui_state.show_tray = true;
  panel_state(app).open = true;
}

// Queues the command, because running it in the middle of a frame could replace the data that the
// frame is still drawing from.
void send(GuiApp& app, std::string command, Json params) {
  run_after_drawing(app, std::move(command), std::move(params));
}
void set_lines(GuiApp& app, Json params) { send(app, "match_photo_set_lines", std::move(params)); }

Json photo_point(Vec2 point) { return Json{point.x, point.y}; }
/// Where a model point shows on the photo of a solved camera.
std::optional<Vec2> on_photo(const MatchPhoto& photo, const Vec3& point) {
  if (!photo.solution) return std::nullopt;
  const PhotoSolution& solved = *photo.solution;
  return project_to_photo(solved.principal, solved.focal, solved.camera, point,
                          photo_aspect(photo.width_px, photo.height_px));
}

Vec3 along_axis(PhotoAxis axis, double length) {
  switch (axis) {
    case PhotoAxis::Red: return {length, 0, 0};
    case PhotoAxis::Green: return {0, length, 0};
    case PhotoAxis::Blue: return {0, 0, length};
  }
  // Reached only by a value that is none of the three axes.
  return {};
}

/// A fifth of the way from the origin to the eye, which shows well in most photos.
std::optional<double> handy_length(const MatchPhoto& photo) {
  if (!photo.solution) return std::nullopt;
  // The eye's position is measured from the origin, so its length is the distance: an eye 50 units
  // away gives 10.
  return 0.2 * length(photo.solution->camera.eye);
}

/// Two verticals standing on the red and the green axis, or two fixed lines when the photo is not solved.
Json default_blue_lines(const MatchPhoto& photo) {
  const Json fixed{Json{photo_point({0.3, 0.3}), photo_point({0.3, 0.7})},
                   Json{photo_point({0.7, 0.3}), photo_point({0.7, 0.7})}};
  const auto m = handy_length(photo);
  if (!m) return fixed;
  // Each line rises from a point on an axis by as much as that point is away from the origin. With
  // a length of 2, the first runs from (2, 0, 0) to (2, 0, 2) and the second from (0, 2, 0) to (0,
  // 2, 2).
  const auto a = on_photo(photo, {*m, 0, 0}), b = on_photo(photo, {*m, 0, *m});
  const auto c = on_photo(photo, {0, *m, 0}), d = on_photo(photo, {0, *m, *m});
  // One point that cannot be projected is enough to fall back, so the result always holds two
  // complete lines.
  if (!a || !b || !c || !d) return fixed;
  return Json{Json{photo_point(*a), photo_point(*b)}, Json{photo_point(*c), photo_point(*d)}};
}

void photo_display_rows(GuiApp& app, kit::Ui& ui, const PhotoDisplay& display) {
  const auto settings = [&](Json params) { send(app, "match_photo_settings", std::move(params)); };
  ui.row([&](kit::Ui& row) {
    // The checkboxes write to copies, since the display itself is read-only here and changes
    // through the command.
    bool model = display.show_model, photo = display.show_photo;
    if (kit::checkbox(row, "Model", model).changed) settings({{"show_model", model}});
    if (kit::checkbox(row, "Photo", photo).changed) settings({{"show_photo", photo}});
  });
  ui.row([&](kit::Ui& row) {
    kit::label(row, "Opacity");
    double opacity = display.opacity;
    const kit::Response slider = kit::slider(
        row, "opacity", opacity,
        {.min = 0, .max = 1, .step = 0.01, .format = [](double v) { return fmt::format("{:.0f}%", v * 100); }});
    // Nothing is sent while the slider is held, so a long drag does not produce a command for
    // every step. A change made without holding it goes out at once.
    if (slider.committed || (slider.changed && !slider.held)) settings({{"opacity", number_to_json(opacity)}});
  });
  ui.row([&](kit::Ui& row) {
    kit::label(row, "Grid");
    const auto current = static_cast<std::size_t>(display.grid);
    kit::combo(row, "match_photo_grid", kGridLabels[current], [&](kit::Ui& list) {
      for (std::size_t i = 0; i < kGridLabels.size(); ++i) {
        // Choosing the entry that is already set sends nothing.
        if (kit::selectable(list, kGridLabels[i], i == current).clicked && i != current) {
          settings({{"grid", word_of(static_cast<PhotoGrid>(i))}});
        }
      }
    });
  });
  ui.row([&](kit::Ui& row) {
    kit::label(row, "Spacing");
    auto& text = panel_state(app).grid_spacing_text;
    // Typed text wins over the formatted spacing, so redrawing does not wipe out a half-finished
    // entry.
    std::string shown = text.value_or(format_length_with_units(app.session.model.units, display.grid_spacing));
    const kit::Response field = kit::text_field(row, "match_photo_grid_spacing", shown, {.width = 80});
    // Losing the focus ends the entry. Committed text is sent without its outer spaces, and in
    // either case the typed text is dropped, so the field goes back to the current spacing.
    if (field.lost_focus) {
      if (field.committed) settings({{"grid_spacing", std::string(trim(shown))}});
      text.reset();
    } else if (field.focused) {
      text = shown;
    } else {
      text.reset();
    }
  });
}

void project_textures_button(GuiApp& app, kit::Ui& ui) {
  if (kit::button(ui, "Project Textures from Photo", {.enabled = !app.session.selection.empty()})
          .tooltip("Paint the selected faces with the photo, as the camera sees them")
          .clicked) {
    send(app, "match_photo_project_textures", Json::object());
  }
}

void list_state(GuiApp& app, kit::Ui& ui) {
  // Runs during drawing, unlike the commands of the controls, because its answer is what gets
  // drawn. Without parameters it serves as a query.
  const auto listing = execute_command(app.session, "match_photo", Json::object());
  // A failed command, or an answer without an array of photos, counts as an empty list and leads
  // to the hint below.
  const Json photos = listing && (*listing).contains("photos") && (*listing)["photos"].is_array() ? (*listing)["photos"]
                                                                                                  : Json::array();
  if (photos.empty()) {
    kit::label(
        ui,
        kit::Text("No matched photos. Camera > Match New Photo loads a photo and matches the view to it.").secondary());
  }
  for (const Json& entry : photos) {
    // A scene that is missing or is not an unsigned number becomes 0, for the widget scope as well
    // as for both buttons.
    const Json scene = entry.contains("scene") && entry["scene"].is_number_unsigned() ? entry["scene"] : Json(0);
    // The scene number keeps the equally named buttons of different rows apart.
    ui.scope(fmt::format("photo{}", scene.get<std::uint64_t>()), [&](kit::Ui& scoped) {
      scoped.row([&](kit::Ui& row) {
        kit::label(row, entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>() : "");
        kit::label(row, kit::Text(fmt::format("{}×{}", json::compact(entry.value("width", Json())),
                                              json::compact(entry.value("height", Json()))))
                            .secondary());
        if (kit::button(row, "Go").tooltip("Zoom to Photo").clicked) send(app, "zoom_to_photo", {{"scene", scene}});
        if (kit::button(row, "Edit").clicked) send(app, "match_photo_edit", {{"scene", scene}});
      });
    });
  }
  if (kit::button(ui, "Match New Photo…").clicked) {
    // Deferred as a whole, because it opens a file dialog and then runs its command directly.
    after_drawing(app, [](GuiApp& later) { start_match_photo(later, "match_photo_new"); });
  }
  // Outside an edit the display settings still apply to the photo that the session reports as
  // shown, if there is one.
  if (const auto shown = match_photo_panel_state(app.session)) {
    kit::separator(ui);
    photo_display_rows(app, ui, shown->photo.display);
    project_textures_button(app, ui);
  }
}

void principal_point_row(GuiApp& app, kit::Ui& ui, const MatchPhoto& photo) {
  ui.row([&](kit::Ui& row) {
    kit::label(row, "Principal point");
    const bool centre = std::holds_alternative<PrincipalAtCenter>(photo.principal_point);
    const bool vanishing = std::holds_alternative<PrincipalFromVanishingPoints>(photo.principal_point);
    // Any other kind of principal point reads as Fixed. The list has no entry for it, so this row
    // can leave that state but not enter it.
    const std::string_view shown = centre ? "Image centre" : vanishing ? "From vanishing points" : "Fixed";
    kit::combo(row, "match_photo_pp", shown, [&](kit::Ui& list) {
      if (kit::selectable(list, "Image centre", centre).clicked && !centre) {
        set_lines(app, {{"principal_point", "center"}});
      }
      if (kit::selectable(list, "From vanishing points", vanishing).clicked && !vanishing) {
        set_lines(app, {{"principal_point", "vanishing_points"}});
      }
    });
  });
}

void scale_row(GuiApp& app, kit::Ui& ui, const MatchPhoto& photo) {
  MatchPhotoPanel& state = panel_state(app);
  ui.row([&](kit::Ui& row) {
    const auto axis_index = static_cast<std::size_t>(state.ref_axis);
    kit::combo(row, "match_photo_ref_axis", kAxisNames[axis_index],
               [&](kit::Ui& list) {
                 for (std::size_t i = 0; i < kAxisNames.size(); ++i) {
                   // Changes only the panel's own choice. The photo's scale stays as it is until
                   // Set is clicked.
                   if (kit::selectable(list, kAxisNames[i], i == axis_index).clicked)
                     state.ref_axis = static_cast<PhotoAxis>(i);
                 }
               },
               {.width = 70});
    kit::text_field(row, "match_photo_ref_length", state.ref_length_text, {.hint = "e.g. 5m", .width = 70});
    // Everything below runs only in the frame of the click.
    if (!kit::button(row, "Set").clicked) return;
    std::optional<Vec2> point;
    const auto* reference = std::get_if<PhotoReference>(&photo.scale);
    // A reference already on this axis keeps its point, so typing a new length does not move it.
    // For another axis, or with no reference yet, a point at the handy length along the axis is
    // projected onto the photo instead.
    if (reference && reference->axis == state.ref_axis) {
      point = reference->point;
    } else if (const auto m = handy_length(photo)) {
      point = on_photo(photo, along_axis(state.ref_axis, *m));
    }
    // Without a reference on the axis, finding a point takes a solved camera to project with.
    if (!point) return set_status(app, "Match Photo: solve the photo first");
    set_lines(app, {{"scale",
                     {{"axis", word_of(state.ref_axis)},
                      {"point", photo_point(*point)},
                      {"length", std::string(trim(state.ref_length_text))}}}});
  });
}

void edit_state(GuiApp& app, kit::Ui& ui, const MatchPhotoEdit& edit) {
  const MatchPhoto& photo = edit.photo;
  kit::label(ui, kit::Text(edit.name).bold());
  kit::label(ui, kit::Text(fmt::format("{} × {} pixels", photo.width_px, photo.height_px)).secondary());
  // The solve holds either a solution or the reason why there is none. The controls below are
  // drawn in both cases, so that the lines can be corrected.
  if (!edit.solve) {
    kit::label(ui, kit::Text(edit.solve.error()).error());
  } else {
    kit::label(ui, fmt::format("Field of view {:.1f}° ({}); eye height {}", edit.solve->camera.fov_deg,
                               edit.solve->fov_from_lines ? "from the lines" : "assumed",
                               format_length_with_units(app.session.model.units, edit.solve->camera.eye.z)));
  }
  // The tray can be narrower than the three: what does not fit goes on a line of its own rather than shrinking.
  ui.wrapping_row([&](kit::Ui& row) {
    if (kit::button(row, "Done").clicked) send(app, "match_photo_done", Json::object());
    if (kit::button(row, "Cancel").clicked) send(app, "match_photo_cancel", Json::object());
    if (kit::button(row, "Zoom to Photo").clicked) send(app, "zoom_to_photo", Json::object());
  });
  kit::separator(ui);

  bool blue = photo.blue.has_value();
  if (kit::checkbox(ui, "Blue axis lines (three-point perspective)", blue).changed) {
    // Ticking sends a starting pair of lines to adjust, and unticking sends null, which stands for
    // no blue lines.
    set_lines(app, {{"blue", blue ? default_blue_lines(photo) : Json()}});
  }
  bool level = photo.horizon.has_value();
  if (kit::checkbox(ui, "Level horizon (one vanishing point)", level)
          .tooltip("Drag the yellow horizon to the photo's eye level; used when only one axis has lines")
          .changed) {
    // The horizon starts halfway between the first two vanishing points when both exist: heights
    // of 0.4 and 0.5 give 0.45. Otherwise it starts at 0.5. When the box is unticked the value
    // goes unused and null is sent.
    double v = 0.5;
    if (edit.solve && edit.solve->vanishing[0] && edit.solve->vanishing[1]) {
      v = (edit.solve->vanishing[0]->y + edit.solve->vanishing[1]->y) / 2;
    }
    set_lines(app, {{"horizon", level ? number_to_json(v) : Json()}});
  }
  // Dropping the green lines is offered only when red lines and a horizon remain. Once they are
  // gone, the other branch offers to add them again.
  if (photo.red && photo.green && photo.horizon) {
    if (kit::button(ui, "Use only the red lines with the horizon").clicked) set_lines(app, {{"green", nullptr}});
  } else if (!photo.green) {
    if (kit::button(ui, "Add green lines").clicked) {
      // A fixed starting pair that already converges: extended to the right, the two lines meet at
      // (1.3, 0.4).
      set_lines(app, {{"green", Json{Json{photo_point({0.1, 0.6}), photo_point({0.4, 0.55})},
                                     Json{photo_point({0.1, 0.8}), photo_point({0.4, 0.7})}}}});
    }
  }
  principal_point_row(app, ui, photo);
  // The field of view can be set by hand only when the lines do not determine it, or when there is
  // no solution at all.
  if (!edit.solve || !edit.solve->fov_from_lines) {
    ui.row([&](kit::Ui& row) {
      kit::label(row, "Field of view");
      double fov = photo.fov_deg;
      if (kit::drag_value(row, "match_photo_fov", fov,
                          {.min = 1, .max = 120, .speed = 0.2, .decimals = 1, .suffix = "°"})
              .changed) {
        // Unlike the opacity slider, this sends every change, also during a drag, so the solution
        // can follow the pointer.
        set_lines(app, {{"fov", number_to_json(fov)}});
      }
    });
  }
  if (kit::button(ui, "Rotate axes 90°").tooltip("Which vanishing point is the positive red direction").clicked) {
    // Quarter turns are counted modulo 4, so 3 is followed by 0 and four presses lead back to the
    // start.
    set_lines(app, {{"axes_turns", (photo.axes_turns + 1) % 4}});
  }
  kit::separator(ui);
  kit::label(ui, "Scale: a known length from the origin along an axis");
  scale_row(app, ui, photo);
  if (std::holds_alternative<PhotoReference>(photo.scale)) {
    kit::label(ui, kit::Text("Drag the white handle to the far end of the known length").secondary());
  }
  kit::separator(ui);
  photo_display_rows(app, ui, photo.display);
  project_textures_button(app, ui);
}

// Sets the section to a boolean "on" and toggles it when that is missing or of another type. The
// tray is shown in every case, even when the section closes. The answer carries the resulting
// state.
Outcome panel_match_photo(GuiApp& app, const Json& params) {
  MatchPhotoPanel& state = panel_state(app);
  app.ui_state.show_tray = true;
  const Json* on = params.is_object() && params.contains("on") ? &params["on"] : nullptr;
  state.open = on && on->is_boolean() ? on->get<bool>() : !state.open;
  return Json{{"on", state.open}};
}

}  // namespace

bool match_photo_section_open(const GuiApp& app) { return app.state<MatchPhotoPanel>().open && app.ui_state.show_tray; }

void match_photo_section(GuiApp& app, kit::Ui& ui) {
  MatchPhotoPanel& state = panel_state(app);
  const bool editing = app.session.match_photo_edit != nullptr;
  // Acts only in the first frame of an edit, so the user can close the section during the edit
  // without it springing open again.
  if (editing && !state.was_editing) state.open = true;
  state.was_editing = editing;
  const kit::Response header = kit::section_header(ui, "Match Photo", state.open);
  // Opened by a command or by a new photo, it would lie out of sight below every panel of the tray.
  const bool opened_elsewhere = state.open && !state.was_open && !header.clicked;
  // Must come before the early return, so that closing is recorded too. Otherwise the next opening
  // by a command would look like no change and would not scroll.
  state.was_open = state.open;
  if (!state.open) return;
  const kit::Rect body = ui.frame({.margin = {12, 4, 12, 10}}, [&](kit::Ui& inner) {
    inner.set_spacing({8, 4});
    // A copy: the commands that the controls note run after drawing, and may replace the edit.
    if (const auto edit = app.session.match_photo_edit) {
      edit_state(app, inner, *edit);
    } else {
      list_state(app, inner);
    }
  });
  // Scrolling waits until the body is drawn, because only then is its rectangle known. Header and
  // body are brought into view together.
  if (opened_elsewhere) kit::scroll_to(ui, header.rect.united(body));
}

void start_match_photo(GuiApp& app, std::string_view command) {
  if (command != "match_photo_new") {
    // Other commands run without parameters, and the section is shown only if they succeed.
    if (run_command(app, command)) show_section(app);
    return;
  }
  if (!app.file_chooser) {
    return set_status(app,
                      R"(Match New Photo: no file dialog here; run match_photo_new with {"path": …} or {"data": …})");
  }
  const auto path = choose_file_to_open(app, FileDialogKind::Image);
  // Without a chosen path nothing runs, and the section stays as it was.
  if (!path) return;
  if (run_command(app, "match_photo_new", {{"path", *path}})) {
    show_section(app);
    set_status_quiet(app, "Match Photo: drag the red and green lines along parallel edges in the photo");
  }
}

UiActions match_photo_actions() {
  // The menu entry passes an empty object, which panel_match_photo takes as a request to toggle.
  return {{.id = "panel_match_photo",
           .run = panel_match_photo,
           .chosen = [](GuiApp& app) { (void)panel_match_photo(app, Json::object()); },
           .checked = match_photo_section_open},
          {.id = "match_photo_new", .chosen = [](GuiApp& app) { start_match_photo(app, "match_photo_new"); }},
          {.id = "match_photo_edit", .chosen = [](GuiApp& app) { start_match_photo(app, "match_photo_edit"); }}};
}

}  // namespace qm::ui
