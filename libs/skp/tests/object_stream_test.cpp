/*
 * Builds small byte streams by hand with SkpStream, reads them back through an SkpObjectReader,
 * and compares the resulting objects, warnings or exact error text. Reading runs through
 * OneObject, which owns the bytes and the reader state, so a test can adjust the versions or the
 * image setting before it reads and inspect the object tables afterwards, even after a failed
 * read. The first group covers the stream itself: version map, object tags, nesting depth, class
 * checks, slot lists and the warning cap. The second covers the bodies of single records, with
 * helper functions that write one record and vary only the value under test.
 */
#include "skp/object_stream.h"

#include <cmath>
#include <limits>
#include <span>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "skp/record_readers.h"
#include "skp/tests/fixtures/fixture_images.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

/// Reads one object from `bytes` with the layout of older files: entity bases without flag bytes.
struct OneObject {
  explicit OneObject(Bytes data, ModelClassVersions versions = {.model = 24, .entity = 3, .texture = 6})
      : bytes(std::move(data)), state(bytes, true) {
    // Set directly, because these streams start at the object under test and so carry no version
    // map to take the versions from.
    state.versions = versions;
  }
  // Folds success and failure into one string, so a single comparison checks both. A null
  // reference also gives "read", since only the outer result is looked at.
  std::string read() { return read_object(state) ? "read" : error(); }
  /// The error that stopped the read.
  std::string error() const { return fmt_skp_error(state.reader.error()); }
  // Must stay declared before `state`: members are initialized in declaration order, and `state`
  // is constructed from this member after the argument has been moved into it.
  Bytes bytes;
  SkpObjectReader state;
};

// The part that edge and face bodies share here, written right after the class tag. A body that
// leaves it out shifts every later field.
void drawing_base(SkpStream& s) {
  s.null();
  s.null();
  s.u32(0);
  s.u16(0);
  s.null();
}

// The end marker is a name and a number like any entry and uses up one place of the limit, though
// it is not stored: 1023 entries plus the marker make 1024 pairs and pass, while 1024 entries plus
// the marker make 1025 and fail.
TEST(SkpObjectStream, VersionMapOpensTheStreamAndHasALimit) {
  const auto map_of = [](std::size_t entries, bool as_object) {
    SkpStream s;
    if (as_object) {
      s.begin("CVersionMap", 0);
    } else {
      s.null();
    }
    for (std::size_t i = 0; i < entries; ++i) {
      s.string(fmt::format("C{}", i));
      s.u32(1);
    }
    s.string("End-Of-Version-Map");
    s.u32(0);
    OneObject o(s.bytes());
    const auto map = read_version_map(o.state);
    return map ? std::to_string(map->size()) : o.error();
  };
  EXPECT_EQ(map_of(3, false), "damaged .skp file at byte 0: missing version map");
  EXPECT_EQ(map_of(1023, true), "1023");
  EXPECT_THAT(map_of(1024, true), testing::EndsWith("version map entries exceeds the limit of 1024"));
}

// The tag itself says schema 7, which is refused for a face. With the map entry the same bytes
// give version 3, so the map's number wins over the one in the tag.
TEST(SkpObjectStream, VersionMapOverridesTheSchemaOfATag) {
  for (const bool mapped : {true, false}) {
    SkpStream s;
    s.begin("CFace", 7);
    OneObject o(s.bytes());
    if (mapped) o.state.version_map = {{"CFace", 3}};
    const auto tag = read_object_tag(o.state);
    if (mapped) {
      EXPECT_EQ(std::get<SkpTagNew>(tag.value()).version, 3u);
    } else {
      EXPECT_FALSE(tag);
      EXPECT_EQ(o.error(), "unsupported .skp content at byte 0: CFace schema 7");
    }
  }
}

