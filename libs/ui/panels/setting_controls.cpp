#include "ui/panels/setting_controls.h"

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "ui/app/after_drawing.h"
#include "ui/kit/buttons.h"

namespace qm::ui {

SettingControls::SettingControls(GuiApp& app, std::string_view command, Json fixed)
    : app_(&app), command_(command), fixed_(std::move(fixed)) {}

SettingControls SettingControls::within(std::string_view key) const {
  SettingControls inner = *this;
  inner.path_ /= std::string(key);
  return inner;
}

void SettingControls::send(std::string_view key, Json value) const { send({{key, std::move(value)}}); }

void SettingControls::send(const Json& changes) const {
  Json params = fixed_;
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
  if (const auto slid = ui::slider_row(grid, label, value, options)) send(key, *slid);
}

void SettingControls::whole_slider_row(kit::Ui& grid, std::string_view label, std::string_view key, int value,
                                       const kit::SliderOptions& options) const {
  if (const auto slid = ui::slider_row(grid, label, value, options)) send(key, std::lround(*slid));
}

std::optional<Rgba8> picked_colour(kit::Ui& ui, std::string_view name, Rgba8 colour) {
  if (!kit::colour_button(ui, name, colour).committed) return std::nullopt;
  return colour.with_alpha(255);
}

std::optional<double> slider_row(kit::Ui& grid, std::string_view label, double value,
                                 const kit::SliderOptions& options) {
  bool committed = false;
  grid.field(label, [&](kit::Ui& cell) { committed = kit::slider(cell, label, value, options).committed; });
  return committed ? std::optional(value) : std::nullopt;
}

std::optional<std::string> text_row(kit::Ui& grid, std::string_view label, const std::string& text,
                                    const kit::TextFieldOptions& options) {
  std::string typed = text;
  bool committed = false;
  grid.field(label, [&](kit::Ui& cell) { committed = kit::text_field(cell, label, typed, options).committed; });
  return committed && typed != text ? std::optional(typed) : std::nullopt;
}

void fact_row(kit::Ui& grid, std::string_view label, const std::string& text) {
  kit::label(grid, kit::Text(label).secondary());
  kit::label(grid, text);
  grid.end_row();
}

std::optional<std::string> name_row(kit::Ui& grid, std::string_view label, const std::string& name,
                                    std::string_view hint) {
  const std::optional<std::string> typed = text_row(grid, label, name, {.hint = hint});
  return typed && trim(*typed) != name ? std::optional(std::string(trim(*typed))) : std::nullopt;
}

void form_row(kit::Ui& grid, std::string_view label, std::string& text, const kit::TextFieldOptions& options) {
  grid.field(label, [&](kit::Ui& cell) { kit::text_field(cell, label, text, options); });
}

void wrapping_field(kit::Ui& grid, std::string_view label, kit::Body body) {
  grid.field(label, [&](kit::Ui& cell) { cell.wrapping_row(body); });
}

void stacked_field(kit::Ui& grid, std::string_view label, kit::Body body) {
  grid.field(label, [&](kit::Ui& cell) {
    cell.set_spacing({8, 0});
    cell.column(body);
  });
}

std::string whole_percent_text(double percent) { return fixed_text(percent, 0) + "%"; }

std::string two_decimals_text(double value) { return fixed_text(value, 2); }

std::optional<double> parse_form_number(std::string_view text) {
  const auto number = parse_double(trim(text));
  return number && std::isfinite(*number) ? number : std::nullopt;
}

}  // namespace qm::ui
