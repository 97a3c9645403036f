#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/tests/fixtures/test_session.h"
#include "geom/aabb.h"
#include "model/core/walk.h"
#include "model/topology/proximity.h"

namespace qm {

/// A call that must be refused, and how its error ends. The arguments are JSON text.
struct RefusedCall {
  std::string_view command;
  std::string_view arguments;
  std::string reason;
};

inline void expect_refusals(TestSession& s, std::initializer_list<RefusedCall> calls) {
  for (const auto& [command, arguments, reason] : calls) {
    EXPECT_THAT(s.error(command, json::parse(arguments).value()), testing::EndsWith(reason)) << command << arguments;
  }
}

/// Whether the open context has a vertex there.
inline bool has_vertex(const TestSession& s, const Vec3& point) {
  return find_vertex_at(s.entities(), point).has_value();
}

/// Whether the whole model fills exactly this box of the world.
inline testing::AssertionResult spans(const TestSession& s, const Vec3& min, const Vec3& max) {
  const Aabb box = model_bounds(s.model);
  if (distance(box.min, min) < 1e-9 && distance(box.max, max) < 1e-9) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "it spans " << json::compact(box.min) << " to " << json::compact(box.max);
}

inline void lock_instance(TestSession& s, InstanceId instance) {
  open_entities_mut(s).instances.at_mut(instance).locked = true;
}

}  // namespace qm
