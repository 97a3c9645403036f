/*
 * Gathers a session's state into one JSON object for callers outside. The model's part comes from
 * running commands, so it matches what those commands answer; the rest is read straight from the
 * session.
 */
#include "engine/inspection.h"

#include "engine/execute.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "engine/tool_input.h"
#include "io/records/values.h"

namespace qm {
namespace {

Json undo_labels(const Session& session) {
  Json labels = Json::array();
  // Oldest first, so the last label is that of the step which undo would take back.
  for (const auto& step : session.undo) labels.push_back(step->label);
  return labels;
}

}  // namespace

Json document_file_json(const Session& session) {
  return {{"path", or_null(session.document_path)}, {"name", session.document_name}, {"dirty", session.modified}};
}

Json camera_json(const Session& session) {
  const Camera& camera = session.model.camera;
  return camera_to_json(camera_is_valid(camera) ? camera : Camera{});
}

EngineResult<Json> inspect_session(Session& session, bool entities) {
  Json summary = QM_TRY(execute_command(session, "model_info", Json::object()));
  if (entities) summary["entities"] = QM_TRY(execute_command(session, "entities", Json::object()));
  summary["tool"] = active_tool_id(session);
  // The selection's keys go into the summary itself, not under a key of their own.
  summary.update(selection_json(session));
  summary["revision"] = session.revision;
  summary["undo"] = undo_labels(session);
  // Looks at the list alone; `undo_step` also refuses while a step is running.
  summary["can_undo"] = !session.undo.empty();
  summary["can_redo"] = !session.redo.empty();
  summary["path"] = or_null(session.document_path);
  summary["file"] = document_file_json(session);
  summary["camera"] = camera_json(session);
  return summary;
}

}  // namespace qm
