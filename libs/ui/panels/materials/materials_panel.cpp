/*
 * Draws a header, a grid of swatches from the model or the library, and the edit controls for one
 * material. The session's paint material is the current one, and a separate per-document choice
 * can point the edit controls at another until some material is made current. Swatch clicks and
 * the header's Create and Sample buttons are queued for after drawing, because they can change the
 * materials that the frame is drawn from.
 */
#include <vector>

#include <fmt/format.h>

#include "engine/materials/library.h"
#include "engine/references.h"
#include "engine/results.h"
#include "ui/app/after_drawing.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/panels/materials/edit_block.h"
#include "ui/panels/materials/pbr_section.h"
#include "ui/panels/materials/previews.h"
#include "ui/panels/materials/swatches.h"

namespace qm::ui {
namespace {

constexpr Rgba8 kNewMaterialColour{200, 200, 200};

enum class Source : std::uint8_t { InModel, Library };

struct MaterialsPanel {
  Source source = Source::InModel;
};

struct ModelMaterials {
  std::optional<MaterialId> edited;  ///< None: the paint material is.
  Cached<std::vector<MaterialId>> ids;
};

// Null stands both for no id and for an id that the model no longer has, so the panel can hold on
// to an id after its material is deleted.
const Material* material_or_null(const GuiApp& app, std::optional<MaterialId> id) {
  return id ? app.session.model.materials.materials.get(*id) : nullptr;
}

void make_current(GuiApp& app, std::optional<MaterialId> id) {
  app.session.paint_material = id;
  // Without a separate choice, the edit controls follow the paint material again.
  app.document_state<ModelMaterials>().edited.reset();
}

void paint_with(GuiApp& app, std::optional<MaterialId> id) {
  make_current(app, id);
  start_tool(app, "paint");
}

// Gives no id when the command fails, and the callers then leave the current material as it was.
std::optional<MaterialId> add_material(GuiApp& app, const Json& params) {
  const Outcome added = run_command(app, "material_add", params);
  return added ? parse_id_value<MaterialId>(added->at("material")) : std::nullopt;
}

void create_material(GuiApp& app) {
  const std::string name = unique_material_name(app.session.model.materials, "Material");
  if (const auto id = add_material(app, {{"name", name}, {"color", hex_colour_text(kNewMaterialColour)}})) {
    make_current(app, id);
  }
}

void add_from_library(GuiApp& app, std::string_view name) {
  // Picking from the library also starts the paint tool, whereas a newly created material is only
  // made current.
  if (const auto id = add_material(app, {{"library", name}})) paint_with(app, id);
}

void sample_material(GuiApp& app) {
  // Only a selection of exactly one face says which material is meant. With none or several, the
  // tool starts and the user is told how to pick a face.
  if (const auto& faces = app.session.selection.faces; faces.size() == 1) {
    run_command(app, "sample_material", {{"face", *faces.begin()}});
  } else {
    start_tool(app, "paint");
    set_status_quiet(app, "Alt-click a face to sample its material");
  }
}

void draw_header(GuiApp& app, kit::Ui& row) {
  constexpr std::string_view kSources[]{"In Model", "Library"};
  Source& source = app.state<MaterialsPanel>().source;
  row.set_spacing({4, 4});
  if (const auto chosen = kit::segmented(row, kSources, static_cast<std::size_t>(source))) {
    source = static_cast<Source>(*chosen);
  }
  row.right([&](kit::Ui& right) {
    const kit::ButtonOptions small{.style = kit::ButtonStyle::Small};
    if (kit::button(right, "+", small).tooltip("Create material")) after_drawing(app, create_material);
    if (kit::button(right, "Sample", small)
            .tooltip("Make the selected face's material current (or Alt-click with the Paint Bucket)")) {
      after_drawing(app, sample_material);
    }
  });
}

void draw_library_swatch(GuiApp& app, kit::Ui& ui, const LibraryMaterial& entry) {
  // An entry called Glass with an alpha of 0.5 reads "Glass (50% opaque)", and an opaque one shows
  // just its name.
  const std::string name =
      entry.alpha < 1 ? fmt::format("{} ({:.0f}% opaque)", entry.name, entry.alpha * 100) : std::string(entry.name);
  // Entries with physically based values get no flat fill, which leaves the preview picture to
  // show them.
  const Swatch swatch{name, entry.pbr ? kit::kTransparent : entry.color, library_preview(ui.ctx(), entry)};
  if (material_swatch(ui, entry.name, swatch)) {
    // The entry is captured by reference, so the library's entries must stay in place until the
    // callback has run.
    after_drawing(app, [&entry](GuiApp& later) { add_from_library(later, entry.name); });
  }
}

/// Whether a flat square says all there is to say about it.
bool looks_plain(Pbr pbr) {
  // Roughness is levelled in the local copy before comparing, so a material that differs only in
  // roughness still counts as plain.
  pbr.roughness = Pbr{}.roughness;
  return pbr == Pbr{};
}

Swatch swatch_of(const GuiApp& app, kit::Context& context, MaterialId id) {
  const Material& material = app.session.model.materials.materials.at(id);
  Swatch swatch{.name = material.name, .selected = id == app.session.paint_material};
  if (!looks_plain(material.pbr)) {
    // The sphere replaces both the flat colour and the texture thumbnail.
    swatch.picture = material_sphere_texture(app, context, id);
  } else {
    swatch.fill = material.color;
    if (material.texture) swatch.picture = material_texture_thumbnail(app, context, material.texture->image);
  }
  return swatch;
}

void draw_model_swatch(GuiApp& app, kit::Ui& ui, MaterialId id) {
  const kit::Response swatch = material_swatch(ui, id_text(id), swatch_of(app, ui.ctx(), id));
  if (swatch.clicked) after_drawing(app, [id](GuiApp& later) { paint_with(later, id); });
  kit::context_menu(swatch, [&](kit::Ui& menu) {
    // Moves only the edit controls to this material. The paint material and the active tool stay
    // as they are.
    if (kit::menu_item(menu, "Edit")) app.document_state<ModelMaterials>().edited = id;
    if (kit::menu_item(menu, "Delete material")) run_after_drawing(app, "material_remove", {{"material", id}});
  });
}

void draw_default_swatch(GuiApp& app, kit::Ui& ui) {
  // Also true when the paint material's id no longer leads to a material, for instance after it
  // was deleted.
  const bool current = !material_or_null(app, app.session.paint_material);
  if (material_swatch(ui, "default", {.name = "Default", .fill = FaceSettings{}.front_color, .selected = current})) {
    after_drawing(app, [](GuiApp& later) { paint_with(later, std::nullopt); });
  }
}

// The geometry revision is the key of the cached list, so it has to change whenever a material is
// added or removed.
const std::vector<MaterialId>& material_ids(const GuiApp& app) {
  return app.document_state<ModelMaterials>().ids.get(app.session.geometry_revision, [&] {
    std::vector<MaterialId> ids;
    for (const auto& [id, material] : app.session.model.materials.materials) ids.push_back(id);
    return ids;
  });
}

void draw_swatches(GuiApp& app, kit::Ui& ui) {
  if (app.state<MaterialsPanel>().source == Source::Library) {
    const auto library = material_library();
    swatch_grid(ui, library.size(), [&](kit::Ui& row, std::size_t i) { draw_library_swatch(app, row, library[i]); });
    return;
  }
  const std::vector<MaterialId>& ids = material_ids(app);
  // Cell 0 is the default material, which shifts the others by one: three materials make four
  // cells, and the last one reads ids[2].
  swatch_grid(ui, 1 + ids.size(), [&](kit::Ui& row, std::size_t i) {
    i == 0 ? draw_default_swatch(app, row) : draw_model_swatch(app, row, ids[i - 1]);
  });
}

// The separate edit choice comes first. If its material is gone, the paint material takes its
// place, and without either the edit controls are left out.
std::optional<MaterialId> material_to_edit(const GuiApp& app) {
  for (const auto id : {app.document_state<ModelMaterials>().edited, app.session.paint_material}) {
    if (material_or_null(app, id)) return id;
  }
  return std::nullopt;
}

}  // namespace

void materials_panel(GuiApp& app, kit::Ui& ui) {
  ui.wrapping_row([&](kit::Ui& row) { draw_header(app, row); });
  draw_swatches(app, ui);
  if (const auto id = material_to_edit(app)) {
    kit::separator(ui);
    kit::label(ui, kit::Text("Edit").bold());
    material_edit_block(app, ui, *id);
    kit::collapsing(ui, "Physically based", kit::Initially::Closed,
                    [&](kit::Ui& section) { material_pbr_section(app, section, *id); });
  }
  const Material* current = material_or_null(app, app.session.paint_material);
  kit::note(ui, fmt::format("Current: {} — click a face with the Paint Bucket", current ? current->name : "Default"));
}

}  // namespace qm::ui
