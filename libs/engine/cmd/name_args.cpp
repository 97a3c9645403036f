/*
 * Reads `name` raw or cleaned: req_name passes what name_as_given returns through
 * strip_control_chars and refuses a name of which nothing is left.
 */
#include "engine/cmd/name_args.h"

#include "model/core/names.h"

namespace qm {

EngineResult<std::string> name_as_given(const Args& args) {
  if (!args.has("name")) return args.invalid("`name` is required");
  return args.text_or("name", "");
}

EngineResult<std::string> req_name(const Args& args) {
  if (auto name = strip_control_chars(QM_TRY(name_as_given(args)))) return *std::move(name);
  return args.invalid("`name` must not be empty, got {}", value_preview(*args.find("name")));
}

}  // namespace qm
