#pragma once

#include "ui/kit/labels.h"

namespace qm::ui {

/// The program's icon, and beside it its name above `caption`.
void program_header(kit::Ui& ui, double icon_size, const kit::Text& caption);

}  // namespace qm::ui
