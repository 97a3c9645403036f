/*
 * Moves view state between a model and its saved scenes, and edits the scene list. Capturing
 * copies parts of the model into a `Scene`; applying writes them back, except for the camera,
 * which goes to the caller. Both take a `SceneProperties` that picks the parts, so creating,
 * refreshing and applying share one pair of functions. Operations on an existing scene find it
 * through `scene_at`, and given names pass `check_scene_name` before they are stored. Adding,
 * removing or moving a scene must also correct `scenes.selected`, which is an index.
 */
#include "model/view/scenes.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "model/core/drawables.h"
#include "model/core/names.h"
#include "model/view/sections.h"

namespace qm {
namespace {

// The trailing space counts: "Scenes 9" does not start with this, so `next_scene_name` takes no
// number from it.
constexpr std::string_view kScenePrefix = "Scene ";

/// The names of all scenes but one, in the form in which names are compared.
std::set<std::string> taken_names(std::span<const Scene> scenes, std::optional<std::size_t> except) {
  std::set<std::string> names;
  for (std::size_t index = 0; index < scenes.size(); ++index) {
    // An empty `except` is unequal to every index, so no scene is then left out.
    if (index != except) names.insert(ascii_lower(scenes[index].name));
  }
  return names;
}

ModelResult<std::string> check_scene_name(std::span<const Scene> scenes, std::string_view text,
                                          std::optional<std::size_t> except) {
  const auto name = tidy_name(text);
  if (!name) return fail(invalid_name_error(text));
  // Uniqueness is tested on the tidied name, which is also the one returned for storing. `except`
  // lets a scene change just the case of its own name, as from "plan" to "Plan".
  if (taken_names(scenes, except).contains(ascii_lower(*name))) return fail(ModelError::invalid_name(*name));
  return *name;
}

// The pointer goes into the vector, so it must not be used after an insert or erase.
ModelResult<Scene*> scene_at(Model& model, std::size_t index) {
  if (index >= model.scenes.list.size()) return fail(ModelError::missing(fmt::format("scene {}", index)));
  return &model.scenes.list[index];
}

template <class Key, class Record>
std::set<Key> hidden_ids(const NamedMap<Key, Record>& records) {
  std::set<Key> ids;
  for (const auto& [id, record] : records) {
    if (!record.visible) ids.insert(ids.end(), id);
  }
  return ids;
}

void apply_hidden_entities(Model& model, const std::set<HiddenEntity>& hidden) {
  // True where the flag disagrees with the saved set, so flipping it gives the saved state. A
  // drawable that is not in the set, such as one made after the capture, ends up visible.
  const auto differs = [&](Owner owner, auto id, const auto& attrs) {
    return attrs.hidden != hidden.contains({owner, id});
  };
  change_drawables(model, differs, [](auto& attrs) { attrs.hidden = !attrs.hidden; });
}

void apply_hidden_tags(Tags& tags, const Scene& scene) {
  // The untagged entry stays visible even if its id is in the scene's set.
  tags.tags.update_all([&](TagId id, Tag& tag) { tag.visible = id == kUntagged || !scene.hidden_tags.contains(id); });
  tags.folders.update_all(
      [&](TagFolderId id, TagFolder& folder) { folder.visible = !scene.hidden_tag_folders.contains(id); });
}

void apply_active_sections(SectionPlanes& sections, const std::set<SectionId>& active) {
  // Planes the scene does not name have to go off too. The ids of planes removed since the capture
  // are skipped below, so `value()` meets no error: a missing id is the one failure of
  // `set_section_active`.
  for (auto& [id, plane] : sections.planes) plane.active = false;
  for (const SectionId id : active) {
    if (sections.planes.contains(id)) set_section_active(sections, id, true).value();
  }
}

}  // namespace

bool* scene_property_flag(SceneProperties& properties, std::string_view key) {
  for (const auto& [name, flag] : kSceneProperties) {
    if (name == key) return &(properties.*flag);
  }
  return nullptr;
}

std::optional<std::size_t> find_scene(std::span<const Scene> scenes, std::string_view name) {
  name = trim(name);
  auto found = std::ranges::find(scenes, name, &Scene::name);
  if (found == scenes.end()) {
    found =
        std::ranges::find_if(scenes, [&](const Scene& scene) { return equal_ignoring_ascii_case(scene.name, name); });
  }
  if (found == scenes.end()) return std::nullopt;
  return found - scenes.begin();
}

std::string next_scene_name(std::span<const Scene> scenes) {
  // With three scenes of other names the result is "Scene 4"; if one of them is called "Scene 7",
  // it is "Scene 8".
  std::uint64_t highest = scenes.size();
  for (const Scene& scene : scenes) {
    if (!scene.name.starts_with(kScenePrefix)) continue;
    const auto number = parse_u64(trim(std::string_view(scene.name).substr(kScenePrefix.size())));
    // Bigger numbers are ignored, which keeps `highest + 1` far from wrapping around.
    if (number && *number <= UINT32_MAX) highest = std::max(highest, *number);
  }
  const std::set<std::string> taken = taken_names(scenes, std::nullopt);
  // The prefix test above minds case but `taken` does not: with "scene 4" among three otherwise
  // unnumbered scenes, "Scene 4" is passed over here and "Scene 5" returned.
  for (std::uint64_t number = highest + 1;; ++number) {
    std::string name = fmt::format("{}{}", kScenePrefix, number);
    if (!taken.contains(ascii_lower(name))) return name;
  }
}

std::string unique_scene_name(std::span<const Scene> scenes, std::string_view base, std::optional<std::size_t> except) {
  const std::set<std::string> taken = taken_names(scenes, except);
  std::string name(base);
  // The suffix goes on `base`, not on the last attempt: with "plan" and "Plan (2)" taken, "Plan"
  // becomes "Plan (3)".
  for (int number = 2; taken.contains(ascii_lower(name)); ++number) name = fmt::format("{} ({})", base, number);
  return name;
}

std::set<HiddenEntity> collect_hidden_entities(const Model& model) {
  std::set<HiddenEntity> hidden;
  for_each_container(model, [&](Owner owner, const Entities& entities) {
    for_each_drawable(entities, [&](auto id, const auto& attrs) {
      // Once the cap is reached the walk goes on but adds nothing. The end hint affects speed, not
      // the result.
      if (attrs.hidden && hidden.size() < kMaxHiddenEntities) hidden.insert(hidden.end(), {owner, id});
    });
  });
  return hidden;
}

// Parts that are not chosen keep what the scene held before. `scene.properties` is not touched, so
// what is captured and what is later applied can differ.
void capture_scene_properties(const Model& model, Scene& scene, const SceneProperties& groups) {
  if (groups.camera) scene.camera = model.camera;
  if (groups.hidden_geometry) scene.hidden = collect_hidden_entities(model);
  if (groups.visible_tags) {
    scene.hidden_tags = hidden_ids(model.tags.tags);
    scene.hidden_tag_folders = hidden_ids(model.tags.folders);
  }
  if (groups.section_planes) {
    scene.active_sections.clear();
    for (const auto& [id, plane] : model.sections.planes) {
      if (plane.active) scene.active_sections.insert(id);
    }
  }
  if (groups.style_and_fog) {
    scene.style = model.rendering.style;
    scene.fog = model.rendering.fog;
  }
  if (groups.shadows) scene.shadows = model.rendering.shadows;
  if (groups.axes) scene.axes = model.annotations.axes;
}

void apply_scene_properties(Model& model, const Scene& scene, const SceneProperties& groups) {
  if (groups.hidden_geometry) apply_hidden_entities(model, *scene.hidden);
  if (groups.visible_tags) apply_hidden_tags(model.tags, scene);
  if (groups.section_planes) apply_active_sections(model.sections, scene.active_sections);
  if (groups.style_and_fog) {
    model.rendering.style = scene.style;
    model.rendering.fog = scene.fog;
  }
  if (groups.shadows) model.rendering.shadows = scene.shadows;
  if (groups.axes) model.annotations.axes = scene.axes;
}

Scene new_scene(const Model& model, std::string name) {
  Scene scene{.name = std::move(name)};
  // The default flags are all true, so every part is filled, and one that is switched on later
  // already has a value.
  capture_scene_properties(model, scene, SceneProperties{});
  return scene;
}

ModelResult<std::size_t> insert_scene(Model& model, std::optional<std::string_view> name,
                                      const SceneProperties& properties, std::optional<std::size_t> position) {
  std::vector<Scene>& list = model.scenes.list;
  if (list.size() >= kMaxScenes) return fail(ModelError::limit_exceeded("scenes"));
  // A bad name returns here, before the list or the selection changes.
  Scene scene = new_scene(model, name ? QM_TRY(check_scene_name(list, *name, std::nullopt)) : next_scene_name(list));
  scene.properties = properties;
  const std::size_t index = std::min(position.value_or(list.size()), list.size());
  list.insert(list.begin() + index, std::move(scene));
  model.scenes.selected = index;
  return index;
}

ModelResult<Scene> remove_scene(Model& model, std::size_t index) {
  Scene removed = std::move(*QM_TRY(scene_at(model, index)));
  auto& [list, selected, animation] = model.scenes;
  list.erase(list.begin() + index);
  // Has to come before the next line, where `size() - 1` would wrap on an empty list. With four
  // scenes, removing 0 turns selection 2 into 1, and removing the selected last one, 3, selects 2.
  if (list.empty()) selected.reset();
  if (selected) selected = std::min(*selected > index ? *selected - 1 : *selected, list.size() - 1);
  return removed;
}

ModelResult<std::size_t> move_scene(Model& model, std::size_t from, std::size_t to) {
  Scene moved = std::move(*QM_TRY(scene_at(model, from)));
  auto& [list, selected, animation] = model.scenes;
  to = std::min(to, list.size() - 1);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(moved));
  if (selected >= list.size()) {
    selected.reset();
  } else if (selected == from) {
    selected = to;
  } else if (selected) {
    // Mirrors the erase and then the insert. In A B C D with C selected (2), moving 0 to 3 gives B
    // C D A and selection 1; with B selected (1), moving 3 to 1 gives A D B C and selection 2.
    if (*selected > from) --*selected;
    if (*selected >= to) ++*selected;
  }
  return to;
}

