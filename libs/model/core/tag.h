#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/words.h"
#include "color/color.h"
#include "model/core/ids.h"
#include "model/core/named_map.h"

namespace qm {

/// Written "tf3" in text.
using TagFolderId = Id<'F'>;

template <>
inline std::string id_text(TagFolderId id) {
  return "tf" + std::to_string(id.value);
}

enum class DashStyle : std::uint8_t { Solid, Dashed, Dotted, DashDot, LongDash };

template <>
struct Words<DashStyle> {
  using enum DashStyle;
  static constexpr Word<DashStyle> table[]{
      {Solid, "solid"}, {Dashed, "dashed"}, {Dotted, "dotted"}, {DashDot, "dash_dot"}, {LongDash, "long_dash"}};
};

/// A class of entities that are shown and hidden together.
struct Tag {
  std::string name;
  bool visible = true;
  Rgba8 color{220, 220, 220, 255};
  DashStyle dash = DashStyle::Solid;
  std::optional<TagFolderId> folder{};  ///< None at the top level.
  bool operator==(const Tag&) const = default;
};

/// Groups tags and other folders. A hidden folder hides all that is below it.
struct TagFolder {
  std::string name;
  bool visible = true;
  std::optional<TagFolderId> parent{};
  bool operator==(const TagFolder&) const = default;
};

/// The tags of a model; `tags_new` makes those of a new one. Operations are in tags.h.
struct Tags {
  NamedMap<TagId, Tag> tags;
  std::uint64_t next = 0;  ///< The last tag id handed out.
  NamedMap<TagFolderId, TagFolder> folders;
  std::uint64_t next_folder = 0;
  TagId active = kUntagged;  ///< The tag that new geometry gets.
  bool operator==(const Tags&) const = default;
};

/// Only the Untagged tag.
Tags tags_new();

}  // namespace qm