// A tag is a 16-bit word: 0xFFFF introduces a new class with schema, name length and name, 0x7FFF
// says that a 32-bit index follows, a set high bit names a known class (0x8005 is class 5), and
// other values refer to an object by index. Index 0 means no object in both the short and the long
// form.
TEST(SkpObjectStream, TagsAreCheckedAgainstTheTable) {
  const auto tag_error = [](const Bytes& bytes) {
    OneObject o(bytes);
    const auto ref = read_object(o.state);
    // There are two levels to test: the result says whether the read worked, and the reference
    // inside it whether there was an object at all.
    return ref ? (*ref ? "object" : "none") : o.error();
  };
  SkpStream long_null;
  long_null.u16(0x7FFF);
  long_null.u32(0);
  SkpStream beyond;
  beyond.u16(5);
  SkpStream class_beyond;
  class_beyond.u16(0x8005);
  SkpStream unknown;
  unknown.u16(0xFFFF);
  unknown.u16(0);
  unknown.u16(4);
  unknown.raw(bytes_of("C\x01x "));
  SkpStream second_map;
  // No map has been read before this one. The general object reader refuses the class wherever it
  // meets it, as only read_version_map takes it. The error points behind the tag: 2 + 2 + 2 bytes
  // and the 11 letters of the name make 17.
  second_map.begin("CVersionMap", 0);
  EXPECT_EQ(tag_error({0, 0}), "none");
  EXPECT_EQ(tag_error(long_null.bytes()), "none");
  EXPECT_EQ(tag_error(beyond.bytes()),
            "damaged .skp file at byte 0: reference to object 5 beyond the object table (1)");
  EXPECT_EQ(tag_error(class_beyond.bytes()),
            "damaged .skp file at byte 0: object tag names class 5 beyond the object table");
  EXPECT_EQ(tag_error(unknown.bytes()), "unsupported .skp content at byte 0: unknown class C?x?");
  EXPECT_EQ(tag_error(second_map.bytes()), "damaged .skp file at byte 17: a second version map");
}

TEST(SkpObjectStream, ObjectsNestAtMostOneHundredSixtyDeep) {
  for (const std::size_t depth : {160u, 161u}) {
    SkpStream s;
    // Each attribute container's entity base opens the next.
    for (std::size_t i = 0; i < depth; ++i) s.begin("CAttributeContainer", 0);
    // Nulls for whatever the containers still read once the nesting ends. Unlike the next test,
    // this one does not check that the stream is used up.
    for (std::size_t i = 0; i < 2 * depth; ++i) s.null();
    OneObject o(s.bytes());
    if (depth == 160) {
      EXPECT_EQ(o.read(), "read");
      EXPECT_EQ(o.state.objects.attribute_containers.size(), 160u);
    } else {
      EXPECT_THAT(o.read(), testing::EndsWith("object nesting depth exceeds the limit of 160"));
    }
  }
}

TEST(SkpObjectStream, GeometryNestedInItselfKeepsTheDepthLimit) {
  for (const std::size_t depth : {160u, 161u}) {
    SkpStream s;
    // A loop whose edge use names a new loop as its own, whose edge use does the same, and so on.
    std::size_t last_tag = 0;
    // Even steps open a loop and odd steps an edge use, so 160 levels make 80 of each. At 161 the
    // last object is a loop, and its tag is where the error must point, hence the recorded
    // position.
    for (std::size_t i = 0; i < depth; ++i) {
      last_tag = s.bytes().size();
      s.begin(i % 2 == 0 ? "CLoop" : "CEdgeUse", 1);
      s.null();
      if (i % 2 == 0) {
        s.u16(0);
      } else {
        s.null();
        s.u8(0);
      }
    }
    // The innermost edge use's loop, then each loop's end of edge uses.
    for (std::size_t i = 0; i < 1 + depth / 2; ++i) s.null();
    OneObject o(s.bytes());
    if (depth == 160) {
      EXPECT_EQ(o.read(), "read");
      EXPECT_EQ(o.state.objects.loops.size(), 80u);
      // All 80 edge uses count as mismatches, including the innermost, whose loop is null.
      EXPECT_EQ(o.state.objects.edge_uses.size(), 80u);
      // Each edge use names the loop inside it, not the one that lists it.
      EXPECT_EQ(o.state.objects.counters.loop_mismatches, 80u);
      // Ending exactly at the last byte shows that each loop took its own closing null and nothing
      // more.
      EXPECT_EQ(o.state.reader.pos(), s.bytes().size());
    } else {
      EXPECT_EQ(o.read(), fmt::format(".skp file at byte {}: object nesting depth exceeds the limit of 160", last_tag));
    }
  }
}

