#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/color.h"
#include "model/core/ids.h"
#include "model/core/model_error.h"
#include "model/core/tag.h"

namespace qm {

// An operation that fails changes nothing.

inline constexpr std::size_t kMaxTags = 100'000;
inline constexpr std::size_t kMaxTagFolders = 100'000;
/// A folder at the top level has depth 1.
inline constexpr int kMaxTagFolderDepth = 8;

ModelResult<TagId> add_tag(Tags& tags, std::string_view name, Rgba8 color);
/// The tag, or null.
const Tag* get_tag(const Tags& tags, TagId id);
/// The tag with exactly this name.
std::optional<TagId> find_tag(const Tags& tags, std::string_view name);
ModelResult<> rename_tag(Tags& tags, TagId id, std::string_view name);
/// Removes only the record; `delete_tag` also takes the tag off what carries it.
ModelResult<Tag> remove_tag(Tags& tags, TagId id);
ModelResult<> set_tag_visible(Tags& tags, TagId id, bool visible);
ModelResult<> set_tag_dash(Tags& tags, TagId id, DashStyle dash);
ModelResult<> set_tag_color(Tags& tags, TagId id, Rgba8 color);
ModelResult<> set_tag_folder(Tags& tags, TagId id, std::optional<TagFolderId> folder);
ModelResult<> set_active_tag(Tags& tags, TagId id);

/// Whether the tag and all folders above it are shown. An unknown tag is.
bool tag_visible(const Tags& tags, TagId id);

/// The style that a typed word names, such as "dotted", "dots" or "Dash-Dot".
std::optional<DashStyle> parse_dash_style(std::string_view text);

// Below, a folder of none is the top level.

ModelResult<TagFolderId> add_tag_folder(Tags& tags, std::string_view name, std::optional<TagFolderId> parent);
ModelResult<> rename_tag_folder(Tags& tags, TagFolderId id, std::string_view name);
ModelResult<> move_tag_folder(Tags& tags, TagFolderId id, std::optional<TagFolderId> parent);
/// The folder's tags and folders move up to its parent, the folders under a numbered name where theirs is taken.
ModelResult<> remove_tag_folder(Tags& tags, TagFolderId id);
ModelResult<> set_folder_visible(Tags& tags, TagFolderId id, bool visible);
/// The first folder with exactly this name, under whatever parent.
std::optional<TagFolderId> find_tag_folder(const Tags& tags, std::string_view name);
/// Whether the folder and all above it are shown. An unknown folder is.
bool tag_folder_visible(const Tags& tags, std::optional<TagFolderId> folder);
/// Fails for a folder that does not exist.
ModelResult<> check_tag_folder(const Tags& tags, std::optional<TagFolderId> folder);
/// 0 for an unknown folder.
int folder_depth(const Tags& tags, TagFolderId id);
/// Whether `target` is `folder` or lies below it.
bool folder_is_within(const Tags& tags, TagFolderId folder, TagFolderId target);

/// Repairs tags from a file: the folder tree, folder names, the counters and the active tag.
void normalize_tags(Tags& tags);

}  // namespace qm
