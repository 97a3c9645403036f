/*
 * Turns the `when` text of a garden analysis into the days it covers, with a label to show and a
 * key to store. The text is trimmed and lower-cased, then looked up in a fixed table of words, and
 * is read as a month and day only if no word matches.
 */
#include "engine/cmd/analysis_day.h"

#include <fmt/format.h>

#include "base/text.h"

namespace qm {
namespace {

// Longer text is cut to this many characters before the refusal quotes it.
constexpr std::size_t kMaxEchoedWhenChars = 20;

struct NamedDays {
  std::string_view word;
  std::vector<MonthDay> days;
  std::string_view label;
  std::string_view key;
};

// Words for the same days share label and key, so "fall" and "autumn" give equal results.
const std::vector<NamedDays>& named_days() {
  static const std::vector<NamedDays> table{
      {"season", {{4, 21}, {6, 21}, {8, 21}}, "growing season", "season"},
      {"growing_season", {{4, 21}, {6, 21}, {8, 21}}, "growing season", "season"},
      {"spring", {{3, 21}}, "21 March", "spring"},
      {"summer", {{6, 21}}, "21 June", "summer"},
      {"autumn", {{9, 21}}, "21 September", "autumn"},
      {"fall", {{9, 21}}, "21 September", "autumn"},
      {"winter", {{12, 21}}, "21 December", "winter"},
  };
  return table;
}

}  // namespace

EngineResult<AnalysisDay> parse_when(std::string_view command, std::optional<std::string_view> when) {
  const std::string text = when ? ascii_lower(trim(*when)) : std::string("season");
  for (const NamedDays& named : named_days())
    if (text == named.word) return AnalysisDay{named.days, std::string(named.label), std::string(named.key)};
  if (const auto day = parse_month_day(text)) {
    // Padded to two digits: 21 June gives "06-21" as both label and key.
    const std::string label = fmt::format("{:02}-{:02}", day->month, day->day);
    return AnalysisDay{{*day}, label, label};
  }
  return invalid_params(command, fmt::format("`when`: {} is not season, spring, summer, autumn, winter or MM-DD",
                                             quoted_text(first_chars(text, kMaxEchoedWhenChars))));
}

}  // namespace qm
