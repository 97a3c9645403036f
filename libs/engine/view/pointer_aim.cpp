/*
 * Builds a pointer event from a pixel: the view's ray through it, and a pick scale that includes
 * the eye only in perspective.
 */
#include "engine/view/pointer_aim.h"

namespace qm {
namespace {

PickScale pick_scale_of(const Projector& view) {
  if (view.perspective) return PerspectiveScale{view.frame.eye, view.pixel_size_at(1)};
  return OrthographicScale{view.pixel_size_at(1)};
}

}  // namespace

PointerEvent pointer_event_through(const Projector& view, Vec2 pixel, PointerKind kind) {
  return {.kind = kind, .ray = view_ray(view, pixel), .scale = pick_scale_of(view), .x = pixel.x, .y = pixel.y};
}

}  // namespace qm
