// Solves photos whose marks the input chooses. A solution must be a usable camera that sees the origin where the photo
// has it and, where the vanishing points alone fixed the camera, each axis at its vanishing point. Both are checked as
// directions from the eye: on a photo a pixel high or wide, or with a principal point far off it, a tiny turn of the
// camera moves a point far across the photo, and only the turn tells rounding from a fault.

#include "render/camera/match_photo.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fmt/core.h>

#include "render/camera/view.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;

  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  /// A photo coordinate: mostly on the photo, now and then far off it or not a number at all.
  double coordinate() {
    const std::uint8_t kind = byte();
    std::uint16_t bits = static_cast<std::uint16_t>(byte() | byte() << 8);
    if (kind == 255) return NAN;
    if (kind >= 250) return (bits / 65535.0 - 0.5) * 400;
    return bits / 65535.0 * 1.4 - 0.2;
  }
  qm::Vec2 point() { return {coordinate(), coordinate()}; }
  std::optional<qm::VanishingLines> lines() {
    if (byte() % 3 == 0) return std::nullopt;
    return qm::VanishingLines{{{point(), point()}, {point(), point()}}};
  }
};

void require(bool holds, std::string_view what) {
  if (holds) return;
  fmt::print(stderr, "{}\n", what);
  std::abort();
}

/// The sine of the angle between two lines through the eye, whichever way each points.
double sine_between(const qm::Vec3& a, const qm::Vec3& b) {
  return qm::length(qm::cross(a, b)) / std::max(qm::length(a) * qm::length(b), 1e-300);
}

/// The direction from the eye through a photo point, in camera space (x right, y up, looking down -z).
qm::Vec3 ray_through(const qm::PhotoSolve& solve, qm::Vec2 photo_point, double aspect) {
  return {(photo_point.x - solve.principal.x) * aspect, solve.principal.y - photo_point.y, -solve.focal};
}

/// A world direction in the same camera space, as the solved camera sees it.
qm::Vec3 seen_from_camera(const qm::CameraFrame& frame, const qm::Vec3& direction) {
  return {qm::dot(direction, frame.right), qm::dot(direction, frame.up), -qm::dot(direction, frame.forward)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input{data, size};
  qm::MatchPhoto photo;
  photo.width_px = 1 + input.byte() * 40;
  photo.height_px = 1 + input.byte() * 40;
  photo.red = input.lines();
  photo.green = input.lines();
  photo.blue = input.lines();
  photo.origin = input.point();
  if (input.byte() % 2) photo.horizon = input.coordinate();
  switch (input.byte() % 3) {
    case 0: photo.principal_point = qm::PrincipalAtCenter{}; break;
    case 1: photo.principal_point = qm::PrincipalFixed{input.point()}; break;
    default: photo.principal_point = qm::PrincipalFromVanishingPoints{}; break;
  }
  photo.fov_deg = input.byte();
  photo.axes_turns = input.byte();
  if (input.byte() % 2) {
    photo.scale = qm::PhotoDistance{1 + input.byte() * 10.0};
  } else {
    photo.scale =
        qm::PhotoReference{static_cast<qm::PhotoAxis>(input.byte() % 3), input.point(), 1 + input.byte() * 5.0};
  }

  const auto solve = qm::solve_match_photo(photo);
  if (!solve) {
    require(!qm::match_photo_error_text(solve.error()).empty(), "an error without a text");
    return 0;
  }
  require(qm::camera_is_valid(solve->camera), "the solved camera is not valid");
  const double aspect = qm::photo_aspect(photo.width_px, photo.height_px);
  const qm::CameraFrame frame = qm::camera_basis(solve->camera);
  // The camera is written as an eye and a target at the origin's depth, which fix its turn to about the rounding of
  // the eye's coordinates over that depth.
  const double grazing = qm::length(frame.eye) / std::max(qm::dot(-frame.eye, frame.forward), 1e-300);
  const double turn_tolerance = 1e-9 + 1e-13 * grazing;
  // In front of the eye, though not always as deep as the overlay draws: a scale that puts the eye a millionth of
  // an inch from the origin, seen at a grazing angle, leaves it nearer than that.
  require(qm::dot(-frame.eye, frame.forward) > 0 &&
              sine_between(seen_from_camera(frame, -frame.eye), ray_through(*solve, photo.origin, aspect)) <=
                  turn_tolerance,
          "the origin is not where the photo has it");

  const std::array lines{&photo.red, &photo.green, &photo.blue};
  int given = 0, finite = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    given += lines[i]->has_value();
    finite += solve->vanishing[i].has_value();
  }
  const bool exact = solve->fov_from_lines &&
                     ((given == 2 && finite == 2) ||
                      (finite == 3 && std::holds_alternative<qm::PrincipalFromVanishingPoints>(photo.principal_point)));
  if (!exact) return 0;
  // The photo's red, green and blue in camera space, then in the world.
  const auto& axes = solve->axes;
  const std::array<qm::Vec3, 3> photo_axes = [&] {
    switch (photo.axes_turns % 4) {
      case 1: return std::array{-axes[1], axes[0], axes[2]};
      case 2: return std::array{-axes[0], -axes[1], axes[2]};
      case 3: return std::array{axes[1], -axes[0], axes[2]};
      default: return std::array{axes[0], axes[1], axes[2]};
    }
  }();
  for (std::size_t i = 0; i < 3; ++i) {
    if (!solve->vanishing[i]) continue;
    const qm::Vec3 world{qm::dot(axes[0], photo_axes[i]), qm::dot(axes[1], photo_axes[i]),
                         qm::dot(axes[2], photo_axes[i])};
    require(sine_between(seen_from_camera(frame, world), ray_through(*solve, *solve->vanishing[i], aspect)) <=
                turn_tolerance,
            "an axis does not vanish at its vanishing point");
  }
  return 0;
}
