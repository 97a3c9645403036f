#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/fwd.h"
#include "model/core/attribute.h"
#include "model/core/ids.h"
#include "model/core/model.h"

// The last sun-hours measurement as the model keeps it: a summary in the dictionary "quillmere.sun_hours" of its map
// group's definition, where the plan sheet reads it back.
namespace qm {

inline constexpr std::string_view kSunHoursDictionary = "quillmere.sun_hours";

/// One zone's mean hours, as read back.
struct ZoneHours {
  std::string name;
  double hours = 0;
  bool operator==(const ZoneHours&) const = default;
};

struct SunHoursResult {
  std::string days;  ///< As stored: "season", "summer", "06-21"…
  std::vector<ZoneHours> zones;
  bool operator==(const SunHoursResult&) const = default;
};

/// Whether the instance is shown, by its own flag and its tag with the tag's folders, and holds a sun-hours map.
bool is_shown_sun_hours_group(const Model& model, const ComponentInstance& instance);

/// The first root instance by id that passes `is_shown_sun_hours_group`.
std::optional<InstanceId> first_shown_sun_hours_group(const Model& model);

/// What the first shown map at the root records; none without one.
std::optional<SunHoursResult> find_sun_hours_result(const Model& model);

/// A zone summary {"name", "mean_hours", …} as its stored text: the hours with two decimals, a tab and the name. None
/// when the summary lacks a number "mean_hours" or a text "name".
std::optional<AttrValue> zone_hours_entry(const Json& zone);

/// The name and hours of a stored entry; none for anything else, or for hours that are not finite.
std::optional<ZoneHours> parse_zone_hours_entry(const AttrValue& value);

}  // namespace qm
