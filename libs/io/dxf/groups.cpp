#include "io/dxf/groups.h"

#include <cmath>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "io/dxf/code_page.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "DXF";
constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

/// Hands out lines ending in a line feed, with a carriage return before it; a last line only when it is not empty.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    if (text_.empty()) return std::nullopt;
    ++number_;
    const std::size_t end = text_.find('\n');
    std::string_view line = text_.substr(0, end);
    text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

  bool at_end() const { return text_.empty(); }
  std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t number_ = 0;
};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

/// Trims Unicode white space, the common ASCII case without decoding.
std::string_view trim_line(std::string_view line) {
  while (!line.empty() && is_ascii_space(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_ascii_space(line.back())) line.remove_suffix(1);
  if (!line.empty() &&
      (static_cast<unsigned char>(line.front()) >= 0x80 || static_cast<unsigned char>(line.back()) >= 0x80)) {
    return trim(line);
  }
  return line;
}

std::optional<std::int32_t> parse_code(std::string_view text) {
  const std::optional<std::int64_t> value = parse_i64(text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

IoError bad_code(std::size_t line, std::string_view text) {
  return IoError::parse(fmt::format("DXF line {}", line), "bad group code " + quoted_text(first_chars(text, 20)));
}

}  // namespace

IoResult<DxfGroups> read_dxf_groups(ByteView bytes) {
  if (bytes.size() > kMaxDxfBytes) return fail(IoError::limit(kFormat, "file size", kMaxDxfBytes));
  const std::string_view raw = text_of(bytes);
  if (raw.starts_with(kBinarySentinel)) {
    return fail(IoError::unsupported_format("binary DXF (save the drawing as ASCII DXF)"));
  }
  DxfGroups result{std::make_unique<const std::string>(dxf_text_as_utf8(raw)), {}};
  Lines lines(*result.text);
  while (const std::optional<std::string_view> line = lines.next()) {
    const std::string_view code_text = trim_line(*line);
    if (code_text.empty()) {
      if (result.groups.empty()) continue;
      if (lines.at_end()) break;
      return fail(bad_code(lines.number(), code_text));
    }
    const std::size_t code_line = lines.number();
    const std::optional<std::string_view> value = lines.next();
    if (!value) return fail(IoError::parse(fmt::format("DXF line {}", code_line), "group code without a value"));
    const std::optional<std::int32_t> code = parse_code(code_text);
    if (!code) return fail(bad_code(code_line, code_text));
    if (result.groups.size() == kMaxDxfGroups) return fail(IoError::limit(kFormat, "group count", kMaxDxfGroups));
    result.groups.push_back({*code, trim_line(*value)});
    // What follows the end of the drawing (a DOS end byte, blank lines) is no part of it.
    if (*code == 0 && result.groups.back().value == "EOF") break;
  }
  return result;
}

IoResult<DxfSections> index_dxf_sections(std::span<const DxfGroup> groups) {
  DxfSections sections;
  bool found = false;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].code != 0 || groups[i].value != "SECTION" || i + 1 == groups.size()) continue;
    found = true;
    const std::string_view name = groups[i + 1].code == 2 ? groups[i + 1].value : std::string_view();
    const std::size_t begin = std::min(i + 2, groups.size());
    std::size_t end = begin;
    while (end < groups.size() &&
           !(groups[end].code == 0 && (groups[end].value == "ENDSEC" || groups[end].value == "EOF"))) {
      ++end;
    }
    sections.emplace(name, groups.subspan(begin, end - begin));
    i = end;
  }
  if (!found) return fail(IoError::model(kFormat, ModelError::invalid_model("no SECTION found (not a DXF file)")));
  return sections;
}

std::optional<std::string_view> DxfEntity::text(std::int32_t code) const {
  for (const DxfGroup& group : groups) {
    if (group.code == code) return group.value;
  }
  return std::nullopt;
}

std::optional<std::int64_t> DxfEntity::integer(std::int32_t code) const {
  const std::optional<std::string_view> value = text(code);
  if (!value) return std::nullopt;
  if (const auto whole = parse_i64(*value)) return whole;
  const std::optional<double> number = parse_double(*value);
  if (!number || !std::isfinite(*number) || std::abs(*number) >= 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*number));
}

std::optional<double> DxfEntity::real(std::int32_t code) const {
  const std::optional<std::string_view> value = text(code);
  if (!value) return std::nullopt;
  const std::optional<double> number = parse_double(*value);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

std::optional<Vec3> DxfEntity::point(std::int32_t base) const {
  const std::optional<double> x = real(base + 10);
  const std::optional<double> y = real(base + 20);
  if (!x || !y) return std::nullopt;
  return Vec3{*x, *y, real_or(base + 30, 0)};
}

Vec3 DxfEntity::extrusion() const {
  const Vec3 direction{real_or(210, 0), real_or(220, 0), real_or(230, 1)};
  const double size = length(direction);
  const Vec3 unit = direction / size;
  if (!(size >= 1e-12) || !std::isfinite(unit.x) || !std::isfinite(unit.y) || !std::isfinite(unit.z)) {
    return {0, 0, 1};
  }
  return unit;
}

std::vector<DxfEntity> split_dxf_entities(std::span<const DxfGroup> groups) {
  std::vector<DxfEntity> all;
  for (std::size_t i = 0; i < groups.size();) {
    if (groups[i].code != 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < groups.size() && groups[end].code != 0) ++end;
    all.push_back({groups[i].value, groups.subspan(i + 1, end - i - 1)});
    i = end;
  }

  std::vector<DxfEntity> entities;
  for (std::size_t i = 0; i < all.size(); ++i) {
    DxfEntity entity = std::move(all[i]);
    const bool takes_vertices = entity.type == "POLYLINE" || (entity.type == "INSERT" && entity.integer(66) == 1);
    if (takes_vertices) {
      while (i + 1 < all.size()) {
        const std::string_view type = all[i + 1].type;
        if (type == "VERTEX") {
          entity.children.push_back(std::move(all[++i]));
        } else if (type == "ATTRIB") {
          ++i;
        } else {
          if (type == "SEQEND") ++i;
          break;
        }
      }
    }
    entities.push_back(std::move(entity));
  }
  return entities;
}

}  // namespace qm
