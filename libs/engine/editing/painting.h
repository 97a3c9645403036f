#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/words.h"
#include "engine/error.h"
#include "model/core/entity_records.h"
#include "model/core/ids.h"

// Painting from the open context. No material takes the paint off. Each returns how much it painted.
namespace qm {

struct Session;

/// Which sides take the paint along with a picked one. All but `Single` take only those that look like it.
enum class PaintMode : std::uint8_t {
  Single,
  Fill,              ///< Those that adjoin it, and so on.
  Replace,           ///< Sides and instances in the whole model; unpainted sides only in the open context.
  ReplaceConnected,  ///< Those of all faces that hang together with it.
};

/// The first word of a mode is its name; callers may use the others too.
template <>
struct Words<PaintMode> {
  using enum PaintMode;
  static constexpr Word<PaintMode> table[]{{Single, "single"},
                                           {Fill, "fill"},
                                           {Fill, "adjacent"},
                                           {Replace, "replace"},
                                           {Replace, "replace_all"},
                                           {ReplaceConnected, "replace_connected"},
                                           {ReplaceConnected, "replace_object"}};
};

std::optional<MaterialId> side_material(const Face& face, FaceSide side);

/// What is in the paint bucket: the default material, none, also when undo has taken the chosen one away.
std::optional<MaterialId> current_paint(const Session& session);

/// Paints edges and instances, and that side of faces. Passes over vertices.
EngineResult<std::size_t> paint_entities(Session& session, std::span<const EntityId> ids, FaceSide side,
                                         std::optional<MaterialId> material);

EngineResult<std::size_t> paint_faces(Session& session, FaceId face, FaceSide side, std::optional<MaterialId> material,
                                      PaintMode mode);

}  // namespace qm
