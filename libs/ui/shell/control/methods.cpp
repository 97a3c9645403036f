/*
 * Answers named calls that inspect and drive the running app. `control_execute` looks a name up in
 * `kMethods` and runs its handler, which checks the parameters, acts on the session or the window,
 * and returns JSON or an error text; `QM_TRY` leaves the handler at the first failure. Calls that
 * would replace the document pass through `spare_unsaved_work` first, and several tool methods end
 * in the shared answer of `tool_state_value`. `runs_without_drawing` tells from the same table
 * whether a call can follow others within a frame.
 */
#include "ui/shell/control/methods.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/text.h"
#include "desktop/window.h"
#include "engine/execute.h"
#include "engine/files/documents.h"
#include "engine/files/exports.h"
#include "engine/inspection.h"
#include "engine/registry.h"
#include "engine/results.h"
#include "engine/tool_input.h"
#include "mcp/pictures.h"
#include "ui/app/documents.h"
#include "ui/app/params.h"
#include "ui/app/tool_events.h"
#include "ui/app/ui_commands.h"
#include "ui/shell/control/menu_methods.h"
#include "ui/shell/exchange.h"
#include "ui/viewport/view.h"

namespace qm::ui {
namespace {

constexpr std::size_t kMaxKeyNameChars = 256;
// Limits how much of an unknown method's name is repeated in the error.
constexpr std::size_t kMaxEchoedMethodChars = 64;
constexpr double kFarthestPointer = 1e6;
constexpr Vec2 kSmallestWindow{320, 240};
constexpr double kLargestWindowSide = 16'384;
constexpr std::string_view kSizeMustBeNumbers = "`width`/`height` must be numbers";

Json camera_value(const GuiApp& app) { return camera_json(app.session); }

/// The commands that replace the document or close the window. Another program gets no dialog that could ask about
/// the user's unsaved work, so it is refused unless it passes `force`.
constexpr std::string_view kDiscardingCommands[]{"new",         "new_garden",        "open",
                                                 "open_sample", "new_from_template", "exit"};

bool discards_document(std::string_view command, const Json& params) {
  // Resolving first means that another name for a command is judged like the command itself.
  const std::string id = resolve_command(command);
  // This command counts only when it is given `open`; without that parameter it passes.
  if (id == "recent_files") return find_param(params, "open") != nullptr;
  return std::ranges::count(kDiscardingCommands, id) > 0;
}

Result<void> spare_unsaved_work(const GuiApp& app, const Json& params) {
  // A missing `force` is an empty optional, which also differs from true, so modified work is
  // given up only on an explicit true.
  if (app.session.modified && param_flag(params, "force") != true) return fail(std::string(kUnsavedChanges));
  return {};
}

/// The answer to an input that went straight to the engine.
Outcome tool_answer(GuiApp& app, const EngineResult<ToolView>& result) {
  // The view is refreshed before the result is looked at, so the window follows the session even
  // when the input failed.
  refresh_model_view(app);
  if (!result) return fail(result.error().message());
  return tool_state_value(app);
}

Outcome app_open(const ControlCall& call) {
  const std::string path = QM_TRY(required_text(call.params, "path"));
  // This has to come before `open_file`, which would otherwise replace the modified document.
  QM_TRY(spare_unsaved_work(call.app, call.params));
  return open_file(call.app, path);
}

Outcome app_save(const ControlCall& call) {
  // A given `path` wins over the document's own file; without either there is nowhere to save.
  if (const auto path = param_text(call.params, "path")) return save_document_as(call.app, *path);
  if (!call.app.session.document_path) return fail("the model has no file yet: pass `path`");
  // A caller is never asked, not even about work recovered from a file that may have changed since.
  return save_document_as(call.app, *call.app.session.document_path);
}

Outcome app_import(const ControlCall& call) {
  const std::string path = QM_TRY(required_text(call.params, "path"));
  Json answer = QM_TRY(run_import(call.app, call.params));
  // As a headless session answers.
  if (answer.is_object()) answer["path"] = path;
  return answer;
}

Outcome app_export(const ControlCall& call) {
  const std::string path = QM_TRY(required_text(call.params, "path"));
  const auto width = param_number(call.params, "width"), height = param_number(call.params, "height");
  // The size counts only when both sides are given. A width alone is ignored, and the size of the
  // view is used.
  const ImageSize size = width && height ? image_size(*width, *height) : view_image_size(call.app);
  // Unreadable options end the call here, before anything is exported.
  return export_document(call.app, path, size, QM_TRY(read_export_options(call.params)));
}

Outcome app_quit(const ControlCall& call) {
  // Only a flag is set, so the caller still gets its answer from this call.
  call.app.quit_requested = true;
  return Json::object();
}

Outcome engine_execute(const ControlCall& call) {
  const std::string command = QM_TRY(required_text(call.params, "command"));
  const Json* given = find_param(call.params, "params");
  // A missing or null `params` becomes an empty object, so what follows can look up keys without a
  // special case.
  const Json params = given && !given->is_null() ? *given : Json::object();
  // `force` is looked for among the command's own parameters, not beside `command`.
  if (discards_document(command, params)) QM_TRY(spare_unsaved_work(call.app, params));
  return run_command(call.app, command, params);
}

Outcome model_inspect(const ControlCall& call) {
  // `entities` is off unless it is exactly true. The engine's error is reduced to its message,
  // because an `Outcome` carries its failures as text.
  return map_error(inspect_session(call.app.session, param_flag(call.params, "entities") == true),
                   std::mem_fn(&CommandError::message));
}

Outcome ui_inspect(const ControlCall& call) { return inspect_window(call.app, call.context); }

// Absent and wrong are kept apart: a missing side takes the fallback, while one that is present
// but not a number fails the call.
Result<double> side_or(const Json& params, std::string_view key, double fallback) {
  if (!find_param(params, key)) return fallback;
  return ok_or(param_number(params, key), std::string(kSizeMustBeNumbers));
}

Outcome ui_render(const ControlCall& call) {
  const ImageSize view = view_image_size(call.app);
  const double width = QM_TRY(side_or(call.params, "width", view.width));
  const double height = QM_TRY(side_or(call.params, "height", view.height));
  const ImageSize size = image_size(width, height);
  // The style, the standard view and the framing that a caller may ask for, as a session without a window reads them.
  mcp::ImageOptions asked = QM_TRY(mcp::image_options_from_params(call.params));
  // The settled size replaces whatever the options held, so the camera below is worked out for the
  // same proportions as the picture.
  asked.width = size.width;
  asked.height = size.height;
  PictureView picture{.mode = asked.style.mode};
  // A camera is set only when a standard view or the framing of the whole model is asked for;
  // otherwise the picture leaves it unset.
  if (asked.view || asked.zoom_extents) picture.camera = mcp::image_camera(call.app.session.model, asked);
  const Bytes png = QM_TRY(render_window_png(call.app, size, picture));

  Json answer{{"width", size.width}, {"height", size.height}, {"bytes", png.size()}};
  // With a `path` the picture goes to a file and the answer only names it. Without one it travels
  // in the answer as base64, which makes 4 characters of every 3 bytes, so 300,000 bytes become
  // 400,000 characters; `bytes` counts the picture before that.
  if (const auto path = param_text(call.params, "path")) {
    QM_TRY(write_model_to_path(call.app, *path, png));
    answer["path"] = *path;
  } else {
    answer["pngBase64"] = base64_encode(png);
  }
  return answer;
}

Outcome ui_resize(const ControlCall& call) {
  const auto width = param_number(call.params, "width"), height = param_number(call.params, "height");
  if (!width || !height) return fail("missing `width`/`height`");
  // This must come before the clamping, since `std::clamp` passes a NaN through unchanged.
  if (!std::isfinite(*width) || !std::isfinite(*height)) return fail(std::string(kSizeMustBeNumbers));
  if (call.app.window) {
    // A request for 100 by 20,000 sets the window to 320 by 16,384.
    call.app.window->set_size({std::clamp(*width, kSmallestWindow.x, kLargestWindowSide),
                               std::clamp(*height, kSmallestWindow.y, kLargestWindowSide)});
  }
  // The answer repeats the size that was asked for, not the clamped one, and is the same when
  // there is no window.
  return Json{{"width", *width}, {"height", *height}};
}

Outcome tool_start(const ControlCall& call) {
  const std::string command = QM_TRY(required_text(call.params, "command"));
  // The window's commands are turned away because this method hands its request straight to the
  // engine's session.
  if (find_ui_command(command)) {
    return fail(fmt::format("`{}` is a UI command; use menu.invoke or engine.execute", command));
  }
  // A command without a tool runs at once.
  if (discards_document(command, Json::object())) QM_TRY(spare_unsaved_work(call.app, call.params));
  // Text typed for the previous tool is dropped, so it cannot end up as a value for the new one.
  call.app.vcb_text.clear();
  return tool_answer(call.app, run_request(call.app.session, command));
}

Outcome tool_pointer(const ControlCall& call) {
  const auto x = param_number(call.params, "x"), y = param_number(call.params, "y");
  if (!x || !y) return fail("missing `x`/`y` (viewport pixels)");
  // Written as a negated "less than" so that NaN is refused too, as each comparison with it is
  // false. The limit itself is already too far.
  if (!(std::abs(*x) < kFarthestPointer && std::abs(*y) < kFarthestPointer))
    return fail("`x`/`y` must be finite viewport coordinates");
  // A missing `kind` means move and a missing `button` means left, but an unknown word fails
  // instead of falling back.
  const auto kind = parse_word<PointerKind>(param_text(call.params, "kind").value_or("move"));
  if (!kind) return fail("`kind` must be move, down, up, drag, double_click or triple_click");
  const auto button = parse_word<PointerButton>(param_text(call.params, "button").value_or("left"));
  if (!button) return fail("`button` must be left, middle or right");

  const auto held = [&](std::string_view key) { return param_flag(call.params, key) == true; };
  PointerEvent event =
      pointer_event_at(call.app, {*x, *y}, *kind, {.ctrl = held("ctrl"), .alt = held("alt"), .shift = held("shift")});
  // The button is filled in separately, as `pointer_event_at` is given only the position, the kind
  // and the modifier keys.
  event.button = *button;
  QM_TRY(send_pointer_event(call.app, event));
  return tool_state_value(call.app);
}

Outcome tool_key(const ControlCall& call) {
  const std::string key = QM_TRY(required_text(call.params, "key"));
  // An overlong key name is cut, not refused. Only the kind "up" makes a release; any other word,
  // or none, is a press.
  const KeyEvent event{.key = std::string(first_chars(key, kMaxKeyNameChars)),
                       .shift = param_flag(call.params, "shift") == true,
                       .ctrl = param_flag(call.params, "ctrl") == true,
                       .alt = param_flag(call.params, "alt") == true,
                       .released = param_text(call.params, "kind") == "up"};
  return tool_answer(call.app, tool_key_event(call.app.session, event));
}

Outcome tool_state(const ControlCall& call) { return tool_state_value(call.app); }

Outcome vcb_input(const ControlCall& call) {
  const std::string text = QM_TRY(required_text(call.params, "text"));
  // Cleared before the value is parsed, so no half-typed text remains in the app even if parsing
  // fails. A call without `text` has already returned and leaves it alone.
  call.app.vcb_text.clear();
  QM_TRY(parse_typed_value(call.app, text));
  return tool_state_value(call.app);
}

Outcome camera_get(const ControlCall& call) { return camera_value(call.app); }

Outcome camera_set(const ControlCall& call) {
  const Json* camera = find_param(call.params, "camera");
  if (!camera) return fail("missing `camera`");
  // Only the presence of `camera` is checked here; its content is left to the command.
  return run_command(call.app, "set_camera", {{"camera", *camera}});
}

Outcome view_standard(const ControlCall& call) {
  constexpr std::string_view kViews[]{"top", "bottom", "front", "back", "left", "right", "iso"};
  const auto given = param_text(call.params, "name");
  if (!given) return fail("missing `name` (top, bottom, front, back, left, right, iso)");
  // Case and surrounding blanks do not matter: " Top " becomes "top" and then runs "view_top".
  const std::string name = ascii_lower(trim(*given));
  // The check against the list comes before the name is joined to "view_", so no other command
  // with that prefix can be reached from here.
  if (std::ranges::count(kViews, name) == 0) return fail("`name` must be top, bottom, front, back, left, right or iso");
  QM_TRY(run_command(call.app, "view_" + name));
  return camera_value(call.app);
}

Outcome view_zoom_extents(const ControlCall& call) {
  // Works on the viewport and not through a command, and the table accordingly leaves this method
  // waiting for the drawing.
  viewport_zoom_extents(call.app);
  return camera_value(call.app);
}

/// Whether a method may follow others in the same frame: what it does and answers depends on the session alone, not
/// on the window as it was last drawn, and it leaves the drawing nothing to finish.
enum class Drawing : std::uint8_t { Irrelevant, Needed };

// `drawing` defaults to `Needed`, so a new entry waits for a frame unless it says otherwise.
// Marking one `Irrelevant` is right only if its answer does not depend on the last drawn window.
struct Method {
  std::string_view name;
  Outcome (*run)(const ControlCall&);
  Drawing drawing = Drawing::Needed;
};

using enum Drawing;

// "ui.screenshot" is answered in a later frame, by port.cpp.
constexpr Method kMethods[]{
    {"engine.commands", engine_commands, Irrelevant},
    {"menu.list", menu_list},
    {"menu.invoke", menu_invoke},
    {"app.open", app_open},
    {"app.save", app_save},
    {"app.import", app_import},
    {"app.export", app_export},
    {"app.quit", app_quit},
    {"engine.execute", engine_execute, Irrelevant},
    {"model.inspect", model_inspect, Irrelevant},
    {"ui.inspect", ui_inspect},
    {"ui.render", ui_render},
    {"ui.resize", ui_resize},
    {"tool.start", tool_start, Irrelevant},
    {"tool.pointer", tool_pointer},
    {"tool.key", tool_key, Irrelevant},
    {"tool.state", tool_state, Irrelevant},
    {"vcb.input", vcb_input, Irrelevant},
    {"camera.get", camera_get, Irrelevant},
    {"camera.set", camera_set, Irrelevant},
    {"view.standard", view_standard, Irrelevant},
    {"view.zoom_extents", view_zoom_extents},
};

const Method* find_method(std::string_view name) {
  // The first match wins, so names in the table must be unique. The result points into the
  // constant table and stays valid for good.
  const Method* found = std::ranges::find(kMethods, name, &Method::name);
  return found != std::end(kMethods) ? found : nullptr;
}

}  // namespace

Outcome control_execute(std::string_view method, const ControlCall& call) {
  if (const Method* found = find_method(method)) return found->run(call);
  return fail(fmt::format("unknown method `{}`", first_chars(method, kMaxEchoedMethodChars)));
}

bool runs_without_drawing(std::string_view method, const Json& params) {
  const Method* found = find_method(method);
  // An unknown method also gets false; its error comes from `control_execute`.
  if (!found || found->drawing == Needed) return false;
  // The window's own commands may lay it out anew, or leave it something to do as it is drawn.
  const UiAction* action =
      method == "engine.execute" ? find_ui_action(param_text(params, "command").value_or("")) : nullptr;
  // Only `engine.execute` can find an action here. If it names one with a `run` function the call
  // waits for the drawing, while an engine command finds none and goes ahead, as do the other
  // methods marked `Irrelevant`.
  return !action || !action->run;
}

Json tool_state_value(const GuiApp& app) {
  // A copy is taken because the overlays are added to its preview; the app's own snapshot stays as
  // the tool left it.
  ToolView shown = app.tool_snapshot;
  add_overlays(app.session, shown.preview);
  Json state = tool_feedback_json(shown);
  state["vcb_buffer"] = app.vcb_text;
  state["vcb_pending"] = nullptr;
  // The key is present even without a message, and is then null.
  state["status_message"] = app.status ? Json(app.status->text) : Json();
  return state;
}

}  // namespace qm::ui
