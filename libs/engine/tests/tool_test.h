#pragma once

#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/tests/fixtures/test_session.h"
#include "engine/tests/near.h"
#include "engine/tool_input.h"
#include "engine/tools/drawing_cursor.h"
#include "json/json.h"
#include "model/core/walk.h"
#include "model/topology/proximity.h"

namespace qm {

/// Runs a test twice: at the top level, and inside an open group that is moved, turned and scaled unevenly. Geometry
/// is given in the world, so a tool must do the very same in both. The view is from above, at 10 pixels an inch.
class ToolTest : public testing::TestWithParam<bool> {
 protected:
  ToolTest() {
    s.look_down();
    if (!GetParam()) return;
    const Mat4 placed = mat4_from_axes({-100, 50, 3}, kUnitY * 2, kUnitX * -4, kUnitZ * 0.5);
    s.run("edit_group", {{"id", s.box_group({0, 0, 0}, {1, 1, 1}, placed)}});
    s.run("select_all");
    s.run("delete");
    s.undo.clear();
  }

  /// Turns the still empty group obliquely and scales it evenly, for what has to stay round or square in it.
  void scale_evenly() {
    if (!GetParam()) return;
    model_mut(s).root.instances.at_mut(s.edit_path.front()).transform =
        mat4_translation({-100, 50, 3}) * mat4_rotation(kUnitZ, 0.5).value() * mat4_scale({2, 2, 2});
  }

  /// A flat terrain of 400 by 300 in squares of 50, with its corner at the world's (0, 0); inside the turned group it
  /// is opened, as the garden commands take an open group for the terrain. Nothing is selected and nothing to undo.
  void flat_terrain() {
    const Json group = terrain_grid(400, 300, 50);
    if (GetParam()) s.run("edit_group", {{"id", group}});
    s.run("select", {{"ids", Json::array()}});
    s.undo.clear();
  }

  /// Makes a flat grid terrain with its corner at the world's (0, 0), its sizes given in the world, in the open
  /// context once it is turned and scaled evenly; gives the terrain's group.
  Json terrain_grid(double width, double depth, double spacing) {
    scale_evenly();
    const Vec3 origin = local(Vec3{0, 0, 0});
    const Vec3 along = local(Vec3{1, 0, 0}) - origin;
    return s.run("sandbox_from_scratch", {{"origin", origin},
                                          {"size", {width * length(along), depth * length(along)}},
                                          {"spacing", spacing * length(along)},
                                          {"direction", along}})["group"];
  }

  Vec3 local(const Vec3& point) const { return world_to_context(s, point); }
  Aabb local(const Aabb& box) const { return aabb_transform(box, world_to_context_transform(s)); }

  EdgeId edge(const Vec3& a, const Vec3& b) { return s.edge(local(a), local(b)); }
  FaceId face(const std::vector<Vec3>& corners) { return s.face(points_to_context(s, corners)); }

  /// Gives its top.
  FaceId box(const Aabb& box) { return s.box(local(box).min, local(box).max).top; }
  InstanceId box_group(const Aabb& box) { return s.box_group(local(box).min, local(box).max); }

  bool has_corner(const Vec3& point) const { return find_vertex_at(s.entities(), local(point)).has_value(); }
  Aabb extent() const { return model_bounds(s.model); }

  std::string last_step() const { return s.undo.empty() ? "" : s.undo.back()->label; }

  /// Presses where that must be refused, and gives the error's text.
  std::string press_error(const Vec3& target) {
    const auto view = tool_pointer_event(s, s.event_at(target, PointerKind::Down));
    return view ? "" : view.error().message();
  }

  TestSession s;
};

#define QM_TOOL_SUITE(Suite)                         \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::Bool(), \
                           [](const auto& run) { return run.param ? "InATurnedScaledGroup" : "AtTheTop"; })

}  // namespace qm
