/*
 * Describes scenes and the settings of their animation. `Scenes` holds the list, the selection and
 * the animation, and each `Scene` carries its own camera, style, fog, shadows and axes along with
 * what it hides. The includes matter: the forms of these nested types must be declared before a
 * use would instantiate them.
 */
#pragma once

#include "io/records/annotations.h"
#include "io/records/ids.h"
#include "io/records/match_photo.h"
#include "io/records/rendering.h"
#include "io/records/shared.h"
#include "io/records/view.h"
#include "json/record.h"
#include "model/view/scene.h"

// The JSON forms of scenes and their animation.
namespace qm::json {

// These keys do not match those of `Scene` one to one: `style_and_fog` is a single property, while
// a scene stores `style` and `fog` apart.
template <>
struct Record<SceneProperties> {
  static constexpr std::string_view name = "SceneProperties";
  static constexpr std::tuple fields{
      defaulted("camera", &SceneProperties::camera),
      defaulted("hidden_geometry", &SceneProperties::hidden_geometry),
      defaulted("visible_tags", &SceneProperties::visible_tags),
      defaulted("section_planes", &SceneProperties::section_planes),
      defaulted("style_and_fog", &SceneProperties::style_and_fog),
      defaulted("shadows", &SceneProperties::shadows),
      defaulted("axes", &SceneProperties::axes),
  };
};

// Both parts are required, because the record names an entity by its container together with its
// id.
template <>
struct Record<HiddenEntity> {
  static constexpr std::string_view name = "HiddenEntity";
  static constexpr std::tuple fields{
      required("container", &HiddenEntity::container),
      required("id", &HiddenEntity::id),
  };
};

// `hidden_tag_folders` and `match_photo` are marked `omitted` where the rest are `defaulted`. Keep
// that difference when adding fields, as it is part of the written form.
template <>
struct Record<Scene> {
  static constexpr std::string_view name = "Scene";
  static constexpr std::tuple fields{
      defaulted("name", &Scene::name),
      defaulted("description", &Scene::description),
      defaulted("include_in_animation", &Scene::include_in_animation),
      defaulted("properties", &Scene::properties),
      defaulted("camera", &Scene::camera),
      defaulted("hidden_tags", &Scene::hidden_tags),
      omitted("hidden_tag_folders", &Scene::hidden_tag_folders),
      defaulted("hidden", &Scene::hidden),
      defaulted("active_sections", &Scene::active_sections),
      defaulted("style", &Scene::style),
      defaulted("fog", &Scene::fog),
      defaulted("shadows", &Scene::shadows),
      defaulted("axes", &Scene::axes),
      omitted("match_photo", &Scene::match_photo),
  };
};

template <>
struct Record<AnimationSettings> {
  static constexpr std::string_view name = "AnimationSettings";
  static constexpr std::tuple fields{
      defaulted("transitions", &AnimationSettings::transitions),
      defaulted("transition_time", &AnimationSettings::transition_time),
      defaulted("delay", &AnimationSettings::delay),
  };
};

// `selected` is read apart from `list`, and nothing here checks that it fits the scenes in it.
template <>
struct Record<Scenes> {
  static constexpr std::string_view name = "Scenes";
  static constexpr std::tuple fields{
      defaulted("list", &Scenes::list),
      defaulted("selected", &Scenes::selected),
      defaulted("animation", &Scenes::animation),
  };
};

}  // namespace qm::json
