/*
 * Hands out the current sky light at once while a replacement is built on a worker; callers ask
 * again after `wake`, and the finished result is collected then.
 */
#include "ui/viewport/sky_job.h"

#include <chrono>

#include "ui/app/panic_hook.h"

namespace qm::ui {

const std::shared_ptr<const SkyLight>& SkyJob::light_for(const SkyKey& key, const std::function<void()>& wake) {
  if (!light_) light_ = sky_light_cached(key);
  // `get` empties the future, which lets the next test start another build if the key has moved on
  // meanwhile.
  if (next_.valid() && next_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) light_ = next_.get();
  if (!next_.valid() && light_->key != key) {
    const auto build = std::make_shared<std::packaged_task<std::shared_ptr<const SkyLight>()>>(
        [key] { return sky_light_cached(key); });
    next_ = build->get_future();
    worker_ = start_worker("quillmere-env", [build, wake] {
      (*build)();
      wake();
    });
  }
  return light_;
}

}  // namespace qm::ui
