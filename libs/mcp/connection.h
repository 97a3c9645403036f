#pragma once

#include <string>
#include <string_view>

#include "base/file.h"
#include "base/line_reader.h"
#include "base/result.h"

namespace qm::mcp {

/// A TCP connection to a window's control port, over which lines go to and fro.
class Connection {
 public:
  /// `address` is "HOST:PORT", with an IPv6 host in brackets.
  static Result<Connection> open(const std::string& address);

  Result<void> send_line(std::string_view line);

  /// Gives up after 90 seconds of silence.
  Result<std::string> receive_line();

  /// True once the window has hung up.
  bool closed() const { return lines_.ended(); }

 private:
  explicit Connection(FileDescriptor socket);

  FileDescriptor socket_;
  LineReader lines_;
};

}  // namespace qm::mcp
