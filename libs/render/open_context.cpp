#include "render/open_context.h"

#include <algorithm>

#include "model/core/walk.h"
#include "render/draw_options.h"
#include "render/pixel.h"

namespace qm {
namespace {

/// Whether `path` leads into an instance that stands beside the open one and has the same definition.
bool is_similar(const Model& model, std::span<const InstanceId> open, std::span<const InstanceId> path) {
  return path.size() >= open.size() && path_is_within(path, open.first(open.size() - 1)) &&
         resolve_instance_path(model, path.first(open.size())) == resolve_instance_path(model, open);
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
