#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "model/view/sun.h"

namespace qm {

/// The days of the year that a garden analysis covers.
struct AnalysisDay {
  std::vector<MonthDay> days;
  std::string label;  ///< As shown: "growing season", "21 June", "06-21".
  std::string key;    ///< As stored: "season", "summer", "06-21".
  bool operator==(const AnalysisDay&) const = default;
};

/// Reads `when`: "season" (the default), "spring", "summer", "autumn" or "fall", "winter", or a day as "06-21".
EngineResult<AnalysisDay> parse_when(std::string_view command, std::optional<std::string_view> when);

}  // namespace qm
