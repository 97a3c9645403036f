/*
 * Turns layer names into tags and colour numbers and line type names into colours and dashes.
 * read_table must run before the first look-up, because a tag takes its colour, visibility and
 * dash from the table's record when it is made and is not updated later. The records and the last
 * name asked for borrow the drawing's text, which must outlive the DxfLayers.
 */
#include "io/dxf/layers.h"

#include <array>
#include <cmath>

#include "base/text.h"
#include "io/dxf/code_page.h"
#include "io/import/names.h"
#include "model/core/tags.h"

namespace qm {
namespace {

constexpr Rgba8 kDefaultLayerColor{64, 64, 64, 255};
// aci_color has no case for 7, so a layer without a colour number ends at kDefaultLayerColor.
constexpr std::int64_t kDefaultColorNumber = 7;

std::uint8_t channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::round(std::clamp(value, 0.0, 1.0) * 255), 0.0, 255.0));
}

/// Numbers 10 to 249 run through the hues in steps of 15 degrees, each in ten shades.
Rgba8 hue_shade_color(std::int64_t number) {
  // Number 30 has hue 30 and shade 0: value and chroma are 1, x is 0.5, and the colour is 255,
  // 128, 0. Number 11 has an odd shade, which halves the chroma: red 0.5 plus m of 0.5 gives 255,
  // 128, 128.
  constexpr std::array<double, 10> kValues{1.0, 1.0, 0.65, 0.65, 0.5, 0.5, 0.3, 0.3, 0.15, 0.15};
  const double hue = static_cast<double>(number / 10 - 1) * 15;
  const std::int64_t shade = number % 10;
  const double value = kValues[static_cast<std::size_t>(shade)];
  const double chroma = shade % 2 == 0 ? value : 0.5 * value;
  const double h = std::fmod(hue / 60, 6);
  const double x = chroma * (1 - std::abs(std::fmod(h, 2) - 1));
  const int sector = std::max(0, static_cast<int>(h));
  std::array<double, 3> rgb{};
  switch (sector) {
    case 0: rgb = {chroma, x, 0}; break;
    case 1: rgb = {x, chroma, 0}; break;
    case 2: rgb = {0, chroma, x}; break;
    case 3: rgb = {0, x, chroma}; break;
    case 4: rgb = {x, 0, chroma}; break;
    default: rgb = {chroma, 0, x}; break;
  }
  const double m = value - chroma;
  return {channel(rgb[0] + m), channel(rgb[1] + m), channel(rgb[2] + m), 255};
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

Rgba8 aci_color(std::int64_t number) {
  // INT64_MIN has no positive counterpart, so std::abs would overflow on it.
  const std::int64_t n = number == INT64_MIN ? INT64_MAX : std::abs(number);
  switch (n) {
    case 1: return {255, 0, 0, 255};
    case 2: return {255, 255, 0, 255};
    case 3: return {0, 255, 0, 255};
    case 4: return {0, 255, 255, 255};
    case 5: return {0, 0, 255, 255};
    case 6: return {255, 0, 255, 255};
    case 8: return {128, 128, 128, 255};
    case 9: return {192, 192, 192, 255};
    default: break;
  }
  if (n >= 10 && n <= 249) return hue_shade_color(n);
  if (n >= 250 && n <= 255) {
    constexpr std::array<std::uint8_t, 6> kGreys{51, 91, 132, 173, 214, 255};
    const std::uint8_t grey = kGreys[static_cast<std::size_t>(n - 250)];
    return {grey, grey, grey, 255};
  }
  return kDefaultLayerColor;
}

DashStyle dash_from_linetype(std::string_view name) {
  const std::string upper = ascii_upper(trim(name));
  const DashStyle long_form =
      upper.ends_with("X2") || contains(upper, "LONG") ? DashStyle::LongDash : DashStyle::Dashed;
  // Tested before DASH, which these names contain as well. DASHDOTX2 is thus DashDot, while
  // HIDDENX2 goes on to LongDash.
  if (contains(upper, "DASHDOT") || contains(upper, "DASH_DOT")) return DashStyle::DashDot;
  if (upper.starts_with("CENTER") || upper.starts_with("PHANTOM")) return DashStyle::DashDot;
  if (contains(upper, "DASH") || upper.starts_with("HIDDEN")) return long_form;
  if (upper.size() < 3) return DashStyle::Solid;
  if (upper.starts_with("DOT")) return DashStyle::Dotted;
  return DashStyle::Solid;
}

void DxfLayers::read_table(const std::vector<DxfEntity>& tables) {
  for (const DxfEntity& entry : tables) {
    if (entry.type != "LAYER") continue;
    const std::optional<std::string_view> name = entry.text(2);
    if (!name) continue;
    const std::optional<std::int64_t> flags = entry.integer(70);
    // For a name that comes twice the later record replaces the earlier one, but the name keeps
    // its first place in order_.
    const auto [at, added] =
        records_.insert_or_assign(*name, LayerRecord{entry.integer(62), entry.text(6), flags && (*flags & 1) != 0});
    if (added) order_.push_back(at->first);
  }
}

TagId DxfLayers::look_up(Tags& tags, std::string_view name) {
  if (name.empty() || name == "0") return kUntagged;
  if (const auto known = tags_.find(name); known != tags_.end()) {
    last_.emplace(name, known->second);
    return known->second;
  }

  // The cleaned name is for the tags; records_ and tags_ are searched by the name as the drawing
  // writes it.
  const std::string clean = clean_import_name(dxf_unescape_name(name), "Layer");
  std::int64_t color = kDefaultColorNumber;
  bool visible = true;
  const auto record = records_.find(name);
  if (record != records_.end()) {
    color = record->second.color.value_or(kDefaultColorNumber);
    visible = color >= 0 && !record->second.frozen;
  }
  // Stays kUntagged when the tag cannot be added. That result is remembered below, so the layer is
  // not tried again for its next entity.
  TagId id = kUntagged;
  // A tag that already has the cleaned name is shared and keeps its own colour, visibility and
  // dash.
  if (const std::optional<TagId> existing = find_tag(tags, clean)) {
    id = *existing;
  } else if (const ModelResult<TagId> added = add_tag(tags, clean, aci_color(color))) {
    id = *added;
    (void)set_tag_visible(tags, id, visible);
    if (record != records_.end() && record->second.line_type) {
      (void)set_tag_dash(tags, id, dash_from_linetype(*record->second.line_type));
    }
  }
  tags_.emplace(std::string(name), id);
  last_.emplace(name, id);
  return id;
}

}  // namespace qm
