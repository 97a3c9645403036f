#include "ui/kit/core/faces.h"

#include <utility>

namespace qm::ui::kit {
namespace {

/// Faces beyond those painted in the frame before that are cached before they are swept out.
constexpr std::size_t kSpareFaces = 256;

}  // namespace

void FaceCache::prepare(std::uint64_t atlas_generation) {
  if (atlas_generation != std::exchange(atlas_generation_, atlas_generation)) {
    faces_.clear();
    faces_by_hash_ = {};
    keys_.clear();
  }
  // A face is mostly painted in frame after frame, so those that were not are swept out only now and then.
  if (faces_.size() > 2 * painted_ + kSpareFaces) sweep();
  ++frame_;
  painted_ = 0;
  std::swap(uncached_before_, uncached_);
  uncached_.clear();
}

void FaceCache::paint(const Painter& painter, const Rect& rect, const Look& look,
                      FunctionRef<void(const Painter&, const Rect&)> paint) {
  // A face is cached where it was painted: moved, it could round otherwise on the pixel grid.
  look.write_to(key_);
  for (const double measure : {rect.min.x, rect.min.y, rect.max.x, rect.max.y, painter.pixels_per_point()}) {
    const auto bits = std::bit_cast<std::uint64_t>(measure);
    key_.append(reinterpret_cast<const char*>(&bits), sizeof bits);
  }
  const std::size_t hash = std::hash<std::string>{}(key_);
  const std::uint32_t* const place = faces_by_hash_.find(hash);
  Face* face = place ? &faces_[*place - 1] : nullptr;
  if (!face || std::string_view(keys_).substr(face->key_at, face->key_size) != key_) {
    if (!uncached_before_.contains(hash)) {
      uncached_.insert(hash);
      ++uncached_paints_;
      return paint(painter, rect);
    }
    // Another look under the same hash gives way to this one.
    faces_.push_back(
        {PaintedShapes::record(painter.context(), [&](const Painter& recording) { paint(recording, rect); }), hash,
         static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key_.size())});
    keys_.append(key_);
    faces_by_hash_[hash] = static_cast<std::uint32_t>(faces_.size());
    face = &faces_.back();
  }
  if (std::exchange(face->painted_frame, frame_) != frame_) ++painted_;
  painter.shapes(face->shapes, {0, 0});
}

void FaceCache::sweep() {
  std::vector<Face> kept;
  std::string keys;
  faces_by_hash_ = {};
  for (Face& face : faces_) {
    if (face.painted_frame != frame_) continue;
    const std::string_view key = std::string_view(keys_).substr(face.key_at, face.key_size);
    face.key_at = static_cast<std::uint32_t>(keys.size());
    keys.append(key);
    kept.push_back(std::move(face));
    // Of two under one hash, the later one holds it, as it did.
    faces_by_hash_[kept.back().hash] = static_cast<std::uint32_t>(kept.size());
  }
  faces_ = std::move(kept);
  keys_ = std::move(keys);
}

}  // namespace qm::ui::kit
