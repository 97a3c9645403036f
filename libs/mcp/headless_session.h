#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/session.h"
#include "geom/aabb.h"
#include "mcp/backend.h"
#include "render/camera/view.h"

namespace qm::mcp {

/// A session of its own in this process. The pointer moves in a viewport of 1280 by 800 pixels that nobody sees.
class HeadlessSession final : public McpBackend {
 public:
  explicit HeadlessSession(RootFolder root = {});

  Result<Json> call(std::string_view method, const Json& params) override;
  bool has_window() const override { return false; }
  std::string describe() const override;
  const RootFolder& root() const override { return root_; }

  Session& session() { return session_; }

  /// Makes `model`, which was read from `path`, the document. Only a native file is saved back to.
  void open(Model model, const std::string& path);

  /// That viewport. The model is measured again only after it has changed.
  ViewParams view();

 private:
  RootFolder root_;
  Session session_;
  Aabb bounds_;
  std::optional<std::uint64_t> bounds_revision_;
};

}  // namespace qm::mcp
