/*
 * Repairs view settings instead of refusing them: numbers are clamped, and what cannot be clamped
 * falls back to a default or is dropped. Apart from the functions that edit a scene or the model
 * in place, each takes a value and returns the repaired one. They nest, from the model to its
 * rendering and scenes, and from a scene to its style, fog, shadows and photo. Defaults are read
 * from a freshly made value, so they follow the initializers of the types.
 */
#include "model/view/sanitize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>

#include "base/text.h"
#include "model/core/finite_clamp.h"
#include "model/core/materials.h"
#include "model/core/names.h"
#include "model/core/tags.h"
#include "model/core/texture_images.h"
#include "model/core/tolerances.h"
#include "model/view/annotations.h"
#include "model/view/scenes.h"
#include "model/view/sections.h"
#include "model/view/sun.h"

namespace qm {
namespace {

constexpr std::size_t kMaxStyleDescriptionChars = 256;
constexpr std::size_t kMaxLocationNameChars = 128;
constexpr std::uint32_t kMaxLineWidth = 12;
constexpr std::uint32_t kMaxExtensionLength = 40;
constexpr std::uint8_t kFullPercent = 100;
constexpr double kMaxFocusDistance = 1e6;
constexpr std::uint32_t kMaxPhotoPixels = 32'768;
constexpr double kMaxPhotoCoordinate = 100;
constexpr double kMaxGridSpacing = 1e6;

// Brings an angle to at least 0 and below 360, so 725 becomes 5 and -90 becomes 270. An angle that
// is not finite becomes 0.
float wrapped_degrees(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  const float remainder = std::fmod(degrees, 360.0f);
  // The second remainder is for a tiny negative angle, which rounds up to 360.
  return remainder < 0 ? std::fmod(remainder + 360, 360.0f) : remainder;
}

// A photo spans 0 to 1, so marks well outside it still pass. NaN fails the comparison and counts
// as far away.
bool near_photo(double coordinate) { return std::abs(coordinate) <= kMaxPhotoCoordinate; }
bool near_photo(Vec2 point) { return near_photo(point.x) && near_photo(point.y); }
bool near_photo(const VanishingLines& lines) {
  return std::ranges::all_of(lines, [](const auto& line) { return near_photo(line[0]) && near_photo(line[1]); });
}

// Both bounds are strict, so a length of 0 fails, and so does NaN. A reference that was never
// given a length is therefore not usable.
bool is_usable(const PhotoScale& scale) {
  const auto is_length = [](double length) { return length > 0 && length < kMaxCoordinate; };
  if (const auto* reference = std::get_if<PhotoReference>(&scale)) {
    return near_photo(reference->point) && is_length(reference->length);
  }
  // The variant has two alternatives, so a scale that is not a reference holds a distance.
  return is_length(std::get<PhotoDistance>(scale).distance);
}

bool is_usable(const PhotoSolution& solution) {
  return camera_is_valid(solution.camera) && std::isfinite(solution.focal) && solution.focal > 0 &&
         near_photo(solution.principal);
}

PhotoDisplay sanitize_display(PhotoDisplay display) {
  const PhotoDisplay usual;
  // A spacing that is too small, negative or not finite returns to the usual one, while one that
  // is too large is only cut to the maximum.
  const bool spaced = std::isfinite(display.grid_spacing) && display.grid_spacing > kTolerance;
  display.grid_spacing = spaced ? std::min(display.grid_spacing, kMaxGridSpacing) : usual.grid_spacing;
  display.opacity = finite_clamp(display.opacity, 0, 1, usual.opacity);
  return display;
}

/// All but the name, which depends on the other scenes.
void sanitize_saved_view(Scene& scene) {
  scene.description = strip_control_chars_multiline(scene.description, kMaxSceneDescriptionChars);
  if (!camera_is_valid(scene.camera)) scene.camera = {};
  scene.style = sanitize_style(std::move(scene.style));
  scene.fog = sanitize_fog(scene.fog);
  scene.shadows = sanitize_shadows(scene.shadows);
  // Axes are kept or replaced as a whole, because clamping single numbers could leave directions
  // that no longer fit together.
  if (!check_drawing_axes(scene.axes)) scene.axes = {};
  scene.hidden_tags.erase(kUntagged);
  // The set is opened for editing only when it is too long. The first entries in its own order
  // stay, and the rest go.
  if (scene.hidden->size() > kMaxHiddenEntities) {
    auto& hidden = scene.hidden.edit();
    hidden.erase(std::next(hidden.begin(), kMaxHiddenEntities), hidden.end());
  }
  if (scene.match_photo) scene.match_photo = sanitize_match_photo(*scene.match_photo);
}

}  // namespace

Style sanitize_style(Style style) {
  style.name = strip_control_chars(style.name).value_or("Style");
  // The limit counts characters but resize counts bytes, so the byte length of the allowed prefix
  // is what the string is cut to.
  style.description.resize(first_chars(style.description, kMaxStyleDescriptionChars).size());
  for (auto* width : {&style.edges.profile_width, &style.edges.depth_cue_width, &style.modeling.section_cut_width}) {
    *width = std::clamp(*width, 1u, kMaxLineWidth);
  }
  style.edges.extension_length = std::clamp(style.edges.extension_length, 1u, kMaxExtensionLength);
  style.background.ground_transparency = std::min(style.background.ground_transparency, kFullPercent);
  return style;
}

ShadowSettings sanitize_shadows(ShadowSettings shadows) {
  // Month and day go through the day of the year and back, so both are rewritten from a single
  // number.
  set_shadow_day_of_year(shadows, shadow_day_of_year(shadows));
  // These fields are unsigned, so only an upper bound is needed.
  shadows.minutes = std::min(shadows.minutes, kLastMinuteOfDay);
  shadows.light = std::min(shadows.light, kFullPercent);
  shadows.dark = std::min(shadows.dark, kFullPercent);
  return shadows;
}

FogSettings sanitize_fog(FogSettings fog) {
  const FogSettings usual;
  fog.start = finite_clamp(fog.start, 0, 1, usual.start);
  // The start must be repaired first, as it is the lower bound of the end: a start of 0.6 with an
  // end of 0.2 gives 0.6 for both.
  fog.end = finite_clamp(fog.end, fog.start, 1, usual.end);
  return fog;
}

GeoLocation sanitize_location(GeoLocation location) {
  const GeoLocation usual;
  location.name = keep_printable(location.name, kMaxLocationNameChars);
  location.latitude = finite_clamp(location.latitude, -90, 90, usual.latitude);
  // Longitude is clamped and not wrapped, so 190 becomes 180 and not -170.
  location.longitude = finite_clamp(location.longitude, -180, 180, usual.longitude);
  location.north_angle = finite_clamp(location.north_angle, -360, 360, usual.north_angle);
  location.time_zone = finite_clamp(location.time_zone, -12, 14, usual.time_zone);
  return location;
}

Environment sanitize_environment(Environment environment) {
  const Environment usual;
  environment.intensity = finite_clamp(environment.intensity, 0, 10'000, usual.intensity);
  environment.exposure_ev = finite_clamp(environment.exposure_ev, -20, 20, usual.exposure_ev);
  // Binds references to the lens's fields in their declared order, so reordering the fields of
  // Lens would swap the two.
  auto& [f_stop, focus_distance] = environment.lens;
  // An empty optional compares less than a number, so it fails the test and the reset leaves it
  // empty. NaN fails too.
  if (!(f_stop >= 0.5f && f_stop <= 256.0f)) f_stop.reset();
  if (!(focus_distance > 0.0 && focus_distance <= kMaxFocusDistance)) focus_distance.reset();
  if (auto* sky = std::get_if<HdriSky>(&environment.sky)) {
    sky->rotation_deg = wrapped_degrees(sky->rotation_deg);
    // The assignment destroys the HdriSky that `sky` points to, so nothing may use the pointer
    // after it.
    if (!image_name_is_usable(sky->image)) environment.sky = PhysicalSky{};
  }
  return environment;
}

Rendering sanitize_rendering(Rendering rendering) {
  rendering.style = sanitize_style(std::move(rendering.style));
  if (rendering.styles.size() > kMaxSavedStyles) rendering.styles.resize(kMaxSavedStyles);
  for (Style& style : rendering.styles) style = sanitize_style(std::move(style));
  rendering.shadows = sanitize_shadows(rendering.shadows);
  rendering.location = sanitize_location(std::move(rendering.location));
  rendering.fog = sanitize_fog(rendering.fog);
  rendering.environment = sanitize_environment(std::move(rendering.environment));
  return rendering;
}

MatchPhoto sanitize_match_photo(MatchPhoto photo) {
  const MatchPhoto usual;
  // A name that is too long is cleared and not cut, since a shortened name would no longer name
  // the same image.
  if (photo.image.size() > kMaxImageNameBytes) photo.image.clear();
  photo.width_px = std::clamp(photo.width_px, 1u, kMaxPhotoPixels);
  photo.height_px = std::clamp(photo.height_px, 1u, kMaxPhotoPixels);
  for (auto* lines : {&photo.red, &photo.green, &photo.blue}) {
    // One far point drops both lines of its axis, as a pair is kept or lost together.
    if (*lines && !near_photo(**lines)) lines->reset();
  }
  if (!near_photo(photo.origin)) photo.origin = usual.origin;
  if (photo.horizon && !near_photo(*photo.horizon)) photo.horizon.reset();
  if (const auto* fixed = std::get_if<PrincipalFixed>(&photo.principal_point); fixed && !near_photo(fixed->point)) {
    photo.principal_point = PrincipalAtCenter{};
  }
  // An angle out of range returns to the usual one and is not clamped: 150 becomes 35, not 120.
  // The negated test also catches NaN.
  if (!(photo.fov_deg >= kMinFovDeg && photo.fov_deg <= kMaxFovDeg)) photo.fov_deg = usual.fov_deg;
  // Four quarter turns make a full one, so 5 turns equal 1.
  photo.axes_turns %= 4;
  if (!is_usable(photo.scale)) photo.scale = usual.scale;
  photo.display = sanitize_display(photo.display);
  if (photo.solution && !is_usable(*photo.solution)) photo.solution.reset();
  return photo;
}

AnimationSettings sanitize_animation(AnimationSettings animation) {
  const AnimationSettings usual;
  animation.transition_time = finite_clamp(animation.transition_time, 0, kMaxAnimationSeconds, usual.transition_time);
  animation.delay = finite_clamp(animation.delay, 0, kMaxAnimationSeconds, usual.delay);
  return animation;
}

Scenes sanitize_scenes(Scenes scenes) {
  if (scenes.list.size() > kMaxScenes) scenes.list.resize(kMaxScenes);
  for (Scene& scene : scenes.list) {
    // Views the scenes before this one, whose names are already final; it is empty for the first.
    // Of two scenes with the same name, the earlier is thus named without regard to the later. The
    // list must not grow inside the loop, or the view and `scene` would dangle.
    const std::span<const Scene> earlier(scenes.list.data(), &scene);
    const auto name = tidy_name(scene.name);
    scene.name = name ? unique_scene_name(earlier, *name) : next_scene_name(earlier);
    sanitize_saved_view(scene);
  }
  // Comes after the list is cut, so an index to a removed scene is dropped. With no selection the
  // comparison is false and nothing changes.
  if (scenes.selected >= scenes.list.size()) scenes.selected.reset();
  scenes.animation = sanitize_animation(scenes.animation);
  return scenes;
}

// Rendering, sections and scenes are assigned back from returned values, whereas materials and
// tags are changed in place.
void sanitize_view_settings(Model& model) {
  model.rendering = sanitize_rendering(model.rendering);
  model.sections = normalize_section_planes(model.sections);
  model.scenes = sanitize_scenes(model.scenes);
  sanitize_materials(model.materials);
  normalize_tags(model.tags);
}

}  // namespace qm
