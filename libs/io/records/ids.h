/*
 * Reads and writes ids, entity ids, owners and maps keyed by ids. The map codec covers the types
 * that satisfy `IdMap` and picks its way of reading at compile time: record values are read in
 * batches and then merged, other values go in one member at a time. Writing is a plain walk over
 * the map. An id's letter is in its type alone, so the type being read decides what a number
 * becomes.
 */
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "json/choice.h"
#include "json/codec.h"
#include "json/member_runs.h"
#include "json/record.h"
#include "model/core/ids.h"
#include "model/core/owner.h"

// The JSON forms of ids, which are bare numbers in a file, and of maps keyed by them.
namespace qm::json {

template <char Letter>
struct Codec<Id<Letter>> : MemberCodec<&Id<Letter>::value> {};

// Nothing but position ties a word to a kind, so the order here has to follow the order of the
// kinds in `EntityId`.
template <>
struct Union<EntityId> {
  static constexpr std::string_view words[]{"Vertex", "Edge", "Face", "Instance"};
};

template <>
struct Codec<Owner> {
  static constexpr std::string_view kWords[]{"Root", "Definition"};

  static void read(Reader& reader, Owner& owner) {
    ChoiceReader choice(reader, kWords);
    // The owner is first reset to root, so index 0 has nothing more to set. For index 1, `emplace`
    // makes an empty definition id that `finish` then fills.
    owner = Owner::root();
    choice.index() == 0 ? choice.finish_empty() : choice.finish(owner.definition.emplace());
  }
  static void write(Writer& writer, const Owner& owner) {
    owner.is_root() ? writer.string(kWords[0]) : write_choice(writer, kWords[1], *owner.definition);
  }
};

// The key must be exactly an `Id`, so that maps with other keys do not match this codec.
template <class Map>
concept IdMap = std::same_as<typename Map::key_type, Id<Map::key_type::kLetter>> && requires {
  typename Map::mapped_type;
};

/// An object with the ids in quotes as its keys, ascending. A repeated key keeps its last record.
template <IdMap Map>
struct Codec<Map> {
  using Key = typename Map::key_type;
  using Mapped = typename Map::mapped_type;
  using Member = std::pair<Key, Mapped>;

  static void read(Reader& reader, Map& map) {
    // Members are only added below, so entries left from before would otherwise mix with those
    // read.
    if (!map.empty()) map = Map{};
    reader.open_object();
    const auto read_member = [](Reader& from) {
      const Key id{from.numeric_key()};
      from.colon();
      return Member{id, read_new<Mapped>(from)};
    };
    const auto put = [&](Member&& member) {
      // `insert_or_assign` is preferred because a standard map's `insert` would keep the first
      // record of a repeated key, not the last.
      if constexpr (requires { map.insert_or_assign(member.first, std::move(member.second)); }) {
        map.insert_or_assign(member.first, std::move(member.second));
      } else {
        map.insert(member.first, std::move(member.second));
      }
    };
    if constexpr (HasRecord<Mapped> && requires { typename Map::Batch; }) {
      // The records are laid out as the store keeps them on the threads that read them.
      using Batch = typename Map::Batch;
      // The key of the record's first field is handed over, so changing the field order of
      // `Record<Mapped>` changes what is passed here.
      read_numbered_members<Batch>(
          reader, std::get<0>(Record<Mapped>::fields).key,
          [](Reader& from, Batch& batch) {
            const Key id{from.numeric_key()};
            from.colon();
            batch.add(id, read_new<Mapped>(from));
          },
          [&](Batch&& batch) { map.insert(std::move(batch)); });
    } else if constexpr (HasRecord<Mapped>) {
      using Batch = std::vector<Member>;
      read_numbered_members<Batch>(
          reader, std::get<0>(Record<Mapped>::fields).key,
          [&](Reader& from, Batch& batch) { batch.push_back(read_member(from)); },
          [&](Batch&& batch) {
            // Going through the batch in order lets the later of two equal keys win.
            for (Member& member : batch) put(std::move(member));
          });
    } else {
      while (reader.next_member()) put(read_member(reader));
    }
  }

  static void write(Writer& writer, const Map& map) {
    writer.open_object();
    // Nothing is sorted here: the keys come out ascending only if the map iterates in that order.
    for (const auto& [id, record] : map) {
      writer.numeric_key(id.value);
      json::write(writer, record);
    }
    writer.close_object();
  }
};

}  // namespace qm::json
