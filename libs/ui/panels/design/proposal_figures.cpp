/*
 * Turns a proposal's figures object into the lines of a card: areas and plants, the cost range
 * with its items, and the earthworks. The three proposal functions look members up through
 * json_member or number_at and format them with fixed, whole or format_whole_euros, then fill
 * translated texts. They keep no state between calls. json_member also serves the cards and the
 * sketch.
 */
#include "ui/panels/design/proposal_figures.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/text.h"
#include "json/json.h"
#include "json/member.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

/// U+202F, which keeps the groups of a sum together on one line.
constexpr std::string_view kDigitGap = "\u202f";
constexpr std::string_view kPartGap = " \u00b7 ";

// A text such as "12" is no number and gives 0 too.
double number_at(const Json& object, std::string_view key) {
  if (!object.is_object()) return 0;
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : 0;
}

/// Halves go to the even neighbour, as fixed-point printing rounds them.
std::string fixed(double value, int decimals) {
  std::string text = fmt::format("{:.{}f}", value, decimals);
  // A small negative value can round to a zero that keeps its sign: -0.04 with one decimal prints
  // as "-0.0" and becomes "0.0". A text with any other digit, such as "-0.1", keeps its sign.
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string whole(double value) { return fixed(value, 0); }

/// Only a JSON whole number that is not negative counts.
std::uint64_t plant_count(const Json& figures) {
  const Json& plants = json_member(figures, "plants");
  if (plants.is_number_unsigned()) return plants.get<std::uint64_t>();
  if (plants.is_number_integer() && plants.get<std::int64_t>() > 0) return plants.get<std::uint64_t>();
  return 0;
}

std::string text_member(const Json& object, std::string_view key) {
  const Json& value = json_member(object, key);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// Counted units become a multiplication sign, by which item_line knows to leave out the space. An
// unknown unit passes through unchanged.
std::string unit_text(const std::string& unit) {
  if (unit == "m2") return "m²";
  if (unit == "m3") return "m³";
  if (unit == "each" || unit == "step") return "\u00d7";
  return unit;
}

std::string item_line(const Json& item) {
  // The item's JSON name is part of the translation key, so each item that the engine prices needs
  // its own `design.cost_` text.
  const std::string name = item.is_object() ? std::string(tr("design.cost_" + text_member(item, "item"))) : "";
  const std::string unit = unit_text(text_member(item, "unit"));
  const std::string quantity = whole(number_at(item, "qty"));
  // A quantity of 3 with the unit "each" gives "3×", and 12 with "m2" gives "12 m²".
  const std::string amount = unit == "\u00d7" ? quantity + unit : quantity + " " + unit;
  return fmt::format("{} · {} · €{} – {}", name, amount, format_whole_euros(number_at(item, "low")),
                     format_whole_euros(number_at(item, "high")));
}

}  // namespace

// The result refers into `object` or to one lasting null, so `object` must outlive it. As null has
// no members, lookups can be chained without a check between them.
const Json& json_member(const Json& object, std::string_view key) {
  static const Json kNull;
  const Json* found = json::member(object, key);
  return found ? *found : kNull;
}

std::string format_whole_euros(double amount) {
  // The negated test also catches NaN, which would pass `amount < 0`.
  if (!(amount > 0)) amount = 0;
  // Halves round away from zero here, unlike in whole(): 2.5 gives 3 euros, but an area of 2.5
  // prints as "2".
  const auto euros = saturating_cast<std::uint64_t>(std::round(amount));
  const std::string digits = std::to_string(euros);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A gap goes in where the digits left are a multiple of three. For "12000" that is at i = 2,
    // with 3 digits left.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += kDigitGap;
    text += digits[i];
  }
  return text;
}

std::string proposal_areas_text(const Json& figures) {
  const Json& areas = json_member(figures, "areas_m2");
  const double meadow = number_at(areas, "meadow");
  std::vector<std::string> parts{tr_args("design.fig_lawn", {{"m2", whole(number_at(areas, "lawn"))}})};
  if (meadow > 0) parts.push_back(tr_args("design.fig_meadow", {{"m2", whole(meadow)}}));
  // Beds and gravel are added before rounding: 10.4 and 10.4 give 21, not 20.
  parts.push_back(tr_args("design.fig_beds", {{"m2", whole(number_at(areas, "bed") + number_at(areas, "gravel"))}}));
  parts.push_back(tr_args("design.fig_terrace", {{"m2", whole(number_at(areas, "terrace"))}}));
  parts.push_back(tr_args("design.fig_plants", {{"n", std::to_string(plant_count(figures))}}));
  // Zero hours of sun are shown; only a missing or mistyped value leaves the part out.
  if (const Json& sun = json_member(figures, "terrace_sun_hours"); sun.is_number()) {
    parts.push_back(tr_args("design.fig_terrace_sun", {{"h", fixed(sun.get<double>(), 1)}}));
  }
  return join(parts, kPartGap);
}

std::optional<CostTexts> proposal_cost_texts(const Json& figures) {
  const Json& cost = json_member(figures, "cost");
  const Json& low = json_member(cost, "low");
  const Json& high = json_member(cost, "high");
  if (!low.is_number() || !high.is_number()) return std::nullopt;
  // The hint's line break and the one before each item leave an empty line between the hint and
  // the first item.
  CostTexts texts{.figure = tr_args("design.fig_cost", {{"low", format_whole_euros(low.get<double>())},
                                                        {"high", format_whole_euros(high.get<double>())}}),
                  .details = std::string(tr("design.cost_hint")) + "\n"};
  if (const Json& items = json_member(cost, "items"); items.is_array()) {
    for (const Json& item : items) texts.details += "\n" + item_line(item);
  }
  return texts;
}

std::optional<std::string> proposal_earthworks_text(const Json& figures) {
  const Json& works = json_member(figures, "earthworks");
  if (!works.is_object()) return std::nullopt;
  const auto nonzero = [&](std::string_view key) {
    const Json& value = json_member(works, key);
    return value.is_number() && value.get<double>() != 0;
  };
  // Cut and fill alone give no line. card_of relies on this result to decide whether the
  // earthworks notes are dropped.
  if (!nonzero("pads") && !nonzero("walls_m")) return std::nullopt;
  return tr_args("design.fig_earthworks", {{"cut", fixed(number_at(works, "cut_m3"), 1)},
                                           {"fill", fixed(number_at(works, "fill_m3"), 1)},
                                           {"walls", whole(number_at(works, "walls_m"))},
                                           {"steps", whole(number_at(works, "steps"))}});
}

}  // namespace qm::ui
