#pragma once

#include <cstdint>
#include <string_view>

#include "model/core/model_error.h"

namespace qm {

/// Raises `counter`, the last id handed out, and returns the new id. A spent counter fails as a limit on `what`.
template <class Key>
ModelResult<Key> take_next_id(std::uint64_t& counter, std::string_view what) {
  if (counter == UINT64_MAX) return fail(ModelError::limit_exceeded(what));
  return Key{++counter};
}

/// Raises `counter` to the highest id in `records`, so that no new record takes the place of an old one.
template <class Records>
void raise_id_counter(std::uint64_t& counter, const Records& records) {
  for (const auto& [id, record] : records) {
    if (id.value > counter) counter = id.value;
  }
}

}  // namespace qm
