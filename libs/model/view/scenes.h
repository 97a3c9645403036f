#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/core/model.h"
#include "model/core/model_error.h"
#include "model/view/scene.h"

namespace qm {

// A scene is addressed by its index in the list. An operation that fails changes nothing.

inline constexpr std::size_t kMaxScenes = 1000;
inline constexpr std::size_t kMaxSceneDescriptionChars = 2048;
inline constexpr std::size_t kMaxHiddenEntities = 1'000'000;

/// The flags of `SceneProperties` by name, in their order.
inline constexpr std::array<std::pair<std::string_view, bool SceneProperties::*>, 7> kSceneProperties{{
    {"camera", &SceneProperties::camera},
    {"hidden_geometry", &SceneProperties::hidden_geometry},
    {"visible_tags", &SceneProperties::visible_tags},
    {"section_planes", &SceneProperties::section_planes},
    {"style_and_fog", &SceneProperties::style_and_fog},
    {"shadows", &SceneProperties::shadows},
    {"axes", &SceneProperties::axes},
}};

/// The flag of exactly this name, or null.
bool* scene_property_flag(SceneProperties& properties, std::string_view key);

/// The scene of this name: an exact match, else one that differs only in case.
std::optional<std::size_t> find_scene(std::span<const Scene> scenes, std::string_view name);

/// "Scene N", numbered after all the others.
std::string next_scene_name(std::span<const Scene> scenes);

/// `base`, or "base (2)" and so on when a scene other than the one at `except` has that name.
std::string unique_scene_name(std::span<const Scene> scenes, std::string_view base,
                              std::optional<std::size_t> except = std::nullopt);

/// The hidden edges, faces and instances of all containers; the first `kMaxHiddenEntities` of them.
std::set<HiddenEntity> collect_hidden_entities(const Model& model);

/// Copies the chosen parts of the model's view into `scene`.
void capture_scene_properties(const Model& model, Scene& scene, const SceneProperties& groups);

/// Gives the model the chosen parts of `scene`, but never the camera.
void apply_scene_properties(Model& model, const Scene& scene, const SceneProperties& groups);

/// A scene of the model's whole current view, not yet in its list.
Scene new_scene(const Model& model, std::string name);

/// Adds a scene of the current view, by default at the end, selects it and returns its index.
ModelResult<std::size_t> insert_scene(Model& model, std::optional<std::string_view> name,
                                      const SceneProperties& properties, std::optional<std::size_t> position);
ModelResult<Scene> remove_scene(Model& model, std::size_t index);
/// Returns the scene's new index. The same scene stays selected.
ModelResult<std::size_t> move_scene(Model& model, std::size_t from, std::size_t to);
ModelResult<> rename_scene(Model& model, std::size_t index, std::string_view name);
ModelResult<> set_scene_description(Model& model, std::size_t index, std::string_view text);
/// Captures the chosen parts of the view again.
ModelResult<> refresh_scene(Model& model, std::size_t index, const SceneProperties& groups);

/// Applies and selects a scene. Its camera, if it saves one, is returned for the caller to jump or glide to.
ModelResult<std::optional<Camera>> apply_scene(Model& model, std::size_t index);

/// Whether the model's style or fog is no longer what the selected scene saved.
bool selected_scene_style_modified(const Model& model);

}  // namespace qm
