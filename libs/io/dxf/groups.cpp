/*
 * Files a drawing's groups under named sections, cuts a section into entities, and reads texts,
 * numbers and points from an entity's groups. index_dxf_sections comes first; split_dxf_entities
 * then walks the starts and faces gathered for one section. Sections, entities and texts are views
 * into the drawing's groups and text, so the DxfGroups must outlive them. What is missing or
 * cannot be read comes back as none, or as NaN from DxfRecentNumbers.
 */
#include "io/dxf/groups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "base/plain_decimal.h"
#include "base/touch_pages.h"
#include "io/dxf/face_corners.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "DXF";

std::optional<double> finite_real(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::optional<double> number = parse_double(*text);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

/// x and y must read; z is 0 when it does not.
template <class Read>
std::optional<Vec3> point_of(const std::array<std::optional<std::string_view>, 3>& xyz, Read read) {
  const std::optional<double> x = read(xyz[0]);
  const std::optional<double> y = read(xyz[1]);
  if (!x || !y) return std::nullopt;
  return Vec3{*x, *y, read(xyz[2]).value_or(0)};
}

/// The first group of each corner code, x, y and z of corner 0 to 3 in turn; null where a code is missing.
std::array<const DxfGroup*, 12> corner_groups(std::span<const DxfGroup> groups) {
  std::array<const DxfGroup*, 12> found{};
  // As writers lay a face out: the twelve corner groups last, in that order, and no code from 10 to 33 before them.
  if (groups.size() >= found.size()) {
    constexpr std::array<std::int32_t, 12> kInOrder{10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33};
    const DxfGroup* const corners = groups.data() + groups.size() - found.size();
    std::int32_t apart = 0;
#pragma GCC unroll 12
    // The differences are gathered without a branch: apart stays 0 while the codes match and keeps
    // a bit for good once one differs.
    for (std::size_t slot = 0; slot < found.size(); ++slot) apart |= corners[slot].code ^ kInOrder[slot];
    bool usual = apart == 0;
    for (const DxfGroup* group = groups.data(); group != corners; ++group) {
      // An earlier group with a corner code would be the first of that code, and so the one that
      // counts. The unsigned subtraction wraps a code below 10 to a huge offset, 8 giving
      // 4294967294, so one comparison covers both ends.
      usual &= static_cast<std::uint32_t>(group->code) - 10 >= kCornerSlots.size();
    }
    if (usual) {
#pragma GCC unroll 12
      for (std::size_t slot = 0; slot < found.size(); ++slot) found[slot] = corners + slot;
      return found;
    }
  }
  // The first group of each code counts: once all twelve are found, the rest of the groups cannot change them.
  std::size_t count = 0;
  for (const DxfGroup& group : groups) {
    const std::uint32_t offset = static_cast<std::uint32_t>(group.code) - 10;
    if (offset >= kCornerSlots.size()) continue;
    const std::uint8_t slot = kCornerSlots[offset];
    if (slot == kNoCorner || found[slot] != nullptr) continue;
    found[slot] = &group;
    if (++count == found.size()) break;
  }
  return found;
}

/// The points of bases 0 to 3, each number read by `read`.
template <class Read>
std::array<std::optional<Vec3>, 4> corner_points(std::span<const DxfGroup> groups, Read read) {
  const std::array<const DxfGroup*, 12> found = corner_groups(groups);
  const auto text = [&](std::size_t slot) -> std::optional<std::string_view> {
    return found[slot] ? std::optional(found[slot]->value()) : std::nullopt;
  };
  // Two missing groups count as the same, so a corner without z can repeat another without z.
  const auto same_text = [&](std::size_t a, std::size_t b) {
    return found[a] == nullptr ? found[b] == nullptr
                               : found[b] != nullptr && same_dxf_text(found[a]->value(), found[b]->value());
  };
  // A triangle is written as a face whose last corner repeats the one before it: the same texts read the same.
  std::array<std::optional<Vec3>, 4> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::size_t first = 3 * i;
    // For the last corner this compares slots 9, 10 and 11 with 6, 7 and 8.
    const bool repeats =
        i > 0 && same_text(first, first - 3) && same_text(first + 1, first - 2) && same_text(first + 2, first - 1);
    points[i] = repeats ? points[i - 1] : point_of({text(first), text(first + 1), text(first + 2)}, read);
  }
  return points;
}

