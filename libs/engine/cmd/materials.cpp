// Materials, their texture images, and where a texture lies on a face.

#include "model/core/materials.h"

#include "base/base64.h"
#include "base/text.h"
#include "engine/cmd/material_args.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/face_uv.h"
#include "model/core/texture_images.h"
#include "model/edit/texture_placement.h"

namespace qm {
namespace {

// Taken by a new material that is given neither `color` nor `texture`.
constexpr Rgba8 kDefaultMaterialColour{200, 200, 200};

EngineResult<std::optional<float>> optional_alpha(const Args& args) {
  const auto alpha = QM_TRY(args.optional_number("alpha"));
  if (!alpha) return std::nullopt;
  // Both ends are allowed. The test is a negated range and not `< 0 || > 1`, because a NaN fails
  // both comparisons and must be refused too.
  if (!(*alpha >= 0 && *alpha <= 1)) return args.invalid("`alpha` must be 0…1");
  return static_cast<float>(*alpha);
}

// Reads the name, colour and alpha before the texture, because optional_texture may store an image
// in the model: a mistake in those three is refused while nothing has been stored.
EngineResult<MaterialId> add_described_material(Session& session, const Args& args) {
  const auto name = QM_TRY(args.optional_text("name"));
  if (!name) return args.invalid("`name` is required");
  const auto colour = QM_TRY(optional_colour(args, "color"));
  const auto alpha = QM_TRY(optional_alpha(args));
  const auto texture = QM_TRY(optional_texture(session, args));

  Materials& materials = model_mut(session).materials;
  // `color` wins, then the mean colour of the texture, then the default grey. With `color`
  // "#ff0000" and a brick image the material is red; with the image alone it has the image's mean
  // colour.
  const Rgba8 rgba = colour.value_or(texture ? texture->mean_colour : kDefaultMaterialColour);
  const MaterialId id = QM_TRY(add_material(materials, *name, rgba));
  if (alpha) QM_TRY(set_material_alpha(materials, id, *alpha));
  if (texture) QM_TRY(set_material_texture(materials, id, texture->texture));
  return id;
}

// With `library` the entry decides everything but the name: `color`, `alpha` and `texture` are not
// read on that path. Without it the material is built from those arguments, and `name`, which
// otherwise falls back to the entry's own, is required.
CommandResult material_add(Session& session, const Args& args) {
  const LibraryMaterial* entry = QM_TRY(optional_library_material(args, "library"));
  if (!entry) {
    const MaterialId id = QM_TRY(add_described_material(session, args));
    return Json{{"material", id}};
  }
  const std::string name = QM_TRY(args.text_or("name", entry->name));
  const MaterialId id = QM_TRY(add_library_material(model_mut(session), *entry, name));
  return Json{{"material", id}};
}

// Tells three cases apart: `texture` as null removes the texture, an image replaces it, and a
// missing argument leaves it.
EngineResult<> edit_texture_image(Session& session, const Args& args, MaterialId id) {
  Materials& materials = session.model.materials;
  if (is_given_as_null(args, "texture")) QM_TRY(set_material_texture(materials, id, std::nullopt));
  if (const auto texture = QM_TRY(optional_texture(session, args))) {
    QM_TRY(set_material_texture(materials, id, texture->texture));
    // material_edit has already written an explicit `color`; without this test the mean of the new
    // image would overwrite it.
    if (!args.has("color")) QM_TRY(set_material_color(materials, id, texture->mean_colour));
  }
  return {};
}

// Must run after edit_texture_image, so that the aspect is that of the texture the material ends
// up with. A texture 2 wide and 1 high has the aspect 0.5: `width` 4 alone gives the height 2, and
// `height` 3 alone gives the width 6.
EngineResult<> edit_texture_size(Materials& materials, const Args& args, MaterialId id) {
  const std::optional<Texture> texture = materials.materials.at(id).texture;
  const auto size = QM_TRY(optional_tile_size(args, texture ? texture->height / texture->width : 1));
  // Leaves before the texture is asked for, so editing just the name or colour of an untextured
  // material is no error.
  if (!size) return {};
  if (!texture) return args.invalid("the material has no texture");
  QM_TRY(set_material_texture_size(materials, id, size->x, size->y));
  return {};
}

Json texture_member_json(const std::optional<Texture>& texture) {
  if (!texture) return nullptr;
  return {
      {"key", texture->image}, {"width", number_to_json(texture->width)}, {"height", number_to_json(texture->height)}};
}

// The order matters: colour before image, image before size, and the purge last. The id is
// resolved before model_mut, so an unknown material returns without asking for a model to change.
CommandResult material_edit(Session& session, const Args& args) {
  const MaterialId id = QM_TRY(arg_material(session, args));
  Materials& materials = model_mut(session).materials;
  if (const auto name = QM_TRY(args.optional_text("name"))) QM_TRY(rename_material(materials, id, *name));
  if (const auto colour = QM_TRY(optional_colour(args, "color"))) QM_TRY(set_material_color(materials, id, *colour));
  if (const auto alpha = QM_TRY(optional_alpha(args))) QM_TRY(set_material_alpha(materials, id, *alpha));
  QM_TRY(edit_texture_image(session, args, id));
  QM_TRY(edit_texture_size(materials, args, id));
  purge_unused_images(session.model);

  const Material& material = materials.materials.at(id);
  return Json{{"material", id}, {"name", material.name}, {"texture", texture_member_json(material.texture)}};
}

// Stores an image that no material needs to use yet, hence no call of purge_unused_images here.
// The key in the reply is what `texture` can name later as "key".
CommandResult texture_add(Session& session, const Args& args) {
  const auto data = QM_TRY(args.optional_text("data"));
  if (!data) return args.invalid("`data` (base64 image) is required");
  auto bytes = base64_decode(*data);
  if (!bytes) return args.invalid("`data` is not valid base64 (or too large)");
  const std::string name = QM_TRY(args.text_or("name", "texture.png"));

  const Texture texture = QM_TRY(add_texture_from_bytes(session, args, name, *std::move(bytes))).texture;
  return Json{{"texture", texture.image}, {"width_px", texture.pixel_width}, {"height_px", texture.pixel_height}};
}

// An entry without a pattern or PBR values lacks their keys altogether, whereas `maps` inside
// `pbr` is always there and is null when there is no relief.
Json library_entry_json(const LibraryMaterial& entry) {
  Json json{{"name", entry.name}, {"color", hex_colour_text(entry.color)}, {"alpha", entry.alpha}};
  if (const auto& pattern = entry.pattern) {
    json.update({{"pattern", word_of(pattern->kind)},
                 {"accent", hex_colour_text(pattern->accent)},
                 {"width", pattern->width},
                 {"height", pattern->height}});
  }
  if (const auto& pbr = entry.pbr) {
    json["pbr"] = {{"metallic", pbr->metallic},
                   {"roughness", pbr->roughness},
                   {"transmission", pbr->transmission},
                   {"ior", pbr->ior},
                   {"emission", hex_colour_text(pbr->emission)},
                   {"emission_strength", pbr->emission_strength},
                   {"maps", pbr->relief ? Json(word_of(*pbr->relief)) : Json()}};
  }
  return json;
}

CommandResult list_library(Session&, const Args&) {
  Json entries = Json::array();
  for (const LibraryMaterial& entry : material_library()) entries.push_back(library_entry_json(entry));
  return entries;
}

/// One side of an existing face of the open context.
struct SideOfFace {
  // arg_side_of_face has checked that the face exists in the open context, which the `at` calls on
  // it below rely on.
  FaceId face;
  FaceSide side;
};

// `face` goes before `id`; when both are given and `face` is bad, `id` is not tried. A missing
// `side` means the front.
EngineResult<SideOfFace> arg_side_of_face(const Session& session, const Args& args) {
  const Json* value = args.has("face") ? args.find("face") : args.find("id");
  if (!value) return args.invalid(R"(`face` (id like "f12") is required)");
  const auto face = parse_id_value<FaceId>(*value);
  if (!face || !open_entities(session).faces.contains(*face)) {
    return args.invalid("no face {} in the active context", value_preview(*value));
  }

  const std::string side = QM_TRY(args.text_or("side", "front"));
  if (side != "front" && side != "back") {
    return args.invalid(R"(`side` must be "front" or "back", got {})", quoted_text(first_chars(side, 20)));
  }
  return SideOfFace{*face, side == "front" ? FaceSide::Front : FaceSide::Back};
}

// Sets the session's paint material, not the model. A side without a material clears it, and the
// reply is then null.
CommandResult sample_material(Session& session, const Args& args) {
  const auto [face, side] = QM_TRY(arg_side_of_face(session, args));
  const FaceAttrs& attrs = open_entities(session).faces.at(face).attrs;
  session.paint_material = side == FaceSide::Front ? attrs.front_material : attrs.back_material;
  return Json{{"material", or_null(session.paint_material)}};
}

/// The plane of the face as it is seen from that side.
Plane side_plane(const Session& session, SideOfFace at) {
  const Plane& plane = open_entities(session).faces.at(at.face).plane;
  return at.side == FaceSide::Front ? plane : plane.flipped();
}

// Turns the map of that side into origin, rotation and scale, measured against the side's own
// normal. texture_position uses it both as the start of a change and for the reply.
UvPlacement placement_on(const Session& session, SideOfFace at) {
  const Plane plane = side_plane(session, at);
  return uv_map_placement(face_uv(open_entities(session).faces.at(at.face), at.side), plane.normal, plane.project({}));
}

Json placement_to_json(const UvPlacement& placement) {
  return {{"origin", placement.origin},
          {"rotation", number_to_json(to_degrees(placement.rotation))},
          {"scale", placement.scale}};
}

// A single number counts for both directions: 2 becomes [2, 2].
EngineResult<std::optional<Vec2>> optional_texture_scale(const Args& args) {
  const Json* value = args.find("scale");
  if (!value) return std::nullopt;
  const Json pair = value->is_number() ? Json::array({*value, *value}) : *value;
  if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number() || !pair[1].is_number()) {
    return args.must_be("scale", "a number or [kx, ky]");
  }
  const Vec2 scale{pair[0].get<double>(), pair[1].get<double>()};
  // Both bounds are exclusive. Zero, negative factors and NaN fail here as well.
  const auto usable = [](double factor) { return factor > 1e-6 && factor < 1e6; };
  if (!usable(scale.x) || !usable(scale.y)) return args.invalid("`scale` must be between 1e-6 and 1e6");
  return scale;
}

/// `placement` with the parts that the arguments give.
EngineResult<UvPlacement> changed_placement(UvPlacement placement, const Args& args) {
  if (const Json* value = args.find("origin")) {
    const auto origin = parse_point_value(*value, args.unit());
    if (!origin) return args.must_be("origin", "a point");
    placement.origin = *origin;
  }
  if (const auto degrees = QM_TRY(args.optional_number("rotation"))) placement.rotation = to_radians(*degrees);
  if (const auto scale = QM_TRY(optional_texture_scale(args))) placement.scale = *scale;
  return placement;
}

// `reset` goes before origin, rotation and scale, which are then ignored. Without it, any of these
// three changes the placement, and with none of them the face is left as it is and only reported.
CommandResult texture_position(Session& session, const Args& args) {
  const SideOfFace at = QM_TRY(arg_side_of_face(session, args));
  if (QM_TRY(args.flag_or("reset", false))) {
    QM_TRY(set_face_uv(open_entities_mut(session), at.face, at.side, std::nullopt));
  } else if (args.has("origin") || args.has("rotation") || args.has("scale")) {
    // Starts from the present placement, so `rotation` 90 alone keeps origin and scale.
    const UvPlacement placement = QM_TRY(changed_placement(placement_on(session, at), args));
    // The map must be built with the normal that placement_on reads it with, or the back side
    // would come out against the wrong direction.
    const auto map = uv_map_from_placement(placement, side_plane(session, at).normal);
    if (!map) return args.invalid("that placement is degenerate");
    QM_TRY(set_face_uv(open_entities_mut(session), at.face, at.side, map));
  }
  // Read back from the face after the change, so a reset reports the placement that applies
  // without a stored map.
  return placement_to_json(placement_on(session, at));
}

}  // namespace

