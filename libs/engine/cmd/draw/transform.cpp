// Push/pull, move, rotate and scale.

#include <algorithm>
#include <cmath>

#include "base/function_ref.h"
#include "engine/cmd/shape_args.h"
#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/editing/push_pull.h"
#include "engine/editing/transforms.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"

namespace qm {
namespace {

// Pushes a face, or moves, rotates, scales and copies a set of targets. Move and rotate differ
// just in their matrix: each hands move_or_copy a function from a multiple to a transform, and
// that function is called once for a move or once for each copy. Scale uses the same mover but
// makes no copies. Of these paths, the copying one calls commit_change here, while the others
// leave the model change to the editing function they call.
EngineResult<FaceId> face_to_push(const Session& session, const Args& args) {
  const Json* named = args.find("face");
  // A missing `face` and the word "selected" both fall through to the selection. `.value()` relies
  // on the key being present, which `named` has just shown.
  if (named && *named != "selected") return QM_TRY(optional_face(args, "face")).value();
  // With no face there is nothing to dereference below, and with several the first of the set
  // would be an arbitrary choice.
  if (session.selection.faces.size() != 1) return args.invalid("pass `face` or select exactly one face");
  return *session.selection.faces.begin();
}

// Folds two flags into one mode: neither gives Plain, and both together are refused because a push
// can run in just one mode.
EngineResult<PushPullMode> push_pull_mode(const Args& args) {
  const bool new_face = QM_TRY(args.flag_or("new_face", false));
  const bool stretch = QM_TRY(args.flag_or("stretch", false));
  if (new_face && stretch) return args.invalid("`new_face` and `stretch` can't be combined");
  return new_face ? PushPullMode::NewFace : stretch ? PushPullMode::Stretch : PushPullMode::Plain;
}

CommandResult pushpull(Session& session, const Args& args) {
  const FaceId face = QM_TRY(face_to_push(session, args));
  const double distance = QM_TRY(args.length("distance"));
  const PushedFace pushed = QM_TRY(push_pull_op(session, face, distance, QM_TRY(push_pull_mode(args))));
  // "face" is present in the answer even when it is null, whereas "start_face" appears just when
  // the push produced one.
  Json answer{{"face", or_null(pushed.face)}};
  if (pushed.start_face) answer["start_face"] = *pushed.start_face;
  return answer;
}

/// The multiples of a step at which `copy`, `array` or `divide` asks for copies; none without those.
EngineResult<std::vector<double>> copy_multiples(const Args& args) {
  const bool copy = QM_TRY(args.flag_or("copy", false));
  const std::optional<std::uint64_t> array = QM_TRY(args.optional_count("array"));
  const std::optional<std::uint64_t> divide = QM_TRY(args.optional_count("divide"));
  if (array && divide) return args.invalid("pass `array` or `divide`, not both");
  // An empty list means a plain move to the caller, not a copy that makes nothing.
  if (!array && !divide && !copy) return {};

  // `copy` alone counts as one copy at multiple 1.
  const std::uint64_t count = array.value_or(divide.value_or(1));
  // Zero must fail here, since the empty list it would produce would be taken for a move. The
  // upper limit is checked before the loop builds the list.
  if (count < 1 || count > kMaxCopies) return args.invalid("`array`/`divide` must be 1…{}", kMaxCopies);
  std::vector<double> multiples;
  for (std::uint64_t i = 1; i <= count; ++i) {
    // `array` 3 gives 1, 2, 3 and `divide` 4 gives 0.25, 0.5, 0.75, 1. Each multiple is divided
    // out afresh instead of summed, so the last one of a division is exactly 1 and lands on the
    // full step.
    multiples.push_back(static_cast<double>(i) / static_cast<double>(divide.value_or(1)));
  }
  return multiples;
}

/// Moves the targets by one `step`, or copies them by multiples of it and selects the last copy.
CommandResult move_or_copy(Session& session, const Args& args, FunctionRef<Mat4(double multiple)> step) {
  const EntitySet targets = QM_TRY(targets_or_selection(session, args));
  std::vector<Mat4> copies;
  for (const double multiple : QM_TRY(copy_multiples(args))) copies.push_back(step(multiple));
  if (copies.empty()) {
    // `auto_fold` is read for moves alone; copies ignore it.
    const Folding folding = QM_TRY(args.flag_or("auto_fold", false)) ? Folding::On : Folding::Off;
    QM_TRY(move_set_transformed(session, targets, step(1), folding));
    return Json{{"ids", targets}};
  }
  // The last set belongs to the largest multiple. It alone is selected and returned, so the ids of
  // earlier copies are not in the answer.
  const EntitySet last = QM_TRY(copy_set_repeatedly(session, targets, copies)).back();
  commit_change(session, last);
  return Json{{"ids", last}};
}

// `vector` is read like a point but used as a displacement. With (8, 0, 0) and `divide` 4 the
// copies land at 2, 4, 6 and 8 along x.
CommandResult move_targets(Session& session, const Args& args) {
  const Vec3 vector = QM_TRY(args.point("vector"));
  return move_or_copy(session, args, [&](double multiple) { return mat4_translation(vector * multiple); });
}

// The multiple scales the angle, not the matrix, so each copy is a true rotation about the same
// line: 90 degrees with `array` 3 gives 90, 180 and 270.
CommandResult rotate_targets(Session& session, const Args& args) {
  const double angle = QM_TRY(bounded_radians(args, QM_TRY(angle_in_degrees(args))));
  const Vec3 center = QM_TRY(args.point_or("center", {}));
  const Vec3 axis = QM_TRY(direction_or_up(args, "axis"));
  return move_or_copy(
      session, args, [&](double multiple) { return mat4_rotation_about_line(center, axis, angle * multiple).value(); });
}

// A single number becomes three equal factors, so the checks and the matrix below deal with one
// form.
EngineResult<Vec3> scale_factors(const Args& args) {
  std::vector<double> factors;
  if (const Json* factor = args.find("factor"); factor && factor->is_number()) {
    factors.assign(3, factor->get<double>());
  } else if (factor && factor->is_array()) {
    for (const Json& element : *factor) {
      if (element.is_number()) factors.push_back(element.get<double>());
    }
  }
  // The size is judged without its sign, which lets negative factors through to mirror. A factor
  // near zero would flatten the targets beyond recovery. NaN fails both comparisons and is refused
  // too.
  const auto usable = [](double factor) { return std::abs(factor) > 1e-6 && std::abs(factor) < 1e6; };
  if (factors.size() != 3 || !std::ranges::all_of(factors, usable)) {
    return args.invalid("`factor` must be a non-zero number or [fx, fy, fz]");
  }
  return Vec3{factors[0], factors[1], factors[2]};
}

CommandResult scale_targets(Session& session, const Args& args) {
  const Vec3 factors = QM_TRY(scale_factors(args));
  const Vec3 center = QM_TRY(args.point_or("center", {}));
  const EntitySet targets = QM_TRY(targets_or_selection(session, args));
  // `center` is the point that stays put: with center x = 10 and factor 2, a point at x = 13 goes
  // to 16.
  QM_TRY(move_set_transformed(session, targets, mat4_scale_about_point(center, factors)));
  return Json{{"ids", targets}};
}

}  // namespace

// The copy arguments of move and rotate are read in one place, copy_multiples, so a change there
// has to be followed in both doc texts. Scale lists none of them because it does not read them.
CommandList transform_commands() {
  return {
      {.id = "pushpull",
       .label = "Push/Pull",
       .shortcut = "P",
       .menu = {"Tools", "Push/Pull"},
       .aliases = {"push_pull"},
       .doc = R"({"face": "f12"|"selected", "distance": d} — positive = towards the face's front. A face drawn on )"
              "the ground faces down, so pulling it up is negative here; the interactive tool and typed values follow "
              R"(the cursor instead. "new_face"?: false (Ctrl: keep the face and start from a copy of its boundary), )"
              R"("stretch"?: false (Alt: move the face and stretch the faces around it instead of creating new )"
              "sides)",
       .run = pushpull,
       .changes_model = true},
      {.id = "move",
       .label = "Move",
       .shortcut = "M",
       .menu = {"Tools", "Move"},
       .doc = R"({"vector": [x,y,z], "ids"?: [...], "copy"?: false, "array"?: n, "divide"?: n, "auto_fold"?: false} )"
              "— array n makes n copies at 1…n × vector (external array, typed `nx`), divide n makes n copies at "
              "vector × i/n (internal array, typed `/n`); moving vertices/edges folds bent faces automatically, "
              "`auto_fold` forces it for faces too (Alt)",
       .run = move_targets,
       .changes_model = true},
      {.id = "rotate",
       .label = "Rotate",
       .shortcut = "Q",
       .menu = {"Tools", "Rotate"},
       .doc = R"({"angle": degrees | "rise:run", "center"?: [0,0,0], "axis"?: [0,0,1], "ids"?: [...], "copy"?: )"
              R"(false, "array"?: n (n copies at angle × 1…n), "divide"?: n (n copies at angle × i/n), )"
              R"("auto_fold"?: false (Alt: fold faces the rotation bends)} → {"ids"})",
       .run = rotate_targets,
       .changes_model = true},
      {.id = "scale",
       .label = "Scale",
       .shortcut = "S",
       .menu = {"Tools", "Scale"},
       .doc = R"({"factor": f | [fx,fy,fz] (negative mirrors), "center"?: [0,0,0], "ids"?: [...]})",
       .run = scale_targets,
       .changes_model = true},
  };
}

}  // namespace qm
