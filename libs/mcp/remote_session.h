#pragma once

#include <memory>
#include <string>

#include "mcp/backend.h"

namespace qm::mcp {

/// The backend that drives a running window through its control port at "HOST:PORT". After a lost connection it
/// connects again, and repeats a request only if that cannot apply it twice. A relative path that it sends starts in
/// this program's working folder, as it would without a window.
Result<std::unique_ptr<McpBackend>> remote_connect(const std::string& address, RootFolder root);

}  // namespace qm::mcp
