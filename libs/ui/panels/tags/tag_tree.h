#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "model/core/tag.h"

// Tags and their folders, as one indented list.
namespace qm::ui {

using TagNode = std::variant<TagId, TagFolderId>;

/// The tag that cannot be hidden, renamed, moved or deleted.
inline constexpr TagNode kUntaggedNode = kUntagged;

struct TagTreeRow {
  TagNode node;
  int depth = 0;
};

/// At each level the folders by name, each followed by what it holds unless it is collapsed, and then the tags by id.
std::vector<TagTreeRow> tag_tree_rows(const Tags& tags, const std::set<TagFolderId>& collapsed);

bool node_exists(const Tags& tags, TagNode node);
const std::string& node_name(const Tags& tags, TagNode node);

/// The folder that it lies in.
std::optional<TagFolderId> node_parent(const Tags& tags, TagNode node);

/// Where something goes that is added at, or dropped on, this row: into the folder, or beside the tag.
std::optional<TagFolderId> folder_at(const Tags& tags, TagNode node);

/// False when a folder would come to lie inside itself.
bool can_move_into(const Tags& tags, TagNode node, std::optional<TagFolderId> folder);

}  // namespace qm::ui
