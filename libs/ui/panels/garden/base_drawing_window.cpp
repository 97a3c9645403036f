// Import Base Drawing: an image laid flat on the ground at true scale, from two points of it whose distance is known.

#include <cmath>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/results.h"
#include "image/decode.h"
#include "image/resize.h"
#include "json/json.h"
#include "ui/app/after_drawing.h"
#include "ui/app/documents.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/kit.h"
#include "ui/panels/garden/garden_windows.h"

namespace qm::ui {
namespace {

constexpr std::size_t kMaxNameChars = 200;
constexpr std::size_t kMaxDistanceChars = 40;
/// The decoded pixels may take this much; the file's header is checked against it first.
constexpr std::uint64_t kMaxImageBytes = 512ull << 20;
/// The picture in the window is made from the image reduced to this size, in pixels; points stay in image pixels.
constexpr std::uint32_t kMaxPreviewSide = 4096;
constexpr double kImageWidth = 440;
constexpr Rgba8 kMarkColour{0xFF, 0xD6, 0x00};
constexpr Rgba8 kMarkOutline{0, 0, 0};

// All that the window knows about the loaded drawing, kept in the app's state. `bytes` is the file
// as it was read and is what gets imported; `texture` serves only for display. Assigning an empty
// value closes the window and drops the image in one step.
struct BaseDrawing {
  kit::Texture texture;
  std::string name;
  Bytes bytes;
  std::vector<Vec2> points;  ///< Image pixels from the top-left corner, y downwards.
  std::string distance;
  std::optional<std::string> error;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool open = false;
};

/// A placement asked for in the window.
enum class Placement : std::uint8_t { Scaled, Unscaled };

// Nothing in the state changes until decoding has succeeded, so an unreadable file leaves an
// earlier drawing as it was. A new image discards the points, which were pixels of the old one,
// but keeps the typed distance.
Result<void> load_image(BaseDrawing& state, std::string_view name, Bytes bytes) {
  auto image = decode_image(bytes, {.max_bytes = kMaxImageBytes});
  if (!image) return fail(tr_args("underlay.unreadable", {{"error", image.error()}}));
  // Read before the image is moved away below. They stay the full size even if the preview is
  // reduced: an image 8192 pixels wide keeps 8192 here, so points need no conversion for the
  // import.
  const std::uint32_t width = image->width, height = image->height;
  state.texture = kit::Texture(shrink_to_fit(std::move(*image), kMaxPreviewSide));
  state.width = width;
  state.height = height;
  state.name = first_chars(name, kMaxNameChars);
  state.bytes = std::move(bytes);
  state.points.clear();
  state.error.reset();
  state.open = true;
  return {};
}

Result<void> load_file(BaseDrawing& state, const std::string& path) {
  Bytes bytes = QM_TRY(read_file_capped(path));
  return load_image(state, path_display_name(path), std::move(bytes));
}

// Reads both points without a check, so the caller must make sure that there are two.
double pixel_distance(const std::vector<Vec2>& points) { return length(points[1] - points[0]); }

// The points and the distance are sent only for a scaled placement with exactly two points;
// otherwise the command gets just the image and its name.
Json import_args(const BaseDrawing& state, Placement placement) {
  Json args{{"data", base64_encode(state.bytes)}, {"name", state.name}};
  if (placement == Placement::Scaled && state.points.size() == 2) {
    args["points"] = Json::array({Json(state.points[0]), Json(state.points[1])});
    args["distance"] = std::string(trim(state.distance));
  }
  return args;
}

// A missing or non-numeric value counts as 0, so the status text can still be built.
double metres(const Json& answer, std::string_view key) {
  const auto found = answer.find(key);
  return found != answer.end() && found->is_number() ? found->get<double>() : 0;
}

// Imports the drawing through the command. On failure the window stays open with its data and
// shows the error; on success the state is emptied, which closes the window, and the view is
// zoomed.
Outcome place(GuiApp& app, Placement placement) {
  BaseDrawing& state = app.state<BaseDrawing>();
  Outcome placed = run_command(app, "underlay_import", import_args(state, placement));
  if (!placed) {
    state.error = placed.error();
    return placed;
  }
  const std::string size = fmt::format("{:.1f} × {:.1f}", metres(*placed, "width"), metres(*placed, "height"));
  set_status_quiet(app, tr_args("underlay.placed", {{"size", size}}));
  state = {};
  (void)run_command(app, "zoom_extents");
  return placed;
}

Json state_json(const BaseDrawing& state) {
  Json points = Json::array();
  for (const Vec2 point : state.points) points.push_back(Json(point));
  return {{"open", state.open}, {"name", state.name},         {"size", {state.width, state.height}},
          {"points", points},   {"distance", state.distance}, {"error", state.error ? Json(*state.error) : Json()}};
}

void choose_base_drawing(GuiApp& app) {
  BaseDrawing& state = app.state<BaseDrawing>();
  // Without a file chooser the user gets a status message instead of a dialog.
  if (!app.file_chooser) return set_status(app, std::string(tr("underlay.no_dialog")));
  if (const auto chosen = choose_file_to_load(app, FileDialogKind::Image)) {
    if (auto loaded = load_file(state, *chosen); !loaded) set_status(app, loaded.error());
  }
}

// Loads first, then takes the points and the distance, and places last. The order matters, because
// loading clears the points, and the placement uses whatever was set by the same call. Parameters
// without a path work on the drawing already loaded; empty ones, or none, ask the user for a file.
Outcome import_base_drawing(GuiApp& app, const Json& params) {
  BaseDrawing& state = app.state<BaseDrawing>();
  const Json* path = params.is_object() ? find_param(params, "path") : nullptr;
  if (path) {
    if (!path->is_string()) return fail("`path` must be a text");
    QM_TRY(load_file(state, path->get<std::string>()));
  } else if (!params.is_object() || params.empty()) {
    choose_base_drawing(app);
  }
  // The lookups below need an object, so a call without one ends here.
  if (!params.is_object()) return state_json(state);
  if (const Json* points = find_param(params, "points"); points && points->is_array()) {
    // A given list replaces the old points, and entries that are not two finite numbers are
    // skipped.
    state.points.clear();
    for (const Json& point : *points) {
      if (point.is_array() && point.size() >= 2 && point[0].is_number() && point[1].is_number()) {
        const Vec2 at{point[0].get<double>(), point[1].get<double>()};
        if (is_finite(at)) state.points.push_back(at);
      }
    }
  }
  if (const Json* distance = find_param(params, "distance"); distance && distance->is_string()) {
    state.distance = first_chars(distance->get<std::string>(), kMaxDistanceChars);
  }
  if (const Json* now = find_param(params, "place"); now && *now == true) {
    // Exactly two points give a scaled placement; any other count places the drawing unscaled.
    return place(app, state.points.size() == 2 ? Placement::Scaled : Placement::Unscaled);
  }
  return state_json(state);
}

/// The image with its two points; a click gives the pixel under the pointer.
std::optional<Vec2> picture(kit::Ui& ui, const BaseDrawing& state) {
  // Fits the picture into the room that the screen leaves. On a screen 700 high, max_height is 640
  // and box is 410; an image of 2000 × 1000 then gets the smaller of 0.22 and 0.41, and is drawn
  // 440 × 220. The lower bound of 1 on the sides avoids a division by zero.
  const double max_height = std::max(ui.ctx().screen().height() - 60, 300.0);
  const double box = std::min(440.0, std::max(120.0, max_height - 230));
  const double scale = std::min(kImageWidth / std::max(state.width, 1u), box / std::max(state.height, 1u));
  const kit::Response image =
      kit::image(ui, state.texture, {state.width * scale, state.height * scale}, kit::Sense::Click);
  const Vec2 corner = image.rect.min;
  const kit::Painter painter = ui.painter().clipped(image.rect);
  const auto on_screen = [&](Vec2 pixel) { return corner + pixel * scale; };
  if (state.points.size() == 2) {
    painter.line(on_screen(state.points[0]), on_screen(state.points[1]), {2, kMarkColour});
  }
  for (std::size_t i = 0; i < state.points.size(); ++i) {
    const Vec2 at = on_screen(state.points[i]);
    painter.circle(at, 4, kMarkColour, {1, kMarkOutline});
    painter.text(at + Vec2{6, -6}, kit::kBottomLeft, i == 0 ? "A" : "B", {13, kit::Face::Regular}, kMarkColour);
  }
  const auto& pointer = ui.input().pointer;
  // The inverse of on_screen: at a scale of 0.22, a click 110 to the right of the corner is image
  // pixel 500.
  if (image.clicked && pointer) return (*pointer - corner) / scale;
  return std::nullopt;
}

// While drawing, clicks and button presses are only noted. The changes they cause are queued at
// the end, since placing empties the very state that this code is reading.
void window_body(GuiApp& app, kit::Ui& ui, BaseDrawing& state) {
  std::optional<Vec2> clicked;
  std::optional<Placement> placement;
  kit::label(ui, kit::Text(tr("underlay.intro")).secondary());
  if (state.texture) clicked = picture(ui, state);
  kit::label(ui, tr_args("underlay.size", {{"name", state.name}, {"w", state.width}, {"h", state.height}}));
  const std::string_view prompt = state.points.empty()       ? "underlay.click_a"
                                  : state.points.size() == 1 ? "underlay.click_b"
                                                             : "underlay.click_again";
  kit::label(ui, kit::Text(tr(prompt)).weak());
  ui.wrapping_row([&](kit::Ui& row) {
    kit::label(row, tr("underlay.distance"));
    kit::text_field(row, tr("underlay.distance"), state.distance, {.hint = "8.5m", .width = 90});
    if (state.points.size() == 2) {
      const std::string pixels = fmt::format("{:.0f}", pixel_distance(state.points));
      kit::label(row, kit::Text(tr_args("underlay.pixels", {{"px", pixels}})).weak());
    }
  });
  if (state.error) kit::label(ui, kit::Text(*state.error).error());
  ui.space(4);
  ui.wrapping_row([&](kit::Ui& row) {
    // A scaled placement needs both points and a distance that is not blank; the unscaled button
    // has no such condition.
    const bool ready = state.points.size() == 2 && !trim(state.distance).empty();
    if (kit::button(row, kit::Text(tr("underlay.place")).bold(), {.enabled = ready}).clicked) {
      placement = Placement::Scaled;
    }
    if (kit::button(row, tr("underlay.place_unscaled")).tooltip(tr("underlay.place_unscaled_hint")).clicked) {
      placement = Placement::Unscaled;
    }
  });
  if (clicked) {
    after_drawing(app, [at = *clicked](GuiApp& later) {
      auto& points = later.state<BaseDrawing>().points;
      // With A and B both set, the next click starts a new pair and becomes A.
      if (points.size() >= 2) points.clear();
      points.push_back(at);
    });
  }
  if (placement) after_drawing(app, [how = *placement](GuiApp& later) { (void)place(later, how); });
}

}  // namespace

bool base_drawing_window_open(const GuiApp& app) { return app.state<BaseDrawing>().open; }

void draw_base_drawing_window(GuiApp& app, kit::Context& context) {
  BaseDrawing& state = app.state<BaseDrawing>();
  if (!state.open) return;
  kit::window(context, "import_base_drawing", tr("underlay.title"), state.open,
              {.width = 460, .anchor = {0.5, 0}, .top = 40}, [&](kit::Ui& ui) { window_body(app, ui, state); });
  // Closing the window clears its open flag through the reference passed above; the image and the
  // points are then released too.
  if (!state.open) state = {};
}

UiActions base_drawing_actions() {
  return {{.id = "import_base_drawing", .run = import_base_drawing, .chosen = choose_base_drawing}};
}

}  // namespace qm::ui
