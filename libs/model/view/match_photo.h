#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/words.h"
#include "geom/vec.h"
#include "model/view/camera.h"
#include "model/view/units.h"

namespace qm {

// A point on a photo runs from (0, 0) at the top left to (1, 1) at the bottom right.

/// Two lines on the photo, each through two points, that run along one axis of the model.
using VanishingLines = std::array<std::array<Vec2, 2>, 2>;

enum class PhotoAxis : std::uint8_t { Red, Green, Blue };

template <>
struct Words<PhotoAxis> {
  using enum PhotoAxis;
  static constexpr Word<PhotoAxis> table[]{{Red, "red"}, {Green, "green"}, {Blue, "blue"}};
};

enum class PhotoGrid : std::uint8_t { None, Ground, Walls, All };

template <>
struct Words<PhotoGrid> {
  using enum PhotoGrid;
  static constexpr Word<PhotoGrid> table[]{{None, "none"}, {Ground, "ground"}, {Walls, "walls"}, {All, "all"}};
};

/// The axis that a word names: "x" or "red", "y" or "green", "z" or "blue", in any case and with blanks around it.
std::optional<PhotoAxis> parse_axis_word(std::string_view text);

/// The grid that a word names: "none", "ground", "walls" or "all", in any case and with blanks around it.
std::optional<PhotoGrid> parse_photo_grid_word(std::string_view text);

struct PrincipalAtCenter {
  bool operator==(const PrincipalAtCenter&) const = default;
};

struct PrincipalFixed {
  Vec2 point{};
  bool operator==(const PrincipalFixed&) const = default;
};

struct PrincipalFromVanishingPoints {
  bool operator==(const PrincipalFromVanishingPoints&) const = default;
};

/// Where the camera's axis meets the photo.
using PrincipalPoint = std::variant<PrincipalAtCenter, PrincipalFixed, PrincipalFromVanishingPoints>;

/// The camera stands this many inches from the origin.
struct PhotoDistance {
  double distance = 500;
  bool operator==(const PhotoDistance&) const = default;
};

/// `point` lies on `axis`, `length` inches from the origin.
struct PhotoReference {
  PhotoAxis axis = PhotoAxis::Red;
  Vec2 point{};
  double length = 0;
  bool operator==(const PhotoReference&) const = default;
};

using PhotoScale = std::variant<PhotoDistance, PhotoReference>;

struct PhotoDisplay {
  float opacity = 1;
  PhotoGrid grid = PhotoGrid::Ground;
  double grid_spacing = kInchesPerMeter;
  bool show_model = true;
  bool show_photo = true;
  bool operator==(const PhotoDisplay&) const = default;
};

struct PhotoSolution {
  Camera camera{};
  double focal = 0;
  Vec2 principal{};
  bool operator==(const PhotoSolution&) const = default;
};

/// A photo and the marks on it from which a scene's camera is solved.
struct MatchPhoto {
  std::string image{};  ///< Its name among the model's texture images; may be empty.
  std::uint32_t width_px = 1;
  std::uint32_t height_px = 1;
  std::optional<VanishingLines> red{};
  std::optional<VanishingLines> green{};
  std::optional<VanishingLines> blue{};
  Vec2 origin{0.5, 0.75};
  std::optional<double> horizon{};  ///< The height of a level horizon, for when only one axis has lines.
  PrincipalPoint principal_point{};
  double fov_deg = 35;          ///< For when the lines do not fix it.
  std::uint8_t axes_turns = 0;  ///< Quarter turns of the solved axes.
  PhotoScale scale{};
  PhotoDisplay display{};
  std::optional<PhotoSolution> solution{};
  bool operator==(const MatchPhoto&) const = default;
};

}  // namespace qm
