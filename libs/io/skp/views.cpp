/*
 * Carries the file's view state into the model, from camera and units to annotations, shadows,
 * axes, style and scenes. It relies on the tables filled earlier in the context to find the tags,
 * section planes and hidden entities that the file refers to by position. The model's own settings
 * are written before the scenes are built, since a new scene starts from the model and overrides
 * only what its stored data provides. Values that cannot be used fall back to defaults or are
 * dropped, and many of these cases are counted and reported as notes.
 */
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "geom/vec.h"
#include "io/skp/import_context.h"
#include "model/core/names.h"
#include "model/view/annotations.h"
#include "model/view/sanitize.h"
#include "model/view/scenes.h"
#include "model/view/sections.h"

namespace qm {
namespace {

constexpr std::size_t kMaxTextChars = 4096;
constexpr std::size_t kMaxStyleDescriptionChars = 256;
constexpr double kMinDirectionLength = 1e-12;
constexpr std::uint32_t kSecondsPerDay = 86'400;
// February has 28 days here, as the result of civil_month_day carries no year.
constexpr std::array<std::uint8_t, 12> kDaysPerMonth{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// An up vector that is too short or not finite is replaced by +z, but any other invalid value
// discards the whole camera for the default one.
Camera convert_skp_camera(const SkpCamera& stored) {
  Camera camera{.eye = stored.eye, .target = stored.target};
  const double up = length(stored.up);
  camera.up =
      std::isfinite(up) && up >= kMinDirectionLength && is_finite(stored.up / up) ? stored.up / up : Vec3{0, 0, 1};
  camera.projection = stored.perspective ? Projection::Perspective : Projection::Parallel;
  camera.fov_deg = stored.fov;
  camera.ortho_height = stored.ortho_height;
  return camera_is_valid(camera) ? camera : Camera{};
}

// The z axis is derived from x and y, and the stored one serves only as a check: if it points the
// other way, as in a left-handed system, the axes are refused. The negated comparison also refuses
// NaN.
std::optional<DrawingAxes> convert_skp_axes(const SkpAxes& stored) {
  const std::optional<DrawingAxes> axes = make_drawing_axes(stored.origin, stored.xaxis, stored.yaxis);
  if (!axes || !check_drawing_axes(*axes) || !(dot(stored.zaxis, axes->z) > 0)) return std::nullopt;
  return axes;
}

// A name that tidy_name rejects leaves the style's present name in place, while the description is
// replaced in any case.
void apply_skp_style(Style& style, const SkpStyle& stored) {
  if (std::optional<std::string> name = tidy_name(stored.name)) style.name = std::move(*name);
  style.description = keep_printable(stored.description, kMaxStyleDescriptionChars);
}

/// The month and day of a day count since 1970-01-01, in the proleptic Gregorian calendar.
std::pair<std::uint8_t, std::uint8_t> civil_month_day(std::int64_t days) {
  // Moves the start to 0000-03-01, so that the leap day falls at the end of a year. Day 0 becomes
  // 719468, which is era 4, day of era 135080, year of era 369 and day of year 306; that gives mp
  // = 10 and so January 1.
  const std::int64_t z = days + 719'468;
  // Integer division truncates toward zero, so the shifted count must not be negative.
  const std::int64_t era = z / 146'097;
  const std::int64_t day_of_era = z - era * 146'097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0, and each run of five from there lasts 153 days.
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<std::uint8_t>(day_of_year - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<std::uint8_t>(mp < 10 ? mp + 3 : mp - 9);
  // February 29 becomes February 28.
  return {month, std::min(day, kDaysPerMonth[month - 1])};
}

// Takes the present settings by value and returns them changed, so fields the file does not supply
// survive. The time splits into a date and minutes of the day, dropping seconds: 45,000 seconds
// past midnight give 750, or 12:30.
ShadowSettings convert_shadows(const SkpShadowInfo& info, ShadowSettings shadows) {
  const auto [month, day] = civil_month_day(info.time / kSecondsPerDay);
  shadows.month = month;
  shadows.day = day;
  shadows.minutes = static_cast<std::uint16_t>((info.time % kSecondsPerDay) / 60);
  shadows.light = static_cast<std::uint8_t>(std::clamp(info.light, 0, 100));
  shadows.dark = static_cast<std::uint8_t>(std::clamp(info.dark, 0, 100));
  shadows.enabled = info.flags[0];
  shadows.on_faces = info.flags[1];
  shadows.on_ground = info.flags[2];
  shadows.from_edges = info.flags[3];
  shadows.use_sun_for_shading = info.flags[4];
  return shadows;
}

// Joins the city and country that are not blank, so a missing one leaves no stray comma. The
// location counts as set only when this name is not empty, whatever the coordinates say.
GeoLocation convert_location(const SkpShadowInfo& info) {
  std::vector<std::string_view> parts;
  for (const std::string& part : {std::cref(info.city), std::cref(info.country)}) {
    if (const std::string_view trimmed = trim(part); !trimmed.empty()) parts.push_back(trimmed);
  }
  GeoLocation location;
  location.name = join(parts, ", ");
  location.longitude = info.longitude;
  location.latitude = info.latitude;
  location.time_zone = info.time_zone;
  // The north vector points north; the model measures its angle clockwise from +y.
  const Vec3& north = info.north;
  // A north without a usable horizontal part gives the angle 0. Passing x first makes atan2
  // measure from +y: (0, 1) gives 0 and (1, 0) gives 90.
  const bool has_north = std::isfinite(north.x) && std::isfinite(north.y) && (north.x != 0 || north.y != 0);
  location.north_angle = has_north ? to_degrees(std::atan2(north.x, north.y)) : 0;
  location.is_set = !location.name.empty();
  return sanitize_location(location);
}

// Works on references into the context, which must outlive it. The order inside run() matters, as
// scenes() reads the model that the earlier steps have set up, and the counters below are filled
// by scenes() and read by scene_notes().
class ViewConversion {
 public:
  explicit ViewConversion(SkpImportContext& context) : c_(context), skp_(context.skp), model_(context.model) {}

  void run() {
    if (skp_.camera) model_.camera = convert_skp_camera(*skp_.camera);
    // The stored number is used directly as the enumerator's value, so the numbering of LengthUnit
    // has to stay in step with the file's.
    if (skp_.length_unit != kSkpNoUnit) model_.units.length = static_cast<LengthUnit>(skp_.length_unit);
    if (skp_.length_precision) {
      model_.units.precision =
          static_cast<std::uint8_t>(std::clamp<std::int32_t>(*skp_.length_precision, 0, kMaxPrecision));
    }
    annotations();
    if (skp_.shadow_info) {
      model_.rendering.shadows = convert_shadows(*skp_.shadow_info, model_.rendering.shadows);
      model_.rendering.location = convert_location(*skp_.shadow_info);
    }
    if (skp_.axes) {
      if (const auto axes = convert_skp_axes(*skp_.axes)) {
        model_.annotations.axes = *axes;
      } else {
        c_.scene_notes.push_back("the model's drawing axes were not imported (invalid axes)");
      }
    }
    // All planes were added inactive, so if the active one was skipped on import, none is switched
    // on.
    if (skp_.active_section_plane) {
      if (const auto found = c_.section_of.find(*skp_.active_section_plane); found != c_.section_of.end()) {
        static_cast<void>(set_section_active(model_.sections, found->second, true));
      }
    }
    // The first reference wins even when its index turns out to be out of range; the second is
    // used only when the first is absent.
    const std::optional<std::uint32_t> style = skp_.style_ref_1 ? skp_.style_ref_1 : skp_.style_ref_2;
    if (style && *style < skp_.styles.size()) apply_skp_style(model_.rendering.style, skp_.styles[*style]);
    if (!skp_.styles.empty()) {
      c_.scene_notes.push_back(fmt::format(
          "style settings not imported for {} style(s): the meaning of the .skp style keys is not specified yet (the "
          "style names are kept, the settings are Quillmere's defaults)",
          skp_.styles.size()));
    }
    AnimationSettings& animation = model_.scenes.animation;
    animation.transitions = skp_.show_transition;
    if (skp_.transition_time) animation.transition_time = *skp_.transition_time;
    if (skp_.slide_time) animation.delay = *skp_.slide_time;
    // Runs on the stored or the default time alike. NaN and infinity need the separate test
    // because clamping would keep NaN; a time of -1 becomes 0.
    animation.transition_time =
        std::isfinite(animation.transition_time) ? std::clamp(animation.transition_time, 0.0, kMaxAnimationSeconds) : 2;
    animation.delay = std::isfinite(animation.delay) ? std::clamp(animation.delay, 0.0, kMaxAnimationSeconds) : 1;
    scenes();
    scene_notes();
  }

 private:
  void add(Annotation annotation) {
    if (!add_annotation(model_.annotations, std::move(annotation))) ++c_.invalid_annotations;
  }

  // Converts the root's annotations only. A guide line is checked before its direction is divided
  // by its length, whereas points and texts rely on add() to count what the model refuses.
  void annotations() {
    for (const SkpGuideLine& line : skp_.root.guide_lines) {
      const double size = length(line.direction);
      if (!std::isfinite(size) || size < kMinDirectionLength || !is_finite(line.point) ||
          !is_finite(line.direction / size)) {
        ++c_.invalid_annotations;
        continue;
      }
      add({GuideLine{line.point, line.direction / size}});
    }
    for (const SkpGuidePoint& point : skp_.root.guide_points) add({GuidePoint{point.point}});
    for (const SkpPlacedText& text : skp_.root.texts) {
      add({Text{.text = strip_control_chars_multiline(text.text, kMaxTextChars),
                .point = text.point,
                .leader = text.offset},
           text.base.hidden, c_.tag(text.base.layer).value_or(kUntagged)});
    }
  }

  // Adds one scene for each stored one up to kMaxScenes, incomplete ones included, so positions in
  // both lists agree. The name is made unique among the scenes already imported.
  void scenes() {
    std::vector<Scene>& imported = model_.scenes.list;
    for (std::size_t i = 0; i < skp_.scenes.size() && i < kMaxScenes; ++i) {
      const SkpModelScene& stored = skp_.scenes[i];
      const std::string base = tidy_name(stored.name).value_or(next_scene_name(imported));
      Scene scene = new_scene(model_, unique_scene_name(imported, base));
      scene.description = std::string(first_chars(stored.description, kMaxSceneDescriptionChars));
      if (stored.camera) scene.camera = convert_skp_camera(*stored.camera);
      if (!stored.complete) {
        ++partial_;
      } else {
        fill(scene, stored);
      }
      imported.push_back(std::move(scene));
    }
    // The file's index can be used as it stands because no scene is left out in between; one
    // beyond the cap leaves the selection alone.
    if (skp_.active_scene && *skp_.active_scene < imported.size()) {
      model_.scenes.selected = static_cast<std::size_t>(*skp_.active_scene);
    }
  }

  // Applies the stored properties over what new_scene took from the model. It returns early for a
  // camera-only scene, and for one without properties, which is counted as partial.
  void fill(Scene& scene, const SkpModelScene& stored) {
    scene.include_in_animation = stored.include_in_animation;
    // A value of -1 in both fields means the scene has no timing of its own. Other values are only
    // counted for a note.
    if (stored.transition_time != -1 || stored.delay != -1) ++with_timing_;
    if (stored.property_flags == kSkpCameraOnly) {
      scene.properties = {.camera = true,
                          .hidden_geometry = false,
                          .visible_tags = false,
                          .section_planes = false,
                          .style_and_fog = false,
                          .shadows = false,
                          .axes = false};
      return;
    }
    if (!stored.properties) {
      ++partial_;
      return;
    }
    const SkpModelSceneProperties& p = *stored.properties;
    if (p.style && *p.style < skp_.styles.size()) apply_skp_style(scene.style, skp_.styles[*p.style]);
    scene.shadows = convert_shadows(p.shadow_info, scene.shadows);
    if (const auto axes = convert_skp_axes(p.axes)) {
      scene.axes = *axes;
    } else {
      ++bad_axes_;
    }
    // Cleared first, so that only the layers the file hides in this scene remain, not tags the
    // scene may have started with.
    scene.hidden_tags.clear();
    for (const std::uint64_t layer : p.hidden_layers) {
      if (const auto tag = c_.tag(layer); tag && *tag != kUntagged) scene.hidden_tags.insert(*tag);
    }
    std::set<HiddenEntity> hidden;
    for (const SkpPlacement& placement : p.hidden_entities) {
      const auto found = c_.made_from.find(placement);
      if (found == c_.made_from.end()) {
        ++not_found_;
        continue;
      }
      // One placement may have become several entities, and all of them have to be hidden together
      // with their owner.
      for (const EntityId id : found->second.entities) hidden.insert({found->second.owner, id});
    }
    scene.hidden = Shared(std::move(hidden));
    scene.active_sections.clear();
    for (const SkpPlacement& placement : p.active_section_planes) {
      const auto found = c_.section_of.find(placement);
      if (found == c_.section_of.end()) {
        ++not_found_;
      } else {
        scene.active_sections.insert(found->second);
      }
    }
    // Adds the references that were already unresolved in the stored properties.
    not_found_ += p.unmapped;
  }

  // Has to run after scenes(), whose counters and final list it reads.
  void scene_notes() {
    std::vector<std::string>& notes = c_.scene_notes;
    if (partial_) {
      notes.push_back(fmt::format(
          "{} scene(s) imported with their name, description and camera only; the rest of their data could not be "
          "read and uses the model's settings",
          partial_));
    }
    if (not_found_) {
      notes.push_back(fmt::format(
          "{} hidden entit(y/ies), tag(s) or section plane(s) of scenes not found in the imported model", not_found_));
    }
    if (with_timing_) {
      notes.push_back(fmt::format(
          "{} scene(s) with their own transition time or delay: not supported, the model's animation settings apply",
          with_timing_));
    }
    if (bad_axes_)
      notes.push_back(fmt::format("{} scene(s) with invalid drawing axes: the model's axes are used", bad_axes_));
    const std::size_t imported = model_.scenes.list.size();
    // The comparison also keeps the unsigned subtraction below from wrapping: 12 declared and 10
    // imported report 2 of 12.
    if (skp_.declared_scenes && *skp_.declared_scenes > imported) {
      notes.push_back(
          fmt::format("{} of {} scene(s) not imported", *skp_.declared_scenes - imported, *skp_.declared_scenes));
    }
  }

  SkpImportContext& c_;
  const SkpModel& skp_;
  Model& model_;
  std::uint64_t partial_ = 0;
  std::uint64_t not_found_ = 0;
  std::uint64_t with_timing_ = 0;
  std::uint64_t bad_axes_ = 0;
};

}  // namespace

void convert_skp_views(SkpImportContext& context) { ViewConversion(context).run(); }

}  // namespace qm
