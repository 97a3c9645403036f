/*
 * Draws the settings of the sky and its light, and loads panoramas for it. The kind of sky held by
 * the model decides which rows appear under the sky choice, while the loading buttons and the
 * light rows are there for all kinds. Most changes go through one set of controls that sends the
 * "environment" command; loading an image waits until drawing is over and then runs that command
 * itself.
 */
#include <fmt/format.h>

#include "base/base64.h"
#include "base/number_text.h"
#include "base/overloaded.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/materials/tone_map_words.h"
#include "render/light/environment_file.h"
#include "ui/app/after_drawing.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/gui_app.h"
#include "ui/kit/buttons.h"
#include "ui/kit/grid_rows.h"
#include "ui/panels/setting_controls.h"
#include "ui/panels/shadows_panel.h"

namespace qm::ui {
namespace {

constexpr std::uint32_t kStudioWidthTexels = 512;
// Longer image names are cut to this many characters in the Image row.
constexpr std::size_t kMaxShownImageChars = 28;

// Must run outside drawing, as it opens a dialog and runs its command at once. A cancelled dialog
// sends nothing, and the status names the file only when the command has succeeded.
void load_environment_file(GuiApp& app) {
  const auto path = choose_file_to_load(app, FileDialogKind::EnvironmentImage);
  if (path && run_command(app, "environment", {{"hdri", {{"path", *path}}}})) {
    set_status_quiet(app, fmt::format("Environment {} loaded", path_display_name(*path)));
  }
}

void load_studio(GuiApp& app) {
  // The studio takes the same way as a panorama from disk, but as data in place of a path: the
  // image is encoded as a file in memory and then as base64, since JSON text cannot carry raw
  // bytes.
  const Result<Bytes> file = encode_environment_hdr(studio_environment_image(kStudioWidthTexels));
  if (file) run_command(app, "environment", {{"hdri", {{"data", base64_encode(*file)}, {"name", "studio.hdr"}}}});
}

void draw_sky_choice(GuiApp& app, kit::Ui& cell, const SettingControls& controls, const Sky& sky) {
  // Here and below, `!on` keeps a click on the sky already chosen from sending a command or
  // opening the dialog again.
  if (const bool on = std::holds_alternative<PhysicalSky>(sky); kit::selectable(cell, "Physical", on) && !on) {
    controls.send("sky", "physical");
  }
  if (const bool on = std::holds_alternative<ColorSky>(sky); kit::selectable(cell, "Colour", on) && !on) {
    controls.send("sky", "color");
  }
  // This sky needs an image, so the choice opens the dialog first. If it is cancelled, the sky
  // stays as it was.
  if (const bool on = std::holds_alternative<HdriSky>(sky); kit::selectable(cell, "HDRI", on) && !on) {
    after_drawing(app, load_environment_file);
  }
}

void draw_colour_row(kit::Ui& grid, const SettingControls& controls, const ColorSky& sky) {
  grid.field("Colour", [&](kit::Ui& cell) {
    if (const auto colour = picked_colour(cell, "Sky colour", sky.color)) {
      // The kind of sky is sent along with the colour, so the command is complete in itself.
      controls.send({{"sky", "color"}, {"color", hex_colour_text(*colour)}});
    }
  });
}

void draw_panorama_rows(GuiApp& app, kit::Ui& grid, const SettingControls& controls, const HdriSky& sky) {
  wrapping_field(grid, "Image", [&](kit::Ui& cell) {
    kit::label(cell, first_chars(sky.image, kMaxShownImageChars));
    if (kit::button(cell, "Load…").tooltip("An .hdr or .exr panorama (equirectangular)")) {
      after_drawing(app, load_environment_file);
    }
  });
  // Whole degrees are shown: 90 reads "90°".
  controls.slider_row(grid, "Rotation", "rotation", sky.rotation_deg,
                      {.max = 360, .step = 1, .format = [](double degrees) { return fixed_text(degrees, 0) + "°"; }});
}

void draw_sky_rows(GuiApp& app, kit::Ui& grid, const SettingControls& controls, const Rendering& rendering) {
  const Sky& sky = rendering.environment.sky;
  wrapping_field(grid, "Sky", [&](kit::Ui& cell) {
    // Without spacing the three choices sit side by side as one control.
    cell.set_spacing({0, 0});
    draw_sky_choice(app, cell, controls, sky);
  });
  // One branch runs, for the kind of sky that the model holds now; a kind just clicked above shows
  // its rows in a later frame.
  match(
      sky,
      [&](const PhysicalSky&) {
        wrapping_field(grid, "", [&](kit::Ui& cell) { kit::note(cell, sun_position_text(rendering)); });
      },
      [&](const ColorSky& plain) { draw_colour_row(grid, controls, plain); },
      [&](const HdriSky& panorama) { draw_panorama_rows(app, grid, controls, panorama); });
  wrapping_field(grid, "", [&](kit::Ui& cell) {
    // `sky` refers into the model, so the load must not replace it while the rows are being drawn.
    if (kit::button(cell, "Load HDRI…")) after_drawing(app, load_environment_file);
    if (kit::button(cell, "Studio").tooltip("A procedural studio environment (soft key and fill lights)")) {
      after_drawing(app, load_studio);
    }
  });
}

void draw_tone_map_choice(kit::Ui& cell, const SettingControls& controls, ToneMap current) {
  kit::combo(cell, "Tone map", tone_map_label(current), [&](kit::Ui& list) {
    // The table gives the word that the command takes; the list shows the label instead.
    for (const auto& [tone_map, word] : Words<ToneMap>::table) {
      if (kit::selectable(list, tone_map_label(tone_map), tone_map == current)) controls.send("tone_map", word);
    }
  });
}

void draw_light_rows(kit::Ui& grid, const SettingControls& controls, const Environment& environment) {
  controls.slider_row(grid, "Intensity", "intensity", environment.intensity,
                      {.max = 4, .format = [](double factor) { return kit::two_decimals_text(factor) + "×"; }});
  // The sign is always shown, so 1 reads "+1.0 EV". Each step of 1 EV doubles or halves the light,
  // so the ends stand for 64 times as much and a 64th.
  controls.slider_row(grid, "Exposure", "exposure", environment.exposure_ev,
                      {.min = -6, .max = 6, .format = [](double ev) { return fmt::format("{:+.1f} EV", ev); }});
  grid.field("Tone map", [&](kit::Ui& cell) { draw_tone_map_choice(cell, controls, environment.tone_map); });
  stacked_field(grid, "", [&](kit::Ui& cell) {
    controls.checkbox(cell, "Show as background", "show_background", environment.show_background);
  });
}

}  // namespace

void environment_panel(GuiApp& app, kit::Ui& ui) {
  const Rendering& rendering = app.session.model.rendering;
  // Other face styles get a note and a button, but the settings below stay usable, so the
  // environment can be prepared beforehand.
  if (rendering.style.faces.mode != FaceMode::Realistic) {
    ui.wrapping_row([&](kit::Ui& row) {
      kit::note(row, "The environment lights the Realistic face style.");
      if (kit::button(row, "Use Realistic")) run_after_drawing(app, "face_style_realistic", Json::object());
    });
  }
  const SettingControls controls(app, "environment");
  ui.grid("environment_grid", [&](kit::Ui& grid) {
    draw_sky_rows(app, grid, controls, rendering);
    draw_light_rows(grid, controls, rendering.environment);
  });
}

}  // namespace qm::ui
