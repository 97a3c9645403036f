/*
 * Turns the tags and their folders into the rows of an indented list, and answers questions about
 * a single row. `tag_tree_rows` first groups everything by the folder it lies in and then walks
 * those groups from the top level down. `node_name` and `node_parent` need a node that exists,
 * since `at` throws for a missing one; `node_exists` is the test to make before them.
 */
#include "ui/panels/tags/tag_tree.h"

#include <algorithm>
#include <map>

#include "model/core/tags.h"

namespace qm::ui {
namespace {

// What lies directly in one folder, not what its inner folders hold.
struct FolderContents {
  std::vector<TagFolderId> folders;
  std::vector<TagId> tags;
};

using ContentsByFolder = std::map<std::optional<TagFolderId>, FolderContents>;

ContentsByFolder sort_into_folders(const Tags& tags) {
  ContentsByFolder contents;
  // The empty key gathers what lies at the top level. Tags keep the order of `tags.tags`; only the
  // folders are sorted below.
  for (const auto& [id, tag] : tags.tags) contents[tag.folder].tags.push_back(id);
  for (const auto& [id, folder] : tags.folders) contents[folder.parent].folders.push_back(id);
  for (auto& [parent, inside] : contents) {
    std::ranges::stable_sort(inside.folders, {},
                             [&](TagFolderId id) { return std::string_view(tags.folders.at(id).name); });
  }
  return contents;
}

void list_level(const ContentsByFolder& contents, const std::set<TagFolderId>& collapsed,
                std::optional<TagFolderId> parent, int depth, std::vector<TagTreeRow>& rows) {
  const auto level = contents.find(parent);
  // A folder that holds nothing has no entry in the map.
  if (level == contents.end()) return;
  for (const TagFolderId folder : level->second.folders) {
    rows.push_back({folder, depth});
    // A collapsed folder keeps its own row and loses everything below it. With A holding B and B
    // holding a tag, the depths are 0, 1 and 2; collapsing B drops the tag, and collapsing A
    // leaves A alone.
    if (!collapsed.contains(folder)) list_level(contents, collapsed, folder, depth + 1, rows);
  }
  for (const TagId tag : level->second.tags) rows.push_back({tag, depth});
}

}  // namespace

std::vector<TagTreeRow> tag_tree_rows(const Tags& tags, const std::set<TagFolderId>& collapsed) {
  std::vector<TagTreeRow> rows;
  list_level(sort_into_folders(tags), collapsed, std::nullopt, 0, rows);
  return rows;
}

bool node_exists(const Tags& tags, TagNode node) {
  const TagId* tag = std::get_if<TagId>(&node);
  return tag ? tags.tags.contains(*tag) : tags.folders.contains(std::get<TagFolderId>(node));
}

const std::string& node_name(const Tags& tags, TagNode node) {
  const TagId* tag = std::get_if<TagId>(&node);
  return tag ? tags.tags.at(*tag).name : tags.folders.at(std::get<TagFolderId>(node)).name;
}

std::optional<TagFolderId> node_parent(const Tags& tags, TagNode node) {
  const TagId* tag = std::get_if<TagId>(&node);
  return tag ? tags.tags.at(*tag).folder : tags.folders.at(std::get<TagFolderId>(node)).parent;
}

std::optional<TagFolderId> folder_at(const Tags& tags, TagNode node) {
  const TagFolderId* folder = std::get_if<TagFolderId>(&node);
  return folder ? std::optional(*folder) : node_parent(tags, node);
}

bool can_move_into(const Tags& tags, TagNode node, std::optional<TagFolderId> folder) {
  const TagFolderId* moved = std::get_if<TagFolderId>(&node);
  // Tags can go anywhere, and anything can go to the top level, so only a folder moved into a
  // folder is looked into.
  return !moved || !folder || !folder_is_within(tags, *moved, *folder);
}

}  // namespace qm::ui
