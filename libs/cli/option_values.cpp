/*
 * Reads and checks the options that several subcommands share. Each reader takes the ParsedArgs
 * that parse_options produced and separates an absent option, which yields a default or an empty
 * value, from a bad one, which is a usage error naming the subcommand. with_image_options declares
 * the options that read_image_options later reads, so the two must be kept in step.
 */
#include "cli/option_values.h"

#include "base/number_text.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/lengths.h"

namespace qm {
namespace {

/// `choices` is how the refusal of another word lists those that `parse` knows.
template <class Value>
CliResult<std::optional<Value>> word_option(const ParsedArgs& args, std::string_view name,
                                            std::optional<Value> (*parse)(std::string_view), std::string_view choices) {
  // `name` comes without dashes: "unit" looks up "--unit" and appears bare in the message.
  const auto word = args.value(fmt::format("--{}", name));
  // Success with an empty optional means "not given", which leaves the choice of default to the
  // caller.
  if (!word) return std::nullopt;
  if (const auto value = parse(*word)) return value;
  return usage_error("{}: unknown {} `{}` ({})", args.subcommand, name, *word, choices);
}

}  // namespace

std::optional<std::uint64_t> parse_count_up_to(std::string_view text, std::uint64_t most) {
  const auto count = parse_u64(text);
  // With `most` 10, "1" and "10" are accepted, while "0", "11" and text that parse_u64 refuses all
  // give nullopt.
  return count && *count >= 1 && *count <= most ? count : std::nullopt;
}

CliResult<std::uint64_t> count_option(const ParsedArgs& args, const std::string& option, std::uint64_t most,
                                      std::uint64_t fallback) {
  const auto text = args.value(option);
  // The fallback is returned as it is, without a check against `most`.
  if (!text) return fallback;
  if (const auto count = parse_count_up_to(*text, most)) return *count;
  return usage_error("{}: {} must be a whole number 1…{}, got `{}`", args.subcommand, option, most, *text);
}

CliResult<std::optional<LengthUnit>> unit_option(const ParsedArgs& args) {
  return word_option(args, "unit", parse_unit, "mm, cm, m, in, ft");
}

Subcommand with_image_options(Subcommand subcommand) {
  subcommand.value_options.insert(subcommand.value_options.end(), {"--width", "--height", "--view", "--style"});
  subcommand.flags.push_back("--zoom-extents");
  return subcommand;
}

CliResult<mcp::ImageOptions> read_image_options(const ParsedArgs& args) {
  constexpr std::string_view kStyles = "textured, shaded, wireframe, hidden_line, xray, back_edges, realistic";
  mcp::ImageOptions options{.zoom_extents = args.has_flag("--zoom-extents")};
  // The options start out with their defaults, so value_or and the fallbacks below keep whatever
  // the user didn't set. An absent view stays empty.
  options.style = QM_TRY(word_option(args, "style", mcp::parse_style_word, kStyles)).value_or(options.style);
  options.view = QM_TRY(word_option(args, "view", mcp::parse_view_word, "top, bottom, front, back, left, right, iso"));
  options.width = QM_TRY(count_option(args, "--width", mcp::kMaxPictureSide, options.width));
  options.height = QM_TRY(count_option(args, "--height", mcp::kMaxPictureSide, options.height));
  return options;
}

bool names_png(std::string_view path) { return ends_with_ignoring_ascii_case(path, ".png"); }

}  // namespace qm
