/*
 * Reads an entity id through `std::visit`; the typed id picks the `id_text` template, not this
 * overload again.
 */
#include "model/core/ids.h"

namespace qm {

std::string id_text(EntityId id) {
  return std::visit([](auto typed) { return id_text(typed); }, id);
}

std::uint64_t id_number(EntityId id) {
  return std::visit([](auto typed) { return typed.value; }, id);
}

}  // namespace qm
