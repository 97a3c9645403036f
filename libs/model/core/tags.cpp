/*
 * Edits and queries a model's tags and the tree of folders that holds them, all in one `Tags`
 * value that the caller passes in. A folder knows only its parent, so depth, containment and
 * visibility are worked out by one bounded walk upwards. Edits check first and write last, so a
 * failed one leaves the value as it was. `normalize_tags` brings loaded data to the state that the
 * edits rely on.
 */
#include "model/core/tags.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/words.h"
#include "model/core/id_counter.h"
#include "model/core/names.h"

namespace qm {
namespace {

using Parent = std::optional<TagFolderId>;

// The highest number tried, which bounds the search in `free_name`: "Beds 2" to "Beds 9999".
constexpr int kLastFolderNumber = 9999;

// Spellings accepted besides those in `Words<DashStyle>`. They are compared with the result of
// `keyword_form`, so an entry matches only if it is spelled in that form.
constexpr Word<DashStyle> kDashSynonyms[]{
    {DashStyle::Solid, "none"},        {DashStyle::Solid, "continuous"},     {DashStyle::Dashed, "dash"},
    {DashStyle::Dotted, "dot"},        {DashStyle::Dotted, "dots"},          {DashStyle::DashDot, "dashdot"},
    {DashStyle::LongDash, "longdash"}, {DashStyle::LongDash, "long_dashed"},
};

/// Calls `visit(id, folder)` for `start` and the folders above it until it answers false, and says whether it never
/// did. The walk is bounded, because the tree of a model that is being loaded may have cycles.
template <class Visit>
bool all_folders_above(const Tags& tags, Parent start, Visit visit) {
  // Allows nine folders, one more than the greatest depth, so that a cycle or a chain that is too
  // deep counts as 9 in `folder_depth` and differs from a legal 8.
  for (int steps = 0; start && steps <= kMaxTagFolderDepth; ++steps) {
    const TagFolder* folder = tags.folders.get(*start);
    // A missing folder ends the walk as the top level does, so an unknown folder has depth 0 and
    // counts as visible.
    if (!folder) break;
    if (!visit(*start, *folder)) return false;
    start = folder->parent;
  }
  return true;
}

/// The number of levels that a folder and those below it take up.
int folder_height(const Tags& tags, TagFolderId id) {
  int deepest = 0;
  for (const auto& [other, folder] : tags.folders) {
    if (folder_is_within(tags, id, other)) deepest = std::max(deepest, folder_depth(tags, other));
  }
  // The folder itself counts as within. With it at depth 2 and its deepest descendant at depth 4,
  // the height is 4 - 2 + 1 = 3.
  return deepest - folder_depth(tags, id) + 1;
}

// Tests where the deepest folder would end up: a height of 3 fits below a parent at depth 5, but
// not at depth 6. An unknown parent would count as depth 0, so callers first check that it exists.
ModelResult<> check_depth(const Tags& tags, Parent parent, int height) {
  const int depth = parent ? folder_depth(tags, *parent) : 0;
  if (depth + height > kMaxTagFolderDepth) return fail(ModelError::limit_exceeded("tag folder depth"));
  return {};
}

// `self` is the folder being renamed or moved, which must not clash with its own name; none for a
// new folder.
bool sibling_has_name(const Tags& tags, std::string_view name, Parent parent, std::optional<TagFolderId> self) {
  const auto is_sibling = [&](TagFolderId id) { return id != self && tags.folders.at(id).parent == parent; };
  return tags.folders.find(name, is_sibling).has_value();
}

ModelResult<std::string> check_folder_name(const Tags& tags, std::string_view text, Parent parent,
                                           std::optional<TagFolderId> self) {
  std::string name = QM_TRY(validate_name(text));
  if (sibling_has_name(tags, name, parent, self)) return fail(ModelError::invalid_name(name));
  return name;
}

/// Gives folders names that none of their siblings has: "Beds", else "Beds 2", "Beds 3" and so on.
class FolderNamer {
 public:
  // Takes a snapshot that `place` keeps up to date, so names given earlier in the same
  // `update_all` count as taken.
  explicit FolderNamer(const Tags& tags) {
    for (const auto& [id, folder] : tags.folders) taken_.insert({folder.parent, folder.name});
  }

  void place(TagFolder& folder, Parent parent, const std::string& name) {
    // Takes out the folder's own entry so that it can keep its name; its parent and name must
    // still be as recorded. Of two siblings called "Beds", the first one placed becomes "Beds 2",
    // as the other's entry is still there, and the second keeps "Beds".
    taken_.erase(taken_.find({folder.parent, folder.name}));
    folder.name = free_name(parent, name);
    folder.parent = parent;
    taken_.insert({parent, folder.name});
  }

