/*
 * Turns edits in widgets into runs of one command. A control works on its own copy of the value
 * and, once the edit is committed, calls `send`, which merges the change into a copy of the fixed
 * arguments and queues the command. No edit is remembered here, so the controls can be built anew
 * in each frame.
 */
#include "ui/panels/setting_controls.h"

#include <cmath>

#include "ui/app/after_drawing.h"
#include "ui/kit/buttons.h"
#include "ui/kit/grid_rows.h"

namespace qm::ui {

// `command_` is only a view, so the text behind it must outlive these controls and the copies that
// `within` makes.
SettingControls::SettingControls(GuiApp& app, std::string_view command, Json fixed)
    : app_(&app), command_(command), fixed_(std::move(fixed)) {}

// Works on a copy, so the outer controls keep their path, and calls can be nested to reach deeper
// objects.
SettingControls SettingControls::within(std::string_view key) const {
  SettingControls inner = *this;
  inner.path_ /= std::string(key);
  return inner;
}

void SettingControls::send(std::string_view key, Json value) const { send({{key, std::move(value)}}); }

void SettingControls::send(const Json& changes) const {
  Json params = fixed_;
  // An empty path means the root, which puts the change beside the fixed arguments. Otherwise the
  // object is created on the way: {"scene": 2} with path /properties and change {"a": true} gives
  // {"scene": 2, "properties": {"a": true}}.
  params[path_].update(changes);
  run_after_drawing(*app_, std::string(command_), std::move(params));
}

kit::Response SettingControls::checkbox(kit::Ui& ui, std::string_view label, std::string_view key, bool value) const {
  const kit::Response box = kit::checkbox(ui, label, value);
  if (box.committed) send(key, value);
  return box;
}

void SettingControls::colour(kit::Ui& ui, std::string_view name, std::string_view key, Rgba8 value) const {
  if (const auto picked = picked_colour(ui, name, value)) send(key, {picked->r, picked->g, picked->b, picked->a});
}

void SettingControls::number(kit::Ui& ui, std::string_view name, std::string_view key, double value,
                             const kit::DragValueOptions& options) const {
  if (kit::drag_value(ui, name, value, options).committed) send(key, value);
}

void SettingControls::whole_number(kit::Ui& ui, std::string_view name, std::string_view key, int value,
                                   const kit::DragValueOptions& options) const {
  if (kit::drag_value(ui, name, value, options).committed) send(key, value);
}

void SettingControls::slider_row(kit::Ui& grid, std::string_view label, std::string_view key, double value,
                                 const kit::SliderOptions& options) const {
  if (const auto slid = kit::slider_row(grid, label, value, options)) send(key, *slid);
}

void SettingControls::whole_slider_row(kit::Ui& grid, std::string_view label, std::string_view key, int value,
                                       const kit::SliderOptions& options) const {
  // The slider works in doubles; rounding makes the argument a whole number, so 629.6 is sent as
  // 630.
  if (const auto slid = kit::slider_row(grid, label, value, options)) send(key, std::lround(*slid));
}

std::optional<Rgba8> picked_colour(kit::Ui& ui, std::string_view name, Rgba8 colour) {
  if (!kit::colour_button(ui, name, colour).committed) return std::nullopt;
  // The result is opaque whatever alpha came in, so `colour` sends 255 as its fourth number.
  return colour.with_alpha(255);
}

}  // namespace qm::ui
