/*
 * Prints the command registry as indented JSON. The rows are made from a temporary, default-built
 * Session, so anything in them that depends on state describes a session with no file loaded.
 */
#include "cli/subcommand.h"
#include "engine/registry.h"
#include "engine/session.h"
#include "json/json.h"

namespace qm {
namespace {

constexpr const char* kUsage = R"(quillmere-cli commands

Print the engine command registry as a JSON array (id, label, menu, shortcut, aliases, params,
interactive, undoable, enabled).)";

CliOutcome list_commands(const ParsedArgs& args) {
  if (!args.positionals.empty()) return usage_error("commands takes no arguments");
  return print_stdout_line(json::pretty(command_rows_json(Session())));
}

}  // namespace

Subcommand commands_subcommand() { return {.name = "commands", .usage = kUsage, .run = list_commands}; }

}  // namespace qm