std::array<std::optional<Vec3>, 4> optional_corners(const std::array<Vec3, 4>& corners) {
  std::array<std::optional<Vec3>, 4> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!std::isnan(corners[i].x)) points[i] = corners[i];
  }
  return points;
}

}  // namespace

IoResult<DxfSections> index_dxf_sections(const DxfGroups& drawing) {
  static_assert(kMaxDxfGroups <= UINT32_MAX);
  const std::span<const DxfGroup> groups = drawing.groups;
  const std::span<const std::uint32_t> starts = drawing.starts;
  const auto value_at = [&](std::size_t start) { return groups[starts[start]].value(); };
  DxfSections sections;
  bool found = false;
  for (std::size_t start = 0; start < starts.size(); ++start) {
    const std::size_t i = starts[start];
    // A SECTION that is the drawing's last group has no group to name it and does not count as
    // found.
    if (value_at(start) != "SECTION" || i + 1 == groups.size()) continue;
    found = true;
    const std::string_view name = groups[i + 1].code == 2 ? groups[i + 1].value() : std::string_view();
    const std::size_t begin = std::min(i + 2, groups.size());
    std::size_t stop = start + 1;
    // In a section without a name the group after SECTION may itself have code 0; it lies before
    // begin and must not end the section.
    while (stop < starts.size() && (starts[stop] < begin || (value_at(stop) != "ENDSEC" && value_at(stop) != "EOF"))) {
      ++stop;
    }
    const std::size_t end = stop < starts.size() ? starts[stop] : groups.size();
    if (const auto [placed, fresh] = sections.try_emplace(name); fresh) {
      // The section's own starts, from its first group on.
      const auto last = starts.begin() + static_cast<std::ptrdiff_t>(stop);
      const auto first = std::lower_bound(starts.begin() + static_cast<std::ptrdiff_t>(start) + 1, last, begin);
      DxfSection& section = placed->second;
      section.groups = groups.subspan(begin, end - begin);
      section.starts.reserve(static_cast<std::size_t>(last - first));
      // Places become relative to the section: with begin at 12, starts 12 and 20 are stored as 0
      // and 8.
      for (auto at = first; at != last; ++at) section.starts.push_back(static_cast<std::uint32_t>(*at - begin));
      // Faces are in order of the address of their code 0 group, so two binary searches give the
      // run that starts inside the section.
      const auto face_at = [&](std::size_t place) {
        return std::ranges::lower_bound(drawing.faces, groups.data() + place, std::less{}, &DxfFace::start);
      };
      section.faces = {face_at(begin), face_at(end)};
    }
    start = stop;
  }
  if (!found) return fail(IoError::model(kFormat, ModelError::invalid_model("no SECTION found (not a DXF file)")));
  return sections;
}

std::optional<std::string_view> DxfEntity::text(std::int32_t code) const {
  for (const DxfGroup& group : groups) {
    if (group.code == code) return group.value();
  }
  return std::nullopt;
}

std::optional<std::int64_t> DxfEntity::integer(std::int32_t code) const {
  const std::optional<std::string_view> value = text(code);
  if (!value) return std::nullopt;
  // Whole numbers are tried first and keep all their digits. Otherwise 7.9 gives 7 and -7.9 gives
  // -7, and the bound keeps the cast within the integer's range.
  if (const auto whole = parse_i64(*value)) return whole;
  const std::optional<double> number = parse_double(*value);
  if (!number || !std::isfinite(*number) || std::abs(*number) >= 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*number));
}

std::optional<double> DxfEntity::real(std::int32_t code) const { return finite_real(text(code)); }

std::optional<Vec3> DxfEntity::point(std::int32_t base) const {
  std::array<std::optional<std::string_view>, 3> xyz;
  for (const DxfGroup& group : groups) {
    // With base 1, code 21 has offset 20 and goes to place 1, the y. The subtraction is done in 64
    // bits so that an extreme code cannot overflow.
    const std::int64_t offset = std::int64_t{group.code} - base;
    if (offset % 10 != 0 || offset < 10 || offset > 30) continue;
    std::optional<std::string_view>& value = xyz[static_cast<std::size_t>(offset / 10 - 1)];
    if (!value) value = group.value();
  }
  return point_of(xyz, finite_real);
}

