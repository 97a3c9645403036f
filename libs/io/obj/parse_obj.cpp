/*
 * Turns the bytes of an OBJ file into one mesh in a single pass. `parse_obj` checks the size and
 * hands over to a parser that serves once: `run` joins continued lines, splits each into words,
 * and `apply` picks the handler by keyword. Vertices and texture coordinates gather in lists for
 * the whole file, and an element can refer just to those read before it. A vertex enters the mesh
 * when an element first uses it, so loose vertices stay out. The first error ends the reading,
 * while a missing material library is a warning.
 */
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
#include "model/core/tolerances.h"

namespace qm {
namespace {

/// Of vertices, of texture coordinates and of elements.
constexpr std::size_t kMaxCount = 20'000'000;
// For one face or line. It is checked before each corner is taken.
constexpr std::size_t kMaxCorners = 100'000;
/// The most faces that the import takes into one container.
constexpr std::size_t kMaxKeptFaces = kMaxEntitiesPerKind;

using Arguments = std::span<const std::string_view>;

enum class Element { Face, Line };

std::optional<std::int64_t> leading_index(std::string_view corner) {
  // Without a slash, `find` gives `npos` and the whole word is read. "5/2/3" gives 5.
  return parse_i64(corner.substr(0, corner.find('/')));
}

/// The place in a list of an index that counts from 1, or back from the end when it is negative.
std::optional<std::uint32_t> resolve_index(std::int64_t index, std::int64_t count) {
  // With a count of 5, index 1 gives 0, 5 gives 4, -1 gives 4 and -5 gives 0, while 0, 6 and -6
  // give nothing. The cast cannot overflow, since `kMaxCount` bounds both lists that are looked up
  // this way.
  if (index == 0 || index > count || index < -count) return std::nullopt;
  return static_cast<std::uint32_t>(index > 0 ? index - 1 : count + index);
}

class ObjParser {
 public:
  ObjParser(ByteView bytes, const FileAccess& access, const Mat4& to_model)
      : lines_(bytes), access_(access), to_model_(to_model) {}

  // Callable on a temporary alone, because it moves `file_` out and leaves the parser spent.
  IoResult<ObjFile> run() && {
    while (const std::optional<std::string_view> line = next_logical_line()) {
      statement_.read(*line);
      // The words of `statement_` point into the line, which may stand in `joined_`, so a
      // statement has to be applied before the next line is fetched.
      QM_TRY(apply(statement_));
    }
    return std::move(file_);
  }

 private:
  /// A line that ends in a backslash goes on in the next.
  std::optional<std::string_view> next_logical_line() {
    std::optional<std::string_view> line = lines_.next();
    // Taken before the loop reads further, so an error in a continued line names the line where
    // the statement starts.
    line_number_ = lines_.number();
    if (!line || !line->ends_with('\\')) return line;
    // The backslash turns into a blank, so that words on both sides stay apart: "f 1 2\" and "3 4"
    // become "f 1 2 3 4". If the file ends after a backslash, what was joined so far is the line.
    for (joined_.clear(); line && line->ends_with('\\'); line = lines_.next()) joined_.append(*line).back() = ' ';
    return joined_.append(line.value_or(""));
  }

  std::string place() const { return fmt::format("OBJ line {}", line_number_); }
  auto refuse(std::string_view message) const { return fail(IoError::parse(place(), message)); }

  // `count` is what is held before the addition, so exactly `limit` items fit.
  IoResult<> require_room(std::size_t count, std::string_view what, std::size_t limit = kMaxCount) const {
    if (count >= limit) return fail(IoError::limit(place(), what, limit));
    return {};
  }

  IoResult<> apply(const ObjStatement& statement) {
    const std::string_view keyword = statement.keyword();
    // A keyword that matches none of these is passed over without an error.
    if (keyword == "v") return add_vertex(statement.arguments());
    if (keyword == "vt") return add_texture_coordinate(statement.arguments());
    if (keyword == "f" || keyword == "fo") return add_element(Element::Face, statement.arguments());
    if (keyword == "l") return add_element(Element::Line, statement.arguments());
    if (keyword == "mtllib") return read_libraries(statement);
    if (keyword == "usemtl") use_material(statement.name());
    return {};
  }

