#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/kit/response.h"

// What is dragged is a text of a `kind`, such as the key of a row of one panel. Escape cancels the drag.

namespace qm::ui::kit {

/// A drag that starts on `source` carries `payload`; `caption` follows the pointer.
void drag_source(const Response& source, Id kind, std::string_view payload, std::string_view caption);

/// What is being dragged anywhere, up to and including the frame of its release.
std::optional<std::string> dragged_payload(const Context& context, Id kind);

/// What is being dragged over `target`.
std::optional<std::string> hovering_payload(const Response& target, Id kind);

/// What was released over `target` in this frame.
std::optional<std::string> dropped_payload(const Response& target, Id kind);

}  // namespace qm::ui::kit
