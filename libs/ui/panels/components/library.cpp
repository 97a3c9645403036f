/*
 * Moves single components between the user's folder of model files and an open model. Saving cuts
 * one definition out into a model of its own, drops what that does not use and writes the bytes.
 * Loading reads and parses a file first, then merges it into the session's model in one
 * transaction and gives back a definition rather than a placed instance. The folder is read again
 * for each listing, and errors of the file and model layers become plain messages before they
 * reach the panel.
 */
#include "ui/panels/components/library.h"

#include <cstdlib>
#include <filesystem>

#include "base/file.h"
#include "base/folder.h"
#include "base/path_text.h"
#include "base/text.h"
#include "desktop/folders.h"
#include "engine/files/documents.h"
#include "engine/guard.h"
#include "engine/history.h"
#include "io/import/insert.h"
#include "io/native/model_file.h"
#include "model/components/instances.h"
#include "ui/app/documents.h"

namespace qm::ui {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxListedFiles = 500;
constexpr std::size_t kMaxNameChars = 80;
constexpr std::string_view kLoadLabel = "Load Component";

/// The panel shows the folder in a text field, so it must be text.
std::optional<fs::path> users_folder() {
  // A home path that is not valid UTF-8 counts as missing, so the environment variable gets its
  // turn. With neither usable there is no default folder.
  if (auto home = desktop::home_folder(); home && is_valid_utf8(home->native())) return home;
  if (const char* profile = std::getenv("USERPROFILE"); profile && is_valid_utf8(profile)) return profile;
  return std::nullopt;
}

// Swaps a layer's own error type for its message, so that QM_TRY can pass it on from functions
// whose error is plain text.
template <class T, class Error>
Result<T> worded(Result<T, Error> result) {
  return map_error(std::move(result), [](const Error& error) { return error.message(); });
}

/// A file of one instance gives that instance's definition; any other is wrapped in a new one called `name`.
EngineResult<DefinitionId> import_definition(Model& model, Model loaded, std::string_view name) {
  const auto refusal = [](const IoError& error) { return failed_error(error.message()); };
  std::vector<std::string> warnings;
  Entities& root = loaded.root;
  // Loose geometry or a second instance means that the top level itself is the shape, so it must
  // be wrapped whole. An empty file passes this test with zero instances and is refused below,
  // where it turns out to have added none.
  if (!root.edges.empty() || !root.faces.empty() || root.instances.size() > 1) {
    return map_error(import_as_component(model, loaded, name, DefinitionKind::Component, {}, warnings), refusal);
  }

  root.vertices = {};
  // The snapshot has to be taken before the import, because the new instance is found only by
  // comparing the two states.
  const auto before = model.root.instances;
  QM_TRY(map_error(import_into_model(model, loaded, Owner::root(), std::nullopt, warnings), refusal));
  const std::vector<InstanceId> added = model.root.instances.changed_ids(before);
  if (added.size() != 1) return failed("the file holds no component");
  // The instance served only to bring its definition in. Removing it leaves the definition in the
  // model without a place in the garden.
  return model.root.instances.remove(added.front()).value().definition;
}

EngineResult<DefinitionId> insert_component_file(Model& model, const Model& loaded, std::string_view name) {
  const DefinitionId definition = QM_TRY(import_definition(model, loaded, name));
  QM_TRY(set_is_group(model, definition, false));
  QM_TRY(definition_guid(model, definition));
  return definition;
}

}  // namespace

std::optional<std::string> library_default_folder() {
  const std::optional<fs::path> home = users_folder();
  if (!home) return std::nullopt;
  const fs::path current = *home / "Quillmere" / "Components";
  const fs::path former = *home / "Hexdune" / "Components";
  std::error_code ignored;
  // The second folder is chosen only while the first does not exist; once the first exists, even
  // empty, it wins. A lookup that fails counts as a folder that is not there. With neither present
  // the first is given, and saving creates it.
  return !fs::exists(current, ignored) && fs::is_directory(former, ignored) ? former : current;
}

std::vector<std::string> list_library_files(const std::string& folder) {
  std::vector<std::string> files = list_folder(folder);
  std::erase_if(files, [](const std::string& path) { return !is_model_path(path); });
  // The cut comes after the filter, so other kinds of file do not use up places: 620 model files
  // among 1000 entries give 500 paths.
  if (files.size() > kMaxListedFiles) files.resize(kMaxListedFiles);
  return files;
}

// Cuts the name first, then replaces each character that is not a letter, digit, space or hyphen
// by one underscore, so "Oak/Bench: 2" becomes "Oak_Bench_ 2". Trimming comes last, and a name of
// nothing but spaces falls back to "Component".
std::string library_file_name(std::string_view component_name) {
  std::string safe;
  for (const char32_t c : decode_utf8(first_chars(component_name, kMaxNameChars))) {
    append_char(safe, is_alphanumeric(c) || c == ' ' || c == '-' ? c : '_');
  }
  return fmt::format("{}.{}", trim(safe).empty() ? "Component" : trim(safe), kNativeExtension);
}

// Copies the whole model and resets only the top level and the annotations, so nested definitions,
// materials and tags still resolve by the same ids. Definitions that the component does not use
// are still in the result; saving purges them itself.
ModelResult<Model> component_model(const Model& model, DefinitionId definition) {
  Model alone = model;
  alone.root = {};
  // The new instance must not get the id, and so the attributes, of something that was there.
  alone.root.next_id = model.root.next_id;
  // Labels and dimensions are about the garden that it was taken from.
  alone.annotations = {};
  QM_TRY(add_instance(alone, Owner::root(), definition, {}));
  return alone;
}

Result<std::string> save_component_to_library(const Model& model, DefinitionId id, const std::string& folder) {
  if (folder.empty()) return fail("set a library folder first");
  const ComponentDefinition* definition = find_definition(model, id);
  if (!definition) return fail("the component is gone");
  Model alone = QM_TRY(worded(component_model(model, id)));
  // Must follow the building of the copy: its one instance is what keeps the wanted definition in
  // use.
  purge_unused_definitions(alone);

  std::error_code error;
  // An existing folder is no error here, so the error code decides and not the returned bool.
  fs::create_directories(folder, error);
  if (error) return fail(os_error_text(error.value()));
  const std::string path = fs::path(folder) / library_file_name(definition->name);
  // The bytes are complete before the file is touched, so a model that cannot be encoded leaves an
  // earlier file of that name as it was.
  const Bytes bytes = QM_TRY(worded(save_model_file(alone)));
  QM_TRY(worded(write_file_atomic(path, bytes)));
  return path;
}

Result<DefinitionId> load_library_component(Session& session, const std::string& path) {
  const Bytes bytes = QM_TRY(worded(read_file_limited(path, kMaxModelFileBytes)));
  const Model loaded = QM_TRY(worded(load_model_file(bytes))).model;
  const std::string name = lossy_utf8(file_stem_or_model(path));
  // Failure can come from two layers. The guard's own error returns through QM_TRY, while the
  // transaction's result is carried out in this variable and worded at the end.
  EngineResult<DefinitionId> definition;
  QM_TRY(worded(guarded(session, kLoadLabel, [&] {
    definition = transact(session, kLoadLabel, [&] { return insert_component_file(model_mut(session), loaded, name); });
  })));
  return worded(std::move(definition));
}

}  // namespace qm::ui
