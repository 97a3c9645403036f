/*
 * Draws the physically based values of one material and sends changes as material_pbr commands
 * that carry the keys concerned. Tables of rows tie a label and a command key to a member of Pbr,
 * so drawing, sending and resetting share the same entries. The section object lives for one frame
 * and refers directly to the material in the model, whereas a deferred file dialog carries the
 * material's id.
 */
#include "ui/panels/materials/pbr_section.h"

#include "engine/materials/library.h"
#include "engine/results.h"
#include "ui/app/after_drawing.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/gui_app.h"
#include "ui/kit/buttons.h"
#include "ui/kit/grid_rows.h"
#include "ui/panels/materials/previews.h"
#include "ui/panels/setting_controls.h"

namespace qm::ui {
namespace {

// The pointer to member lets one drawing function serve every number, and the limits become the
// ends of its slider.
struct ValueRow {
  std::string_view label;
  std::string_view key;
  float Pbr::*member;
  double min;
  double max;
};

constexpr ValueRow kValueRows[]{
    {"Metallic", "metallic", &Pbr::metallic, 0, 1},
    {"Roughness", "roughness", &Pbr::roughness, 0, 1},
    {"Transmission", "transmission", &Pbr::transmission, 0, 1},
    {"IOR", "ior", &Pbr::ior, 1, 3},
};
// Kept out of the table because it is drawn only for a material with a normal map. For that reason
// plain_values adds it separately.
constexpr ValueRow kNormalStrengthRow{"Normal strength", "normal_scale", &Pbr::normal_scale, 0, 4};

struct MapRow {
  std::string_view label;
  std::string_view key;
  // Empty when the material has no such map.
  std::optional<std::string> Pbr::*member;
  std::string_view tip;
};

constexpr MapRow kMapRows[]{
    {"Rough/metal", "metallic_roughness_map", &Pbr::metallic_roughness_map,
     "glTF packing: green = roughness, blue = metallic (multiplied with the sliders)"},
    {"Normal", "normal_map", &Pbr::normal_map, "Tangent-space normal map (OpenGL convention, green up)"},
    {"Occlusion", "occlusion_map", &Pbr::occlusion_map, "Ambient occlusion (red channel)"},
    {"Emission", "emission_map", &Pbr::emission_map, "Multiplied with the emission colour"},
};

/// The arguments that give a material a plain `Pbr{}`.
Json plain_values() {
  // The numbers come from a default Pbr, so a reset follows any change to those defaults.
  const Pbr plain;
  Json values{{"emission", hex_colour_text(plain.emission)},
              {"emission_strength", plain.emission_strength},
              {kNormalStrengthRow.key, plain.normal_scale}};
  for (const ValueRow& row : kValueRows) values[row.key] = plain.*row.member;
  // Null takes a map away, just as the Remove button does.
  for (const MapRow& row : kMapRows) values[row.key] = nullptr;
  return values;
}

void load_pbr_map(GuiApp& app, MaterialId id, std::string_view key) {
  if (const auto path = choose_file_to_load(app, FileDialogKind::Image)) {
    run_command(app, "material_pbr", {{"material", id}, {key, {{"path", *path}}}});
  }
}

/// The section for one material, in one frame.
struct PbrSection {
  void draw_preset_chooser(kit::Ui& ui) const {
    kit::combo(ui, "Preset", "Preset…", [&](kit::Ui& list) {
      for (const LibraryMaterial& entry : material_library()) {
        // Entries without physically based values are left out. None is marked as selected, as the
        // chooser does not track which preset was used.
        if (entry.pbr && kit::selectable(list, entry.name, false)) controls.send("preset", entry.name);
      }
    });
    // Reset appears only when something differs from the defaults.
    if (pbr != Pbr{} &&
        kit::button(ui, "Reset", {.style = kit::ButtonStyle::Small}).tooltip("Plain dielectric, no maps")) {
      controls.send(plain_values());
    }
  }

