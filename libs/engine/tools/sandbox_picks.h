#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/editing/terrain_frame.h"
#include "engine/error.h"
#include "engine/input_events.h"
#include "engine/preview.h"
#include "geom/vec.h"
#include "infer/inference_result.h"

// What the sandbox tools share: the terrain under the pointer, one typed length, the height read off a pick ray and a
// point raised by it, and how lengths and points go from the world into the open context and the terrain's frame.

namespace qm {

struct Session;

inline constexpr Rgba8 kPreviewBlue{40, 90, 220, 255};
inline constexpr Rgba8 kPreviewRed{230, 60, 40, 255};
inline constexpr Rgba8 kPreviewBlack{0, 0, 0, 255};

/// The terrain under the pointer as the tools see it.
struct TerrainPick {
  TerrainFrame frame;
  IndexSource face;  ///< The face hit, with the path of its container.
  Vec3 point;        ///< Where the ray met it, in the world.
};

/// The nearest face along the ray, when it is a face of a terrain: the open context or a group directly in it.
std::optional<TerrainPick> pick_terrain_along(const Session& session, const Ray& ray);
std::optional<TerrainPick> pick_terrain(const Session& session, const PointerEvent& event);

/// One length typed into the measurements box, in inches.
EngineResult<double> parse_typed_length(const Session& session, std::string_view text);

/// The height above `anchor`, on the vertical line through it, of the point nearest the ray; `previous` when the ray
/// runs vertically.
double height_from_ray(const Vec3& anchor, const Ray& ray, double previous);

/// A point being raised or lowered above where the terrain was clicked, as the pointer moves up or down.
struct RisingPoint {
  Vec3 anchor;  ///< In the world.
  double height = 0;
  /// Whether the pointer was dragged, so that letting go places the point.
  bool dragged = false;

  /// Where a move or a drag of the pointer puts it.
  void follow(const PointerEvent& event) {
    height = height_at(event.ray);
    if (event.kind == PointerKind::Drag) dragged = true;
  }
  /// The height at which a click along the ray places it.
  double height_at(const Ray& ray) const { return height_from_ray(anchor, ray, height); }
  Vec3 top() const { return anchor + Vec3{0, 0, height}; }
};

/// A world length in the open context.
double context_length(const Session& session, double length);

/// A world height change in the open context.
double context_height(const Session& session, double height);

/// A point of the open context in the terrain's frame, and a height change there.
Vec3 local_point(const TerrainFrame& frame, const Vec3& context_point);
double local_height(const TerrainFrame& frame, double context_height);

/// From the terrain's frame to the world.
Mat4 terrain_to_world(const Session& session, const TerrainFrame& frame);

/// The hint of a state, with the tool's message after it.
std::string status_with(std::string_view hint, const std::optional<std::string>& message);

}  // namespace qm
