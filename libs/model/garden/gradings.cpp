/*
 * Keeps a terrain's list of gradings bounded without losing soil from its totals.
 */
#include "model/garden/gradings.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/text.h"

namespace qm {
namespace {

constexpr std::size_t kMaxGradingLabel = 200;

}  // namespace

ModelResult<> add_grading_record(Model& model, DefinitionId terrain, GradeRecord record) {
  // Checked before the model is touched: a NaN added into the first record would spoil its sums
  // for good.
  if (!std::isfinite(record.cut) || !std::isfinite(record.fill)) return fail(ModelError::non_finite());
  record.label = std::string(first_chars(record.label, kMaxGradingLabel));
  ComponentDefinition* definition = model.definitions.get_mut(terrain);
  if (!definition) return fail(ModelError::missing(fmt::format("definition DefinitionId({})", terrain.value)));
  TerrainInfo* info = definition->garden ? std::get_if<TerrainInfo>(&*definition->garden) : nullptr;
  if (!info) {
    // Also replaces garden data of another kind, if the definition had any.
    definition->garden = TerrainInfo{.gradings = {std::move(record)}};
  } else if (info->gradings.size() < kMaxGradings) {
    info->gradings.push_back(std::move(record));
  } else {
    // With the list full, a new cut of 2 on a first cut of 5 leaves 7 there. The new record's
    // label is dropped.
    GradeRecord& first = info->gradings.front();
    first.cut += record.cut;
    first.fill += record.fill;
    first.label = "Earlier gradings";
  }
  return {};
}

}  // namespace qm