  // Words after the third coordinate are ignored.
  IoResult<> add_vertex(Arguments arguments) {
    QM_TRY(require_room(vertices_.size(), "vertex count"));
    Vec3 point;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (axis == arguments.size()) return refuse("v needs 3 coordinates");
      const std::optional<double> number = parse_double(arguments[axis]);
      if (!number) return refuse(fmt::format("bad number {}", arguments[axis]));
      point[axis] = *number;
    }
    // The check comes after the transform, so the coordinate limits apply in the model's unit and
    // not in the file's.
    point = mat4_transform_point(to_model_, point);
    if (const auto problem = coordinate_problem(point)) return refuse(fmt::format("coordinate {}", *problem));
    vertices_.push_back(point);
    // One entry for each vertex, since `position_of` looks up both lists with the same index.
    positions_.push_back(kNotUsed);
    return {};
  }

  // A missing number counts as 0 and an unreadable one as NaN: "vt 0.5" gives (0.5, 0). Even an
  // unusable entry takes its place in the list, because later indices count on it; `add_corner`
  // leaves it out.
  IoResult<> add_texture_coordinate(Arguments arguments) {
    QM_TRY(require_room(texture_coordinates_.size(), "texture coordinate count"));
    const auto number = [&](std::size_t i) {
      return i < arguments.size() ? parse_double(arguments[i]).value_or(NAN) : 0;
    };
    texture_coordinates_.push_back({number(0), number(1)});
    return {};
  }

  /// Takes the vertex of a corner "v", "v/vt", "v//vn" or "v/vt/vn" into `corners_`, and its texture coordinates into
  /// `coordinates_` where it names usable ones.
  IoResult<> add_corner(std::string_view corner) {
    const std::size_t slash = corner.find('/');
    const std::optional<std::int64_t> index = parse_i64(corner.substr(0, slash));
    if (!index) return refuse(fmt::format("bad index {}", corner));
    // A negative index counts back from the vertices read so far, so the same -1 means another
    // vertex further down the file.
    const auto vertex = resolve_index(*index, std::ssize(vertices_));
    if (!vertex) return refuse(fmt::format("index {} out of range (1..={})", corner, vertices_.size()));
    corners_.push_back(*vertex);
    if (slash == corner.npos) return {};
    // For "v//vn" nothing stands before the second slash, and the 0 put in for it is an index that
    // `resolve_index` turns down. A bad texture index is no error: it leaves `coordinates_`
    // shorter than `corners_`, and the face then counts as having none.
    const auto coordinate =
        resolve_index(leading_index(corner.substr(slash + 1)).value_or(0), std::ssize(texture_coordinates_));
    if (coordinate && is_finite(texture_coordinates_[*coordinate]))
      coordinates_.push_back(texture_coordinates_[*coordinate]);
    return {};
  }

  IoResult<> add_element(Element kind, Arguments corners) {
    QM_TRY(require_room(elements_, "face count"));
    corners_.clear();
    coordinates_.clear();
    for (const std::string_view corner : corners) {
      QM_TRY(require_room(corners_.size(), "corners per element", kMaxCorners));
      QM_TRY(add_corner(corner));
    }
    if (kind == Element::Line && corners.size() < 2) return refuse("l needs at least 2 vertices");
    if (kind == Element::Face && corners.size() < 3) return refuse("f needs at least 3 vertices");
    ++elements_;
    if (kind == Element::Face) {
      // The flag lets a material into the order once, at its first face. Lines do not bring a
      // material into use.
      if (material_ && !material_in_use_[*material_]) {
        material_in_use_[*material_] = true;
        file_.materials_in_use_order.push_back(*material_);
      }
      // Past that many faces the import refuses the mesh, so the file is only read on for its errors.
      if (++file_.face_count == kMaxKeptFaces + 1) drop_mesh();
    }
    // Lines are dropped from here on too: after `drop_mesh`, `positions_` still holds indices into
    // the list that was emptied, so `position_of` must not run again.
    if (file_.face_count > kMaxKeptFaces) return {};
    if (kind == Element::Line) {
      // A line of n corners becomes n - 1 edges: "l 1 2 3" gives 1-2 and 2-3.
      for (std::size_t i = 1; i < corners_.size(); ++i)
        file_.lines.push_back({{}, position_of(corners_[i - 1]), position_of(corners_[i])});
      return {};
    }
    // Overwrites the vertex numbers of the file with indices into the mesh.
    for (std::uint32_t& corner : corners_) corner = position_of(corner);
    file_.faces.append(corners_);
    file_.face_materials.push_back(material_.value_or(ObjFile::kNoMaterial));
    // Has to follow the `append`, because it works out the corners of earlier faces from the
    // total.
    add_face_coordinates();
    return {};
  }

