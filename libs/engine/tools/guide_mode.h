#pragma once

#include <string_view>

#include "engine/tool.h"
#include "engine/tools/drawing_cursor.h"

namespace qm {

/// Whether a measuring tool leaves a guide behind. Ctrl switches it.
struct GuideMode {
  bool on = true;

  KeyOutcome key(const KeyEvent& event) { return toggle_on_key(event, "ctrl", on); }

  /// For the status text.
  std::string_view text() const { return on ? "creating guides" : "measuring only"; }
};

}  // namespace qm
