#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/words.h"
#include "engine/draw_style.h"
#include "engine/error.h"
#include "engine/host.h"
#include "engine/view_history.h"
#include "infer/inference_engine.h"
#include "model/components/glue.h"
#include "model/components/placement_tally.h"
#include "model/core/entity_set.h"
#include "model/core/model.h"
#include "model/core/validate.h"

namespace qm {

class InferenceIndex;
class Tool;
struct EntityClipboard;
struct MatchPhotoEdit;
struct SceneTransition;
struct SiteDownload;

/// Tells an undo step from every other step of its session. It stays with the step through undo and redo.
enum class StepId : std::uint64_t {};

/// A state to go back to, under the name of the step that left it.
struct UndoSnapshot {
  Model model;
  Shared<EntitySet> selection;
  InstancePath edit_path;
  std::string label;
  StepId id{};
};

/// Newest last. The steps are shared, so that a whole history is cheap to keep and to put back.
using StepList = std::vector<std::shared_ptr<const UndoSnapshot>>;

/// Writes a file and gives the path it went to, which a confining output may have resolved; or says why not.
using FileOutput = std::function<Result<std::string>(const std::string& path, ByteView bytes)>;

/// Why a reader gave no bytes.
struct FileReadError {
  std::string message;     ///< The reader's own words.
  bool too_large = false;  ///< The file holds more than the bytes asked for (or than the reader takes at all).
};

/// Reads a whole file of at most `limit` bytes, or says why not. Of a longer file it reads no more than `limit` + 1.
using FileReader = std::function<Result<Bytes, FileReadError>(const std::string& path, std::uint64_t limit)>;

/// Where a path that the session's reader is given leads: the file's absolute path, every link resolved; none when it
/// leads to nothing. It takes relative paths from where that reader does.
using FileLocator = std::function<std::optional<std::string>(const std::string& path)>;

/// What a command reads of one file where its own rule sets no lower limit: 1 GiB.
inline constexpr std::uint64_t kMaxFileReadBytes = std::uint64_t{1} << 30;

/// Told of each internal fault, after the model has been put back.
using FaultHook = std::function<void(const Session& session, std::string_view description)>;

/// The reader that a session starts with: any file of up to `limit` bytes, and never more than 1 GiB.
Result<Bytes, FileReadError> read_file_default(const std::string& path, std::uint64_t limit);

/// Where `read_file_default` reads: relative paths start from the working folder.
std::optional<std::string> locate_file_default(const std::string& path);

struct KeyBinding {
  std::string chord;  ///< Such as "Ctrl+Shift+S".
  std::string command;
  bool operator==(const KeyBinding&) const = default;
};

struct Text3dOptions {
  std::string text = "Enter text";
  double height = 12;  ///< Inches.
  double depth = 0;    ///< Inches; 0 is flat.
  bool filled = true;  ///< Faces, and not only outlines.
  bool operator==(const Text3dOptions&) const = default;
};

/// The size that the Plant tool plants at, in metres; each none follows the species.
struct PlantToolSize {
  std::optional<double> height;
  std::optional<double> spread;
  bool operator==(const PlantToolSize&) const = default;
};

/// What one `hide` hid, and where.
struct HiddenEntities {
  InstancePath edit_path;
  std::vector<EntityId> ids;
};

/// One open document and all that lives beside it while it is edited. Anyone may read it; the model is changed by
/// commands (execute.h) and by tools (tool_input.h), each change as one undo step (history.h). It belongs to one
/// thread.
struct Session {
  explicit Session(Model document = {});
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // The document.
  Model model;
  std::string document_name = "Untitled";
  std::optional<std::string> document_path;  ///< Where it was opened from or last saved to.
  bool modified = false;                     ///< It has unsaved changes.
  std::uint64_t revision = 1;                ///< Moves with the model and with the selection.
  std::uint64_t geometry_revision = 1;       ///< Moves with the model and with the open group.
  std::uint64_t model_revision = 0;          ///< Moves once for each finished step, undo and redo.
  std::uint64_t document_generation = 0;     ///< Moves when the document is replaced.

  // The open group or component (edit_context.h) and what is selected in it (selection.h).
  InstancePath edit_path;  ///< Outermost first; empty at the top level.
  EntitySet selection;
  std::set<AnnotationId> selected_annotations;  ///< Dimensions and texts, selected beside the entities.
  std::optional<SectionId> selected_section;    ///< A section plane, selected instead of entities.

