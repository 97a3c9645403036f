#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>

#include "json/choice.h"
#include "json/codec.h"
#include "model/core/ids.h"
#include "model/core/owner.h"

// The JSON forms of ids, which are bare numbers in a file, and of maps keyed by them.
namespace qm::json {

template <char Letter>
struct Codec<Id<Letter>> : MemberCodec<&Id<Letter>::value> {};

template <>
struct Union<EntityId> {
  static constexpr std::string_view words[]{"Vertex", "Edge", "Face", "Instance"};
};

template <>
struct Codec<Owner> {
  static constexpr std::string_view kWords[]{"Root", "Definition"};

  static void read(Reader& reader, Owner& owner) {
    ChoiceReader choice(reader, kWords);
    owner = Owner::root();
    choice.index() == 0 ? choice.finish_empty() : choice.finish(owner.definition.emplace());
  }
  static void write(Writer& writer, const Owner& owner) {
    owner.is_root() ? writer.string(kWords[0]) : write_choice(writer, kWords[1], *owner.definition);
  }
};

template <class Map>
concept IdMap = std::same_as<typename Map::key_type, Id<Map::key_type::kLetter>> && requires {
  typename Map::mapped_type;
};

/// An object with the ids in quotes as its keys, ascending. A repeated key keeps its last record.
template <IdMap Map>
struct Codec<Map> {
  static void read(Reader& reader, Map& map) {
    if (!map.empty()) map = Map{};
    reader.open_object();
    while (reader.next_member()) {
      const typename Map::key_type id{reader.numeric_key()};
      reader.colon();
      auto record = read_new<typename Map::mapped_type>(reader);
      if constexpr (requires { map.insert_or_assign(id, std::move(record)); }) {
        map.insert_or_assign(id, std::move(record));
      } else {
        map.insert(id, std::move(record));
      }
    }
  }

  static void write(Writer& writer, const Map& map) {
    writer.open_object();
    for (const auto& [id, record] : map) {
      writer.numeric_key(id.value);
      json::write(writer, record);
    }
    writer.close_object();
  }
};

}  // namespace qm::json
