/*
 * Checks that a model survives the trip through its JSON document and that a bad document gives
 * one exact error. Many cases take the document of every record, swap a piece of its text with
 * altered and hand the result to open_document, which reads it and then repairs or refuses it. The
 * tests on long stores work one level lower: read_back drives a json::Reader over generated text
 * and compares reading in runs, with or without giving text back, against a single pass. The
 * generated texts are built once and shared, so a reader that overwrites its input gets a copy.
 */
#include "io/native/model_document.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <variant>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "base/text.h"
#include "io/records/definitions.h"
#include "io/tests/every_record.h"
#include "json/member_runs.h"
#include "json/text.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

/// The least that a document must hold, with `members` beside it.
std::string least_document(const std::string& members = "") {
  // The comma after the members is added only when there are some, so callers pass whole fields
  // without a trailing comma. Tag 0 belongs to the least document because a model without it is
  // refused, as DanglingIdsAreRefused shows.
  return "{" + members + (members.empty() ? "" : ",") +
         R"("root":{"vertices":{},"edges":{},"faces":{},"instances":{},"next_id":0},"definitions":{},)"
         R"("tags":{"tags":{"0":{"name":"Untagged","visible":true,"color":[220,220,220,255]}},"next":0},)"
         R"("materials":{"materials":{},"next":0},"next_definition":0})";
}

/// The document of every record with `from` replaced by `to`.
std::string altered(std::string_view from, std::string_view to) {
  const std::string document = every_record_document();
  // Without this check a `from` that no longer occurs would leave the document as it was, and a
  // round trip test would pass without testing its variant.
  EXPECT_THAT(document, HasSubstr(std::string(from)));
  return replace_all(document, from, to);
}

// Reading alone accepts ids that point nowhere and settings out of range; the second step refuses
// the former and corrects the latter in place. QM_TRY returns the first error, so a text that does
// not parse never reaches the check.
IoResult<Model> open_document(std::string_view text) {
  Model model = QM_TRY(read_model_document(text));
  QM_TRY(repair_and_check_document(model));
  return model;
}

// Success is turned into a fixed string so that a test can compare one value whether or not the
// document opens.
std::string error_of(std::string_view text) {
  const auto model = open_document(text);
  return model ? "no error" : model.error().message();
}

/// Stores long enough to be read in runs on several threads.
struct LongStores {
  Entities root;
  Definitions definitions;
};

}  // namespace

// The specialization has to stand in a namespace that encloses json, so the unnamed namespace is
// closed before it and opened again after it.
template <>
struct json::Record<LongStores> {
  static constexpr std::string_view name = "LongStores";
  static constexpr std::tuple fields{required("root", &LongStores::root),
                                     required("definitions", &LongStores::definitions)};
};