// The class is compared only after the whole object has been read. The first layer stops short
// after its name, so the error is the missing byte and not the wrong class; the face and the
// second layer are complete, so their class is what fails.
TEST(SkpObjectStream, ReferencesMustBeOfTheExpectedClass) {
  SkpStream s;
  s.begin("CLayer", 2);
  s.null();
  s.string("Walls");
  OneObject o(s.bytes());
  EXPECT_FALSE(read_ref(o.state, SkpClass::Material));
  EXPECT_EQ(o.error(), "unexpected end of file at byte 28 (needed 1 more byte(s)); the file is truncated or damaged");

  SkpStream edge;
  edge.begin("CEdge", 2);
  drawing_base(edge);
  edge.null();
  edge.null();
  // A full face in the place of the edge's curve. Its body must be complete, or the read would end
  // in a truncation error before the classes are compared.
  edge.begin("CFace", 3);
  drawing_base(edge);
  for (int i = 0; i < 4; ++i) edge.f64(0);
  edge.i32(0);
  edge.null();
  OneObject e(edge.bytes());
  EXPECT_THAT(e.read(), testing::EndsWith(": expected CCurve, found CFace"));

  SkpStream layer_for_material;
  layer_for_material.begin("CLayer", 2);
  layer_for_material.null();
  layer_for_material.string("L");
  layer_for_material.u8(0);
  layer_for_material.null();
  layer_for_material.string("");
  layer_for_material.u16(0);
  layer_for_material.u32(0);
  layer_for_material.string("");
  layer_for_material.zeros(8);
  layer_for_material.f64(1);
  layer_for_material.u8(0);
  layer_for_material.u32(0);
  OneObject l(layer_for_material.bytes());
  EXPECT_FALSE(read_ref(l.state, SkpClass::Material));
  EXPECT_EQ(l.error(), "damaged .skp file at byte 0: expected CMaterial, found CLayer");
}

TEST(SkpObjectStream, SlotListsReadInsideOthersKeepTheirRuns) {
  // Lists of one kind nest only in damaged files: each interrupted list must still close as its own run.
  std::vector<std::uint32_t> list;
  std::vector<std::uint32_t> open;
  // Call this only once pushing is over: the span points into `list`, which may move its storage
  // when it grows.
  const auto slots = [&](SkpRange run) { return std::span(list).subspan(run.first, run.count); };
  // The values arrive mixed, as 1, 2, 10, 100, 11, 3, 20, 4, and lists close in the reverse order
  // of opening. The outer list goes on after others have closed, yet its range must cover 1, 2, 3,
  // 4 without a gap.
  SkpSlotList outer(list, open);
  outer.push(1);
  outer.push(2);
  SkpSlotList inner(list, open);
  inner.push(10);
  SkpSlotList innermost(list, open);
  innermost.push(100);
  const SkpRange third = innermost.close();
  inner.push(11);
  const SkpRange second = inner.close();
  outer.push(3);
  SkpSlotList later(list, open);
  later.push(20);
  const SkpRange fourth = later.close();
  outer.push(4);
  const SkpRange first = outer.close();
  EXPECT_THAT(slots(first), testing::ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(slots(second), testing::ElementsAre(10, 11));
  EXPECT_THAT(slots(third), testing::ElementsAre(100));
  EXPECT_THAT(slots(fourth), testing::ElementsAre(20));
  // The lists share this vector while they are open; the last close must leave nothing behind in
  // it.
  EXPECT_TRUE(open.empty());
}

TEST(SkpObjectStream, KeepsSixtyFourWarnings) {
  OneObject o({});
  // Positions run from 0 to 64. The last one kept is 63, so the earliest warnings stay and later
  // ones are dropped.
  for (int i = 0; i < 65; ++i) push_skp_warning(o.state, static_cast<std::uint64_t>(i), "odd");
  ASSERT_EQ(o.state.objects.warnings.size(), 64u);
  EXPECT_EQ(o.state.objects.warnings.back(), "unsupported model-tail value at byte 63: odd (ignored)");
}

/// A material body with the given opacity and flag.
Bytes material(double opacity, bool uses_opacity, std::optional<std::uint32_t> inline_type = std::nullopt,
               Bytes image = {}) {
  SkpStream s;
  s.begin("CMaterial", 12);
  s.null();
  s.string("M");
  s.u8(inline_type ? 1 : 0);
  s.u8(0);
  if (!inline_type) {
    // The lowest byte is the first colour component, so this reads as 0x11, 0x22, 0x33. The top
    // byte does not become the alpha, which comes from the opacity.
    s.u32(0x00332211);
  } else {
    s.u32(*inline_type);
    s.i32(static_cast<std::int32_t>(image.size()));
    s.raw(image);
    s.f64(10);
    s.f64(20);
    s.string("t.png");
    s.u32(0x00332211);
    s.zeros(5);
  }
  s.string("");
  s.zeros(8);
  s.f64(opacity);
  s.u8(uses_opacity ? 1 : 0);
  return s.bytes();
}

TEST(SkpRecords, MaterialOpacityGivesItsAlpha) {
  // Without the flag the stored opacity is ignored and counts as 1. With it, values are clamped to
  // 0 to 1 and NaN becomes 1. Alpha is rounded: 0.5 × 255 = 127.5 gives 128.
  const struct {
    double opacity;
    bool used;
    double expected;
    std::uint8_t alpha;
  } cases[]{{0.2, false, 1, 255},
            {0.5, true, 0.5, 128},
            {1.7, true, 1, 255},
            {std::numeric_limits<double>::quiet_NaN(), true, 1, 255},
            {-3, true, 0, 0}};
  for (const auto& c : cases) {
    OneObject o(material(c.opacity, c.used));
    ASSERT_EQ(o.read(), "read");
    const SkpMaterial& m = o.state.objects.materials.at(0);
    EXPECT_EQ(m.opacity, c.expected);
    EXPECT_EQ(m.color, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, c.alpha}));
    EXPECT_TRUE(std::holds_alternative<SkpTextureNone>(m.texture));
  }
}

