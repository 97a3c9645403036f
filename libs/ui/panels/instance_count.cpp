/*
 * Answers from the session's placement tally instead of walking the model itself.
 */
#include "ui/panels/instance_count.h"

#include "ui/app/gui_app.h"

namespace qm::ui {

std::size_t instance_count(const GuiApp& app, DefinitionId definition) {
  return placement_tally(app.session).placements(definition);
}

}  // namespace qm::ui
