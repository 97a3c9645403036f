// Selecting by a loop of world points.

#include "engine/editing/lasso.h"

#include "engine/cmd/mode_arg.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geom/polygon.h"

namespace qm {
namespace {

EngineResult<LassoMode> lasso_mode(const Args& args) {
  const std::string word = QM_TRY(args.text_or("mode", "window"));
  if (word == "window") return LassoMode::Window;
  if (word == "crossing") return LassoMode::Crossing;
  return args.invalid(R"(`mode` must be "window" or "crossing", got `{}`)", word_excerpt(word));
}

// The default is spelled with word_of so that it goes through the same parser as a word the caller
// gives.
EngineResult<SelectOp> lasso_op(const Args& args) {
  const std::string word = QM_TRY(args.text_or("op", word_of(SelectOp::Replace)));
  if (const auto op = parse_word<SelectOp>(word)) return *op;
  return args.invalid("unknown op `{}`", word_excerpt(word));
}

std::optional<LassoProjection> projection_of(const Camera& camera) {
  // The sight line runs from the eye to the target. A parallel camera needs only this direction,
  // while a perspective one also needs the eye that the rays meet in.
  const Vec3 direction = camera.target - camera.eye;
  return camera.projection == Projection::Parallel ? lasso_projection(direction)
                                                   : lasso_projection(direction, camera.eye);
}

/// From `eye` towards the middle of the loop, or along `direction`, or else as the camera sees.
EngineResult<LassoProjection> asked_projection(const Session& session, const Args& args, std::span<const Vec3> loop) {
  const std::optional<Vec3> eye = QM_TRY(args.optional_point("eye"));
  const std::optional<Vec3> direction = QM_TRY(args.optional_point("direction"));
  if (eye && direction) return args.invalid("pass `eye` or `direction`, not both");
  // An eye alone gives no direction, so it looks at the mean of the loop's points: from (0, 0,
  // 10), a loop with mean (0, 0, 0) is seen along (0, 0, -10). With neither argument, the model's
  // camera decides.
  const std::optional<LassoProjection> projection = eye         ? lasso_projection(mean_point(loop) - *eye, eye)
                                                    : direction ? lasso_projection(*direction)
                                                                : projection_of(session.model.camera);
  // Reached when no projection can be built, for instance when the eye sits exactly on the mean
  // point and the direction is zero.
  if (!projection) return args.invalid("the projection is degenerate (a zero direction?)");
  return *projection;
}

CommandResult lasso(Session& session, const Args& args) {
  const std::vector<Vec3> points = QM_TRY(args.points("points"));
  if (points.size() < 3) return args.invalid("`points` needs at least three points");
  // Limits the loop before any point is projected.
  if (points.size() > kMaxLassoPoints) return args.invalid("at most {} points", kMaxLassoPoints);
  const LassoMode mode = QM_TRY(lasso_mode(args));
  const SelectOp op = QM_TRY(lasso_op(args));
  const LassoProjection projection = QM_TRY(asked_projection(session, args, points));

  std::vector<Vec2> loop;
  for (const Vec3& point : points) {
    // The loop is flattened with the same projection that lasso_collect is given, so loop and
    // entities are compared in one plane. A single point that cannot be projected refuses the
    // call, because dropping it would change the loop's shape.
    const std::optional<Vec2> flat = lasso_project(projection, point);
    if (!flat) return args.invalid("part of the loop is behind the eye");
    loop.push_back(*flat);
  }
  // The first step that changes the session: the mode, the op and every point have been checked by
  // now, so a refused lasso leaves the selection as it was.
  lasso_apply(session, lasso_collect(session, projection, loop, mode), op);
  return selection_json(session);
}

}  // namespace

CommandList lasso_commands() {
  return {
      {.id = "lasso",
       .label = "Lasso",
       .menu = {"Tools", "Lasso"},
       .aliases = {"lasso_select"},
       .doc = R"({"points": [[x,y,z], …] (the loop, world, ≥ 3 points), "mode"?: "window" (entirely inside, the )"
              R"(default) | "crossing" (touching), "op"?: "replace"|"add"|"toggle"|"remove", "eye"?: [x,y,z] )"
              R"((perspective centre; default: the camera's), "direction"?: [x,y,z] (parallel projection along it; )"
              R"(default: the camera's view in a parallel view)} → {"selection"}. Interactive: drag a loop; )"
              "clockwise = window, counter-clockwise = crossing; Ctrl adds, Shift toggles, Ctrl+Shift subtracts.",
       .run = lasso},
  };
}

}  // namespace qm
