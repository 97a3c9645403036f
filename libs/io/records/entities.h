/*
 * Lists the JSON keys for the geometry of one container: vertices, edges, faces, instances and
 * curves, with the attributes they carry. Records of parts come before the records that hold them,
 * as with UvMap, FaceUv, FaceAttrs and Face. A specialization has to be declared before its first
 * use, so new parts belong above their holders.
 */
#pragma once

#include "io/records/geometry.h"
#include "io/records/ids.h"
#include "io/records/shared.h"
#include "json/choice.h"
#include "json/record.h"
#include "model/core/entities.h"

// The JSON forms of an entities container and of all that it holds.
namespace qm::json {

/// An array, as a vector's.
template <class Key, std::uint32_t N>
struct Codec<LinkList<Key, N>> : ListCodec<LinkList<Key, N>> {};

// A vertex lists its edges while an edge has its v, so the link is stored on both sides and an
// edit to the JSON has to change both.
template <>
struct Record<Vertex> {
  static constexpr std::string_view name = "Vertex";
  static constexpr std::tuple fields{
      required("position", &Vertex::position),
      required("edges", &Vertex::edges),
  };
};

// Hidden is marked defaulted here but required in FaceAttrs and ComponentInstance, so the three
// lists cannot be copied from one another.
template <>
struct Record<EdgeAttrs> {
  static constexpr std::string_view name = "EdgeAttrs";
  static constexpr std::tuple fields{
      defaulted("soft", &EdgeAttrs::soft),        defaulted("smooth", &EdgeAttrs::smooth),
      defaulted("hidden", &EdgeAttrs::hidden),    required("tag", &EdgeAttrs::tag),
      nullable("material", &EdgeAttrs::material),
  };
};

// Attributes form a nested object under "attrs", as they do for a face, and do not lie beside the
// edge's own keys.
template <>
struct Record<Edge> {
  static constexpr std::string_view name = "Edge";
  static constexpr std::tuple fields{
      required("v", &Edge::v),
      required("faces", &Edge::faces),
      required("attrs", &Edge::attrs),
      omitted("curve", &Edge::curve),
  };
};

// Pairs an edge with a direction, so that one stored edge can be run through either way.
template <>
struct Record<EdgeUse> {
  static constexpr std::string_view name = "EdgeUse";
  static constexpr std::tuple fields{
      required("edge", &EdgeUse::edge),
      defaulted("reversed", &EdgeUse::reversed),
  };
};

template <>
struct Record<UvMap> {
  static constexpr std::string_view name = "UvMap";
  static constexpr std::tuple fields{
      required("origin", &UvMap::origin),
      required("u", &UvMap::u),
      required("v", &UvMap::v),
  };
};

// Front and back are separate members, each marked omitted, so neither side's mapping depends on
// the other being there.
template <>
struct Record<FaceUv> {
  static constexpr std::string_view name = "FaceUv";
  static constexpr std::tuple fields{
      omitted("front", &FaceUv::front),
      omitted("back", &FaceUv::back),
  };
};

// The two materials are marked nullable, but uv is marked omitted; keep each mark when moving a
// field, as it selects how the member is handled.
template <>
struct Record<FaceAttrs> {
  static constexpr std::string_view name = "FaceAttrs";
  static constexpr std::tuple fields{
      nullable("front_material", &FaceAttrs::front_material),
      nullable("back_material", &FaceAttrs::back_material),
      required("tag", &FaceAttrs::tag),
      required("hidden", &FaceAttrs::hidden),
      omitted("uv", &FaceAttrs::uv),
  };
};

template <>
struct Record<Face> {
  static constexpr std::string_view name = "Face";
  static constexpr std::tuple fields{
      required("outer", &Face::outer),
      required("inner", &Face::inner),
      required("plane", &Face::plane),
      required("attrs", &Face::attrs),
  };
};

// The record of ComponentDefinition is in definitions.h, which includes this header, so this one
// must not include it in turn.
template <>
struct Record<ComponentInstance> {
  static constexpr std::string_view name = "ComponentInstance";
  static constexpr std::tuple fields{
      required("definition", &ComponentInstance::definition),
      required("transform", &ComponentInstance::transform),
      required("name", &ComponentInstance::name),
      required("tag", &ComponentInstance::tag),
      nullable("material", &ComponentInstance::material),
      required("hidden", &ComponentInstance::hidden),
      defaulted("locked", &ComponentInstance::locked),
      defaulted("glued_to", &ComponentInstance::glued_to),
  };
};

// The polygon member is the only one marked defaulted; the other six, which fix the arc's place
// and extent, are required.
template <>
struct Record<ArcData> {
  static constexpr std::string_view name = "ArcData";
  static constexpr std::tuple fields{
      required("center", &ArcData::center),
      required("normal", &ArcData::normal),
      required("xaxis", &ArcData::xaxis),
      required("radius", &ArcData::radius),
      required("start_angle", &ArcData::start_angle),
      required("end_angle", &ArcData::end_angle),
      defaulted("polygon", &ArcData::polygon),
  };
};

// The tag key is "type", where AnnotationKind and GardenInfo use "kind".
template <>
struct Union<CurveKind> {
  static constexpr std::string_view name = "CurveKind";
  static constexpr std::string_view tag = "type";
  static constexpr std::string_view words[]{"polyline", "arc"};
};

// The curve's kind is an object of its own under "kind", with its word under "type" inside; an
// annotation instead has its kind's members spread among its own.
template <>
struct Record<Curve> {
  static constexpr std::string_view name = "Curve";
  static constexpr std::tuple fields{
      required("kind", &Curve::kind),
      required("segments", &Curve::segments),
  };
};

// Curves are the only collection marked omitted. The counter next_id is a required key of its own
// and is not worked out here from the items.
template <>
struct Record<Entities> {
  static constexpr std::string_view name = "Entities";
  static constexpr std::tuple fields{
      required("vertices", &Entities::vertices), required("edges", &Entities::edges),
      required("faces", &Entities::faces),       required("instances", &Entities::instances),
      omitted("curves", &Entities::curves),      required("next_id", &Entities::next_id),
  };
};

}  // namespace qm::json
