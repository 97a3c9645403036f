/*
 * Scales the open context about its origin by one factor, and words the question that comes before
 * it. Geometry goes first, through the shared transform code; only with an empty edit path do
 * annotations, views and the stored ground follow, each by its own helper, as they aren't part of
 * the entity set.
 */
#include "engine/editing/resize.h"

#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/transforms.h"
#include "engine/session.h"
#include "model/terrain/stored_ground.h"
#include "model/view/annotations.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

// Both limits are exclusive.
constexpr double kSmallestFactor = 1e-5;
constexpr double kLargestFactor = 1e5;

Mat4 uniform_scale(double factor) { return mat4_scale({factor, factor, factor}); }

/// A camera that would no longer give a view stays as it is.
void scale_camera(Camera& camera, double factor) {
  // Eye, target and ortho height are scaled together on a copy, so a rejected camera keeps all its
  // old values and never a mixture.
  Camera scaled = camera;
  scaled.eye *= factor;
  scaled.target *= factor;
  scaled.ortho_height *= factor;
  if (camera_is_valid(scaled)) camera = scaled;
}

void scale_annotations(Annotations& annotations, double factor) {
  // The loop walks a copy, so that `get_mut` on the live items can't disturb the iteration.
  const auto before = annotations.items;
  for (const auto& [id, annotation] : before) {
    transform_annotation(annotations.items.get_mut(id)->kind, uniform_scale(factor));
  }
  // Only the origin is a position; uniform scaling leaves the directions of the axes as they are.
  annotations.axes.origin *= factor;
}

void scale_views(Model& model, double factor) {
  scale_camera(model.camera, factor);
  for (Scene& scene : model.scenes.list) {
    scale_camera(scene.camera, factor);
    scene.axes.origin *= factor;
  }
  // The planes of other containers are carried by their instances.
  for (auto& [id, plane] : model.sections.planes) {
    if (plane.container.is_root()) plane.origin *= factor;
  }
}

ModelResult<> scale_ground(Model& model, double factor) {
  if (!model.ground) return {};
  // Works on a copy and hands it back through `set_ground`, whose failure becomes the result of
  // the resize.
  Ground ground = *model.ground;
  for (Vec3& position : ground.positions) position *= factor;
  return set_ground(model, std::move(ground));
}

}  // namespace

ConfirmRequest resize_confirmation(const Session& session, double measured, double length) {
  const Units& units = session.model.units;
  // The message shows formatted lengths, but the parameters carry the unrounded numbers, so the
  // confirmed command works with the exact values.
  return {.title = "Resize model",
          .message = fmt::format("Do you want to resize {}? {} becomes {}.",
                                 session.edit_path.empty() ? "the model" : "the active group or component",
                                 format_length_with_units(units, measured), format_length_with_units(units, length)),
          .command = "resize_model",
          .params = {{"measured", measured}, {"length", length}, {"confirm", true}}};
}

EngineResult<> resize_by_factor(Session& session, double factor) {
  // Written as a negated range so that NaN, which fails every comparison, is refused along with
  // zero and negative factors.
  if (!(factor > kSmallestFactor && factor < kLargestFactor)) {
    return failed("the new length must be a positive number in range");
  }
  // A factor this close to 1 counts as success and changes nothing.
  if (std::abs(factor - 1) < 1e-12) return {};
  if (const EntitySet all = select_all(open_entities(session)); !all.empty()) {
    QM_TRY(move_set_transformed(session, all, uniform_scale(factor)));
  }
  // Inside a group or component only its own contents are resized; the rest belongs to the world.
  if (!session.edit_path.empty()) return {};

  Model& model = model_mut(session);
  scale_annotations(model.annotations, factor);
  scale_views(model, factor);
  session.scene_transition.reset();
  return scale_ground(model, factor);
}

}  // namespace qm