 private:
  std::string free_name(Parent parent, const std::string& name) {
    if (!taken_.contains({parent, name})) return name;
    // Goes on from where the last search for this parent and name stopped, so that many folders of
    // one name don't each start again at 2.
    int& number = next_number_.try_emplace({parent, name}, 2).first->second;
    for (; number <= kLastFolderNumber; ++number) {
      std::string numbered = fmt::format("{} {}", name, number);
      if (!taken_.contains({parent, numbered})) return numbered;
    }
    return name;
  }

  // A multiset, because siblings in loaded data may share a name, and taking out one entry must
  // leave the other.
  std::multiset<std::pair<Parent, std::string>> taken_;
  std::map<std::pair<Parent, std::string>, int> next_number_;
};

/// Whether the folder lies on a cycle or deeper than folders may.
bool is_misplaced(const Tags& tags, TagFolderId id) {
  const Parent parent = tags.folders.at(id).parent;
  // A cycle too long for `folder_is_within` to close still gives the parent a depth of 9, which
  // the second test catches. A parent at depth 8 is refused too, as the folder would be at 9.
  return parent && (folder_is_within(tags, id, *parent) || folder_depth(tags, *parent) >= kMaxTagFolderDepth);
}

// The order matters: dropping surplus folders can leave orphans, which the next pass moves to the
// top level, and names come after both passes on parents because they depend on the final
// siblings.
void normalize_folders(Tags& tags) {
  std::size_t count = 0;
  for (const auto& [id, folder] : SharedMap(tags.folders.records())) {
    if (++count > kMaxTagFolders) tags.folders.remove(id);
  }
  tags.folders.update_all([&](TagFolderId id, TagFolder& folder) {
    if (folder.parent == id || !check_tag_folder(tags, folder.parent)) folder.parent.reset();
  });
  tags.folders.update_all([&](TagFolderId id, TagFolder& folder) {
    if (is_misplaced(tags, id)) folder.parent.reset();
  });
  FolderNamer namer(tags);
  tags.folders.update_all([&](TagFolderId, TagFolder& folder) {
    namer.place(folder, folder.parent, validate_name(folder.name).value_or("Folder"));
  });
  raise_id_counter(tags.next_folder, tags.folders);
}

}  // namespace

Tags tags_new() {
  // Built once and copied for each call. Untagged goes in directly and not through `add_tag`, so
  // `next` is still 0.
  static const Tags kNew = [] {
    Tags tags;
    tags.tags.insert(kUntagged, {.name = "Untagged"});
    return tags;
  }();
  return kNew;
}

ModelResult<TagId> add_tag(Tags& tags, std::string_view name, Rgba8 color) {
  std::string clean = QM_TRY(validate_name(name));
  if (find_tag(tags, clean)) return fail(ModelError::invalid_name(clean));
  if (tags.tags.size() >= kMaxTags) return fail(ModelError::limit_exceeded("tags"));
  // Comes after the other checks, so that a refused tag uses up no id.
  const TagId id = QM_TRY(take_next_id<TagId>(tags.next, "tags"));
  tags.tags.insert(id, {.name = std::move(clean), .color = color});
  return id;
}

const Tag* get_tag(const Tags& tags, TagId id) { return tags.tags.get(id); }

std::optional<TagId> find_tag(const Tags& tags, std::string_view name) { return tags.tags.find(name); }

ModelResult<> rename_tag(Tags& tags, TagId id, std::string_view name) {
  if (id == kUntagged) return fail(ModelError::not_allowed("Untagged cannot be renamed"));
  return rename_uniquely(tags.tags, id, name);
}

ModelResult<Tag> remove_tag(Tags& tags, TagId id) {
  if (id == kUntagged) return fail(ModelError::not_allowed("Untagged cannot be removed"));
  Tag removed = QM_TRY(tags.tags.remove(id));
  // Keeps `active` on a tag that exists; Untagged is there to fall back on because it cannot be
  // removed.
  if (tags.active == id) tags.active = kUntagged;
  return removed;
}

ModelResult<> set_tag_visible(Tags& tags, TagId id, bool visible) {
  if (id == kUntagged && !visible) return fail(ModelError::not_allowed("Untagged cannot be hidden"));
  return tags.tags.update(id, [&](Tag& tag) { tag.visible = visible; });
}

ModelResult<> set_tag_dash(Tags& tags, TagId id, DashStyle dash) {
  return tags.tags.update(id, [&](Tag& tag) { tag.dash = dash; });
}

ModelResult<> set_tag_color(Tags& tags, TagId id, Rgba8 color) {
  return tags.tags.update(id, [&](Tag& tag) { tag.color = color; });
}

ModelResult<> set_tag_folder(Tags& tags, TagId id, Parent folder) {
  if (id == kUntagged && folder) return fail(ModelError::not_allowed("Untagged stays at the top level"));
  QM_TRY(check_tag_folder(tags, folder));
  return tags.tags.update(id, [&](Tag& tag) { tag.folder = folder; });
}

ModelResult<> set_active_tag(Tags& tags, TagId id) {
  QM_TRY(tags.tags.require(id));
  tags.active = id;
  return {};
}

bool tag_visible(const Tags& tags, TagId id) {
  const Tag* tag = get_tag(tags, id);
  return !tag || (tag->visible && tag_folder_visible(tags, tag->folder));
}

std::optional<DashStyle> parse_dash_style(std::string_view text) {
  const std::string word = keyword_form(text);
  for (const auto& synonym : kDashSynonyms) {
    if (synonym.text == word) return synonym.value;
  }
  return parse_word<DashStyle>(word);
}

ModelResult<TagFolderId> add_tag_folder(Tags& tags, std::string_view name, Parent parent) {
  QM_TRY(check_tag_folder(tags, parent));
  std::string clean = QM_TRY(check_folder_name(tags, name, parent, std::nullopt));
  QM_TRY(check_depth(tags, parent, 1));
  if (tags.folders.size() >= kMaxTagFolders) return fail(ModelError::limit_exceeded("tag folders"));
  const TagFolderId id = QM_TRY(take_next_id<TagFolderId>(tags.next_folder, "tag folders"));
  tags.folders.insert(id, {.name = std::move(clean), .parent = parent});
  return id;
}

ModelResult<> rename_tag_folder(Tags& tags, TagFolderId id, std::string_view name) {
  const Parent parent = QM_TRY(tags.folders.require(id))->parent;
  const std::string clean = QM_TRY(check_folder_name(tags, name, parent, id));
  return tags.folders.update(id, [&](TagFolder& folder) { folder.name = clean; });
}

ModelResult<> move_tag_folder(Tags& tags, TagFolderId id, Parent parent) {
  TagFolder moved = *QM_TRY(tags.folders.require(id));
  QM_TRY(check_tag_folder(tags, parent));
  // Also refuses the folder as its own parent, since `folder_is_within` is true for equal ids.
  if (parent && folder_is_within(tags, id, *parent)) return fail(ModelError::component_cycle());
  QM_TRY(check_depth(tags, parent, folder_height(tags, id)));
  // A name already taken under the new parent makes the move fail; it is not numbered as in
  // `remove_tag_folder`.
  moved.name = QM_TRY(check_folder_name(tags, moved.name, parent, id));
  moved.parent = parent;
  tags.folders.insert(id, std::move(moved));
  return {};
}

ModelResult<> remove_tag_folder(Tags& tags, TagFolderId id) {
  const Parent parent = QM_TRY(tags.folders.remove(id)).parent;
  tags.tags.update_all([&](TagId, Tag& tag) {
    if (tag.folder == id) tag.folder = parent;
  });
  // Made after the removal, so that the removed folder's name is free: a "Beds" inside the removed
  // "Beds" can move up without a number.
  FolderNamer namer(tags);
  tags.folders.update_all([&](TagFolderId, TagFolder& folder) {
    if (folder.parent == id) namer.place(folder, parent, folder.name);
  });
  return {};
}

// Leaves the flags of the folders below alone, so showing this folder again brings back what each
// had before.
ModelResult<> set_folder_visible(Tags& tags, TagFolderId id, bool visible) {
  return tags.folders.update(id, [&](TagFolder& folder) { folder.visible = visible; });
}

std::optional<TagFolderId> find_tag_folder(const Tags& tags, std::string_view name) { return tags.folders.find(name); }

bool tag_folder_visible(const Tags& tags, Parent folder) {
  return all_folders_above(tags, folder, [](TagFolderId, const TagFolder& above) { return above.visible; });
}

ModelResult<> check_tag_folder(const Tags& tags, Parent folder) {
  if (folder) QM_TRY(tags.folders.require(*folder));
  return {};
}

int folder_depth(const Tags& tags, TagFolderId id) {
  int depth = 0;
  all_folders_above(tags, id, [&](TagFolderId, const TagFolder&) {
    ++depth;
    return true;
  });
  return depth;
}

bool folder_is_within(const Tags& tags, TagFolderId folder, TagFolderId target) {
  return target == folder ||
         !all_folders_above(tags, target, [&](TagFolderId, const TagFolder& above) { return above.parent != folder; });
}

void normalize_tags(Tags& tags) {
  normalize_folders(tags);
  // Needs the settled folders, so that a tag whose folder was dropped goes to the top level.
  // Untagged is made to obey what the setters enforce: visible and in no folder.
  tags.tags.update_all([&](TagId id, Tag& tag) {
    if (id == kUntagged) tag.visible = true;
    if (id == kUntagged || !check_tag_folder(tags, tag.folder)) tag.folder.reset();
  });
  raise_id_counter(tags.next, tags.tags);
  if (!tags.tags.contains(tags.active)) tags.active = kUntagged;
}

}  // namespace qm
