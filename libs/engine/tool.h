#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/command.h"
#include "engine/error.h"
#include "engine/input_events.h"
#include "engine/tool_option.h"
#include "engine/tool_view.h"

namespace qm {

struct Session;

/// A key that the tool ignores goes on to the session: arrows and Shift lock, Escape cancels, the rest are shortcuts.
enum class KeyOutcome { Ignored, Handled };

/// An interactive tool. Input reaches it only through tool_input.h, and it changes the model only through `transact`
/// or an `AmendableStep`. It may run commands and start another tool from within its own operations.
///
/// Its factory, `NewTool new_line_tool(Session&)`, is tied to its command in tools/factories.def.
class Tool {
 public:
  virtual ~Tool() = default;

  virtual std::string_view id() const = 0;
  virtual EngineResult<> pointer(Session& session, const PointerEvent& event) = 0;
  virtual EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event);

  /// Takes the text of the measurements box. By default it is refused.
  virtual EngineResult<> value(Session& session, std::string_view text);

  /// Drops the operation in progress: on Escape, undo and redo, and when the open group or the document changes.
  virtual void cancel(Session& session) = 0;

  /// Another tool takes over. By default this cancels.
  virtual void deactivate(Session& session);

  /// The start point or centre of the operation in progress, in the world.
  virtual std::optional<Vec3> anchor() const;

  virtual ToolView view(const Session& session) const = 0;
  virtual std::vector<ToolOption> options(const Session& session) const;

  /// By default it refuses, as a tool should for a name that it does not know: `return Tool::set_option(...)`.
  virtual EngineResult<> set_option(Session& session, std::string_view name, const Json& value);
};

}  // namespace qm
