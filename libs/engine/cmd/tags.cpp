// Tags and their folders.

#include "model/core/tags.h"

#include <array>

#include <fmt/format.h>

#include "engine/cmd/material_args.h"
#include "engine/cmd/mode_arg.h"
#include "engine/cmd/name_args.h"
#include "engine/cmd/tags.h"
#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/tagging.h"
#include "engine/listings.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/assign.h"

namespace qm {
namespace {

// Shared by the single `tag` argument and the `tags` list, so an unknown tag gives the same error
// in both.
EngineResult<TagId> existing_tag(const Session& session, const Args& args, const Json& value) {
  if (const auto tag = resolve_tag(session.model, value)) return *tag;
  return args.invalid("no tag {}", value_preview(value));
}

// A missing argument and an unknown tag fail with different messages. Callers can use the returned
// id without looking it up again.
EngineResult<TagId> req_tag(const Session& session, const Args& args) {
  const Json* value = args.find("tag");
  if (!value) return args.invalid(R"(`tag` (tag id like "t1" or name) is required)");
  return existing_tag(session, args, *value);
}

// There are three outcomes: an absent or null value gives an empty optional, a known folder gives
// its id, and anything else is an error. Most callers pass the empty optional on as the top level.
EngineResult<std::optional<TagFolderId>> arg_tag_folder(const Session& session, const Args& args,
                                                        std::string_view key) {
  const Json* value = args.find(key);
  if (!value) return std::nullopt;
  if (const auto folder = resolve_tag_folder(session.model, *value)) return folder;
  return args.invalid("no tag folder {}", value_preview(*value));
}

EngineResult<TagFolderId> req_tag_folder(const Session& session, const Args& args) {
  // Here an empty optional is an error, since the commands that use this reader need a real
  // folder.
  if (const auto folder = QM_TRY(arg_tag_folder(session, args, "folder"))) return *folder;
  return args.invalid(R"(`folder` (folder id like "tf1" or name) is required)");
}

/// The arguments `color` and `dash`.
struct TagLook {
  // Each field stays empty when its argument was not given. tag_set then leaves that property
  // alone, and tag_add picks a colour itself.
  std::optional<Rgba8> color;
  std::optional<DashStyle> dash;
};

EngineResult<TagLook> look_arguments(const Args& args) {
  TagLook look;
  // Alpha is forced to 255, so a tag colour given as an argument is opaque.
  if (const auto color = QM_TRY(optional_colour(args, "color"))) look.color = color->with_alpha(255);
  if (const auto word = QM_TRY(args.optional_text("dash"))) {
    // An unknown word parses to none, which is told apart from a missing argument because this
    // test runs only when a word was given.
    look.dash = parse_dash_style(*word);
    if (!look.dash) {
      return args.invalid("`dash` must be solid, dashed, dotted, dash_dot or long_dash, got {}", word_excerpt(*word));
    }
  }
  return look;
}

Rgba8 next_tag_colour(const Tags& tags) {
  constexpr std::array<std::uint32_t, 10> kPalette{0xd6604d, 0x4e7bc8, 0x66a656, 0xdea83e, 0x9668be,
                                                   0x40a8aa, 0xc47098, 0x8c785c, 0x788ca0, 0xb0ba46};
  // The choice follows the number of tags, not the colours in use. With 1 tag stored the index is
  // 0, with 4 it is 3, and with 11 it wraps to 0 again. After a deletion a colour can therefore
  // come up a second time.
  return Rgba8::from_rgb(kPalette[(tags.tags.size() - 1) % kPalette.size()]);
}

// Tries "Folder 1", "Folder 2" and so on until no folder under the same parent has the name. With
// "Folder 1" and "Folder 3" there, the result is "Folder 2". Folders under other parents do not
// count, so the same name may occur elsewhere in the tree. An empty `parent` compares against the
// top-level folders.
std::string next_folder_name(const Tags& tags, std::optional<TagFolderId> parent) {
  const auto is_sibling = [&](TagFolderId id) { return tags.folders.at(id).parent == parent; };
  for (int number = 1; number <= 9999; ++number) {
    std::string name = fmt::format("Folder {}", number);
    if (!tags.folders.find(name, is_sibling)) return name;
  }
  return "Folder";
}

CommandResult list_tags(Session& session, const Args&) {
  const Model& model = session.model;
  return Json{{"active", model.tags.active}, {"tags", tags_to_json(model)}, {"folders", tag_folders_to_json(model)}};
}

// All arguments are read before the model is opened for change, so a wrong colour, dash or folder
// fails before a tag is added.
CommandResult tag_add(Session& session, const Args& args) {
  const std::string name = QM_TRY(name_as_given(args));
  const TagLook look = QM_TRY(look_arguments(args));
  const auto folder = QM_TRY(arg_tag_folder(session, args, "folder"));

  Tags& tags = model_mut(session).tags;
  // The default colour is worked out before the tag goes in, so the count it uses leaves out the
  // new tag.
  const TagId tag = QM_TRY(add_tag(tags, name, look.color.value_or(next_tag_colour(tags))));
  if (look.dash) QM_TRY(set_tag_dash(tags, tag, *look.dash));
  // An empty `folder` is passed on as well and stands for the top level.
  QM_TRY(set_tag_folder(tags, tag, folder));
  return Json{{"tag", tag}};
}

// `ids` may be empty: tag_set passes none when only the look changes, and tag_tool passes none
// when it only sets the tool's tag. The reply keeps the same form in those cases.
CommandResult tag_and_report(Session& session, std::span<const EntityId> ids, TagId tag) {
  const std::size_t tagged = QM_TRY(tag_entities(session, ids, tag));
  return Json{{"tag", tag}, {"tagged", tagged}};
}

// Does two jobs: it changes the look of the tag, and it puts the tag on targets. The look alone is
// enough for a valid call, but without a look there must be something to tag.
CommandResult tag_set(Session& session, const Args& args) {
  const TagId tag = QM_TRY(req_tag(session, args));
  const TagLook look = QM_TRY(look_arguments(args));
  if (look.color) QM_TRY(set_tag_color(model_mut(session).tags, tag, *look.color));
  if (look.dash) QM_TRY(set_tag_dash(model_mut(session).tags, tag, *look.dash));
  // This must return before the targets are read, because that reader falls back to the selection.
  // Otherwise a call that only recolours a tag would also tag whatever is selected.
  if ((look.color || look.dash) && !args.has("ids")) return tag_and_report(session, {}, tag);
  const EntitiesAndAnnotations targets = QM_TRY(require_targets_and_annotations(session, args));
  // Annotations and entities are tagged by separate calls and reported as one sum, so counts of 2
  // and 3 give "tagged": 5.
  const std::size_t labels = QM_TRY(tag_annotations(session, targets.annotations, tag));
  const std::size_t tagged = QM_TRY(tag_entities(session, targets.entities, tag));
  return Json{{"tag", tag}, {"tagged", labels + tagged}};
}

CommandResult tag_visibility(Session& session, const Args& args) {
  const TagId tag = QM_TRY(req_tag(session, args));
  // Leaving out `visible` shows the tag. It does not toggle, unlike tag_folder_visibility.
  const bool visible = QM_TRY(args.flag_or("visible", true));
  QM_TRY(set_tag_visible(model_mut(session).tags, tag, visible));
  return Json{{"tag", tag}, {"visible", visible}};
}

CommandResult tag_rename(Session& session, const Args& args) {
  const TagId tag = QM_TRY(req_tag(session, args));
  const std::string name = QM_TRY(name_as_given(args));
  QM_TRY(rename_tag(model_mut(session).tags, tag, name));
  return Json{{"tag", tag}};
}

CommandResult tag_remove(Session& session, const Args& args) {
  const TagId tag = QM_TRY(req_tag(session, args));
  // Takes the whole model and not just its tags, because entities that carry the tag have to
  // become Untagged.
  QM_TRY(delete_tag(model_mut(session), tag));
  // The Tag tool's choice is kept in the session, outside the model, so deleting the tag does not
  // clear it. Without this the tool would keep the id of a removed tag. A refused deletion returns
  // earlier and leaves the choice as it was.
  if (session.tag_tool_tag == tag) session.tag_tool_tag.reset();
  return Json{{"removed", tag}};
}

CommandResult tag_active(Session& session, const Args& args) {
  const TagId tag = QM_TRY(req_tag(session, args));
  // The model is opened for change only when the active tag really differs. The reply is the same
  // either way.
  if (tag != session.model.tags.active) QM_TRY(set_active_tag(model_mut(session).tags, tag));
  return Json{{"active", tag}};
}

/// The argument `tags`, without Untagged, which stays at the top level.
EngineResult<std::vector<TagId>> folder_members(const Session& session, const Args& args) {
  // An absent or null list gives no members, which is valid. The size limit is tested before any
  // entry is looked up, and one unknown tag fails the whole list.
  std::vector<TagId> members;
  const Json* list = args.find("tags");
  if (!list) return members;
  if (!list->is_array()) return args.must_be("tags", "an array of tags");
  if (list->size() > kMaxListArgument) return args.invalid("too many `tags`");
  for (const Json& value : *list) members.push_back(QM_TRY(existing_tag(session, args, value)));
  // Removed only after the lookup, so naming Untagged in the list is no error and simply has no
  // effect.
  std::erase(members, kUntagged);
  return members;
}

// Parent, name and members are all resolved before the folder is made, so an unknown tag in the
// list does not leave an empty folder behind.
CommandResult tag_folder_add(Session& session, const Args& args) {
  const auto parent = QM_TRY(arg_tag_folder(session, args, "parent"));
  const auto name = QM_TRY(args.optional_text("name"));
  const std::vector<TagId> members = QM_TRY(folder_members(session, args));

  Tags& tags = model_mut(session).tags;
  // The default name depends on the parent, since it has to be free only among that parent's
  // folders.
  const TagFolderId folder = QM_TRY(add_tag_folder(tags, name ? *name : next_folder_name(tags, parent), parent));
  for (const TagId tag : members) QM_TRY(set_tag_folder(tags, tag, folder));
  return Json{{"folder", folder}};
}

CommandResult tag_folder_rename(Session& session, const Args& args) {
  const TagFolderId folder = QM_TRY(req_tag_folder(session, args));
  const std::string name = QM_TRY(name_as_given(args));
  QM_TRY(rename_tag_folder(model_mut(session).tags, folder, name));
  return Json{{"folder", folder}};
}

CommandResult tag_folder_remove(Session& session, const Args& args) {
  const TagFolderId folder = QM_TRY(req_tag_folder(session, args));
  QM_TRY(remove_tag_folder(model_mut(session).tags, folder));
  return Json{{"removed", folder}};
}

CommandResult tag_folder_visibility(Session& session, const Args& args) {
  const TagFolderId folder = QM_TRY(req_tag_folder(session, args));
  // This is the folder's own flag, regardless of the folders above it. The lookup cannot miss,
  // because the id was just resolved against the same model.
  const bool was_visible = session.model.tags.folders.at(folder).visible;
  // Without `visible` the flag flips, so a visible folder gets false. An explicit value equal to
  // the current one changes nothing, and the model is then not opened for change.
  const bool visible = QM_TRY(args.flag_or("visible", !was_visible));
  if (visible != was_visible) QM_TRY(set_folder_visible(model_mut(session).tags, folder, visible));
  return Json{{"folder", folder}, {"visible", visible}};
}

CommandResult tag_move(Session& session, const Args& args) {
  // Tests for the key itself, because arg_tag_folder gives the same empty result for a missing
  // value and for null. Without this, a forgotten `to` would move the item to the top level.
  if (!args.values().contains("to")) return args.invalid("`to` (a folder, or null for the top level) is required");
  const auto to = QM_TRY(arg_tag_folder(session, args, "to"));
  // The two are equal when both or neither are given, and both cases are refused.
  if (args.has("tag") == args.has("folder")) return args.invalid("pass either `tag` or `folder`");
  if (args.has("tag")) {
    const TagId tag = QM_TRY(req_tag(session, args));
    QM_TRY(set_tag_folder(model_mut(session).tags, tag, to));
    return Json{{"tag", tag}, {"to", or_null(to)}};
  }
  const TagFolderId folder = QM_TRY(req_tag_folder(session, args));
  // Cycles and depth are not tested here. A refusal comes back from this call and is passed on.
  QM_TRY(move_tag_folder(model_mut(session).tags, folder, to));
  return Json{{"folder", folder}, {"to", or_null(to)}};
}

// Sets the tool's tag, tags entities, or does both in one call. With neither `tag` nor `ids` it
// changes nothing itself and reports the tool's current tag.
CommandResult tag_tool(Session& session, const Args& args) {
  if (args.has("tag")) session.tag_tool_tag = QM_TRY(req_tag(session, args));
  const TagSpread spread = QM_TRY(mode_or(args, TagSpread::Single));
  std::vector<EntityId> ids;
  // Read only when given, since this reader otherwise falls back to the selection, and choosing a
  // tag for the tool would then tag the selected entities.
  if (args.has("ids")) ids = QM_TRY(args.ids(session));
  if (spread != TagSpread::Single && !ids.empty()) {
    // Only the first id matters in a spreading mode. The spread replaces the whole list, so a
    // second id is tagged only if the spread reaches it. The seed has to be in the open context,
    // where the spread starts.
    const EntityId seed = ids.front();
    if (!entity_exists(open_entities(session), seed)) {
      return args.invalid("no entity {} in the active context", id_text(seed));
    }
    ids = tag_spread(session, seed, spread);
  }
  // Read after `tag` has been stored above, so a tag given in this call is the one applied.
  return tag_and_report(session, ids, current_tool_tag(session));
}

}  // namespace

// The table ties each command id to its handler. Only "tags" lacks `changes_model`, as it just
// reads; a new handler that calls model_mut needs the flag. The `doc` texts state the arguments
// and defaults, so they have to change together with the handlers.
CommandList tags_commands() {
  return {
      {.id = "tags",
       .label = "Tags",
       .doc = R"({} → {"active", "tags": [{id, name, visible, shown, color, dash, folder}], "folders": [{id, name, )"
              "visible, parent}]} — `shown`: visible with every folder above it",
       .run = list_tags},
      {.id = "tag_add",
       .label = "Add Tag",
       .doc = R"({"name": "Walls", "color"?: "#rrggbb", "dash"?: "solid"|"dashed"|"dotted"|"dash_dot"|"long_dash", )"
              R"("folder"?: "tf1"|name} → {"tag": "t1"})",
       .run = tag_add,
       .changes_model = true},
      {.id = "tag_set",
       .label = "Tag Entities",
       .doc = R"({"tag": "t1"|name, "ids"?: [...], "color"?: "#rrggbb", "dash"?: )"
              R"("solid"|"dashed"|"dotted"|"dash_dot"|"long_dash"} — with `color`/`dash` sets the tag's colour and )"
              "line pattern (and tags `ids` only when given); otherwise tags `ids` (default: the selection) → "
              R"({"tagged", "tag"})",
       .run = tag_set,
       .changes_model = true},
      {.id = "tag_visibility",
       .label = "Tag Visibility",
       .doc = R"({"tag": "t1"|name, "visible": bool})",
       .run = tag_visibility,
       .changes_model = true},
      {.id = "tag_rename",
       .label = "Rename Tag",
       .doc = R"({"tag": "t1"|name, "name": "New name"})",
       .run = tag_rename,
       .changes_model = true},
      {.id = kTagRemoveCommand,
       .label = "Delete Tag",
       .doc = R"({"tag": "t1"|name} — its entities become Untagged)",
       .run = tag_remove,
       .changes_model = true},
      {.id = "tag_active",
       .label = "Make Active Tag",
       .doc = R"({"tag": "t1"|name} — new geometry goes on the active tag (Untagged entities created by later )"
              R"(commands) → {"active"})",
       .run = tag_active,
       .changes_model = true},
      {.id = "tag_folder_add",
       .label = "Add Tag Folder",
       .doc = R"({"name"?: "Folder 1", "parent"?: "tf1"|name, "tags"?: ["t1"|name, ...]} — a new folder (in )"
              R"(`parent`), the `tags` moved into it → {"folder": "tf1"})",
       .run = tag_folder_add,
       .changes_model = true},
      {.id = "tag_folder_rename",
       .label = "Rename Tag Folder",
       .doc = R"({"folder": "tf1"|name, "name": "New name"})",
       .run = tag_folder_rename,
       .changes_model = true},
      {.id = "tag_folder_remove",
       .label = "Delete Tag Folder",
       .doc = R"({"folder": "tf1"|name} — its tags and folders move to its parent folder (nothing else is deleted))",
       .run = tag_folder_remove,
       .changes_model = true},
      {.id = "tag_folder_visibility",
       .label = "Tag Folder Visibility",
       .doc = R"({"folder": "tf1"|name, "visible"?: bool} — hiding a folder hides every tag in it (default: toggle))",
       .run = tag_folder_visibility,
       .changes_model = true},
      {.id = "tag_move",
       .label = "Move to Folder",
       .doc = R"({"tag"?: "t1"|name, "folder"?: "tf1"|name, "to": "tf2"|name|null} — moves a tag or a folder into )"
              "folder `to` (null: the top level); cycles and folders nested deeper than 8 are refused",
       .run = tag_move,
       .changes_model = true},
      {.id = "tag_tool",
       .label = "Tag",
       .menu = {"Tools", "Tag"},
       .doc = R"({"tag"?: "t1"|name, "ids"?: [...], "mode"?: "single"|"connected"|"same_tag"|"same_tag_connected"} )"
              "— sets the Tag tool's tag (default: the active tag) and tags `ids` when given; the modes spread from "
              R"(the first id like the tool's Ctrl / Shift / Ctrl+Shift → {"tag", "tagged"})",
       .run = tag_tool,
       .changes_model = true},
  };
}

}  // namespace qm
