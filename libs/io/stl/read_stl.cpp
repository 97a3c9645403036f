/*
 * Turns the bytes of an STL file into a model in inches. parse_stl chooses the binary or the ASCII
 * form and yields an StlData; weld_triangles scales, checks and welds its corners, and read_stl_of
 * builds faces from the soup. The records of a binary file stay a view of the caller's bytes, so
 * those must live until the welding is done. A failing step ends the import through QM_TRY.
 */
#include "io/stl/read_stl.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "io/formats.h"
#include "io/import/names.h"
#include "io/import/soup_faces.h"
#include "io/import/text_lines.h"
#include "io/little_endian.h"
#include "io/stl/layout.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "STL";
constexpr std::size_t kMaxFacetVertices = 1024;

/// The triangles, in the file's unit: those of a binary file are read from its records as they are needed.
struct StlData {
  std::string name;
  std::vector<StlTriangle> triangles;
  /// The records of a binary file.
  ByteView records;

  // Empty records mean that the vector counts, so a binary file of no triangles also gives 0.
  std::size_t size() const { return records.empty() ? triangles.size() : records.size() / kStlRecordBytes; }

  StlTriangle operator[](std::size_t i) const {
    if (records.empty()) return triangles[i];
    // Skips the record's stored normal, which takes no part in the import: triangle 2 starts at 2
    // * 50 + 12 = 112.
    return load_little_endian<StlTriangle>(records, i * kStlRecordBytes + sizeof(Vec3f));
  }
};

IoError too_many_triangles() { return IoError::limit(kFormat, "triangle count", kMaxFileTriangles); }

bool is_binary(ByteView bytes) {
  return bytes.size() >= kStlFirstRecord &&
         bytes.size() == kStlFirstRecord + kStlRecordBytes * load_little_endian<std::uint32_t>(bytes, kStlHeaderBytes);
}

bool is_ascii(std::string_view text) {
  // For blank text the search gives npos, which the minimum turns into the whole length, so that
  // the prefix never exceeds the text.
  text.remove_prefix(std::min(text.find_first_not_of(" \t\n\f\r"), text.size()));
  return equal_ignoring_ascii_case(text.substr(0, 5), "solid");
}

IoResult<StlData> parse_binary(ByteView bytes) {
  // Needs bytes that passed is_binary: the division then leaves no remainder and gives the count
  // in the file.
  const std::size_t count = (bytes.size() - kStlFirstRecord) / kStlRecordBytes;
  if (count > kMaxFileTriangles) return fail(too_many_triangles());
  return StlData{lossy_utf8(text_of(bytes.first(kStlHeaderBytes))), {}, bytes.subspan(kStlFirstRecord)};
}

// Reads line by line, with the first word as the keyword in any letter case. Corners gather in
// facet_ between "outer" and "endloop", and run moves the triangles out, so a parser serves once.
class AsciiParser {
 public:
  explicit AsciiParser(ByteView bytes) : lines_(bytes) {}

  IoResult<StlData> run() && {
    while (const std::optional<std::string_view> line = lines_.next()) {
      const std::vector<std::string_view> words = split_words(*line);
      if (!words.empty()) QM_TRY(statement(to_lower(words.front()), std::span(words).subspan(1)));
    }
    // Only an open loop is an error here; a file may end without "endfacet" or "endsolid".
    if (in_loop_) return fail(IoError::parse(kFormat, "file ends inside a facet"));
    return StlData{name_.value_or(""), std::move(triangles_)};
  }

 private:
  using Arguments = std::span<const std::string_view>;

  std::string place() const { return fmt::format("STL line {}", lines_.number()); }
  auto refuse(std::string_view message) const { return fail(IoError::parse(place(), message)); }

  IoResult<> statement(std::string_view keyword, Arguments arguments) {
    if (keyword == "vertex") return add_vertex(arguments);
    if (keyword == "endloop") return end_loop();
    if (keyword == "outer") {
      // end_loop leaves its corners in place, so they are dropped here, before the next facet.
      facet_.clear();
      in_loop_ = true;
    } else if (keyword == "solid") {
      // The first solid gives the name; the triangles of later solids join the same list.
      if (!name_) name_ = join(arguments, " ");
    } else if (keyword != "facet" && keyword != "endfacet" && keyword != "endsolid") {
      return refuse("unexpected keyword " + quoted_text(keyword));
    }
    return {};
  }

