// The File menu. A caller gives paths as parameters; the user is asked for them, and about unsaved changes.

#include <limits>

#include "engine/files/exports.h"
#include "engine/references.h"
#include "ui/app/documents.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/shell/exchange.h"

namespace qm::ui {
namespace {

// A missing value and one that cannot be read as a count both come back empty, so callers fall
// back in the same way for either.
std::optional<std::uint64_t> param_count(const Json& params, std::string_view key) {
  const Json* value = find_param(params, key);
  return value ? parse_count_value(*value) : std::nullopt;
}

// Both sides are needed: a width of 800 without a height gives the size of the view. So does a
// side above 4294967295, which would not fit `ImageSize`. Smaller numbers are clamped instead, so
// 10000 by 600 becomes 8192 by 600.
ImageSize export_size(const GuiApp& app, const Json& params) {
  const auto width = param_count(params, "width"), height = param_count(params, "height");
  if (!width || !height || std::max(*width, *height) > std::numeric_limits<std::uint32_t>::max()) {
    return view_image_size(app);
  }
  return image_size(static_cast<double>(*width), static_cast<double>(*height));
}

// Acts at once, while the menu's choice of the same command goes through `request_action`. The
// empty object is the answer of a command that has nothing to tell.
Outcome run_new(GuiApp& app, const Json&) {
  start_new_model(app);
  return Json::object();
}

Outcome run_new_garden(GuiApp& app, const Json& params) { return start_new_garden(app, params); }

Outcome run_open(GuiApp& app, const Json& params) { return open_file(app, QM_TRY(required_path(params, "open"))); }

// A given path wins even if the document already has a file. Without one the document is saved
// back to its own file, and a document that has none fails in `required_path`.
Outcome run_save(GuiApp& app, const Json& params) {
  if (app.session.document_path && !param_text(params, "path"))
    return save_document_as(app, *app.session.document_path);
  return save_document_as(app, QM_TRY(required_path(params, "save")));
}

Outcome run_save_as(GuiApp& app, const Json& params) {
  return save_document_as(app, QM_TRY(required_path(params, "save_as")));
}

Outcome run_save_copy(GuiApp& app, const Json& params) {
  return save_document_copy(app, QM_TRY(required_path(params, "save_copy_as")));
}

Outcome run_save_template(GuiApp& app, const Json& params) {
  return run_engine_command(app, "save_as_template", params);
}

Outcome run_revert(GuiApp& app, const Json&) { return revert_to_saved(app); }

// Placed at the origin, so that a caller's import does not leave a tool waiting for a click, as
// `choose_import` does for the user.
Outcome run_import_file(GuiApp& app, const Json& params) {
  return import_path(app, QM_TRY(required_path(params, "import")), ImportPlacement::AtOrigin);
}

// Shared by three commands, and `id` serves only the check for a path. The format follows the
// extension, so "export_image" with a path ending in ".dae" writes a model.
Outcome run_export(GuiApp& app, std::string_view id, const Json& params) {
  const std::string path = QM_TRY(required_path(params, id));
  // The options are read for a picture too, where they have no effect, so one that cannot be read
  // stops the export before anything is written.
  return export_document(app, path, export_size(app, params), QM_TRY(read_export_options(params)));
}

// "id" may be left out; the empty optional then leaves the choice of plane to
// `export_section_svg`.
Outcome run_export_section(GuiApp& app, const Json& params) {
  return export_section_svg(app, QM_TRY(required_path(params, "export_section_slice")), param_text(params, "id"));
}

Outcome run_export_animation(GuiApp& app, const Json& params) {
  // Default options, kept only as the source of the fallback values below.
  const AnimationOptions usual;
  const ImageSize size = export_size(app, params);
  // Each of rate, frame limit and loop falls back by itself to its default. The size does not: it
  // comes from `export_size`, and so from the view when either side is missing.
  return export_animation_in_window(app, QM_TRY(required_path(params, "export_animation")),
                                    {.fps = param_number(params, "fps").value_or(usual.fps),
                                     .max_frames = param_count(params, "max_frames").value_or(usual.max_frames),
                                     .loop = param_flag(params, "loop").value_or(usual.loop),
                                     .width = size.width,
                                     .height = size.height});
}

Outcome run_exit(GuiApp& app, const Json&) {
  // Sets the flag directly, whereas the menu's Exit goes through `request_close`.
  app.quit_requested = true;
  return Json::object();
}

// Without a chosen path nothing happens, and the document stays as it was.
void choose_save_as(GuiApp& app) {
  if (const auto path = choose_model_file_to_save(app)) save_document_as(app, *path);
}

/// Asks where to write, suggesting the document's name with `ending`, and runs the command on that path.
void write_to_chosen_file(GuiApp& app, std::string_view command, FileDialogKind kind, std::string_view ending) {
  // The chosen path goes through the same command that a caller would use, with "path" as its only
  // parameter. A picture exported from the menu therefore gets the size of the view, and an
  // animation its default rate and length.
  if (const auto path = choose_file_to_save(app, kind, suggested_file_name(app, ending))) {
    run_ui_command(app, command, {{"path", *path}});
  }
}

void choose_template_name(GuiApp& app) { app.modal = TemplateNameDialog{suggested_file_name(app, "")}; }

void choose_revert(GuiApp& app) {
  // The question is asked only when there are changes to lose; otherwise the saved file is read
  // back at once.
  if (app.session.modified) {
    app.modal = RevertDialog{app.session.document_name, app.session.document_generation};
  } else {
    revert_to_saved(app);
  }
}

void choose_import(GuiApp& app) {
  if (const auto path = choose_file_to_open(app, FileDialogKind::Import)) {
    import_path(app, *path, ImportPlacement::ByPointer);
  }
}

// As in the checks below, an empty result means that the command is available, and a text says why
// it is not.
Refusal needs_file(const GuiApp& app) { return app.session.document_path ? std::nullopt : Refusal(kNotSavedYet); }

Refusal needs_templates_folder(const GuiApp& app) {
  return app.session.templates_folder ? std::nullopt : Refusal("there is no templates folder here");
}

Refusal needs_section_plane(const GuiApp& app) {
  return app.session.model.sections.planes.empty() ? Refusal(kNoSectionPlane) : std::nullopt;
}

// Uses the same test as `write_animation`, so the menu and the export agree on when there is
// something to write.
Refusal needs_animation(const GuiApp& app) {
  return has_animated_scenes(app.session.model) ? std::nullopt : Refusal("there are no scenes in the animation");
}

}  // namespace

UiActions file_actions() {
  using enum FileDialogKind;
  // Each row holds the command's id, what runs it with parameters, what the user's choice of it
  // does, and the check that may refuse it. A part left out stays empty: "export" has no choice of
  // its own, and "import_model" names its fields because it has a choice but nothing to run.
  // `handle_key` in the keyboard code looks at whether a choice is present to decide if a shortcut
  // belongs to the window or to the engine, so adding or removing one also changes where its keys
  // go.
  return {
      {"new", run_new, [](GuiApp& app) { request_action(app, {PendingAction::Kind::New}); }},
      {"new_garden", run_new_garden, [](GuiApp& app) { request_action(app, {PendingAction::Kind::NewGarden}); }},
      {"open", run_open, [](GuiApp& app) { request_action(app, {PendingAction::Kind::Open}); }},
      {"save", run_save, [](GuiApp& app) { save_document(app); }},
      {"save_as", run_save_as, choose_save_as},
      {"save_copy_as", run_save_copy,
       [](GuiApp& app) { write_to_chosen_file(app, "save_copy_as", SaveModel, " copy.qmo"); }},
      {"save_as_template", run_save_template, choose_template_name, needs_templates_folder},
      {"revert", run_revert, choose_revert, needs_file},
      {"import", run_import_file, choose_import},
      {.id = "import_model", .chosen = choose_import},
      {"export", [](GuiApp& app, const Json& params) { return run_export(app, "export", params); }},
      {"export_model", [](GuiApp& app, const Json& params) { return run_export(app, "export_model", params); },
       [](GuiApp& app) { write_to_chosen_file(app, "export_model", ExportModel, ".dae"); }},
      {"export_image", [](GuiApp& app, const Json& params) { return run_export(app, "export_image", params); },
       [](GuiApp& app) { write_to_chosen_file(app, "export_image", ExportImage, ".png"); }},
      {"export_section_slice", run_export_section,
       [](GuiApp& app) { write_to_chosen_file(app, "export_section_slice", ExportSection, "-section.svg"); },
       needs_section_plane},
      {"export_animation", run_export_animation,
       [](GuiApp& app) { write_to_chosen_file(app, "export_animation", ExportAnimation, ".png"); }, needs_animation},
      {"exit", run_exit, request_close},
  };
}

}  // namespace qm::ui
