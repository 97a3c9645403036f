#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "geom/vec.h"
#include "model/view/camera.h"
#include "model/view/match_photo.h"

// The camera of a photo, from lines drawn along the model's axes in it.
//
// Photo points run from (0, 0) at the top left to (1, 1) at the bottom right. The solver works in the image plane:
// the photo height is the unit, the centre the origin and y points up, so (x, y) on the photo is
// ((x − 0.5) · aspect, 0.5 − y). In camera space x is right, y up and the camera looks down −z.
namespace qm {

/// Why the marks on a photo give no camera. The solver reports the earliest problem, so that the user knows what to
/// move.
struct MatchPhotoError {
  enum class Kind {
    NeedTwoAxes,
    LineTooShort,
    LinesCoincide,
    NotPerpendicular,
    SameVanishingPoint,
    FieldOfView,
    PrincipalPointUnknown,
    ScaleReferenceOffAxis,
    Invalid,
  };
  Kind kind = Kind::Invalid;
  PhotoAxis axis = PhotoAxis::Red;   ///< The axis named first, where the text names one.
  PhotoAxis other = PhotoAxis::Red;  ///< The axis named second.
  double degrees = 0;                ///< Of `FieldOfView`.
  std::string_view what{};           ///< Of `Invalid`.
  bool operator==(const MatchPhotoError&) const = default;
};

/// The text shown to the user.
std::string match_photo_error_text(const MatchPhotoError& error);

/// What a photo's marks give: the camera, and the construction that the window draws over the photo.
struct PhotoSolve {
  std::array<std::optional<Vec2>, 3> vanishing{};  ///< Red, green and blue, on the photo, where finite.
  std::optional<std::array<double, 2>> horizon{};  ///< Its photo y at the left edge and at the right edge.
  Vec2 principal{};                                ///< On the photo.
  double focal = 0;                                ///< In photo heights.
  Camera camera{};
  std::array<Vec3, 3> axes{};   ///< The model's x, y and z in camera space.
  bool fov_from_lines = false;  ///< The vanishing points gave the focal length; else `fov_deg` did.
  bool operator==(const PhotoSolve&) const = default;
};

/// A vanishing point: finite, in the image plane, or a unit direction at infinity.
struct VanishingAtInfinity {
  Vec2 direction{};
  bool operator==(const VanishingAtInfinity&) const = default;
};
using VanishingPoint = std::variant<Vec2, VanishingAtInfinity>;

/// Where two lines on the photo along `axis` meet: at infinity when that is more than a thousand times the photo's
/// longer side away.
Result<VanishingPoint, MatchPhotoError> vanishing_point(const VanishingLines& lines, double aspect, PhotoAxis axis);

Result<PhotoSolve, MatchPhotoError> solve_match_photo(const MatchPhoto& photo);

/// Where a world point shows on a photo taken by `camera` with this principal point (on the photo) and focal length
/// (in photo heights); none at or behind the eye.
std::optional<Vec2> project_to_photo(Vec2 principal, double focal, const Camera& camera, const Vec3& point,
                                     double aspect);

/// Width over height, each at least 1.
double photo_aspect(std::uint32_t width_px, std::uint32_t height_px);

}  // namespace qm
