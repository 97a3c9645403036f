/*
 * Checks annotations, drawing axes, references and section planes through their free functions, on
 * stores built afresh in each test. Refusals are matched by message, so a change of wording or of
 * the order of checks can fail a test. Within a test the steps build on each other: ids come from
 * earlier additions, and later expectations rely on what was activated or removed before.
 */
#include "model/view/annotations.h"

#include <cmath>
#include <string>

#include <gmock/gmock.h>

#include "model/tests/expectations.h"
#include "model/view/sections.h"

namespace qm {
namespace {

TEST(Annotations, UnsoundOnesAreRefused) {
  // Tab and newline are allowed in text: the last row is refused for its screen position alone,
  // whereas the carriage return counts as a control character.
  const std::pair<AnnotationKind, const char*> refused[]{
      {GuideLine{{}, {1.00001, 0, 0}}, "degenerate geometry: direction must be a unit vector"},
      {GuidePoint{{}, Vec3{NAN, 2e9, 0}}, "non-finite number"},
      {LinearDimension{.end = {0.001, 0, 0}}, "zero-length edge"},
      {RadialDimension{.normal = kUnitZ, .radius = NAN}, "value out of range"},
      {Text{"a\r\n"}, "invalid name: annotation text has control characters"},
      {Text{std::string(4097, 'x')}, "limit exceeded: annotation text"},
      {Text{.text = "a\t\n", .screen = Vec2{100'001, 0}}, "value out of range"},
  };
  Annotations annotations;
  for (const auto& [kind, why] : refused) EXPECT_REFUSED(add_annotation(annotations, {kind}), why);
  EXPECT_TRUE(annotations == Annotations{});

  const AnnotationId id = add_annotation(annotations, {Text{"Old"}, true, TagId{4}}).value();
  ASSERT_TRUE(update_annotation(annotations, id, Text{"New"}));
  // An update replaces the kind only; the flag and the tag stay.
  EXPECT_EQ(annotations.items.at(id), (Annotation{Text{"New"}, true, TagId{4}}));
  EXPECT_REFUSED(update_annotation(annotations, AnnotationId{3}, Text{}), "a3 not found");
}

TEST(Annotations, DimensionsShowTheirValueAlsoAfterScaling) {
  const Units inches{LengthUnit::Inch, 0};
  const Mat4 twice = mat4_scale_about_point({7, 0, 0}, {2, 2, 2});
  AnnotationKind linear = LinearDimension{.end = {3, 4, 0}, .text = "<> (<>)"};
  AnnotationKind radial = RadialDimension{.normal = kUnitZ, .radius = 25, .diameter = true};
  const Text pinned{.text = "North", .screen = Vec2{}};
  AnnotationKind text = pinned;
  for (AnnotationKind* kind : {&linear, &radial, &text}) transform_annotation(*kind, twice);
  // The length 5 doubles to 10, and each `<>` in the text is replaced by it.
  EXPECT_EQ(annotation_text(linear, inches), "10\" (10\")");
  // The radius 25 becomes 50, shown as a diameter of 100.
  EXPECT_EQ(annotation_text(radial, inches), "Ø100\"");
  EXPECT_TRUE(validate_annotation_kind(radial));
  EXPECT_EQ(std::get<Text>(text), pinned);
}

TEST(DrawingAxes, AreMadeOrthonormalAndRightHanded) {
  // The second direction loses its part along the first: (-1, 5, 0) less 5 × (0, 1, 0) leaves -X,
  // and Y × -X gives Z.
  EXPECT_EQ(make_drawing_axes({}, {0, 3, 0}, {-1, 5, 0}), (DrawingAxes{{}, kUnitY, -kUnitX, kUnitZ}));
  EXPECT_EQ(make_drawing_axes({}, kUnitX, kUnitX), std::nullopt);
  EXPECT_FALSE(check_drawing_axes({.z = -kUnitZ}));
}

TEST(References, ToAnnotationsAndSectionsAreRead) {
  EXPECT_EQ(parse_annotation_ref(" A003 "), AnnotationId{3});
  // The last number is 2^64, one more than 64 bits hold.
  for (const char* text : {"a", "3", "a+3", "b3", "a18446744073709551616"})
    EXPECT_FALSE(parse_annotation_ref(text)) << text;
  for (const char* text : {"s12", " S12", "12", "s+12"}) EXPECT_EQ(parse_section_ref(text), SectionId{12}) << text;
  for (const char* text : {"s", "s-1", "s 12", "x12", ""}) EXPECT_FALSE(parse_section_ref(text)) << text;
}

TEST(SectionPlanes, OneIsActiveInEachContainer) {
  SectionPlanes sections;
  const Owner group{DefinitionId{1}};
  const auto add = [&](Owner owner) { return add_section_plane(sections, owner, {}, kUnitZ, " \a").value(); };
  const SectionId first = add(Owner::root()), inside = add(group), second = add(Owner::root());
  EXPECT_EQ(active_section_plane(sections, Owner::root()), second);
  ASSERT_TRUE(set_section_active(sections, first, true));
  EXPECT_FALSE(section_plane_by_id(sections, second)->active);
  EXPECT_EQ(active_section_plane(sections, group), inside);
  // Ids run across containers, so this is plane 3, and its blank name gave way to a numbered
  // default.
  EXPECT_EQ(remove_section_plane(sections, second).value().name, "Section Plane 3");
  EXPECT_REFUSED(flip_section_plane(sections, second), "s3 not found");

  sections.planes[SectionId{8}] = {.active = true};
  sections.planes[SectionId{9}] = {.normal = {0, 0, 2}};
  sections = normalize_section_planes(sections);
  EXPECT_FALSE(sections.planes.at(SectionId{8}).active);
  // Normalizing dropped the plane with the non-unit normal, so the next id follows 8.
  EXPECT_EQ(add(group), SectionId{9});
}

TEST(SectionPlanes, FollowATransformThatIsSound) {
  SectionPlanes sections;
  EXPECT_FALSE(add_section_plane(sections, {}, {}, {0, 0, 1e-13}, ""));
  EXPECT_FALSE(add_section_plane(sections, {}, {1e12, 0, 0}, kUnitZ, ""));
  const SectionId id = add_section_plane(sections, {}, {1, 0, 0}, {1, 1, 0}, "Cut").value();
  EXPECT_REFUSED(transform_section_plane(sections, id, mat4_scale({0, 1, 1})), "not allowed: degenerate transform");
  ASSERT_TRUE(transform_section_plane(sections, id, mat4_scale({4, 3, 1})));
  EXPECT_EQ(sections.planes.at(id).origin, (Vec3{4, 0, 0}));
  // A normal scales by the inverse factors: (1/4, 1/3, 0) has the direction (3, 4, 0), hence (0.6,
  // 0.8, 0). Scaled like a point it would be (0.8, 0.6, 0).
  EXPECT_LT(distance(sections.planes.at(id).normal, {0.6, 0.8, 0}), 1e-12);
}

}  // namespace
}  // namespace qm