// Takes the quick reader's number when that reader stopped exactly at the end of the text. Other
// texts go to finite_real, which decides whether they read at all.
double DxfRecentNumbers::read(std::string_view text) const {
  // A trimmed value is followed by its line end, or by the end of the text, and neither is part of a number.
  if (text_end_ != nullptr) {
    const char* at = text.data();
    const std::optional<double> plain = read_plain_decimal(at, text_end_);
    if (plain && at == text.data() + text.size()) return *plain;
  }
  return finite_real(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Overwrites whatever text held the slot, so two texts with the same index push each other out and
// are read again. The size fits a byte because real() sends no text here that is empty or longer
// than kMaxText, which also leaves 0 free to mark an empty slot.
void DxfRecentNumbers::remember(const DxfTextKey& key, std::size_t index) {
  sizes_[index] = static_cast<std::uint8_t>(key.text.size());
  slots_[index] = {key.head, key.middle, key.tail, read(key.text)};
}

std::array<std::optional<Vec3>, 4> DxfEntity::points() const {
  if (face != nullptr) return optional_corners(face->corners);
  return corner_points(groups, finite_real);
}

std::array<std::optional<Vec3>, 4> DxfEntity::points(DxfRecentNumbers& recent) const {
  if (face != nullptr) return optional_corners(face->corners);
  const std::array<const DxfGroup*, 12> found = corner_groups(groups);
  // Each text's words, once: they tell a repeated corner and find its numbers among the recent ones.
  std::array<DxfTextKey, 12> keys;
  // Bit n is set when slot n has a group. The keys of the other slots stay unset and must not be
  // read.
  std::uint32_t present = 0;
#pragma GCC unroll 12
  for (std::size_t slot = 0; slot < found.size(); ++slot) {
    if (found[slot] == nullptr) continue;
    keys[slot] = DxfTextKey(found[slot]->value());
    present |= 1u << slot;
  }
  return optional_corners(corners_of_keys(keys, present, recent));
}

Vec3 DxfEntity::extrusion() const {
  const Vec3 direction{real_or(210, 0), real_or(220, 0), real_or(230, 1)};
  const double size = length(direction);
  const Vec3 unit = direction / size;
  // Written as a negation so that a NaN length fails too. A zero length has already made the
  // division above useless, and its result is dropped here.
  if (!(size >= 1e-12) || !std::isfinite(unit.x) || !std::isfinite(unit.y) || !std::isfinite(unit.z)) {
    return {0, 0, 1};
  }
  return unit;
}

std::vector<DxfEntity> split_dxf_entities(const DxfSection& section) {
  const std::span<const DxfGroup> groups = section.groups;
  const std::span<const std::uint32_t> starts = section.starts;
  std::size_t next = 0;
  std::size_t next_face = 0;
  // Reads the entity that starts at the next start into `entity`, and moves past it.
  const auto take = [&](DxfEntity& entity) {
    const std::size_t start = starts[next++];
    const std::size_t end = next < starts.size() ? starts[next] : groups.size();
    entity.type = groups[start].value();
    entity.groups = groups.subspan(start + 1, end - start - 1);
    // Faces and starts run in the same order, so looking at the next face is enough.
    if (next_face < section.faces.size() && section.faces[next_face]->start == &groups[start]) {
      entity.face = section.faces[next_face++];
    }
  };
  std::vector<DxfEntity> entities;
  // One per start is the upper bound, since children go into their parent, so the list does not
  // move while it fills.
  entities.reserve(starts.size());
  advise_large_pages(entities.data(), entities.capacity() * sizeof(DxfEntity));
  while (next < starts.size()) {
    DxfEntity& entity = entities.emplace_back();
    take(entity);
    if (entity.face != nullptr || (entity.type != "POLYLINE" && !(entity.type == "INSERT" && entity.integer(66) == 1)))
      continue;
    while (next < starts.size()) {
      const std::string_view type = groups[starts[next]].value();
      if (type == "VERTEX") {
        take(entity.children.emplace_back());
      } else if (type == "ATTRIB") {
        // Attributes are read past and not kept, yet they must not end the run, or the SEQEND
        // after them would become an entity.
        DxfEntity dropped;
        take(dropped);
      } else {
        // A closing SEQEND is used up here. Another type stays for the outer loop, so a list
        // without SEQEND swallows nothing that follows it.
        if (type == "SEQEND") {
          DxfEntity dropped;
          take(dropped);
        }
        break;
      }
    }
  }
  return entities;
}

}  // namespace qm
