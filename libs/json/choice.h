#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/words.h"
#include "json/codec.h"
#include "json/record.h"

/// The JSON forms of enumerations and of `std::variant`s.
namespace qm::json {

/// The table that gives a `std::variant` its JSON form: `words` has one word for each alternative, in their order.
///
/// With nothing more, an empty alternative is its word, "Root", and any other an object with the word as its one key,
/// {"Definition":12}. With a `tag`, every alternative is empty or a record, and the word stands among its members,
/// {"kind":"color","color":[0,0,0,255]}:
///
///     template <>
///     struct json::Union<Sky> {
///       static constexpr std::string_view name = "Sky", tag = "kind";
///       static constexpr std::string_view words[]{"physical", "color", "hdri"};
///     };
template <class Variant>
struct Union;

template <class T>
concept HasUnion = requires {
  Union<T>::words;
};

template <class T>
concept HasTaggedUnion = HasUnion<T> && requires {
  Union<T>::tag;
};

using WordList = std::span<const std::string_view>;

/// Reads a choice that is a word, or an object with the word as its one key.
class ChoiceReader {
 public:
  /// Reads as far as the word.
  ChoiceReader(Reader& reader, WordList words);

  /// The place of the word in the list; 0 after an error.
  [[nodiscard]] std::size_t index() const { return index_; }

  /// Reads the rest of a choice that carries no data.
  void finish_empty();

  /// Reads the rest of a choice that carries `data`.
  template <class T>
  void finish(T& data) {
    if (!is_object_) return fail_without_data(is_variant_record<T>() ? "struct variant" : "newtype variant");
    json::read(reader_, data);
    reader_.close_single_member();
  }

 private:
  template <class T>
  static constexpr bool is_variant_record() {
    if constexpr (HasRecord<T>) return kShapeOf<T>.is_variant();
    return false;
  }

  void open_object();
  void fail_without_data(std::string_view expected);

  Reader& reader_;
  std::size_t index_ = 0;
  bool is_object_ = false;
};

/// Writes a choice that carries `data`.
template <class T>
void write_choice(Writer& writer, std::string_view word, const T& data) {
  writer.open_object();
  writer.plain_key(word);
  json::write(writer, data);
  writer.close_object();
}

/// Reads an object whose word stands anywhere among its members, or an array that begins with the word.
class TaggedReader {
 public:
  /// Finds the word.
  TaggedReader(Reader& reader, std::string_view name, std::string_view tag, WordList words);

  /// The place of the word in the list; 0 after an error.
  [[nodiscard]] std::size_t index() const { return index_; }

  /// Reads the other members into `record`.
  void finish(const RecordShape& shape, void* record);

 private:
  void find_tag(std::string_view tag, WordList words);
  std::size_t read_tag(WordList words);

  Reader& reader_;
  std::size_t index_ = 0;
  bool is_object_ = false;
};

namespace detail {

/// Makes `variant` hold a new alternative number `index` and passes that to `fill`.
template <class Variant, class Fill>
void emplace_alternative(Variant& variant, std::size_t index, Fill fill) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    static_assert(sizeof...(I) == std::size(Union<Variant>::words));
    ((index == I ? fill(variant.template emplace<I>()) : void()), ...);
  }
  (std::make_index_sequence<std::variant_size_v<Variant>>{});
}

}  // namespace detail

/// An enumeration is one of its words (base/words.h).
template <HasWords Enum>
struct Codec<Enum> {
  static constexpr auto kWords = [] {
    std::array<std::string_view, std::size(Words<Enum>::table)> words;
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = Words<Enum>::table[i].text;
    return words;
  }();

  static void read(Reader& reader, Enum& value) {
    ChoiceReader choice(reader, kWords);
    choice.finish_empty();
    value = Words<Enum>::table[choice.index()].value;
  }
  static void write(Writer& writer, Enum value) { writer.string(word_of(value)); }
};

template <HasUnion Variant>
requires(!HasTaggedUnion<Variant>) struct Codec<Variant> {
  static void read(Reader& reader, Variant& variant) {
    ChoiceReader choice(reader, Union<Variant>::words);
    detail::emplace_alternative(variant, choice.index(), [&]<class T>(T& data) {
      if constexpr (std::is_empty_v<T>) {
        choice.finish_empty();
      } else {
        choice.finish(data);
      }
    });
  }

  static void write(Writer& writer, const Variant& variant) {
    const std::string_view word = Union<Variant>::words[variant.index()];
    std::visit(
        [&]<class T>(const T& data) {
          if constexpr (std::is_empty_v<T>) {
            writer.string(word);
          } else {
            write_choice(writer, word, data);
          }
        },
        variant);
  }
};

/// Writes the tag and the fields of `variant` into an open object.
template <HasTaggedUnion Variant>
void write_members(Writer& writer, const Variant& variant) {
  writer.plain_key(Union<Variant>::tag);
  writer.string(Union<Variant>::words[variant.index()]);
  std::visit(
      [&]<class T>(const T& data) {
        if constexpr (!std::is_empty_v<T>) write_members(writer, data);
      },
      variant);
}

template <HasTaggedUnion Variant>
struct Codec<Variant> {
  static void read(Reader& reader, Variant& variant) {
    TaggedReader tagged(reader, Union<Variant>::name, Union<Variant>::tag, Union<Variant>::words);
    detail::emplace_alternative(variant, tagged.index(), [&]<class T>(T& data) {
      if constexpr (std::is_empty_v<T>) {
        tagged.finish({}, &data);
      } else {
        tagged.finish(kShapeOf<T>, &data);
      }
    });
  }

  static void write(Writer& writer, const Variant& variant) {
    writer.open_object();
    write_members(writer, variant);
    writer.close_object();
  }
};

}  // namespace qm::json
