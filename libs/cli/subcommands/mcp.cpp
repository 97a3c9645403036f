/*
 * Chooses a model backend from the options, then serves MCP over stdin and stdout until the loop
 * ends. `require_address` looks at the raw arguments and `serve` at the parsed ones.
 * `make_backend` turns `--root` and `--connect` into an in-process session or a connection to a
 * running app, and the stdio loop drives either through the same interface.
 */
#include <algorithm>
#include <cerrno>
#include <memory>

#include <unistd.h>

#include "base/file.h"
#include "cli/subcommand.h"
#include "mcp/headless_session.h"
#include "mcp/remote_session.h"
#include "mcp/server.h"

namespace qm {
namespace {

constexpr const char* kUsage = R"(quillmere-cli mcp [--connect HOST:PORT] [--root DIR]

Serve the Model Context Protocol on stdio (newline-delimited JSON-RPC 2.0). Without --connect the
model lives in a headless in-process session; with --connect the tools drive a running app
(`quillmere --control PORT`) and fail if it cannot be reached (no headless fallback). --root DIR
confines every file path the agent can read or write to DIR (no `..`, no absolute paths outside,
no symlinks leading out). See docs/mcp.md.)";

CliOutcome require_address(Arguments arguments) {
  auto next = std::ranges::find(arguments, "--connect");
  if (next == arguments.end()) return {};
  // A following option is no address: `--connect --root DIR` is refused here instead of `--root`
  // being taken for HOST:PORT.
  if (++next != arguments.end() && !next->empty() && !next->starts_with('-')) return {};
  return usage_error("mcp: --connect needs HOST:PORT");
}

Result<std::unique_ptr<mcp::McpBackend>> make_backend(const ParsedArgs& args) {
  mcp::RootFolder root = args.value("--root");
  // The root is made canonical before the backend is chosen, so both kinds get the same folder,
  // and a bad one fails before any connection is tried.
  if (root) root = QM_TRY(mcp::canonical_root_folder(*root));

  const auto address = args.value("--connect");
  if (!address) return std::make_unique<mcp::HeadlessSession>(root);
  return map_error(mcp::remote_connect(*address, root), [&](const std::string& error) {
    return fmt::format("cannot connect to {}: {} (is `quillmere --control PORT` running?)", *address, error);
  });
}

CliOutcome serve(const ParsedArgs& args) {
  if (!args.positionals.empty()) return usage_error("mcp takes no positional arguments");
  const auto backend = QM_TRY(make_backend(args));
  // Stdout carries the protocol, so this notice has to go to stderr.
  print_stderr_line("quillmere-cli mcp: " + backend->describe());

  const auto served = mcp::mcp_stdio_loop(*backend, STDIN_FILENO, STDOUT_FILENO);
  // EPIPE means that the client has closed its end of the pipe, which counts as a normal end of
  // the session.
  if (served || served.error() == EPIPE) return {};
  return fail("mcp: " + os_error_text(served.error()));
}

}  // namespace

Subcommand mcp_subcommand() {
  return {.name = "mcp",
          .usage = kUsage,
          .value_options = {"--connect", "--root"},
          .run = serve,
          .screen = require_address};
}

}  // namespace qm
