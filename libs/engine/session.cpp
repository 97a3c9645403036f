/*
 * Gives a session its starting document, swaps in another, and keeps the revision counters that
 * tell cached readings when to read again. A model comes in through `with_usable_view`, at
 * construction and at replacement alike. Writers take it from `model_mut`, which moves the
 * revisions first; `placement_tally` then compares `geometry_revision` with the one it last read
 * at. The rest puts bounds on what comes from outside: recent files, key bindings and the size of
 * a file read.
 */
#include "engine/session.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "base/file.h"
#include "engine/files/paths.h"
#include "engine/guard.h"
#include "engine/registry.h"
#include "engine/tool_input.h"
#include "engine/tools/select.h"
#include "model/view/sanitize.h"

namespace qm {
namespace {

constexpr std::size_t kMaxRecentFiles = 10;
constexpr std::size_t kMaxKeyBindings = 4096;
constexpr std::size_t kMaxChordBytes = 64;
constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;

Model with_usable_view(Model model) {
  if (!camera_is_valid(model.camera)) model.camera = {};
  sanitize_view_settings(model);
  return model;
}

/// Drops all that names something in the document.
void forget_document(Session& session) {
  session.document_name = "Untitled";
  session.document_path.reset();
  session.modified = false;
  session.edit_path.clear();
  session.selection = {};
  session.selected_annotations.clear();
  session.selected_section.reset();
  session.undo.clear();
  session.redo.clear();
  session.camera_history = {};
  session.inference_index.reset();
  session.paint_material.reset();
  session.tag_tool_tag.reset();
  session.place_definition.reset();
  session.last_pushpull.reset();
  session.last_offset.reset();
  session.hidden_last.reset();
  session.without_orphans = {};
  // It keeps the last model that passed, which a new document shares nothing with.
  session.validator = {};
  session.placements = {};
  // None equals no revision, so the next `placement_tally` fills the emptied tally whatever the
  // counter says.
  session.placements_revision.reset();
  session.scene_transition.reset();
  session.match_photo_edit.reset();
}

}  // namespace

Session::Session(Model document) : model(with_usable_view(std::move(document))), tool(make_select_tool()) {
  install_fault_logger();
}

// Defined here because the header only declares `Tool`, and destroying a `unique_ptr` to it needs
// the whole type.
Session::~Session() = default;

void bump_revisions(Session& session) {
  ++session.revision;
  ++session.geometry_revision;
}

// The revisions move once per call, before the write. A reference that is kept and written through
// later moves nothing, so `placement_tally` could go on giving the counts from before that write.
Model& model_mut(Session& session) {
  bump_revisions(session);
  return session.model;
}

const PlacementTally& placement_tally(const Session& session) {
  if (session.placements_revision != session.geometry_revision) {
    session.placements.update(session.model);
    session.placements_revision = session.geometry_revision;
  }
  return session.placements;
}

void replace_document(Session& session, Model document) {
  // The tool goes first: cancelling may take back a step, which must be one of the old document.
  cancel_tool(session);
  model_mut(session) = with_usable_view(std::move(document));
  forget_document(session);
  ++session.document_generation;
  ++session.model_revision;
  notify_host(session);
}

void set_recent_files(Session& session, std::span<const std::string> paths) {
  std::vector<std::string> kept;
  for (const std::string& path : paths) {
    if (kept.size() == kMaxRecentFiles) break;
    if (is_usable_path(path) && std::ranges::find(kept, path) == kept.end()) kept.push_back(path);
  }
  session.recent_files = std::move(kept);
}

// The new path goes in front, so an older mention of it is the repeat that gets dropped: pushing c
// onto a, b, c gives c, a, b.
void push_recent_file(Session& session, const std::string& path) {
  std::vector<std::string> paths = session.recent_files;
  paths.insert(paths.begin(), path);
  set_recent_files(session, paths);
}

void set_key_bindings(Session& session, std::optional<std::vector<KeyBinding>> bindings) {
  if (bindings) {
    // The cut comes before the filter, so a binding past the first 4096 is lost even when earlier
    // ones are dropped. A list that ends up empty is still a list, and does not become none.
    bindings->resize(std::min(bindings->size(), kMaxKeyBindings));
    std::erase_if(*bindings, [](const KeyBinding& binding) {
      return binding.chord.size() > kMaxChordBytes || !find_command(binding.command);
    });
  }
  session.key_bindings = std::move(bindings);
}

Result<Bytes, FileReadError> read_file_default(const std::string& path, std::uint64_t limit) {
  if (!is_usable_path(path)) return fail(FileReadError{"invalid path"});
  limit = std::min(limit, kMaxFileReadBytes);
  return map_error(read_file_limited(path, limit), [limit](const FileError& error) {
    if (!error.exceeded_limit) return FileReadError{error.message()};
    // The limit named is the lowered one. 1 GiB reads as "1024 MiB", while 1500000 is no whole
    // number of MiB and is given in bytes.
    const std::string size =
        limit % kMebibyte == 0 ? fmt::format("{} MiB", limit / kMebibyte) : fmt::format("{} bytes", limit);
    return FileReadError{fmt::format("{}: larger than {}", error.path, size), true};
  });
}

std::optional<std::string> locate_file_default(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

EngineResult<std::string> write_file_output(const Session& session, const std::string& path, ByteView bytes) {
  // `file_output` starts out empty, and calling an empty `std::function` throws, so the check
  // comes first.
  QM_TRY(require_file_output(session));
  return map_error(session.file_output(path, bytes), failed_error);
}

}  // namespace qm
