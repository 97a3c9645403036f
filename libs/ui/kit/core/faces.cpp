#include "ui/kit/core/faces.h"

#include <utility>

namespace qm::ui::kit {

void FaceCache::prepare(std::uint64_t atlas_generation) {
  std::swap(faces_, faces_before_);
  faces_.clear();
  if (atlas_generation != std::exchange(atlas_generation_, atlas_generation)) faces_before_.clear();
}

void FaceCache::paint(const Painter& painter, const Rect& rect, Look look,
                      FunctionRef<void(const Painter&, const Rect&)> paint) {
  // A face is kept where it was painted: moved, it could round otherwise on the pixel grid.
  std::string key = std::move(look.with(rect.min).with(rect.max).with(painter.pixels_per_point())).take();
  // Mostly it was painted in the frame before, and not yet in this one.
  auto found = faces_.end();
  if (const auto before = faces_before_.find(key); before != faces_before_.end()) {
    found = faces_.insert(faces_before_.extract(before)).position;
  } else if (found = faces_.find(key); found == faces_.end()) {
    PaintedShapes face =
        PaintedShapes::record(painter.context(), [&](const Painter& recording) { paint(recording, rect); });
    found = faces_.emplace(std::move(key), std::move(face)).first;
  }
  painter.shapes(found->second, {0, 0});
}

}  // namespace qm::ui::kit
