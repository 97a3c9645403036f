/*
 * Builds the table of commands once, on first use, and answers from it: which command a name
 * stands for, whether it can run in a session, and how it is listed as JSON. Families and tool
 * factories come from two .def lists, which macros expand first into declarations and then into
 * table entries. The name index holds pointers into the table, so both are kept in function-local
 * statics.
 */
#include "engine/registry.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "base/text.h"
#include "engine/cmd/relief_mode.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {

#define QM_FAMILY(rank, family) CommandList family();
#include "engine/cmd/families.def"
#undef QM_FAMILY

#define QM_TOOL(command, factory) NewTool factory(Session&);
#include "engine/tools/factories.def"
#undef QM_TOOL

namespace {

CommandList build_registry() {
  // The multimap sorts the families by rank, and families of equal rank keep the order of the .def
  // list. This fixes the order of the registry.
  const std::multimap<int, CommandList (*)()> families{
#define QM_FAMILY(rank, family) {rank, family},
#include "engine/cmd/families.def"
#undef QM_FAMILY
  };
  const std::map<std::string_view, NewTool (*)(Session&)> factories{
#define QM_TOOL(command, factory) {command, factory},
#include "engine/tools/factories.def"
#undef QM_TOOL
  };

  CommandList commands;
  for (const auto& [rank, family] : families) std::ranges::move(family(), std::back_inserter(commands));
  for (CommandSpec& command : commands) {
    // Tools are joined to commands by id. A command without an entry here keeps the tool its
    // family gave it.
    if (const auto found = factories.find(command.id); found != factories.end()) command.tool = found->second;
  }
  return commands;
}

/// Every name that stands for a command, in lower case. An id wins over an alias, and an alias over a shortcut.
std::map<std::string, const CommandSpec*> build_names() {
  // emplace leaves an existing entry alone, so the first command to claim a name keeps it. The
  // order of the three loops is what ranks ids before aliases and aliases before shortcuts. Ids
  // are entered as they stand and looked up in lower case, so they must be written in lower case.
  std::map<std::string, const CommandSpec*> names;
  for (const CommandSpec& command : registry()) names.emplace(command.id, &command);
  for (const CommandSpec& command : registry()) {
    for (const std::string_view alias : command.aliases) names.emplace(ascii_lower(alias), &command);
  }
  for (const CommandSpec& command : registry()) {
    // Shortcuts with a '+', such as "Ctrl+S", are key combinations and do not serve as names.
    if (command.shortcut && !command.shortcut->contains('+')) names.emplace(ascii_lower(*command.shortcut), &command);
  }
  return names;
}

const CommandSpec* command_named(const std::string& normal_name) {
  static const auto names = build_names();
  const auto found = names.find(normal_name);
  return found == names.end() ? nullptr : found->second;
}

}  // namespace

Refusal always_available(const Session&) { return std::nullopt; }

// Only entities count here; selected annotations or a selected section plane do not lift the
// refusal.
Refusal nothing_selected_check(const Session& session) {
  return session.selection.empty() ? Refusal("nothing selected") : std::nullopt;
}

std::span<const CommandSpec> registry() {
  static const CommandList commands = build_registry();
  return commands;
}

const CommandSpec* find_command(std::string_view id) {
  const std::string name = ascii_lower(trim(id));
  const CommandSpec* command = command_named(name);
  // The index also answers to aliases and shortcuts, so the id is compared again to let only a
  // true id through.
  return command && command->id == name ? command : nullptr;
}

std::string resolve_command(std::string_view name) {
  const std::string normal = ascii_lower(trim(name));
  const CommandSpec* command = command_named(normal);
  return command ? std::string(command->id) : normal;
}

CommandStatus command_status(const CommandSpec& spec, const Session& session) {
  // The command's own check comes first, and its reason is the one reported when both checks would
  // refuse.
  Refusal reason = spec.enabled(session);
  if (!reason) reason = needs_relief_error(session, spec.id);
  return {&spec, std::move(reason)};
}

EngineResult<> require_available(const CommandSpec& spec, const Session& session) {
  const Refusal reason = command_status(spec, session).reason;
  if (reason) return fail(CommandError(CommandError::Kind::Unavailable, *reason, spec.id));
  return {};
}

Json command_row_json(const CommandStatus& status) {
  const CommandSpec& spec = *status.spec;
  Json row{
      {"id", spec.id},
      {"label", spec.label},
      {"menu", spec.menu},
      {"shortcut", or_null(spec.shortcut)},
      {"aliases", spec.aliases},
      {"params", spec.doc},
      {"interactive", spec.tool != nullptr},
      {"undoable", spec.changes_model},
      {"writes_files", spec.writes_files},
      {"enabled", status.enabled()},
  };
  if (status.reason) row["disabled_reason"] = *status.reason;
  return row;
}

Json command_rows_json(const Session& session) {
  Json rows = Json::array();
  for (const CommandSpec& spec : registry()) rows.push_back(command_row_json(command_status(spec, session)));
  // A session may have no host. Host commands follow the built-in rows and are listed as enabled
  // without a check.
  if (session.host) {
    for (const HostCommand& command : session.host->commands()) {
      rows.push_back({{"enabled", true},
                      {"extension", true},
                      {"id", command.id},
                      {"label", command.label},
                      {"menu", command.menu},
                      {"owner", command.owner},
                      {"toolbar", command.toolbar},
                      {"tooltip", command.tooltip},
                      {"undoable", true}});
    }
  }
  return rows;
}

}  // namespace qm
