/*
 * Answers named methods on a session held in this process. HeadlessSession::call finds the name in
 * kMethods, bundles session and parameters into a Request and runs the handler, which checks its
 * parameters, drives the engine and gives JSON or an error text. The handlers share one Session,
 * so a tool started by one call receives the pointer, key and text input of later calls. The
 * constructor gives the session file functions confined to the root, and handlers that take a
 * `path` resolve it against the same root.
 */
#include "mcp/headless_session.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/freed_memory.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/execute.h"
#include "engine/files/documents.h"
#include "engine/files/exports.h"
#include "engine/inspection.h"
#include "engine/lengths.h"
#include "engine/params.h"
#include "engine/registry.h"
#include "engine/results.h"
#include "engine/tool_input.h"
#include "engine/view/pointer_aim.h"
#include "io/records/values.h"
#include "mcp/file_access.h"
#include "mcp/input_requests.h"
#include "mcp/model_files.h"
#include "model/core/walk.h"

namespace qm::mcp {
namespace {

// The viewport in which pointer coordinates are understood, in pixels: x 640, y 400 is its centre.
constexpr std::uint32_t kViewportWidth = 1280;
constexpr std::uint32_t kViewportHeight = 800;

// What a handler gets for one call. It holds only references and a view of the caller's text, so
// it must not be kept after the call returns.
struct Request {
  HeadlessSession& headless;
  Session& session;
  std::string_view method;
  const Json& params;

  // Only a definite true sets a flag; one without a value counts as false.
  bool flag(std::string_view key) const { return param_flag(params, key) == true; }

  // Fails when `path` is missing or the root does not allow it. Handlers read, write and answer
  // with the resolved path, not with the one the caller wrote.
  Result<std::string> path() const {
    return resolve_confined_path(headless.root(), QM_TRY(required_text(params, "path")));
  }

  /// A word that is no unit counts as none.
  std::optional<LengthUnit> unit() const { return parse_unit(param_text(params, "unit").value_or("")); }

