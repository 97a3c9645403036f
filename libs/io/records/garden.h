/*
 * Lists the JSON keys of the data that garden objects carry, along with plants, garden time and
 * the ground mesh. The seven records from TerrainInfo to PondInfo are the alternatives of one
 * tagged union, GardenInfo. None of their fields is marked required, in contrast to the species of
 * a plant and both arrays of the ground.
 */
#pragma once

#include "io/records/geometry.h"
#include "json/choice.h"
#include "json/record.h"
#include "model/core/garden_info.h"
#include "model/core/ground.h"

// The JSON forms of plant data, garden objects, garden time and the stored ground.
namespace qm::json {

// Only the species is required; planted is marked defaulted and size omitted.
template <>
struct Record<PlantAttr> {
  static constexpr std::string_view name = "PlantAttr";
  static constexpr std::tuple fields{
      required("species", &PlantAttr::species),
      defaulted("planted", &PlantAttr::planted),
      omitted("size", &PlantAttr::size),
  };
};

template <>
struct Record<GardenTime> {
  static constexpr std::string_view name = "GardenTime";
  static constexpr std::tuple fields{
      defaulted("years", &GardenTime::years),
      defaulted("month", &GardenTime::month),
  };
};

// One entry of a terrain's gradings, with cut and fill as separate amounts and not as one balance.
template <>
struct Record<GradeRecord> {
  static constexpr std::string_view name = "GradeRecord";
  static constexpr std::tuple fields{
      defaulted("label", &GradeRecord::label),
      defaulted("cut", &GradeRecord::cut),
      defaulted("fill", &GradeRecord::fill),
  };
};

// The name differs from the C++ type here and in the other six alternatives: TerrainInfo goes by
// "GardenInfo::Terrain", so a search for the type name does not find that text.
template <>
struct Record<TerrainInfo> {
  static constexpr std::string_view name = "GardenInfo::Terrain";
  static constexpr std::tuple fields{
      defaulted("gradings", &TerrainInfo::gradings),
  };
};

// Plan area and surface area are separate keys, so neither is derived from the other on reading;
// the same goes for edging and edging_length.
template <>
struct Record<AreaInfo> {
  static constexpr std::string_view name = "GardenInfo::Area";
  static constexpr std::tuple fields{
      defaulted("area_type", &AreaInfo::area_type),
      defaulted("plan_area", &AreaInfo::plan_area),
      defaulted("surface_area", &AreaInfo::surface_area),
      defaulted("thickness", &AreaInfo::thickness),
      defaulted("edging", &AreaInfo::edging),
      defaulted("edging_length", &AreaInfo::edging_length),
  };
};

// Count, riser, tread, width and length are stored side by side, and nothing here checks that they
// agree with one another.
template <>
struct Record<StepsInfo> {
  static constexpr std::string_view name = "GardenInfo::Steps";
  static constexpr std::tuple fields{
      defaulted("count", &StepsInfo::count),   defaulted("riser", &StepsInfo::riser),
      defaulted("tread", &StepsInfo::tread),   defaulted("width", &StepsInfo::width),
      defaulted("length", &StepsInfo::length),
  };
};

template <>
struct Record<RampInfo> {
  static constexpr std::string_view name = "GardenInfo::Ramp";
  static constexpr std::tuple fields{
      defaulted("width", &RampInfo::width),
      defaulted("length", &RampInfo::length),
      defaulted("slope", &RampInfo::slope),
  };
};

template <>
struct Record<WallInfo> {
  static constexpr std::string_view name = "GardenInfo::Wall";
  static constexpr std::tuple fields{
      defaulted("length", &WallInfo::length),
      defaulted("thickness", &WallInfo::thickness),
      defaulted("face_area", &WallInfo::face_area),
      defaulted("max_height", &WallInfo::max_height),
  };
};

// The key is "zone_kind" and not "kind", which the union already uses for its tag. Holes are
// marked omitted while the outline is defaulted.
template <>
struct Record<ZoneInfo> {
  static constexpr std::string_view name = "GardenInfo::Zone";
  static constexpr std::tuple fields{
      defaulted("zone_kind", &ZoneInfo::zone_kind),
      defaulted("plan_area", &ZoneInfo::plan_area),
      defaulted("outline", &ZoneInfo::outline),
      omitted("holes", &ZoneInfo::holes),
  };
};

// As with a zone, "pond_kind" keeps clear of the union's "kind". Volume, areas and coping length
// are stored figures and are not worked out from the depth here.
template <>
struct Record<PondInfo> {
  static constexpr std::string_view name = "GardenInfo::Pond";
  static constexpr std::tuple fields{
      defaulted("pond_kind", &PondInfo::pond_kind),       defaulted("depth", &PondInfo::depth),
      defaulted("water_volume", &PondInfo::water_volume), defaulted("water_area", &PondInfo::water_area),
      defaulted("liner_area", &PondInfo::liner_area),     defaulted("coping_length", &PondInfo::coping_length),
  };
};

// The words follow the order of the seven records above, from terrain to pond. A new alternative
// needs a record, and its word in the matching place.
template <>
struct Union<GardenInfo> {
  static constexpr std::string_view name = "GardenInfo";
  static constexpr std::string_view tag = "kind";
  static constexpr std::string_view words[]{"terrain", "area", "steps", "ramp", "wall", "zone", "pond"};
};

// Stands outside the union as a type of its own. Positions and triangles are both required, since
// a mesh needs the two together.
template <>
struct Record<Ground> {
  static constexpr std::string_view name = "Ground";
  static constexpr std::tuple fields{
      required("positions", &Ground::positions),
      required("triangles", &Ground::triangles),
  };
};

}  // namespace qm::json
