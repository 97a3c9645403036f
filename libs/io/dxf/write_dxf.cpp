#include "io/dxf/write_dxf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "geom/triangulate.h"
#include "io/dxf/code_page.h"
#include "io/dxf/layers.h"
#include "model/core/tags.h"
#include "model/core/walk_items.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

constexpr std::size_t kMaxLayerNameChars = 255;
constexpr double kInchesPerCentimeter = 0.39370078740157477;

struct LineType {
  DashStyle dash;
  std::string_view name;
  std::string_view description;
  /// Dash, gap, dash, gap, in centimetres.
  std::span<const double> pattern;
};

constexpr double kDashed[]{6, 4};
constexpr double kDotted[]{1.5, 3};
constexpr double kDashDot[]{8, 3, 1.5, 3};
constexpr double kLongDash[]{16, 5};

constexpr LineType kLineTypes[]{
    {DashStyle::Solid, "CONTINUOUS", "Solid", {}},
    {DashStyle::Dashed, "DASHED", "Dashed", kDashed},
    {DashStyle::Dotted, "DOT", "Dotted", kDotted},
    {DashStyle::DashDot, "DASHDOT", "Dash dot", kDashDot},
    {DashStyle::LongDash, "DASHEDX2", "Long dash", kLongDash},
};

int insunits_code(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::Inch: return 1;
    case LengthUnit::Foot: return 2;
    case LengthUnit::Millimeter: return 4;
    case LengthUnit::Centimeter: return 5;
    case LengthUnit::Meter: return 6;
  }
  return 0;
}

/// A tag's name as a layer's, with the characters that table names cannot hold as "_".
std::string dxf_name_chars(std::string_view text, std::size_t count) {
  constexpr std::u32string_view kForbidden = U"<>/\\\":;?*|=,`";
  std::string out;
  for (std::size_t n = 0; n < count && !text.empty(); ++n) {
    const char32_t c = take_char(text);
    if (is_control(c) || kForbidden.find(c) != std::u32string_view::npos) {
      out += '_';
    } else {
      append_char(out, c);
    }
  }
  return out;
}

/// The colour number nearest to `color`; 7, which shows white on black and black on white, is never chosen.
std::int64_t nearest_color_number(Rgba8 color) {
  const auto distance = [&](Rgba8 other) {
    const int dr = other.r - color.r;
    const int dg = other.g - color.g;
    const int db = other.b - color.b;
    return dr * dr + dg * dg + db * db;
  };
  std::int64_t best = 1;
  int best_distance = distance({255, 0, 0, 255});
  for (std::int64_t i = 2; i <= 255; ++i) {
    if (i == 7) continue;
    const int d = distance(aci_color(i));
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

void append_point(std::string& out, int axis, const Vec3& p) {
  for (int component = 0; component < 3; ++component) {
    out += static_cast<char>('1' + component);
    out += static_cast<char>('0' + axis);
    out += '\n';
    append_number_text(out, p[component]);
    out += '\n';
  }
}

/// Copies as one block: inserting chars into bytes would copy them one at a time.
void append_text(Bytes& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  out.insert(out.end(), bytes, bytes + text.size());
}

/// The entities' text as it grows, in blocks: a text that doubles would copy and touch every byte again at each step,
/// and most pieces are short.
class EntityText {
 public:
  /// Appends `text` whole to the last block, so that `set_back` can reach back into it.
  void append(std::string_view text) {
    if (static_cast<std::size_t>(end_ - at_) < text.size()) add_block(text.size());
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }

  void push_back(char c) {
    if (at_ == end_) add_block(1);
    *at_++ = c;
  }

  /// Sets the byte `at` back from the end, within the last piece appended.
  void set_back(std::size_t at, char c) { *(at_ - at) = c; }

  std::size_t size() const { return full_ + (blocks_.empty() ? 0 : at_ - blocks_.back().bytes.get()); }

  /// Appends the text to `out`, releasing each block once it is copied.
  void move_to(Bytes& out) && {
    if (!blocks_.empty()) blocks_.back().size = static_cast<std::size_t>(at_ - blocks_.back().bytes.get());
    for (Block& block : blocks_) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.bytes.get());
      out.insert(out.end(), bytes, bytes + block.size);
      block.bytes.reset();
    }
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

  void add_block(std::size_t at_least) {
    if (!blocks_.empty()) {
      blocks_.back().size = static_cast<std::size_t>(at_ - blocks_.back().bytes.get());
      full_ += blocks_.back().size;
    }
    const std::size_t size = std::max(kBlockBytes, at_least);
    at_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).bytes.get();
    end_ = at_ + size;
  }

  std::vector<Block> blocks_;
  std::size_t full_ = 0;  ///< In the blocks before the last.
  char* at_ = nullptr;
  char* end_ = nullptr;
};

