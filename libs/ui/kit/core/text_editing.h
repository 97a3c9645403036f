#pragma once

#include <string>

#include "ui/kit/fields.h"

namespace qm::ui::kit {

/// Paints a text field over `response.rect`, lets the user edit `text` in it, and fills in what happened.
void edit_text(Ui& ui, Response& response, std::string& text, const TextFieldOptions& options);

}  // namespace qm::ui::kit
