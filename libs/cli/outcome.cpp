/*
 * Writes lines directly to the standard descriptors, past any stdio buffer.
 */
#include "cli/outcome.h"

#include <cerrno>

#include <unistd.h>

#include "base/file.h"

namespace qm {
namespace {

Result<void, int> write_line(int descriptor, std::string_view text) {
  return write_all(descriptor, bytes_of(fmt::format("{}\n", text)));
}

}  // namespace

CliOutcome print_stdout_line(std::string_view text) {
  const auto written = write_line(STDOUT_FILENO, text);
  // EPIPE means that the reader closed the pipe, as `head` does; other errors, such as a full
  // disk, fail the command.
  if (written || written.error() == EPIPE) return {};
  return fail(fmt::format("can't write to stdout: {}", os_error_text(written.error())));
}

void print_stderr_line(std::string_view text) { static_cast<void>(write_line(STDERR_FILENO, text)); }

}  // namespace qm
