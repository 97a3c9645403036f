// Templates: native files that new documents start as a copy of.

#include <filesystem>

#include "base/path_text.h"
#include "base/text.h"
#include "engine/command.h"
#include "engine/files/documents.h"
#include "engine/files/paths.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {
namespace {

constexpr std::string_view kTemplateEnding = ".qmo";
constexpr std::size_t kMaxTemplateNameChars = 120;

// Keeps the name to one path component: no separators, no drive colon and no leading dot, which
// also rules out `..`. The length limit counts characters, not bytes.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && char_count(name) <= kMaxTemplateNameChars && !name.starts_with('.') &&
         name.find_first_of("/:\\") == std::string_view::npos && !has_controls(name);
}

EngineResult<std::string> resolve_template_path(const Session& session, const Args& args) {
  // `path` wins over `name` and is returned without the name rules or the ending being applied.
  if (args.has("path")) return required_path(args);

  const auto given = QM_TRY(args.optional_text("name"));
  if (!given) return args.invalid("give `name` (a template in the templates folder) or `path`");
  // `name` is a view into `given`, which therefore has to stay alive until the path is built.
  std::string_view name = trim(*given);
  // Lets `Office` and `Office.qmo` mean the same file. The ending goes before the name is checked,
  // so a bare `.qmo` becomes empty and is refused. The comparison is case-sensitive and removes
  // one ending at most.
  if (name.ends_with(kTemplateEnding)) name.remove_suffix(kTemplateEnding.size());
  if (!is_plain_file_name(name)) return args.invalid("`name` must be a plain file name (no folders)");
  if (!session.templates_folder) return args.invalid("there is no templates folder here: give `path`");
  // The ending is appended as text instead of being set as the extension, so `Plan 1.2` becomes
  // `Plan 1.2.qmo` and keeps its `.2`.
  return (std::filesystem::path(*session.templates_folder) / name).string().append(kTemplateEnding);
}

CommandResult new_from_template(Session& session, const Args& args) {
  const std::string path = QM_TRY(resolve_template_path(session, args));
  const std::string extension = lower_extension(path);
  if (extension != kNativeExtension && extension != "hdn") return args.invalid("templates are .qmo models");
  // The template is loaded in full before the document is replaced, so one that fails to load
  // leaves the open document as it was. Only the loaded model is handed on, not the template's
  // path, and the title in the reply is read after the replacement.
  replace_document(session, QM_TRY(load_document(session, args.command(), path)).model);
  return Json{{"template", path}, {"title", session.document_name}};
}

CommandResult save_as_template(Session& session, const Args& args) {
  const std::string path = QM_TRY(resolve_template_path(session, args));
  return Json(QM_TRY(write_model_file(session, args.command(), path)));
}

}  // namespace

CommandList template_commands() {
  return {
      {.id = "new_from_template",
       .label = "New from Template",
       .menu = {"File", "New from Template"},
       .doc = R"({"path": "Templates/Office.qmo"} | {"name": "Office"} (in the templates folder) — a new untitled )"
              "model starting as a copy of the template",
       .run = new_from_template},
      {.id = "save_as_template",
       .label = "Save As Template",
       .menu = {"File", "Save As Template"},
       .doc = R"({"name": "Office"} (written to the templates folder) | {"path": "Office.qmo"} → {"path", "bytes"})",
       .run = save_as_template,
       .writes_files = true},
  };
}

}  // namespace qm
