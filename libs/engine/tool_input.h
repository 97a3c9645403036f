#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/input_events.h"
#include "engine/tool_option.h"
#include "engine/tool_view.h"

// The only way in to the active tool. An error is returned and also leads the status text until the next input
// succeeds. After an internal fault the model is as it was and the Select tool is active.
namespace qm {

struct Session;

EngineResult<ToolView> tool_pointer_event(Session& session, const PointerEvent& event);

/// A key that the tool ignores locks the inference, cancels, deletes the selection or runs its shortcut.
EngineResult<ToolView> tool_key_event(Session& session, const KeyEvent& event);
/// Offers the active tool a key that the window has another use for when no tool takes it, such as a tap of Alt, and
/// says whether the tool took it. A key it ignores goes no further.
EngineResult<bool> offer_tool_key(Session& session, const KeyEvent& event);

/// Hands over the text of the measurements box.
EngineResult<ToolView> tool_vcb(Session& session, std::string_view text);

EngineResult<ToolView> set_tool_option(Session& session, std::string_view name, const Json& value);

/// Does what a menu entry does: starts the command's tool, or runs it without arguments if it has none.
EngineResult<ToolView> run_request(Session& session, std::string_view name);

/// Drops the tool's operation in progress and any inference lock. The tool stays active.
void cancel_tool(Session& session);
ToolView escape_tool(Session& session);

/// What the active tool shows, with the extensions' overlays in its preview.
ToolView tool_view(const Session& session);
/// The same without the overlays, for a caller that draws them from the session itself.
ToolView tool_own_view(const Session& session);
/// Adds the extensions' overlays to what a tool shows.
void add_overlays(const Session& session, ToolPreview& preview);
std::string_view active_tool_id(const Session& session);
std::vector<ToolOption> tool_options(const Session& session);

/// The command that the user's key bindings, or else the default shortcuts, give for a key.
std::optional<std::string> shortcut_command(const Session& session, const KeyEvent& event);

}  // namespace qm
