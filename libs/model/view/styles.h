#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "model/view/style.h"

namespace qm {

/// The built-in styles, the default one first.
std::vector<Style> style_presets();

/// The preset of this name, whatever its case and the blanks around it.
std::optional<Style> style_preset_by_name(std::string_view name);

}  // namespace qm
