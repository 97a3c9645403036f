#include "mcp/file_access.h"

#include <cerrno>

#include <fmt/format.h>
#include <sys/stat.h>

namespace qm::mcp {

std::string read_error_text(const FileError& error) {
  if (!error.exceeded_limit) return error.message();
  return fmt::format("{}: larger than {} bytes", error.path, *error.exceeded_limit);
}

Result<Bytes> read_input_file(const std::string& path, std::uint64_t limit) {
  // Asked before opening, which on a named pipe would wait for a writer.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return fail(fmt::format("{}: {}", path, os_error_text(errno)));
  if (!S_ISREG(status.st_mode)) return fail(fmt::format("{}: not a file", path));
  return map_error(read_file_limited(path, limit), read_error_text);
}

Result<void> write_output_file(const std::string& path, ByteView bytes) {
  return map_error(write_file_atomic(path, bytes),
                   [&](const FileError& error) { return fmt::format("{}: {}", path, error.reason); });
}

FileReader confined_reader(RootFolder root, std::uint64_t limit) {
  return [root = std::move(root), limit](const std::string& path) -> Result<Bytes> {
    return read_input_file(QM_TRY(resolve_confined_path(root, path)), limit);
  };
}

FileOutput confined_output(RootFolder root) {
  return [root = std::move(root)](const std::string& path, ByteView bytes) -> Result<void> {
    return write_output_file(QM_TRY(resolve_confined_path(root, path)), bytes);
  };
}

}  // namespace qm::mcp
