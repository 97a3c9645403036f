// Choosing, editing and keeping styles.

#include "model/view/styles.h"

#include <algorithm>

#include "base/text.h"
#include "engine/cmd/name_args.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "io/records/values.h"
#include "model/view/sanitize.h"

namespace qm {
namespace {

// Manages one current style, which sets how the model looks, next to a list of styles saved in the
// model. `style_select` copies a saved style or a preset into the current one, and `style_set`
// edits the current one. `style_update` and `style_create` copy it back into the list. As these
// are copies, an edit doesn't reach the saved style until `style_update` runs.
constexpr std::size_t kMaxPatchBytes = 65'536;

// Matches without regard to ASCII case, so "pencil study" finds "Pencil Study". The predicate
// holds a view and not a copy, so the string behind `name` must outlive it.
auto is_named(std::string_view name) {
  return [name](const Style& style) { return equal_ignoring_ascii_case(style.name, name); };
}

Json names_of(const std::vector<Style>& styles) {
  // Starting from an array makes an empty list come out as [] and not as null.
  Json names = Json::array();
  for (const Style& style : styles) names.push_back(style.name);
  return names;
}

/// Objects are merged key by key; anything else is replaced whole.
void merge_json(Json& base, const Json& patch) {
  // Ends the recursion. Arrays land here, so a colour is swapped whole, and a null in the patch is
  // stored as null, not taken as a wish to remove the key.
  if (!base.is_object() || !patch.is_object()) {
    base = patch;
    return;
  }
  // {"edges": {"profiles": false}} changes that one key and keeps the rest of `edges`. A key that
  // `base` lacks is created by `base[key]` and then filled from the patch, so unknown keys get
  // through to `style_from_json`.
  for (const auto& [key, value] : patch.items()) merge_json(base[key], value);
}

// Doesn't look for a style of the same name; both callers have done so before. A full list is left
// as it is.
EngineResult<> save_as_new_style(Rendering& rendering) {
  if (rendering.styles.size() >= kMaxSavedStyles) return failed("a model holds at most {} styles", kMaxSavedStyles);
  rendering.styles.push_back(rendering.style);
  return {};
}

CommandResult list_styles(Session& session, const Args&) {
  const Rendering& rendering = session.model.rendering;
  return Json{{"current", style_to_json(rendering.style)},
              {"presets", names_of(style_presets())},
              {"in_model", names_of(rendering.styles)}};
}

CommandResult style_select(Session& session, const Args& args) {
  const std::string name = QM_TRY(req_name(args));
  const std::vector<Style>& saved = session.model.rendering.styles;
  const auto found = std::ranges::find_if(saved, is_named(name));
  // A saved style hides a preset of the same name. The style is copied here, so it doesn't depend
  // on the list once the model is edited.
  const std::optional<Style> style = found != saved.end() ? *found : style_preset_by_name(name);
  if (!style) return args.invalid("no style named `{}`", name);
  model_mut(session).rendering.style = sanitize_style(*style);
  return style_to_json(*style);
}

CommandResult style_set(Session& session, const Args& args) {
  // Without a `style` key the arguments themselves are the patch, so its fields can be given
  // directly.
  const Json& patch = args.has("style") ? *args.find("style") : args.values();
  if (!patch.is_object()) return args.invalid("`style` must be an object, got {}", value_preview(patch));
  // Measured in compact form, so spaces and line breaks in the request don't count.
  if (json::compact(patch).size() > kMaxPatchBytes) return args.invalid("`style` is too large");

  // Merging into the full current style means that fields left out of the patch keep their values,
  // and that the result is parsed and checked as a whole before the model changes.
  Json merged = style_to_json(session.model.rendering.style);
  merge_json(merged, patch);
  const auto style = style_from_json(merged);
  if (!style) return args.invalid("invalid style: {}", style.error());
  model_mut(session).rendering.style = sanitize_style(*style);
  return style_to_json(session.model.rendering.style);
}

// Replaces the saved style that has the current name, or adds one if there is none, as after
// choosing a preset that was never saved. Only the second case can run into the limit on saved
// styles.
CommandResult style_update(Session& session, const Args&) {
  Rendering& rendering = model_mut(session).rendering;
  if (const auto saved = std::ranges::find_if(rendering.styles, is_named(rendering.style.name));
      saved != rendering.styles.end()) {
    *saved = rendering.style;
  } else {
    QM_TRY(save_as_new_style(rendering));
  }
  return Json{{"name", rendering.style.name}};
}

CommandResult style_create(Session& session, const Args& args) {
  const std::string name = QM_TRY(req_name(args));
  if (std::ranges::any_of(session.model.rendering.styles, is_named(name))) {
    return args.invalid("a style named `{}` already exists", name);
  }
  Rendering& rendering = model_mut(session).rendering;
  // The current style takes the new name as well, so a later `style_update` writes to this entry
  // and not to the one it came from.
  rendering.style.name = name;
  QM_TRY(save_as_new_style(rendering));
  return Json{{"name", name}};
}

// Removes from the saved list only: presets can't be deleted, and the current style stays in use
// even when it has this name. The count of erased entries shows whether there was a match.
CommandResult style_delete(Session& session, const Args& args) {
  const std::string name = QM_TRY(req_name(args));
  if (std::erase_if(model_mut(session).rendering.styles, is_named(name)) == 0) {
    return args.invalid("no in-model style named `{}`", name);
  }
  return Json{{"name", name}};
}

}  // namespace

// Only `styles` leaves out `changes_model`, as it just lists.
CommandList style_commands() {
  return {
      {.id = "styles",
       .label = "Styles",
       .doc = R"({} — returns {"current": style, "presets": [names], "in_model": [names]})",
       .run = list_styles},
      {.id = "style_select",
       .label = "Select Style",
       .doc = R"({"name": "Pencil Study"} — a style saved in the model, else a built-in preset; becomes the current )"
              "style",
       .run = style_select,
       .changes_model = true},
      {.id = "style_set",
       .label = "Edit Style",
       .doc = R"({"style": {"faces": {"mode": "hidden_line", "xray", "front_color", "back_color"}, "edges": )"
              R"({"edges", "back_edges", "profiles", "profile_width", "depth_cue", "depth_cue_width", "extension", )"
              R"("extension_length", "color_mode": "all_same"|"by_material"|"by_axis", "color"}, "background": )"
              R"({"color", "sky", "sky_color", "ground", "ground_color", "ground_transparency", )"
              R"("ground_from_below"}, "modeling": {"hidden_geometry", "section_planes", "section_cuts", )"
              R"("section_fill", "section_fill_color", "section_cut_width", "section_cut_color"}}} — any subset; )"
              "colours [r,g,b,a]",
       .run = style_set,
       .changes_model = true},
      {.id = "style_update",
       .label = "Update Style",
       .doc = "{} — saves the current settings into the in-model style of the same name",
       .run = style_update,
       .changes_model = true},
      {.id = "style_create",
       .label = "Create Style",
       .doc = R"({"name": "My Style"} — saves the current settings as a new in-model style)",
       .run = style_create,
       .changes_model = true},
      {.id = "style_delete",
       .label = "Delete Style",
       .doc = R"({"name"} — removes an in-model style)",
       .run = style_delete,
       .changes_model = true},
  };
}

}  // namespace qm
