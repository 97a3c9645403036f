/*
 * Lists the keys of the drawing settings, from `Rendering` at the top down to the separate parts
 * of a style, the shadows, the fog, the location and the environment. Almost every field is
 * defaulted, so an object may name just the settings that differ from the defaults. The two sky
 * records are the exception, and `Sky` picks between its kinds by a word. The same records serve
 * the native file and the JSON values that commands use, so a renamed key changes both.
 */
#pragma once

#include "io/records/geometry.h"
#include "json/choice.h"
#include "json/record.h"
#include "model/view/rendering.h"
#include "model/view/style.h"

// The JSON forms of styles and of the other drawing settings.
namespace qm::json {

// Defaults apply field by field at each level: a style with `"faces": {"xray": true}` keeps the
// default mode and the default front and back colours.
template <>
struct Record<FaceSettings> {
  static constexpr std::string_view name = "FaceSettings";
  static constexpr std::tuple fields{
      defaulted("mode", &FaceSettings::mode),
      defaulted("xray", &FaceSettings::xray),
      defaulted("front_color", &FaceSettings::front_color),
      defaulted("back_color", &FaceSettings::back_color),
  };
};

// The switches and their sizes are separate keys, so `profile_width` and `extension_length` keep
// their values while `profiles` or `extension` is off.
template <>
struct Record<EdgeSettings> {
  static constexpr std::string_view name = "EdgeSettings";
  static constexpr std::tuple fields{
      defaulted("edges", &EdgeSettings::edges),
      defaulted("back_edges", &EdgeSettings::back_edges),
      defaulted("profiles", &EdgeSettings::profiles),
      defaulted("profile_width", &EdgeSettings::profile_width),
      defaulted("depth_cue", &EdgeSettings::depth_cue),
      defaulted("depth_cue_width", &EdgeSettings::depth_cue_width),
      defaulted("extension", &EdgeSettings::extension),
      defaulted("extension_length", &EdgeSettings::extension_length),
      defaulted("color_mode", &EdgeSettings::color_mode),
      defaulted("color", &EdgeSettings::color),
  };
};

// The sky and ground colours are stored beside their switches and do not depend on them, so
// turning the sky off does not lose its colour.
template <>
struct Record<BackgroundSettings> {
  static constexpr std::string_view name = "BackgroundSettings";
  static constexpr std::tuple fields{
      defaulted("color", &BackgroundSettings::color),
      defaulted("sky", &BackgroundSettings::sky),
      defaulted("sky_color", &BackgroundSettings::sky_color),
      defaulted("ground", &BackgroundSettings::ground),
      defaulted("ground_color", &BackgroundSettings::ground_color),
      defaulted("ground_transparency", &BackgroundSettings::ground_transparency),
      defaulted("ground_from_below", &BackgroundSettings::ground_from_below),
  };
};

// Fill, cut and plane colours each have their own key, so giving one of them leaves the other two
// at their defaults.
template <>
struct Record<ModelingSettings> {
  static constexpr std::string_view name = "ModelingSettings";
  static constexpr std::tuple fields{
      defaulted("hidden_geometry", &ModelingSettings::hidden_geometry),
      defaulted("section_planes", &ModelingSettings::section_planes),
      defaulted("section_cuts", &ModelingSettings::section_cuts),
      defaulted("section_fill", &ModelingSettings::section_fill),
      defaulted("section_fill_color", &ModelingSettings::section_fill_color),
      defaulted("section_cut_width", &ModelingSettings::section_cut_width),
      defaulted("section_cut_color", &ModelingSettings::section_cut_color),
      defaulted("section_plane_color", &ModelingSettings::section_plane_color),
  };
};

// `style_from_json` reads through this record, so one required field here would make it refuse
// every style that leaves that key out. With `{"name": "A"}` the other eight fields take their
// defaults. The result is a whole new style, not a change to an existing one.
template <>
struct Record<Style> {
  static constexpr std::string_view name = "Style";
  static constexpr std::tuple fields{
      defaulted("name", &Style::name),
      defaulted("description", &Style::description),
      defaulted("faces", &Style::faces),
      defaulted("edges", &Style::edges),
      defaulted("background", &Style::background),
      defaulted("watermark", &Style::watermark),
      defaulted("modeling", &Style::modeling),
      defaulted("color_by_tag", &Style::color_by_tag),
      defaulted("tag_dashes", &Style::tag_dashes),
  };
};

// The time is held as separate month, day and minutes, each with its own default. No field here
// checks them against each other, so a day that does not exist in its month has to be dealt with
// by the code that uses it.
template <>
struct Record<ShadowSettings> {
  static constexpr std::string_view name = "ShadowSettings";
  static constexpr std::tuple fields{
      defaulted("enabled", &ShadowSettings::enabled),
      defaulted("month", &ShadowSettings::month),
      defaulted("day", &ShadowSettings::day),
      defaulted("minutes", &ShadowSettings::minutes),
      defaulted("light", &ShadowSettings::light),
      defaulted("dark", &ShadowSettings::dark),
      defaulted("on_faces", &ShadowSettings::on_faces),
      defaulted("on_ground", &ShadowSettings::on_ground),
      defaulted("from_edges", &ShadowSettings::from_edges),
      defaulted("use_sun_for_shading", &ShadowSettings::use_sun_for_shading),
  };
};

// `start` and `end` are read independently, and their order is not checked here.
template <>
struct Record<FogSettings> {
  static constexpr std::string_view name = "FogSettings";
  static constexpr std::tuple fields{
      defaulted("enabled", &FogSettings::enabled), defaulted("start", &FogSettings::start),
      defaulted("end", &FogSettings::end),         defaulted("use_background", &FogSettings::use_background),
      defaulted("color", &FogSettings::color),
  };
};

// `is_set` is a field of its own and is not derived from the coordinates. An object that gives
// only a latitude and a longitude therefore leaves `is_set` at its default.
template <>
struct Record<GeoLocation> {
  static constexpr std::string_view name = "GeoLocation";
  static constexpr std::tuple fields{
      defaulted("name", &GeoLocation::name),           defaulted("latitude", &GeoLocation::latitude),
      defaulted("longitude", &GeoLocation::longitude), defaulted("north_angle", &GeoLocation::north_angle),
      defaulted("time_zone", &GeoLocation::time_zone), defaulted("is_set", &GeoLocation::is_set),
  };
};

// The colour is required, so choosing this sky without one is an error and not a default colour.
template <>
struct Record<ColorSky> {
  static constexpr std::string_view name = "Sky::Color";
  static constexpr std::tuple fields{
      required("color", &ColorSky::color),
  };
};

// Both keys are required, so a rotation of zero has to be written out as well.
template <>
struct Record<HdriSky> {
  static constexpr std::string_view name = "Sky::Hdri";
  static constexpr std::tuple fields{
      required("image", &HdriSky::image),
      required("rotation_deg", &HdriSky::rotation_deg),
  };
};

// The words follow the order of the kinds in `Sky`. Unlike the unions that list only words, this
// one also names itself and a tag key, `kind`.
template <>
struct Union<Sky> {
  static constexpr std::string_view name = "Sky";
  static constexpr std::string_view tag = "kind";
  static constexpr std::string_view words[]{"physical", "color", "hdri"};
};

template <>
struct Record<Lens> {
  static constexpr std::string_view name = "Lens";
  static constexpr std::tuple fields{
      defaulted("f_stop", &Lens::f_stop),
      defaulted("focus_distance", &Lens::focus_distance),
  };
};

// `sky` is defaulted although the sky records have required fields: the key may be left out, but a
// colour or image sky that is given must be complete.
template <>
struct Record<Environment> {
  static constexpr std::string_view name = "Environment";
  static constexpr std::tuple fields{
      defaulted("sky", &Environment::sky),
      defaulted("intensity", &Environment::intensity),
      defaulted("show_background", &Environment::show_background),
      defaulted("exposure_ev", &Environment::exposure_ev),
      defaulted("tone_map", &Environment::tone_map),
      defaulted("lens", &Environment::lens),
  };
};

// `style` and `styles` are separate keys, and nothing here ties the one to the other.
template <>
struct Record<Rendering> {
  static constexpr std::string_view name = "Rendering";
  static constexpr std::tuple fields{
      defaulted("style", &Rendering::style),       defaulted("styles", &Rendering::styles),
      defaulted("shadows", &Rendering::shadows),   defaulted("fog", &Rendering::fog),
      defaulted("location", &Rendering::location), defaulted("environment", &Rendering::environment),
  };
};

}  // namespace qm::json
