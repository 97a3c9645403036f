/*
 * Maps annotations to JSON by listing, for each type, the keys and the members they belong to.
 * Most types need only that list; an annotation also has a codec of its own, which puts the
 * members of its kind and its own members into one object. The keys are strings apart from the C++
 * names, so renaming a member leaves the JSON as it is, while changing a string changes the
 * format.
 */
#pragma once

#include "io/records/geometry.h"
#include "io/records/ids.h"
#include "json/choice.h"
#include "json/record.h"
#include "model/view/annotation.h"

// The JSON forms of guides, dimensions, texts and the drawing axes.
namespace qm::json {

template <>
struct Record<DrawingAxes> {
  static constexpr std::string_view name = "DrawingAxes";
  static constexpr std::tuple fields{
      required("origin", &DrawingAxes::origin),
      required("x", &DrawingAxes::x),
      required("y", &DrawingAxes::y),
      required("z", &DrawingAxes::z),
  };
};

template <>
struct Record<Attachment> {
  static constexpr std::string_view name = "Attachment";
  static constexpr std::tuple fields{
      defaulted("path", &Attachment::path),
      required("id", &Attachment::id),
  };
};

// The name is qualified with the union's, as for GuidePoint, while the other three kinds use their
// plain type names.
template <>
struct Record<GuideLine> {
  static constexpr std::string_view name = "AnnotationKind::GuideLine";
  static constexpr std::tuple fields{
      required("point", &GuideLine::point),
      required("direction", &GuideLine::direction),
  };
};

template <>
struct Record<GuidePoint> {
  static constexpr std::string_view name = "AnnotationKind::GuidePoint";
  static constexpr std::tuple fields{
      required("point", &GuidePoint::point),
      defaulted("from", &GuidePoint::from),
  };
};

template <>
struct Record<LinearDimension> {
  static constexpr std::string_view name = "LinearDimension";
  static constexpr std::tuple fields{
      required("start", &LinearDimension::start),   required("end", &LinearDimension::end),
      required("offset", &LinearDimension::offset), defaulted("text", &LinearDimension::text),
      defaulted("arrow", &LinearDimension::arrow),  defaulted("attached", &LinearDimension::attached),
  };
};

// Unlike LinearDimension, this has a flag, diameter, beside the radius; the radius is the stored
// measure and the flag is marked defaulted.
template <>
struct Record<RadialDimension> {
  static constexpr std::string_view name = "RadialDimension";
  static constexpr std::tuple fields{
      required("center", &RadialDimension::center),      required("normal", &RadialDimension::normal),
      required("radius", &RadialDimension::radius),      required("at", &RadialDimension::at),
      required("leader", &RadialDimension::leader),      defaulted("diameter", &RadialDimension::diameter),
      defaulted("text", &RadialDimension::text),         defaulted("arrow", &RadialDimension::arrow),
      defaulted("attached", &RadialDimension::attached),
  };
};

// Only the text itself is marked required; point, leader, screen and attached are all defaulted.
template <>
struct Record<Text> {
  static constexpr std::string_view name = "Text";
  static constexpr std::tuple fields{
      required("text", &Text::text),      defaulted("point", &Text::point),       defaulted("leader", &Text::leader),
      defaulted("screen", &Text::screen), defaulted("attached", &Text::attached),
  };
};

// The words stand in the same order as the records of the kinds above. Keep the two in step when
// adding a kind.
template <>
struct Union<AnnotationKind> {
  static constexpr std::string_view name = "AnnotationKind";
  static constexpr std::string_view tag = "kind";
  static constexpr std::string_view words[]{"guide_line", "guide_point", "linear_dimension", "radial_dimension",
                                            "text"};
};

// Lists only the members common to all kinds. The kind is missing from the list because
// Codec<Annotation> handles it. Since everything shares one object, no kind may use "hidden",
// "tag" or "kind" as a key of its own.
template <>
struct Record<Annotation> {
  static constexpr std::string_view name = "Annotation";
  static constexpr std::tuple fields{
      defaulted("hidden", &Annotation::hidden),
      defaulted("tag", &Annotation::tag),
  };
};

/// One flat object: the members of its kind, then its own.
template <>
struct Codec<Annotation> {
  // Reads the same object twice: first for the common members, then, from the mark again, for the
  // kind. Both guards last until the function returns, and the first is made before the mark so
  // that it covers both passes.
  static void read(Reader& reader, Annotation& annotation) {
    const PauseRelease pause(reader);
    const Reader::Mark start = reader.mark();
    reader.open_object("struct Annotation");
    read_members(reader, kShapeOf<Annotation>, &annotation);
    reader.rewind(start);
    const SetAside set_aside(reader);
    // Qualified because a plain read would find this codec's own function.
    json::read(reader, annotation.kind);
  }

  // Writes between one pair of braces, so a guide line has point, direction, hidden and tag side
  // by side.
  static void write(Writer& writer, const Annotation& annotation) {
    writer.open_object();
    write_members(writer, annotation.kind);
    write_members(writer, annotation);
    writer.close_object();
  }
};

// The counter next is marked defaulted, whereas next_id of Entities is required.
template <>
struct Record<Annotations> {
  static constexpr std::string_view name = "Annotations";
  static constexpr std::tuple fields{
      defaulted("items", &Annotations::items),
      defaulted("next", &Annotations::next),
      defaulted("show_guides", &Annotations::show_guides),
      defaulted("axes", &Annotations::axes),
  };
};

}  // namespace qm::json
