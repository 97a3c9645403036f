/*
 * Reads and writes files for a session without a window and turns file errors into texts. The
 * plain functions take a path as it stands. The three factories return closures that own their
 * copy of the root and put each path through resolve_confined_path first, so that reader, locator
 * and output agree on which file a path means.
 */
#include "mcp/file_access.h"

#include <fmt/format.h>

namespace qm::mcp {

std::string read_error_text(const FileError& error) {
  if (!error.exceeded_limit) return error.message();
  return fmt::format("{}: larger than {} bytes", error.path, *error.exceeded_limit);
}

Result<Bytes, FileError> read_regular_file(const std::string& path, std::uint64_t limit) {
  return map_error(read_regular_file_limited(path, limit), [](FileError error) {
    if (error.not_regular_file) error.reason = "not a file";
    return error;
  });
}

Result<Bytes> read_input_file(const std::string& path, std::uint64_t limit) {
  return map_error(read_regular_file(path, limit), read_error_text);
}

Result<std::string> write_output_file(const std::string& path, ByteView bytes) {
  // The message is built from the reason alone, so that it begins with the path given to this
  // function.
  QM_TRY(map_error(write_file_atomic(path, bytes),
                   [&](const FileError& error) { return fmt::format("{}: {}", path, error.reason); }));
  return path;
}

FileReader confined_reader(RootFolder root, std::uint64_t limit) {
  return
      [root = std::move(root), limit](const std::string& path, std::uint64_t wanted) -> Result<Bytes, FileReadError> {
        const auto resolved = resolve_confined_path(root, path);
        if (!resolved) return fail(FileReadError{resolved.error()});
        // The smaller bound holds: with a limit of 1000 and 200 wanted, a file of 300 bytes fails,
        // and the flag tells the caller that size was the cause.
        return map_error(read_regular_file(*resolved, std::min(limit, wanted)), [](const FileError& error) {
          return FileReadError{read_error_text(error), error.exceeded_limit.has_value()};
        });
      };
}

FileLocator confined_locator(RootFolder root) {
  return [root = std::move(root)](const std::string& path) -> std::optional<std::string> {
    const auto resolved = resolve_confined_path(root, path);
    return resolved ? locate_file_default(*resolved) : std::nullopt;
  };
}

FileOutput confined_output(RootFolder root) {
  return [root = std::move(root)](const std::string& path, ByteView bytes) -> Result<std::string> {
    return write_output_file(QM_TRY(resolve_confined_path(root, path)), bytes);
  };
}

}  // namespace qm::mcp