namespace {

std::string stores_text(int columns, int rows) {
  Model model;
  add_face_grid(model.root, columns, rows);
  // Some definitions are named like the start of one.
  for (int i = 0; i < 400; ++i) put_component(model, i % 7 ? "box" : R"(b","7":{"name":"c)");
  return json::to_text(LongStores{model.root, model.definitions});
}

// Built on first use and kept for the whole program, since several tests need it and the text is
// over two million bytes. The grid has 3,000 faces, against 16,000 in longer_stores.
const std::string& long_stores() {
  static const std::string text = stores_text(60, 50);
  return text;
}

/// A document that is more than two rounds of runs long.
const std::string& longer_stores() {
  static const std::string text = stores_text(160, 100);
  return text;
}

// GivingBack includes reading in runs: read_back allows runs for both of the last two values and
// release only for the last.
enum class Reading { OnePass, InRuns, GivingBack };

/// What reading `text` gives, written again, or its error.
std::string read_back(std::string_view text, Reading reading) {
  // Giving text back overwrites it with zeros, so the reader works on its own copy and the shared
  // text stays whole. The copy is declared before the reader and so outlives it.
  std::string own(text);
  json::Reader reader(own);
  if (reading != Reading::OnePass) reader.allow_runs();
  if (reading == Reading::GivingBack) reader.allow_release(own);
  // The result is not checked here: a failure stays in the reader until finish reports it, and the
  // stores are used only if finish succeeds.
  const auto stores = json::read_new<LongStores>(reader);
  const auto done = reader.finish();
  return done ? json::to_text(stores) : done.error().text();
}

TEST(ModelDocument, LongStoresReadAsInOnePassOnAnyNumberOfThreads) {
  ASSERT_GT(long_stores().size(), 2'000'000u);
  // A round is kRunsAtOnce runs of kRunBytes each. With more than two rounds of text, the reader
  // has to go on from one round to the next, which a shorter text would not test.
  ASSERT_GT(longer_stores().size(), 2 * json::kRunsAtOnce * json::kRunBytes);
  for (const std::string* text : {&long_stores(), &longer_stores()}) {
    for (const int threads : {1, 3, 8}) {
      with_threads(threads, [&] { EXPECT_EQ(read_back(*text, Reading::InRuns), *text) << threads; });
    }
  }
  EXPECT_EQ(read_back(longer_stores(), Reading::GivingBack), longer_stores());
}

/// `text` with a fault at `at`, of the kind that `i` picks.
std::string broken_at(std::string text, std::size_t at, int i) {
  // When i is a multiple of 3 the text grows: i = 0 inserts the start of a member with key 1, i =
  // 3 a closing brace. Otherwise one byte is overwritten: i = 1 writes a quote, 2 a ], 4 a { and 5
  // a 7. The position must be less than the size of the text, which callers ensure by taking a
  // remainder.
  if (i % 3 == 0) {
    text.insert(at, i % 2 ? "}" : R"(,"1":{"v":)");
  } else {
    text[at] = R"(x"]:{7)"[i % 6];
  }
  return text;
}

TEST(ModelDocument, AFaultInLongStoresIsReportedAsInOnePass) {
  const std::string& text = long_stores();
  // The fixed seed gives the same positions on each run, so a failure can be repeated.
  std::mt19937 random(37);
  for (int i = 0; i < 30; ++i) {
    const std::size_t at = random() % text.size();
    const std::string broken = broken_at(text, at, i);
    // A change inside a name may leave valid JSON. Both ways must then give the same stores, so
    // comparing the whole result covers that case too.
    EXPECT_EQ(read_back(broken, Reading::InRuns), read_back(broken, Reading::OnePass)) << "at " << at;
  }
  const std::string half = text.substr(0, text.size() / 2);
  EXPECT_EQ(read_back(half, Reading::InRuns), read_back(half, Reading::OnePass));
}

TEST(ModelDocument, AFaultAfterTheTextGivenBackIsReportedAsInOnePass) {
  // On one line, and with line breaks in the text that was given back before the reader met the fault.
  const std::string lines = replace_all(longer_stores(), "],", "],\n");
  std::mt19937 random(37);
  for (const std::string* text : {&longer_stores(), &lines}) {
    for (int i = 0; i < 4; ++i) {
      // The position lies in the second half, so that a good part of the text has been given back
      // before the fault.
      const std::size_t at = text->size() / 2 + random() % (text->size() / 2);
      const std::string broken = broken_at(*text, at, i);
      EXPECT_EQ(read_back(broken, Reading::GivingBack), read_back(broken, Reading::OnePass)) << "at " << at;
    }
    const std::string cut = text->substr(0, text->size() * 3 / 4);
    EXPECT_EQ(read_back(cut, Reading::GivingBack), read_back(cut, Reading::OnePass));
  }
}

TEST(ModelDocument, TheTextReadForGoodIsGivenBackWhileTheRestIsRead) {
  std::string own = longer_stores();
  json::Reader reader(own);
  reader.allow_runs();
  reader.allow_release(own);
  static_cast<void>(json::read_new<LongStores>(reader));
  ASSERT_TRUE(reader.finish());
  // What was given back reads as zeros: all but the last round of runs and the stores' small ends.
  const auto zeros = static_cast<std::size_t>(std::ranges::count(own, '\0'));
  // JSON text holds no raw zero byte, so each zero counted was given back. The subtraction is
  // unsigned and does not wrap, because the first test asserts that this text is longer than two
  // rounds.
  EXPECT_GT(zeros, own.size() - 2 * json::kRunsAtOnce * json::kRunBytes);
}

TEST(ModelDocument, EveryRecordIsWrittenAsItWasRead) {
  const std::string document = every_record_document();
  ASSERT_EQ(error_of(document), "no error");
  EXPECT_EQ(write_model_document(open_document(document).value()).value(), document);
}

TEST(ModelDocument, TheOtherVariantsAreWrittenAsTheyWereRead) {
  const std::string_view sky = R"({"kind":"hdri","image":"sky.hdr","rotation_deg":90.0})";
  const std::string_view principal = R"({"fixed":[0.4,0.6]})";
  for (const std::string& document : {
           altered(sky, R"({"kind":"physical"})"),
           altered(sky, R"({"kind":"color","color":[1,2,3,255]})"),
           altered(principal, R"("center")"),
           altered(principal, R"("from_vanishing_points")"),
           altered(R"({"reference":{"axis":"green","point":[0.7,0.8],"length":80.0}})", R"({"distance":250.0})"),
       }) {
    // The documents are only read, not repaired, so a difference can come only from reading or
    // writing.
    EXPECT_EQ(write_model_document(read_model_document(document).value()).value(), document);
  }
}

TEST(ModelDocument, ValuesMeanWhatTheFileSays) {
  const Model model = open_document(every_record_document()).value();
  const ComponentInstance& beech = model.root.instances.at(InstanceId{700});
  EXPECT_EQ(mat4_transform_point(beech.transform, {1, 0, 0}), (Vec3{10, 13, 0})) << "a transform is written by rows";
  EXPECT_EQ(beech.name, "Hêtre\n\"1\"");
  EXPECT_EQ(model.materials.materials.at(MaterialId{1}).color, (Rgba8{170, 80, 60}));
  EXPECT_EQ(model.sections.planes.at(SectionId{12}).container, Owner{DefinitionId{1}});
  EXPECT_TRUE(model.scenes.list[0].hidden->contains({Owner::root(), EdgeId{9}}));
  EXPECT_TRUE(std::holds_alternative<RampInfo>(model.definitions.at(DefinitionId{4}).garden.value()));
  EXPECT_EQ(model.attributes.at("model").at("client").at("budget"), AttrValue{5.0});
  // Attributes keep whole and floating numbers apart, so the integer type is spelled out: -5 must
  // not come back as -5.0.
  EXPECT_EQ(model.attributes.at("d1").at("nursery").at("pots"), AttrValue{std::int64_t{-5}});
}

TEST(ModelDocument, WhatIsLeftOutIsAsInANewModel) {
  EXPECT_TRUE(open_document(least_document()) == Model{});
  // An empty array stands for a struct whose fields are all left out, null for an absent optional,
  // and the unknown field `new` is skipped.
  EXPECT_TRUE(open_document(least_document(R"("rendering":[],"scenes":{},"attributes":{},"ground":null,"new":[{}])")) ==
              Model{});
}

TEST(ModelDocument, OrderAndRepeatsOfKeysDoNotMatter) {
  // Key 9 comes twice and the last value wins, so two items remain. In item 2 the kind is given by
  // index and after the fields that depend on it, so those have to be kept until it is known; the
  // radius, which a guide line lacks, is dropped.
  const Model model = read_model_document(least_document(R"("annotations":{"items":{
      "9":{"kind":"text","text":"first"},
      "2":{"tag":3,"radius":1,"direction":[0,0,1],"point":[1,2,3],"kind":0},
      "9":{"text":"last","kind":"text"}}})"))
                          .value();
  ASSERT_EQ(model.annotations.items.size(), 2U);
  EXPECT_EQ(model.annotations.items.at(AnnotationId{2}), (Annotation{GuideLine{{1, 2, 3}, kUnitZ}, false, TagId{3}}));
  EXPECT_EQ(model.annotations.items.at(AnnotationId{9}), Annotation{Text{"last"}});
}

