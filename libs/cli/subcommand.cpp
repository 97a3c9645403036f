/*
 * Sorts raw arguments into option values, flags and positionals by the lists a Subcommand
 * declares. How many positionals are right is left to each run function.
 */
#include "cli/subcommand.h"

#include <algorithm>

namespace qm {

std::optional<std::string> ParsedArgs::value(const std::string& option) const {
  const auto found = values.find(option);
  return found == values.end() ? std::nullopt : std::optional(found->second);
}

CliResult<ParsedArgs> parse_options(const Subcommand& subcommand, Arguments arguments) {
  const std::string_view name = subcommand.name;
  ParsedArgs parsed{name};
  for (auto next = arguments.begin(); next != arguments.end();) {
    const std::string& argument = *next++;
    if (argument == "-h" || argument == "--help") {
      parsed.help = true;
    } else if (std::ranges::count(subcommand.value_options, argument) > 0) {
      // A value may start with a single dash, so "-5" and "-" pass here, but "--loop" after an
      // option counts as a missing value.
      if (next == arguments.end() || next->starts_with("--"))
        return usage_error("{}: {} needs a value", name, argument);
      // emplace doesn't overwrite, so a repeated option is noticed; a repeated flag is harmless in
      // a set.
      if (!parsed.values.emplace(argument, *next++).second) return usage_error("{}: {} given twice", name, argument);
    } else if (std::ranges::count(subcommand.flags, argument) > 0) {
      parsed.flags.insert(argument);
    } else if (argument.starts_with('-') && argument != "-") {
      // A lone "-" falls through to the positionals.
      return usage_error("{}: unknown option {}", name, argument);
    } else {
      parsed.positionals.push_back(argument);
    }
  }
  return parsed;
}

}  // namespace qm
