// The lens of photoreal pictures.

#include "engine/cmd/render/lens.h"

#include <algorithm>
#include <initializer_list>

#include "base/text.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "render/camera/lens.h"
#include "render/camera/view.h"

namespace qm {
namespace {

// Reads the lens arguments of a command and turns a lens into its JSON report.
// `parse_lens_arguments` starts from a lens the caller supplies and overrides it field by field,
// so an absent argument leaves that field alone. An empty f-stop or focus distance is a real
// setting, not a missing one: no depth of field, or focus on the camera target. The `camera_lens`
// command stores the result in the model, while other callers may use it for one picture.
constexpr double kMinFStop = 0.5;
constexpr double kMaxFStop = 256;
constexpr double kMaxFocusInches = 1e6;

bool is_one_of(const Json& value, std::initializer_list<std::string_view> words) {
  return std::ranges::count(words, ascii_lower(trim(text_or_empty(value)))) > 0;
}

// An absent argument gives `fallback`, while 0 or a word such as "OFF" gives an empty value that
// clears the f-stop. The number 8 is taken as it is, but the text "8" is refused.
EngineResult<std::optional<float>> f_stop_or(const Args& args, std::optional<float> fallback) {
  const Json* value = args.find("f_stop");
  if (!value) return fallback;
  if (*value == 0 || is_one_of(*value, {"off", "none", "pinhole"})) return std::nullopt;
  if (value->is_number() && *value >= kMinFStop && *value <= kMaxFStop) return value->get<float>();
  return args.must_be("f_stop", R"(0.5…256, 0 or "off")");
}

EngineResult<std::optional<double>> focus_distance_or(const Args& args, std::optional<double> fallback) {
  const Json* value = args.find("focus_distance");
  if (!value) return fallback;
  if (is_one_of(*value, {"target", "auto"})) return std::nullopt;
  const auto inches = parse_length_value(*value, args.unit());
  if (inches && *inches > 0 && *inches <= kMaxFocusInches) return inches;
  return args.must_be("focus_distance", R"(a length more than 0 (at most 1000000 inches) or "target")");
}

}  // namespace

EngineResult<Lens> parse_lens_arguments(const Args& args, const Camera& camera, Lens lens) {
  lens.f_stop = QM_TRY(f_stop_or(args, lens.f_stop));
  lens.focus_distance = QM_TRY(focus_distance_or(args, lens.focus_distance));
  if (const auto point = QM_TRY(args.optional_point("focus_point"))) {
    const Camera usable = usable_camera(camera);
    const Vec3 view = usable.target - usable.eye;
    // Depth is measured along the view axis, not straight to the point: with the eye at the origin
    // looking along x, the point (30, 40, 0) gives 30, not 50.
    const double depth = dot(*point - usable.eye, view / length(view));
    // Written as a negation so that a NaN depth is refused too.
    if (!(depth > 0)) return args.invalid("`focus_point` must be in front of the camera");
    if (depth > kMaxFocusInches) return args.invalid("`focus_point` is too far away");
    // Set after `focus_distance` has been read, so `focus_point` wins when both are given.
    lens.focus_distance = depth;
  }
  return lens;
}

Json lens_to_json(const Lens& lens, const Camera& camera) {
  const std::optional<ThinLens> thin = thin_lens_params(camera, lens);
  return {{"f_stop", or_null(lens.f_stop)},
          {"focus_distance", or_null(lens.focus_distance)},
          {"depth_of_field", thin.has_value()},
          {"focal_length_mm", focal_length_mm(usable_camera(camera).fov_deg)},
          {"in_focus_at", thin ? Json(thin->focus_distance) : Json()}};
}

namespace {

CommandResult camera_lens(Session& session, const Args& args) {
  const Model& model = session.model;
  const Lens lens = QM_TRY(parse_lens_arguments(args, model.camera, model.rendering.environment.lens));
  // Mutable access is requested only for a real difference, so a call without parameters just
  // reports.
  if (lens != model.rendering.environment.lens) model_mut(session).rendering.environment.lens = lens;
  return lens_to_json(lens, model.camera);
}

}  // namespace

CommandList lens_commands() {
  return {
      {.id = "camera_lens",
       .label = "Camera Lens",
       .aliases = {"depth_of_field", "dof"},
       .doc = R"({"f_stop"?: 0.5…256 | 0 | "off" (aperture f-number; 0 / "off" = no depth of field), )"
              R"("focus_distance"?: length along the view | "target" (the camera target, the default), )"
              R"("focus_point"?: [x, y, z] (focus on this point: its distance along the view)} — the lens of )"
              "photoreal renders: a thin lens on a full-frame sensor, focal length from the field of view (as in "
              R"(field_of_view); parallel views stay sharp → {"f_stop", "focus_distance", "depth_of_field", )"
              R"("focal_length_mm"}; without parameters it reports the lens)",
       .run = camera_lens,
       .changes_model = true},
  };
}

}  // namespace qm
