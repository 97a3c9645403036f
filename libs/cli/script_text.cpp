/*
 * Reads a script whole, from a file or stdin, under one size limit, and refuses bytes that aren't
 * UTF-8.
 */
#include "cli/script_text.h"

#include <fmt/format.h>
#include <unistd.h>

#include "base/file.h"
#include "base/text.h"
#include "mcp/file_access.h"

namespace qm {
namespace {

// 64 × 2^20 = 67,108,864 bytes.
constexpr std::uint64_t kMaxScriptBytes = std::uint64_t{64} << 20;

Result<Bytes> read_standard_input() {
  return map_error(read_descriptor_limited(STDIN_FILENO, "stdin", kMaxScriptBytes), mcp::read_error_text);
}

}  // namespace

Result<std::string> read_script_text(const std::string& script) {
  // A file that is really called "-" has to be given as "./-".
  const bool piped = script == "-";
  const Bytes bytes = QM_TRY(piped ? read_standard_input() : mcp::read_input_file(script, kMaxScriptBytes));
  if (is_valid_utf8(text_of(bytes))) return std::string(text_of(bytes));
  return fail(fmt::format("{}: the script is not UTF-8 text", piped ? "stdin" : script));
}

}  // namespace qm
