#pragma once

#include <cstdint>

#include "ui/kit/painter.h"
#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// A block across the available width with `border` around it and a 6-point margin inside, on no fill. Its widgets
/// are painted as one piece while none of them is in use: `version` changes whenever what `body` shows does.
Rect card(Ui& ui, Stroke border, std::uint64_t version, Body body);

}  // namespace qm::ui::kit
