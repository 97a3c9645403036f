/*
 * Checks how command arguments are read from JSON: which values count as absent, how units apply,
 * and how a refusal is worded. `Given` parses a text and hands out the `Args` over it, while
 * `refusal` reduces a result to its message. The later tests turn texts into entities, materials,
 * tag folders and colours, where the order in which readings are tried decides the answer.
 */
#include "engine/args.h"

#include <gmock/gmock.h>

#include "engine/tests/fixtures/test_session.h"
#include "model/core/materials.h"
#include "model/core/tags.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Arguments from their text, with bare numbers in texts counting feet.
class Given {
 public:
  explicit Given(std::string_view text) : values_(json::parse(text).value()) {}
  const Args* operator->() const { return &args_; }

 private:
  // Must stay declared before `args_`, which is built from it: members are initialised in the
  // order of declaration.
  Json values_;
  Args args_{"draw", values_, LengthUnit::Foot};
};

template <class T>
std::string refusal(const EngineResult<T>& result) {
  // A value that is wrongly accepted shows up as "accepted" in the failed comparison. The detail
  // leaves out the prefix that names the command, which `message()` includes.
  return result ? "accepted" : result.error().detail;
}

TEST(Args, NullAndArgumentsThatAreNoObjectMeanAbsent) {
  // Keys are matched by case, so "K" does not supply "k". An array, a string or null in place of
  // the object reads as having no arguments, and is not an error of its own.
  for (const char* text : {R"({"k": null})", R"({"K": 1})", R"(["k"])", R"("k")", "null"}) {
    const Given args(text);
    EXPECT_EQ(args->flag_or("k", true), true) << text;
    EXPECT_EQ(args->length("k").error().message(), "invalid parameters for `draw`: `k` (length) is required");
    EXPECT_EQ(refusal(args->point("k")), "`k` ([x, y, z]) is required");
    EXPECT_EQ(refusal(args->points("k")), "`k` (array of [x, y, z]) is required");
  }
}

TEST(Args, ANumberIsInchesAndABareTextIsInTheModelsUnit) {
  // With feet as the unit, the text "2" is 24 inches while the number 2 stays 2. A text with its
  // own unit ignores the model's, so [1, "1", "3in"] gives 1, 12 and 3.
  const Given args(R"({"n": 2, "t": "2", "mixed": [1, "1", "3in"], "typed": "<1; 2; 3in>"})");
  EXPECT_EQ(args->length("n"), 2);
  EXPECT_EQ(args->length("t"), 24);
  EXPECT_EQ(args->point("mixed"), (Vec3{1, 12, 3}));
  EXPECT_EQ(args->point("typed"), (Vec3{12, 24, 3}));
}

TEST(Args, ABadValueIsNamedAndQuoted) {
  const Given args(R"({"word": "yes", "real": 3.0, "minus": -1, "far": 1000000001, "pair": [1, 2], "few": 15,
                       "line": [[0, 0, 0], [1, 2]], "long": "ééééééééééééééééééééééééééééééééééééééé"})");
  EXPECT_EQ(refusal(args->optional_flag("word")), R"(`word` must be true or false, got "yes")");
  EXPECT_EQ(refusal(args->optional_text("pair")), "`pair` must be a string, got [1,2]");
  // 3.0 is refused although its value is whole: the JSON number has to be written as an integer.
  EXPECT_EQ(refusal(args->optional_count("real")), "`real` must be a whole number ≥ 0, got 3.0");
  EXPECT_EQ(refusal(args->optional_count("minus")), "`minus` must be a whole number ≥ 0, got -1");
  EXPECT_EQ(refusal(args->length("far")), "`far` must be a length, got 1000000001");
  EXPECT_EQ(refusal(args->point("pair")), "`pair` must be [x, y, z], got [1,2]");
  EXPECT_EQ(refusal(args->points("line")), "`line`: [1,2] is not [x, y, z]");
  EXPECT_EQ(refusal(args->pixels_or("few", 100)), "`few` must be 16…8192 pixels");
  // The quoted value is cut between characters, never inside a two-byte é, and so loses its
  // closing quote.
  EXPECT_EQ(refusal(args->optional_number("long")),
            R"(`long` must be a number, got "ééééééééééééééééééééééééééééééééééééééé…)");

  Json many{{"k", std::vector<Vec3>(10'001)}};
  EXPECT_EQ(refusal(args->within(many).points("k")), "`k`: at most 10000 points");
}

TEST(Args, TargetsAreIdsElseIdElseTheSelection) {
  TestSession s;
  const EdgeId edge = s.edge({0, 0, 0}, {1, 0, 0});
  s.run("select_all");
  const auto ids = [&](const char* text) { return Given(text)->ids(s); };
  // Order and repeats are kept, blanks and case are ignored, and ids are not looked up: this
  // session holds just one edge.
  EXPECT_THAT(ids(R"({"ids": ["i3", " F2 ", "i3"], "id": "e1"})").value(),
              ElementsAre(EntityId(InstanceId{3}), EntityId(FaceId{2}), EntityId(InstanceId{3})));
  EXPECT_THAT(ids(R"({"ids": null, "id": "E7"})").value(), ElementsAre(EntityId(EdgeId{7})));
  // An empty list is an answer and means no targets. Falling back to the selection here would make
  // a command act on things that its caller left out.
  EXPECT_THAT(ids(R"({"ids": []})").value(), IsEmpty());
  EXPECT_THAT(ids("{}").value(), ElementsAre(EntityId(edge)));
  EXPECT_EQ(refusal(ids(R"({"ids": "f1"})")), R"(`ids` must be an array of entity ids, got "f1")");
  EXPECT_EQ(refusal(ids(R"({"id": "m1"})")), R"(`id`: "m1" is not an entity id like "f12")");
  // The long number is 2 to the power of 64, one more than 64 bits can hold.
  for (const char* text : {"f", "f-1", "f+1", "f1.0", "f18446744073709551616", "é1"}) {
    EXPECT_EQ(parse_geometry_id(text), std::nullopt) << text;
  }
}

TEST(References, AnIdThatExistsWinsOverAName) {
  Model model;
  const MaterialId first = add_material(model.materials, "m9", {}).value();
  ASSERT_TRUE(add_material(model.materials, "m1", {}));
  // The second material is named "m1", but that text is also the id of the first, which wins. "m9"
  // is no one's id, so it is tried as a name.
  EXPECT_EQ(resolve_material(model, "m1"), first);
  EXPECT_EQ(resolve_material(model, "m9"), first);
  EXPECT_EQ(resolve_material(model, 1), std::nullopt);

  const TagFolderId folder = add_tag_folder(model.tags, "Site", std::nullopt).value();
  EXPECT_EQ(resolve_tag_folder(model, "TF1"), folder);
  EXPECT_EQ(resolve_tag_folder(model, " Site "), folder);
  // "Tf1" is neither an accepted spelling of the prefix nor the name of a folder.
  EXPECT_EQ(resolve_tag_folder(model, "Tf1"), std::nullopt);
}

TEST(References, AColourIsWholeChannelsOrHexadecimal) {
  // Three channels get an alpha of 255; eight hexadecimal digits bring their own.
  EXPECT_EQ(parse_colour({1, 2, 3}), (Rgba8{1, 2, 3, 255}));
  EXPECT_EQ(parse_colour("#01020304"), (Rgba8{1, 2, 3, 4}));
  for (const Json& value : {Json{1, 2}, Json{1, 2, 256}, Json{1.0, 2, 3}, Json(7)}) EXPECT_FALSE(parse_colour(value));
}

}  // namespace
}  // namespace qm
