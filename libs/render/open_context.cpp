#include "render/open_context.h"

#include <algorithm>
#include <optional>

#include "model/core/model.h"
#include "model/core/walk.h"
#include "render/draw_options.h"
#include "render/pixel.h"

namespace qm {
namespace {

/// Whether `path` leads into an instance that stands beside the open one and places the same component. A copy of an
/// open group may still share its definition, but only until the first change made inside, which the copy never
/// takes: it is shown as the rest of the model is.
bool is_similar(const Model& model, std::span<const InstanceId> open, std::span<const InstanceId> path) {
  if (path.size() < open.size() || !path_is_within(path, open.first(open.size() - 1))) return false;
  const std::optional<Owner> owner = resolve_instance_path(model, open);
  if (!owner || !owner->definition) return false;
  const ComponentDefinition* definition = find_definition(model, *owner->definition);
  return definition && !definition->is_group && resolve_instance_path(model, path.first(open.size())) == owner;
}

}  // namespace

bool path_is_within(std::span<const InstanceId> path, std::span<const InstanceId> outer) {
  return path.size() >= outer.size() && std::ranges::equal(path.first(outer.size()), outer);
}

ContextLook context_look(const Model& model, const OpenContext& context, std::span<const InstanceId> path) {
  if (path_is_within(path, context.path)) return ContextLook::Shown;
  if (is_similar(model, context.path, path)) return context.hide_similar ? ContextLook::Hidden : ContextLook::Shown;
  return context.hide_rest ? ContextLook::Hidden : ContextLook::Faded;
}

Rgba8 faded_colour(Rgba8 colour) { return tinted(colour, kFadeColour, kFadeMix); }

}  // namespace qm
