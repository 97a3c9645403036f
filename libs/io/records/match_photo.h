/*
 * Describes a matched photo as nested records, from the whole `MatchPhoto` down to its display
 * settings and solution. Kinds with a single value pass straight through to that value, while
 * kinds with several fields are objects with named keys. Colours, points and the camera use the
 * forms from the included headers.
 */
#pragma once

#include "io/records/geometry.h"
#include "io/records/view.h"
#include "json/choice.h"
#include "json/record.h"
#include "model/view/match_photo.h"

// The JSON form of a photo that is matched to a scene.
namespace qm::json {

// The point stands for the whole struct, with no object or key of its own around it.
template <>
struct Codec<PrincipalFixed> : MemberCodec<&PrincipalFixed::point> {};

// The words are matched to the kinds by position, so a new kind needs its word at the same place.
template <>
struct Union<PrincipalPoint> {
  static constexpr std::string_view words[]{"center", "fixed", "from_vanishing_points"};
};

template <>
struct Codec<PhotoDistance> : MemberCodec<&PhotoDistance::distance> {};

// All three keys are required, since no default stands in for an axis, a point or a length.
template <>
struct Record<PhotoReference> {
  static constexpr std::string_view name = "PhotoScale::Reference";
  static constexpr std::tuple fields{
      required("axis", &PhotoReference::axis),
      required("point", &PhotoReference::point),
      required("length", &PhotoReference::length),
  };
};

template <>
struct Union<PhotoScale> {
  static constexpr std::string_view words[]{"distance", "reference"};
};

template <>
struct Record<PhotoDisplay> {
  static constexpr std::string_view name = "PhotoDisplay";
  static constexpr std::tuple fields{
      defaulted("opacity", &PhotoDisplay::opacity),           defaulted("grid", &PhotoDisplay::grid),
      defaulted("grid_spacing", &PhotoDisplay::grid_spacing), defaulted("show_model", &PhotoDisplay::show_model),
      defaulted("show_photo", &PhotoDisplay::show_photo),
  };
};

// A solution is all or nothing: it may be absent from its photo, but one that is given needs all
// three keys.
template <>
struct Record<PhotoSolution> {
  static constexpr std::string_view name = "PhotoSolution";
  static constexpr std::tuple fields{
      required("camera", &PhotoSolution::camera),
      required("focal", &PhotoSolution::focal),
      required("principal", &PhotoSolution::principal),
  };
};

// Every field is defaulted, so an empty object reads as a default photo. A new field should be
// defaulted too, or files without its key would fail to read.
template <>
struct Record<MatchPhoto> {
  static constexpr std::string_view name = "MatchPhoto";
  static constexpr std::tuple fields{
      defaulted("image", &MatchPhoto::image),
      defaulted("width_px", &MatchPhoto::width_px),
      defaulted("height_px", &MatchPhoto::height_px),
      defaulted("red", &MatchPhoto::red),
      defaulted("green", &MatchPhoto::green),
      defaulted("blue", &MatchPhoto::blue),
      defaulted("origin", &MatchPhoto::origin),
      defaulted("horizon", &MatchPhoto::horizon),
      defaulted("principal_point", &MatchPhoto::principal_point),
      defaulted("fov_deg", &MatchPhoto::fov_deg),
      defaulted("axes_turns", &MatchPhoto::axes_turns),
      defaulted("scale", &MatchPhoto::scale),
      defaulted("display", &MatchPhoto::display),
      defaulted("solution", &MatchPhoto::solution),
  };
};

}  // namespace qm::json
