#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "design-ai/advice.h"
#include "geom/outline.h"
#include "io/records/geometry.h"
#include "json/choice.h"

// A design proposal as the plan maker describes it: outlines, planting and ground works in metres, in the plan frame
// of the design site. Nothing here is in model units.
namespace qm::design {

enum class DesignStyle { Modern, Cottage, Natural, Family };

enum class ElementKind {
  Terrace,
  Seat,
  Lawn,
  Drive,
  Meadow,
  Path,
  Gravel,
  Bed,
  Kitchen,
  RaisedBed,
  Pond,
  Pool,
  SwimmingPond,
  Coping,
  Shed,
  Compost,
  Greenhouse,
  Play,
  Barbecue,
  FirePit,
};

/// "Modern" ...: how the user sees a style.
std::string_view style_label(DesignStyle style);
/// "Natural swimming pond" ...: how the user sees a kind, and the name of what is built from it.
std::string_view element_label(ElementKind kind);

/// An open polyline.
using Line = std::vector<Vec2>;

/// One or more separate outlines of one kind.
struct Element {
  ElementKind kind = ElementKind::Terrace;
  std::vector<Shape> shapes;
  bool operator==(const Element&) const = default;
};

struct PlantOne {
  std::string species;  ///< A plant id of the library.
  Vec2 at;
  bool operator==(const PlantOne&) const = default;
};

struct PlantFill {
  std::string species;
  Ring area;
  double spacing = 0;  ///< Metres between plants.
  bool operator==(const PlantFill&) const = default;
};

struct PlantHedge {
  std::string species;
  Line line;
  double height = 0;
  double width = 0;
  bool operator==(const PlantHedge&) const = default;
};

using Planting = std::variant<PlantOne, PlantFill, PlantHedge>;

/// Ground levelled for an element, at `z` (metres, the terrain's heights); cut and fill in cubic metres.
struct Pad {
  ElementKind kind = ElementKind::Terrace;
  Ring ring;
  double z = 0;
  double cut = 0;
  double fill = 0;
  bool operator==(const Pad&) const = default;
};

struct Wall {
  Line line;
  double height = 0;
  bool operator==(const Wall&) const = default;
};

struct Steps {
  Line line;  ///< The walking line.
  double width = 0;
  double rise = 0;
  bool operator==(const Steps&) const = default;
};

struct Earthworks {
  std::vector<Pad> pads;
  std::vector<Wall> walls;
  std::vector<Steps> steps;
  bool operator==(const Earthworks&) const = default;
};

struct Plan {
  DesignStyle style = DesignStyle::Modern;
  std::uint64_t seed = 0;  ///< The variant seed the plan was made with.
  std::vector<Element> elements;
  std::vector<Planting> planting;
  Earthworks earthworks;
  double widen = 1.0;  ///< The factor by which planting spacings were widened to keep the plant count in bounds.
  std::optional<Tuning> tuning;
  bool tuned = false;                ///< Whether a tuning other than the default one was given.
  std::vector<std::string> dropped;  ///< One text for each wish that found no room.
  std::vector<std::string> notes;
  bool operator==(const Plan&) const = default;
};

/// How the plan's note on its earthworks begins; the rest gives the pads, walls and flights of steps.
inline constexpr std::string_view kEarthworksNote = "fitting the ground (done when this proposal is used): ";

/// One JSON object and nothing but white space after it; keys that no record has are passed over.
Result<Plan, std::string> plan_from_json(std::string_view text);
/// An object of all ten members, keys sorted at every level; no tuning is null.
Json plan_to_json(const Plan& plan);

}  // namespace qm::design

