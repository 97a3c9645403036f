// What realistic pictures are made from: the shading values of materials, and the environment that lights them.

#include <cmath>

#include "base/number_text.h"
#include "base/overloaded.h"
#include "base/text.h"
#include "engine/cmd/material_args.h"
#include "engine/command.h"
#include "engine/materials/tone_map_words.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/materials.h"
#include "model/core/texture_images.h"
#include "model/view/sanitize.h"

namespace qm {
namespace {

/// A number of a record, under its key and with the range in which a caller may give it.
template <class Record>
struct NumberField {
  std::string_view key;
  // Pointer to member, by which read_numbers writes and numbers_json reads the same field.
  float Record::*member;
  // Both bounds belong to the range.
  double low;
  double high;
};

// Serves reading as well as reporting, so a row added here brings both an argument and a member of
// the reply.
constexpr NumberField<Pbr> kPbrNumbers[]{
    {"metallic", &Pbr::metallic, 0, 1},
    {"roughness", &Pbr::roughness, 0, 1},
    {"transmission", &Pbr::transmission, 0, 1},
    {"ior", &Pbr::ior, 1, 3},
    {"emission_strength", &Pbr::emission_strength, 0, 10'000},
    {"normal_scale", &Pbr::normal_scale, 0, 10},
};

// The key is the name that callers use; `exposure` stands for the field exposure_ev.
constexpr NumberField<Environment> kEnvironmentNumbers[]{
    {"intensity", &Environment::intensity, 0, 10'000},
    {"exposure", &Environment::exposure_ev, -20, 20},
};

constexpr std::pair<std::string_view, std::optional<std::string> Pbr::*> kMapFields[]{
    {"metallic_roughness_map", &Pbr::metallic_roughness_map},
    {"normal_map", &Pbr::normal_map},
    {"occlusion_map", &Pbr::occlusion_map},
    {"emission_map", &Pbr::emission_map},
};

// Writes field by field and stops at the first bad value, so earlier ones are then already
// changed. Both callers pass a local copy, not the record in the model. An absent key keeps its
// value.
EngineResult<> read_numbers(const Args& args, const auto& fields, auto& record) {
  for (const auto& [key, member, low, high] : fields) {
    const auto value = QM_TRY(args.optional_number(key));
    if (!value) continue;
    // With `ior` from 1 to 3, 1 and 3 pass and 3.1 is refused; the negated form refuses NaN too.
    if (!(*value >= low && *value <= high)) {
      return args.invalid("`{}` must be {}…{}, got {}", key, number_text(low), number_text(high), number_text(*value));
    }
    record.*member = static_cast<float>(*value);
  }
  return {};
}

Json numbers_json(const auto& fields, const auto& record) {
  Json json;
  for (const auto& field : fields) json[field.key] = number_to_json(record.*field.member);
  return json;
}

// Lists the map keys in any case, with null for a map that is not set.
Json pbr_to_json(const Pbr& pbr) {
  Json json = numbers_json(kPbrNumbers, pbr);
  json["emission"] = hex_colour_text(pbr.emission);
  for (const auto& [key, map] : kMapFields) json[key] = or_null(pbr.*map);
  return json;
}

/// The values that the other arguments change: those of `preset`, or else the material's own.
EngineResult<Pbr> starting_pbr(Session& session, const Args& args, MaterialId id) {
  const LibraryMaterial* preset = QM_TRY(optional_library_material(args, "preset"));
  if (!preset) return session.model.materials.materials.at(id).pbr;
  if (!preset->pbr) return args.invalid("library material {} has no PBR values", quoted_text(preset->name));
  return QM_TRY(store_library_pbr(model_mut(session), *preset->pbr));
}

// Builds the new values in a local copy and hands them over in one call at the end. The preset
// comes first and the other arguments go on top: `preset` with `roughness` 0.5 keeps the preset's
// values except the roughness.
CommandResult material_pbr(Session& session, const Args& args) {
  const MaterialId id = QM_TRY(arg_material(session, args));
  Pbr pbr = QM_TRY(starting_pbr(session, args, id));
  QM_TRY(read_numbers(args, kPbrNumbers, pbr));
  if (const auto emission = QM_TRY(optional_colour(args, "emission"))) pbr.emission = emission->with_alpha(255);
  for (const auto& [key, map] : kMapFields) {
    // Asks whether the key is there at all, since null has a meaning: it takes the map away, where
    // a missing key keeps it.
    if (args.values().contains(key)) pbr.*map = QM_TRY(optional_image(session, args, key, ImageUse::Map));
  }

  Model& model = model_mut(session);
  QM_TRY(set_material_pbr(model.materials, id, std::move(pbr)));
  // Must follow set_material_pbr: until then the new maps may have no user, and the replaced ones
  // still have this material.
  purge_unused_images(model);
  // Reads the values back from the material, because `pbr` has been moved from.
  return Json{{"material", id}, {"pbr", pbr_to_json(model.materials.materials.at(id).pbr)}};
}

// `color`, or `hdri` with `rotation`, appears only with its own kind of sky; the remaining members
// come with all three.
Json environment_to_json(const Environment& environment) {
  Json json = match(
      environment.sky,
      [](const PhysicalSky&) {
        return Json{{"sky", "physical"}};
      },
      [](const ColorSky& sky) {
        return Json{{"sky", "color"}, {"color", hex_colour_text(sky.color)}};
      },
      [](const HdriSky& sky) {
        return Json{{"sky", "hdri"}, {"hdri", sky.image}, {"rotation", number_to_json(sky.rotation_deg)}};
      });
  json.update(numbers_json(kEnvironmentNumbers, environment));
  json.update({{"show_background", environment.show_background}, {"tone_map", word_of(environment.tone_map)}});
  return json;
}

/// `sky` after the arguments. Without the argument `sky`, an image or a colour brings its kind of sky along.
EngineResult<Sky> changed_sky(Session& session, const Args& args, const Sky& sky) {
  constexpr double kLargestRotationDeg = 1e6;
  constexpr Rgba8 kDefaultSkyColour{200, 205, 215};

  const auto rotation = QM_TRY(args.optional_number("rotation"));
  if (rotation && !(std::abs(*rotation) <= kLargestRotationDeg)) {
    return args.invalid("`rotation` must be an angle in degrees");
  }
  const auto colour = QM_TRY(optional_colour(args, "color"));
  const auto image = QM_TRY(optional_image(session, args, "hdri", ImageUse::Sky));

  const auto* panorama = std::get_if<HdriSky>(&sky);
  const auto* plain = std::get_if<ColorSky>(&sky);
  const std::string_view present = panorama ? "hdri" : plain ? "color" : "physical";
  // An explicit `sky` wins, then an image, then a colour, then the present kind. On a physical sky
  // `color` alone gives "color", and together with `hdri` it gives "hdri".
  const std::string kind = QM_TRY(args.text_or("sky", image ? "hdri" : colour ? "color" : present));
  if (kind == "physical") return PhysicalSky{};
  if (kind == "color" || kind == "colour") {
    // Without `color` a plain sky keeps its colour; coming from another kind, it gets the default.
    // A colour from the arguments is made opaque.
    return ColorSky{colour ? colour->with_alpha(255) : plain ? plain->color : kDefaultSkyColour};
  }
  if (kind != "hdri") {
    return args.invalid(R"(`sky` must be "physical", "color" or "hdri", got {})", quoted_text(first_chars(kind, 20)));
  }
  if (!image && !panorama) return args.invalid(R"(`sky: "hdri"` needs `hdri` (an image))");
  // Starting from the present panorama keeps what is not given: a new image keeps the rotation, a
  // new `rotation` keeps the image.
  HdriSky changed = panorama ? *panorama : HdriSky{};
  if (image) changed.image = *image;
  if (rotation) changed.rotation_deg = static_cast<float>(*rotation);
  return changed;
}

// An absent argument stands for the fallback's own word, which is then parsed back, so
// parse_tone_map_word must know the words that word_of gives.
EngineResult<ToneMap> tone_map_or(const Args& args, ToneMap fallback) {
  const std::string word = QM_TRY(args.text_or("tone_map", word_of(fallback)));
  if (const auto tone_map = parse_tone_map_word(word)) return *tone_map;
  return args.invalid(R"(`tone_map` must be "aces", "neutral" or "linear", got {})",
                      quoted_text(first_chars(word, 20)));
}

CommandResult environment(Session& session, const Args& args) {
  // Changes a copy, so a bad argument returns before the environment in the model is replaced.
  Environment changed = session.model.rendering.environment;
  changed.sky = QM_TRY(changed_sky(session, args, changed.sky));
  QM_TRY(read_numbers(args, kEnvironmentNumbers, changed));
  changed.show_background = QM_TRY(args.flag_or("show_background", changed.show_background));
  changed.tone_map = QM_TRY(tone_map_or(args, changed.tone_map));
  // Must come before the comparison, which like the reply has to see the values as they are
  // stored.
  changed = sanitize_environment(std::move(changed));

  // An image that came with another kind of sky has been stored, though nothing else may have changed.
  if (changed != session.model.rendering.environment || args.has("hdri")) {
    Model& model = model_mut(session);
    model.rendering.environment = changed;
    // After the assignment, because only then is a new panorama in use and the former one given
    // up.
    purge_unused_images(model);
  }
  return environment_to_json(changed);
}

// Switches the mode of the faces alone; the rest of the style stays.
CommandResult face_style_realistic(Session& session, const Args&) {
  model_mut(session).rendering.style.faces.mode = FaceMode::Realistic;
  return Json{{"face_style", word_of(FaceMode::Realistic)}};
}

}  // namespace

CommandList pbr_commands() {
  return {
      {.id = "material_pbr",
       .label = "Material PBR",
       .doc = R"({"material": "m1"|name, "metallic"?: 0…1, "roughness"?: 0…1, "transmission"?: 0…1, "ior"?: 1…3, )"
              R"("emission"?: "#rrggbb", "emission_strength"?: 0…10000, "normal_scale"?: 0…10, )"
              R"("metallic_roughness_map"|"normal_map"|"occlusion_map"|"emission_map"?: null | {"data": base64 | )"
              R"("key": "k" | "path": "file.png", "name"?} , "preset"?: "Brushed Steel" (a library material's PBR )"
              R"(values and maps)} → {"material", "pbr"}; without changes it reports the values)",
       .run = material_pbr,
       .changes_model = true},
      {.id = "environment",
       .label = "Environment",
       .doc = R"({"sky"?: "physical"|"color"|"hdri", "color"?: "#rrggbb" (colour sky), "hdri"?: {"data": base64 | )"
              R"("key": "k" | "path": "studio.hdr", "name"?} (.hdr, .exr, or an 8-bit image; sets the sky to hdri), )"
              R"("rotation"?: degrees, "intensity"?: 0…10000, "show_background"?: bool, "exposure"?: EV −20…20, )"
              R"("tone_map"?: "aces"|"neutral"|"linear"} → the environment; without parameters it reports it)",
       .run = environment,
       .changes_model = true},
      {.id = "face_style_realistic",
       .label = "Realistic",
       .aliases = {"face_style_pbr", "realistic"},
       .doc = "{} — physically based shading (PBR materials, sun, sky or HDRI, exposure, tone mapping)",
       .run = face_style_realistic,
       .changes_model = true},
  };
}

}  // namespace qm
