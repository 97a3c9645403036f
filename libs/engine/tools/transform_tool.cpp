/*
 * Moves or turns a set together with the selected annotations, either the originals or copies of
 * them, and lets the last operation be done again with other numbers. A commit runs the operation
 * as one step and remembers it; the two change methods build a variant of the remembered operation
 * and hand it to replace_last, which amends that step. Both ways end in run_operation, which takes
 * the motion from the world into the open context for geometry but leaves it in the world for
 * annotations.
 */
#include "engine/tools/transform_tool.h"

#include <cmath>
#include <utility>

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/tools/drawing_cursor.h"
#include "model/core/tolerances.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

/// The transform of the open context that shows as `multiple` times `motion`.
EngineResult<Mat4> context_transform(const Session& session, const Motion& motion, double multiple) {
  const Mat4 to_context = world_to_context_transform(session);
  return match(
      motion,
      [&](const Slide& slide) -> EngineResult<Mat4> {
        // A slide has no position, so it is transformed as a vector and the offset of the context
        // drops out. The scale still counts: in a context shown at twice its size, a slide of 10
        // becomes 5.
        return mat4_translation(mat4_transform_vector(to_context, slide.vector * multiple));
      },
      [&](const Turn& turn) -> EngineResult<Mat4> {
        // Seen in a mirror, everything turns the other way.
        const double angle = multiple * (mat4_determinant(to_context) < 0 ? -turn.angle : turn.angle);
        return ok_or(mat4_rotation_about_line(mat4_transform_point(to_context, turn.centre),
                                              mat4_transform_vector(to_context, turn.axis), angle),
                     failed_error("the rotation axis is degenerate"));
      });
}

/// `multiple` times `motion`, in the world, where annotations are.
EngineResult<Mat4> world_transform(const Motion& motion, double multiple) {
  return match(
      motion, [&](const Slide& slide) -> EngineResult<Mat4> { return mat4_translation(slide.vector * multiple); },
      [&](const Turn& turn) -> EngineResult<Mat4> {
        return ok_or(mat4_rotation_about_line(turn.centre, turn.axis, multiple * turn.angle),
                     failed_error("the rotation axis is degenerate"));
      });
}

// An unknown id stops the loop with an error, when the annotations before it have already been
// carried.
EngineResult<> carry_annotations(Session& session, std::span<const AnnotationId> ids, const Mat4& transform) {
  for (const AnnotationId id : ids) {
    Annotation* annotation = model_mut(session).annotations.items.get_mut(id);
    if (!annotation) return failed("no annotation {}", id);
    transform_annotation(annotation->kind, transform);
  }
  return {};
}

// Two transforms and three ids give six copies. Each is made from the untouched original, so the
// transforms do not add up from one copy to the next.
EngineResult<std::set<AnnotationId>> copy_annotations(Session& session, std::span<const AnnotationId> ids,
                                                      std::span<const Mat4> transforms) {
  std::set<AnnotationId> copies;
  for (const Mat4& transform : transforms) {
    for (const AnnotationId id : ids) {
      const Annotation* original = session.model.annotations.items.get(id);
      if (!original) return failed("no annotation {}", id);
      Annotation copy = *original;
      transform_annotation(copy.kind, transform);
      copies.insert(QM_TRY(add_annotation(model_mut(session).annotations, std::move(copy))));
    }
  }
  return copies;
}

// Motion multiples are counted from the original place, not from the previous copy. An operation
// may consist of annotations alone, which is why an empty set skips the geometry.
EngineResult<> run_operation(Session& session, const TransformOperation& operation) {
  const auto& [set, motion, copies, folding, annotations] = operation;
  if (!copies) {
    // A slide of no length succeeds without touching the model. A turn does not stop here, even at
    // angle zero.
    if (goes_nowhere(motion)) return {};
    if (!set.empty())
      QM_TRY(move_set_transformed(session, set, QM_TRY(context_transform(session, motion, 1)), folding));
    return carry_annotations(session, annotations, QM_TRY(world_transform(motion, 1)));
  }
  std::vector<Mat4> transforms;
  std::vector<Mat4> in_world;
  for (std::uint32_t i = 1; i <= copies->count; ++i) {
    // For "3x" the multiples are 1, 2 and 3; for "/3" they are 1/3, 2/3 and 1. The cast keeps the
    // division from being done in whole numbers, where 1/3 would be 0.
    const double multiple = static_cast<double>(i) / copies->divisor;
    transforms.push_back(QM_TRY(context_transform(session, motion, multiple)));
    in_world.push_back(QM_TRY(world_transform(motion, multiple)));
  }
  EntitySet copied = set.empty() ? EntitySet{} : union_of(QM_TRY(copy_set_repeatedly(session, set, transforms)));
  // The annotation copies are made while the arguments are evaluated, so a failure there returns
  // before the commit.
  commit_change(session, std::move(copied), QM_TRY(copy_annotations(session, annotations, in_world)));
  return {};
}

