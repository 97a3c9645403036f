#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "json/fwd.h"
#include "mcp/confinement.h"

namespace qm::mcp {

/// How tools and line scripts reach a model, wherever it lives. It speaks the methods of the window's control port.
class McpBackend {
 public:
  virtual ~McpBackend() = default;

  /// Performs a method such as "engine.execute" or "tool.pointer".
  virtual Result<Json> call(std::string_view method, const Json& params) = 0;

  virtual bool has_window() const = 0;

  /// One line for the agent, and for whoever started the server.
  virtual std::string describe() const = 0;

  virtual const RootFolder& root() const = 0;
};

}  // namespace qm::mcp
