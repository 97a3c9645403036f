/*
 * Draws a matched photo behind the model, draws the grid and the matching marks over it, and turns
 * drags of those marks into match_photo_set_lines commands. Marks are stored in photo coordinates,
 * where 0 to 1 spans the photo on each axis. Painting and hit testing both take the photo's place
 * from photo_rect_in_view, which keeps the handles under the pointer where they are drawn. Each
 * entry point reads the panel state afresh; only the drag and the decoded picture persist, in
 * MatchPhotoView, and the overlay reads the drag that match_photo_pointer sets there.
 */
#include "ui/viewport/match_photo_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "engine/cmd/match_photo/match_photo.h"
#include "engine/execute.h"
#include "engine/session.h"
#include "engine/tool_input.h"
#include "image/decode.h"
#include "image/resize.h"
#include "model/view/length_format.h"
#include "ui/app/gui_app.h"
#include "ui/kit/context.h"
#include "ui/kit/texture.h"

namespace qm::ui {
namespace {

// Pixels. A larger photo is shrunk to this before it becomes a texture.
constexpr std::uint32_t kLargestPhotoSide = 4096;
constexpr double kHandleReach = 10;  // Points.
// In photo widths and heights, so a handle can be dragged far outside the photo but not without
// bound.
constexpr double kMaxPhotoCoordinate = 100;
// Points. photo_rect_in_view refuses a rectangle with a side this long or longer.
constexpr double kLargestPhotoPoints = 1e7;

/// The part of the photo that the pointer has.
struct LineEnd {
  PhotoAxis axis;
  // Indices into the axis's VanishingLines: which of its two lines, and which end of that line.
  // Both are 0 or 1.
  std::size_t line, end;
};
struct OriginHandle {};
struct HorizonHandle {};
struct ReferenceHandle {};
using MatchPhotoDrag = std::variant<LineEnd, OriginHandle, HorizonHandle, ReferenceHandle>;

/// The photo as a texture, decoded once for each photo, however often it is drawn.
struct PhotoTexture {
  std::string key;
  kit::Texture texture;
};

// What lasts from frame to frame. `failed_key` names the photo that could not be decoded, so that
// it is not decoded again at every frame.
struct MatchPhotoView {
  std::optional<MatchPhotoDrag> drag;
  std::optional<PhotoTexture> loaded;
  std::optional<std::string> failed_key;
};

struct Colours {
  Rgba8 red, green, blue, yellow, label, failed, status_fill;
};

Colours colours_of(const GuiApp& app) {
  if (app.theme == kit::Theme::Dark) {
    return {{0xF0, 0x5A, 0x5A, 255}, {0x52, 0xC8, 0x7C, 255}, {0x6A, 0x94, 0xFF, 255}, {0xE6, 0xB4, 0x34, 255},
            {0xEC, 0xEC, 0xEE, 255}, {0xFF, 0x7A, 0x7A, 255}, {38, 39, 42, 230}};
  }
  return {{0xD0, 0x38, 0x3A, 255}, {0x2F, 0x9E, 0x5A, 255}, {0x3A, 0x62, 0xD6, 255}, {0xF2, 0xC0, 0x3C, 255},
          {0x1D, 0x1C, 0x1A, 255}, {0xB4, 0x23, 0x18, 255}, {221, 221, 218, 230}};
}

Rgba8 axis_colour(const Colours& colours, PhotoAxis axis) {
  return axis == PhotoAxis::Red ? colours.red : axis == PhotoAxis::Green ? colours.green : colours.blue;
}

/// A colour at this alpha, premultiplied.
Rgba8 faded(Rgba8 colour, std::uint8_t alpha) {
  // Adding 127 before the division rounds to the nearest value: 200 at alpha 110 gives 22127 / 255
  // = 86. The product is computed as int, so it does not wrap at 8 bits.
  const auto scale = [&](std::uint8_t c) { return static_cast<std::uint8_t>((c * alpha + 127) / 255); };
  return {scale(colour.r), scale(colour.g), scale(colour.b), alpha};
}

// The reference points into `photo`, so it must not outlive it.
const std::optional<VanishingLines>& lines_of(const MatchPhoto& photo, PhotoAxis axis) {
  return axis == PhotoAxis::Red ? photo.red : axis == PhotoAxis::Green ? photo.green : photo.blue;
}

// Photo coordinates to window points. In a 400 by 200 photo at (100, 50), the point (0.25, 0.5)
// lands at (200, 150).
Vec2 on_screen(const kit::Rect& photo, Vec2 point) {
  return photo.min + Vec2{point.x * photo.width(), point.y * photo.height()};
}

std::optional<kit::Texture> photo_texture(MatchPhotoView& view, const MatchPhotoPanelState& state) {
  // The cache holds one photo. An earlier one stays loaded after a failed decode, but its key no
  // longer matches, so it is not drawn in place of the new one.
  if (view.loaded && view.loaded->key == state.texture_key) return view.loaded->texture;
  if (view.failed_key == state.texture_key || !state.image) return std::nullopt;
  auto decoded = decode_image(**state.image);
  if (!decoded) {
    view.failed_key = state.texture_key;
    return std::nullopt;
  }
  const RgbaImage reduced = shrink_to_fit(*std::move(decoded), kLargestPhotoSide);
  view.loaded = PhotoTexture{state.texture_key, kit::Texture(reduced)};
  // Forgets the earlier failure, so a photo that failed before is tried again when it comes back
  // after this one.
  view.failed_key.reset();
  return view.loaded->texture;
}

/// The photo's handles, as photo points, in the order in which they are picked.
std::vector<std::pair<MatchPhotoDrag, Vec2>> handles(const MatchPhoto& photo) {
  // The origin comes first because match_photo_pointer gives a tie to the earlier handle: where a
  // line's end lies exactly on the origin, the origin is picked.
  std::vector<std::pair<MatchPhotoDrag, Vec2>> list{{OriginHandle{}, photo.origin}};
  for (const PhotoAxis axis : {PhotoAxis::Red, PhotoAxis::Green, PhotoAxis::Blue}) {
    if (const auto& lines = lines_of(photo, axis)) {
      for (std::size_t l = 0; l < 2; ++l) {
        for (std::size_t e = 0; e < 2; ++e) list.push_back({LineEnd{axis, l, e}, (*lines)[l][e]});
      }
    }
  }
  // The horizon is only a height, so its handle sits at the middle of the photo's width.
  if (photo.horizon) list.push_back({HorizonHandle{}, {0.5, *photo.horizon}});
  if (const auto* reference = std::get_if<PhotoReference>(&photo.scale)) {
    list.push_back({ReferenceHandle{}, reference->point});
  }
  return list;
}

double photo_coordinate(double value) {
  // The finite test comes first because clamp would let a NaN through. 250 becomes 100, and an
  // infinity becomes 0.
  return std::isfinite(value) ? std::clamp(value, -kMaxPhotoCoordinate, kMaxPhotoCoordinate) : 0;
}

/// The arguments that move the dragged handle to a photo point; none when that handle is gone.
std::optional<Json> drag_arguments(const MatchPhoto& photo, const MatchPhotoDrag& drag, Vec2 point) {
  const Json at{point.x, point.y};
  return std::visit(
      [&](const auto& handle) -> std::optional<Json> {
        using Handle = std::decay_t<decltype(handle)>;
        if constexpr (std::is_same_v<Handle, OriginHandle>) {
          return Json{{"origin", at}};
        } else if constexpr (std::is_same_v<Handle, HorizonHandle>) {
          // Only the height counts; moving this handle sideways changes nothing.
          return Json{{"horizon", point.y}};
        } else if constexpr (std::is_same_v<Handle, ReferenceHandle>) {
          // The scale may have changed to another kind since the drag began, so the reference is
          // looked up again each time.
          const auto* reference = std::get_if<PhotoReference>(&photo.scale);
          if (!reference) return std::nullopt;
          // Axis and length are sent along unchanged, as only the point moves. A length that is
          // not finite goes as null, since JSON has no number for it.
          return Json{{"scale",
                       {{"axis", word_of(reference->axis)},
                        {"point", at},
                        {"length", std::isfinite(reference->length) ? Json(reference->length) : Json()}}}};
        } else {
          const auto& lines = lines_of(photo, handle.axis);
          // The axis may have lost its lines during the drag, and the indices must fit the two by
          // two array.
          if (!lines || handle.line > 1 || handle.end > 1) return std::nullopt;
          VanishingLines moved = *lines;
          moved[handle.line][handle.end] = point;
          Json value = Json::array();
          // The argument carries both lines of the axis, so the three ends that did not move are
          // sent again with the one that did.
          for (const auto& line : moved) value.push_back(Json{Json{line[0].x, line[0].y}, Json{line[1].x, line[1].y}});
          return Json{{word_of(handle.axis), value}};
        }
      },
      drag);
}

void draw_extended(const kit::Painter& painter, Vec2 p, Vec2 q, double reach, kit::Stroke stroke) {
  const double span = distance(p, q);
  // Two ends that nearly coincide give no direction to extend along, and the division below needs
  // a length.
  if (!std::isfinite(span) || span <= 0.001) return;
  const Vec2 direction = (q - p) / span;
  painter.line(p - direction * reach, q + direction * reach, stroke);
}

void draw_grid(const GuiApp& app, const kit::Painter& painter, const kit::Rect& view, const MatchPhotoPanelState& state,
               const Colours& colours) {
  const PhotoGrid grid = state.photo.display.grid;
  if (grid == PhotoGrid::None || !state.photo.solution) return;
  const Projector projector(viewport_view(app));
  const double s = state.photo.display.grid_spacing;
  // The projected ends are relative to the view, hence the added corner. A segment that has no
  // projection is left out.
  const auto segment = [&](const Vec3& a, const Vec3& b, Rgba8 colour) {
    if (const auto ends = project_segment(projector, a, b)) {
      painter.line(view.min + (*ends)[0], view.min + (*ends)[1], {1, faded(colour, 110)});
    }
  };
  if (grid == PhotoGrid::Ground || grid == PhotoGrid::All) {
    // Lines on z = 0, ten spacings to each side of the origin: with a spacing of 2 they run from
    // -20 to 20. Each takes the colour of the axis it is parallel to.
    for (int i = -10; i <= 10; ++i) {
      const double c = i * s;
      segment({-10 * s, c, 0}, {10 * s, c, 0}, colours.red);
      segment({c, -10 * s, 0}, {c, 10 * s, 0}, colours.green);
    }
  }
  if (grid == PhotoGrid::Walls || grid == PhotoGrid::All) {
    // The walls are the planes y = 0 and x = 0, and they rise from the ground to ten spacings, so
    // to z = 20 with a spacing of 2.
    for (int i = 0; i <= 10; ++i) {
      const double c = i * s;
      segment({-10 * s, 0, c}, {10 * s, 0, c}, colours.red);
      segment({c, 0, 0}, {c, 0, 10 * s}, colours.blue);
      segment({0, -10 * s, c}, {0, 10 * s, c}, colours.green);
      segment({0, c, 0}, {0, c, 10 * s}, colours.blue);
    }
  }
}

void draw_construction(const GuiApp& app, const kit::Painter& painter, const kit::Rect& view,
                       const MatchPhotoPanelState& state, const kit::Rect& photo, const Colours& colours) {
  const MatchPhoto& marks = state.photo;
  // Width plus height exceeds the view's diagonal, so a line extended by this much from a point in
  // the view runs past its edge.
  const double reach = view.width() + view.height();
  const auto screen = [&](Vec2 point) { return on_screen(photo, point); };
  const kit::Stroke black{1, {0, 0, 0, 255}};

  std::optional<std::array<Vec2, 2>> horizon;
  // A horizon through the first two solved vanishing points takes precedence and may be tilted.
  // Without both of them, the stored height gives a level line.
  if (state.solve && state.solve->vanishing[0] && state.solve->vanishing[1]) {
    horizon = std::array{screen(*state.solve->vanishing[0]), screen(*state.solve->vanishing[1])};
  } else if (marks.horizon) {
    horizon = std::array{screen({0, *marks.horizon}), screen({1, *marks.horizon})};
  }
  // Vanishing points can lie extremely far off or coincide, and then no line can be drawn through
  // them.
  if (horizon && is_finite((*horizon)[0]) && is_finite((*horizon)[1]) &&
      distance((*horizon)[0], (*horizon)[1]) > 0.001) {
    draw_extended(painter, (*horizon)[0], (*horizon)[1], reach, {1.5, colours.yellow});
    painter.text({view.min.x + 8, (*horizon)[0].y - 4}, kit::kBottomLeft, "Horizon", {11}, colours.yellow);
  }

  const MatchPhotoView& drag_state = app.state<MatchPhotoView>();
  for (const PhotoAxis axis : {PhotoAxis::Red, PhotoAxis::Green, PhotoAxis::Blue}) {
    const auto& lines = lines_of(marks, axis);
    if (!lines) continue;
    const Rgba8 colour = axis_colour(colours, axis);
    const auto* dragged = drag_state.drag ? std::get_if<LineEnd>(&*drag_state.drag) : nullptr;
    // While one end is dragged, all four handles of its axis turn white, not just that one.
    const Rgba8 handle_fill = dragged && dragged->axis == axis ? kit::kWhite : colour;
    for (const auto& line : *lines) {
      const Vec2 p = screen(line[0]), q = screen(line[1]);
      draw_extended(painter, p, q, reach, {1, faded(colour, 90)});
      painter.line(p, q, {2.5, colour});
      for (const Vec2 end : {p, q}) painter.rect(kit::Rect::from_centre(end, {8, 8}), 1, handle_fill, black);
    }
  }

  const Vec2 origin = screen(marks.origin);
  painter.circle(origin, 6, colours.yellow, {1.5, {0, 0, 0, 255}});
  if (const auto* reference = std::get_if<PhotoReference>(&marks.scale)) {
    const Rgba8 colour = axis_colour(colours, reference->axis);
    const Vec2 point = screen(reference->point);
    painter.line(origin, point, {1, colour});
    painter.circle(point, 5, kit::kWhite, {2, colour});
    painter.text(point + Vec2{8, -8}, kit::kBottomLeft,
                 format_length_with_units(app.session.model.units, reference->length), {12}, colours.label);
  }
  // The same point that handles() offers for picking; the two must change together.
  if (marks.horizon)
    painter.rect(kit::Rect::from_centre(screen({0.5, *marks.horizon}), {10, 10}), 1, colours.yellow, black);

  const bool failed = state.error.has_value();
  const std::string status =
      failed ? fmt::format("Match Photo: {}", *state.error)
             : fmt::format("Match Photo: field of view {:.1f}° — drag the handles, then Done in the Match Photo panel",
                           app.session.model.camera.fov_deg);
  // The width stays at least 1, even in a view narrower than the 24 points of margin.
  const kit::TextFit fit{.width = std::max(view.width() - 24, 1.0), .overflow = kit::Overflow::Wrap};
  const Vec2 size = painter.text_size(status, {13}, fit);
  const Vec2 corner = view.min + Vec2{10, 10};
  painter.rect(kit::Rect::from_size(corner - Vec2{4, 2}, size + Vec2{8, 4}), 3, colours.status_fill);
  painter.text(corner, kit::kTopLeft, status, {13}, failed ? colours.failed : colours.label, fit);
}

}  // namespace

std::optional<kit::Rect> photo_rect_in_view(const GuiApp& app, const MatchPhotoPanelState& state,
                                            const kit::Rect& view) {
  // Half the view's height seen at unit distance, which ties the photo's scale to the camera's
  // field of view.
  const double t = std::tan(app.session.model.camera.fov_deg * kPi / 180 / 2);
  if (!std::isfinite(t) || t <= 1e-6) return std::nullopt;
  const auto& solution = state.photo.solution;
  // The focal length is in photo heights. Without a solution, 0.5 / t makes the photo exactly as
  // high as the view. At 90° t is 1, so in a view 600 high a solved focal length of 1 gives a
  // photo 300 high.
  const double focal = solution ? solution->focal : 0.5 / t;
  const double h = view.height() * 0.5 / t / focal;
  const double w = h * photo_aspect(state.photo.width_px, state.photo.height_px);
  const Vec2 principal = solution ? solution->principal : Vec2{0.5, 0.5};
  // Puts the principal point at the view's centre. With a principal x of 0.25 and a width of 800,
  // the left edge lies 200 left of the centre.
  const Vec2 corner = view.centre() - Vec2{principal.x * w, principal.y * h};
  // Also catches a zero or NaN focal length, which makes the sides infinite or NaN. The lower
  // bound lets callers divide by the sides.
  const auto sound = [](double side) { return std::isfinite(side) && side > 0.5 && side < kLargestPhotoPoints; };
  if (!sound(w) || !sound(h) || !is_finite(corner)) return std::nullopt;
  return kit::Rect::from_size(corner, {w, h});
}

PhotoPainted draw_match_photo_image(GuiApp& app, const kit::Painter& painter, const kit::Rect& view) {
  const auto state = match_photo_panel_state(app.session);
  if (!state || !state->photo.display.show_photo) return {};
  const Rgba8 background = app.session.model.rendering.style.background.color;
  // The background is painted opaque first and counts as shown even when the photo cannot be
  // decoded or placed, so the model is still drawn over it.
  painter.rect(view, 0, {background.r, background.g, background.b, 255});
  if (const auto texture = photo_texture(app.state<MatchPhotoView>(), *state)) {
    if (const auto rect = photo_rect_in_view(app, *state, view)) {
      // The tint is premultiplied, so all four channels carry the opacity: 0.5 becomes 128.
      const auto alpha =
          static_cast<std::uint8_t>(std::lround(std::clamp(double(state->photo.display.opacity), 0.0, 1.0) * 255));
      painter.image(*texture, *rect, kit::kWholeTexture, {alpha, alpha, alpha, alpha});
    }
  }
  return {.photo_shown = true, .draw_model = state->photo.display.show_model};
}

void draw_match_photo_overlay(GuiApp& app, const kit::Painter& painter, const kit::Rect& view) {
  const auto state = match_photo_panel_state(app.session);
  if (!state) return;
  const Colours colours = colours_of(app);
  draw_grid(app, painter, view, *state, colours);
  // The grid also appears for a stored photo, but lines, handles and status belong to a draft
  // only.
  if (!state->from_draft) return;
  if (const auto photo = photo_rect_in_view(app, *state, view))
    draw_construction(app, painter, view, *state, *photo, colours);
}

PhotoPointer match_photo_pointer(GuiApp& app, const ViewPointer& pointer, const kit::Rect& view) {
  MatchPhotoView& shown = app.state<MatchPhotoView>();
  const auto state = match_photo_panel_state(app.session);
  if (!state || !state->from_draft) {
    // Ends a drag whose draft is gone, so that it does not resume in a later one.
    shown.drag.reset();
    return {};
  }
  const auto photo = photo_rect_in_view(app, *state, view);
  if (!photo) return {};
  // The pointer is relative to the view, whereas the photo's rectangle is in the window.
  const std::optional<Vec2> at = pointer.position ? std::optional(*pointer.position + view.min) : std::nullopt;

  // Handled before the test that the pointer is over the view, so a drag goes on outside it.
  if (shown.drag) {
    if (!pointer.held(kit::Button::Primary)) {
      shown.drag.reset();
      refresh_model_view(app);
    } else if (at) {
      // The inverse of on_screen, then limited by photo_coordinate.
      const Vec2 point{photo_coordinate((at->x - photo->min.x) / photo->width()),
                       photo_coordinate((at->y - photo->min.y) / photo->height())};
      if (const auto arguments = drag_arguments(state->photo, *shown.drag, point)) {
        (void)execute_command(app.session, "match_photo_set_lines", *arguments);
      }
    }
    // The frame of the release is consumed as well, so the camera and the tool do not see the end
    // of this drag.
    return {.consumed = true, .cursor = kit::Cursor::Grabbing};
  }

  if (!at || !view.contains(*at)) return {};
  std::optional<MatchPhotoDrag> nearest;
  double best = kHandleReach;
  for (const auto& [handle, point] : handles(state->photo)) {
    const double away = distance(on_screen(*photo, point), *at);
    // A handle exactly 10 points away still counts, but a later one must be strictly nearer to
    // replace an earlier one.
    if (away <= best && (!nearest || away < best)) {
      nearest = handle;
      best = away;
    }
  }
  if (!nearest) return {};
  const std::string_view tool = active_tool_id(app.session);
  // The navigation tools keep the pointer even over a handle, so the view can be moved from there.
  if (tool == "pan" || tool == "zoom" || tool == "orbit") return {};
  if (!pointer.pressed(kit::Button::Primary)) return {.cursor = kit::Cursor::Grab};
  // The press only records the handle. The first command goes out in a later frame, while the
  // button is still held.
  shown.drag = nearest;
  return {.consumed = true, .cursor = kit::Cursor::Grab};
}

}  // namespace qm::ui
