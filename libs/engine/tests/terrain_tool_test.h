#pragma once

#include <cmath>

#include "engine/edit_context.h"
#include "engine/tests/tool_test.h"
#include "model/core/model.h"

namespace qm {

/// The tests of the tools that shape a terrain, with a terrain to shape.
class TerrainToolTest : public ToolTest {
 protected:
  /// A grid of 100 by 60 in squares of 10, in the open context with its corner at the world's (0, 0).
  void grid() {
    s.run("edit_group", {{"id", terrain_grid(100, 60, 10)}});
    s.undo.clear();
  }

  /// The terrain's height at a world point, through its vertices there.
  double height_at(Vec2 at) const {
    for (const auto& [id, vertex] : s.entities().vertices) {
      const Vec3 world = context_to_world(s, vertex.position);
      if (distance(Vec2{world.x, world.y}, at) < 1e-6) return world.z;
    }
    return NAN;
  }
};

}  // namespace qm
