#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/error.h"
#include "engine/session.h"
#include "geom/mat.h"
#include "geom/segment.h"

// Text as block letters. In its own frame it reads along x, its letters rise along y and its depth is along z.
namespace qm {

inline constexpr std::size_t kMaxText3dChars = 500;

bool is_text3d_height(double inches);
bool is_text3d_depth(double inches);

/// The frame of a text on a plane. It reads along `direction` if that is of use, and is otherwise level. A text on a
/// ceiling faces up.
std::optional<Mat4> plane_axes_aligned(const Vec3& origin, const Vec3& normal, std::optional<Vec3> direction = {});

/// The outlines of the letters in the text's frame, at z = 0.
std::vector<Segment> text3d_outlines(const Text3dOptions& options);

struct BuiltText {
  InstanceId instance;
  std::size_t faces;
};

/// Adds the letters to the open context as a group, and selects that. `frame` is in the world.
EngineResult<BuiltText> build_text3d(Session& session, const Text3dOptions& options, const Mat4& frame);

}  // namespace qm
