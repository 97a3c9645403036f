#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/color.h"
#include "io/dxf/groups.h"
#include "model/core/tag.h"

// A drawing's layers become the model's tags.
namespace qm {

/// The colour of a DXF colour number; its sign (a layer that is off) is ignored.
Rgba8 aci_color(std::int64_t number);

/// The dash of a line type, guessed from its name.
DashStyle dash_from_linetype(std::string_view name);

/// What the LAYER table says of a layer.
struct LayerRecord {
  std::optional<std::int64_t> color;
  std::optional<std::string_view> line_type;
  bool frozen = false;
};

/// The tag of each layer, made when a layer is first named.
class DxfLayers {
 public:
  /// Reads the LAYER entries of the TABLES section.
  void read_table(const std::vector<DxfEntity>& tables);

  /// The names of the table, in the order they first come.
  const std::vector<std::string_view>& table_names() const { return order_; }

  /// The tag of a layer as entities name it; the Untagged tag for layer 0.
  [[gnu::always_inline]] TagId tag(Tags& tags, std::string_view name) {
    // Layer 0 is never the one asked for last.
    if (last_ && same_dxf_text(last_->first, name)) return last_->second;
    return look_up(tags, name);
  }

 private:
  TagId look_up(Tags& tags, std::string_view name);

  std::map<std::string_view, LayerRecord> records_;
  std::vector<std::string_view> order_;
  std::map<std::string, TagId, std::less<>> tags_;
  /// The layer asked for last, which the next entity most often names again.
  std::optional<std::pair<std::string_view, TagId>> last_;
};

}  // namespace qm
