/*
 * Reads the optional `edge` and `text` arguments, telling a missing one, which gives an empty
 * optional, from a malformed one, which is refused.
 */
#include "engine/cmd/construct/annotation_args.h"

#include "base/text.h"

namespace qm {

EngineResult<std::optional<EdgeId>> arg_edge(const Args& args) {
  const Json* value = args.find("edge");
  if (!value) return std::nullopt;
  const std::optional<EdgeId> edge = parse_id_value<EdgeId>(*value);
  if (!edge) return args.invalid(R"(`edge`: {} is not an edge id like "e3")", value_preview(*value));
  return edge;
}

// An empty text stays distinct from a missing one; `edit_text` depends on that.
EngineResult<std::optional<std::string>> arg_annotation_text(const Args& args) {
  constexpr std::size_t kMaxChars = 4096;
  std::optional<std::string> text = QM_TRY(args.optional_text("text"));
  if (text && char_count(*text) > kMaxChars) return args.invalid("`text` is too long");
  return text;
}

}  // namespace qm
