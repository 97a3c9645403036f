/*
 * Shows a colour as a swatch whose click opens a picker with a shade square, a hue bar and a field
 * for the hex code. The picker works in hue, saturation and value, kept in the context's memory
 * under the button's id, and writes an 8-bit colour back to the caller while leaving its alpha
 * alone. The popup's body fills in the button's own response, which is how changes and commits
 * made in the popup reach the caller.
 */
#include <imgui.h>

#include "ui/kit/core/control_look.h"
#include "ui/kit/fields.h"
#include "ui/kit/popups.h"
#include "ui/translations/tr.h"

namespace qm::ui::kit {
namespace {

constexpr double kPickerWidth = 208;

/// Hue, saturation and value, each from 0 to 1.
struct Hsv {
  float h = 0;
  float s = 0;
  float v = 0;
};

Rgba8 to_colour(Hsv hsv, std::uint8_t alpha = 255) {
  RgbaF rgb{};
  ImGui::ColorConvertHSVtoRGB(hsv.h, hsv.s, hsv.v, rgb[0], rgb[1], rgb[2]);
  return rgba8_from_floats(rgb).with_alpha(alpha);
}

Hsv to_hsv(Rgba8 colour) {
  const RgbaF rgb = rgba8_to_floats(colour);
  Hsv hsv;
  ImGui::ColorConvertRGBtoHSV(rgb[0], rgb[1], rgb[2], hsv.h, hsv.s, hsv.v);
  return hsv;
}

/// The picker keeps its own hue, which a grey does not have.
struct Picker {
  Hsv hsv;
  // Whether the square or the bar was held when the picker was last drawn; going from true to
  // false is a commit.
  bool dragging = false;
};

/// Where the pointer is within a held widget, from 0 to 1 each way.
std::optional<Anchor> held_at(Ui& ui, const Response& response) {
  if (!response.held || !ui.input().pointer) return std::nullopt;
  const Vec2 offset = *ui.input().pointer - response.rect.min;
  // Clamping lets a drag run past the edge: 260 points into a bar 208 wide still gives 1.
  return Anchor{clamp01(offset.x / response.rect.width()), clamp01(offset.y / response.rect.height())};
}

void paint_marker(const Painter& painter, Vec2 centre, Rgba8 colour) {
  painter.circle(centre, 7, {0, 0, 0, 70});
  painter.circle(centre, 5, colour, {2, kWhite});
}

/// These return whether they are being dragged.
bool pick_shade(Ui& ui, Hsv& hsv) {
  const Response square = ui.allocate("shade", {kPickerWidth, 140}, Sense::ClickAndDrag);
  // Value grows upwards while y grows downwards, so a pointer 35 points down the 140 gives a value
  // of 0.75. The hue is carried over.
  if (const auto at = held_at(ui, square)) hsv = {hsv.h, static_cast<float>(at->x), static_cast<float>(1 - at->y)};
  constexpr Rgba8 kBlack{0, 0, 0};
  const Rgba8 pure = to_colour({hsv.h, 1, 1});
  // White to the pure hue across gives saturation, and the transparent-to-black layer over it
  // gives value.
  ui.painter().gradient(square.rect, kWhite, pure, pure, kWhite);
  ui.painter().gradient(square.rect, kTransparent, kTransparent, kBlack, kBlack);
  paint_marker(ui.painter(), square.rect.at({hsv.s, 1 - hsv.v}), to_colour(hsv));
  return square.describe(WidgetKind::Other, tr("colour.shade")).held;
}

bool pick_hue(Ui& ui, Hsv& hsv) {
  const Response bar = ui.allocate("hue", {kPickerWidth, 16}, Sense::ClickAndDrag);
  if (const auto at = held_at(ui, bar)) hsv.h = static_cast<float>(at->x);
  // Between neighbouring sixths of the hue circle the RGB channels change linearly, so six plain
  // gradients show it exactly, for instance yellow to green for the second.
  for (int sixth = 0; sixth < 6; ++sixth) {
    const Rgba8 from = to_colour({sixth / 6.0F, 1, 1});
    const Rgba8 to = to_colour({(sixth + 1) / 6.0F, 1, 1});
    ui.painter().gradient({bar.rect.at({sixth / 6.0, 0.2}), bar.rect.at({(sixth + 1) / 6.0, 0.8})}, from, to, to, from);
  }
  paint_marker(ui.painter(), bar.rect.at({hsv.h, 0.5}), to_colour({hsv.h, 1, 1}));
  return bar.describe(WidgetKind::Slider, tr("colour.hue")).held;
}

void draw_picker(Ui& ui, Response& response, Rgba8& colour) {
  auto& picker = ui.ctx().memory<Picker>(response.id);
  // During a drag the picker's own colour counts, not what the caller made of it since.
  const Rgba8 before = picker.dragging ? to_colour(picker.hsv, colour.a) : colour;
  // The caller's colour is converted only if the kept hue, saturation and value no longer produce
  // it. A mid grey picked at hue 0.5 thus keeps that hue, where converting it back would give 0.
  if (to_colour(picker.hsv, colour.a) != before) picker.hsv = to_hsv(before);

  const bool shade_dragged = pick_shade(ui, picker.hsv);
  // The hue bar stands left of the `||` so that it is drawn even while the square is dragged.
  const bool dragging = pick_hue(ui, picker.hsv) || shade_dragged;
  response.committed = std::exchange(picker.dragging, dragging) && !dragging;
  colour = to_colour(picker.hsv, colour.a);

  std::string code = hex_colour_text(colour.with_alpha(255));
  if (text_field(ui, tr("colour.code"), code, {.width = kPickerWidth, .font = kMonoFont}).committed) {
    // Retyping the same colour commits nothing. The code carries no alpha, so the old one is put
    // back before comparing.
    if (const auto typed = parse_hex_colour(code); typed && typed->with_alpha(colour.a) != colour) {
      colour = typed->with_alpha(colour.a);
      response.committed = true;
    }
  }
  response.changed = colour != before;
}

}  // namespace

Response colour_button(Ui& ui, std::string_view name, Rgba8& colour, Vec2 size) {
  Response response = ui.allocate(name, size, Sense::Click);
  popup_on_click(response, [&](Ui& picker) { draw_picker(picker, response, colour); },
                 {.margin = Margin::all(10), .spacing = {8, 8}});
  // The swatch is painted after the popup's body has run, so it already shows this frame's choice.
  const Rgba8 opaque = colour.with_alpha(255);
  ui.painter().rect(response.rect, size.y < 20 ? 3 : 4, opaque, control_outline(response));
  // The click only serves to open the picker; callers are to look at `changed` and `committed`.
  response.clicked = false;
  return response.describe(WidgetKind::ColourButton, name, {}, hex_colour_text(opaque));
}

}  // namespace qm::ui::kit
