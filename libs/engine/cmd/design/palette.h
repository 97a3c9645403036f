#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-ai/advice.h"
#include "engine/cmd/design/plan.h"

// The plant vocabulary of the design styles: which species suit a style, a light and the care the owner gives.
namespace qm::design {

/// The value in [0, 1) behind every seeded choice of the plan maker.
double unit_hash(std::uint64_t x);

/// The odd multipliers that spread an index (of a cell, a plant) and a salt over the bits before `unit_hash` mixes
/// them, so that each draws a number of its own for a seed.
inline constexpr std::uint64_t kCellMix = 0xc2b2ae3d27d4eb4fULL;
inline constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

enum class SunClass { Full, Partial, Shade };

/// Full from 6 hours of sun a day, partial from 3; shade below, and for NaN.
SunClass sun_class(double sun_hours);

/// Whether the library knows `text` (by id or name) and that plant takes this light.
bool suits_sun(std::string_view text, SunClass sun);

struct PlantingPalette {
  std::vector<std::string> shrubs;
  std::vector<std::string> perennials;
  std::vector<std::string> trees;
  bool operator==(const PlantingPalette&) const = default;
};

/// "modern", " Cottage ", "natural_wildlife" ...; none for anything else.
std::optional<DesignStyle> parse_design_style(std::string_view text);

/// The style's species for this light; `rich_planting` is care of medium or more. A tuning's list replaces a role's
/// list where some of its entries take the light.
PlantingPalette planting_palette(const std::optional<Tuning>& tuning, DesignStyle style, bool rich_planting,
                                 double sun_hours);

/// One entry of `list`, preferring those that take the light; none for an empty list.
std::optional<std::string> pick_species(const std::vector<std::string>& list, double sun_hours, std::uint64_t seed,
                                        std::uint64_t index, std::uint64_t salt);

}  // namespace qm::design
