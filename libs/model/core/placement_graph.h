#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

#include "model/core/ids.h"
#include "model/core/model.h"
#include "model/core/nesting.h"
#include "model/core/owner.h"

namespace qm {

/// Which containers place which definitions, kept up to date one instance at a time, with an upper bound on the
/// nesting of each. Bounds only rise: they can prove that the limits hold, never that they do not.
class PlacementGraph {
 public:
  /// `model` must be valid.
  explicit PlacementGraph(const Model& model);

  /// Notes a new instance. False when a limit may now be exceeded, as it is by a cycle; the graph is then spent.
  [[nodiscard]] bool add_instance(Owner holder, DefinitionId placed);
  void remove_instance(Owner holder, DefinitionId placed);

  /// False when the definition is still placed.
  [[nodiscard]] bool remove_definition(DefinitionId id);

 private:
  struct Node {
    Nesting bound;
    std::map<Owner, std::uint64_t> holders;  ///< With the number of instances in each.
  };

  bool grow(Owner owner, int depth, std::uint64_t more_placements);

  std::unordered_map<DefinitionId, Node> nodes_;
  std::uint64_t root_placements_ = 0;
};

}  // namespace qm