  // History (history.h).
  StepList undo;
  StepList redo;
  StepList open_steps;      ///< Those now running, outermost first.
  bool nest_steps = false;  ///< A step within a step takes no snapshot of its own.
  bool check_model = true;  ///< A step that leaves the model invalid is rolled back.
  ModelValidator validator;
  GluedInstances glued;
  /// How many instances place each definition, read again from what has changed since the last reading: by each step
  /// inside a group (edit_context.h), and by `placement_tally` once for each revision of the geometry. A cache.
  mutable PlacementTally placements;
  /// The geometry revision at which `placement_tally` last read `placements`; none once a step has read it since.
  mutable std::optional<std::uint64_t> placements_revision;
  std::uint64_t steps_begun = 0;
  Shared<EntitySet> snapshot_selection;  ///< The latest copy of the selection, which snapshots share while it holds.
  ViewHistory camera_history;

  // Tools and input (tool_input.h).
  std::unique_ptr<Tool> tool;  ///< Null while one of its own operations runs.
  InferenceEngine inference;
  mutable std::shared_ptr<const InferenceIndex> inference_index;  ///< A cache; see picking.h.
  std::string last_error;                                         ///< Of the last input; it leads the status text.
  std::optional<std::vector<KeyBinding>> key_bindings;            ///< None: the default shortcuts.

  // The host (host.h).
  std::unique_ptr<EngineHost> host;  ///< Null while it is being called.
  bool host_attached = false;
  bool notifying = false;   ///< The host is being called.
  std::uint32_t depth = 0;  ///< How many commands and tool operations are running.
  std::vector<EngineEvent> pending_events;
  std::uint64_t notified_revision = 0;
  std::optional<EntitySet> notified_selection;
  std::map<std::string, ToolPreview> overlays;  ///< By the id of who drew them.

  // Services of the program.
  FileOutput file_output;
  FileReader file_reader = read_file_default;
  FileLocator file_locator = locate_file_default;  ///< Always the one that goes with `file_reader`.
  FaultHook fault_hook;
  std::optional<std::string> templates_folder;
  std::vector<std::string> recent_files;  ///< Newest first.
  bool online_services = true;            ///< Whether commands may ask the public map services.
  /// What the site-map window downloaded for the `map_capture` it is about to run; the command takes it.
  std::shared_ptr<SiteDownload> prepared_site;
  bool quit_requested = false;

  // What commands and tools remember between calls.
  Text3dOptions text3d_options;
  std::optional<MaterialId> paint_material;
  std::optional<TagId> tag_tool_tag;
  std::optional<DefinitionId> place_definition;
  std::optional<double> last_pushpull;
  std::optional<double> last_offset;
  std::optional<HiddenEntities> hidden_last;
  std::shared_ptr<const EntityClipboard> clipboard;
  std::shared_ptr<SceneTransition> scene_transition;  ///< The camera move or animation that is playing.
  std::shared_ptr<MatchPhotoEdit> match_photo_edit;   ///< The photo being matched; see cmd/match_photo/match_photo.h.
  Model without_orphans;  ///< As of the last `set_attribute`: all its attributes had an owner.
  bool continue_lines = true;
  DrawStyle line_flag = DrawStyle::Auto;

  // What the plant commands and tools share (editing/planting.h).
  std::optional<std::string> plant_choice;  ///< The species that plants by default; it may have left the library.
  double plant_tool_planted = 0;            ///< The year the Plant tool plants in.
  PlantToolSize plant_tool_size;
  std::optional<std::string> hedge_species;
  std::optional<double> hedge_height;  ///< Metres.
  std::optional<double> hedge_width;
  bool hedge_existing = false;           ///< Hedges are planted full grown, as already there.
  ZoneKind zone_kind = ZoneKind::Other;  ///< What the next zone is for, unless a command says.
};

/// Moves `revision` and `geometry_revision`, so that all that was derived from the model is derived again.
void bump_revisions(Session& session);

/// The model for writing. The revisions move.
Model& model_mut(Session& session);

/// How many instances place each definition in the model, brought up to date from what changed once for each revision
/// of its geometry.
const PlacementTally& placement_tally(const Session& session);

/// Starts over with another document, untitled and without history, selection or unsaved changes.
void replace_document(Session& session, Model document);

/// Keeps the first ten usable, distinct paths.
void set_recent_files(Session& session, std::span<const std::string> paths);
void push_recent_file(Session& session, const std::string& path);

/// Keeps the bindings that name a command. None brings back the default shortcuts.
void set_key_bindings(Session& session, std::optional<std::vector<KeyBinding>> bindings);

/// Commands reach files through these two alone, so that a program can confine them. Gives the path that the file
/// output reports as written.
EngineResult<std::string> write_file_output(const Session& session, const std::string& path, ByteView bytes);

}  // namespace qm
