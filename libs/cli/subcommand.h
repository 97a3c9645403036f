#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/outcome.h"

namespace qm {

using Arguments = std::span<const std::string>;

struct ParsedArgs {
  std::string_view subcommand;
  std::vector<std::string> positionals{};
  std::map<std::string, std::string> values{};
  std::set<std::string> flags{};
  bool help = false;

  std::optional<std::string> value(const std::string& option) const;
  bool has_flag(const std::string& flag) const { return flags.contains(flag); }
};

struct Subcommand {
  std::string_view name;
  std::string usage;  ///< What `--help` prints.
  std::vector<std::string_view> value_options{};
  std::vector<std::string_view> flags{};
  CliOutcome (*run)(const ParsedArgs&) = nullptr;
  /// Looks at the arguments before they are parsed, to refuse some in words of its own.
  CliOutcome (*screen)(Arguments) = nullptr;
};

/// Options and positionals may come in any order. A value is the argument after its option; there is no "name=value".
CliResult<ParsedArgs> parse_options(const Subcommand& subcommand, Arguments arguments);

// Each has its file in subcommands/.
Subcommand animation_subcommand();
Subcommand commands_subcommand();
Subcommand convert_subcommand();
Subcommand export_subcommand();
Subcommand extension_subcommand();
Subcommand info_subcommand();
Subcommand mcp_subcommand();
Subcommand render_subcommand();
Subcommand run_subcommand();
Subcommand sample_subcommand();

}  // namespace qm
