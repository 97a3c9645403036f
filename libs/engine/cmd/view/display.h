#pragma once

#include <optional>
#include <string_view>

namespace qm {

struct Model;

/// The check mark of a face style or a display toggle; none for any other command.
std::optional<bool> view_toggle_state(const Model& model, std::string_view command);

}  // namespace qm
