#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "base/words.h"
#include "json/choice.h"
#include "json/fwd.h"

// The garden owner's wishes, from which design proposals are made.
namespace qm::design {

enum class Size { Small, Medium, Large };
enum class Lawn { None, Small, Play, Auto };
enum class Kitchen { None, Ground, Raised };
enum class Play { None, Toddler, Older };
enum class Water { None, Pond, Pool, SwimmingPond };
enum class Level { Low, Medium, High };
enum class Pets { None, Dog };

/// The members keep this order: it is the order of the stored text and of the array form.
struct Brief {
  Size terrace = Size::Medium;
  bool evening_seat = false;
  Lawn lawn = Lawn::Auto;
  Kitchen kitchen = Kitchen::None;
  bool fruit_trees = false;
  Play play = Play::None;
  Water water = Water::None;
  bool shed = true;
  bool compost = true;
  bool greenhouse = false;
  bool outdoor_kitchen = false;
  bool fire_pit = false;
  bool washing_line = false;
  Level privacy = Level::Medium;
  Pets pets = Pets::None;
  bool keep_trees = true;
  Level maintenance = Level::Medium;
  Level budget = Level::Medium;
  std::string wishes;  ///< In the owner's own words; no limit here.

  bool operator==(const Brief&) const = default;
};

/// The longest stored brief that is read, in bytes.
inline constexpr std::size_t kMaxStoredBriefBytes = 65'536;
/// The most characters of wishes that a change keeps and a request may carry.
inline constexpr std::size_t kMaxWishesChars = 2'000;

/// One JSON value (an object, or an array in member order) and nothing but white space after it.
Result<Brief, std::string> brief_from_text(std::string_view text);
Result<Brief, std::string> brief_from_value(const Json& value);
/// An object of all 19 members.
Json brief_to_value(const Brief& brief);
/// Compact JSON, members in declared order: the stored form.
std::string brief_to_text(const Brief& brief);

/// The stored brief; a text that is too long or unreadable gives the default brief.
Brief brief_from_json(std::string_view stored);

/// Lays a change set (an object of member names to values; "reset" is passed over) over `brief`, or says which change
/// can't be taken. A set that is no object changes nothing.
Result<Brief, std::string> apply_brief_changes(const Brief& brief, const Json& changes);

}  // namespace qm::design

namespace qm {

template <>
struct Words<design::Size> {
  static constexpr Word<design::Size> table[]{
      {design::Size::Small, "small"}, {design::Size::Medium, "medium"}, {design::Size::Large, "large"}};
};
template <>
struct Words<design::Lawn> {
  static constexpr Word<design::Lawn> table[]{{design::Lawn::None, "none"},
                                              {design::Lawn::Small, "small"},
                                              {design::Lawn::Play, "play"},
                                              {design::Lawn::Auto, "auto"}};
};
template <>
struct Words<design::Kitchen> {
  static constexpr Word<design::Kitchen> table[]{
      {design::Kitchen::None, "none"}, {design::Kitchen::Ground, "ground"}, {design::Kitchen::Raised, "raised"}};
};
template <>
struct Words<design::Play> {
  static constexpr Word<design::Play> table[]{
      {design::Play::None, "none"}, {design::Play::Toddler, "toddler"}, {design::Play::Older, "older"}};
};
template <>
struct Words<design::Water> {
  static constexpr Word<design::Water> table[]{{design::Water::None, "none"},
                                               {design::Water::Pond, "pond"},
                                               {design::Water::Pool, "pool"},
                                               {design::Water::SwimmingPond, "swimming_pond"}};
};
template <>
struct Words<design::Level> {
  static constexpr Word<design::Level> table[]{
      {design::Level::Low, "low"}, {design::Level::Medium, "medium"}, {design::Level::High, "high"}};
};
template <>
struct Words<design::Pets> {
  static constexpr Word<design::Pets> table[]{{design::Pets::None, "none"}, {design::Pets::Dog, "dog"}};
};

template <>
struct json::Record<design::Brief> {
  using B = design::Brief;
  static constexpr std::string_view name = "Brief";
  static constexpr std::tuple fields{defaulted("terrace", &B::terrace),
                                     defaulted("evening_seat", &B::evening_seat),
                                     defaulted("lawn", &B::lawn),
                                     defaulted("kitchen", &B::kitchen),
                                     defaulted("fruit_trees", &B::fruit_trees),
                                     defaulted("play", &B::play),
                                     defaulted("water", &B::water),
                                     defaulted("shed", &B::shed),
                                     defaulted("compost", &B::compost),
                                     defaulted("greenhouse", &B::greenhouse),
                                     defaulted("outdoor_kitchen", &B::outdoor_kitchen),
                                     defaulted("fire_pit", &B::fire_pit),
                                     defaulted("washing_line", &B::washing_line),
                                     defaulted("privacy", &B::privacy),
                                     defaulted("pets", &B::pets),
                                     defaulted("keep_trees", &B::keep_trees),
                                     defaulted("maintenance", &B::maintenance),
                                     defaulted("budget", &B::budget),
                                     defaulted("wishes", &B::wishes)};
};

}  // namespace qm
