// Painting faces with a matched photo, each corner with the pixel of the photo that lies over it.

#include <fmt/format.h>

#include "engine/cmd/match_photo/match_photo.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/assign.h"
#include "model/core/face_uv.h"
#include "model/core/materials.h"
#include "model/core/texture_images.h"
#include "model/edit/texture_placement.h"
#include "model/topology/lookups.h"
#include "render/camera/view.h"

namespace qm {
namespace {

// Magnitude below which `to_world` treats a homogeneous weight as zero and skips the division.
constexpr double kProjectiveWeight = 1e-300;
constexpr std::size_t kMaxPhotoNumber = 9999;

/// What is projected: the photo and where its camera stood.
struct PhotoSource {
  MatchPhoto photo;
  PhotoSolution solution;
  const MatchPhotoEdit* edit = nullptr;  ///< For a photo that no scene holds yet.
};

// An open edit wins unless the arguments name a `scene`; then, or with no edit,
// `resolve_photo_scene` picks the scene. The photo and solution are copied into the result, so
// later writes to the model cannot change them, while `edit` still points into the session and
// must not outlive the session's edit.
EngineResult<PhotoSource> photo_source(const Session& session, const Args& args) {
  if (session.match_photo_edit && !args.has("scene")) {
    const MatchPhotoEdit& edit = *session.match_photo_edit;
    if (!edit.solve) return failed("Match Photo: the photo is not matched yet");
    return PhotoSource{edit.photo, {edit.solve->camera, edit.solve->focal, edit.solve->principal}, &edit};
  }
  const std::size_t index = QM_TRY(resolve_photo_scene(args.command(), session, args.values()));
  const MatchPhoto& photo = *session.model.scenes.list[index].match_photo;
  if (!photo.solution) return failed("Match Photo: the photo is not matched yet");
  return PhotoSource{photo, *photo.solution};
}

// Takes the file name without folder or last extension: "site/house.old.jpg" gives "house.old".
// With no separator `find_last_of` returns npos, and adding 1 wraps it to 0, so the whole key is
// kept. A key such as ".jpg" leaves nothing and falls back to "texture".
std::string image_stem(std::string_view key) {
  const std::string_view name = key.substr(key.find_last_of("/\\") + 1);
  const std::size_t dot = name.find_last_of('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  return stem.empty() ? "texture" : std::string(stem);
}

/// The photo's material: one named for the photo that already shows this image, else a new one under a free name, so
/// that a second photo with the same stem does not repaint the faces of the first.
EngineResult<MaterialId> photo_material(Model& model, const std::string& key, const Texture& texture) {
  const std::string base = fmt::format("Photo {}", image_stem(key));
  for (std::size_t n = 1; n <= kMaxPhotoNumber; ++n) {
    // The first try has no number: "Photo house", then "Photo house 2", "Photo house 3" and so on.
    const std::string name = n == 1 ? base : fmt::format("{} {}", base, n);
    const auto found = find_material(model.materials, name);
    if (!found) {
      const MaterialId added = QM_TRY(add_material(model.materials, name, {255, 255, 255, 255}));
      QM_TRY(set_material_texture(model.materials, added, texture));
      return added;
    }
    const auto& existing = model.materials.materials.at(*found).texture;
    if (existing && existing->image == key) {
      // Sets the texture again although the image is the same, so that the material takes the
      // sizes of the current photo.
      QM_TRY(set_material_texture(model.materials, *found, texture));
      return *found;
    }
  }
  return failed("Match Photo: too many photo materials named {}", base);
}

// Divides by the fourth homogeneous coordinate when the transform yields one other than 1; with a
// weight of 2 the moved point is halved. A transform whose last row is 0, 0, 0, 1 takes the
// undivided path.
Vec3 to_world(const Mat4& transform, const Vec3& p) {
  const double w = transform.m[12] * p.x + transform.m[13] * p.y + transform.m[14] * p.z + transform.m[15];
  const Vec3 moved = mat4_transform_point(transform, p);
  return w != 1 && std::abs(w) > kProjectiveWeight ? moved / w : moved;
}

}  // namespace

CommandResult match_photo_project_textures(Session& session, const Args& args) {
  const PhotoSource source = QM_TRY(photo_source(session, args));
  std::vector<FaceId> faces;
  // Selected entities that are not faces are passed over; only a selection without faces is
  // refused.
  for (const EntityId& id : QM_TRY(args.ids(session))) {
    if (const FaceId* face = std::get_if<FaceId>(&id)) faces.push_back(*face);
  }
  if (faces.empty()) return args.invalid("select the faces to project the photo onto");

  const Owner owner = edit_context(session);
  const Mat4 transform = edit_context_transform(session);
  Model& model = model_mut(session);

  std::string key = source.photo.image;
  // The image has to be in the model before `photo_material` runs, since materials are matched by
  // its key. Only an open edit carries bytes that can be added here; a scene's photo must already
  // have its image stored.
  if (key.empty() || !texture_image_by_name(model, key)) {
    if (!source.edit || !source.edit->image) return args.invalid("the photo's image is missing");
    key = QM_TRY(add_texture_image(model, source.edit->name, **source.edit->image));
  }
  const double aspect = photo_aspect(source.photo.width_px, source.photo.height_px);
  const Texture texture{.image = key,
                        .width = aspect,
                        .height = 1,
                        .pixel_width = source.photo.width_px,
                        .pixel_height = source.photo.height_px};
  const MaterialId material = QM_TRY(photo_material(model, key, texture));

  const PhotoSolution& solved = source.solution;
  std::size_t painted = 0;
  for (const FaceId face : faces) {
    // Looked up afresh for each face, because the pass before may have written to the same
    // entities. The normal is copied out for the same reason.
    const Entities& entities = *QM_TRY(entities_of(model, owner));
    const Face* record = entities.faces.get(face);
    if (!record) continue;
    const Vec3 normal = record->plane.normal;
    std::vector<Vec3> points;
    std::vector<Vec2> coords;
    for (const Vec3& p : face_points(entities, *record).outer) {
      // The camera works in world space, so the corner is transformed for the projection only. The
      // untransformed corner is what goes into `points`, as the map is fitted against the face's
      // own plane normal.
      const auto seen = project_to_photo(solved.principal, solved.focal, solved.camera, to_world(transform, p), aspect);
      if (!seen) continue;
      points.push_back(p);
      // The texture is `aspect` wide and 1 high, and v runs upwards while the photo's y runs down.
      // With an aspect of 1.5, a corner seen at (0.5, 0.25) gets (0.75, 0.75).
      coords.push_back({seen->x * aspect, 1 - seen->y});
    }
    // Three corners are the fewest that fix a planar mapping. A face with fewer visible ones, or
    // without a fitting map, is left as it was and does not stop the others.
    if (points.size() < 3) continue;
    const auto map = uv_map_from_coords(points, coords, normal);
    if (!map || !uv_map_fits_plane(*map, normal)) continue;
    QM_TRY(set_entity_material(model, owner, face, FaceSide::Front, material));
    QM_TRY(set_face_uv(*QM_TRY(entities_of_mut(model, owner)), face, FaceSide::Front, map));
    ++painted;
  }
  if (painted == 0) return failed("Match Photo: none of the faces is in front of the photo's camera");
  return Json{{"material", material}, {"faces", painted}};
}

}  // namespace qm
