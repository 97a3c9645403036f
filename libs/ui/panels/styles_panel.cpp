/*
 * Draws the panel that picks, edits and saves the style of the open model. `styles_panel` shows
 * the present style's name, a drop-down of styles, a grid of settings and the controls for saving.
 * None of this writes to the model: the rows read the style's fields and hand each edit to
 * `SettingControls` as a "style_set" command, while choosing, updating and creating a style have
 * commands of their own, which wait until drawing is over. The only state kept here is the name
 * typed for a new style.
 */
#include <algorithm>

#include "base/text.h"
#include "model/view/styles.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/buttons.h"
#include "ui/kit/grid_rows.h"
#include "ui/panels/setting_controls.h"

namespace qm::ui {
namespace {

// Held by the app between frames, so that a half-typed name survives redrawing.
struct StylesPanel {
  std::string new_style_name;
};

// The limits of 1 to 12 px serve the size of each edge effect, the extension length among them,
// and the section cut, which copies these options and changes the prefix and the width.
constexpr kit::DragValueOptions kLineWidth{.min = 1, .max = 12, .speed = 0.1, .suffix = " px", .width = 46};

// The model's own styles come first, under a heading that is left out when there are none, and
// then the presets. The mark goes by name alone, so a preset that is also in the model is marked
// in both lists.
void draw_style_list(GuiApp& app, kit::Ui& list) {
  const Rendering& rendering = app.session.model.rendering;
  // Gives back the response so that the presets can hang their description on it; the loop over
  // the model's styles has no use for it.
  const auto entry = [&](const Style& style) {
    const kit::Response response = kit::selectable(list, style.name, style.name == rendering.style.name);
    // The loop below may still be walking `rendering.styles` when a click comes in, so a command
    // that can change the styles has to wait.
    if (response.clicked) run_after_drawing(app, "style_select", {{"name", style.name}});
    return response;
  };
  const auto heading = [&](std::string_view text) {
    list.frame({.margin = kit::Margin::symmetric(kit::kControlPadding, 4)},
               [&](kit::Ui& inset) { kit::note(inset, text); });
  };
  if (!rendering.styles.empty()) {
    heading("In Model");
    for (const Style& style : rendering.styles) entry(style);
    kit::separator(list);
  }
  heading("Quillmere styles");
  for (const Style& style : style_presets()) entry(style).tooltip(style.description);
}

/// A drop-down of an enumeration's words, shown with blanks for their underscores.
template <HasWords Enum>
void word_choice(kit::Ui& ui, const SettingControls& controls, std::string_view name, std::string_view key,
                 Enum current, const kit::ComboOptions& options = {}) {
  // Only the shown text loses its underscores. The command below sends `word` as it stands in the
  // table, so a word `a_b` is shown as "a b" and sent as `a_b`.
  const auto shown = [](std::string_view word) { return replace_all(word, "_", " "); };
  const auto entries = [&](kit::Ui& list) {
    for (const auto& [value, word] : Words<Enum>::table) {
      if (kit::selectable(list, shown(word), value == current)) controls.send(key, word);
    }
  };
  kit::combo(ui, name, shown(word_of(current)), entries, options);
}

void draw_face_rows(kit::Ui& grid, const SettingControls& controls, const FaceSettings& faces) {
  grid.field("Faces", [&](kit::Ui& cell) { word_choice(cell, controls, "Faces", "mode", faces.mode); });
  // The empty label lets the box stand as a second row under "Faces".
  grid.field("", [&](kit::Ui& cell) { controls.checkbox(cell, "X-ray", "xray", faces.xray); });
}

/// A way of drawing edges that has a size.
struct EdgeEffect {
  std::string_view label;
  std::string_view key;
  // Pointers to members rather than values, so one constant table serves whichever `EdgeSettings`
  // is being drawn: `edges.*effect.on` reads the flag from that object.
  bool EdgeSettings::*on;
  std::string_view size_key;
  std::uint32_t EdgeSettings::*size;
};

// The keys say what a control changes and the member pointers what it shows. Both must mean the
// same setting in each entry, or a box would show one setting and change another.
constexpr EdgeEffect kEdgeEffects[]{
    {"Profiles", "profiles", &EdgeSettings::profiles, "profile_width", &EdgeSettings::profile_width},
    {"Depth Cue", "depth_cue", &EdgeSettings::depth_cue, "depth_cue_width", &EdgeSettings::depth_cue_width},
    {"Extension", "extension", &EdgeSettings::extension, "extension_length", &EdgeSettings::extension_length},
};

void draw_edge_rows(kit::Ui& grid, const SettingControls& controls, const EdgeSettings& edges) {
  grid.field("Edges", [&](kit::Ui& cell) { controls.checkbox(cell, "Edges", "edges", edges.edges); });
  stacked_field(grid, "",
                [&](kit::Ui& cell) { controls.checkbox(cell, "Back Edges", "back_edges", edges.back_edges); });
  for (const EdgeEffect& effect : kEdgeEffects) {
    wrapping_field(grid, "", [&](kit::Ui& cell) {
      cell.set_spacing({4, 2});
      controls.checkbox(cell, effect.label, effect.key, edges.*effect.on);
      // The size is stored unsigned and shown as an int; the cast loses nothing for sizes within
      // the 1 to 12 of `kLineWidth`.
      controls.whole_number(cell, effect.label, effect.size_key, static_cast<int>(edges.*effect.size), kLineWidth);
    });
  }
  wrapping_field(grid, "Edge colour", [&](kit::Ui& cell) {
    cell.set_spacing({4, 4});
    // The drop-down is 102 wide at most and shrinks with its cell: with 80 available it takes 80.
    word_choice(cell, controls, "Edge colour", "color_mode", edges.color_mode,
                {.width = std::min(cell.available_width(), 102.0)});
    controls.colour(cell, "Edge colour", "color", edges.color);
  });
}

// `controls` is already narrowed to "background" here, which is why the plain key "color" does not
// clash with the "color" of the edges.
void draw_background_rows(kit::Ui& grid, const SettingControls& controls, const BackgroundSettings& background) {
  grid.field("Background", [&](kit::Ui& cell) { controls.colour(cell, "Background", "color", background.color); });
  wrapping_field(grid, "", [&](kit::Ui& cell) {
    controls.checkbox(cell, "Sky", "sky", background.sky);
    controls.colour(cell, "Sky", "sky_color", background.sky_color);
  });
  wrapping_field(grid, "", [&](kit::Ui& cell) {
    controls.checkbox(cell, "Ground", "ground", background.ground);
    controls.colour(cell, "Ground", "ground_color", background.ground_color);
  });
  // This sets the transparency of the ground alone, in whole steps up to 100; the sky has no such
  // setting here.
  controls.whole_slider_row(grid, "Transparency", "ground_transparency", background.ground_transparency,
                            {.max = 100, .step = 1, .format = kit::whole_percent_text});
}

void draw_modeling_rows(kit::Ui& grid, const SettingControls& controls, const ModelingSettings& modeling) {
  stacked_field(grid, "Modelling", [&](kit::Ui& cell) {
    controls.checkbox(cell, "Hidden Geometry", "hidden_geometry", modeling.hidden_geometry);
    controls.checkbox(cell, "Section Planes", "section_planes", modeling.section_planes);
    controls.checkbox(cell, "Section Cuts", "section_cuts", modeling.section_cuts);
    controls.checkbox(cell, "Section Fill", "section_fill", modeling.section_fill);
  });
  grid.field("", [&](kit::Ui& cell) {
    kit::label(cell, "Fill");
    controls.colour(cell, "Fill", "section_fill_color", modeling.section_fill_color);
  });
  wrapping_field(grid, "", [&](kit::Ui& cell) {
    // A copy, since the shared constant cannot be changed. The cut keeps the limits and the " px"
    // of the other widths, with a wider field to make room for its prefix.
    kit::DragValueOptions width = kLineWidth;
    width.prefix = "cut ";
    width.width = 72;
    controls.whole_number(cell, "Cut", "section_cut_width", static_cast<int>(modeling.section_cut_width), width);
    controls.colour(cell, "Cut", "section_cut_color", modeling.section_cut_color);
  });
}

// Updating sends no parameters, so the command itself has to find the style to save into; creating
// sends the trimmed name.
void draw_saving_controls(GuiApp& app, kit::Ui& ui) {
  if (kit::button(ui, "Update Style").tooltip("Save these settings into the in-model style of this name")) {
    run_after_drawing(app, "style_update", Json::object());
  }
  std::string& name = app.state<StylesPanel>().new_style_name;
  ui.row([&](kit::Ui& row) {
    // The button is laid out first and takes its room at the right; the text field then fills what
    // is left of the row.
    row.right([&](kit::Ui& right) {
      // A name of nothing but blanks trims to an empty one and leaves the button disabled.
      if (!kit::button(right, "Create", {.enabled = !trim(name).empty()})) return;
      run_after_drawing(app, "style_create", {{"name", trim(name)}});
      // The name is cleared after the parameters are built from it; the other way round the
      // command would get an empty name.
      name.clear();
    });
    kit::text_field(row, "New style name", name, {.hint = "New style name", .width = kit::kFill});
  });
}

}  // namespace

void styles_panel(GuiApp& app, kit::Ui& ui) {
  // A reference into the model, read by each row below, so the style must not be replaced before
  // this function returns.
  const Style& style = app.session.model.rendering.style;
  kit::label(ui, kit::Text(style.name).bold());
  if (!style.description.empty()) kit::note(ui, style.description);
  kit::combo(ui, "Style", "Select a style…", [&](kit::Ui& list) { draw_style_list(app, list); });

  // Each `within` narrows the place that a key is looked for. The X-ray box, for one, sends "xray"
  // within "faces" within "style".
  const SettingControls controls = SettingControls(app, "style_set").within("style");
  ui.grid("style_grid", [&](kit::Ui& grid) {
    draw_face_rows(grid, controls.within("faces"), style.faces);
    draw_edge_rows(grid, controls.within("edges"), style.edges);
    draw_background_rows(grid, controls.within("background"), style.background);
    draw_modeling_rows(grid, controls.within("modeling"), style.modeling);
  });
  draw_saving_controls(app, ui);
}

}  // namespace qm::ui
