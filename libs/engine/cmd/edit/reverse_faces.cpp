// Turning faces over.

#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/edit/faces.h"

namespace qm {
namespace {

CommandResult reverse_faces(Session& session, const Args& args) {
  // Edges and instances among the targets are ignored. If there are no faces at all, the loop does
  // nothing and 0 is reported.
  const std::vector<FaceId> faces = ids_of_kind<FaceId>(QM_TRY(require_targets(session, args)));
  Entities& entities = open_entities_mut(session);
  // The first face that fails ends the command with its error, so the count below is reached only
  // when each face has been reversed.
  for (const FaceId face : faces) QM_TRY(reverse_face(entities, face));
  return Json{{"reversed", faces.size()}};
}

}  // namespace

CommandList reverse_face_commands() {
  return {{.id = "reverse_faces",
           .label = "Reverse Faces",
           .doc = R"({"ids"?: ["f1", …]})",
           .run = reverse_faces,
           .changes_model = true}};
}

}  // namespace qm
