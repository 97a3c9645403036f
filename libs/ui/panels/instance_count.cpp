#include "ui/panels/instance_count.h"

#include "model/components/definitions.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

struct InstanceCounts {
  Cached<std::unordered_map<DefinitionId, std::size_t>> counts;
};

}  // namespace

std::size_t instance_count(const GuiApp& app, DefinitionId definition) {
  const Session& session = app.session;
  const auto& counts = app.document_state<InstanceCounts>().counts.get(session.geometry_revision,
                                                                       [&] { return placement_counts(session.model); });
  const auto found = counts.find(definition);
  return found == counts.end() ? 0 : found->second;
}

}  // namespace qm::ui
