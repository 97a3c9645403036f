/*
 * Renders one model file to one PNG. The argument count, the extension and the image options are
 * all checked before the model is opened, since loading and rendering are the slow part.
 */
#include "cli/option_values.h"
#include "mcp/file_access.h"
#include "mcp/model_files.h"

namespace qm {
namespace {

constexpr const char* kUsage = R"(quillmere-cli export FILE OUT.png [IMAGE OPTIONS]

Render FILE with its saved camera (CPU renderer).)";

CliOutcome export_picture(const ParsedArgs& args) {
  if (args.positionals.size() != 2) return usage_error("export needs FILE and OUT.png");
  const std::string& out = args.positionals[1];
  if (!names_png(out)) return usage_error("export writes PNG images; use convert for model formats ({})", out);
  const mcp::ImageOptions image = QM_TRY(read_image_options(args));

  const mcp::OpenedModel opened = QM_TRY(mcp::open_model_file(args.positionals[0]));
  // The inner QM_TRY finishes the picture before write_output_file is called, so a failed render
  // leaves an existing OUT untouched.
  QM_TRY(mcp::write_output_file(out, QM_TRY(mcp::render_view_png(opened.model, image))));
  return print_stdout_line(fmt::format("wrote {} ({}×{})", out, image.width, image.height));
}

}  // namespace

Subcommand export_subcommand() {
  return with_image_options({.name = "export", .usage = kUsage + kImageOptionsUsage, .run = export_picture});
}

}  // namespace qm
