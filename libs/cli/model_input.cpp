/*
 * Fills a headless session from parsed arguments. The sample flag is tested first, so it wins if a
 * FILE is given as well; callers that want to refuse the pair must do so beforehand.
 */
#include "cli/model_input.h"

#include "cli/subcommand.h"
#include "engine/sample_model.h"
#include "mcp/headless_session.h"
#include "mcp/model_files.h"

namespace qm {

CliOutcome load_model(mcp::HeadlessSession& headless, const ParsedArgs& args, std::optional<LengthUnit> unit) {
  if (args.has_flag("--sample")) {
    replace_document(headless.session(), QM_TRY(build_sample_model()));
  } else if (!args.positionals.empty()) {
    const std::string& path = args.positionals.front();
    headless.open(QM_TRY(mcp::open_model_file(path, unit)).model, path);
  }
  return {};
}

}  // namespace qm
