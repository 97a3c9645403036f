#include "ui/kit/core/faces.h"

#include <utility>

namespace qm::ui::kit {
namespace {

/// Faces beyond those painted in the frame before that are kept before they are swept out.
constexpr std::size_t kSpareFaces = 256;

}  // namespace

void FaceCache::prepare(std::uint64_t atlas_generation) {
  if (atlas_generation != std::exchange(atlas_generation_, atlas_generation)) faces_.clear();
  // A face is mostly painted in frame after frame, so those that were not are swept out only now and then.
  if (faces_.size() > 2 * painted_ + kSpareFaces) {
    std::erase_if(faces_, [&](const auto& face) { return face.second.painted_frame != frame_; });
  }
  ++frame_;
  painted_ = 0;
  std::swap(unkept_before_, unkept_);
  unkept_.clear();
}

void FaceCache::paint(const Painter& painter, const Rect& rect, const Look& look,
                      FunctionRef<void(const Painter&, const Rect&)> paint) {
  // A face is kept where it was painted: moved, it could round otherwise on the pixel grid.
  look.write_to(key_);
  for (const double measure : {rect.min.x, rect.min.y, rect.max.x, rect.max.y, painter.pixels_per_point()}) {
    const auto bits = std::bit_cast<std::uint64_t>(measure);
    key_.append(reinterpret_cast<const char*>(&bits), sizeof bits);
  }
  auto found = faces_.find(key_);
  if (found == faces_.end()) {
    if (const std::size_t hash = std::hash<std::string>{}(key_); !unkept_before_.contains(hash)) {
      unkept_.insert(hash);
      return paint(painter, rect);
    }
    PaintedShapes shapes =
        PaintedShapes::record(painter.context(), [&](const Painter& recording) { paint(recording, rect); });
    found = faces_.emplace(key_, Face{std::move(shapes)}).first;
  }
  if (std::exchange(found->second.painted_frame, frame_) != frame_) ++painted_;
  painter.shapes(found->second.shapes, {0, 0});
}

}  // namespace qm::ui::kit
