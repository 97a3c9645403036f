#pragma once

#include "design-ai/brief.h"
#include "ui/kit/ui.h"

// The garden owner's wishes as a form: a drop-down for each choice, a box for each wish that is yes or no, and the
// wishes in their own words.
namespace qm::ui {

/// The nine choices, as rows of a grid of labels and drop-downs. Edits `brief` in place.
void brief_choices_grid(kit::Ui& ui, design::Brief& brief);

/// The whole form.
void brief_form(kit::Ui& ui, design::Brief& brief);

}  // namespace qm::ui
