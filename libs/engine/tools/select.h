#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/selection.h"
#include "engine/tool.h"

namespace qm {

struct Entities;

inline constexpr std::string_view kSelectToolId = "select";

/// The tool that is active when no other is.
std::unique_ptr<Tool> make_select_tool();

/// Ctrl adds, Shift toggles, and both together remove.
SelectOp select_op_of(const PointerEvent& event);

/// The cursor that announces `op`.
ToolCursor select_cursor(SelectOp op);

/// What a click on `target` takes: all edges of the curve that it is on, or else just itself.
std::vector<EntityId> selection_unit(const Entities& entities, EntityId target);

}  // namespace qm
