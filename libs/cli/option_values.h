#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/subcommand.h"
#include "mcp/pictures.h"
#include "model/view/units.h"

// The options that several subcommands share.
namespace qm {

/// A whole number from 1 to `most`.
std::optional<std::uint64_t> parse_count_up_to(std::string_view text, std::uint64_t most);

/// The same as the value of an option.
CliResult<std::uint64_t> count_option(const ParsedArgs& args, const std::string& option, std::uint64_t most,
                                      std::uint64_t fallback);

/// `--unit`.
CliResult<std::optional<LengthUnit>> unit_option(const ParsedArgs& args);

/// `subcommand`, taking the image options too.
Subcommand with_image_options(Subcommand subcommand);

CliResult<mcp::ImageOptions> read_image_options(const ParsedArgs& args);

/// The end of a usage text that mentions IMAGE OPTIONS.
inline const std::string kImageOptionsUsage = R"(

image options:
  --width W --height H     image size in pixels (default 1280×800, at most 4096)
  --view NAME              top, bottom, front, back, left, right, iso (keeps target and distance)
  --style STYLE            textured (default: shaded with textures), shaded, wireframe,
                           hidden_line, xray, back_edges
  --zoom-extents           fit the whole model in the image)";

/// Whether `path` ends in ".png", in any case.
bool names_png(std::string_view path);

}  // namespace qm
