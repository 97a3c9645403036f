#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/fwd.h"

// The lines of figures under a design proposal, from the figures object that the design engine stored with it. Each
// reads what it needs and takes a missing or mistyped value as zero, or as no line at all.
namespace qm::ui {

/// The member `key` of a proposal's `object`, or null when it is no object or has no such member.
const Json& json_member(const Json& object, std::string_view key);

/// Whole euros, never negative, with a narrow no-break space between groups of three digits: "12 000".
std::string format_whole_euros(double amount);

/// Lawn, planting, terrace and plants, with the meadow and the terrace's sun when there are any.
std::string proposal_areas_text(const Json& figures);

struct CostTexts {
  std::string figure;   ///< The range, shown on the card.
  std::string details;  ///< A line for each priced item, shown when the pointer rests on the figure.

  bool operator==(const CostTexts&) const = default;
};

/// None unless the figures hold a low and a high cost.
std::optional<CostTexts> proposal_cost_texts(const Json& figures);

/// None unless the proposal needs pads or walls to fit the ground.
std::optional<std::string> proposal_earthworks_text(const Json& figures);

}  // namespace qm::ui
