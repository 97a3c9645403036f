#pragma once

#include <optional>

#include "model/view/camera.h"
#include "model/view/rendering.h"

namespace qm {

/// The depth of field of a camera with a frame 24 mm high.
struct ThinLens {
  double aperture_radius = 0;  ///< Inches.
  double focus_distance = 0;   ///< Inches.
  double focal_length = 0;     ///< Millimetres.
  double fov = 0;              ///< Vertical, in radians.
};

/// The focal length that gives such a camera this vertical field of view.
double focal_length_mm(double fov_deg);

/// The other way round: the field of view, in degrees.
double fov_of_focal_length(double millimetres);

/// None when everything is sharp: in a parallel view, or without an f-stop within 0.5..256.
std::optional<ThinLens> thin_lens_params(const Camera& camera, const Lens& lens);

}  // namespace qm
