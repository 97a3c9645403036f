/*
 * Builds a house of 4 by 3 metres with chimney, windows, path, door and lawn, and returns it as a
 * validated model. The palette comes first, since the later steps paint and tag with its ids; then
 * each step draws a definition, places it in the root and passes errors on through QM_TRY. The
 * body is drawn straight into the root and must exist before the windows, which look for its front
 * wall. Dimensions are written in metres and converted to inches by `metres`.
 */
#include "engine/sample_model.h"

#include <array>
#include <vector>

#include "engine/materials/library.h"
#include "model/components/definitions.h"
#include "model/components/glue.h"
#include "model/components/instances.h"
#include "model/core/tags.h"
#include "model/core/validate.h"
#include "model/core/walk.h"
#include "model/edit/draw.h"
#include "model/edit/faces.h"
#include "model/edit/push_pull.h"
#include "render/camera/fitting.h"

namespace qm {
namespace {

// The model counts in inches, and an inch is 0.0254 m: metres(4) is about 157.48.
constexpr double metres(double length) { return length / 0.0254; }
constexpr Vec3 metres(double x, double y, double z) { return {metres(x), metres(y), metres(z)}; }

/// Towards the viewer, out of the front wall.
constexpr Vec3 kFront{0, -1, 0};

struct Palette {
  MaterialId render, slate, glass, stone, brick, aluminium, oak, brass, lawn;
  TagId roof, details, landscape;
};

/// A material with a pattern that repeats every `tile` metres, and a relief.
constexpr LibraryMaterial textured(std::string_view name, Rgba8 color, ColorPattern pattern, Rgba8 accent, Vec2 tile,
                                   SurfacePreset relief, float roughness) {
  // The tile is given in metres and converted here, so callers must not convert it themselves.
  return {.name = name,
          .color = color,
          .pattern = LibraryPattern{pattern, accent, metres(tile.x), metres(tile.y)},
          .pbr = LibraryPbr{.roughness = roughness, .relief = relief}};
}

constexpr LibraryMaterial polished(std::string_view name, Rgba8 color, float roughness) {
  return {.name = name, .color = color, .pbr = LibraryPbr{.metallic = 1, .roughness = roughness}};
}

ModelResult<Palette> add_palette(Model& model) {
  using Pattern = ColorPattern;
  using Relief = SurfacePreset;
  const auto add = [&](const LibraryMaterial& recipe) { return add_drawn_material(model, recipe); };
  // Braced initialisers run from left to right, so materials and tags are added in the order
  // written here. The first failure leaves the function.
  return Palette{
      .render = QM_TRY(add(
          textured("Warm Render", {228, 208, 174}, Pattern::Noise, {208, 188, 156}, {1, 1}, Relief::Plaster, 0.85f))),
      .slate = QM_TRY(
          add(textured("Slate Roof", {82, 88, 100}, Pattern::Slate, {52, 56, 64}, {1.2, 1.2}, Relief::Slate, 0.6f))),
      .glass = QM_TRY(
          add({"Window Glass", {214, 230, 234}, 100 / 255.0f, {}, LibraryPbr{.roughness = 0, .transmission = 1}})),
      .stone = QM_TRY(add(
          textured("Stone Path", {168, 162, 150}, Pattern::Paving, {104, 100, 94}, {1.2, 1.2}, Relief::Paving, 0.8f))),
      .brick = QM_TRY(add(textured("Chimney Brick", {150, 70, 52}, Pattern::Brick, {196, 188, 176}, {0.45, 0.3},
                                   Relief::Brick, 0.85f))),
      .aluminium = QM_TRY(add(polished("Anodised Aluminium", {188, 190, 194}, 0.35f))),
      .oak = QM_TRY(
          add(textured("Oak Door", {146, 98, 58}, Pattern::Wood, {104, 66, 36}, {0.9, 0.9}, Relief::Wood, 0.45f))),
      .brass = QM_TRY(add(polished("Brass Handle", {240, 206, 142}, 0.25f))),
      .lawn = QM_TRY(
          add(textured("Lawn", {118, 152, 70}, Pattern::Grass, {78, 116, 46}, {1.5, 1.5}, Relief::Grass, 0.95f))),
      .roof = QM_TRY(add_tag(model.tags, "Roof", {120, 120, 140})),
      .details = QM_TRY(add_tag(model.tags, "Details", {90, 150, 200})),
      .landscape = QM_TRY(add_tag(model.tags, "Landscape", {110, 160, 90})),
  };
}

// Drawing can succeed without yielding a face. That case becomes an error that carries `what`, so
// a failure tells which part of the house it came from.
ModelResult<FaceId> drawn_face(ModelResult<DrawResult> drawn, std::string_view what) {
  return ok_or(QM_TRY(std::move(drawn)).face, ModelError::degenerate(what));
}

/// Pushes or pulls a face by `offset`, which lies along its normal, whichever way that points.
ModelResult<> extrude(Entities& entities, FaceId face, const Vec3& offset) {
  // The dot product gives the signed distance along the normal. For an offset of 0.2 m along +y, a
  // face looking along -y is moved by -0.2 m and one looking along +y by 0.2 m, so both end up in
  // the same place. A part of the offset that lies across the normal is lost.
  QM_TRY(push_pull_face(entities, face, dot(entities.faces.at(face).plane.normal, offset)));
  return {};
}

/// A rectangle with the sides `u` and `v` at `corner`, pushed or pulled by `offset`.
ModelResult<> extrude_rectangle(Entities& entities, std::string_view what, Vec3 corner, Vec3 u, Vec3 v, Vec3 offset) {
  return extrude(entities, QM_TRY(drawn_face(draw_rectangle(entities, corner, u, v), what)), offset);
}

/// A level rectangle that faces up.
ModelResult<> lay_rectangle(Entities& entities, std::string_view what, Vec3 corner, double width, double depth) {
  const FaceId face = QM_TRY(drawn_face(draw_rectangle(entities, corner, kUnitX * width, kUnitY * depth), what));
  // The drawn face may look down, for instance when it takes its side from the order of its
  // corners, so the result is checked and turned over if needed.
  if (entities.faces.at(face).plane.normal.z < 0) return reverse_face(entities, face);
  return {};
}

/// Gives the front of each face the material that `choose(id, face)` names.
template <class Choose>
void paint_fronts(Entities& entities, Choose choose) {
  // The loop walks a copy, because at_mut changes the entities meanwhile; `choose` therefore sees
  // each face as it was before the painting began. The copy lives until the loop ends.
  for (const auto& [id, face] : Entities(entities).faces) {
    entities.faces.at_mut(id).attrs.front_material = choose(id, face);
  }
}

/// Adds a definition whose geometry `draw(entities)` makes.
template <class Draw>
ModelResult<DefinitionId> define(Model& model, std::string_view name, DefinitionKind kind, Draw draw) {
  // The definition is added empty and then drawn into. If `draw` fails, the definition stays in
  // the model half made, which does no harm here because build_sample_model then gives up its
  // whole model.
  const DefinitionId id = QM_TRY(add_definition(model, name, kind));
  QM_TRY(draw(QM_TRY(definition_mut(model, id))->entities));
  return id;
}

// What an instance gets besides its definition. The defaults leave it without a name, a tag or a
// material of its own.
struct Placement {
  Mat4 transform{};
  std::string name{};
  TagId tag = kUntagged;
  std::optional<MaterialId> material{};
};

ModelResult<InstanceId> place(Entities& entities, DefinitionId definition, const Placement& placement) {
  ComponentInstance instance;
  instance.definition = definition;
  instance.transform = placement.transform;
  instance.name = placement.name;
  instance.tag = placement.tag;
  instance.material = placement.material;
  return insert_instance(entities, std::move(instance));
}

ModelResult<> add_body(Entities& root, const Palette& palette) {
  // The outline of the front wall in the plane y = 0: eaves at 2.5 m and the ridge at 3.7 m, in
  // the middle of the 4 m width.
  const std::array gable{metres(0, 0, 0), metres(4, 0, 0), metres(4, 0, 2.5), metres(2, 0, 3.7), metres(0, 0, 2.5)};
  QM_TRY(extrude(root, QM_TRY(drawn_face(draw_polygon(root, gable), "house front")), metres(0, 3, 0)));
  // The door rectangle lies in the front wall, from x = 1.5 to 2.4 m, and is pushed 0.2 m into the
  // house. That makes the recess in which add_door later sets the door.
  QM_TRY(extrude_rectangle(root, "door", metres(1.5, 0, 0), metres(0.9, 0, 0), metres(0, 0, 2.1), metres(0, 0.2, 0)));
  // The roof rises 1.2 m over 2 m, so its normals have a z of about 0.86 and get slate. Walls have
  // 0 and faces that look down are negative, so they get render.
  paint_fronts(root,
               [&](FaceId, const Face& face) { return face.plane.normal.z > 0.2 ? palette.slate : palette.render; });
  return {};
}

ModelResult<> add_chimney(Model& model, const Palette& palette) {
  const DefinitionId chimney = QM_TRY(define(model, "Chimney", DefinitionKind::Group, [](Entities& entities) {
    return extrude_rectangle(entities, "chimney", {}, metres(0.4, 0, 0), metres(0, 0.4, 0), metres(0, 0, 1.7));
  }));
  // The foot at 2.8 m lies below the roof, which is 3.22 m high at x = 2.8 and 2.98 m at x = 3.2,
  // so no gap shows under the chimney. The top reaches 4.5 m, 0.8 m above the ridge. The faces are
  // unpainted and the brick is given to the instance.
  QM_TRY(place(model.root, chimney, {mat4_translation(metres(2.8, 1.8, 2.8)), "Chimney", palette.roof, palette.brick}));
  return {};
}

/// A level square from `low` to `high` metres along both axes, wound to face up.
std::vector<Vec3> square(double low, double high) {
  return {metres(low, low, 0), metres(high, low, 0), metres(high, high, 0), metres(low, high, 0)};
}

/// A frame around a pane. The pane is left unpainted, so that it takes the material of each instance.
ModelResult<> draw_window(Entities& entities, MaterialId frame_material) {
  // The frame is pulled before there is a pane: beside one, it would be pushed in as a groove, and not become a solid.
  const std::vector<std::vector<Vec3>> hole{square(0.05, 0.75)};
  QM_TRY(extrude(entities, QM_TRY(add_face_outline(entities, square(0, 0.8), hole)), metres(0, 0, 0.06)));
  // The pane fills the hole at z = 0, the level at which the window meets the wall, while the
  // frame stands 6 cm out from it.
  const FaceId pane = QM_TRY(add_face_outline(entities, hole.front()));
  paint_fronts(entities,
               [&](FaceId id, const Face&) { return id == pane ? std::nullopt : std::optional(frame_material); });
  return {};
}

ModelResult<> add_windows(Model& model, const Palette& palette) {
  const DefinitionId window = QM_TRY(define(model, "Window", DefinitionKind::Component, [&](Entities& entities) {
    return draw_window(entities, palette.aluminium);
  }));
  // Both windows share this one definition, so the gluing rule and the opening are set once,
  // before the first is placed.
  QM_TRY(set_behavior(model, window, {.glue_to = GlueTo::Vertical, .cut_opening = true}));
  QM_TRY(set_description(model, window, "A square window that glues to walls and cuts its opening."));

  // The windows are 0.8 m wide and span 0.3 to 1.1 m and 2.8 to 3.6 m, clear of the door recess
  // between 1.5 and 2.4 m.
  for (const double x : {0.3, 2.8}) {
    const Mat4 on_wall = QM_TRY(ok_or(transform_from_normal(metres(x, 0, 1), kFront), ModelError::non_finite()));
    const InstanceId id = QM_TRY(place(model.root, window, {on_wall, "", palette.details, palette.glass}));
    // The search goes by the instance's id, so the window must be placed before its wall can be
    // found. Finding none is an error, and no window is left unglued.
    const FaceId wall = QM_TRY(ok_or(find_glue_face(model, Owner::root(), id), ModelError::degenerate("front wall")));
    QM_TRY(glue_to_face(model, Owner::root(), id, wall));
  }
  return {};
}

ModelResult<> add_path(Model& model, const Palette& palette) {
  const DefinitionId path = QM_TRY(define(model, "Path", DefinitionKind::Group, [](Entities& entities) {
    return lay_rectangle(entities, "path", {}, metres(0.9), metres(1.5));
  }));
  // The path is as wide as the door recess and in line with it, and ends 0.1 m before the wall. It
  // lies 5 mm above the lawn's level, so that the two surfaces do not coincide.
  QM_TRY(place(model.root, path, {mat4_translation(metres(1.5, -1.6, 0.005)), "", palette.landscape, palette.stone}));
  return {};
}

ModelResult<> add_door(Model& model, const Palette& palette) {
  // The handle is defined first because the door's drawing places an instance of it. It sticks out
  // 4.5 cm towards the front.
  const DefinitionId handle = QM_TRY(define(model, "Handle", DefinitionKind::Group, [](Entities& entities) {
    return extrude_rectangle(entities, "handle", {}, metres(0.14, 0, 0), metres(0, 0, 0.024), metres(0, -0.045, 0));
  }));
  const DefinitionId door = QM_TRY(define(model, "Door", DefinitionKind::Group, [&](Entities& slab) -> ModelResult<> {
    QM_TRY(extrude_rectangle(slab, "door slab", {}, metres(0.86, 0, 0), metres(0, 0, 2.08), metres(0, 0.04, 0)));
    paint_fronts(slab, [&](FaceId, const Face&) { return palette.oak; });
    // The handle is placed among the slab's own entities, not in the root, so it moves with the
    // door. It covers x = 0.68 to 0.82 m of the 0.86 m slab.
    QM_TRY(place(slab, handle, {.transform = mat4_translation(metres(0.68, 0, 1)), .material = palette.brass}));
    return {};
  }));
  // The slab is smaller than its recess of 0.9 by 2.1 m: this position leaves 2 cm at each side, 1
  // cm above and below, and 1 cm behind it.
  QM_TRY(place(model.root, door, {mat4_translation(metres(1.52, 0.15, 0.01)), "Front Door", palette.details}));
  return {};
}

ModelResult<> add_lawn(Model& model, const Palette& palette) {
  const DefinitionId lawn = QM_TRY(define(model, "Lawn", DefinitionKind::Group, [](Entities& entities) {
    // The square runs from -8 to 12 m and from -8.5 to 11.5 m, so its centre (2, 1.5) is the
    // middle of the house.
    return lay_rectangle(entities, "lawn", metres(-8, -8.5, 0), metres(20), metres(20));
  }));
  QM_TRY(place(model.root, lawn, {{}, "Lawn", palette.landscape, palette.lawn}));
  return {};
}

}  // namespace

ModelResult<Model> build_sample_model() {
  Model model;
  const Palette palette = QM_TRY(add_palette(model));
  QM_TRY(add_body(model.root, palette));
  QM_TRY(add_chimney(model, palette));
  QM_TRY(add_windows(model, palette));
  QM_TRY(add_path(model, palette));
  QM_TRY(add_door(model, palette));

  // The view is set before there is a lawn, so that it frames the house.
  const Camera towards_house{.eye = metres(-6, -10, 3.8), .target = metres(2, 1.5, 1.25)};
  model.camera = camera_zoom_to_bounds(towards_house, model_bounds(model));
  QM_TRY(add_lawn(model, palette));
  // Minutes count from midnight: 15 * 60 + 30 = 930 is half past three in the afternoon.
  model.rendering.shadows = {.enabled = true, .month = 9, .day = 20, .minutes = 15 * 60 + 30};

  // The check comes last, so that it covers the finished model; a broken rule gives the caller an
  // error and no model.
  QM_TRY(validate_model(model));
  return model;
}

}  // namespace qm
