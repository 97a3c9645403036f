#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/codec.h"

namespace qm::json {

/// The table that gives a struct its JSON form: an object with the fields' keys, written in the table's order. An array
/// of the fields' values is read too, and keys that the table lacks are passed over.
///
///     template <>
///     struct json::Record<Marker> {
///       static constexpr std::string_view name = "Marker";
///       static constexpr std::tuple fields{required("position", &Marker::position),
///                                          defaulted("visible", &Marker::visible)};
///     };
///
/// The data of a variant is named with its union, as in "Sky::Color".
template <class T>
struct Record;

template <class T>
concept HasRecord = requires {
  Record<T>::fields;
};

/// What holds when a field is not given. A default is the member's own initial value.
enum class Presence {
  Required,   ///< Its absence is an error.
  Nullable,   ///< May be missing from an object, but not from the end of an array.
  Defaulted,  ///< May be missing; always written.
  Omitted,    ///< May be missing; not written while it is empty or zero.
};

/// One row of a table. `Access` is a pointer to a member, or a function that gives a reference to it.
template <Presence P, class Access>
struct Field {
  static constexpr Presence presence = P;
  std::string_view key;
  Access access;
};

template <class Access>
constexpr Field<Presence::Required, Access> required(std::string_view key, Access access) {
  return {key, access};
}

template <class Access>
constexpr Field<Presence::Nullable, Access> nullable(std::string_view key, Access access) {
  return {key, access};
}

template <class Access>
constexpr Field<Presence::Defaulted, Access> defaulted(std::string_view key, Access access) {
  return {key, access};
}

template <class Access>
constexpr Field<Presence::Omitted, Access> omitted(std::string_view key, Access access) {
  return {key, access};
}

/// A table with its types erased, so that one routine reads every record.
struct RecordShape {
  struct Entry {
    std::string_view key;
    Presence presence;
    void (*read)(Reader&, void* record);
  };

  static constexpr std::size_t kMaxFields = 64;

  std::string_view name;
  std::span<const Entry> fields;

  /// Whether the record is the data of a variant and has no name of its own.
  [[nodiscard]] constexpr bool is_variant() const { return name.contains("::"); }
};

/// Reads an object or an array into `record`, which is of the type that `shape` was made from.
void read_record(Reader& reader, const RecordShape& shape, void* record);
/// Reads what is left of an open object, and closes it.
void read_members(Reader& reader, const RecordShape& shape, void* record);
/// Reads what is left of an open array, and closes it.
void read_elements(Reader& reader, const RecordShape& shape, void* record);

namespace detail {

template <class T, std::size_t I>
void read_field(Reader& reader, void* record) {
  json::read(reader, std::invoke(std::get<I>(Record<T>::fields).access, *static_cast<T*>(record)));
}

template <class T>
inline constexpr auto kEntries = []<std::size_t... I>(std::index_sequence<I...>) {
  static_assert(sizeof...(I) <= RecordShape::kMaxFields);
  return std::array<RecordShape::Entry, sizeof...(I)>{RecordShape::Entry{
      std::get<I>(Record<T>::fields).key, std::get<I>(Record<T>::fields).presence, read_field<T, I>}...};
}
(std::make_index_sequence<std::tuple_size_v<decltype(Record<T>::fields)>>{});

template <class T>
bool is_blank(const T& value) {
  if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else if constexpr (requires { static_cast<bool>(value); }) {
    return !static_cast<bool>(value);
  } else {
    return value == T{};
  }
}

template <Presence P, class T>
void write_member(Writer& writer, std::string_view key, const T& value) {
  if constexpr (P == Presence::Omitted) {
    if (is_blank(value)) return;
  }
  writer.plain_key(key);
  json::write(writer, value);
}

}  // namespace detail

template <HasRecord T>
inline constexpr RecordShape kShapeOf{Record<T>::name, detail::kEntries<T>};

/// Writes the fields of `record` into an open object.
template <HasRecord T>
void write_members(Writer& writer, const T& record) {
  std::apply(
      [&]<class... F>(const F&... field) {
        (detail::write_member<F::presence>(writer, field.key, std::invoke(field.access, record)), ...);
      },
      Record<T>::fields);
}

template <HasRecord T>
struct Codec<T> {
  static void read(Reader& reader, T& record) { read_record(reader, kShapeOf<T>, &record); }
  static void write(Writer& writer, const T& record) {
    writer.open_object();
    write_members(writer, record);
    writer.close_object();
  }
};

}  // namespace qm::json
