#pragma once

#include "ui/kit/ui.h"

namespace qm::ui {

/// Fills a window with a list of pages on the left and one page on the right. Both scroll, and each `page_key` keeps
/// its own position.
void paged_body(kit::Ui& ui, double list_width, kit::Body list, kit::Id page_key, kit::Body page);

}  // namespace qm::ui
