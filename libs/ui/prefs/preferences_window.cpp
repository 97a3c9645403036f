/*
 * Draws the preferences window and remembers whether it is open and at which section. The pages
 * edit `app.ui_state.prefs` in place; `draw_preferences_window` compares it with a copy taken
 * before drawing and calls `apply_preferences` when something differs. `kSections` ties the name
 * of a section to the function that draws its page, and the stored section is an index into it.
 * That index is changed through `turn_to`, which also cancels a shortcut capture.
 */
#include "ui/prefs/preferences_window.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/path_text.h"
#include "base/text.h"
#include "desktop/window.h"
#include "ui/app/documents.h"
#include "ui/app/picture_state.h"
#include "ui/dialogs/unit_names.h"
#include "ui/kit/kit.h"
#include "ui/kit/paged_body.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/shortcuts/editor.h"

namespace qm::ui {
namespace {

constexpr double kSectionListWidth = 130;
constexpr double kLocationFieldWidth = 300;
constexpr Vec2 kGridSpacing{8, 6};
// Zero is not a size: `texture_size_text` gives it a wording of its own in place of a number of
// pixels.
constexpr std::uint32_t kTextureSizes[]{0, 512, 1024, 2048, 4096, 8192, 16'384};

struct PreferencesWindow {
  bool open = false;
  // Used as an index into `kSections` with no further check, so it must stay below the size of
  // that table.
  std::size_t section = 0;
};

/// A drop-down of `values`, each shown as `text_of` words it. The current value need not be among them.
template <class Value, class Values, class TextOf>
void value_combo(kit::Ui& ui, std::string_view name, Value& current, const Values& values, TextOf text_of) {
  kit::combo(ui, name, text_of(current), [&](kit::Ui& list) {
    for (const Value& value : values) {
      if (kit::selectable(list, text_of(value), value == current)) current = value;
    }
  });
}

// Off is stored as zero minutes, so the number is lost when the box is cleared. Ticking it again
// brings back the default of `Preferences`, not the earlier number.
void autosave_row(kit::Ui& ui, std::uint32_t& stored_minutes) {
  bool on = stored_minutes != 0;
  if (kit::checkbox(ui, tr("prefs.autosave"), on)) stored_minutes = on ? Preferences{}.autosave_minutes : 0;
  // `on` already has the new state of the box, so the field follows it in the same frame.
  ui.enabled_if(on, [&](kit::Ui& field) {
    // Zero lies below the field's range, so it is shown as 1 while autosave is off. It is written
    // back only on a change; otherwise drawing the field would turn autosave on.
    int minutes = static_cast<int>(std::max(stored_minutes, 1u));
    const std::string suffix = fmt::format(" {}", tr("prefs.minutes"));
    const kit::DragValueOptions options{.min = 1, .max = kMaxAutosaveMinutes, .speed = 0.2, .suffix = suffix};
    if (kit::drag_value(field, "prefs_autosave", minutes, options).changed) {
      stored_minutes = static_cast<std::uint32_t>(minutes);
    }
  });
}

void general_section(GuiApp& app, kit::Ui& ui) {
  Preferences& prefs = app.ui_state.prefs;
  ui.wrapping_row([&](kit::Ui& row) { autosave_row(row, prefs.autosave_minutes); });
  kit::note(ui, tr("prefs.autosave_note"));
  kit::checkbox(ui, tr("prefs.backup"), prefs.backup);
  kit::note(ui, tr("prefs.backup_note"));
  kit::checkbox(ui, tr("prefs.check_problems"), prefs.check_problems);
  kit::checkbox(ui, tr("prefs.show_welcome"), prefs.show_welcome);
  ui.space(8);
  ui.wrapping_row([&](kit::Ui& row) {
    kit::label(row, tr("ribbon.toolbar_style"));
    // Both buttons are given the preference itself and the value that each stands for, so picking
    // one writes straight into the preferences.
    kit::radio(row, tr("ribbon.style_ribbon"), prefs.toolbar_style, ToolbarStyle::Ribbon);
    kit::radio(row, tr("ribbon.style_classic"), prefs.toolbar_style, ToolbarStyle::Classic);
  });
  kit::note(ui, tr("ribbon.style_note"));
}

void drawing_section(GuiApp& app, kit::Ui& ui) {
  Preferences& prefs = app.ui_state.prefs;
  kit::label(ui, tr("prefs.draw_style"));
  kit::radio(ui, tr("prefs.draw_auto"), prefs.draw_style, DrawStyle::Auto);
  kit::radio(ui, tr("prefs.draw_click_drag"), prefs.draw_style, DrawStyle::ClickDrag);
  kit::radio(ui, tr("prefs.draw_click_move_click"), prefs.draw_style, DrawStyle::ClickMoveClick);
  ui.space(6);
  kit::checkbox(ui, tr("prefs.continue_lines"), prefs.continue_lines);
  kit::note(ui, tr("prefs.drawing_note"));
}

void navigation_section(GuiApp& app, kit::Ui& ui) {
  // A reference to the preference, so that the buttons below change it in place.
  TwoFingerDrag& drag = app.ui_state.prefs.two_finger_drag;
  kit::label(ui, tr("prefs.two_finger_drag"));
  kit::radio(ui, tr("prefs.two_finger_orbit"), drag, TwoFingerDrag::Orbit);
  kit::radio(ui, tr("prefs.two_finger_pan"), drag, TwoFingerDrag::Pan);
  kit::radio(ui, tr("prefs.two_finger_zoom"), drag, TwoFingerDrag::Zoom);
  ui.space(8);
  kit::note(ui, tr("prefs.gestures_note"));
  kit::note(ui, tr("prefs.gestures_linux_note"));
}

void language_section(GuiApp& app, kit::Ui& ui) {
  std::string& chosen = app.ui_state.prefs.language;
  const std::string system = tr_args("prefs.language_system", {{"lang", language_name(app.system_language)}});
  // Picking this stores the default language of `Preferences` rather than a code from the list,
  // while its label names the language that the system has now.
  kit::radio(ui, system, chosen, Preferences{}.language);
  for (const UiLanguage language : kUiLanguages) {
    // The stored text is exactly what `language_code` gives, which is also the form that the
    // `language` command stores.
    kit::radio(ui, language_name(language), chosen, std::string(language_code(language)));
  }
  kit::note(ui, tr("prefs.language_note"));
}

void units_combo(kit::Ui& ui, std::string& units) {
  // The empty first choice means that no unit is picked here; it gets its own wording below.
  std::vector<std::string> choices{""};
  for (const UnitName& unit : kUnitNames) choices.emplace_back(unit.name);
  value_combo(ui, "prefs_units", units, choices,
              [](const std::string& unit) { return unit.empty() ? std::string(tr("prefs.units_template")) : unit; });
}

void template_combo(GuiApp& app, kit::Ui& ui) {
  std::vector<std::string> paths = list_templates(app);
  // Puts the choice of no template in front of those found. The list is made anew each time this
  // is drawn.
  paths.insert(paths.begin(), "");
  value_combo(ui, "prefs_template", app.ui_state.prefs.default_template, paths, [](const std::string& path) {
    // Only the wording is shortened; the preference keeps the whole entry from `list_templates`.
    return path.empty() ? std::string(tr("prefs.template_empty")) : file_stem_or_model(path);
  });
}

void template_section(GuiApp& app, kit::Ui& ui) {
  const auto rows = [&](kit::Ui& grid) {
    grid.field(tr("prefs.default_units"), [&](kit::Ui& cell) { units_combo(cell, app.ui_state.prefs.default_units); });
    grid.field(tr("prefs.default_template"), [&](kit::Ui& cell) { template_combo(app, cell); });
  };
  ui.grid("prefs_template", rows, kGridSpacing);
}

std::string texture_size_text(std::uint32_t pixels) {
  return pixels == 0 ? std::string(tr("prefs.texture_device")) : fmt::format("{} px", pixels);
}

void graphics_section(GuiApp& app, kit::Ui& ui) {
  Preferences& prefs = app.ui_state.prefs;
  // Whether there is a graphics card, not whether it is in use: the box can be ticked again.
  const bool has_gpu = app.window && app.window->has_gpu();
  // Without a window, or with one that has no graphics card, the box is disabled and a note says
  // why. The stored preference is left as it is.
  ui.enabled_if(has_gpu, [&](kit::Ui& box) { kit::checkbox(box, tr("prefs.use_gpu"), prefs.use_gpu); });
  if (!has_gpu) kit::note(ui, tr("prefs.no_gpu"));
  kit::checkbox(ui, tr("prefs.antialiasing"), prefs.antialiasing);
  ui.grid("prefs_graphics", [&](kit::Ui& grid) {
    grid.field(tr("prefs.max_texture"), [&](kit::Ui& cell) {
      value_combo(cell, "prefs_tex", prefs.max_texture_size, kTextureSizes, texture_size_text);
    });
  });
  kit::note(ui, tr("prefs.restart_note"));
  // Shown only when there is a sample count to tell.
  if (const auto samples = gpu_sample_count(app)) kit::note(ui, tr_args("prefs.gpu_now", {{"msaa", *samples}}));
}

void files_section(GuiApp& app, kit::Ui& ui) {
  Preferences& prefs = app.ui_state.prefs;
  const auto rows = [&](kit::Ui& grid) {
    // The label also serves as the name of the text field, and `text` is the preference itself,
    // edited in place.
    const auto row = [&](std::string_view label, std::string& text, std::string_view hint) {
      grid.field(label, [&](kit::Ui& cell) {
        kit::text_field(cell, label, text, {.hint = hint, .width = kLocationFieldWidth});
      });
    };
    row(tr("prefs.models_folder"), prefs.models_folder, tr("prefs.system_default"));
    // The hint is the "templates" folder inside the data folder, or nothing when there is no data
    // folder. The joined text lasts until `row` returns, so the field has to be drawn within that
    // call.
    row(tr("prefs.templates_folder"), prefs.templates_folder, app.data_folder ? *app.data_folder + "/templates" : "");
    row(tr("prefs.help_url"), prefs.help_url, tr("prefs.help_builtin"));
    row(tr("prefs.update_url"), prefs.update_url, tr("prefs.none_yet"));
  };
  ui.grid("prefs_files", rows, kGridSpacing);
  kit::note(ui, tr("prefs.files_note"));
  ui.space(8);
  kit::checkbox(ui, tr("prefs.check_updates"), prefs.check_updates);
  kit::note(ui, tr("prefs.updates_note"));
  ui.space(8);
  kit::checkbox(ui, tr("prefs.online_maps"), prefs.online_maps);
  kit::note(ui, tr("prefs.online_maps_note"));
  ui.space(8);
  kit::checkbox(ui, tr("prefs.online_ai"), prefs.online_ai);
  kit::note(ui, tr("prefs.online_ai_note"));
}

// One page of the window: a fixed name for looking it up and a function that draws it.
struct Section {
  // Must be in lower case, because `show_preferences_section` lowers what it is given before
  // comparing. It is also part of the key for the title.
  std::string_view name;
  void (*body)(GuiApp&, kit::Ui&);

  // "general" is looked up as "prefs.general"; with no translation for that, the bare name is
  // shown.
  std::string_view title() const { return tr_opt(fmt::format("prefs.{}", name)).value_or(name); }
};

// This is the order in the window's list. The first entry is the one shown until another is
// chosen, as the stored index starts at zero.
constexpr Section kSections[]{
    {"general", general_section},   {"drawing", drawing_section},     {"navigation", navigation_section},
    {"language", language_section}, {"template", template_section},   {"graphics", graphics_section},
    {"files", files_section},       {"shortcuts", shortcuts_section},
};

// `section` must be an index into `kSections`. Cancelling here keeps a capture begun on the
// shortcuts page from going on after that page is left.
void turn_to(GuiApp& app, std::size_t section) {
  app.state<PreferencesWindow>().section = section;
  cancel_shortcut_capture(app);
}

void window_body(GuiApp& app, kit::Ui& ui) {
  // A copy, so that a click in the list cannot change the section halfway through a frame: the
  // marked entry, the heading and the page all belong to the same one.
  const std::size_t shown = app.state<PreferencesWindow>().section;
  const auto list = [&](kit::Ui& pane) {
    for (std::size_t i = 0; i < std::size(kSections); ++i) {
      if (kit::selectable(pane, kSections[i].title(), i == shown)) turn_to(app, i);
    }
  };
  paged_body(ui, kSectionListWidth, list, kSections[shown].name, [&](kit::Ui& page) {
    kit::heading(page, kSections[shown].title());
    page.space(4);
    kSections[shown].body(app, page);
  });
  // The page just drawn is still the old one, so another frame is asked for at once to show the
  // new choice.
  if (app.state<PreferencesWindow>().section != shown) ui.ctx().request_repaint();
}

}  // namespace

void draw_preferences_window(GuiApp& app, kit::Context& context) {
  // A reference, because the window gets it too and can clear it when the user closes it.
  bool& open = app.state<PreferencesWindow>().open;
  if (!open) return;
  // The pages change the preferences directly, so this copy is the only way to tell afterwards
  // that something was edited.
  const Preferences before = app.ui_state.prefs;
  kit::window(context, "hxd_preferences", tr("prefs.title"), open, {.width = 680, .height = 460},
              [&](kit::Ui& ui) { window_body(app, ui); });
  if (app.ui_state.prefs != before) apply_preferences(app);
  // Still open at the top of this function and closed now means that it was closed in this frame,
  // and a capture must not outlive the window.
  if (!open) cancel_shortcut_capture(app);
}

// Leaves the section alone, so the window comes back at the one it last showed.
void open_preferences_window(GuiApp& app) { app.state<PreferencesWindow>().open = true; }

// Turns to a section without opening the window. Case and surrounding blanks do not matter, and an
// unknown name leaves the present section as it was.
void show_preferences_section(GuiApp& app, std::string_view name) {
  const auto section = std::ranges::find(kSections, ascii_lower(trim(name)), &Section::name);
  if (section != std::end(kSections)) turn_to(app, static_cast<std::size_t>(section - kSections));
}

// Gives nothing while the window is closed, even though a section is still remembered; the
// `preferences` action uses this to tell whether it is open.
std::optional<std::string_view> shown_preferences_section(const GuiApp& app) {
  const PreferencesWindow& window = app.state<PreferencesWindow>();
  return window.open ? std::optional(kSections[window.section].name) : std::nullopt;
}

}  // namespace qm::ui
