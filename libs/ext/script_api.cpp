/*
 * Gives scripts their native functions: they run engine commands, read the session, draw an
 * overlay, reach the extension's folder and declare commands and observers. Functions that need
 * the shared ScriptState go through with_state, which revives a weak pointer and checks the
 * deadline before the body runs. Commands pass from run_engine_command_from_script to run_locked,
 * where refusals, permissions and the command count are checked before execute_command; arguments
 * travel as JSON and answers come back as script values. The state's mutex is taken either on that
 * path or by a body that touches the state directly, not by both.
 */
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "base/version.h"
#include "engine/execute.h"
#include "engine/host.h"
#include "engine/lengths.h"
#include "engine/references.h"
#include "engine/registry.h"
#include "engine/session.h"
#include "engine/tools/feedback.h"
#include "ext/folder_access.h"
#include "ext/runtime.h"
#include "ext/script_json.h"
#include "json/json.h"
#include "model/core/ids.h"

// The functions that scripts reach the program through, in the order they are registered.
namespace qm::ext {

namespace {

using script::Args;
using script::CallContext;
using script::native_error;
using script::ParamType;
using script::ScriptError;
using script::Type;
using script::Value;
using P = ParamType;
using Out = Result<Value, ScriptError>;
using Shared = std::shared_ptr<ScriptState>;

// A script runs inside one undo step of the open document: it may not put another document in its place, walk the
// history, end the program or write files that the user names.
constexpr std::array<std::string_view, 16> kRefusedCommands = {"new",
                                                               "undo",
                                                               "redo",
                                                               "open",
                                                               "save",
                                                               "exit",
                                                               "revert",
                                                               "save_as",
                                                               "open_sample",
                                                               "recent_files",
                                                               "save_copy_as",
                                                               "render_photo",
                                                               "save_as_template",
                                                               "export_animation",
                                                               "new_garden",
                                                               "new_from_template"};
// Bounds the file that read_text loads and also the single text that write_text accepts; the
// latter counts against the output budget besides.
constexpr std::size_t kMaxReadTextBytes = 4'194'304;
// Used for overlay points, which take no colour argument, and for lines drawn without one. A
// polygon has to name its colour.
constexpr Rgba8 kDefaultOverlayColour{242, 90, 26, 255};

// Returns the bare unexpected so that one helper serves functions whose results differ: Value,
// Vec3, Rgba8 and std::string all convert from it.
std::unexpected<ScriptError> refuse(std::string text) { return native_error(std::move(text)); }
// Covers two cases: the state behind a registered function is gone, or the state is there but has
// no session.
const std::string kNoModel = "no model is available here";

// Shortens script text that is echoed in messages, so that a huge argument does not make a huge
// error. The count is in characters, not bytes.
std::string first(std::string_view text, std::size_t count) { return std::string(first_chars(text, count)); }

// The name in a string is not looked up here, so one that no function bears passes this check. An
// empty string is refused.
Result<Value, ScriptError> script_callable_arg(const Value& held) {
  const Value& value = held.flat();
  if (value.is(Type::FnPtr)) return value;
  if (value.is(Type::String) && !value.as_string().empty()) return value;
  return refuse("expected a function name or a function (`Fn(\"name\")` or a closure)");
}

// Runs an engine command for a script, with the state locked by the caller.
Out run_locked(ScriptState& state, std::string_view name, const Json& arguments) {
  // The refusals below compare the resolved id, not the name as given, so another spelling that
  // resolves to undo is refused like undo itself.
  const std::string id = resolve_command(name);
  if (std::ranges::find(kRefusedCommands, id) != kRefusedCommands.end()) {
    return refuse(fmt::format("extensions cannot run `{}`", id));
  }
  // Commands such as extensions.disable or extensions.reload would otherwise act on an extension
  // while its own script is still in the middle of this call.
  if (id.starts_with("ext.") || id.starts_with("extensions.") || id.starts_with("script_console.")) {
    return refuse(fmt::format("`{}`: extension commands cannot be run from scripts", id));
  }
  // The lookup comes after the refusals, so a refused id gets its own message whether or not the
  // engine knows it.
  const CommandSpec* spec = find_command(id);
  if (spec == nullptr) return refuse(fmt::format("unknown command `{}`", first(name, 64)));
  // Commands that leave the model alone skip both checks, so an extension without permissions may
  // still run select_all. The forbidden state is tested first: while an extension loads or an
  // observer runs, even modify_model does not help.
  if (spec->changes_model) {
    if (state.model_changes_forbidden) {
      return refuse(
          fmt::format("`{}` changes the model, which is not allowed here (loading an extension or an observer)", id));
    }
    if (!state.has(Permission::ModifyModel)) {
      return refuse(fmt::format("`{}` changes the model: the extension needs the `modify_model` permission", id));
    }
  }
  // The count is raised before the comparison: with a limit of 5 the sixth command is refused.
  // Commands turned away above do not count, but one that fails in the engine does.
  if (++state.commands_run > state.limits.max_commands_per_call) {
    return refuse("too many commands in one call (command limit)");
  }
  // Tested after the other checks, so an unknown or refused command is reported as such even
  // without a session.
  if (state.session == nullptr) return refuse(kNoModel);
  auto result = execute_command(*state.session, id, arguments);
  if (!result) return refuse(result.error().message());
  return json_to_script_value(*result);
}

// Converts the parameters before taking the lock, so a large map does not hold up other users of
// the state. Unit stands for no parameters and becomes an empty object; a value without a JSON
// form fails here and counts as no command.
Out run_engine_command_from_script(ScriptState& state, std::string_view name, const Value& arguments) {
  Json json = Json::object();
  if (!arguments.flat().is_unit()) {
    auto converted = script_value_to_json(arguments);
    if (!converted) return refuse(fmt::format("`{}` parameters: {}", name, converted.error()));
    json = *std::move(converted);
  }
  std::lock_guard lock(state.mutex);
  return run_locked(state, name, json);
}

// Each function first stops a run that is past its time, so that slow commands in a loop overrun by one at most.
template <class F>
script::NativeFn with_state(const Shared& shared, F body) {
  // The weak pointer keeps the registered functions from prolonging the life of the state. Locking
  // it gives a strong reference for the length of one call, so the state cannot vanish while the
  // body runs.
  return [weak = std::weak_ptr<ScriptState>(shared), body](CallContext& context, Args a) -> Out {
    const Shared state = weak.lock();
    if (!state) return refuse(kNoModel);
    QM_TRY(state->check_deadline());
    return body(*state, context, a);
  };
}

// Runs a command and hands back one entry of its answer. The fallback stands for an answer that
// lacks the key; a command that fails leaves through QM_TRY as an error, so scripts can tell the
// two apart.
Out pick_entry(ScriptState& state, std::string_view command, const Value& arguments, std::string_view key,
               Value fallback) {
  const Value answer = QM_TRY(run_engine_command_from_script(state, command, arguments));
  if (answer.is(Type::Map)) {
    const auto found = answer.as_map().find(key);
    if (found != answer.as_map().end()) return found->second;
  }
  return fallback;
}

// Builds the parameters of a command whose keys are fixed. The values are copied, since the
// elements of an initializer list are const.
Value map_of(std::initializer_list<std::pair<const char*, Value>> entries) {
  script::Map map;
  for (const auto& [key, value] : entries) map.emplace(key, value);
  return Value(std::move(map));
}

std::string lower(std::string_view text) { return ascii_lower(text); }

// Goes through JSON so that a script may write a point in the forms that parse_point_value reads.
// The unit is the model's length unit, which callers read from the session under the lock.
Result<Vec3, ScriptError> point_arg(const Value& value, LengthUnit unit) {
  auto json = script_value_to_json(value);
  if (!json) return refuse(json.error());
  if (const auto point = parse_point_value(*json, unit)) return *point;
  return refuse(fmt::format("not a point: {}", script_value_text(value)));
}

// Takes the same way through JSON as point_arg, so a colour may be written as [0, 0, 255].
Result<Rgba8, ScriptError> colour_arg(const Value& value) {
  auto json = script_value_to_json(value);
  if (!json) return refuse(json.error());
  if (const auto colour = parse_colour(*json)) return *colour;
  return refuse(fmt::format("not a colour: {}", script_value_text(value)));
}

// The overlay keeps what the session can show: the first 10,000 of each kind, and a polygon of too many corners
// without its corners.
template <class Item>
void keep(std::vector<Item>& items, Item item, ScriptState& state) {
  // An item past the limit is dropped without an error and without marking the overlay as changed,
  // so a script that draws 10,001 lines runs on and keeps 10,000. The caller holds the state's
  // lock.
  if (items.size() >= kMaxOverlayItems) return;
  items.push_back(std::move(item));
  state.overlay_changed = true;
}

// Checks what depends on the map alone first, then takes the lock for what depends on the state.
// The command is stored in one step after the last check, so a refused one leaves nothing behind.
// The answer is the full id, such as ext.stairs.make_stairs.
Out register_script_command(ScriptState& state, const script::Map& spec) {
  // An entry that is not a string counts as absent: an id of 7 gives the message that the id is
  // required, and a label of 7 falls back to the id.
  auto text_entry = [&](std::string_view key) -> std::optional<std::string> {
    const auto found = spec.find(key);
    if (found == spec.end()) return std::nullopt;
    return script_value_as_text(found->second);
  };
  const auto id = text_entry("id");
  if (!id) return refuse("command: `id` is required");
  if (!is_command_id(*id)) {
    return refuse(
        fmt::format("command id `{}` must be a–z, 0–9 or _ starting with a letter (at most 40)", first(*id, 40)));
  }
  // The length is measured before trimming and emptiness after it: 62 letters with 3 spaces around
  // them count as 65 and are refused, and so is a label made of spaces.
  const std::string raw_label = text_entry("label").value_or(*id);
  const std::string label(trim(raw_label));
  if (label.empty() || char_count(raw_label) > 64 || has_controls(raw_label)) {
    return refuse("command `label` must be 1–64 characters");
  }
  std::string tooltip;
  const std::string raw_tooltip = text_entry("tooltip").value_or("");
  // Control characters are removed before the cut to 200, so they do not use up part of it.
  // take_char shortens rest by one character at each pass, which ends the loop.
  for (std::string_view rest = raw_tooltip; !rest.empty();) {
    const char32_t c = take_char(rest);
    if (!is_control(c)) append_char(tooltip, c);
  }
  tooltip = first(tooltip, 200);
  const auto run = spec.find("run");
  if (run == spec.end()) return refuse("command: `run` (a function) is required");
  const Value callback = QM_TRY(script_callable_arg(run->second));
  // From here on the shared lists are read and changed, so the checks for duplicates and for the
  // count must stay under the same lock as the push_back.
  std::lock_guard lock(state.mutex);
  if (!state.is_extension) return refuse("only extensions can register commands (not the Script Console)");
  // Compares within this state, so two extensions may use the same short id; the extension id in
  // the full one keeps them apart.
  if (std::ranges::any_of(state.commands, [&](const ScriptCommand& c) { return c.id == *id; })) {
    return refuse(fmt::format("command `{}` is registered twice", *id));
  }
  if (state.commands.size() >= kMaxScriptCommands)
    return refuse(fmt::format("more than {} commands", kMaxScriptCommands));
  // A flag that is missing or not a boolean takes its default: shown in the menu, not on the
  // toolbar.
  auto flag = [&](std::string_view key, bool otherwise) {
    const auto found = spec.find(key);
    return found != spec.end() && found->second.flat().is(Type::Bool) ? found->second.flat().as_bool() : otherwise;
  };
  state.commands.push_back({callback, *id, label, tooltip, flag("menu", true), flag("toolbar", false)});
  return Value(fmt::format("ext.{}.{}", state.extension_id, *id));
}

}  // namespace

// The functions hold the state weakly, so the caller must keep it alive for as long as scripts are
// to work. The same name may be registered several times with different parameter types, and the
// engine picks by the types of the call.
void register_script_api(script::Engine& e, const std::shared_ptr<ScriptState>& s) {
  // For functions that need the state. Those that need none are registered on the engine directly,
  // without the deadline check, and do not depend on the state being alive.
  auto reg = [&](std::string_view name, std::vector<ParamType> params, auto body) {
    e.register_fn(name, std::move(params), with_state(s, body));
  };
  // Unit as the parameters becomes an empty object on the way to the engine.
  reg("run", {P::String}, [](ScriptState& st, CallContext&, Args a) {
    return run_engine_command_from_script(st, a[0]->flat().as_string(), Value());
  });
  reg("run", {P::String, P::Map}, [](ScriptState& st, CallContext&, Args a) {
    return run_engine_command_from_script(st, a[0]->flat().as_string(), a[1]->flat());
  });
  // Lists the engine's registry, so commands of extensions are absent. It is not filtered by
  // kRefusedCommands.
  reg("commands", {}, [](ScriptState& st, CallContext&, Args) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    script::Array ids;
    for (const CommandSpec& spec : registry()) ids.emplace_back(std::string(spec.id));
    return Value(std::move(ids));
  });
  // The order is by kind, then by the set's own order, and not the order in which the user picked
  // the entities.
  reg("selection", {}, [](ScriptState& st, CallContext&, Args) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    const EntitySet& selected = st.session->selection;
    script::Array ids;
    for (const VertexId id : selected.vertices) ids.emplace_back(id_text(id));
    for (const EdgeId id : selected.edges) ids.emplace_back(id_text(id));
    for (const FaceId id : selected.faces) ids.emplace_back(id_text(id));
    for (const InstanceId id : selected.instances) ids.emplace_back(id_text(id));
    return Value(std::move(ids));
  });
  // Runs as an ordinary command, so it counts against the command limit.
  reg("select", {P::Array}, [](ScriptState& st, CallContext&, Args a) {
    return run_engine_command_from_script(st, "select", map_of({{"ids", a[0]->flat()}}));
  });
  reg("entities", {},
      [](ScriptState& st, CallContext&, Args) { return run_engine_command_from_script(st, "entities", Value()); });
  reg("entity", {P::String}, [](ScriptState& st, CallContext&, Args a) {
    return run_engine_command_from_script(st, "entity_info", map_of({{"id", a[0]->flat()}}));
  });
  // Unit means that the entity's information has no bounds entry; a failing entity_info is raised
  // as an error.
  reg("bounds", {P::String}, [](ScriptState& st, CallContext&, Args a) {
    return pick_entry(st, "entity_info", map_of({{"id", a[0]->flat()}}), "bounds", Value());
  });
  reg("model_info", {},
      [](ScriptState& st, CallContext&, Args) { return run_engine_command_from_script(st, "model_info", Value()); });
  // The key is captured by value because the functions run long after the loop has ended; the
  // pointer stays good as it leads to a string literal. The empty array as fallback lets scripts
  // loop over the answer without a test.
  for (const char* key : {"materials", "tags", "definitions"}) {
    reg(key, {}, [key](ScriptState& st, CallContext&, Args) {
      return pick_entry(st, "model_info", Value(), key, Value(script::Array{}));
    });
  }
  reg("units", {}, [](ScriptState& st, CallContext&, Args) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    return Value(lower(word_of(st.session->model.units.length)));
  });
  // The result is in inches, and text without a unit is read in the model's unit: in a model in
  // feet, "2" gives 24.0 and "1m" gives about 39.37.
  reg("length", {P::String}, [](ScriptState& st, CallContext&, Args a) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    const std::string& text = a[0]->flat().as_string();
    const auto inches = parse_length(text, st.session->model.units.length);
    if (!inches) return refuse(fmt::format("length `{}`: {}", first(text, 40), inches.error().message()));
    return Value(*inches);
  });
  // A number is taken as inches already, whatever the model's unit: in a model in feet length(2)
  // is 2.0, while length("2") is 24.0.
  e.register_fn("length", {P::Float}, [](CallContext&, Args a) -> Out { return a[0]->flat(); });
  e.register_fn("length", {P::Int},
                [](CallContext&, Args a) -> Out { return Value(static_cast<double>(a[0]->flat().as_int())); });
  // Registered for floats alone, so format_length(3) finds no function while format_length(3.0)
  // does. An infinite or undefined length gives an empty text.
  reg("format_length", {P::Float}, [](ScriptState& st, CallContext&, Args a) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    const double inches = a[0]->flat().as_float();
    if (!std::isfinite(inches)) return Value(std::string());
    return Value(format_model_length(*st.session, inches));
  });
  reg("get_attribute", {P::String, P::String, P::String}, [](ScriptState& st, CallContext&, Args a) {
    return pick_entry(st, "get_attribute",
                      map_of({{"owner", a[0]->flat()}, {"dict", a[1]->flat()}, {"key", a[2]->flat()}}), "value",
                      Value());
  });
  // The engine's answer is dropped and the script gets unit, but a refused or failed command still
  // raises its error through QM_TRY.
  reg("set_attribute", {P::String, P::String, P::String, P::Any}, [](ScriptState& st, CallContext&, Args a) -> Out {
    script::Map params;
    params.emplace("owner", a[0]->flat());
    params.emplace("dict", a[1]->flat());
    params.emplace("key", a[2]->flat());
    params.emplace("value", a[3]->flat());
    QM_TRY(run_engine_command_from_script(st, "set_attribute", Value(std::move(params))));
    return Value();
  });
  reg("attributes", {P::String}, [](ScriptState& st, CallContext&, Args a) {
    return pick_entry(st, "attributes", map_of({{"owner", a[0]->flat()}}), "dicts", Value());
  });
  reg("command", {P::Map},
      [](ScriptState& st, CallContext&, Args a) { return register_script_command(st, a[0]->flat().as_map()); });
  // Builds the same map as the long form, so both share one set of checks; tooltip, menu and
  // toolbar take their defaults.
  reg("command", {P::String, P::String, P::Any}, [](ScriptState& st, CallContext&, Args a) {
    script::Map spec;
    spec.emplace("id", a[0]->flat());
    spec.emplace("label", a[1]->flat());
    spec.emplace("run", a[2]->flat());
    return register_script_command(st, spec);
  });
  reg("on", {P::String, P::Any}, [](ScriptState& st, CallContext&, Args a) -> Out {
    const std::string& name = a[0]->flat().as_string();
    const auto known = std::ranges::find(kObserverEventNames, name);
    if (known == kObserverEventNames.end()) {
      return refuse(
          fmt::format("unknown event `{}` (selection_changed, model_changed, command_executed)", first(name, 40)));
    }
    const Value callback = QM_TRY(script_callable_arg(*a[1]));
    std::lock_guard lock(st.mutex);
    if (!st.is_extension) return refuse("only extensions can register observers (not the Script Console)");
    if (st.observers.size() >= kMaxObservers) return refuse(fmt::format("more than {} observers", kMaxObservers));
    // The position of the name in kObserverEventNames is cast to the enum, so the names and the
    // values of ObserverEvent must keep the same order.
    st.observers.push_back({callback, static_cast<ObserverEvent>(known - kObserverEventNames.begin()), 0});
    return Value();
  });
  // Serves both forms of overlay_line; a null colour means the default. All arguments are parsed
  // before keep, so a bad one leaves the overlay as it was.
  auto line = [](ScriptState& st, const Value& from, const Value& to, const Value* colour) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    const LengthUnit unit = st.session->model.units.length;
    const Vec3 a = QM_TRY(point_arg(from, unit));
    const Vec3 b = QM_TRY(point_arg(to, unit));
    const Rgba8 c = colour != nullptr ? QM_TRY(colour_arg(*colour)) : kDefaultOverlayColour;
    keep(st.overlay.lines, PreviewLine{a, b, c}, st);
    return Value();
  };
  reg("overlay_line", {P::Any, P::Any},
      [line](ScriptState& st, CallContext&, Args a) { return line(st, *a[0], *a[1], nullptr); });
  reg("overlay_line", {P::Any, P::Any, P::Any},
      [line](ScriptState& st, CallContext&, Args a) { return line(st, *a[0], *a[1], a[2]); });
  reg("overlay_point", {P::Any}, [](ScriptState& st, CallContext&, Args a) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    const Vec3 at = QM_TRY(point_arg(*a[0], st.session->model.units.length));
    keep(st.overlay.points, PreviewPoint{at, kDefaultOverlayColour}, st);
    return Value();
  });
  reg("overlay_polygon", {P::Array, P::Any}, [](ScriptState& st, CallContext&, Args a) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    const LengthUnit unit = st.session->model.units.length;
    const script::Array& corners = a[0]->flat().as_array();
    // A polygon of too many corners is never shown, so its corners are checked but not kept.
    const bool shown = corners.size() <= kMaxOverlayCorners;
    std::vector<Vec3> points;
    if (shown) points.reserve(corners.size());
    for (const Value& corner : corners) {
      const Vec3 point = QM_TRY(point_arg(corner, unit));
      if (shown) points.push_back(point);
    }
    // The colour is checked even when the corners were dropped, so a wrong colour is reported
    // whatever the size of the polygon.
    const Rgba8 colour = QM_TRY(colour_arg(*a[1]));
    keep(st.overlay.faces, PreviewFace{std::move(points), colour}, st);
    return Value();
  });
  // Marks the overlay as changed even though it is now empty; without the mark, what was drawn
  // earlier would have no sign that it must go.
  reg("overlay_clear", {}, [](ScriptState& st, CallContext&, Args) -> Out {
    std::lock_guard lock(st.mutex);
    if (st.session == nullptr) return refuse(kNoModel);
    st.overlay = {};
    st.overlay_changed = true;
    return Value();
  });
  // Asks for the permission before the folder, so the console, which has neither, hears about the
  // permission. The path is returned as a copy, and the caller holds the lock.
  auto folder_for = [](ScriptState& st, Permission p) -> Result<std::string, ScriptError> {
    if (!st.has(p)) return refuse(fmt::format("the extension needs the `{}` permission", permission_name(p)));
    if (!st.folder) return refuse("there is no extension folder here");
    return *st.folder;
  };
  reg("read_text", {P::String}, [folder_for](ScriptState& st, CallContext&, Args a) -> Out {
    std::lock_guard lock(st.mutex);
    const std::string folder = QM_TRY(folder_for(st, Permission::ReadFiles));
    const std::string& path = a[0]->flat().as_string();
    // The path is resolved against the extension's folder before anything is opened, so a path
    // such as ../secret.txt is refused without a read.
    auto resolved = resolve_in_extension_folder(folder, path);
    if (!resolved) return refuse(resolved.error());
    auto bytes = read_file_at_most(*resolved, kMaxReadTextBytes);
    if (!bytes) return refuse(fmt::format("{}: {}", path, bytes.error().message));
    const std::string_view text = text_of(*bytes);
    if (!is_valid_utf8(text)) return refuse(fmt::format("{}: not UTF-8 text", path));
    return Value(std::string(text));
  });
  reg("write_text", {P::String, P::String}, [folder_for](ScriptState& st, CallContext&, Args a) -> Out {
    std::lock_guard lock(st.mutex);
    const std::string folder = QM_TRY(folder_for(st, Permission::WriteFiles));
    const std::string& text = a[1]->flat().as_string();
    // Limits the single text and the sum of those written so far. The test comes before the write,
    // so a refused text leaves no file.
    if (text.size() > kMaxReadTextBytes || st.text_written + text.size() > st.limits.file_output_budget) {
      return refuse("too much text written (size limit)");
    }
    if (auto written = write_in_data_folder(folder + "/data", a[0]->flat().as_string(), bytes_of(text)); !written) {
      return refuse(written.error());
    }
    // Counted after the write has succeeded, so a failed one uses no budget. Writing the same file
    // twice counts twice.
    st.text_written += text.size();
    return Value();
  });
  reg("extension_id", {}, [](ScriptState& st, CallContext&, Args) -> Out {
    std::lock_guard lock(st.mutex);
    return Value(st.extension_id);
  });
  // What has no JSON form, such as 1.0 / 0.0 or a blob, raises an error instead of turning into
  // null.
  e.register_fn("to_json", {P::Any}, [](CallContext&, Args a) -> Out {
    auto json = script_value_to_json(*a[0]);
    if (!json) return refuse(json.error());
    return Value(compact_json_text(*json));
  });
  e.register_fn("parse_json", {P::String}, [](CallContext&, Args a) -> Out {
    const std::string& text = a[0]->flat().as_string();
    // The size is tested before parsing, which bounds the work. Deep nesting is no error here:
    // json_to_script_value turns what lies too deep into unit.
    if (text.size() > kMaxParsedJsonBytes) return refuse("text too long");
    auto json = json::parse(text);
    if (!json) return refuse(json.error().text());
    return json_to_script_value(*json);
  });
  e.register_fn("app_version", {}, [](CallContext&, Args) -> Out { return Value(std::string(app_version())); });
}

}  // namespace qm::ext
