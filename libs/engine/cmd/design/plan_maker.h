#pragma once

#include <cstdint>
#include <optional>

#include "design-ai/advice.h"
#include "design-ai/brief.h"
#include "engine/cmd/design/plan.h"
#include "engine/cmd/design/site.h"

// Lays out one design proposal in site metres. Pure: the same site, brief, style, seed and tuning give the same plan.
namespace qm::design {

/// A wish that finds no room goes into `dropped`; an outline that comes to nothing leaves its element out.
Plan make_design_plan(const DesignSite& site, const Brief& brief, DesignStyle style, std::uint64_t seed,
                      const std::optional<Tuning>& tuning);

}  // namespace qm::design
