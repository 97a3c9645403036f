#pragma once

#include "engine/error.h"
#include "json/fwd.h"

// What a caller that drives a session from outside learns of it, the same through every front end.
namespace qm {

struct Session;

/// {"path": the open file or null, "name": the document's name, "dirty": whether it has unsaved changes}.
Json document_file_json(const Session& session);

/// The model's camera, or the default one while the model's cannot be seen through.
Json camera_json(const Session& session);

/// The answer of `model_info`, with the session around the model: the active tool, the selection, the undo history,
/// the open file and the camera; with `entities`, also the answer of `entities`. Fails as those commands do.
EngineResult<Json> inspect_session(Session& session, bool entities);

}  // namespace qm
