#pragma once

#include <algorithm>
#include <vector>

namespace qm {

/// The ids in ascending order, each once.
template <class Key>
std::vector<Key> sorted_unique(std::vector<Key> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

/// Whether the list, in any order, holds `id`.
template <class Ids, class Key>
bool lists(const Ids& ids, Key id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/// Adds `more` at the end of `ids`.
template <class Key, class Range>
void append_ids(std::vector<Key>& ids, const Range& more) {
  ids.insert(ids.end(), more.begin(), more.end());
}

}  // namespace qm
