#pragma once

#include <string>

namespace qm {
struct Rendering;
}

namespace qm::ui {

/// Where the sun stands at the date and time of the shadows: "Sun 35° up, 180° from north".
std::string sun_position_text(const Rendering& rendering);

}  // namespace qm::ui
