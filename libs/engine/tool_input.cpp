/*
 * Carries pointer events, keys, typed text and option changes to the session's active tool and
 * answers with the view to show. These inputs go through `call_tool`, which takes the tool out of
 * the session, runs it under a guard and puts it back, or puts in a fresh Select tool after a
 * fault. A key that the tool ignores goes on to inference locks, cancelling, deletion and
 * shortcuts, and a shortcut may start another tool. The session's `tool`, `last_error` and
 * `inference` are the state that ties these steps together.
 */
#include "engine/tool_input.h"

#include <exception>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "base/text.h"
#include "engine/execute.h"
#include "engine/guard.h"
#include "engine/lengths.h"
#include "engine/registry.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/select.h"

namespace qm {
namespace {

constexpr std::size_t kMaxKeyNameLength = 32;
// A longer key name is refused, but a longer option name is cut to this length and passed on.
constexpr std::size_t kMaxOptionNameLength = 64;

CommandFailure invalid_event(std::string_view why) { return fail(CommandError(CommandError::Kind::InvalidEvent, why)); }

/// Runs one operation of the active tool. Meanwhile the tool is out of the session, where nothing that it sets in
/// motion can cancel or destroy it; it comes back unless it has faulted or started another.
EngineResult<> call_tool(Session& session, std::string_view label, FunctionRef<EngineResult<>(Tool&)> operation) {
  // With an empty slot a Select tool is made here, so `operation` has a tool to work on in either
  // case.
  std::unique_ptr<Tool> tool = session.tool ? std::move(session.tool) : make_select_tool();
  // Two results are kept apart: `outcome` is the tool's own answer, `survived` says whether it got
  // through without a fault. A tool that merely refuses stays active, one that faults is replaced.
  EngineResult<> outcome;
  ++session.depth;
  const EngineResult<> survived = guarded(session, label, [&] { outcome = operation(*tool); });
  --session.depth;

  if (survived) {
    session.last_error = outcome ? "" : outcome.error().message();
  } else {
    outcome = survived;
    tool = make_select_tool();
  }
  // The slot is already filled if the operation started another tool. That one stays, and the old
  // one is destroyed on return without a `deactivate`, since `start_tool` found the slot empty.
  if (!session.tool) session.tool = std::move(tool);
  notify_host(session);
  return outcome;
}

// The new tool is made before the old one is touched, so an unavailable command or a factory that
// fails returns with the old tool still in its slot.
EngineResult<> start_tool(Session& session, const CommandSpec& spec) {
  QM_TRY(require_available(spec, session));
  NewTool made;
  QM_TRY(guarded(session, spec.id, [&] { made = spec.tool(session); }));
  std::unique_ptr<Tool> tool = QM_TRY(std::move(made));
  // A factory may succeed without giving a tool; then the old one carries on.
  if (!tool) return {};

  // Moving it out first leaves the slot empty during `deactivate`, so a `cancel_tool` from within
  // does not enter the tool a second time. It is destroyed at the end of this block, before the
  // new one goes in.
  if (const std::unique_ptr<Tool> old = std::move(session.tool)) {
    // The old tool goes in any case, and the guard has logged any fault.
    std::ignore = guarded(session, "deactivate", [&] { old->deactivate(session); });
  }
  infer_reset(session.inference);
  session.tool = std::move(tool);
  session.last_error.clear();
  return {};
}

// A name with no command behind it also falls through to `execute_command`, which has to answer
// for it.
EngineResult<> request(Session& session, std::string_view name) {
  const CommandSpec* spec = find_command(resolve_command(name));
  if (spec && spec->tool) return start_tool(session, *spec);
  QM_TRY(execute_command(session, name));
  return {};
}

EngineResult<> route_ignored_key(Session& session, const KeyEvent& event) {
  const std::string name = normalize_key_name(event);
  // Only the release of Shift means something. Others must stop here, or a shortcut would run on
  // the press and again on the release.
  if (event.released) {
    if (name == "shift") release_inference_lock(session.inference);
  } else if (name == "shift") {
    // The slot is read without a check because `tool_key_event` has just been through `call_tool`,
    // which puts a tool back in it.
    lock_to_inference(session.inference, session.tool->anchor());
  } else if (name == "escape") {
    cancel_tool(session);
  } else if ((name == "delete" || name == "backspace") && !event.ctrl) {
    // With nothing to delete the key is used up all the same and no shortcut is tried. With Ctrl
    // held it skips this branch and may be a shortcut.
    if (!nothing_selected(session) || selected_section_plane(session)) QM_TRY(execute_command(session, "delete"));
  } else if (!lock_axis_key(session.inference, name)) {
    if (const auto command = shortcut_command(session, event)) return request(session, *command);
  }
  return {};
}

/// A view only reads, so a fault in it leaves nothing to put back, and must not end the program either.
ToolView view_of(const Tool& tool, const Session& session) {
  try {
    return tool.view(session);
  } catch (const std::exception& fault) {
    log_error("quillmere_engine::guard", "`view` panicked: {}", fault.what());
    return {.status = CommandError(CommandError::Kind::Internal, fault.what(), "view").message()};
  }
}

}  // namespace

EngineResult<ToolView> tool_pointer_event(Session& session, const PointerEvent& event) {
  const auto ray = ray_new(event.ray.origin, event.ray.direction);
  if (!ray || !is_finite(Vec2{event.x, event.y})) {
    return invalid_event("the pick ray must be finite with a non-zero direction");
  }
  PointerEvent checked = event;
  checked.ray = *ray;
  QM_TRY(call_tool(session, "pointer", [&](Tool& tool) { return tool.pointer(session, checked); }));
  return tool_view(session);
}

EngineResult<bool> offer_tool_key(Session& session, const KeyEvent& event) {
  if (char_count(event.key) > kMaxKeyNameLength) return invalid_event("key name too long");
  KeyOutcome outcome = KeyOutcome::Ignored;
  // `call_tool` carries only success or failure, so the tool's answer leaves through the captured
  // `outcome`.
  QM_TRY(call_tool(session, "key", [&](Tool& tool) -> EngineResult<> {
    outcome = QM_TRY(tool.key(session, event));
    return {};
  }));
  return outcome == KeyOutcome::Handled;
}

EngineResult<ToolView> tool_key_event(Session& session, const KeyEvent& event) {
  // An error from the tool returns at once, so a key on which it failed does not go on to run a
  // shortcut.
  if (!QM_TRY(offer_tool_key(session, event))) QM_TRY(route_ignored_key(session, event));
  return tool_view(session);
}

EngineResult<ToolView> tool_vcb(Session& session, std::string_view text) {
  if (char_count(text) > kMaxEntryLength) return fail(EntryError{EntryError::Kind::TooLong});
  QM_TRY(call_tool(session, "vcb", [&](Tool& tool) { return tool.value(session, text); }));
  return tool_view(session);
}

EngineResult<ToolView> set_tool_option(Session& session, std::string_view name, const Json& value) {
  name = first_chars(name, kMaxOptionNameLength);
  QM_TRY(call_tool(session, "tool_option", [&](Tool& tool) { return tool.set_option(session, name, value); }));
  return tool_view(session);
}

EngineResult<ToolView> run_request(Session& session, std::string_view name) {
  QM_TRY(request(session, name));
  return tool_view(session);
}

void cancel_tool(Session& session) {
  // During a tool's own operation the slot is empty, so a command that cancels from there leaves
  // the running tool alone and only resets the inference.
  if (std::unique_ptr<Tool> tool = std::move(session.tool)) {
    const bool survived = guarded(session, "cancel", [&] { tool->cancel(session); }).has_value();
    session.tool = survived ? std::move(tool) : make_select_tool();
  }
  infer_reset(session.inference);
}

ToolView escape_tool(Session& session) {
  cancel_tool(session);
  return tool_view(session);
}

ToolView tool_own_view(const Session& session) {
  ToolView view = session.tool ? view_of(*session.tool, session) : ToolView{};
  view.tool = active_tool_id(session);
  if (!session.last_error.empty()) {
    // The error leads: "zero radius" with the status "Select end point" gives "zero radius —
    // Select end point".
    view.status = view.status.empty() ? session.last_error : fmt::format("{} — {}", session.last_error, view.status);
  }
  return view;
}

void add_overlays(const Session& session, ToolPreview& preview) {
  const auto append = [](auto& items, const auto& more) { items.insert(items.end(), more.begin(), more.end()); };
  for (const auto& [extension, overlay] : session.overlays) {
    append(preview.lines, overlay.lines);
    append(preview.points, overlay.points);
    append(preview.faces, overlay.faces);
  }
}

ToolView tool_view(const Session& session) {
  ToolView view = tool_own_view(session);
  add_overlays(session, view.preview);
  return view;
}

std::string_view active_tool_id(const Session& session) { return session.tool ? session.tool->id() : kSelectToolId; }

std::vector<ToolOption> tool_options(const Session& session) {
  return session.tool ? session.tool->options(session) : std::vector<ToolOption>{};
}

std::optional<std::string> shortcut_command(const Session& session, const KeyEvent& event) {
  // Key bindings, once present, replace the default shortcuts altogether: a key that none of them
  // matches gives no command, even where a default would. The first match wins.
  if (session.key_bindings) {
    for (const KeyBinding& binding : *session.key_bindings) {
      if (chord_matches(binding.chord, event)) return binding.command;
    }
    return std::nullopt;
  }
  for (const CommandSpec& spec : registry()) {
    if (spec.shortcut && chord_matches(*spec.shortcut, event)) return std::string(spec.id);
  }
  return std::nullopt;
}

}  // namespace qm
