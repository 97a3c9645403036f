/*
 * Runs the Extension Manager window and the work behind it: attaching the extension host at the
 * start, and installing, switching, reloading and uninstalling extensions. Each frame takes a
 * fresh listing from the host, draws the list, the details and the log from it, and gathers what
 * was clicked in a ManagerChoice. That choice is carried out only after drawing, so the listing
 * and the host do not change under the window. The selection, the typed path and the open flag
 * live in ExtensionUiState between frames.
 */
#include <filesystem>
#include <ranges>

#include <fmt/format.h>

#include "base/file.h"
#include "base/log.h"
#include "base/text.h"
#include "engine/execute.h"
#include "engine/params.h"
#include "engine/session.h"
#include "ext/host.h"
#include "json/json.h"
#include "ui/app/after_drawing.h"
#include "ui/app/file_dialogs.h"
#include "ui/kit/kit.h"
#include "ui/panels/extensions/extension_windows.h"

namespace qm::ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere_ui::extensions";
constexpr Rgba8 kUninstallColour{200, 60, 50};
/// Up and to the left of the Script Console, so that both can be seen when both are open.
constexpr kit::Anchor kManagerAnchor{0.25, 0.25};

// A missing field gives empty text, so a record with gaps can still be shown.
std::string text_of_field(const Json& record, std::string_view key) { return param_text(record, key).value_or(""); }