EngineResult<std::uint32_t> parse_copy_count(const Json& value) {
  // Anything that is not a number counts as 0 and so falls out of the range below.
  const double count = value.is_number() ? value.get<double>() : 0;
  // The range is tested before the cast, since converting a double that does not fit the integer
  // type is undefined. A value such as 2.5 fails the comparison with its floor.
  if (count >= 1 && count <= kMaxCopies && count == std::floor(count)) return static_cast<std::uint32_t>(count);
  return failed("`copies` takes a whole number from 1 to {}", kMaxCopies);
}

}  // namespace

// "3x" becomes count 3 with divisor 1, going on beyond the first copy; "/3" becomes count 3 with
// divisor 3, filling the way up to it.
std::optional<CopyArray> typed_array(const TypedEntry& entry) {
  if (const auto* typed = std::get_if<TypedCopies>(&entry)) return CopyArray{typed->count};
  if (const auto* typed = std::get_if<TypedDivide>(&entry)) return CopyArray{typed->count, typed->count};
  return std::nullopt;
}

// False for every turn, whatever its angle.
bool goes_nowhere(const Motion& motion) {
  const auto* slide = std::get_if<Slide>(&motion);
  return slide && length(slide->vector) <= kTolerance;
}

EngineResult<KeyOutcome> TransformTool::key(Session&, const KeyEvent& event) {
  if (toggle_on_key(event, "ctrl", copy_) == KeyOutcome::Handled) return KeyOutcome::Handled;
  return toggle_on_key(event, "alt", fold_);
}

std::vector<ToolOption> TransformTool::options(const Session&) const {
  // Shows 1 until the last operation is one that made copies.
  const std::uint32_t copies = last_ && last_->copies ? last_->copies->count : 1;
  return {{"copy", "Copy", BoolOption{copy_}, "Ctrl"},
          {"fold", "Auto-fold", BoolOption{fold_}, "Alt"},
          {"copies", "Copies", CountOption{copies, 1, kMaxCopies}}};
}

EngineResult<> TransformTool::set_option(Session& session, std::string_view name, const Json& value) {
  // Unlike the two flags, this acts at once on the last operation. The divisor goes back to 1, so
  // setting 4 after "/4" puts the copies at 1, 2, 3 and 4 times the motion.
  if (name == "copies") return change_copies(session, {QM_TRY(parse_copy_count(value))});
  if (name != "copy" && name != "fold") return Tool::set_option(session, name, value);
  (name == "copy" ? copy_ : fold_) = QM_TRY(parse_on_off(name, value));
  return {};
}

EngineResult<> TransformTool::commit(Session& session, const EntitySet& set, const Motion& motion,
                                     const std::optional<GlueDrop>& drop) {
  // Listed before the step runs, because making copies replaces the selection.
  const std::vector<AnnotationId> annotations(session.selected_annotations.begin(), session.selected_annotations.end());
  TransformOperation operation{set, motion, copy_ ? std::optional(CopyArray{}) : std::nullopt, folding(), annotations};
  // Gluing applies to a set that has itself moved; with copying on, the drop is ignored.
  QM_TRY(step_.commit(session, texts_.label, [&]() -> EngineResult<> {
    QM_TRY(run_operation(session, operation));
    return drop && !copy_ ? glue_after_move(session, set, *drop) : EngineResult<>();
  }));
  // Reached on success alone, so a failed commit leaves the remembered operation as it was.
  last_ = std::move(operation);
  return {};
}

EngineResult<> TransformTool::change_motion(Session& session, const Motion& motion, Folding folding) {
  // Braced arguments are evaluated from left to right, so value() throws for a missing operation
  // before the later arguments dereference it.
  return replace_last(session, {last_.value().set, motion, last_->copies, folding, last_->annotations});
}

EngineResult<> TransformTool::change_copies(Session& session, CopyArray copies) {
  // Having done nothing yet and having moved without copying are refused with different words.
  if (!last_) return fail(failed_error(texts_.no_copy_yet));
  if (!last_->copies) return fail(failed_error(texts_.not_a_copy));
  return replace_last(session, {last_->set, last_->motion, copies, last_->folding, last_->annotations});
}

EngineResult<> TransformTool::replace_last(Session& session, TransformOperation operation) {
  // Copies with no distance between them would all lie on the original.
  if (operation.copies && goes_nowhere(operation.motion)) return failed("the copies need a distance");
  const std::string_view too_late = operation.copies ? "the last copy can no longer be changed" : texts_.too_late;
  QM_TRY(step_.amend(session, too_late, [&] { return run_operation(session, operation); }));
  // A slide of no length is carried out but not remembered. After 10 and then 0, the last
  // operation still holds the slide of 10, and with it a direction.
  if (!goes_nowhere(operation.motion)) last_ = std::move(operation);
  return {};
}

}  // namespace qm
