#pragma once

#include <cstdint>
#include <unordered_map>

#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/core/model.h"
#include "model/core/model_error.h"

namespace qm {

/// A walk from any container meets at most this many instances. A few definitions that each place the next twice
/// would otherwise make a model that no walk can finish.
inline constexpr std::uint64_t kMaxPlacements = 1'000'000;

/// What lies below a container.
struct Nesting {
  int depth = 1;                 ///< 1 without instances.
  std::uint64_t placements = 0;  ///< The instances that a walk meets; counting stops just above `kMaxPlacements`.
};

/// Measures the nesting of definitions, each only once. The model must not change meanwhile.
class NestingGauge {
 public:
  explicit NestingGauge(const Model& model) : model_(model) {}

  /// Fails for a cycle, for a chain of more than 65 definitions and for a definition that does not exist.
  ModelResult<Nesting> measure(DefinitionId id) { return measure(id, 0); }
  /// The same for a definition whose `entities` the caller holds, which saves looking them up.
  ModelResult<Nesting> measure(DefinitionId id, const Entities& entities);
  ModelResult<Nesting> measure_root() { return measure_contents(model_.root, 0); }

 private:
  ModelResult<Nesting> measure(DefinitionId id, int level);
  ModelResult<Nesting> measure_new(DefinitionId id, const Entities& entities, int level);  ///< Not yet known.
  ModelResult<Nesting> measure_contents(const Entities& entities, int level);

  const Model& model_;
  std::unordered_map<DefinitionId, Nesting> known_;  ///< A depth of 0 marks one that is being measured.
};

}  // namespace qm
