// Framing the selection.

#include "engine/cmd/camera.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/transforms.h"
#include "engine/references.h"
#include "engine/session.h"
#include "render/camera/fitting.h"

namespace qm {
namespace {

// Frames the session's selection and takes no ids of its own. A selection without bounds is
// refused, because there would be no box to fit the camera to.
CommandResult zoom_selection(Session& session, const Args& args) {
  const Aabb box = entity_set_bounds(session, session.selection);
  if (box.empty()) return args.invalid("the selection has no extent");
  // The bounds are in the coordinates of the open group, but the camera works in world space.
  // Without this step, a selection inside a moved group would be framed in the wrong place.
  const Aabb world_box = aabb_transform(box, edit_context_transform(session));
  return apply_camera(session, camera_zoom_to_bounds(session.model.camera, world_box));
}

}  // namespace

CommandList zoom_selection_commands() {
  return {{.id = "zoom_selection",
           .label = "Zoom Selection",
           .doc = "{} — frames the selection, keeping the view direction",
           .enabled = nothing_selected_check,
           .run = zoom_selection}};
}

}  // namespace qm
