#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include <fmt/core.h>

namespace qm {

/// A number that names one kind of thing. In text it is `Letter` and the number: f7, d12.
template <char Letter>
struct Id {
  static constexpr char kLetter = Letter;

  std::uint64_t value = 0;

  constexpr Id() = default;
  constexpr explicit Id(std::uint64_t number) : value(number) {}

  friend constexpr auto operator<=>(Id, Id) = default;
};

// The records of one `Entities` container. They share its counter and mean nothing in another container.
using VertexId = Id<'v'>;
using EdgeId = Id<'e'>;
using FaceId = Id<'f'>;
using InstanceId = Id<'i'>;
using CurveId = Id<'c'>;

// The records of a model.
using DefinitionId = Id<'d'>;
using TagId = Id<'t'>;
using MaterialId = Id<'m'>;
using AnnotationId = Id<'a'>;
using SectionId = Id<'s'>;

/// The tag of everything that has been given no other.
inline constexpr TagId kUntagged{0};

/// Anything in a container that can be selected. Ordered by kind, then by number.
using EntityId = std::variant<VertexId, EdgeId, FaceId, InstanceId>;

/// The text form of an id, which is also what fmt prints for it.
template <char Letter>
std::string id_text(Id<Letter> id) {
  return Letter + std::to_string(id.value);
}
std::string id_text(EntityId id);

/// The number of an entity, whatever its kind.
std::uint64_t id_number(EntityId id);

}  // namespace qm

template <char Letter>
struct std::hash<qm::Id<Letter>> {
  std::size_t operator()(qm::Id<Letter> id) const noexcept { return id.value; }
};

template <char Letter>
struct fmt::formatter<qm::Id<Letter>> : fmt::formatter<fmt::string_view> {
  template <class Context>
  auto format(qm::Id<Letter> id, Context& context) const {
    return formatter<fmt::string_view>::format(qm::id_text(id), context);
  }
};