  // Flattens the engine's CommandError to its message, since this backend reports errors as plain
  // text.
  Result<Json> execute(std::string_view command, const Json& arguments = Json::object()) const {
    return map_error(execute_command(session, command, arguments), std::mem_fn(&CommandError::message));
  }
};

// Commands.

Result<Json> engine_execute(const Request& request) {
  const std::string command = QM_TRY(required_text(request.params, "command"));
  const Json* arguments = find_param(request.params, "params");
  // A null `params` counts as a missing one, and the command then runs with an empty object.
  return arguments && !arguments->is_null() ? request.execute(command, *arguments) : request.execute(command);
}

Result<Json> engine_commands(const Request& request) { return command_rows_json(request.session); }

Result<Json> model_inspect(const Request& request) {
  return map_error(inspect_session(request.session, request.flag("entities")), std::mem_fn(&CommandError::message));
}

// Tools.

/// As the window answers, which also tells what has been typed and what its status bar says: here, nothing.
Json tool_answer(const ToolView& view) {
  Json answer = tool_feedback_json(view);
  answer["vcb_buffer"] = "";
  answer["vcb_pending"] = nullptr;
  answer["status_message"] = nullptr;
  return answer;
}

// The common ending of the pointer, key and text handlers: an engine error becomes its text, a
// view becomes the tool answer.
Result<Json> feedback(const EngineResult<ToolView>& view) {
  if (!view) return fail(view.error().message());
  return tool_answer(*view);
}

Result<Json> tool_state(const Request& request) {
  Json state = tool_answer(tool_view(request.session));
  state["tool"] = active_tool_id(request.session);
  return state;
}

Result<Json> tool_start(const Request& request) {
  const auto started = run_request(request.session, QM_TRY(required_text(request.params, "command")));
  if (!started) return fail(started.error().message());
  // Answers with the state after the start, the id of the active tool included, so that the caller
  // need not ask for it separately.
  return tool_state(request);
}

Result<Json> tool_cancel(const Request& request) {
  escape_tool(request.session);
  return tool_state(request);
}

Result<Json> tool_key(const Request& request) {
  std::string key = QM_TRY(key_name(request.params));
  // A `kind` other than "up", or none at all, means that the key is pressed.
  return feedback(tool_key_event(request.session, {.key = std::move(key),
                                                   .shift = request.flag("shift"),
                                                   .ctrl = request.flag("ctrl"),
                                                   .alt = request.flag("alt"),
                                                   .released = param_text(request.params, "kind") == "up"}));
}

Result<Json> vcb_input(const Request& request) {
  return feedback(tool_vcb(request.session, QM_TRY(required_text(request.params, "text"))));
}

Result<Json> tool_pointer(const Request& request) {
  // All parameters are read before the first event is sent, so a bad button or kind leaves the
  // tool untouched.
  const double x = QM_TRY(pointer_coordinate(request.params, "x"));
  const double y = QM_TRY(pointer_coordinate(request.params, "y"));
  const auto phases = QM_TRY(pointer_phases(param_text(request.params, "kind").value_or(kClick)));
  const PointerButton button = QM_TRY(pointer_button(request.params));

  Json last;
  // A click sends Move, Down and Up in turn, and the answer is that of the last phase. If a phase
  // fails the loop ends there, and the effects of the earlier ones stay.
  for (const PointerKind phase : phases) {
    // Aimed anew each time, since a phase may move the camera.
    PointerEvent event = pointer_event_through(request.headless.view(), {x, y}, phase);
    event.button = button;
    event.shift = request.flag("shift");
    event.ctrl = request.flag("ctrl");
    event.alt = request.flag("alt");
    last = QM_TRY(feedback(tool_pointer_event(request.session, event)));
  }
  return last;
}

// The camera and pictures.

// Answered as the window answers.
Result<Json> camera_get(const Request& request) { return camera_json(request.session); }

Result<Json> camera_set(const Request& request) {
  const Json* camera = find_param(request.params, "camera");
  if (!camera) return fail("missing `camera`");
  return request.execute("set_camera", {{"camera", *camera}});
}

Result<Json> view_standard(const Request& request) {
  const std::string name = QM_TRY(required_text(request.params, "name"));
  // The command id is built from the parsed view's own word, not from the caller's spelling: the
  // word `top` gives `view_top`.
  if (const auto view = parse_view_word(name)) return request.execute(fmt::format("view_{}", view->word));
  return fail(fmt::format("unknown view `{}` (top, bottom, front, back, left, right, iso)",
                          first_chars(name, kQuotedWordChars)));
}

Result<Json> view_zoom_extents(const Request& request) { return request.execute("zoom_extents"); }

Result<Json> ui_render(const Request& request) {
  const ImageOptions options = QM_TRY(image_options_from_params(request.params));
  const Bytes png = QM_TRY(render_view_png(request.session.model, options));
  std::optional<std::string> path;
  // The file is optional, as the picture is answered in base64 either way. If a path was given and
  // the write fails, the whole call fails and no picture is returned.
  if (param_text(request.params, "path")) {
    path = QM_TRY(request.path());
    QM_TRY(request.session.file_output(*path, png));
  }
  return Json{
      {"width", options.width}, {"height", options.height}, {"path", or_null(path)}, {"pngBase64", base64_encode(png)}};
}

// Files.

Result<Json> app_open(const Request& request) {
  const std::string path = QM_TRY(request.path());
  // The new model is read in full before the old document is replaced, so a file that cannot be
  // read leaves the session as it was.
  OpenedModel opened = QM_TRY(open_model_file(path, request.unit(), request.headless.root()));
  request.headless.open(std::move(opened.model), path);
  // Taken from the session, since `opened.model` has been moved from. The counts are of the root's
  // own entities: an instance counts as one, whatever it contains.
  const Entities& root = request.session.model.root;
  return Json{{"path", path},
              {"format", opened.format->ext()},
              {"warnings", opened.warnings},
              {"counts",
               {{"vertices", root.vertices.size()},
                {"edges", root.edges.size()},
                {"faces", root.faces.size()},
                {"instances", root.instances.size()}}}};
}

Result<Json> app_save(const Request& request) {
  Session& session = request.session;
  // Without a `path` the session's own document_path is used; when there is none either, the save
  // fails.
  const std::string path =
      QM_TRY(param_text(request.params, "path")
                 ? request.path()
                 : ok_or(session.document_path, std::string("no file yet: give `path` (a .qmo file)")));
  // Checked before the export, so that a save to `house.obj` fails without writing anything.
  if (lower_extension(path) != kNativeExtension) {
    return fail(fmt::format("{}: save writes .qmo files; use export for other formats", path));
  }
  std::size_t bytes = 0;
  // Passes the write on to the session's output and notes the size on the way. It captures locals
  // by reference, so it must not be used after this function returns.
  const FileOutput counted = [&](const std::string& to, ByteView written) {
    bytes = written.size();
    return session.file_output(to, written);
  };
  QM_TRY(export_model_file(session.model, path, {}, counted));
  // Reached only when the export has succeeded: after a failed save the document keeps its
  // modified mark and its path.
  session.modified = false;
  adopt_file(session, path);
  return Json{{"path", path}, {"bytes", bytes}};
}

Result<Json> app_import(const Request& request) {
  const std::string path = QM_TRY(request.path());
  Json answer{{"path", path}};
  Json arguments = request.params;
  // The command gets all of the caller's parameters, but with `path` overwritten by the resolved
  // one.
  arguments.update(answer);
  // The command's result is merged over `path`, so a key of the same name in that result would
  // win.
  answer.update(QM_TRY(request.execute("import_model", arguments)));
  return answer;
}

// Answered as the window answers.
Result<Json> app_export(const Request& request) {
  const std::string path = QM_TRY(request.path());
  // Both sets of options are read whatever the extension, so a bad image option also fails the
  // export of a model format, before anything is written.
  const ImageOptions image = QM_TRY(image_options_from_params(request.params));
  const ExportOptions asked = QM_TRY(read_export_options(request.params));
  // A picture is rendered and written here and answers with its size; other extensions go to
  // export_model_file, whose result is answered as `files`.
  if (lower_extension(path) == "png") {
    const Bytes png = QM_TRY(render_view_png(request.session.model, image));
    QM_TRY(request.session.file_output(path, png));
    return Json{{"path", path}, {"width", image.width}, {"height", image.height}, {"bytes", png.size()}};
  }
  const OutputOptions options{asked.unit, asked.ascii, image};
  Json files = QM_TRY(export_model_file(request.session.model, path, options, request.session.file_output));
  return Json{{"files", std::move(files)}};
}

// What only a window can do.

Result<Json> app_quit(const Request&) { return Json{{"note", "headless session: nothing to quit"}, {"quit", false}}; }

// Shared by the methods that need a window, so that a caller learns why they fail and what to do
// instead of being told that the method is unknown.
Result<Json> needs_window(const Request& request) {
  return fail(fmt::format(
      "`{}` is not available in a headless session (no window): start the app with `quillmere --control PORT` and "
      "connect with `quillmere-cli mcp --connect 127.0.0.1:PORT`, or use render_image",
      request.method));
}

// A row of the method table. Handlers are plain function pointers, which lets the table be
// constexpr.
struct Method {
  std::string_view name;
  Result<Json> (*run)(const Request&);
};

// The methods that call can reach: a handler without a row here is never run. Names are matched
// exactly, letter case included.
constexpr Method kMethods[]{
    {"engine.execute", engine_execute},
    {"engine.commands", engine_commands},
    {"model.inspect", model_inspect},
    {"tool.start", tool_start},
    {"tool.pointer", tool_pointer},
    {"tool.key", tool_key},
    {"tool.state", tool_state},
    {"tool.cancel", tool_cancel},
    {"vcb.input", vcb_input},
    {"camera.get", camera_get},
    {"camera.set", camera_set},
    {"view.standard", view_standard},
    {"view.zoom_extents", view_zoom_extents},
    {"app.open", app_open},
    {"app.save", app_save},
    {"app.import", app_import},
    {"app.export", app_export},
    {"app.quit", app_quit},
    {"ui.render", ui_render},
    {"ui.screenshot", needs_window},
    {"menu.list", needs_window},
    {"menu.invoke", needs_window},
};

}  // namespace

HeadlessSession::HeadlessSession(RootFolder root) : root_(std::move(root)) {
  // The engine reads and writes through these, so commands run on this session meet the same root
  // as the handlers do. Each closure gets its own copy of root_.
  session_.file_reader = confined_reader(root_, kMaxInputFileBytes);
  session_.file_locator = confined_locator(root_);
  session_.file_output = confined_output(root_);
}

Result<Json> HeadlessSession::call(std::string_view method, const Json& params) {
  const Method* found = std::ranges::find(kMethods, method, &Method::name);
  if (found == std::end(kMethods)) return fail(fmt::format("unknown method `{}`", first_chars(method, 64)));
  // Noted before the handler runs, so that a change of document shows afterwards whichever handler
  // made it, and even if that handler then failed.
  const std::uint64_t document = session_.document_generation;
  Result<Json> answer = found->run({*this, session_, method, params});
  // The old document's records and what reading the new one took are freed by now, so the memory kept for the next
  // edit, sized to the old document, goes back to the system.
  if (session_.document_generation != document) give_back_freed_memory();
  return answer;
}

std::string HeadlessSession::describe() const {
  const std::string name = "headless Quillmere session";
  return root_ ? fmt::format("{} (files confined to {})", name, *root_) : name;
}

void HeadlessSession::open(Model model, const std::string& path) {
  // Replacing comes before adopting, so that the path goes to the new document and not to the one
  // being discarded. `house.qmo` is adopted; for a file of another format adopt_file is not
  // called.
  replace_document(session_, std::move(model));
  if (lower_extension(path) == kNativeExtension) adopt_file(session_, path);
}

ViewParams HeadlessSession::view() {
  // The exchange stores the current revision and yields the former one, so check and update are
  // one step. bounds_revision_ starts without a value, which equals no revision, so the first call
  // measures as well.
  if (std::exchange(bounds_revision_, session_.geometry_revision) != session_.geometry_revision) {
    bounds_ = model_bounds(session_.model);
  }
  return {bounds_, session_.model.camera, kViewportWidth, kViewportHeight};
}

}  // namespace qm::mcp
