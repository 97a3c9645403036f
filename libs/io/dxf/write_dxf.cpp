#include "io/dxf/write_dxf.h"

#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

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
    return assemble();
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
    const std::vector<EdgeItem> edges = collect_edges(model_, TreeScope{}, {visibility_, {}});
    // A line takes some 100 bytes; growing the text step by step would copy it over and over.
    entities_.reserve(edges.size() * 112);
    for (const EdgeItem& edge : edges) {
      if (visibility_ == Visibility::VisibleOnly && (edge.hidden || edge.soft)) continue;
      if (count_ == kMaxDxfExportEntities) return fail(too_many());
      const Vec3 start = edge.start * factor_;
      const Vec3 end = edge.end * factor_;
      fmt::format_to(std::back_inserter(entities_), "0\nLINE\n8\n{}\n", layer(edge.tag));
      append_point(entities_, 0, start);
      append_point(entities_, 1, end);
      ++count_;
      extend(start);
      extend(end);
    }
    return {};
  }

  IoResult<> write_faces() {
    const std::vector<FaceItem> faces = collect_faces(model_, TreeScope{}, {visibility_, {}});
    entities_.reserve(entities_.size() + faces.size() * 2 * 224);
    for (const FaceItem& face : faces) {
      const auto triangles = triangulate_polygon(face.outer, face.holes, face.normal);
      if (!triangles) continue;
      std::vector<Vec3> points = polygon_points(face.outer, face.holes);
      for (Vec3& point : points) point *= factor_;
      const std::unordered_set<std::uint64_t> sides = loop_sides(face);
      const auto is_side = [&](std::uint32_t a, std::uint32_t b) {
        return sides.contains(side_key(std::min(a, b), std::max(a, b)));
      };
      for (const auto& [a, b, c] : *triangles) {
        if (count_ >= kMaxDxfExportEntities) return fail(too_many());
        ++count_;
        if (a >= points.size() || b >= points.size() || c >= points.size()) continue;
        const int flags = (is_side(a, b) ? 0 : 1) | (is_side(b, c) ? 0 : 2) | (is_side(c, a) ? 0 : 8);
        entities_ += "0\n3DFACE\n8\n";
        entities_ += layer(face.tag);
        entities_ += '\n';
        append_point(entities_, 0, points[a]);
        append_point(entities_, 1, points[b]);
        append_point(entities_, 2, points[c]);
        append_point(entities_, 3, points[c]);
        entities_ += "70\n";
        entities_ += std::to_string(flags);
        entities_ += '\n';
        extend(points[a]);
        extend(points[b]);
        extend(points[c]);
      }
    }
    return {};
  }

  static std::uint64_t side_key(std::uint32_t low, std::uint32_t high) { return (std::uint64_t{low} << 32) | high; }

  /// The sides of the face's loops, as pairs of indices into its points.
  static std::unordered_set<std::uint64_t> loop_sides(const FaceItem& face) {
    std::unordered_set<std::uint64_t> sides;
    std::uint32_t first = 0;
    const auto add_loop = [&](std::size_t size) {
      const auto n = static_cast<std::uint32_t>(size);
      for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t a = first + j;
        const std::uint32_t b = first + (j + 1) % n;
        sides.insert(side_key(std::min(a, b), std::max(a, b)));
      }
      first += n;
    };
    add_loop(face.outer.size());
    for (const auto& hole : face.holes) add_loop(hole.size());
    return sides;
  }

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

  Bytes assemble() const {
    std::string out;
    out.reserve(layers_.size() + entities_.size() + 1024);
    // Names are in the Western code page, as readers of R12 drawings expect.
    out += "999\nQuillmere DXF export\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$DWGCODEPAGE\n3\nANSI_1252\n";
    fmt::format_to(std::back_inserter(out), "9\n$INSUNITS\n70\n{}\n", insunits_code(unit_));
    out += "9\n$EXTMIN\n";
    append_point(out, 0, low_);
    out += "9\n$EXTMAX\n";
    append_point(out, 0, high_);
    out += "0\nENDSEC\n0\nSECTION\n2\nTABLES\n";
    append_line_types(out);
    fmt::format_to(std::back_inserter(out), "0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n{}\n", layer_count_);
    out += layers_;
    out += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    out += entities_;
    out += "0\nENDSEC\n0\nEOF\n";
    return to_bytes(out);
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
  std::string entities_;
  std::uint64_t count_ = 0;
  Vec3 low_{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  Vec3 high_ = -low_;
};

}  // namespace

IoResult<Bytes> write_dxf(const Model& model, Visibility visibility, LengthUnit unit) {
  return DxfWriter(model, visibility, unit).run();
}

}  // namespace qm