// Texture version 4 keeps the image bytes inside the material. When images are not wanted the
// bytes must still be stepped over, since the file name behind them has to come out right.
TEST(SkpRecords, OlderMaterialsHoldTheirImage) {
  for (const bool with_images : {true, false}) {
    OneObject o(material(1, true, 1, fixture_png(3, 2)), {.model = 24, .entity = 3, .texture = 4});
    o.state.with_images = with_images;
    ASSERT_EQ(o.read(), "read");
    const SkpMaterial& m = o.state.objects.materials.at(0);
    EXPECT_EQ(m.texture_file, "t.png");
    EXPECT_EQ(m.texture_width, 10);
    if (with_images) {
      ASSERT_EQ(o.state.objects.images.size(), 1u);
      EXPECT_EQ(o.state.objects.images[0]->kind, ImageKind::Png);
      EXPECT_EQ(o.state.objects.images[0]->type_code, 1u);
      EXPECT_EQ(std::get<SkpTextureImage>(m.texture).slot, 0u);
    } else {
      EXPECT_TRUE(o.state.objects.images.empty());
      EXPECT_TRUE(std::holds_alternative<SkpTextureNoImage>(m.texture));
    }
  }
}

TEST(SkpRecords, DibPayloadsByTypeCode) {
  const auto dib = [](std::uint32_t type, Bytes image, bool trailer) {
    SkpStream s;
    s.begin("CDib", 3);
    s.u32(type);
    s.i32(static_cast<std::int32_t>(image.size()));
    s.raw(image);
    if (trailer) s.u32(0);
    OneObject o(s.bytes());
    EXPECT_EQ(o.read(), "read");
    // Shows that the four bytes after a PNG belong to the record, and that type 7 has none.
    EXPECT_TRUE(o.state.reader.at_end());
    return o.state.objects.images.at(0).value();
  };
  EXPECT_EQ(dib(1, fixture_png(2, 2), true).kind, ImageKind::Png);
  // Ten bytes are fewer than a TGA header's 18, so the kind can only come from the type code and
  // no size is known.
  const SkpImage tga = dib(7, Bytes(10, 1), false);
  EXPECT_EQ(tga.kind, ImageKind::Tga);
  EXPECT_EQ(tga.type_code, 7u);
  EXPECT_FALSE(tga.has_size);
  SkpStream negative;
  negative.begin("CDib", 3);
  negative.u32(4);
  negative.i32(-1);
  EXPECT_EQ(OneObject(negative.bytes()).read(), "damaged .skp file at byte 10: negative image size -1");
  SkpStream huge;
  huge.begin("CDib", 3);
  huge.u32(4);
  // One more than 2^28, with no image bytes behind it: the limit has to be checked before the data
  // is asked for, or the error would be a truncated file.
  huge.i32(268'435'457);
  EXPECT_EQ(OneObject(huge.bytes()).read(), ".skp file at byte 10: image size exceeds the limit of 268435456");
}

