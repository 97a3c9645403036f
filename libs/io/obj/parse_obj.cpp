#include "io/obj/parse_obj.h"

#include <cmath>
#include <span>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/number_text.h"
#include "io/import/byte_budget.h"
#include "io/import/import_mesh.h"
#include "io/import/text_lines.h"
#include "io/obj/statement.h"

namespace qm {
namespace {

/// Of vertices, of texture coordinates and of elements.
constexpr std::size_t kMaxCount = 20'000'000;
constexpr std::size_t kMaxCorners = 100'000;

using Arguments = std::span<const std::string_view>;

std::optional<std::int64_t> leading_index(std::string_view corner) {
  return parse_i64(corner.substr(0, corner.find('/')));
}

/// The place in a list of an index that counts from 1, or back from the end when it is negative.
std::optional<std::uint32_t> resolve_index(std::int64_t index, std::int64_t count) {
  if (index == 0 || index > count || index < -count) return std::nullopt;
  return static_cast<std::uint32_t>(index > 0 ? index - 1 : count + index);
}

class ObjParser {
 public:
  ObjParser(ByteView bytes, const FileAccess& access, const Mat4& to_model)
      : lines_(bytes), access_(access), to_model_(to_model) {}

  IoResult<ObjFile> run() && {
    while (const std::optional<std::string_view> line = next_logical_line()) QM_TRY(apply(ObjStatement(*line)));
    return std::move(file_);
  }

 private:
  /// A line that ends in a backslash goes on in the next.
  std::optional<std::string_view> next_logical_line() {
    std::optional<std::string_view> line = lines_.next();
    line_number_ = lines_.number();
    if (!line || !line->ends_with('\\')) return line;
    for (joined_.clear(); line && line->ends_with('\\'); line = lines_.next()) joined_.append(*line).back() = ' ';
    return joined_.append(line.value_or(""));
  }

  std::string place() const { return fmt::format("OBJ line {}", line_number_); }
  auto refuse(std::string_view message) const { return fail(IoError::parse(place(), message)); }

  IoResult<> require_room(std::size_t count, std::string_view what, std::size_t limit = kMaxCount) const {
    if (count >= limit) return fail(IoError::limit(place(), what, limit));
    return {};
  }

  IoResult<> apply(const ObjStatement& statement) {
    const std::string_view keyword = statement.keyword();
    if (keyword == "v") return add_vertex(statement.arguments());
    if (keyword == "vt") return add_texture_coordinate(statement.arguments());
    if (keyword == "f" || keyword == "fo") return add_element(ObjElement::Kind::Face, statement.arguments());
    if (keyword == "l") return add_element(ObjElement::Kind::Line, statement.arguments());
    if (keyword == "mtllib") return read_libraries(statement);
    if (keyword == "usemtl") use_material(statement.name());
    return {};
  }

  IoResult<> add_vertex(Arguments arguments) {
    QM_TRY(require_room(file_.vertices.size(), "vertex count"));
    Vec3 point;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (axis == arguments.size()) return refuse("v needs 3 coordinates");
      const std::optional<double> number = parse_double(arguments[axis]);
      if (!number) return refuse(fmt::format("bad number {}", arguments[axis]));
      point[axis] = *number;
    }
    point = mat4_transform_point(to_model_, point);
    if (const auto problem = coordinate_problem(point)) return refuse(fmt::format("coordinate {}", *problem));
    file_.vertices.push_back(point);
    return {};
  }

  IoResult<> add_texture_coordinate(Arguments arguments) {
    QM_TRY(require_room(texture_coordinates_.size(), "texture coordinate count"));
    const auto number = [&](std::size_t i) {
      return i < arguments.size() ? parse_double(arguments[i]).value_or(NAN) : 0;
    };
    texture_coordinates_.push_back({number(0), number(1)});
    return {};
  }

  IoResult<std::uint32_t> vertex_of(std::string_view corner) const {
    const std::optional<std::int64_t> index = leading_index(corner);
    if (!index) return refuse(fmt::format("bad index {}", corner));
    if (const auto vertex = resolve_index(*index, std::ssize(file_.vertices))) return *vertex;
    return refuse(fmt::format("index {} out of range (1..={})", corner, file_.vertices.size()));
  }

  std::optional<Vec2> texture_coordinate_of(std::string_view corner) const {
    const std::size_t slash = corner.find('/');
    if (slash == corner.npos) return std::nullopt;
    const auto index =
        resolve_index(leading_index(corner.substr(slash + 1)).value_or(0), std::ssize(texture_coordinates_));
    if (!index || !is_finite(texture_coordinates_[*index])) return std::nullopt;
    return texture_coordinates_[*index];
  }

  IoResult<> add_element(ObjElement::Kind kind, Arguments corners) {
    QM_TRY(require_room(file_.elements.size(), "face count"));
    ObjElement element{kind, material_};
    element.corners.reserve(corners.size());
    for (const std::string_view corner : corners) {
      QM_TRY(require_room(element.corners.size(), "corners per element", kMaxCorners));
      element.corners.push_back(QM_TRY(vertex_of(corner)));
      if (const auto coordinate = texture_coordinate_of(corner)) element.texture_coordinates.push_back(*coordinate);
    }
    if (kind == ObjElement::Kind::Line && corners.size() < 2) return refuse("l needs at least 2 vertices");
    if (kind == ObjElement::Kind::Face && corners.size() < 3) return refuse("f needs at least 3 vertices");
    if (element.texture_coordinates.size() != corners.size()) element.texture_coordinates.clear();
    file_.elements.push_back(std::move(element));
    return {};
  }

  void use_material(const std::string& name) {
    material_.reset();
    if (name.empty()) return;
    const auto [entry, is_new] = material_numbers_.try_emplace(name, file_.material_names.size());
    if (is_new) file_.material_names.push_back(name);
    material_ = entry->second;
  }

  /// Whether it was found.
  IoResult<bool> read_library(std::string_view name) {
    const std::optional<Bytes> bytes = access_(name);
    if (!bytes) return false;
    QM_TRY(library_budget_.spend(bytes->size()));
    read_mtl(*bytes, file_.library);
    return true;
  }

  /// The words are one name with blanks in it, or else several names.
  IoResult<> read_libraries(const ObjStatement& statement) {
    if (statement.arguments().size() > 1 && QM_TRY(read_library(statement.name()))) return {};
    for (const std::string_view name : statement.arguments()) {
      if (!QM_TRY(read_library(name))) file_.warnings.push_back(fmt::format("material library {} not found", name));
    }
    return {};
  }

  TextLines lines_;
  const FileAccess& access_;
  Mat4 to_model_;
  std::string joined_;
  std::size_t line_number_ = 0;

  ObjFile file_;
  ByteBudget library_budget_{"OBJ", "material libraries"};
  std::vector<Vec2> texture_coordinates_;
  std::unordered_map<std::string, std::uint32_t> material_numbers_;
  std::optional<std::uint32_t> material_;
};

}  // namespace

IoResult<ObjFile> parse_obj(ByteView bytes, const FileAccess& access, const Mat4& to_model) {
  if (bytes.size() > kMaxImportFileBytes) return fail(IoError::limit("OBJ", "file size", kMaxImportFileBytes));
  return ObjParser(bytes, access, to_model).run();
}

}  // namespace qm