/// The text items of an array field; anything else counts as none.
std::vector<std::string> texts_of_field(const Json& record, std::string_view key) {
  std::vector<std::string> texts;
  const Json* found = find_param(record, key);
  if (!found || !found->is_array()) return texts;
  for (const Json& item : *found) {
    // From ["a", 3, "b"] this keeps "a" and "b".
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

// Null when the session has no host.
Json listed_extensions(GuiApp& app) {
  const ext::ExtensionHost* host = ext::extension_host(app.session);
  return host ? host->list_extensions() : Json();
}

/// The labels are English in every language, and the permissions are shown by their names.
void extension_details_rows(kit::Ui& grid, Rgba8 label_colour, const Json& record) {
  const std::vector<std::string> permissions = texts_of_field(record, "permissions");
  const std::vector<std::string> commands = texts_of_field(record, "commands");
  // The labels only view literals, but the values own their text, as they come from temporaries.
  const std::pair<std::string_view, std::string> rows[]{
      {"Id", text_of_field(record, "id")},
      {"Version", text_of_field(record, "version")},
      {"Author", text_of_field(record, "author")},
      {"Licence", text_of_field(record, "license")},
      {"Needs Quillmere", text_of_field(record, "min_app_version")},
      {"Permissions",
       permissions.empty() ? std::string("none (read the model, draw overlays)") : join(permissions, ", ")},
      {"Commands", commands.empty() ? std::string("—") : join(commands, ", ")},
  };
  for (const auto& [label, value] : rows) {
    kit::label(grid, kit::Text(label).in(label_colour));
    kit::label(grid, value);
    // Two cells and then the end of the row; without it the next label would carry on in the same
    // row.
    grid.end_row();
  }
}

/// What one frame of the manager asks for.
struct ManagerChoice {
  // A path as picked or as typed; it is trimmed when the installation runs.
  std::optional<std::string> install;
  std::optional<std::pair<std::string, std::string>> action;  ///< A command and an extension's id.
};

// Without an extensions folder there is nowhere to install to, so both buttons and the field are
// disabled.
void install_row(GuiApp& app, kit::Ui& ui, bool has_folder, ManagerChoice& choice) {
  ExtensionUiState& state = extension_ui(app);
  ui.row([&](kit::Ui& row) {
    if (kit::button(row, "Install…", {.enabled = has_folder})
            .tooltip("Pick a .zip file, or the extension.toml of an extension folder")
            .clicked) {
      // A cancelled dialog leaves the choice as it was.
      if (auto chosen = choose_file_to_load(app, FileDialogKind::ExtensionPackage)) choice.install = std::move(chosen);
    }
    row.enabled_if(has_folder, [&](kit::Ui& field) {
      kit::text_field(field, "install_path", state.install_path,
                      {.hint = "or a path to a .zip or a folder", .width = 260});
    });
    // Spaces alone do not count as a path.
    const bool typed = has_folder && !trim(state.install_path).empty();
    if (kit::button(row, "Install", {.enabled = typed}).clicked) choice.install = state.install_path;
  });
}

void extension_list(GuiApp& app, kit::Ui& ui, const Json& extensions, const Json& broken, ManagerChoice& choice) {
  ExtensionUiState& state = extension_ui(app);
  kit::scroll_area(ui, "hxd_ext_list", {.max_height = 200}, [&](kit::Ui& list) {
    for (const Json& entry : extensions) {
      const std::string id = text_of_field(entry, "id");
      // The checkboxes have no label, so the extension's id is what tells one row's controls from
      // the next.
      list.scope(id, [&](kit::Ui& scoped) {
        scoped.row([&](kit::Ui& row) {
          // A copy for the checkbox to change. After a click it holds the new state, so ticking a
          // disabled extension gives true and asks for "extensions.enable".
          bool enabled = param_flag(entry, "enabled").value_or(false);
          const kit::Response box = kit::checkbox(row, "", enabled);
          box.tooltip(enabled ? "Disable" : "Enable");
          if (box.changed) choice.action = {enabled ? "extensions.enable" : "extensions.disable", id};
          const std::string shown =
              fmt::format("{}  {}", text_of_field(entry, "name"), text_of_field(entry, "version"));
          kit::Text text(shown);
          // An extension can be listed and still have an error; it is then marked here, and the
          // message stands in its details.
          if (param_text(entry, "error")) text = text.error();
          if (kit::selectable(row, text, state.selected_extension == id).clicked) state.selected_extension = id;
        });
      });
    }
    // These have no row to select, so the folder and the reason are all that is shown of them.
    for (const Json& entry : broken) {
      kit::label(list, kit::Text(fmt::format("{} — not loaded: {}", text_of_field(entry, "folder"),
                                             text_of_field(entry, "error")))
                           .error());
    }
  });
}

void extension_details(kit::Ui& ui, const Json& entry, ManagerChoice& choice) {
  const std::string id = text_of_field(entry, "id");
  kit::separator(ui);
  kit::label(ui, kit::Text(text_of_field(entry, "name")).bold());
  if (const std::string description = text_of_field(entry, "description"); !description.empty())
    kit::label(ui, description);
  ui.grid("hxd_ext_details", [&](kit::Ui& grid) { extension_details_rows(grid, ui.palette().text_weak, entry); },
          {12, 2});
  if (const auto error = param_text(entry, "error")) kit::label(ui, kit::Text(*error).error());
  ui.row([&](kit::Ui& row) {
    if (kit::button(row, "Reload").tooltip("Read the script again (after editing it)").clicked)
      choice.action = {"extensions.reload", id};
    // The button is drawn only for an extension that has a folder to delete.
    if (param_text(entry, "dir") &&
        kit::button(row, kit::Text("Uninstall").in(kUninstallColour)).tooltip("Delete the extension's folder").clicked)
      choice.action = {"extensions.uninstall", id};
  });
}

void extension_log(GuiApp& app, kit::Ui& ui) {
  const ext::ExtensionHost* host = ext::extension_host(app.session);
  // With an extension selected, only its own lines are shown; with none, the lines of all sources.
  const std::optional<std::string>& selected = extension_ui(app).selected_extension;
  kit::separator(ui);
  kit::label(ui, kit::Text("Log").bold());
  kit::scroll_area(ui, "hxd_ext_log", {.max_height = 140, .stick_to_end = true}, [&](kit::Ui& log) {
    // Without a host the heading and an empty area remain.
    if (!host) return;
    for (const ext::ExtensionLogEntry& entry : host->log()) {
      if (selected && entry.source != *selected) continue;
      const std::string line = fmt::format("[{}] {}", entry.source, entry.text);
      const kit::Text text = kit::Text(line).small();
      kit::label(log, entry.error ? text.error() : text);
    }
  });
}

void manager_body(GuiApp& app, kit::Ui& ui, const Json& listed, ManagerChoice& choice) {
  const auto folder = param_text(listed, "dir");
  kit::label(ui, kit::Text(folder ? fmt::format("Extensions folder: {}", *folder)
                                  : std::string("No extensions folder here (the Script Console still works)."))
                     .small()
                     .weak());
  install_row(app, ui, folder.has_value(), choice);
  kit::separator(ui);

  const Json* extensions = find_param(listed, "extensions");
  const Json* broken = find_param(listed, "broken");
  // `shown` may refer to this empty array, so it must live until the end of the function.
  const Json none = Json::array();
  const Json& shown = extensions && extensions->is_array() ? *extensions : none;
  if (shown.empty()) kit::label(ui, "No extensions installed.");
  extension_list(app, ui, shown, broken && broken->is_array() ? *broken : none, choice);

  const std::optional<std::string>& selected = extension_ui(app).selected_extension;
  // The details are looked up by id in each frame, as the entries last for one frame only. A
  // selected id that is no longer listed simply shows no details.
  const auto details = std::ranges::find_if(
      shown, [&](const Json& entry) { return selected && text_of_field(entry, "id") == *selected; });
  if (details != shown.end()) extension_details(ui, *details, choice);
  extension_log(app, ui);
}

// Runs one command on one extension and reports a failure in the status. Only uninstalling has a
// message of its own on success.
void carry_out(GuiApp& app, const std::pair<std::string, std::string>& action) {
  const auto& [command, id] = action;
  auto result = execute_command(app.session, command, {{"id", id}});
  // Done before the result is looked at, so the view is refreshed after a failure too.
  refresh_model_view(app);
  if (!result) {
    set_status(app, result.error().message());
  } else if (command == "extensions.uninstall") {
    // The selected extension has just gone. `id` belongs to the action and not to this state, so
    // it can still be used in the message.
    extension_ui(app).selected_extension.reset();
    set_status_quiet(app, fmt::format("Uninstalled {}", id));
  }
}

}  // namespace

ExtensionUiState& extension_ui(const GuiApp& app) { return app.state<ExtensionUiState>(); }

void attach_extensions_at_start(GuiApp& app, const std::string& folder) {
  std::error_code error;
  // `create_directories` also returns false when the folder is already there, so the error code is
  // what is tested. A failure is only logged, and the host is attached all the same.
  if (std::filesystem::create_directories(folder, error); error)
    log_warn(kLogTarget, "extensions folder {}: {}", folder, os_error_text(error.value()));
  const ext::ExtensionHost& host = ext::attach_extension_host(app.session, folder, ext::ScriptLimits{});
  // A script's output and "loaded" are news; only what the host marks as an error is a warning.
  for (const ext::ExtensionLogEntry& entry : host.log()) {
    if (entry.error) {
      log_warn(kLogTarget, "extension {}: {}", entry.source, entry.text);
    } else {
      log_info(kLogTarget, "extension {}: {}", entry.source, entry.text);
    }
  }
  // Scripts have run by now and may have changed the model.
  refresh_model_view(app);
}

void install_extension_from_ui(GuiApp& app, std::string_view path) {
  std::filesystem::path chosen(std::string(trim(path)));
  // Picking the manifest means its whole folder: "tools/extension.toml" becomes "tools". A .zip
  // file or a folder is passed on as it is.
  if (chosen.filename() == "extension.toml") chosen = chosen.parent_path();
  const auto outcome = ext::install_extension_via_host(app.session, chosen.string());
  refresh_model_view(app);
  // Three outcomes are told apart: no outcome at all, a failure with its reason, and the manifest
  // of what was installed. The pointers are null for whatever does not apply.
  const auto* failed = outcome ? std::get_if<ext::InstallFailed>(&*outcome) : nullptr;
  const auto* installed = outcome ? std::get_if<ext::ExtensionManifest>(&*outcome) : nullptr;
  if (installed) {
    set_status_quiet(app, fmt::format("Installed {} {}", installed->name, installed->version));
    // Selecting it makes the manager show its details and its log next.
    extension_ui(app).selected_extension = installed->id;
  } else {
    const std::string reason = failed ? failed->error : std::string("extensions are not available");
    set_status(app, "Install extension: " + reason);
  }
}

void draw_extension_manager(GuiApp& app, kit::Context& context) {
  ExtensionUiState& state = extension_ui(app);
  if (!state.show_extension_manager) return;
  const Json listed = listed_extensions(app);
  ManagerChoice choice;
  // The window is given the open flag itself, so that closing it there lasts into the next frame.
  kit::window(context, "hxd_extension_manager", "Extension Manager", state.show_extension_manager,
              {.width = 620, .height = 440, .anchor = kManagerAnchor},
              [&](kit::Ui& ui) { manager_body(app, ui, listed, choice); });
  if (!choice.install && !choice.action) return;
  // The choice is captured by copy, since the local one is gone by the time this runs. An
  // installation comes before an action.
  after_drawing(app, [choice](GuiApp& later) {
    if (choice.install) install_extension_from_ui(later, *choice.install);
    if (choice.action) carry_out(later, *choice.action);
  });
}

}  // namespace qm::ui
