/*
 * Gives a few small types their JSON tables and checks how records, enums and both kinds of union
 * are written, read and refused. `Bed` has a field of each `Presence`, so one type exercises all
 * the rules for missing fields. The same values travel as text and as a `Json` value; errors from
 * a text end with a position, those from a value do not.
 */
#include "json/record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include <gmock/gmock.h>

#include "json/choice.h"
#include "json/convert.h"

namespace qm {
namespace {

// Clay has the value zero, so an `omitted` field that holds it is not written.
enum class Soil { Clay, Loam, Sand };

struct Bare {
  bool operator==(const Bare&) const = default;
};

struct Shrub {
  std::array<double, 2> size{};
  // This is not the zero enumerator, so a shrub read without "soil" shows whether the member's own
  // initial value was kept.
  Soil soil = Soil::Loam;
  bool operator==(const Shrub&) const = default;
};

using Cover = std::variant<Bare, Shrub>;
using Water = std::variant<Bare, double, Shrub>;

struct Bed {
  std::string name;
  std::uint8_t rows = 2;
  std::optional<float> depth;
  std::set<std::int32_t> levels;
  Soil soil = Soil::Clay;
  Cover cover;
  Water water;
  bool operator==(const Bed&) const = default;
};

}  // namespace

// The tables stand outside the unnamed namespaces, because a specialization must be declared in a
// namespace that encloses its template.
template <>
struct Words<Soil> {
  static constexpr Word<Soil> table[]{{Soil::Clay, "clay"}, {Soil::Loam, "loam"}, {Soil::Sand, "sand"}};
};

template <>
struct json::Record<Shrub> {
  // The "::" makes `is_variant` true for this shape.
  static constexpr std::string_view name = "Cover::Shrub";
  static constexpr std::tuple fields{required("size", &Shrub::size), defaulted("soil", &Shrub::soil)};
};

// With a tag, the word is a member beside the alternative's own:
// {"kind":"shrub","size":[1.0,2.5],"soil":"clay"}. The words follow the order of the alternatives.
template <>
struct json::Union<Cover> {
  static constexpr std::string_view name = "Cover", tag = "kind";
  static constexpr std::string_view words[]{"bare", "shrub"};
};

// Without a tag, an alternative with no data is the bare word "dry", and the others are an object
// with the word as its single key, as in {"litres":7.0}.
template <>
struct json::Union<Water> {
  static constexpr std::string_view words[]{"dry", "litres", "under"};
};

template <>
struct json::Record<Bed> {
  static constexpr std::string_view name = "Bed";
  // The order matters twice: it is the order of writing, and the place of each value when a bed is
  // read from an array.
  static constexpr std::tuple fields{required("name", &Bed::name),   defaulted("rows", &Bed::rows),
                                     nullable("depth", &Bed::depth), omitted("levels", &Bed::levels),
                                     omitted("soil", &Bed::soil),    defaulted("cover", &Bed::cover),
                                     defaulted("water", &Bed::water)};
};

namespace {

std::string text_error(std::string_view text) {
  const auto bed = json::from_text<Bed>(text);
  return bed ? "no error" : bed.error().text();
}

TEST(JsonRecord, WritesInTableOrderAndReadsItBack) {
  const Bed plain{.name = "a"};
  // The float 0.1F must come out as 0.1, which fails if it is widened to a double before its
  // digits are found. The shrub's clay is written although a bed's would not be, since that field
  // is `defaulted` and not `omitted`.
  const Bed full{"b", 3, 0.1F, {-1, 4}, Soil::Sand, Shrub{{1, 2.5}, Soil::Clay}, 7.0};
  EXPECT_EQ(json::to_text(plain), R"({"name":"a","rows":2,"depth":null,"cover":{"kind":"bare"},"water":"dry"})");
  EXPECT_EQ(json::to_text(full), R"({"name":"b","rows":3,"depth":0.1,"levels":[-1,4],"soil":"sand",)"
                                 R"("cover":{"kind":"shrub","size":[1.0,2.5],"soil":"clay"},"water":{"litres":7.0}})");
  for (const Bed& bed : {plain, full}) {
    EXPECT_EQ(json::from_text<Bed>(json::to_text(bed, json::Layout::Pretty)), bed);
    EXPECT_EQ(json::from_value<Bed>(json::to_value(bed)), bed);
  }
}

TEST(JsonRecord, ReadsEveryFormOfTheSameValue) {
  const Bed bed{.name = "a", .levels = {1, 3}, .soil = Soil::Sand, .cover = Shrub{{1, 2}}};
  // This goes under a key that the table lacks. It nests far deeper than `json::parse` allows and
  // holds a number out of range, so it passes only if skipped values are neither limited in depth
  // nor converted.
  const std::string deep = std::string(50'000, '[') + R"({"a":[1e999,"x"],"b":{}})" + std::string(50'000, ']');
  // The first text puts the tag after other members, repeats a level and escapes a letter of a
  // key. The second is an array that stops before "water", which keeps its default. In the third,
  // "Name" is an unknown key, because case counts.
  for (const std::string& text : std::initializer_list<std::string>{
           R"({"cover":{"size":[1,2],"other":0,"kind":"shrub"},"soil":{"sand":null},"levels":[3,1,3],"n\u0061me":"a"})",
           R"(["a", 2, null, [1,3], "sand", ["shrub", [1,2], {"loam":{}}]])",
           R"({"Name":)" + deep + R"(,"name":"a","levels":[1,3],"soil":"sand","cover":["shrub",[1,2]]})",
       }) {
    EXPECT_EQ(json::from_text<Bed>(text), bed) << text.substr(0, 120);
  }
}

TEST(JsonRecord, ErrorsInATextCarryTheirPosition) {
  // In ["a"] the rows may be missing, but the nullable depth may not be missing from an array, so
  // the length is given as 2, the index of depth. A repeated key is reported before its colon with
  // the white space counted: column 19 for the space in `"name" :1`.
  const std::pair<const char*, const char*> cases[]{
      {"{}", "missing field `name` at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct Bed at line 1 column 1"},
      {R"(["a"])", "invalid length 2, expected struct Bed with 7 elements at line 1 column 5"},
      {R"({"name":"a","name" :1})", "duplicate field `name` at line 1 column 19"},
      {R"({"rows":1,"name":"a","rows":1})", "duplicate field `rows` at line 1 column 27"},
      {R"({"name":[]})", "invalid type: sequence, expected a string at line 1 column 8"},
      {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"rows":2.0})", "invalid type: floating point `2.0`, expected u8 at line 1 column 11"},
      {R"({"rows":256})", "invalid value: integer `256`, expected u8 at line 1 column 11"},
      {R"({"rows":"a\n"})", R"(invalid type: string "a\n", expected u8 at line 1 column 13)"},
      {R"({"other":[1,]})", "trailing comma at line 1 column 13"},
      {R"({"soil":3})", "expected value at line 1 column 9"},
      {R"({"soil":{}})", "expected value at line 1 column 10"},
      {R"({"soil":{"clay":null,"x":1}})", "expected value at line 1 column 21"},
      {R"({"soil":"Clay"})", "unknown variant `Clay`, expected one of `clay`, `loam`, `sand` at line 1 column 14"},
      {R"({"water":{"under":[[1,2,3]]}})", "trailing characters at line 1 column 25"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(text_error(text), message) << text;
}

TEST(JsonRecord, UnionsSayWhatTheyExpected) {
  // None of these beds has its required name, yet the union's error is the one reported: a missing
  // field is noticed only when the object ends. In ["shrub"] the length is 0, because the word is
  // not counted among the shrub's elements.
  const std::pair<const char*, const char*> cases[]{
      {R"("water":"litres")", "invalid type: unit variant, expected newtype variant"},
      {R"("water":"under")", "invalid type: unit variant, expected struct variant"},
      {R"("water":{"dry":0})", "invalid type: integer `0`, expected unit"},
      {R"("cover":"bare")", R"(invalid type: string "bare", expected internally tagged enum Cover)"},
      {R"("cover":{})", "missing field `kind`"},
      {R"("cover":[])", "missing field `kind`"},
      {R"("cover":{"kind":"bare","kind":"bare"})", "duplicate field `kind`"},
      {R"("cover":{"kind":0})", "invalid type: integer `0`, expected variant identifier"},
      {R"("cover":{"kind":"x"})", "unknown variant `x`, expected `bare` or `shrub`"},
      {R"("cover":["shrub"])", "invalid length 0, expected struct variant Cover::Shrub with 2 elements"},
      {R"("cover":["shrub",[1,2,3]])", "invalid length 3, expected 2 elements in sequence"},
      {R"("cover":["shrub",[1,null]])", "invalid type: unit value, expected f64"},
      {R"("cover":["shrub",[1,2],1])", "invalid type: integer `1`, expected string or map"},
  };
  for (const auto& [member, message] : cases) {
    EXPECT_THAT(text_error(std::string("{") + member + "}"), testing::StartsWith(std::string(message) + " at line 1"));
  }
}

TEST(JsonRecord, ErrorsInAValueHaveNoPosition) {
  // The first case complains of the name and not of the -1, because a `Json` object hands out its
  // keys sorted. In the last, 9 is the length of the whole array, two more than the table has
  // fields.
  const std::pair<const char*, const char*> cases[]{
      {R"({"rows":-1,"name":1})", "invalid type: integer `1`, expected a string"},
      {R"({"soil":true})", "invalid type: boolean `true`, expected string or map"},
      {R"({"soil":{"clay":null,"sand":null}})", "invalid value: map, expected map with a single key"},
      {R"({"water":{"under":[[1]]}})", "invalid length 1, expected an array of length 2"},
      {R"(["a",1,null,[],"clay",["bare"],"dry",8,9])", "invalid length 9, expected fewer elements in array"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(json::from_value<Bed>(json::parse(text).value()).error().text(), message);
  }
}

}  // namespace
}  // namespace qm
