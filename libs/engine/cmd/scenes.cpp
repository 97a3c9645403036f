// Saving views as scenes, going to them and playing them.

#include "model/view/scenes.h"

#include <cstddef>
#include <cstdint>
#include <ranges>

#include "base/text.h"
#include "engine/cmd/scenes.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "engine/view/transition.h"
#include "io/records/values.h"
#include "model/view/sanitize.h"

namespace qm {
namespace {

// Starting point for `update_scene` when the call names properties: all seven flags are off, so it
// captures just those the call sets to true.
constexpr SceneProperties kNoProperties{false, false, false, false, false, false, false};

// The `enabled` check of the commands that need a scene to work on: a text is the reason for
// refusing, a default `Refusal` means there is none. `previous_scene` and `next_scene` take a
// remainder by the scene count, so they rely on a list that is not empty.
Refusal no_scenes_check(const Session& session) {
  return session.model.scenes.list.empty() ? "the model has no scenes" : Refusal();
}

/// The index of the scene that `scene` names, or else of the selected one.
EngineResult<std::size_t> resolve_scene(const Session& session, const Args& args) {
  const Scenes& scenes = session.model.scenes;
  const Json* value = args.find("scene");
  if (!value) {
    // An index past the end of the list counts as no selection.
    if (scenes.selected && *scenes.selected < scenes.list.size()) return *scenes.selected;
    return args.invalid("no scene is selected (pass `scene`)");
  }
  if (value->is_string()) {
    // A string is looked up as a name even if it consists of digits: "2" asks for a scene called
    // 2, the number 2 for the third scene.
    if (const auto index = find_scene(scenes.list, text_or_empty(*value))) return *index;
    return args.invalid("no scene named {}", value_preview(*value));
  }
  if (!value->is_number()) return args.must_be("scene", "an index or a name");
  if (const auto index = parse_count_value(*value); index && *index < scenes.list.size()) return *index;
  return args.invalid("no scene {} (there are {})", value_preview(*value), scenes.list.size());
}

/// `properties` with the flags that the argument of that name sets.
EngineResult<SceneProperties> read_scene_properties(const Args& args, SceneProperties properties) {
  // `properties` is a copy, so an error halfway through the object changes nothing for the caller.
  // A flag that is not named keeps the value the caller passed in: `add_scene` passes the
  // defaults, `scene_set` the scene's own flags.
  const Json* given = args.find("properties");
  if (!given) return properties;
  if (!given->is_object()) return args.must_be("properties", "an object of booleans");
  for (const auto& [key, value] : given->items()) {
    if (!value.is_boolean()) return args.invalid("`properties.{}` must be true or false", key);
    bool* flag = scene_property_flag(properties, key);
    if (!flag) {
      return args.invalid("unknown property `{}` (one of {})", key, join(std::views::keys(kSceneProperties), ", "));
    }
    *flag = value.get<bool>();
  }
  return properties;
}

// Keeps absent and malformed apart: a missing key gives an empty optional, a value that is no
// count gives an error worded with `expected`. The index is not compared with the length of the
// list here.
EngineResult<std::optional<std::size_t>> optional_index(const Args& args, std::string_view key,
                                                        std::string_view expected) {
  const Json* value = args.find(key);
  if (!value) return std::nullopt;
  if (const auto index = parse_count_value(*value)) return index;
  return args.must_be(key, expected);
}

// `index` must be in range, or `at` throws. It is part of the object because commands take it back
// as `scene`.
Json scene_to_json(const Model& model, std::size_t index) {
  const Scene& scene = model.scenes.list.at(index);
  return {{"index", index},
          {"name", scene.name},
          {"description", scene.description},
          {"include_in_animation", scene.include_in_animation},
          {"properties", scene_properties_to_json(scene.properties)},
          {"camera", camera_to_json(scene.camera)}};
}

/// For a change that shifts the scenes' indices, by which a transition goes.
Model& model_for_reordering(Session& session) {
  // The transition is dropped before the caller's change runs, so it is gone even if that change
  // then fails. Callers therefore read their arguments first: a malformed one leaves both the
  // transition and the model alone.
  session.scene_transition.reset();
  return model_mut(session);
}

CommandResult add_scene(Session& session, const Args& args) {
  const SceneProperties properties = QM_TRY(read_scene_properties(args, {}));
  const auto name = QM_TRY(args.optional_text("name"));
  const auto position = QM_TRY(optional_index(args, "index", "a whole number"));
  const std::string description = QM_TRY(args.text_or("description", ""));
  const bool animated = QM_TRY(args.flag_or("include_in_animation", true));

  Model& model = model_for_reordering(session);
  // `position` may be empty, so the index returned here is the one to go on with. The reply reads
  // the name back from the scene for the same reason: `name` is optional.
  const std::size_t index = QM_TRY(insert_scene(model, name, properties, position));
  QM_TRY(set_scene_description(model, index, description));
  Scene& scene = model.scenes.list[index];
  scene.include_in_animation = animated;
  return Json{{"index", index}, {"name", scene.name}};
}

// Captures the current view into an existing scene. Without `properties` it takes what the scene
// already saves; with {"camera": true} it takes the camera alone.
CommandResult update_scene(Session& session, const Args& args) {
  const std::size_t index = QM_TRY(resolve_scene(session, args));
  const SceneProperties& saved = session.model.scenes.list[index].properties;
  const SceneProperties captured = QM_TRY(read_scene_properties(args, args.has("properties") ? kNoProperties : saved));
  QM_TRY(refresh_scene(model_mut(session), index, captured));
  return Json{{"scene", scene_to_json(session.model, index)}, {"updated", scene_properties_to_json(captured)}};
}

CommandResult delete_scene(Session& session, const Args& args) {
  const std::size_t index = QM_TRY(resolve_scene(session, args));
  // The argument is evaluated first, so the transition ends before the list shrinks. The scene
  // comes back by value, which keeps its name usable in the reply.
  const Scene removed = QM_TRY(remove_scene(model_for_reordering(session), index));
  return Json{{"deleted", removed.name}, {"selected", or_null(session.model.scenes.selected)}};
}

// Shared by the previous, next and direct activation commands. `index` must be in range, since the
// list is indexed with it unchecked. An explicit `transition` overrides the animation setting for
// this call.
CommandResult go_to_scene(Session& session, const Args& args, std::size_t index) {
  const bool glide = QM_TRY(args.flag_or("transition", session.model.scenes.animation.transitions));
  const Camera camera = QM_TRY(begin_scene_activation(session, index, glide ? SceneChange::Glide : SceneChange::Jump));
  return Json{{"index", index}, {"name", session.model.scenes.list[index].name}, {"camera", camera_to_json(camera)}};
}

CommandResult previous_scene(Session& session, const Args& args) {
  const Scenes& scenes = session.model.scenes;
  // Adding the count before subtracting 1 keeps the unsigned value from going below zero: with 4
  // scenes, index 0 gives (0 + 4 - 1) % 4 = 3, the last. No selection counts as index 0 and leads
  // there too.
  return go_to_scene(session, args, (scenes.selected.value_or(0) + scenes.list.size() - 1) % scenes.list.size());
}

CommandResult next_scene(Session& session, const Args& args) {
  const Scenes& scenes = session.model.scenes;
  // From the last of 4 scenes, (3 + 1) % 4 = 0 wraps to the first. Without a selection it also
  // starts at the first.
  return go_to_scene(session, args, scenes.selected ? (*scenes.selected + 1) % scenes.list.size() : 0);
}

CommandResult activate_scene(Session& session, const Args& args) {
  return go_to_scene(session, args, QM_TRY(resolve_scene(session, args)));
}

// Toggles when `on` is absent, because the default is the opposite of the current state. Stopping
// means dropping the transition, and the reply asks for the state afresh.
CommandResult play_animation(Session& session, const Args& args) {
  if (QM_TRY(args.flag_or("on", !animation_is_playing(session)))) {
    QM_TRY(start_animation(session));
  } else {
    session.scene_transition.reset();
  }
  return Json{{"playing", animation_is_playing(session)}};
}

EngineResult<double> seconds_or(const Args& args, std::string_view key, double fallback) {
  const double seconds = QM_TRY(args.number_or(key, fallback));
  // Both comparisons are false for NaN, so it ends in the error below. The fallback passes through
  // the same check.
  if (seconds >= 0 && seconds <= kMaxAnimationSeconds) return seconds;
  return args.invalid("`{}` must be 0…{} seconds", key, kMaxAnimationSeconds);
}

// Edits a copy, so a bad `delay` after a good `transition_time` leaves the model's settings
// unchanged. The model is opened for writing only when something differs, so a call without
// arguments is a plain query.
CommandResult animation_settings(Session& session, const Args& args) {
  AnimationSettings settings = session.model.scenes.animation;
  settings.transitions = QM_TRY(args.flag_or("transitions", settings.transitions));
  settings.transition_time = QM_TRY(seconds_or(args, "transition_time", settings.transition_time));
  settings.delay = QM_TRY(seconds_or(args, "delay", settings.delay));
  if (settings != session.model.scenes.animation) model_mut(session).scenes.animation = settings;
  return animation_settings_to_json(settings);
}

// Changes which properties the scene saves without capturing the view, unlike `update_scene`.
// Arguments left out keep the scene's values, and all are parsed before the first write.
CommandResult scene_set(Session& session, const Args& args) {
  const std::size_t index = QM_TRY(resolve_scene(session, args));
  Scene& scene = session.model.scenes.list[index];
  const SceneProperties properties = QM_TRY(read_scene_properties(args, scene.properties));
  const auto name = QM_TRY(args.optional_text("name"));
  const auto description = QM_TRY(args.optional_text("description"));
  const bool animated = QM_TRY(args.flag_or("include_in_animation", scene.include_in_animation));

  Model& model = model_mut(session);
  scene.include_in_animation = animated;
  scene.properties = properties;
  // Blanks around the name are no change: " Front " for a scene called "Front" skips the rename.
  if (name && trim(*name) != scene.name) QM_TRY(rename_scene(model, index, *name));
  if (description) QM_TRY(set_scene_description(model, index, *description));
  return scene_to_json(model, index);
}

/// Where `to` or `by` takes the scene at `index`.
EngineResult<std::size_t> move_target(const Args& args, std::size_t index, std::size_t scene_count) {
  constexpr double kLongestMove = 1e6;
  // `to` wins when both are given.
  if (const auto to = QM_TRY(optional_index(args, "to", "a scene index"))) return *to;
  const Json* by = args.find("by");
  if (!by) return args.invalid("`to` or `by` is required");
  // The size is tested as a double before the conversion to 64 bits, so a huge number can't
  // overflow the addition below.
  if (!by->is_number_integer() || std::abs(by->get<double>()) > kLongestMove) {
    return args.must_be("by", "a whole number");
  }
  const std::int64_t target = static_cast<std::int64_t>(index) + by->get<std::int64_t>();
  // Moves stop at the ends instead of wrapping: in a list of 3, index 1 moved by 1 gives 2, while
  // index 2 moved by 1 gives 3 and is refused.
  if (target < 0 || std::cmp_greater_equal(target, scene_count))
    return args.invalid("the scene is already at that end");
  return static_cast<std::size_t>(target);
}

CommandResult scene_move(Session& session, const Args& args) {
  const std::size_t from = QM_TRY(resolve_scene(session, args));
  const std::size_t to = QM_TRY(move_target(args, from, session.model.scenes.list.size()));
  const std::size_t index = QM_TRY(move_scene(model_for_reordering(session), from, to));
  return Json{{"index", index}};
}

// Works without scenes too and then returns an empty array, so its table entry has no `enabled`
// check.
CommandResult list_scenes(Session& session, const Args&) {
  const Model& model = session.model;
  Json scenes = Json::array();
  for (std::size_t index = 0; index < model.scenes.list.size(); ++index) scenes.push_back(scene_to_json(model, index));
  return Json{{"scenes", scenes},
              {"selected", or_null(model.scenes.selected)},
              {"animation", animation_settings_to_json(model.scenes.animation)},
              {"playing", animation_is_playing(session)},
              {"style_modified", selected_scene_style_modified(model)}};
}

}  // namespace

// Entries that need an existing scene carry `no_scenes_check`; adding a scene, the animation
// settings and the listing do without. The handlers that open the model for writing are marked
// `changes_model`, while navigation and playback are not.
CommandList scenes_commands() {
  return {
      {.id = kAddSceneCommand,
       .label = "Add Scene",
       .menu = {"View", "Animation", "Add Scene"},
       .doc = R"({"name"?: "Scene 3" (default: the next free "Scene N"), "description"?, "properties"?: {"camera", )"
              R"("hidden_geometry", "visible_tags", "section_planes", "style_and_fog", "shadows", "axes"} (default: )"
              R"(all), "include_in_animation"?: true, "index"?: position (default: the end)} — saves the current )"
              R"(view as a new scene and selects it; returns {"index", "name"})",
       .run = add_scene,
       .changes_model = true},
      {.id = "update_scene",
       .label = "Update Scene",
       .menu = {"View", "Animation", "Update Scene"},
       .doc = R"({"scene"?, "properties"?: {...} (which properties to re-capture; default: the ones the scene )"
              "saves)} — saves the current view into the scene",
       .enabled = no_scenes_check,
       .run = update_scene,
       .changes_model = true},
      {.id = "delete_scene",
       .label = "Delete Scene",
       .menu = {"View", "Animation", "Delete Scene"},
       .doc = R"({"scene"?} — removes the scene (default: the selected one))",
       .enabled = no_scenes_check,
       .run = delete_scene,
       .changes_model = true},
      {.id = "previous_scene",
       .label = "Previous Scene",
       .menu = {"View", "Animation", "Previous Scene"},
       .doc = R"({"transition"?: true|false (default: the animation settings)} — goes to the scene before the )"
              "selected one (wraps)",
       .enabled = no_scenes_check,
       .run = previous_scene},
      {.id = "next_scene",
       .label = "Next Scene",
       .menu = {"View", "Animation", "Next Scene"},
       .doc = R"({"transition"?} — goes to the scene after the selected one (wraps))",
       .enabled = no_scenes_check,
       .run = next_scene},
      {.id = "play_animation",
       .label = "Play",
       .menu = {"View", "Animation", "Play"},
       .doc = R"({"on"?: true|false (default: toggle)} — plays the scenes included in the animation in a loop from )"
              "the selected one; the UI advances it in real time",
       .enabled = no_scenes_check,
       .run = play_animation},
      {.id = "animation_settings",
       .label = "Settings",
       .menu = {"View", "Animation", "Settings"},
       .doc = R"({"transitions"?: bool (enable scene transitions), "transition_time"?: seconds, "delay"?: seconds )"
              "(scene delay)} — returns the settings",
       .run = animation_settings,
       .changes_model = true},
      {.id = "activate_scene",
       .label = "Go to Scene",
       .doc = R"({"scene": index or name, "transition"?: bool (default: the animation settings)} — applies the )"
              "scene's saved properties and moves to its view; returns its camera",
       .enabled = no_scenes_check,
       .run = activate_scene},
      {.id = "scene_set",
       .label = "Scene Properties",
       .doc = R"({"scene"?, "name"?, "description"?, "include_in_animation"?, "properties"?: {...} (which )"
              "properties the scene saves)}",
       .enabled = no_scenes_check,
       .run = scene_set,
       .changes_model = true},
      {.id = "scene_move",
       .label = "Move Scene",
       .doc = R"({"scene"?, "to"?: index | "by"?: -1 (left) or 1 (right)} — reorders the scene tabs; returns )"
              R"({"index"})",
       .enabled = no_scenes_check,
       .run = scene_move,
       .changes_model = true},
      {.id = "scenes",
       .label = "Scenes",
       .doc = R"({} — returns {"scenes": [{index, name, description, include_in_animation, properties, camera}], )"
              R"("selected", "animation", "playing", "style_modified"})",
       .run = list_scenes},
  };
}

}  // namespace qm
