/*
 * Turns the smooth edges of the visited model into connected surfaces of faces. The walk numbers
 * each placed face when first met and records pairs to join; the sets are built afterwards, once
 * the number of faces is known. A last pass in number order gives each set its bit, so bits follow
 * the order of the walk.
 */
#include "io/3ds/smoothing_groups.h"

#include <vector>

#include "base/disjoint_sets.h"
#include "model/core/walk_items.h"

namespace qm {

std::map<FaceKey, std::uint32_t> collect_smoothing_groups(const Model& model, Visibility visibility) {
  std::map<FaceKey, std::size_t> numbers;
  std::vector<const FaceKey*> keys;
  std::vector<std::pair<std::size_t, std::size_t>> joins;
  const auto number_of = [&](FaceKey key) {
    const auto [at, added] = numbers.try_emplace(std::move(key), keys.size());
    // Map nodes do not move, so this pointer outlasts later insertions.
    if (added) keys.push_back(&at->first);
    return at->second;
  };

  walk_entities(model, TreeScope{}, {visibility, {}}, [&](const Visit& visit) {
    visit_edges(model, visit, visibility, [&](const EdgeItem& item) {
      if (!item.smooth) return;
      const Edge* edge = edge_by_id(*visit.entities, item.id);
      if (!edge || edge->faces.empty()) return;
      const std::size_t first = number_of({visit.path, edge->faces.front()});
      for (std::size_t i = 1; i < edge->faces.size(); ++i)
        joins.emplace_back(first, number_of({visit.path, edge->faces[i]}));
    });
  });

  DisjointSets sets(keys.size());
  for (const auto& [a, b] : joins) sets.unite(b, a);
  std::vector<std::optional<std::uint32_t>> masks(keys.size());
  std::uint32_t groups = 0;
  std::map<FaceKey, std::uint32_t> result;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::optional<std::uint32_t>& mask = masks[sets.find(i)];
    // Bits are reused after 32 surfaces: the 33rd gets 1 again.
    if (!mask) mask = std::uint32_t{1} << (groups++ % 32);
    result.emplace(*keys[i], *mask);
  }
  return result;
}

}  // namespace qm
