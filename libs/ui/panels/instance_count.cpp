#include "ui/panels/instance_count.h"

#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

struct Placements {
  PlacementTally tally;
  std::uint64_t revision = 0;
};

}  // namespace

const PlacementTally& placement_tally(const GuiApp& app) {
  Placements& placements = app.document_state<Placements>();
  if (std::exchange(placements.revision, app.session.geometry_revision) != app.session.geometry_revision) {
    placements.tally.update(app.session.model);
  }
  return placements.tally;
}

std::size_t instance_count(const GuiApp& app, DefinitionId definition) {
  return placement_tally(app).placements(definition);
}

}  // namespace qm::ui
