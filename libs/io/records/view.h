/*
 * Gives the camera, the units and the section planes their keys. The camera and the units must be
 * complete, while section planes have defaults for everything but their place and direction.
 */
#pragma once

#include "io/records/geometry.h"
#include "io/records/ids.h"
#include "json/choice.h"
#include "json/record.h"
#include "model/view/camera.h"
#include "model/view/section_plane.h"
#include "model/view/units.h"

// The JSON forms of the camera, the units and the section planes.
namespace qm::json {

// Both `fov_deg` and `ortho_height` are required whatever the projection is. `camera_from_json`
// reads through this record, so a default added here would loosen that function too.
template <>
struct Record<Camera> {
  static constexpr std::string_view name = "Camera";
  static constexpr std::tuple fields{
      required("eye", &Camera::eye),         required("target", &Camera::target),
      required("up", &Camera::up),           required("projection", &Camera::projection),
      required("fov_deg", &Camera::fov_deg), required("ortho_height", &Camera::ortho_height),
  };
};

template <>
struct Record<Units> {
  static constexpr std::string_view name = "Units";
  static constexpr std::tuple fields{
      required("length", &Units::length),
      required("precision", &Units::precision),
  };
};

// The container, origin and normal have no default. The normal is read as it stands, with no check
// of its length here.
template <>
struct Record<SectionPlane> {
  static constexpr std::string_view name = "SectionPlane";
  static constexpr std::tuple fields{
      defaulted("name", &SectionPlane::name),     required("container", &SectionPlane::container),
      required("origin", &SectionPlane::origin),  required("normal", &SectionPlane::normal),
      defaulted("active", &SectionPlane::active),
  };
};

// Both keys are defaulted, so an empty object reads as the default set of planes.
template <>
struct Record<SectionPlanes> {
  static constexpr std::string_view name = "SectionPlanes";
  static constexpr std::tuple fields{
      defaulted("planes", &SectionPlanes::planes),
      defaulted("next", &SectionPlanes::next),
  };
};

}  // namespace qm::json