// `material_library` and `sample_material` lack `changes_model`: the one reads, the other writes
// just the session's paint material.
CommandList materials_commands() {
  return {
      {.id = "material_add",
       .label = "Add Material",
       .doc = R"({"name": "Brick", "color"?: "#rrggbb"|[r,g,b,a?], "alpha"?: 0…1, "texture"?: {"data": base64 | )"
              R"("key": "brick.png", "name"?: "brick.png", "width"?: length, "height"?: length}, "library"?: "Brick" )"
              R"((a built-in material; see material_library)} → {"material": "m1"})",
       .run = material_add,
       .changes_model = true},
      {.id = "material_edit",
       .label = "Edit Material",
       .doc = R"({"material": "m1"|name, "name"?: "New", "color"?: "#rrggbb", "alpha"?: 0…1, "width"?: length, )"
              R"("height"?: length (texture tile size; one given keeps the aspect ratio), )"
              R"("texture"?: {…as material_add}|null})",
       .run = material_edit,
       .changes_model = true},
      {.id = "texture_add",
       .label = "Add Texture Image",
       .doc = R"({"data": base64 PNG/JPEG/BMP/TGA, "name"?: "brick.png"} → {"texture": key, "width_px", "height_px"})",
       .run = texture_add,
       .changes_model = true},
      {.id = "material_library",
       .label = "Material Library",
       .doc = "{} → [{name, color, alpha, pattern?, width?, height?}]",
       .run = list_library},
      {.id = "texture_position",
       .label = "Position Texture",
       .doc = R"({"face": "f12", "side"?: "front"|"back", "origin"?: [x,y,z], "rotation"?: degrees, )"
              R"("scale"?: k|[kx,ky] (2 = twice as large), "reset"?: bool} → {origin, rotation, scale}; )"
              "without origin/rotation/scale it reports the placement",
       .run = texture_position,
       .changes_model = true},
      {.id = "sample_material",
       .label = "Sample Material",
       .doc = R"({"face": "f12", "side"?: "front"|"back"} → {"material": "m1"|null} — makes it the Paint Bucket's )"
              "current material",
       .run = sample_material},
  };
}

}  // namespace qm