  IoResult<> add_vertex(Arguments arguments) {
    if (!in_loop_) return refuse("vertex outside 'outer loop'");
    Vec3 point;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // Tested before the argument is read, so a short line is refused; words after the third are
      // ignored.
      if (axis == arguments.size()) return refuse("vertex needs 3 coordinates");
      const std::optional<double> number = parse_double(arguments[axis]);
      if (!number) return refuse("bad number " + quoted_text(arguments[axis]));
      point[axis] = *number;
    }
    // Stops a loop that never closes from growing without bound: vertex 1024 is taken, the next
    // one refused.
    if (facet_.size() == kMaxFacetVertices)
      return fail(IoError::limit(place(), "vertices per facet", kMaxFacetVertices));
    facet_.push_back(to_vec3f(point));
    return {};
  }

  IoResult<> end_loop() {
    if (facet_.size() < 3) return refuse("facet with fewer than 3 vertices");
    // A loop of n corners makes n - 2 triangles. The test above keeps the subtraction from
    // wrapping below zero.
    if (triangles_.size() + facet_.size() - 2 > kMaxFileTriangles) return fail(too_many_triangles());
    // A fan around the first corner: corners 0 1 2 3 become 0 1 2 and 0 2 3.
    for (std::size_t i = 2; i < facet_.size(); ++i) triangles_.push_back({facet_[0], facet_[i - 1], facet_[i]});
    in_loop_ = false;
    return {};
  }

  TextLines lines_;
  std::optional<std::string> name_;
  std::vector<StlTriangle> triangles_;
  std::vector<Vec3f> facet_;
  bool in_loop_ = false;
};

IoResult<StlData> parse_stl(ByteView bytes) {
  if (bytes.size() > kMaxImportFileBytes) return fail(IoError::limit(kFormat, "file size", kMaxImportFileBytes));
  if (is_binary(bytes)) return parse_binary(bytes);
  if (is_ascii(text_of(bytes))) return AsciiParser(bytes).run();
  return fail(IoError::parse(
      kFormat, "neither a binary STL (size does not match the triangle count) nor an ASCII STL (no 'solid')"));
}

IoResult<WeldedSoup> weld_triangles(const StlData& triangles, double scale, ImportCounters& counters) {
  const auto corners_of = [&](std::size_t i) {
    const auto [a, b, c] = triangles[i];
    return std::array{to_vec3(a) * scale, to_vec3(b) * scale, to_vec3(c) * scale};
  };
  // Every corner is checked after scaling and before any is welded. The records of a binary file
  // have not been looked at until now. The index in the message counts from 0.
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    for (const Vec3& corner : corners_of(i)) {
      const std::optional<std::string_view> problem = coordinate_problem(corner);
      if (problem) return fail(IoError::parse(kFormat, fmt::format("triangle {}: {} coordinate", i, *problem)));
    }
  }
  return weld_soup(triangles.size(), corners_of, counters);
}

PlanarRegions regions_of(const WeldedSoup& soup, const ImportOptions& options) {
  if (options.merge_coplanar) return merge_coplanar_triangles(soup.positions, soup.triangles);
  PlanarRegions regions;
  for (std::uint32_t i = 0; i < soup.triangles.size(); ++i) regions.add_triangle(soup.triangles, i);
  return regions;
}

/// Reads `bytes`, and empties `file`, which holds them if it is given, once they are no longer needed.
IoResult<ImportResult> read_stl_of(ByteView bytes, const ImportOptions& options, Bytes* file) {
  StlData data = QM_TRY(parse_stl(bytes));
  ImportCounters counters;
  const double scale = inches_per_unit(unit_of_numbers(FormatKind::Stl, options.unit));
  const WeldedSoup soup = QM_TRY(weld_triangles(data, scale, counters));
  const std::string name = clean_import_name(data.name, kFormat);
  // The order matters: the name is taken first, then the view is dropped, then the file it pointed
  // into. Swapping with a temporary gives the memory back, and `bytes` must not be read after it.
  data = {};
  if (file) Bytes().swap(*file);

  ImportResult result;
  const auto unpainted = [](std::span<const std::uint32_t>) { return FaceAttrs(); };
  QM_TRY(
      in_file("import", add_soup_faces(result.model.root, soup, regions_of(soup, options), unpainted, {}, counters)));
  return finish_import(std::move(result), counters, options, kFormat, name);
}

}  // namespace

IoResult<ImportResult> read_stl(ByteView bytes, const ImportOptions& options) {
  return read_stl_of(bytes, options, nullptr);
}

IoResult<ImportResult> read_stl(Bytes&& file, const ImportOptions& options) {
  // The view and the pointer name the same buffer. When parsing or welding fails, the caller's
  // file keeps its contents.
  return read_stl_of(file, options, &file);
}

}  // namespace qm
