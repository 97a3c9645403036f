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
#include "base/touch_pages.h"
#include "geom/triangulate.h"
#include "io/dxf/code_page.h"
#include "io/dxf/layers.h"
#include "model/core/tags.h"
#include "model/core/tolerances.h"
#include "model/core/walk_items.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

constexpr std::size_t kMaxLayerNameChars = 255;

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

/// Whether a corner of the triangle stands within `tolerance` of the side across it. The model holds such a corner to
/// lie on that side, so the triangle has no width that a reader welding at the model's tolerance could keep: the
/// faces around it meet without it, and its sides are written as lines all the same.
bool is_sliver(const Vec3& a, const Vec3& b, const Vec3& c, double tolerance) {
  const double longest = std::sqrt(std::max({distance_squared(a, b), distance_squared(b, c), distance_squared(c, a)}));
  // The height over the longest side is the least of the three.
  return length(cross(b - a, c - a)) <= tolerance * longest;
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

/// The drawing's text, laid out once in the buffer that is returned: its room is reserved from the model's counts up
/// front, so that the pages are touched once and nothing is copied as it grows. The header, which needs the extents
/// of everything written, goes in front at the end.
class EntityText {
 public:
  void reserve(std::size_t bytes) {
    bytes_.reserve(bytes);
    advise_large_pages(bytes_.data(), bytes_.capacity());
  }

  /// Appends `text` whole, so that `set_back` can reach back into it.
  void append(std::string_view text) {
    if (static_cast<std::size_t>(end_ - at_) < text.size()) grow(text.size());
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }

  void push_back(char c) {
    if (at_ == end_) grow(1);
    *at_++ = c;
  }

  /// Sets the byte `at` back from the end, within the last piece appended.
  void set_back(std::size_t at, char c) { *(at_ - at) = c; }

  /// The text between `head` and `tail`.
  Bytes finish(std::string_view head, std::string_view tail) && {
    bytes_.resize(used());
    bytes_.reserve(head.size() + bytes_.size() + tail.size());
    const auto bytes = [](std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); };
    bytes_.insert(bytes_.begin(), bytes(head), bytes(head) + head.size());
    bytes_.insert(bytes_.end(), bytes(tail), bytes(tail) + tail.size());
    return std::move(bytes_);
  }

 private:
  /// Opens the text by a step that stays in the cache while it is written over.
  static constexpr std::size_t kStepBytes = std::size_t{1} << 18;

  std::size_t used() const { return bytes_.empty() ? 0 : static_cast<std::size_t>(at_ - data()); }
  char* data() { return reinterpret_cast<char*>(bytes_.data()); }
  const char* data() const { return reinterpret_cast<const char*>(bytes_.data()); }

  /// Past the reserved room the buffer grows as a vector does, which copies it.
  void grow(std::size_t at_least) {
    const std::size_t at = used();
    bytes_.resize(at + std::max(kStepBytes, at_least));
    at_ = data() + at;
    end_ = data() + bytes_.size();
  }

  Bytes bytes_;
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
    const Point& point = nearby(key, p);
    last_ = {std::string_view(texts_).substr(point.start, point.size), point.second_code, point.third_code};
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
  /// A point and where its text lies in `texts_`.
  struct Point {
    Key key{};
    std::size_t start = 0;
    std::uint16_t size = 0;
    std::uint16_t second_code = 0;
    std::uint16_t third_code = 0;
  };
  /// A point's place in `points_`, one more than its index (0 marks a free slot), and its hash's low half, which
  /// settles most mismatches without reading the point. Slots are small so that the table stays in the cache, and
  /// the points lie in the order they were first met, which is near the order they are met again.
  struct Slot {
    std::uint32_t check = 0;
    std::uint32_t point = 0;
  };

  /// Compares in line, where `==` on arrays calls `memcmp`.
  static bool same(const Key& a, const Key& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

  static std::uint64_t hash(const Key& key) {
    std::uint64_t hash = 0;
    for (const std::uint64_t bits : key) hash = (hash ^ bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull;
    return hash;
  }

  /// The point at `p`, first among the last few met: neighbouring lines and faces share corners, which are found
  /// there without reaching into the table.
  const Point& nearby(const Key& key, const Vec3& p) {
    for (const std::uint32_t n : latest_) {
      if (n != 0 && same(points_[n - 1].key, key)) return points_[n - 1];
    }
    const Point& point = find_or_add(key, p);
    latest_[next_latest_] = static_cast<std::uint32_t>(&point - points_.data()) + 1;
    next_latest_ = (next_latest_ + 1) % latest_.size();
    return point;
  }

  /// The point at `p`, whose text is made when it is new. The table is open, at most half full.
  const Point& find_or_add(const Key& key, const Vec3& p) {
    if (2 * (points_.size() + 1) > slots_.size()) rehash(std::max<std::size_t>(1024, 2 * slots_.size()));
    const std::uint64_t hashed = hash(key);
    const auto check = static_cast<std::uint32_t>(hashed);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashed >> shift_;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.point == 0) {
        Point& point = points_.emplace_back(Point{.key = key});
        add_text(point, p);
        slot = {check, static_cast<std::uint32_t>(points_.size())};
        return point;
      }
      if (slot.check == check) {
        const Point& point = points_[slot.point - 1];
        if (same(point.key, key)) return point;
      }
    }
  }

  void rehash(std::size_t size) {
    slots_.assign(size, {});
    shift_ = 64 - std::countr_zero(size);
    for (std::size_t n = 0; n < points_.size(); ++n) {
      const std::uint64_t hashed = hash(points_[n].key);
      std::size_t i = hashed >> shift_;
      while (slots_[i].point != 0) i = (i + 1) & (size - 1);
      slots_[i] = {static_cast<std::uint32_t>(hashed), static_cast<std::uint32_t>(n + 1)};
    }
  }

  /// A point's text is at most three numbers of some hundred digits each, so its sizes fit the point's.
  void add_text(Point& point, const Vec3& p) {
    point.start = texts_.size();
    append_point(texts_, 0, p);
    point.size = static_cast<std::uint16_t>(texts_.size() - point.start);
    point.second_code = static_cast<std::uint16_t>(texts_.find("\n20\n", point.start + 3) + 1 - point.start);
    point.third_code =
        static_cast<std::uint16_t>(texts_.find("\n30\n", point.start + point.second_code + 3) + 1 - point.start);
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
  std::vector<Point> points_;
  std::array<std::uint32_t, 8> latest_{};  ///< Places in `points_` as in `Slot`.
  std::size_t next_latest_ = 0;
  int shift_ = 64;
  std::string texts_;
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
    entities_.reserve(estimated_bytes());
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
    // Readers take a layer's name whatever its case, so names that differ in case alone would make one layer.
    std::set<std::string> used{"0"};
    for (const auto& [id, tag] : model_.tags.tags) {
      std::string base(trim(dxf_name_chars(tag.name, kMaxLayerNameChars)));
      if (base.empty()) base = "Layer";
      std::string name = base;
      for (std::uint64_t n = 2; used.contains(to_lower(name)); ++n) name = fmt::format("{}_{}", base, n);
      used.insert(to_lower(name));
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

  /// About the size of the drawing, from its count of lines and triangles; rather more than less, since the room
  /// that stays unused is never touched.
  std::size_t estimated_bytes() const {
    constexpr std::size_t kPointBytes = 60;
    constexpr std::size_t kHeadBytes = 8192;
    std::size_t layer_bytes = 1;
    for (const auto& [id, name] : layer_of_) layer_bytes = std::max(layer_bytes, name.size());
    std::uint64_t lines = 0;
    std::uint64_t triangles = 0;
    walk_entities(model_, TreeScope{}, {visibility_, {}}, [&](const Visit& visit) {
      lines += visit.entities->edges.size();
      // A face of three or four corners makes one or two triangles; larger ones are rare enough to be left to
      // the room that the estimate leaves over.
      triangles += 2 * visit.entities->faces.size();
    });
    lines = std::min(lines, kMaxDxfExportEntities);
    triangles = std::min(triangles, kMaxDxfExportEntities);
    // Past a gigabyte the room is not taken at once: a long layer name on every entity could ask for more than the
    // machine has, and so large a drawing pays little for growing.
    constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 30;
    return std::min(kMostReserved, kHeadBytes + layers_.size() + lines * (12 + layer_bytes + 2 * kPointBytes) +
                                       triangles * (19 + layer_bytes + 4 * kPointBytes));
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
      if (is_sliver(points[a], points[b], points[c], kTolerance * factor_)) continue;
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
    return std::move(entities_).finish(head, kTail);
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
