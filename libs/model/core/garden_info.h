#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/words.h"
#include "geom/vec.h"

namespace qm {

/// Marks a definition as a plant of the plant library.
struct PlantAttr {
  std::string species;                          ///< The id of its row in the library.
  double planted = 0;                           ///< The year of planting, on the scale of `GardenTime::years`.
  std::optional<std::array<double, 2>> size{};  ///< Height and spread when planted, in metres, if not the usual.
  bool operator==(const PlantAttr&) const = default;
};

/// The moment at which the plants are shown.
struct GardenTime {
  double years = 0;        ///< After planting.
  std::uint8_t month = 6;  ///< 1 is January.
  bool operator==(const GardenTime&) const = default;
};

enum class ZoneKind : std::uint8_t { Lawn, Terrace, Planting, Kitchen, Play, Water, Path, Utility, Wild, Other };

template <>
struct Words<ZoneKind> {
  using enum ZoneKind;
  static constexpr Word<ZoneKind> table[]{
      {Lawn, "lawn"},   {Terrace, "terrace"}, {Planting, "planting"}, {Kitchen, "kitchen"}, {Play, "play"},
      {Water, "water"}, {Path, "path"},       {Utility, "utility"},   {Wild, "wild"},       {Other, "other"}};
};

enum class AreaType : std::uint8_t { Path, Paving, Patio, PlantingBed, Lawn, Decking, Water };

template <>
struct Words<AreaType> {
  using enum AreaType;
  static constexpr Word<AreaType> table[]{
      {Path, "path"}, {Paving, "paving"},   {Patio, "patio"}, {PlantingBed, "planting_bed"},
      {Lawn, "lawn"}, {Decking, "decking"}, {Water, "water"}};
};

enum class Edging : std::uint8_t { None, Steel, Kerb };

template <>
struct Words<Edging> {
  using enum Edging;
  static constexpr Word<Edging> table[]{{None, "none"}, {Steel, "steel"}, {Kerb, "kerb"}};
};

enum class PondKind : std::uint8_t { Natural, Formal };

template <>
struct Words<PondKind> {
  using enum PondKind;
  static constexpr Word<PondKind> table[]{{Natural, "natural"}, {Formal, "formal"}};
};

/// The soil that one piece of work moved, in cubic inches.
struct GradeRecord {
  std::string label;
  double cut = 0;
  double fill = 0;
  bool operator==(const GradeRecord&) const = default;
};

struct TerrainInfo {
  std::vector<GradeRecord> gradings;  ///< Oldest first.
  bool operator==(const TerrainInfo&) const = default;
};

struct AreaInfo {
  AreaType area_type = AreaType::Paving;
  double plan_area = 0;
  double surface_area = 0;  ///< As laid on the terrain.
  double thickness = 0;
  Edging edging = Edging::None;
  double edging_length = 0;
  bool operator==(const AreaInfo&) const = default;
};

struct StepsInfo {
  std::uint32_t count = 0;
  double riser = 0;
  double tread = 0;
  double width = 0;
  double length = 0;
  bool operator==(const StepsInfo&) const = default;
};

struct RampInfo {
  double width = 0;
  double length = 0;
  double slope = 0;  ///< Rise over length, with its sign.
  bool operator==(const RampInfo&) const = default;
};

struct WallInfo {
  double length = 0;
  double thickness = 0;
  double face_area = 0;
  double max_height = 0;
  bool operator==(const WallInfo&) const = default;
};

struct ZoneInfo {
  ZoneKind zone_kind = ZoneKind::Other;
  double plan_area = 0;
  std::vector<Vec2> outline{};  ///< In plan; the first point is not repeated.
  std::vector<std::vector<Vec2>> holes{};
  bool operator==(const ZoneInfo&) const = default;
};

struct PondInfo {
  PondKind pond_kind = PondKind::Natural;
  double depth = 0;
  double water_volume = 0;
  double water_area = 0;
  double liner_area = 0;
  double coping_length = 0;
  bool operator==(const PondInfo&) const = default;
};

/// What piece of the garden a definition is, with its measures: inches, in the definition's own coordinates.
using GardenInfo = std::variant<TerrainInfo, AreaInfo, StepsInfo, RampInfo, WallInfo, ZoneInfo, PondInfo>;

}  // namespace qm
