/*
 * Turns loosely formed JSON advice into typed values that fit the brief, the requested styles and
 * the plant library, and writes such advice back as JSON. Reading has no error result:
 * `read_design_advice` takes each part by itself, and an unusable part is dropped, clamped or
 * replaced by a fallback, in many cases with a line in the shared notes. Brief changes are tried
 * one after another on a working copy, while tuning is read for each style. `advice_to_value`
 * writes the member names that the reading side looks for, so its result can be read again.
 */
#include "design-ai/advice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "json/member.h"
#include "model/garden/plant_library.h"

namespace qm::design {
namespace {

constexpr std::size_t kMaxPlantIds = 8;
// A correction no larger than this is made without a note: 1.5000000001 is held at 1.5 in silence.
constexpr double kClampSlack = 1e-9;
constexpr double kMinPathWidth = 0.8;  ///< Metres; a narrower path is widened to this.

// Passes null on, so a lookup can start from a member that was itself absent.
const Json* member(const Json* object, std::string_view name) {
  return object == nullptr ? nullptr : json::member(*object, name);
}

/// Keeps line feeds and printable characters, cut to `limit` characters and trimmed.
std::string advice_text(const Json* value, std::size_t limit) {
  if (value == nullptr || !value->is_string()) return {};
  std::string_view text = value->get_ref<const std::string&>();
  std::string kept;
  std::size_t count = 0;
  while (!text.empty() && count < limit) {
    const char32_t c = take_char(text);
    // Dropped characters do not count towards `limit`. Trimming comes after the cut, so the result
    // can be shorter than the limit even when the text was longer.
    if (c != U'\n' && is_control(c)) continue;
    append_char(kept, c);
    ++count;
  }
  return std::string(trim(kept));
}

double tuning_number(const Json* tuning, std::vector<std::string>& notes, std::string_view name, double lowest,
                     double highest, double fallback) {
  const Json* value = member(tuning, name);
  // A missing or null value takes the fallback without a note; only a value of the wrong type is
  // reported. The fallback is not clamped.
  if (value == nullptr || value->is_null()) return fallback;
  if (!value->is_number()) {
    notes.push_back(fmt::format("{}: not a number", name));
    return fallback;
  }
  const double given = value->get<double>();
  const double held = std::clamp(given, lowest, highest);
  if (std::abs(held - given) > kClampSlack) {
    notes.push_back(fmt::format("{} {} clamped to {}", name, number_text(given), number_text(held)));
  }
  return held;
}

std::vector<std::string> plant_id_list(const Json* value, std::initializer_list<PlantType> types, std::string_view name,
                                       std::vector<std::string>& notes) {
  std::vector<std::string> ids;
  if (value == nullptr || !value->is_array()) return ids;
  for (const Json& element : *value) {
    const std::string id = element.is_string() ? element.get<std::string>() : std::string();
    const PlantRecord* plant = find_plant(id);
    const bool refused = plant == nullptr || std::ranges::find(types, plant->type) == types.end() ||
                         (id.size() >= 5 && id.starts_with("tree-"));
    if (refused) {
      notes.push_back(fmt::format("{}: {} is not in the plant library", name, first_chars(id, 40)));
      continue;
    }
    // Stands behind the library test, so an unknown id is noted even when the list is full. A
    // repeated id and whatever follows the eighth are left out without a note.
    if (ids.size() >= kMaxPlantIds || std::ranges::find(ids, id) != ids.end()) continue;
    ids.push_back(id);
  }
  return ids;
}

// Takes either an object of names and values or an array of objects with "key" and "value". Array
// entries lacking one of these are left out, and the array form can name the same field twice.
std::vector<std::pair<std::string, Json>> proposed_changes(const Json* changes) {
  std::vector<std::pair<std::string, Json>> pairs;
  if (changes == nullptr) return pairs;
  if (changes->is_object()) {
    for (const auto& [name, value] : changes->items()) pairs.emplace_back(name, value);
  } else if (changes->is_array()) {
    for (const Json& element : *changes) {
      const Json* key = member(&element, "key");
      const Json* value = member(&element, "value");
      if (key != nullptr && key->is_string() && value != nullptr) pairs.emplace_back(key->get<std::string>(), *value);
    }
  }
  return pairs;
}

// The names come from the field list of `Brief`, so a field added there is open to advice at once
// unless it is refused here as `wishes` is.
bool advice_may_change(std::string_view name) {
  if (name == "wishes") return false;
  for (const auto& entry : json::kShapeOf<Brief>.fields) {
    if (entry.key == name) return true;
  }
  return false;
}

/// Yes and no, as a service may write a truth value.
Json truth_of_word(const Json& present, Json value) {
  // The brief's present value decides, so "yes" proposed for a text field stays text. The words
  // must match exactly: "Yes" goes on unchanged to `apply_brief_changes`.
  if (!present.is_boolean() || !value.is_string()) return value;
  const auto& text = value.get_ref<const std::string&>();
  if (text == "yes" || text == "true") return true;
  if (text == "no" || text == "false") return false;
  return value;
}

Json take_brief_changes(const Json* changes, const Brief& brief, std::vector<std::string>& notes) {
  Json taken = Json::object();
  // Each change is applied to the brief with the earlier accepted ones in it, so the order of the
  // proposals can matter. The caller's brief stays as it is.
  Brief working = brief;
  for (auto& [name, proposed] : proposed_changes(changes)) {
    if (!advice_may_change(name)) {
      notes.push_back(fmt::format("wish {} ignored", first_chars(name, 30)));
      continue;
    }
    const Json value = truth_of_word(brief_to_value(working)[name], std::move(proposed));
    auto changed = apply_brief_changes(working, Json::object({{name, value}}));
    // One change at a time, so a refused one costs only itself and its message becomes a note.
    if (!changed) {
      notes.push_back(std::move(changed).error());
      continue;
    }
    working = *std::move(changed);
    // Holds accepted changes only; of a name proposed twice, the last accepted value stays.
    taken[name] = value;
  }
  return taken;
}

Tuning read_tuning(const Json* tuning, std::vector<std::string>& notes) {
  Tuning read;
  read.terrace_scale = tuning_number(tuning, notes, "terrace_scale", 0.7, 1.5, 1.0);
  read.border_scale = tuning_number(tuning, notes, "border_scale", 0.6, 1.6, 1.0);
  read.path_width = tuning_number(tuning, notes, "path_width", 0.0, 1.6, 0.0);
  // A width of 0.5 becomes 0.8 here without a note, while 0, which is also the fallback, stays 0.
  if (read.path_width > 0 && read.path_width < kMinPathWidth) read.path_width = kMinPathWidth;
  // Clamping comes before the conversion, so 1e12 becomes 6 and the result fits the integer.
  // Halves round away from zero: 2.5 gives 3.
  read.feature_trees = static_cast<std::int32_t>(std::round(tuning_number(tuning, notes, "feature_trees", -1, 6, -1)));
  const std::string hedge = advice_text(member(tuning, "hedge"), 60);
  if (!hedge.empty()) {
    const PlantRecord* plant = find_plant(hedge);
    // A plant of another type is refused like an unknown one; `read.hedge` then keeps its default.
    if (plant != nullptr && plant->type == PlantType::Hedge) {
      read.hedge = hedge;
    } else {
      notes.push_back(fmt::format("hedge {} is not a hedge of the library", hedge));
    }
  }
  read.trees = plant_id_list(member(tuning, "trees"), {PlantType::Tree}, "trees", notes);
  read.shrubs = plant_id_list(member(tuning, "shrubs"), {PlantType::Shrub}, "shrubs", notes);
  // Three plant types share this list, and its limit of eight counts them together.
  read.perennials =
      plant_id_list(member(tuning, "perennials"), {PlantType::Perennial, PlantType::Grass, PlantType::Groundcover},
                    "perennials", notes);
  return read;
}

}  // namespace

ReadAdvice read_design_advice(const Json& advice, const std::vector<std::string>& styles, const Brief& brief) {
  ReadAdvice read;
  read.advice.summary = advice_text(member(&advice, "summary"), 1200);
  read.advice.model = advice_text(member(&advice, "model"), 60);
  read.advice.brief_changes = take_brief_changes(member(&advice, "brief_changes"), brief, read.notes);
  const Json* elements = member(&advice, "styles");
  // Summary, model and brief changes are read by now, so advice without a usable list of styles
  // still returns them.
  if (elements == nullptr || !elements->is_array()) return read;
  for (const Json& element : *elements) {
    std::string style = advice_text(member(&element, "style"), 20);
    // Compares the trimmed and shortened text, so white space around a style's name does no harm,
    // but case has to match.
    if (std::ranges::find(styles, style) == styles.end()) {
      read.notes.push_back(fmt::format("style {} not asked for", style));
      continue;
    }
    // The first entry for a style wins. Testing before `read_tuning` keeps a repeated entry from
    // adding notes about a tuning that is not used.
    if (std::ranges::any_of(read.advice.styles, [&](const StyleAdvice& taken) { return taken.style == style; })) {
      continue;
    }
    Tuning tuning = read_tuning(member(&element, "tuning"), read.notes);
    std::string explanation = advice_text(member(&element, "explanation"), 1200);
    read.advice.styles.push_back({std::move(style), std::move(explanation), std::move(tuning)});
  }
  return read;
}

// A braced list becomes a JSON object only while each of its entries is a pair that begins with a
// string; an entry of another form would turn the whole list into an array. The reading notes are
// not part of `Advice` and so are not written.
Json advice_to_value(const Advice& advice) {
  Json styles = Json::array();
  for (const StyleAdvice& style : advice.styles) {
    const Tuning& t = style.tuning;
    styles.push_back({{"style", style.style},
                      {"explanation", style.explanation},
                      {"tuning",
                       {{"terrace_scale", t.terrace_scale},
                        {"border_scale", t.border_scale},
                        {"path_width", t.path_width},
                        {"feature_trees", t.feature_trees},
                        {"hedge", t.hedge},
                        {"trees", t.trees},
                        {"shrubs", t.shrubs},
                        {"perennials", t.perennials}}}});
  }
  return {{"brief_changes", advice.brief_changes},
          {"summary", advice.summary},
          {"styles", std::move(styles)},
          {"model", advice.model}};
}

}  // namespace qm::design