  void draw_value_row(kit::Ui& grid, const ValueRow& row) const {
    controls.slider_row(grid, row.label, row.key, pbr.*row.member,
                        {.min = row.min, .max = row.max, .format = kit::two_decimals_text});
  }

  void draw_emission(kit::Ui& cell) const {
    if (const auto colour = picked_colour(cell, "Emission", pbr.emission)) {
      // Picking a colour at strength 0 also raises the strength to 1, since the emission would
      // otherwise stay dark. A strength of 2.5 is sent back unchanged.
      const float strength = pbr.emission_strength > 0 ? pbr.emission_strength : 1;
      controls.send({{"emission", hex_colour_text(*colour)}, {"emission_strength", strength}});
    }
    controls.number(cell, "Emission strength", "emission_strength", pbr.emission_strength,
                    {.min = 0, .max = 1000, .speed = 0.05, .decimals = 2, .suffix = "× "});
  }

  void draw_value_rows(kit::Ui& grid) const {
    for (const ValueRow& row : kValueRows) draw_value_row(grid, row);
    wrapping_field(grid, "Emission", [&](kit::Ui& cell) { draw_emission(cell); });
    if (pbr.normal_map) draw_value_row(grid, kNormalStrengthRow);
  }

  void draw_map_controls(kit::Ui& cell, const MapRow& row) const {
    const std::optional<std::string>& image = pbr.*row.member;
    const kit::ButtonOptions small{.style = kit::ButtonStyle::Small};
    cell.set_spacing({4, 4});
    // Without an image the empty texture makes the condition false, and no picture is drawn.
    if (const auto thumbnail = image ? material_texture_thumbnail(app, cell.ctx(), *image) : kit::Texture()) {
      kit::image(cell, thumbnail, {20, 20}).tooltip(*image);
    }
    if (kit::button(cell, image ? "Replace…" : "Load…", small)) {
      // Id and key are copied, because the section object is gone when the callback runs. The
      // key's text belongs to the constant table and lasts.
      after_drawing(app, [id = id, key = row.key](GuiApp& later) { load_pbr_map(later, id, key); });
    }
    if (image && kit::button(cell, "Remove", small)) controls.send(row.key, nullptr);
  }

  void draw_map_rows(kit::Ui& grid) const {
    for (const MapRow& row : kMapRows) {
      kit::label(grid, kit::Text(row.label).secondary()).tooltip(row.tip);
      // The row's key keeps the equally named buttons of the maps apart.
      grid.scope(row.key, [&](kit::Ui&) { grid.wrapping_row([&](kit::Ui& cell) { draw_map_controls(cell, row); }); });
      grid.end_row();
    }
  }

  // App and id must stay ahead of the other two members, which are initialised from them in order
  // of declaration.
  GuiApp& app;
  MaterialId id;
  // The id must belong to a material of the model.
  const Pbr& pbr = app.session.model.materials.materials.at(id).pbr;
  SettingControls controls{app, "material_pbr", {{"material", id}}};
};

}  // namespace

void material_pbr_section(GuiApp& app, kit::Ui& ui, MaterialId id) {
  const PbrSection section{app, id};
  // Scoping by id keeps widget state, such as a drag in progress, from passing to another
  // material.
  ui.scope(id_text(id), [&](kit::Ui&) {
    ui.row([&](kit::Ui& row) {
      kit::image(row, material_sphere_texture(app, ui.ctx(), id), {56, 56});
      row.column([&](kit::Ui& column) { section.draw_preset_chooser(column); });
    });
    ui.grid("material_pbr", [&](kit::Ui& grid) { section.draw_value_rows(grid); });
    ui.grid("material_pbr_maps", [&](kit::Ui& grid) { section.draw_map_rows(grid); });
  });
  // The values can be edited in any face mode, so the note tells the user why the model may not
  // show them.
  if (app.session.model.rendering.style.faces.mode != FaceMode::Realistic) {
    kit::note(ui, "View ▸ Face Style ▸ Realistic shows these values.");
  }
}

}  // namespace qm::ui
