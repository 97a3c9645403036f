#pragma once

#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "render/light/environment.h"

namespace qm::ui {

/// Keeps the light of the sky for the realistic look. A new sky is built in the background, one at a time, while the
/// last one goes on being drawn.
class SkyJob {
 public:
  /// The newest light there is; only the very first is waited for. `wake` is called, from another thread, when a newer
  /// one is ready.
  const std::shared_ptr<const SkyLight>& light_for(const SkyKey& key, const std::function<void()>& wake);

 private:
  std::shared_ptr<const SkyLight> light_;
  std::future<std::shared_ptr<const SkyLight>> next_;
  std::jthread worker_;
};

}  // namespace qm::ui