namespace qm {

template <>
struct Words<design::DesignStyle> {
  static constexpr Word<design::DesignStyle> table[]{{design::DesignStyle::Modern, "modern"},
                                                     {design::DesignStyle::Cottage, "cottage"},
                                                     {design::DesignStyle::Natural, "natural"},
                                                     {design::DesignStyle::Family, "family"}};
};

template <>
struct Words<design::ElementKind> {
  using K = design::ElementKind;
  static constexpr Word<K> table[]{
      {K::Terrace, "terrace"},
      {K::Seat, "seat"},
      {K::Lawn, "lawn"},
      {K::Drive, "drive"},
      {K::Meadow, "meadow"},
      {K::Path, "path"},
      {K::Gravel, "gravel"},
      {K::Bed, "bed"},
      {K::Kitchen, "kitchen"},
      {K::RaisedBed, "raised_bed"},
      {K::Pond, "pond"},
      {K::Pool, "pool"},
      {K::SwimmingPond, "swimming_pond"},
      {K::Coping, "coping"},
      {K::Shed, "shed"},
      {K::Compost, "compost"},
      {K::Greenhouse, "greenhouse"},
      {K::Play, "play"},
      {K::Barbecue, "barbecue"},
      {K::FirePit, "fire_pit"},
  };
};

template <>
struct json::Record<design::Element> {
  static constexpr std::string_view name = "Element";
  static constexpr std::tuple fields{required("kind", &design::Element::kind),
                                     required("shapes", &design::Element::shapes)};
};

template <>
struct json::Record<design::PlantOne> {
  static constexpr std::string_view name = "Planting::One";
  static constexpr std::tuple fields{required("species", &design::PlantOne::species),
                                     required("at", &design::PlantOne::at)};
};

template <>
struct json::Record<design::PlantFill> {
  static constexpr std::string_view name = "Planting::Fill";
  static constexpr std::tuple fields{required("species", &design::PlantFill::species),
                                     required("area", &design::PlantFill::area),
                                     required("spacing", &design::PlantFill::spacing)};
};

template <>
struct json::Record<design::PlantHedge> {
  static constexpr std::string_view name = "Planting::Hedge";
  static constexpr std::tuple fields{
      required("species", &design::PlantHedge::species), required("line", &design::PlantHedge::line),
      required("height", &design::PlantHedge::height), required("width", &design::PlantHedge::width)};
};

template <>
struct json::Union<design::Planting> {
  static constexpr std::string_view name = "Planting", tag = "how";
  static constexpr std::string_view words[]{"one", "fill", "hedge"};
};

template <>
struct json::Record<design::Pad> {
  using P = design::Pad;
  static constexpr std::string_view name = "Pad";
  static constexpr std::tuple fields{required("kind", &P::kind), required("ring", &P::ring), required("z", &P::z),
                                     required("cut", &P::cut), required("fill", &P::fill)};
};

template <>
struct json::Record<design::Wall> {
  static constexpr std::string_view name = "Wall";
  static constexpr std::tuple fields{required("line", &design::Wall::line), required("height", &design::Wall::height)};
};

template <>
struct json::Record<design::Steps> {
  static constexpr std::string_view name = "Steps";
  static constexpr std::tuple fields{required("line", &design::Steps::line), required("width", &design::Steps::width),
                                     required("rise", &design::Steps::rise)};
};

template <>
struct json::Record<design::Earthworks> {
  using E = design::Earthworks;
  static constexpr std::string_view name = "Earthworks";
  static constexpr std::tuple fields{required("pads", &E::pads), required("walls", &E::walls),
                                     required("steps", &E::steps)};
};

template <>
struct json::Record<design::Plan> {
  using P = design::Plan;
  static constexpr std::string_view name = "Plan";
  static constexpr std::tuple fields{required("style", &P::style),           required("seed", &P::seed),
                                     required("elements", &P::elements),     required("planting", &P::planting),
                                     required("earthworks", &P::earthworks), defaulted("widen", &P::widen),
                                     nullable("tuning", &P::tuning),         required("tuned", &P::tuned),
                                     required("dropped", &P::dropped),       required("notes", &P::notes)};
};

}  // namespace qm
