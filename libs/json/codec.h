#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"

namespace qm::json {

/// The JSON form of `T`: `static void read(Reader&, T&)` and `static void write(Writer&, const T&)`.
/// Scalars and collections have theirs here; records (json/record.h) and choices (json/choice.h) get one from a table.
template <class T>
struct Codec;

template <class T>
void read(Reader& reader, T& value) {
  Codec<T>::read(reader, value);
}

template <class T>
void write(Writer& writer, const T& value) {
  Codec<T>::write(writer, value);
}

/// Reads a value of its own.
template <class T>
T read_new(Reader& reader) {
  T value{};
  json::read(reader, value);
  return value;
}

template <>
struct Codec<bool> {
  static void read(Reader& reader, bool& value) { value = reader.boolean(); }
  static void write(Writer& writer, bool value) { writer.boolean(value); }
};

template <std::unsigned_integral T>
struct Codec<T> {
  static constexpr std::string_view kName = sizeof(T) == 1   ? "u8"
                                            : sizeof(T) == 2 ? "u16"
                                            : sizeof(T) == 4 ? "u32"
                                                             : "u64";

  static void read(Reader& reader, T& value) {
    value = static_cast<T>(reader.unsigned_integer(std::numeric_limits<T>::max(), kName));
  }
  static void write(Writer& writer, T value) { writer.integer(std::uint64_t{value}); }
};

template <std::signed_integral T>
requires(sizeof(T) >= 4) struct Codec<T> {
  static void read(Reader& reader, T& value) {
    using Limits = std::numeric_limits<T>;
    value = static_cast<T>(reader.signed_integer(Limits::min(), Limits::max(), sizeof(T) == 4 ? "i32" : "i64"));
  }
  static void write(Writer& writer, T value) { writer.integer(std::int64_t{value}); }
};

template <std::floating_point T>
struct Codec<T> {
  static void read(Reader& reader, T& value) {
    value = static_cast<T>(reader.floating(sizeof(T) == 4 ? "f32" : "f64"));
  }
  static void write(Writer& writer, T value) { writer.floating(value); }
};

template <>
struct Codec<std::string> {
  static void read(Reader& reader, std::string& value) { value = reader.string(); }
  static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

/// None is null, and so is a number that is not finite: it reads back as none.
template <class T>
struct Codec<std::optional<T>> {
  static void read(Reader& reader, std::optional<T>& value) {
    if (reader.peek() != Token::Null) return json::read(reader, value.emplace());
    reader.null();
    value.reset();
  }
  static void write(Writer& writer, const std::optional<T>& value) {
    if constexpr (std::floating_point<T>) {
      if (value && !std::isfinite(*value)) return writer.null();
    }
    value ? json::write(writer, *value) : writer.null();
  }
};

/// Writes any range as an array.
template <class Range>
void write_list(Writer& writer, const Range& elements) {
  writer.open_array();
  for (const auto& element : elements) {
    writer.element();
    json::write(writer, element);
  }
  writer.close_array();
}

/// The form of a list with `clear` and `emplace_back`.
template <class List>
struct ListCodec {
  static void read(Reader& reader, List& list) {
    list.clear();
    reader.open_array();
    while (reader.next_element()) json::read(reader, list.emplace_back());
  }
  static void write(Writer& writer, const List& list) { write_list(writer, list); }
};

template <class T>
struct Codec<std::vector<T>> : ListCodec<std::vector<T>> {};

/// An array in any order, with repeats dropped.
template <class T>
struct Codec<std::set<T>> {
  static void read(Reader& reader, std::set<T>& set) {
    set.clear();
    reader.open_array();
    while (reader.next_element()) set.insert(set.end(), read_new<T>(reader));
  }
  static void write(Writer& writer, const std::set<T>& set) { write_list(writer, set); }
};

template <class T, std::size_t N>
requires(N >= 2 && N <= 4) struct Codec<std::array<T, N>> {
  static constexpr std::string_view kName = N == 2   ? "an array of length 2"
                                            : N == 3 ? "an array of length 3"
                                                     : "an array of length 4";

  static void read(Reader& reader, std::array<T, N>& elements) {
    reader.open_array(kName);
    for (std::size_t i = 0; i < N; ++i) {
      if (!reader.next_element()) return reader.fail_length(i, kName);
      json::read(reader, elements[i]);
    }
    reader.close_array(N);
  }
  static void write(Writer& writer, const std::array<T, N>& elements) { write_list(writer, elements); }
};

/// Reads the members of an object as values of type `T` and hands each to `put(key, value)`.
template <class T, class Put>
void read_text_map(Reader& reader, Put put) {
  reader.open_object();
  while (reader.next_member()) {
    std::string key(reader.key());
    reader.colon();
    put(std::move(key), read_new<T>(reader));
  }
}

/// Writes a range of pairs of a text and a value as an object.
template <class Map>
void write_text_map(Writer& writer, const Map& map) {
  writer.open_object();
  for (const auto& [key, value] : map) {
    writer.key(key);
    json::write(writer, value);
  }
  writer.close_object();
}

/// An object; a repeated key keeps its last value.
template <class T, class Less>
struct Codec<std::map<std::string, T, Less>> {
  static void read(Reader& reader, std::map<std::string, T, Less>& map) {
    map.clear();
    read_text_map<T>(reader, [&](std::string key, T value) { map.insert_or_assign(std::move(key), std::move(value)); });
  }
  static void write(Writer& writer, const std::map<std::string, T, Less>& map) { write_text_map(writer, map); }
};

/// The form of a struct that stands for its one member: `struct Codec<Meters> : MemberCodec<&Meters::value> {}`.
template <auto Member>
struct MemberCodec {
  static void read(Reader& reader, auto& wrapper) { json::read(reader, wrapper.*Member); }
  static void write(Writer& writer, const auto& wrapper) { json::write(writer, wrapper.*Member); }
};

}  // namespace qm::json
