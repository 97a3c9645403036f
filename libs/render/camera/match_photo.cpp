#include "render/camera/match_photo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/words.h"
#include "render/camera/view.h"

namespace qm {
namespace {

using Kind = MatchPhotoError::Kind;

constexpr double kShortestLine = 0.001;   // Photo heights.
constexpr double kSameLine = 1e-9;        // Of the homogeneous intersection.
constexpr double kParallelRatio = 1000;   // Photo sides to the lines' meeting point, past which they are parallel.
constexpr double kTiny = 1e-12;           // Vector lengths.
constexpr double kSamePoint = 1e-9;       // Image-plane distance between vanishing points.
constexpr double kLevel = 1e-9;           // Direction components taken as zero.
constexpr double kOnAxis = 1e-12;         // Squared sine between the reference ray and its axis.
constexpr double kShortestOffset = 1e-9;  // Axis offset per unit of origin distance.
constexpr double kNearestDepth = 0.001;   // Inches before the eye, for a target behind it.
// A matrix close to singular takes about 45 steps: each halves its largest stretch until it nears 1.
constexpr int kRotationSteps = 100;
constexpr double kRotationSettled = 1e-14;

using Solved = Result<PhotoSolve, MatchPhotoError>;

std::unexpected<MatchPhotoError> invalid(std::string_view what) {
  return std::unexpected(MatchPhotoError{.kind = Kind::Invalid, .what = what});
}

std::unexpected<MatchPhotoError> error(Kind kind, PhotoAxis axis = PhotoAxis::Red, PhotoAxis other = PhotoAxis::Red) {
  return std::unexpected(MatchPhotoError{.kind = kind, .axis = axis, .other = other});
}

std::unexpected<MatchPhotoError> field_of_view(double degrees) {
  return std::unexpected(MatchPhotoError{.kind = Kind::FieldOfView, .degrees = degrees});
}

Vec2 to_image_plane(Vec2 point, double aspect) { return {(point.x - 0.5) * aspect, 0.5 - point.y}; }
Vec2 to_photo(Vec2 point, double aspect) { return {point.x / aspect + 0.5, 0.5 - point.y}; }

std::optional<Vec3> unit(const Vec3& v) {
  const double size = length(v);
  if (!std::isfinite(size) || size <= kTiny) return std::nullopt;
  return v / size;
}

/// `v` less its part along the unit vector `along`, made a unit vector. The part is taken away twice: when `v` lies
/// close to `along`, what one pass leaves is still bent towards it by rounding.
std::optional<Vec3> unit_across(const Vec3& v, const Vec3& along) {
  const auto once = unit(v - along * dot(v, along));
  if (!once) return std::nullopt;
  return unit(*once - along * dot(*once, along));
}

/// The camera-space direction of the ray through an image-plane point.
std::optional<Vec3> ray_through(Vec2 point, Vec2 principal, double focal) {
  return unit({point.x - principal.x, point.y - principal.y, -focal});
}

/// The homogeneous line through two points, scaled so that its normal has unit length.
Vec3 homogeneous_line(Vec2 a, Vec2 b) { return cross(Vec3{a.x, a.y, 1}, Vec3{b.x, b.y, 1}) / distance(a, b); }

/// The orthocentre of three points; none when they are collinear.
std::optional<Vec2> orthocentre(Vec2 a, Vec2 b, Vec2 c) {
  const Vec2 e1 = b - a, e2 = c - a;
  const double det = cross(e1, e2);
  const double scale = std::max((std::abs(e1.x) + std::abs(e1.y)) * (std::abs(e2.x) + std::abs(e2.y)), 1e-300);
  if (!std::isfinite(det) || std::abs(det) <= 1e-12 * scale) return std::nullopt;
  // Solved about a: the altitude from c is perpendicular to e1 and the one from b to e2, so h − a has the same part
  // along each. Far from the centre of a wide photo, solving about the image plane's origin instead loses digits
  // that turn the axes off their vanishing points.
  const double along = dot(e1, e2);
  const Vec2 h = a + Vec2{along * (e2.y - e1.y), along * (e1.x - e2.x)} / det;
  if (!is_finite(h)) return std::nullopt;
  return h;
}

/// The rotation nearest to the matrix whose rows are `rows`, by averaging with the inverse transpose until that
/// settles; none for a matrix too close to singular.
std::optional<std::array<Vec3, 3>> nearest_rotation(std::array<Vec3, 3> rows) {
  bool settled = false;
  for (int step = 0; step < kRotationSteps && !settled; ++step) {
    const Vec3 c0 = cross(rows[1], rows[2]), c1 = cross(rows[2], rows[0]), c2 = cross(rows[0], rows[1]);
    const double det = dot(rows[0], c0);
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
    // The rows of the inverse transpose are the cofactor rows over the determinant.
    const std::array<Vec3, 3> next{(rows[0] + c0 / det) * 0.5, (rows[1] + c1 / det) * 0.5, (rows[2] + c2 / det) * 0.5};
    const double change = length(next[0] - rows[0]) + length(next[1] - rows[1]) + length(next[2] - rows[2]);
    rows = next;
    settled = change < kRotationSettled;
  }
  // Rows that have not settled are no rotation: a camera made of them would not see the model where the lines say.
  if (!settled) return std::nullopt;
  std::array<Vec3, 3> result;
  for (int i = 0; i < 3; ++i) {
    const auto row = unit(rows[i]);
    if (!row) return std::nullopt;
    result[i] = *row;
  }
  return result;
}

struct AxisDirections {
  std::array<std::optional<Vec3>, 3> axes{};  ///< Red, green and blue, in camera space, where they have lines.
};

/// The camera-space direction of an axis from its vanishing point.
Result<Vec3, MatchPhotoError> axis_direction(const VanishingPoint& vanishing, PhotoAxis axis, Vec2 principal,
                                             double focal) {
  if (const Vec2* point = std::get_if<Vec2>(&vanishing)) {
    const auto direction = ray_through(*point, principal, focal);
    if (!direction) return invalid("vanishing point");
    return *direction;
  }
  const Vec2 d = std::get<VanishingAtInfinity>(vanishing).direction;
  bool reverse = false;
  switch (axis) {
    case PhotoAxis::Red: reverse = d.x < -kLevel || (std::abs(d.x) <= kLevel && d.y < 0); break;
    case PhotoAxis::Green: reverse = d.x > kLevel || (std::abs(d.x) <= kLevel && d.y < 0); break;
    case PhotoAxis::Blue: reverse = d.y < 0; break;
  }
  return reverse ? Vec3{-d.x, -d.y, 0} : Vec3{d.x, d.y, 0};
}

/// Red, green and blue made into a right-handed orthonormal frame, from what is known of them.
Result<std::array<Vec3, 3>, MatchPhotoError> orientation(const AxisDirections& known, std::optional<double> horizon,
                                                         Vec2 principal, double focal) {
  const auto& [red, green, blue] = known.axes;
  if (red && green) {
    if (length(cross(*red, *green)) < 1e-9) return error(Kind::SameVanishingPoint, PhotoAxis::Red, PhotoAxis::Green);
    const auto sum = unit(*red + *green);
    const auto difference = sum ? unit_across(*red - *green, *sum) : std::nullopt;
    if (!sum || !difference) return error(Kind::SameVanishingPoint, PhotoAxis::Red, PhotoAxis::Green);
    const auto x = unit(*sum + *difference);
    auto y = unit(*sum - *difference);
    if (!x || !y) return error(Kind::SameVanishingPoint, PhotoAxis::Red, PhotoAxis::Green);
    if (!blue) {
      if (cross(*x, *y).y < 0) *y = -*y;
      return std::array{*x, *y, cross(*x, *y)};
    }
    if (dot(cross(*x, *y), *blue) < 0) *y = -*y;
    const auto rotation = nearest_rotation({*x, *y, *blue});
    if (!rotation) return error(Kind::SameVanishingPoint, PhotoAxis::Red, PhotoAxis::Blue);
    return *rotation;
  }

  const PhotoAxis known_axis = red ? PhotoAxis::Red : PhotoAxis::Green;
  const Vec3 k = red ? *red : *green;
  std::optional<Vec3> up = blue;
  if (!up) {
    up = unit({0, focal, (0.5 - horizon.value_or(0.5)) - principal.y});
    if (!up) return invalid("horizon");
  }
  const auto level = unit_across(k, *up);
  if (!level) return error(Kind::SameVanishingPoint, known_axis, PhotoAxis::Blue);
  if (red) return std::array{*level, cross(*up, *level), *up};
  return std::array{cross(*level, *up), *level, *up};
}

/// The model's x and y after the photo's axes have been turned by quarter turns about the vertical.
std::array<Vec3, 2> turned_axes(const std::array<Vec3, 3>& frame, std::uint8_t turns) {
  const Vec3& red = frame[0];
  const Vec3& green = frame[1];
  switch (turns % 4) {
    case 1: return {green, -red};
    case 2: return {-red, -green};
    case 3: return {-green, red};
    default: return {red, green};
  }
}

/// The camera's distance from the model origin, along the ray `origin_ray`.
Result<double, MatchPhotoError> origin_distance(const MatchPhoto& photo, const Vec3& origin_ray,
                                                const std::array<Vec3, 3>& model_axes, Vec2 principal, double focal,
                                                double aspect) {
  if (const auto* given = std::get_if<PhotoDistance>(&photo.scale)) {
    if (!std::isfinite(given->distance) || given->distance <= 0) return invalid("distance");
    return given->distance;
  }
  const auto& reference = std::get<PhotoReference>(photo.scale);
  if (!is_finite(reference.point)) return invalid("reference point");
  if (!std::isfinite(reference.length) || reference.length <= 0) return invalid("reference length");
  const auto reference_ray = ray_through(to_image_plane(reference.point, aspect), principal, focal);
  if (!reference_ray) return invalid("reference point");
  const Vec3& axis = model_axes[static_cast<std::size_t>(reference.axis)];
  const Vec3 n = cross(*reference_ray, axis);
  const double n2 = length_squared(n);
  if (!(n2 >= kOnAxis)) return error(Kind::ScaleReferenceOffAxis, reference.axis);
  // The origin at D · origin_ray and the reference point at D · origin_ray + length · axis both lie on their rays.
  const double offset = dot(cross(origin_ray, *reference_ray), n) / n2;
  if (!std::isfinite(offset) || std::abs(offset) < kShortestOffset) {
    return error(Kind::ScaleReferenceOffAxis, reference.axis);
  }
  return reference.length / std::abs(offset);
}

/// The principal point in the image plane.
Result<Vec2, MatchPhotoError> principal_point(const MatchPhoto& photo,
                                              const std::array<std::optional<VanishingPoint>, 3>& vanishing,
                                              double aspect) {
  return std::visit(
      [&](const auto& choice) -> Result<Vec2, MatchPhotoError> {
        using Choice = std::decay_t<decltype(choice)>;
        if constexpr (std::is_same_v<Choice, PrincipalAtCenter>) {
          return Vec2{0, 0};
        } else if constexpr (std::is_same_v<Choice, PrincipalFixed>) {
          const Vec2 point = to_image_plane(choice.point, aspect);
          if (!is_finite(point)) return invalid("principal point");
          return point;
        } else {
          std::array<Vec2, 3> points;
          for (std::size_t i = 0; i < 3; ++i) {
            const Vec2* point = vanishing[i] ? std::get_if<Vec2>(&*vanishing[i]) : nullptr;
            if (!point) return error(Kind::PrincipalPointUnknown);
            points[i] = *point;
          }
          const auto centre = orthocentre(points[0], points[1], points[2]);
          if (!centre) return error(Kind::PrincipalPointUnknown);
          return *centre;
        }
      },
      photo.principal_point);
}

struct Focal {
  double focal = 0;
  bool from_lines = false;
};

/// The focal length from each pair of finite vanishing points, which belong to perpendicular directions; else from the
/// field of view.
Result<Focal, MatchPhotoError> focal_length(const MatchPhoto& photo,
                                            const std::array<std::optional<VanishingPoint>, 3>& vanishing,
                                            Vec2 principal) {
  constexpr std::array<std::array<std::size_t, 2>, 3> kPairs{{{0, 1}, {0, 2}, {1, 2}}};
  double sum = 0;
  int estimates = 0;
  // About the orthocentre of the three points every pair gives the same estimate, but the rounding of the centre
  // reaches each one scaled by how far its pair's midpoint lies from it: with one point far off, the two pairs that
  // hold it would turn the axes of the other two off their vanishing points. The pair least touched stands for all
  // three.
  const bool centred = std::holds_alternative<PrincipalFromVanishingPoints>(photo.principal_point);
  double steadiest = 0, least_reach = std::numeric_limits<double>::infinity();
  for (const auto& [i, j] : kPairs) {
    const Vec2* first = vanishing[i] ? std::get_if<Vec2>(&*vanishing[i]) : nullptr;
    const Vec2* second = vanishing[j] ? std::get_if<Vec2>(&*vanishing[j]) : nullptr;
    if (!first || !second) continue;
    const auto axis = static_cast<PhotoAxis>(i), other = static_cast<PhotoAxis>(j);
    if (distance(*first, *second) < kSamePoint) return error(Kind::SameVanishingPoint, axis, other);
    const double product = dot(*first - principal, *second - principal);
    if (!(product < -1e-12)) return error(Kind::NotPerpendicular, axis, other);
    sum -= product;
    ++estimates;
    if (const double reach = length((*first - principal) + (*second - principal)); reach < least_reach) {
      least_reach = reach;
      steadiest = -product;
    }
  }
  Focal result;
  if (centred && estimates == 3) {
    result = {std::sqrt(steadiest), true};
  } else if (estimates > 0) {
    result = {std::sqrt(sum / estimates), true};
  } else {
    if (!(photo.fov_deg >= kMinFovDeg && photo.fov_deg <= kMaxFovDeg)) return field_of_view(photo.fov_deg);
    result = {0.5 / std::tan(photo.fov_deg * kPi / 360), false};
  }
  const double fov = to_degrees(2 * std::atan(0.5 / result.focal));
  if (!(fov >= kMinFovDeg && fov <= kMaxFovDeg)) return field_of_view(std::isfinite(fov) ? fov : 0);
  return result;
}

}  // namespace

std::string match_photo_error_text(const MatchPhotoError& error) {
  const std::string_view axis = word_of(error.axis), other = word_of(error.other);
  switch (error.kind) {
    case Kind::NeedTwoAxes: return "place the vanishing lines of two axes (or of one axis and the horizon)";
    case Kind::LineTooShort: return fmt::format("a {} line is too short", axis);
    case Kind::LinesCoincide: return fmt::format("the two {} lines coincide", axis);
    case Kind::NotPerpendicular:
      return fmt::format(
          "the {} and {} vanishing points cannot belong to perpendicular directions (they are on the same side of the "
          "principal point); move the lines",
          axis, other);
    case Kind::SameVanishingPoint: return fmt::format("the {} and {} lines vanish at the same point", axis, other);
    case Kind::FieldOfView:
      return fmt::format("the field of view would be {:.1f}° (allowed: 1°–120°); move the lines", error.degrees);
    case Kind::PrincipalPointUnknown:
      return "the principal point cannot be found from the vanishing points (they are collinear or at infinity)";
    case Kind::ScaleReferenceOffAxis:
      return fmt::format("the scale reference point must lie on the {} axis, away from the origin", axis);
    case Kind::Invalid: return fmt::format("invalid input: {}", error.what);
  }
  return {};
}

double photo_aspect(std::uint32_t width_px, std::uint32_t height_px) {
  return static_cast<double>(std::max(width_px, 1u)) / static_cast<double>(std::max(height_px, 1u));
}

Result<VanishingPoint, MatchPhotoError> vanishing_point(const VanishingLines& lines, double aspect, PhotoAxis axis) {
  std::array<std::array<Vec2, 2>, 2> points;
  for (std::size_t l = 0; l < 2; ++l) {
    for (std::size_t e = 0; e < 2; ++e) {
      points[l][e] = to_image_plane(lines[l][e], aspect);
      if (!is_finite(points[l][e])) return invalid("a line point is not finite");
    }
    const double size = distance(points[l][0], points[l][1]);
    if (!std::isfinite(size)) return invalid("a line point is not finite");
    if (size < kShortestLine) return error(Kind::LineTooShort, axis);
  }
  const Vec3 meet = cross(homogeneous_line(points[0][0], points[0][1]), homogeneous_line(points[1][0], points[1][1]));
  const double weight = std::abs(meet.z), reach = length(meet.xy());
  if (weight < kSameLine && reach < kSameLine) return error(Kind::LinesCoincide, axis);
  // Lines count as parallel when they meet more than a thousand times the photo's longer side away. Counted in photo
  // heights that reach would shrink with the photo's width, and the lines of an axis nearly square to the camera, which
  // meet a few hundred photo widths off, would count as parallel on a wide photo and turn that axis into its plane.
  if (reach >= kParallelRatio * std::max(aspect, 1.0) * weight) {
    const auto direction = vec2_normalize_checked(points[0][1] - points[0][0]);
    if (!direction) return invalid("degenerate line");
    return VanishingAtInfinity{*direction};
  }
  return Vec2{meet.x / meet.z, meet.y / meet.z};
}

Solved solve_match_photo(const MatchPhoto& photo) {
  const double aspect = photo_aspect(photo.width_px, photo.height_px);
  if (!std::isfinite(aspect) || aspect <= 0) return invalid("image size");

  // Vanishing points, red, green and blue in turn.
  const std::array<const std::optional<VanishingLines>*, 3> lines{&photo.red, &photo.green, &photo.blue};
  std::array<std::optional<VanishingPoint>, 3> vanishing;
  int axes_given = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!*lines[i]) continue;
    vanishing[i] = QM_TRY(vanishing_point(**lines[i], aspect, static_cast<PhotoAxis>(i)));
    ++axes_given;
  }
  if (photo.horizon && !std::isfinite(*photo.horizon)) return invalid("horizon");
  const bool one_axis_and_horizon = axes_given == 1 && !photo.blue && photo.horizon;
  if (axes_given < 2 && !one_axis_and_horizon) return error(Kind::NeedTwoAxes);

  const Vec2 principal = QM_TRY(principal_point(photo, vanishing, aspect));
  const Focal focal = QM_TRY(focal_length(photo, vanishing, principal));

  AxisDirections known;
  for (std::size_t i = 0; i < 3; ++i) {
    if (vanishing[i])
      known.axes[i] = QM_TRY(axis_direction(*vanishing[i], static_cast<PhotoAxis>(i), principal, focal.focal));
  }
  if (known.axes[2] && known.axes[2]->y < 0) known.axes[2] = -*known.axes[2];
  const std::array<Vec3, 3> frame = QM_TRY(orientation(known, photo.horizon, principal, focal.focal));
  const auto [x_axis, y_axis] = turned_axes(frame, photo.axes_turns);
  const std::array<Vec3, 3> model_axes{x_axis, y_axis, frame[2]};

  const Vec2 origin = to_image_plane(photo.origin, aspect);
  if (!is_finite(origin)) return invalid("origin");
  const auto origin_ray = ray_through(origin, principal, focal.focal);
  if (!origin_ray) return invalid("origin");
  const double reach = QM_TRY(origin_distance(photo, *origin_ray, model_axes, principal, focal.focal, aspect));

  // From camera space to model space: the components along the model's axes.
  const auto to_model = [&](const Vec3& c) {
    return Vec3{dot(model_axes[0], c), dot(model_axes[1], c), dot(model_axes[2], c)};
  };
  const Vec3 origin_seen = *origin_ray * reach;
  const double fov = to_degrees(2 * std::atan(0.5 / focal.focal));
  Camera camera{.projection = Projection::Perspective, .fov_deg = fov, .ortho_height = 400};
  camera.eye = -to_model(origin_seen);
  camera.up = to_model({0, 1, 0});
  camera.target = camera.eye + to_model({0, 0, -1}) * std::max(-origin_seen.z, kNearestDepth);
  if (!camera_is_valid(camera)) return invalid("the solved camera");

  PhotoSolve solve{.principal = to_photo(principal, aspect),
                   .focal = focal.focal,
                   .camera = camera,
                   .axes = model_axes,
                   .fov_from_lines = focal.from_lines};
  for (std::size_t i = 0; i < 3; ++i) {
    if (const Vec2* point = vanishing[i] ? std::get_if<Vec2>(&*vanishing[i]) : nullptr) {
      solve.vanishing[i] = to_photo(*point, aspect);
    }
  }
  const Vec3& z = model_axes[2];
  if (std::abs(z.y) > kLevel) {
    const auto height_at = [&](double x) {
      return 0.5 - (principal.y + (focal.focal * z.z - z.x * (x - principal.x)) / z.y);
    };
    const double left = height_at(-0.5 * aspect), right = height_at(0.5 * aspect);
    if (std::isfinite(left) && std::isfinite(right)) solve.horizon = std::array{left, right};
  }
  return solve;
}

std::optional<Vec2> project_to_photo(Vec2 principal, double focal, const Camera& camera, const Vec3& point,
                                     double aspect) {
  const CameraFrame frame = camera_basis(camera);
  const Vec3 offset = point - frame.eye;
  const double depth = dot(offset, frame.forward);
  if (std::isnan(depth) || depth <= 1e-9) return std::nullopt;
  const double x = dot(offset, frame.right) / depth, y = dot(offset, frame.up) / depth;
  const Vec2 photo{focal * x / aspect + principal.x, principal.y - focal * y};
  if (!is_finite(photo)) return std::nullopt;
  return photo;
}

}  // namespace qm
