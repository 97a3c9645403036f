/*
 * Stores a measurement's summary as attributes on a map group's definition and reads it back. The
 * attribute "days" marks a group as a map. The reader takes the first visible marked group at the
 * root and decodes its list of zones. Each zone is one string, so the formatter and the parser
 * must keep the same layout of number, tab and name.
 */
#include "engine/cmd/sun_hours/sun_hours_result.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "json/json.h"
#include "model/core/attributes.h"
#include "model/core/walk.h"

namespace qm {

bool is_shown_sun_hours_group(const Model& model, const ComponentInstance& instance) {
  if (!instance_visible(model, instance)) return false;
  return lookup_attribute(model.attributes, instance.definition, kSunHoursDictionary, "days") != nullptr;
}

std::optional<InstanceId> first_shown_sun_hours_group(const Model& model) {
  for (const auto& [id, instance] : model.root.instances)
    if (is_shown_sun_hours_group(model, instance)) return id;
  return std::nullopt;
}

std::optional<SunHoursResult> find_sun_hours_result(const Model& model) {
  const std::optional<InstanceId> group = first_shown_sun_hours_group(model);
  if (!group) return std::nullopt;
  const DefinitionId definition = model.root.instances.at(*group).definition;
  SunHoursResult result;
  // Not null here, because the group was chosen by this same lookup. A value that is not text
  // leaves `days` empty.
  const AttrValue* days = lookup_attribute(model.attributes, definition, kSunHoursDictionary, "days");
  if (const auto* text = std::get_if<std::string>(&days->value)) result.days = *text;
  if (const AttrValue* zones = lookup_attribute(model.attributes, definition, kSunHoursDictionary, "zones")) {
    if (const auto* list = std::get_if<AttrValue::List>(&zones->value)) {
      // An entry that does not parse is dropped alone, and the others keep their order.
      for (const AttrValue& entry : *list)
        if (std::optional<ZoneHours> zone = parse_zone_hours_entry(entry)) result.zones.push_back(std::move(*zone));
    }
  }
  return result;
}

std::optional<AttrValue> zone_hours_entry(const Json& zone) {
  if (!zone.is_object()) return std::nullopt;
  const auto hours = zone.find("mean_hours");
  const auto name = zone.find("name");
  if (hours == zone.end() || !hours->is_number() || name == zone.end() || !name->is_string()) return std::nullopt;
  // Hours of 5.256 for "Patio" become "5.26\tPatio", so reading back gives the rounded value.
  return AttrValue{fmt::format("{:.2f}\t{}", hours->get<double>(), name->get<std::string>())};
}

std::optional<ZoneHours> parse_zone_hours_entry(const AttrValue& value) {
  const auto* text = std::get_if<std::string>(&value.value);
  if (!text) return std::nullopt;
  // The first tab splits the entry, so a name may itself hold tabs.
  const std::size_t tab = text->find('\t');
  if (tab == std::string::npos) return std::nullopt;
  std::string_view number(text->data(), tab);
  // A plus sign is standard notation too, which the reader below does not take itself.
  if (number.starts_with('+') && !number.substr(1).starts_with('-')) number.remove_prefix(1);
  double hours = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), hours);
  // The number must fill all the text before the tab, so "5.2h" fails. std::from_chars also
  // accepts "inf" and "nan", which the last test turns away.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(hours)) return std::nullopt;
  return ZoneHours{text->substr(tab + 1), hours};
}

}  // namespace qm
