/*
 * Finds the section plane square that the pointer's ray meets, and drops it when an entity stands
 * nearer on that ray.
 */
#include "engine/tools/section_picks.h"

#include "engine/session.h"
#include "engine/view/section_quads.h"
#include "model/view/sections.h"

namespace qm {

std::optional<SectionPick> section_plane_at_pointer(const Session& session, const PointerEvent& event) {
  if (!session.model.rendering.style.modeling.section_planes) return std::nullopt;
  const std::vector<SectionPlaneQuad> quads = section_plane_quads(session.model);
  const std::optional<SectionQuadHit> hit = pick_section_plane(quads, event.ray);
  if (!hit) return std::nullopt;
  // The hit point is projected on the ray to give a depth that can be compared with an entity's.
  return SectionPick{hit->quad->id, hit->quad->path, dot(hit->point - event.ray.origin, event.ray.direction)};
}

std::optional<SectionPick> section_plane_before(const Session& session, const PointerEvent& event,
                                                const std::optional<PickHit>& entity) {
  std::optional<SectionPick> plane = section_plane_at_pointer(session, event);
  // Only a strictly nearer entity wins: at equal depths the plane is kept.
  if (plane && entity && entity->depth < plane->depth) return std::nullopt;
  return plane;
}

}  // namespace qm
