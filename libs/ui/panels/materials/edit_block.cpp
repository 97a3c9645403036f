/*
 * Draws the editable rows of one material and turns each accepted change into a material_edit
 * command for it. The rows read the model afresh in each frame. Loading a texture waits until
 * after drawing, since it opens a file dialog and reads a file; the image then travels inside the
 * command as base64 text together with its display name.
 */
#include "ui/panels/materials/edit_block.h"

#include <fmt/format.h>

#include "base/base64.h"
#include "base/path_text.h"
#include "engine/results.h"
#include "model/view/length_format.h"
#include "ui/app/after_drawing.h"
#include "ui/app/documents.h"
#include "ui/app/file_dialogs.h"
#include "ui/kit/buttons.h"
#include "ui/kit/grid_rows.h"
#include "ui/panels/setting_controls.h"

namespace qm::ui {
namespace {

constexpr kit::DragValueOptions kTileSide{.min = 0.01, .max = 1e6, .speed = 0.5, .decimals = 2, .suffix = " in"};

void load_texture_image(GuiApp& app, MaterialId id) {
  const auto path = choose_file_to_load(app, FileDialogKind::Image);
  if (!path) return;
  const Result<Bytes> file = read_file_capped(*path);
  // A file that cannot be read only puts its error in the status line, and the material keeps the
  // texture it had.
  if (!file) return set_status(app, file.error());

  const std::string name = path_display_name(*path);
  const Json params{{"material", id}, {"texture", {{"data", base64_encode(*file)}, {"name", name}}}};
  if (reported(app, "Texture", try_engine_command(app, "material_edit", params))) {
    set_status_quiet(app, fmt::format("Texture {} loaded", name));
  }
}

// The two sides are edited in inches, while the note below gives them in the model's units, next
// to the image's size in pixels.
void draw_tile_rows(kit::Ui& grid, const SettingControls& controls, const Texture& texture, const Units& units) {
  wrapping_field(grid, "Tile size", [&](kit::Ui& cell) {
    cell.set_spacing({4, 4});
    controls.number(cell, "Tile width", "width", texture.width, kTileSide);
    kit::label(cell, "×");
    controls.number(cell, "Tile height", "height", texture.height, kTileSide);
  });
  // The empty label keeps the note in the same column as the fields above.
  wrapping_field(grid, "", [&](kit::Ui& cell) {
    kit::note(cell,
              fmt::format("{} × {} ({} × {} px)", format_length_with_units(units, texture.width),
                          format_length_with_units(units, texture.height), texture.pixel_width, texture.pixel_height));
  });
}

void draw_rows(GuiApp& app, kit::Ui& grid, MaterialId id) {
  const Model& model = app.session.model;
  // The id must belong to a material of the model, so callers check that first.
  const Material& material = model.materials.materials.at(id);
  const SettingControls controls(app, "material_edit", {{"material", id}});
  // An emptied name is not sent, so the old one stays.
  if (const auto name = name_row(grid, "Name", material.name); name && !name->empty()) controls.send("name", *name);
  grid.field("Colour", [&](kit::Ui& cell) {
    if (const auto colour = picked_colour(cell, "Colour", material.color)) {
      controls.send("color", hex_colour_text(*colour));
    }
  });
  controls.slider_row(grid, "Opacity", "alpha", material.alpha, {.format = kit::two_decimals_text});
  wrapping_field(grid, "Texture", [&](kit::Ui& cell) {
    if (kit::button(cell, material.texture ? "Replace…" : "Load image…")) {
      // The id is copied into the callback, because it runs after this function has returned.
      after_drawing(app, [id](GuiApp& later) { load_texture_image(later, id); });
    }
    // Null stands for no texture.
    if (material.texture && kit::button(cell, "Remove")) controls.send("texture", nullptr);
  });
  if (material.texture) draw_tile_rows(grid, controls, *material.texture, model.units);
}

}  // namespace

// The document's generation is part of the grid's id as well, so an equal material id in another
// document starts with fresh fields.
void material_edit_block(GuiApp& app, kit::Ui& ui, MaterialId id) {
  // With an id for each material, what is being typed or dragged never reaches another.
  const kit::Id key = kit::Id("material_edit").with(app.session.document_generation).with(id_text(id));
  ui.grid(key, [&](kit::Ui& grid) { draw_rows(app, grid, id); });
}

}  // namespace qm::ui
