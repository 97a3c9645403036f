#pragma once

#include <memory>
#include <string_view>

#include "engine/selection.h"
#include "engine/tool.h"

namespace qm {

inline constexpr std::string_view kSelectToolId = "select";

/// The tool that is active when no other is.
std::unique_ptr<Tool> make_select_tool();

/// Ctrl adds, Shift toggles, and both together remove.
SelectOp select_op_of(const PointerEvent& event);

/// The cursor that announces `op`.
ToolCursor select_cursor(SelectOp op);

}  // namespace qm