/// The text of points, made once each: a drawing names every corner in several lines and faces.
class PointTexts {
 public:
  /// Appends `p` under the group codes of the corner `axis`.
  void append(EntityText& out, int axis, const Vec3& p) {
    const Key key{std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y),
                  std::bit_cast<std::uint64_t>(p.z)};
    const std::uint64_t hashed = hash(key);
    // Neighbouring lines and faces share their corners: the recent points answer from a table that stays in the
    // cache, where the table of all points, which is much larger, would miss it at each look-up.
    Recent& recent = recent_[hashed >> (64 - kRecentBits)];
    if (recent.size != 0 && same(recent.key, key)) {
      last_ = {std::string_view(recent.text, recent.size), recent.second_code, recent.third_code};
    } else {
      const Slot& slot = find_or_add(key, hashed, p);
      last_ = {std::string_view(texts_).substr(slot.start, slot.size), slot.second_code, slot.third_code};
      if (slot.size <= sizeof recent.text) {
        recent.key = key;
        recent.size = static_cast<std::uint8_t>(slot.size);
        recent.second_code = static_cast<std::uint8_t>(slot.second_code);
        recent.third_code = static_cast<std::uint8_t>(slot.third_code);
        std::ranges::copy(last_.text, recent.text);
      }
    }
    append_point_text(out, axis, last_);
  }

  /// Appends the point of the last `append` again, under the group codes of the corner `axis`.
  void append_last(EntityText& out, int axis) const { append_point_text(out, axis, last_); }

 private:
  using Key = std::array<std::uint64_t, 3>;
  /// A point's text under the codes of the first corner, with where its second and third codes begin.
  struct PointText {
    std::string_view text;
    std::uint32_t second_code = 0;
    std::uint32_t third_code = 0;
  };
  /// A point and where its text lies in `texts_`; an empty text marks a free slot.
  struct Slot {
    Key key{};
    std::size_t start = 0;
    std::uint16_t size = 0;
    std::uint16_t second_code = 0;
    std::uint16_t third_code = 0;
  };
  /// One recent point and its text; an empty text marks a free entry. Two cache lines.
  struct Recent {
    Key key{};
    std::uint8_t size = 0;
    std::uint8_t second_code = 0;
    std::uint8_t third_code = 0;
    char text[101];
  };
  static constexpr int kRecentBits = 12;

  /// Compares in line, where `==` on arrays calls `memcmp`.
  static bool same(const Key& a, const Key& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

  static std::uint64_t hash(const Key& key) {
    std::uint64_t hash = 0;
    for (const std::uint64_t bits : key) hash = (hash ^ bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull;
    return hash;
  }

  /// The slot of `p`, whose text is made when `p` is new. The table is open, at most half full.
  const Slot& find_or_add(const Key& key, std::uint64_t hashed, const Vec3& p) {
    if (2 * (count_ + 1) > slots_.size()) rehash(std::max<std::size_t>(1024, 2 * slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashed >> shift_;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.size == 0) {
        slot.key = key;
        add_text(slot, p);
        ++count_;
        return slot;
      }
      if (same(slot.key, key)) return slot;
    }
  }

  void rehash(std::size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(size);
    for (const Slot& slot : old) {
      if (slot.size == 0) continue;
      std::size_t i = hash(slot.key) >> shift_;
      while (slots_[i].size != 0) i = (i + 1) & (size - 1);
      slots_[i] = slot;
    }
  }

  /// A point's text is at most three numbers of some hundred digits each, so its sizes fit the slot's.
  void add_text(Slot& slot, const Vec3& p) {
    slot.start = texts_.size();
    append_point(texts_, 0, p);
    slot.size = static_cast<std::uint16_t>(texts_.size() - slot.start);
    slot.second_code = static_cast<std::uint16_t>(texts_.find("\n20\n", slot.start + 3) + 1 - slot.start);
    slot.third_code =
        static_cast<std::uint16_t>(texts_.find("\n30\n", slot.start + slot.second_code + 3) + 1 - slot.start);
  }

  static void append_point_text(EntityText& out, int axis, const PointText& point) {
    out.append(point.text);
    if (axis != 0) {
      const auto digit = static_cast<char>('0' + axis);
      const std::size_t size = point.text.size();
      out.set_back(size - 1, digit);
      out.set_back(size - point.second_code - 1, digit);
      out.set_back(size - point.third_code - 1, digit);
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  int shift_ = 64;
  std::string texts_;
  std::vector<Recent> recent_ = std::vector<Recent>(std::size_t{1} << kRecentBits);
  PointText last_;
};

class DxfWriter {
 public:
  DxfWriter(const Model& model, Visibility visibility, LengthUnit unit)
      : model_(model),
        visibility_(visibility),
        unit_(unit),
        factor_(1.0 / inches_per_unit(unit)),
        pattern_factor_(kInchesPerCentimeter / inches_per_unit(unit)) {}

  IoResult<Bytes> run() && {
    write_layers();
    QM_TRY(write_lines());
    QM_TRY(write_faces());
    if (!(low_.x <= high_.x)) low_ = high_ = {};
    used_dashes_.insert(DashStyle::Solid);
    return std::move(*this).assemble();
  }

 private:
  IoError too_many() const { return IoError::limit("DXF export", "entity count", kMaxDxfExportEntities); }

  void write_layers() {
    layers_ = "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    std::set<std::string> used{"0"};
    for (const auto& [id, tag] : model_.tags.tags) {
      std::string base(trim(dxf_name_chars(tag.name, kMaxLayerNameChars)));
      if (base.empty()) base = "Layer";
      std::string name = base;
      for (std::uint64_t n = 2; used.contains(name); ++n) name = fmt::format("{}_{}", base, n);
      used.insert(name);
      std::int64_t color = nearest_color_number(tag.color);
      if (!tag.visible || !tag_folder_visible(model_.tags, tag.folder)) color = -color;
      const std::string layer = dxf_code_page_name(name);
      fmt::format_to(std::back_inserter(layers_), "0\nLAYER\n2\n{}\n70\n0\n62\n{}\n6\n{}\n", layer, color,
                     line_type(tag.dash).name);
      used_dashes_.insert(tag.dash);
      layer_of_.emplace(id, layer);
      ++layer_count_;
    }
  }

  static const LineType& line_type(DashStyle dash) {
    for (const LineType& type : kLineTypes) {
      if (type.dash == dash) return type;
    }
    return kLineTypes[0];
  }

  std::string_view layer(TagId tag) const {
    const auto found = layer_of_.find(tag);
    return found == layer_of_.end() ? std::string_view("0") : std::string_view(found->second);
  }

  void extend(const Vec3& p) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (std::isnan(p[axis])) continue;
      low_[axis] = std::min(low_[axis], p[axis]);
      high_[axis] = std::max(high_[axis], p[axis]);
    }
  }

  IoResult<> write_lines() {
    IoResult<> result;
    walk_entities(model_, TreeScope{}, {visibility_, {}}, [&](const Visit& visit) {
      visit_edges(model_, visit, visibility_, [&](const EdgeItem& edge) {
        if (!result || (visibility_ == Visibility::VisibleOnly && (edge.hidden || edge.soft))) return;
        if (count_ == kMaxDxfExportEntities) {
          result = fail(too_many());
          return;
        }
        const Vec3 start = edge.start * factor_;
        const Vec3 end = edge.end * factor_;
        entities_.append("0\nLINE\n8\n");
        entities_.append(layer(edge.tag));
        entities_.push_back('\n');
        point_texts_.append(entities_, 0, start);
        point_texts_.append(entities_, 1, end);
        ++count_;
        extend(start);
        extend(end);
      });
    });
    return result;
  }

  IoResult<> write_faces() {
    IoResult<> result;
    walk_entities(model_, TreeScope{}, {visibility_, {}}, [&](const Visit& visit) {
      visit_faces(model_, visit, visibility_, [&](FaceItem& face) {
        if (result) result = write_face(face);
      });
    });
    return result;
  }

  IoResult<> write_face(const FaceItem& face) {
    const auto triangles = triangulate_polygon(face.outer, face.holes, face.normal);
    if (!triangles) return {};
    std::vector<Vec3>& points = points_;
    points.clear();
    points.insert(points.end(), face.outer.begin(), face.outer.end());
    for (const auto& hole : face.holes) points.insert(points.end(), hole.begin(), hole.end());
    for (Vec3& point : points) point *= factor_;
    const LoopSides sides(face, loop_ends_);
    for (const auto& [a, b, c] : *triangles) {
      if (count_ >= kMaxDxfExportEntities) return fail(too_many());
      ++count_;
      if (a >= points.size() || b >= points.size() || c >= points.size()) continue;
      const int flags = (sides.joins(a, b) ? 0 : 1) | (sides.joins(b, c) ? 0 : 2) | (sides.joins(c, a) ? 0 : 8);
      entities_.append("0\n3DFACE\n8\n");
      entities_.append(layer(face.tag));
      entities_.push_back('\n');
      point_texts_.append(entities_, 0, points[a]);
      point_texts_.append(entities_, 1, points[b]);
      point_texts_.append(entities_, 2, points[c]);
      point_texts_.append_last(entities_, 3);
      entities_.append("70\n");
      if (flags >= 10) entities_.push_back('1');
      entities_.push_back(static_cast<char>('0' + flags % 10));
      entities_.push_back('\n');
      extend(points[a]);
      extend(points[b]);
      extend(points[c]);
    }
    return {};
  }

  /// The sides of a face's loops, for indices into its points: the outer loop's, then each hole's, one after another.
  class LoopSides {
   public:
    /// Keeps the loops' ends in `ends`, which it clears first.
    LoopSides(const FaceItem& face, std::vector<std::size_t>& ends) : ends_(ends) {
      ends_.clear();
      ends_.push_back(face.outer.size());
      for (const auto& hole : face.holes) ends_.push_back(ends_.back() + hole.size());
    }

    /// Whether `a` and `b` are neighbours along one loop.
    bool joins(std::size_t a, std::size_t b) const { return next(a) == b || next(b) == a; }

   private:
    std::size_t next(std::size_t i) const {
      const auto end = std::upper_bound(ends_.begin(), ends_.end(), i);
      if (end == ends_.end()) return i;
      const std::size_t first = end == ends_.begin() ? 0 : end[-1];
      return i + 1 == *end ? first : i + 1;
    }

    std::vector<std::size_t>& ends_;
  };

  void append_line_types(std::string& out) const {
    fmt::format_to(std::back_inserter(out), "0\nTABLE\n2\nLTYPE\n70\n{}\n", used_dashes_.size());
    for (const LineType& type : kLineTypes) {
      if (!used_dashes_.contains(type.dash)) continue;
      double total = type.pattern.empty() ? -0.0 : 0.0;
      std::string elements;
      for (std::size_t i = 0; i < type.pattern.size(); ++i) {
        const double value = type.pattern[i] * pattern_factor_;
        total += value;
        fmt::format_to(std::back_inserter(elements), "49\n{}\n", number_text(i % 2 == 1 ? -value : value));
      }
      fmt::format_to(std::back_inserter(out), "0\nLTYPE\n2\n{}\n70\n0\n3\n{}\n72\n65\n73\n{}\n40\n{}\n{}", type.name,
                     type.description, type.pattern.size(), number_text(total), elements);
    }
  }

  Bytes assemble() && {
    std::string head;
    // Names are in the Western code page, as readers of R12 drawings expect.
    head += "999\nQuillmere DXF export\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$DWGCODEPAGE\n3\nANSI_1252\n";
    fmt::format_to(std::back_inserter(head), "9\n$INSUNITS\n70\n{}\n", insunits_code(unit_));
    head += "9\n$EXTMIN\n";
    append_point(head, 0, low_);
    head += "9\n$EXTMAX\n";
    append_point(head, 0, high_);
    head += "0\nENDSEC\n0\nSECTION\n2\nTABLES\n";
    append_line_types(head);
    fmt::format_to(std::back_inserter(head), "0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n{}\n", layer_count_);
    head += layers_;
    head += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    constexpr std::string_view kTail = "0\nENDSEC\n0\nEOF\n";
    Bytes out;
    out.reserve(head.size() + entities_.size() + kTail.size());
    append_text(out, head);
    std::move(entities_).move_to(out);
    append_text(out, kTail);
    return out;
  }

  const Model& model_;
  Visibility visibility_;
  LengthUnit unit_;
  double factor_;
  double pattern_factor_;
  std::string layers_;
  std::size_t layer_count_ = 1;
  std::unordered_map<TagId, std::string> layer_of_;
  std::set<DashStyle> used_dashes_;
  EntityText entities_;
  PointTexts point_texts_;
  std::vector<Vec3> points_;
  std::vector<std::size_t> loop_ends_;
  std::uint64_t count_ = 0;
  Vec3 low_{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  Vec3 high_ = -low_;
};

}  // namespace

IoResult<Bytes> write_dxf(const Model& model, Visibility visibility, LengthUnit unit) {
  return DxfWriter(model, visibility, unit).run();
}

}  // namespace qm
