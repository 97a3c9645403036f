#pragma once

#include <span>

#include "color/color.h"
#include "model/core/instance_path.h"

namespace qm {

struct Model;

/// The group or component that is open for editing, and what becomes of all that lies outside it.
struct OpenContext {
  InstancePath path{};
  bool hide_rest = false;     ///< The rest of the model is hidden, not faded.
  bool hide_similar = false;  ///< The other instances of the open component are hidden, not shown.
  bool operator==(const OpenContext&) const = default;
};

/// How the open group or component lets the geometry at one place be seen.
enum class ContextLook { Shown, Faded, Hidden };

/// Whether `path` leads to the container at `outer`, or into one that is nested in it.
bool path_is_within(std::span<const InstanceId> path, std::span<const InstanceId> outer);

/// How the geometry at the end of `path` is shown.
ContextLook context_look(const Model& model, const OpenContext& context, std::span<const InstanceId> path);

/// `colour` as it looks outside the open group.
Rgba8 faded_colour(Rgba8 colour);

}  // namespace qm