TEST(ModelDocument, MalformedValuesAreNamed) {
  EXPECT_EQ(error_of("{}"), ".qmo model.json: missing field `root` at line 1 column 2");
  // A reported length is the place of the first required element that is missing. EdgeAttrs gets
  // four of five and reports 4; Entities gets four of six and reports 5, because its fifth may be
  // left out. The 100,000 open brackets must stop at the depth limit instead of using up the
  // stack.
  const std::pair<std::string, const char*> cases[]{
      {"[]", "invalid length 0, expected struct Model with 14 elements"},
      {R"({"root":[{},{},{},{}]})", "invalid length 5, expected struct Entities with 6 elements"},
      {R"({"root":{"edges":{"e12":0}}})", "invalid value: expected key to be a number in quotes"},
      {R"({"root":{"edges":{"12 ":0}}})", "expected `\"`"},
      {R"({"root":{"edges":{"-3":0}}})", "invalid value: integer `-3`, expected u64"},
      {R"({"root":{"edges":{"1":[[1,2],[],[false,false,false,0]]}}})",
       "invalid length 4, expected struct EdgeAttrs with 5 elements"},
      {R"({"root":{"curves":null}})", "invalid type: null, expected a map"},
      {altered(R"("container":"Root")", R"("container":"Definition")"),
       "invalid type: unit variant, expected newtype variant"},
      {altered(R"({"Face":13})", R"({"Face":13,"Edge":7})"), "invalid value: map, expected map with a single key"},
      {altered(R"("kind":"text")", R"("kind":5)"), "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {R"({"annotations":{"items":{"1":["text","a"]}}})", "invalid type: sequence, expected struct Annotation"},
      {R"({"rendering":{"environment":{"sky":["color"]}}})",
       "invalid length 0, expected struct variant Sky::Color with 1 element"},
      {altered(R"("pots":-5)", R"("pots":[1,null])"), "data did not match any variant of untagged enum AttrValue"},
      {altered(R"("pots":-5)", R"("pots":)" + std::string(100'000, '[')), "recursion limit exceeded"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_THAT(error_of(text), StartsWith(std::string(".qmo model.json: ") + message + " at line 1 column "));
  }
}

TEST(ModelDocument, EveryTruncationIsAnError) {
  const std::string document = every_record_document();
  // Size 0 covers the empty text. The last byte closes the outermost object, so any shorter piece
  // is incomplete.
  for (std::size_t size = 0; size < document.size(); size += 7) {
    // A copy, so that the sanitizer sees any read past its end.
    const Bytes cut(document.begin(), document.begin() + size);
    ASSERT_THAT(error_of(text_of(cut)), HasSubstr("EOF while parsing")) << size;
  }
}

TEST(ModelDocument, DanglingIdsAreRefused) {
  // The counters hold the highest id given out, not the next free one: instance 700 is valid with
  // next_id 700 and refused with 699.
  const std::pair<const char*, const char*> cases[]{
      {R"("v":[1,2])", R"("v":[1,99])"},
      {R"("edges":[7,9])", R"("edges":[7,99])"},
      {R"("faces":[13])", R"("faces":[99])"},
      {R"("edge":7)", R"("edge":99)"},
      {R"("curve":14)", R"("curve":99)"},
      {R"("definition":1)", R"("definition":99)"},
      {R"("triangles":[[0,1,2]])", R"("triangles":[[0,1,3]])"},
      {R"("next_id":700)", R"("next_id":699)"},
      {R"("next_definition":7)", R"("next_definition":6)"},
      {R"("0":{"name":"Untagged")", R"("2":{"name":"Untagged")"},
  };
  for (const auto& [from, to] : cases) {
    EXPECT_THAT(error_of(altered(from, to)), StartsWith(".qmo model.json: invalid model: ")) << to;
  }
}

TEST(ModelDocument, ExplosiveNestingIsRefused) {
  Model model;
  for (std::uint64_t level = 1; level <= 60; ++level) {
    ComponentDefinition definition{.name = std::to_string(level)};
    // Each level places the next one twice, so level 60 would appear 2^59 times although the
    // document stays small. The last level places nothing; otherwise it would name definition 61,
    // which does not exist, and fail for that reason instead.
    for (int copy = 0; copy < 2 && level < 60; ++copy) {
      definition.entities.instances.insert(definition.entities.take_id<InstanceId>(), {DefinitionId{level + 1}});
    }
    model.definitions.insert(DefinitionId{++model.next_definition}, definition);
  }
  model.root.instances.insert(model.root.take_id<InstanceId>(), {DefinitionId{1}});
  EXPECT_THAT(error_of(write_model_document(model).value()), HasSubstr("limit exceeded"));
}

TEST(ModelDocument, SettingsOutOfRangeAreRepaired) {
  const auto opened = [](std::string_view from, std::string_view to) {
    return open_document(altered(from, to)).value();
  };
  // A bad eye resets the whole camera, while month and alpha are clamped to the nearest limit. The
  // counters of tags and materials are raised to fit the ids in use, unlike next_id, which makes
  // the model refused.
  EXPECT_EQ(opened(R"("eye":[0.0,-100.0,50.0])", R"("eye":[1,2,3])").camera, Camera{});
  EXPECT_EQ(opened(R"("month":6)", R"("month":200)").rendering.shadows.month, 12);
  EXPECT_EQ(opened(R"("alpha":0.7)", R"("alpha":1e300)").materials.materials.at(MaterialId{1}).alpha, 1);
  EXPECT_EQ(opened(R"("selected":0)", R"("selected":7)").scenes.selected, std::nullopt);
  EXPECT_EQ(opened(R"("next":1,)", R"("next":0,)").tags.next, 1U);
  EXPECT_EQ(opened(R"("next_folder":2)", R"("next_folder":0)").tags.next_folder, 2U);
  EXPECT_EQ(opened(R"("next":2})", R"("next":0})").materials.next, 2U);
}

TEST(ModelDocument, ANumberThatWouldNotReadBackFailsTheWrite) {
  Model model;
  model.rendering.environment.lens.focus_distance = std::nan("");
  // NaN is not equal even to itself, so equality with a new model shows that the value is gone
  // after reading.
  EXPECT_TRUE(read_model_document(write_model_document(model).value()) == Model{}) << "an optional one becomes none";
  model.garden_time.years = kInfinity;
  EXPECT_EQ(write_model_document(model).error().message(), ".qmo model.json: non-finite number");
}

}  // namespace
}  // namespace qm
