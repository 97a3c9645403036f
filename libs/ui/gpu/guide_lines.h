#pragma once

#include <vector>

#include "color/color.h"
#include "geom/vec3f.h"
#include "render/overlay/annotation_overlay.h"

// The lines that are no part of the model but lie among its faces. They are far longer than single precision can place
// within a pixel, so they are cut to the view before the GPU gets them.
namespace qm::ui {

/// What shaders/guide.vert.glsl reads.
struct GuideRecord {
  Vec3f start, end;  ///< From the eye.
  Rgba8 colour;
  float width;        ///< This and the rest are pixels.
  float dash_period;  ///< 0 for a solid line.
  float dash_phase;
};

/// The three axes, dashed on their negative sides.
std::vector<GuideRecord> axis_lines(const Projector& view, double pixels_per_point, const Aabb& scene);

std::vector<GuideRecord> guide_lines(const Projector& view, double pixels_per_point,
                                     const AnnotationOverlay& annotations);

}  // namespace qm::ui
