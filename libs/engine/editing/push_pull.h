#pragma once

#include <optional>

#include "engine/error.h"
#include "model/core/ids.h"

namespace qm {

struct Session;

enum class PushPullMode {
  Plain,    ///< The face gets sides, or those that it has grow and shrink.
  NewFace,  ///< The same, and a face stays where it started.
  Stretch,  ///< The face moves and the faces around it stretch after it.
};

struct PushedFace {
  std::optional<FaceId> face;          ///< At the new position; none after a push right through.
  std::optional<FaceId> start_face{};  ///< The one that `NewFace` leaves behind.
};

/// Moves a face of the open context by `distance` towards its front, and keeps that as `Session::last_pushpull`.
EngineResult<PushedFace> push_pull_op(Session& session, FaceId face, double distance,
                                      PushPullMode mode = PushPullMode::Plain);

}  // namespace qm