  /// The texture coordinates of the face just added, where it has one for each corner.
  void add_face_coordinates() {
    const bool has_them = coordinates_.size() == corners_.size();
    std::vector<Vec2>& all = file_.corner_coordinates;
    if (!has_them && all.empty()) return;
    // The first face with coordinates fills in for all faces before it. After two quads without
    // any, a triangle brings the total to 11 corners, so 11 - 3 = 8 NaN entries come first and
    // then its own 3.
    if (all.empty()) all.resize(file_.faces.values().size() - corners_.size(), kNoCoordinates);
    if (has_them) {
      all.insert(all.end(), coordinates_.begin(), coordinates_.end());
    } else {
      all.resize(all.size() + corners_.size(), kNoCoordinates);
    }
  }

  void drop_mesh() {
    // Swapping in an empty list and letting the old one go gives a vector's memory back, which
    // `clear` would not do. The face count, materials and warnings stay.
    std::exchange(file_.positions, {});
    std::exchange(file_.faces, {});
    std::exchange(file_.face_materials, {});
    std::exchange(file_.corner_coordinates, {});
    std::exchange(file_.lines, {});
  }

  /// Where a vertex stands in the mesh, which takes it when an element first uses it.
  std::uint32_t position_of(std::uint32_t vertex) {
    // Vertices 7, 3, 7 in an empty mesh get positions 0, 1, 0. Vertices are matched by number, not
    // by place, so two with equal coordinates stay two.
    if (positions_[vertex] == kNotUsed) {
      positions_[vertex] = static_cast<std::uint32_t>(file_.positions.size());
      file_.positions.push_back(vertices_[vertex]);
    }
    return positions_[vertex];
  }

  void use_material(const std::string& name) {
    // A `usemtl` without a name goes back to no material.
    material_.reset();
    if (name.empty()) return;
    // The size before the insertion is the index that a new name is about to get in
    // `material_names` and `material_in_use_`, which grow together.
    const auto [entry, is_new] = material_numbers_.try_emplace(name, file_.material_names.size());
    if (is_new) {
      file_.material_names.push_back(name);
      material_in_use_.push_back(false);
    }
    material_ = entry->second;
  }

  /// Whether it was found.
  IoResult<bool> read_library(std::string_view name) {
    const std::optional<Bytes> bytes = access_(name);
    if (!bytes) return false;
    // One budget covers all the libraries of the file, and each is charged before it is read.
    QM_TRY(library_budget_.spend(bytes->size()));
    read_mtl(*bytes, file_.library);
    return true;
  }

  /// The words are one name with blanks in it, or else several names.
  IoResult<> read_libraries(const ObjStatement& statement) {
    // "mtllib my wood.mtl" is tried as "my wood.mtl" first, then as "my" and "wood.mtl". A single
    // word skips the first try, which would ask for the same name twice.
    if (statement.arguments().size() > 1 && QM_TRY(read_library(statement.name()))) return {};
    for (const std::string_view name : statement.arguments()) {
      if (!QM_TRY(read_library(name))) file_.warnings.push_back(fmt::format("material library {} not found", name));
    }
    return {};
  }

  TextLines lines_;
  ObjStatement statement_;
  // Held by reference, so the caller's function must outlive the parser.
  const FileAccess& access_;
  Mat4 to_model_;
  std::string joined_;
  std::size_t line_number_ = 0;

  static constexpr std::uint32_t kNotUsed = UINT32_MAX;
  static constexpr Vec2 kNoCoordinates{NAN, NAN};

  ObjFile file_;
  ByteBudget library_budget_{"OBJ", "material libraries"};
  /// Every vertex of the file, and where the mesh has it.
  std::vector<Vec3> vertices_;
  std::vector<std::uint32_t> positions_;
  std::vector<Vec2> texture_coordinates_;
  /// Faces and lines.
  std::size_t elements_ = 0;
  /// Room for the element being read: its vertices and texture coordinates.
  std::vector<std::uint32_t> corners_;
  std::vector<Vec2> coordinates_;
  std::unordered_map<std::string, std::uint32_t> material_numbers_;
  std::vector<bool> material_in_use_;
  // What the next face gets. Empty until the first `usemtl`.
  std::optional<std::uint32_t> material_;
};

}  // namespace

IoResult<ObjFile> parse_obj(ByteView bytes, const FileAccess& access, const Mat4& to_model) {
  if (bytes.size() > kMaxImportFileBytes) return fail(IoError::limit("OBJ", "file size", kMaxImportFileBytes));
  return ObjParser(bytes, access, to_model).run();
}

}  // namespace qm
