/*
 * Turns briefs into JSON and back, and lays sets of changes over them. The conversions lean on the
 * `Brief` record in the header, and a failed read comes out as a text. `apply_brief_changes` works
 * on the JSON form: it writes the brief as an object, puts the new values in it and reads that
 * object back, so a change is held to the same rules as a stored brief.
 */
#include "design-ai/brief.h"

#include <fmt/format.h>

#include "base/text.h"
#include "json/convert.h"
#include "json/json.h"

namespace qm::design {
namespace {

// Stands in the message about an unknown wish; the check itself goes by the record's fields, so a
// new member of `Brief` has to be added here by hand.
constexpr std::string_view kMemberList =
    "terrace, evening_seat, lawn, kitchen, fruit_trees, play, water, shed, compost, greenhouse, outdoor_kitchen, "
    "fire_pit, washing_line, privacy, pets, keep_trees, maintenance, budget, wishes";

bool is_brief_member(std::string_view name) {
  for (const auto& entry : json::kShapeOf<Brief>.fields) {
    if (entry.key == name) return true;
  }
  return false;
}

/// A word as people type it: "Swimming Pond" and "swimming-pond" both give "swimming_pond".
std::string option_word(std::string_view text) {
  std::string word = ascii_lower(trim(text));
  for (char& c : word) {
    if (c == ' ' || c == '-') c = '_';
  }
  return word;
}

std::string shown_value(const Json& value) {
  const std::string text = json::compact(value);
  // The cut counts characters, not bytes, and the ellipsis comes on top: a value of 40 characters
  // is shown as 30 and "…".
  if (char_count(text) <= 30) return text;
  return std::string(first_chars(text, 30)) + "…";
}

}  // namespace

Result<Brief, std::string> brief_from_text(std::string_view text) {
  auto brief = json::from_text<Brief>(text);
  if (!brief) return fail(brief.error().text());
  return *std::move(brief);
}

Result<Brief, std::string> brief_from_value(const Json& value) {
  auto brief = json::from_value<Brief>(value);
  if (!brief) return fail(brief.error().text());
  return *std::move(brief);
}

Json brief_to_value(const Brief& brief) { return json::to_value(brief); }

std::string brief_to_text(const Brief& brief) { return json::to_text(brief); }

Brief brief_from_json(std::string_view stored) {
  if (stored.size() > kMaxStoredBriefBytes) return {};
  return brief_from_text(stored).value_or(Brief{});
}

Result<Brief, std::string> apply_brief_changes(const Brief& brief, const Json& changes) {
  if (!changes.is_object()) return brief;
  Json object = brief_to_value(brief);
  for (const auto& [name, given] : changes.items()) {
    if (name == "reset") continue;
    if (!is_brief_member(name)) {
      return fail(fmt::format("unknown wish `{}` (one of {})", first_chars(name, 30), kMemberList));
    }
    Json value = given;
    if (given.is_string()) {
      const auto& text = given.get_ref<const std::string&>();
      // Other words are normalised before they are tried, so the message for a refused "No" shows
      // "no".
      value = name == "wishes" ? std::string(first_chars(text, kMaxWishesChars)) : option_word(text);
    }
    object[name] = value;
    // Reading the whole object back after each change ties a failure to the member just set, since
    // the object was readable before it.
    if (!brief_from_value(object))
      return fail(fmt::format("`{}`: {} is not an answer to it", name, shown_value(value)));
  }
  return brief_from_value(object);
}

}  // namespace qm::design
