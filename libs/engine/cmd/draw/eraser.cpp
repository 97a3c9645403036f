// The eraser: erasing, hiding or softening what it passes over.

#include "base/text.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/erasing.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"

namespace qm {
namespace {

// Erases, hides or softens a set of entities according to a mode word, with erasing as the
// default. The ids and the mode are checked before erase_by_ids touches the model, and the answer
// carries the count it returns.
CommandResult eraser(Session& session, const Args& args) {
  const std::vector<EntityId> ids = QM_TRY(args.ids(session));
  if (ids.empty()) return args.invalid("pass `ids` (edges, groups, components)");
  const std::string word = QM_TRY(args.text_or("mode", "erase"));
  const std::optional<EraseMode> mode = parse_word<EraseMode>(word);
  if (!mode) return args.invalid("unknown mode `{}`", first_chars(word, 20));
  const std::size_t count = QM_TRY(erase_by_ids(session, ids, *mode));
  // Reached after the erasing has succeeded. The empty set becomes the new selection, so erased
  // entities do not stay selected.
  commit_change(session, {});
  return Json{{"count", count}};
}

}  // namespace

CommandList eraser_commands() {
  return {{.id = "eraser",
           .label = "Eraser",
           .shortcut = "E",
           .menu = {"Tools", "Eraser"},
           .doc = R"({"ids"?: [...], "mode"?: "erase"|"hide"|"soften"|"unsoften"} — Shift hides, Ctrl softens in )"
                  "the interactive tool",
           .run = eraser,
           .changes_model = true}};
}

}  // namespace qm
