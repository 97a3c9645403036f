#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/frame.h"
#include "ui/kit/core/cached_triangles.h"
#include "ui/kit/response.h"
#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// The cache of a block of widgets as `Ui::cached` last painted it, so that a later frame in which the pointer stays
/// away from it and it would be laid out in the same place shows it for the cost of copying its triangles. Its owner
/// holds one for as long as what the widgets show stays the same, and makes a new one when that changes.
class BlockCache {
 private:
  friend class Ui;

  struct Entry {
    /// The area as the widgets found it and as they left it.
    Ui before;
    Ui after;
    std::uint64_t painted_frame = 0;
    std::uint64_t shown_frame = 0;
    std::uint64_t atlas_generation = 0;
    double scale = 1;
    Theme theme = Theme::Light;
    int list_flags = 0;
    bool with_records = false;
    /// Where the widgets sense the pointer.
    std::optional<Rect> reach;
    /// Shared with the frames that show them, which may end after the block has been painted anew.
    std::shared_ptr<const CachedTriangles> triangles;
    std::vector<std::pair<void*, std::shared_ptr<const desktop::TextureData>>> textures;
    std::vector<WidgetRecord> records;
    /// The indices as last counted from where the corners then went, so that a block shown again where it was in the
    /// frame before is copied in one go.
    std::vector<std::uint16_t> placed_indices;
    std::optional<unsigned> placed_at;
  };

  mutable std::optional<Entry> entry_;
};

}  // namespace qm::ui::kit