ModelResult<> rename_scene(Model& model, std::size_t index, std::string_view name) {
  std::string clean = QM_TRY(check_scene_name(model.scenes.list, name, index));
  Scene* scene = QM_TRY(scene_at(model, index));
  scene->name = std::move(clean);
  return {};
}

ModelResult<> set_scene_description(Model& model, std::size_t index, std::string_view text) {
  Scene* scene = QM_TRY(scene_at(model, index));
  scene->description = strip_control_chars_multiline(text, kMaxSceneDescriptionChars);
  return {};
}

ModelResult<> refresh_scene(Model& model, std::size_t index, const SceneProperties& groups) {
  Scene* scene = QM_TRY(scene_at(model, index));
  capture_scene_properties(model, *scene, groups);
  return {};
}

ModelResult<std::optional<Camera>> apply_scene(Model& model, std::size_t index) {
  const Scene* scene = QM_TRY(scene_at(model, index));
  apply_scene_properties(model, *scene, scene->properties);
  model.scenes.selected = index;
  return scene->properties.camera ? std::optional(scene->camera) : std::nullopt;
}

bool selected_scene_style_modified(const Model& model) {
  const auto& [list, selected, animation] = model.scenes;
  if (!selected || *selected >= list.size()) return false;
  const Scene& scene = list[*selected];
  // A scene that does not apply its style never counts as modified. The comparison covers the
  // whole `Style`, its name and description included.
  return scene.properties.style_and_fog && (scene.style != model.rendering.style || scene.fog != model.rendering.fog);
}

}  // namespace qm
