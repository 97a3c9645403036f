#pragma once

#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// Fills a window with a list of pages on the left and one page on the right. Both scroll, and each `page_key` keeps
/// its own position.
void paged_body(Ui& ui, double list_width, Body list, Id page_key, Body page);

}  // namespace qm::ui::kit
