#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "engine/args.h"
#include "engine/error.h"
#include "json/fwd.h"
#include "model/core/material.h"
#include "model/view/camera.h"
#include "model/view/match_photo.h"
#include "render/camera/match_photo.h"

// Matching the view to a photo. While a photo is matched the session holds its edit, outside the model: it is never
// saved nor undone, and a new document drops it. Done stores it with a scene.
namespace qm {

struct Session;
struct Scene;

/// A photo that is being matched.
struct MatchPhotoEdit {
  std::optional<std::size_t> scene{};  ///< The scene whose photo is edited again; none for a new photo.
  MatchPhoto photo{};
  Result<PhotoSolve, std::string> solve = std::unexpected("not solved yet");
  std::string name;  ///< The file name of a new photo, the image's name for a scene's.
  Camera camera_before{};
  std::optional<ImageBytes> image{};  ///< The photo file; none when a scene's image is missing.
  std::string texture_key{};          ///< Tells the photo's bytes from all others; empty without them.
};

/// What the Match Photo panel and the viewport show: the edit, or else the photo of the scene that is in view.
struct MatchPhotoPanelState {
  MatchPhoto photo{};
  std::string image_name{};
  std::string texture_key{};  ///< Changes whenever the bytes do.
  std::optional<ImageBytes> image{};
  bool from_draft = false;
  /// Of the edit: the last solve, or why it failed.
  std::optional<PhotoSolve> solve{};
  std::optional<std::string> error{};
};

/// Whether two cameras show the same view: the same direction, projection, field of view, eye and upright. The targets
/// are not compared.
bool same_view(const Camera& a, const Camera& b);

/// None when nothing is matched or shown.
std::optional<MatchPhotoPanelState> match_photo_panel_state(const Session& session);

/// The state of a scene's stored photo, without its image.
MatchPhotoPanelState saved_match_photo_state(const MatchPhoto& photo);

/// The size and a digest of the bytes, as a text.
std::string photo_texture_key(const ImageBytes& bytes);

/// The edit as the commands answer it.
Json edit_state_to_json(const MatchPhotoEdit& edit);

/// The forms of the record and its parts, which are those of the native file.
Json match_photo_to_json(const MatchPhoto& photo);
Json photo_display_to_json(const PhotoDisplay& display);
Json photo_solve_to_json(const PhotoSolve& solve);

/// A scene's entry in the `match_photo` listing; none when it has no photo.
std::optional<Json> match_photo_entry_json(std::size_t index, const Scene& scene);

/// The refusal "`{name}` must be two lines [[[u,v],[u,v]], [[u,v],[u,v]]], got {value}".
CommandFailure two_lines_error(std::string_view command, std::string_view name, const Json& value);

/// The refusal of an `axes_turns` that is not 0 to 3.
CommandFailure axes_turns_error(std::string_view command, const Json& value);

/// The refusal of a grid spacing that is no positive length.
CommandFailure grid_spacing_error(std::string_view command, const Json& value);

/// `scale.distance` or `scale.length` in inches: a number of inches or a length text, above 0 and at most 1e9.
EngineResult<double> read_scale_length(const Json& scale, std::string_view key, std::string_view command,
                                       LengthUnit unit);

/// Paints faces with the photo as its camera saw them.
CommandResult match_photo_project_textures(Session& session, const Args& args);

/// The index of the scene whose photo the arguments name, or of the selected or first one with a photo.
EngineResult<std::size_t> resolve_photo_scene(std::string_view command, const Session& session, const Json& arguments);

}  // namespace qm