Bytes face_with_loops(std::int32_t loops) {
  SkpStream s;
  s.begin("CFace", 3);
  drawing_base(s);
  for (int i = 0; i < 4; ++i) s.f64(0);
  s.i32(loops);
  // Room for 70,000 null tags of two bytes, more than the 65,537 loops asked for, so that the
  // limit stops the read and not the end of the data.
  s.zeros(2 * 70'000);
  return s.bytes();
}

TEST(SkpRecords, FaceLoopCountIsLimited) {
  OneObject none(face_with_loops(0));
  EXPECT_EQ(none.read(), "read");
  EXPECT_EQ(none.state.objects.faces.at(0).loops.count, 0u);
  EXPECT_THAT(OneObject(face_with_loops(65'537)).read(), testing::EndsWith("face loops exceeds the limit of 65536"));
}

Bytes dictionary(std::uint8_t type, int nesting = 0) {
  SkpStream s;
  s.begin("CAttributeNamed", 0);
  s.null();
  s.u32(0);
  s.string("d");
  s.string("k");
  // Each level is an array (type 11) of one element, and that element is the next level. The value
  // of `type` sits innermost, so 16 levels pass and 17 do not.
  for (int i = 0; i < nesting; ++i) {
    s.u8(11);
    s.i32(1);
  }
  s.u8(type);
  s.string("");
  return s.bytes();
}

TEST(SkpRecords, DictionaryValues) {
  EXPECT_EQ(OneObject(dictionary(0, 16)).read(), "read");
  EXPECT_THAT(OneObject(dictionary(0, 17)).read(),
              testing::EndsWith("dictionary array nesting exceeds the limit of 16"));
  EXPECT_THAT(OneObject(dictionary(0x13)).read(), testing::EndsWith(": dictionary value type 0x13"));
  EXPECT_THAT(OneObject(dictionary(3)).read(), testing::EndsWith(": dictionary value type 0x03"));
}

TEST(SkpRecords, UnitsOptionsOfTheLastSetHold) {
  const auto options = [](std::vector<std::vector<std::pair<std::string, std::pair<std::uint8_t, double>>>> sets) {
    SkpStream s;
    s.i32(static_cast<std::int32_t>(sets.size()));
    for (const auto& set : sets) {
      s.string("UnitsOptions");
      for (const auto& [key, value] : set) {
        s.string(key);
        s.u8(value.first);
        if (value.first == 4) s.i32(static_cast<std::int32_t>(value.second));
        if (value.first == 6) s.f64(value.second);
      }
      s.string("");
    }
    OneObject o(s.bytes());
    EXPECT_TRUE(read_option_sets(o.state));
    return std::pair{o.state.objects.options.length_unit, o.state.objects.options.length_precision};
  };
  // A unit holds only if it is an integer (type 4) in range: 7 is refused, and so is 3 stored as a
  // double (type 6). A later set replaces the earlier one whole, so the precision of 2 does not
  // survive a second set that gives only a unit.
  EXPECT_EQ(options({{{"LengthUnit", {4, 3}}, {"LengthPrecision", {4, 2}}}}),
            (std::pair<std::uint8_t, std::optional<std::int32_t>>{3, 2}));
  EXPECT_EQ(options({{{"LengthUnit", {4, 7}}}}).first, kSkpNoUnit);
  EXPECT_EQ(options({{{"LengthUnit", {6, 3}}}}).first, kSkpNoUnit);
  EXPECT_EQ(options({{{"LengthUnit", {4, 3}}, {"LengthPrecision", {4, 2}}}, {{"LengthUnit", {4, 1}}}}),
            (std::pair<std::uint8_t, std::optional<std::int32_t>>{1, std::nullopt}));
}

Bytes view_page(std::uint32_t flags, std::uint16_t version, std::uint8_t image_flag) {
  SkpStream s;
  s.begin("CViewPage", version);
  s.null();
  s.string("Scene");
  s.string("");
  s.u32(flags);
  s.null();
  s.zeros(8);
  s.u8(1);
  if (version == 9) s.u8(0);
  s.f64(-1);
  s.f64(-1);
  // The 5 written for version 11 is what brings that version's single warning; version 12 writes 0
  // and gets none.
  if (version >= 11) s.u16(version == 11 ? 5 : 0);
  if (version == 12) {
    s.u8(0);
    s.u8(image_flag);
  }
  return s.bytes();
}

TEST(SkpRecords, ScenePagesByVersion) {
  for (const std::uint16_t version : {9, 11, 12}) {
    OneObject o(view_page(1, version, 0));
    EXPECT_EQ(o.read(), "read");
    EXPECT_TRUE(o.state.reader.at_end());
    const SkpScene& scene = o.state.objects.scenes.at(0);
    EXPECT_TRUE(scene.complete);
    EXPECT_FALSE(scene.properties);
    EXPECT_EQ(o.state.objects.warnings.size(), version == 11 ? 1u : 0u);
  }
  EXPECT_THAT(OneObject(view_page(0x1F, 12, 0)).read(),
              testing::EndsWith(": scene property flags 0x1F (only 1 and 0xFFFF are specified)"));
  // A scene that fails at its thumbnail flag stays in the list, with its header marked as read but
  // not as complete.
  OneObject flagged(view_page(1, 12, 2));
  EXPECT_THAT(flagged.read(), testing::EndsWith(": scene thumbnail flag 2"));
  EXPECT_TRUE(flagged.state.objects.scenes.at(0).header_read);
  EXPECT_FALSE(flagged.state.objects.scenes.at(0).complete);
}

Bytes style(std::size_t entries, std::uint32_t last_key, std::uint32_t last_tag) {
  SkpStream s;
  s.begin("CSkpStyle", 1);
  s.null();
  s.zeros(16);
  s.string("");
  // The reader expects 3 here, so every style made by this function brings one warning, which the
  // tests below count on.
  s.u32(4);
  s.string("Style");
  s.string("");
  s.i32(static_cast<std::int32_t>(entries + 1));
  for (std::size_t i = 0; i < entries; ++i) {
    s.u32(static_cast<std::uint32_t>(i));
    s.u32(0);
  }
  s.u32(last_key);
  s.u32(last_tag);
  if (last_tag == 2) {
    s.zeros(25);
    s.i32(2);
    s.i32(3);
    s.zeros(12);
    s.i32(5);
    for (int i = 0; i < 5; ++i) s.null();
  }
  return s.bytes();
}

TEST(SkpRecords, StylesKeepTheirFirstEntries) {
  OneObject many(style(5'000, 5001, 0));
  ASSERT_EQ(many.read(), "read");
  const SkpStyle& kept = many.state.objects.styles.at(0);
  // 5,001 entries are read and the first 4,096 kept. The dropped ones add no warning: the only one
  // is about the style value.
  EXPECT_EQ(kept.entries.size(), 4'096u);
  EXPECT_THAT(many.state.objects.warnings, testing::ElementsAre(testing::HasSubstr("style value 4, expected 3")));

  // Key 5001 alone makes this entry a watermark list; its tag is 0, as for the plain filler
  // entries.
  OneObject watermarks(style(0, 5001, 0));
  ASSERT_EQ(watermarks.read(), "read");
  EXPECT_TRUE(std::holds_alternative<SkpStyleWatermarks>(watermarks.state.objects.styles[0].entries[0].second));

  OneObject strokes(style(0, 8, 2));
  ASSERT_EQ(strokes.read(), "read");
  EXPECT_EQ(std::get<SkpStyleStrokes>(strokes.state.objects.styles[0].entries[0].second).count, 5u);
  // 2 × 3 strokes would need 6 images. The difference only warns, and the count of 5 from the file
  // is kept.
  EXPECT_THAT(strokes.state.objects.warnings.back(), testing::HasSubstr(": 5 stroke images for 2 × 3 strokes"));

  EXPECT_THAT(OneObject(style(0, 7, 3)).read(), testing::EndsWith(": style entry 7 with tag 3"));
}

}  // namespace
}  // namespace qm
