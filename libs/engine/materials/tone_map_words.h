#pragma once

#include <optional>
#include <string_view>

#include "model/view/rendering.h"

namespace qm {

/// The name under which the window offers a tone map, such as "ACES filmic".
std::string_view tone_map_label(ToneMap tone_map);

/// The tone map that a word or a label names, whatever its case and the blanks around it.
std::optional<ToneMap> parse_tone_map_word(std::string_view text);

}  // namespace qm
