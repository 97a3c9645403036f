/*
 * Writes the visible faces and the loose edges of a model as OBJ text, and its materials as MTL
 * text. `write_obj` sorts the faces, feeds them and then the edges to an `ObjWriter`, and takes
 * the text at the end. The writer keeps vertex lines apart from the rest, because it finds
 * vertices while it builds the lines that use them, and they must stand above those lines. Both
 * outputs get their names from `material_words`, so `usemtl` and `newmtl` agree as long as the
 * materials are the same.
 */
#include "io/obj/write_obj.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "geom/triangulate.h"
#include "io/file_material.h"
#include "model/core/finite_clamp.h"
#include "model/core/materials.h"
#include "model/core/walk_items.h"
#include "model/edit/indexed_mesh.h"

namespace qm {
namespace {

/// In the order of `LengthUnit`.
constexpr std::array<std::string_view, 5> kUnitNames{"inches", "feet", "millimetres", "centimetres", "metres"};

// Rounds texture coordinates to nine decimals: 0.1234567894 becomes 0.123456789.
constexpr double kTextureSteps = 1e9;
// Six decimals, which hides the noise of a float widened to double: 0.3 held as 0.3000000119 is
// written as 0.3.
constexpr double kShadingSteps = 1e6;

double rounded(double value, double steps) { return std::round(value * steps) / steps; }

void append_numbers(std::string& out, std::string_view keyword, std::initializer_list<double> numbers) {
  out += keyword;
  // Minus zero compares equal to 0 and is written "0" as well. NaN and infinity also become "0",
  // so that each word is a finite number.
  for (const double number : numbers)
    out.append(" ").append(number == 0 || !std::isfinite(number) ? "0" : number_text(number));
  out += '\n';
}

void append_name(std::string& out, std::string_view keyword, std::string name) {
  // A line break inside a name would end the statement and turn the rest into one of its own.
  // Blanks stay.
  std::ranges::replace_if(
      name, [](char c) { return c == '\n' || c == '\r'; }, '_');
  out += fmt::format("{} {}\n", keyword, name);
}

/// A word of its own for each material.
std::map<MaterialId, std::string> material_words(const Materials& materials) {
  std::map<MaterialId, std::string> words;
  std::set<std::string> taken;
  for (const auto& [id, material] : materials.materials) {
    const std::string base = obj_safe_name(material.name);
    // A reference into the map, so the numbered word found by the loop below is what gets
    // returned.
    std::string& word = words[id] = base;
    // `insert` fails while the word is taken. Two materials called "Oak" become "Oak" and "Oak_2";
    // if "Oak_2" is taken too, the next try is "Oak_3".
    for (int number = 2; !taken.insert(word).second; ++number) word = fmt::format("{}_{}", base, number);
  }
  return words;
}

/// As "Bench_12/Leg_40".
std::string obj_group_name(const Model& model, const InstancePath& path) {
  std::vector<std::string> parts;
  const Entities* entities = &model.root;
  for (const InstanceId id : path) {
    const ComponentInstance& instance = entities->instances.at(id);
    const ComponentDefinition& definition = model.definitions.at(instance.definition);
    // An instance without a name goes by that of its definition. The id keeps apart two instances
    // of the same name.
    parts.push_back(
        fmt::format("{}_{}", obj_safe_name(instance.name.empty() ? definition.name : instance.name), id.value));
    // The path runs from the root inwards: the next id is looked up among the entities of this
    // definition.
    entities = &definition.entities;
  }
  return path.empty() ? "model" : join(parts, "/");
}

class ObjWriter {
 public:
  ObjWriter(const Model& model, const ObjWriteOptions& options)
      : model_(model), options_(options), to_file_(options.frame.to_file()), words_(material_words(model.materials)) {}

  void add_face(const FaceItem& face) {
    enter_group(face.path);
    const Material* material = face.front_material ? material_by_id(model_.materials, *face.front_material) : nullptr;
    // `exchange` notes the new material and gives back the old one, so `usemtl` is written just
    // when it changes. A face without a material writes nothing, which works because `write_obj`
    // puts such faces first.
    if (material && std::exchange(material_, face.front_material) != face.front_material) {
      append_name(body_, "usemtl", words_.at(*material_));
    }
    // The normal gets the frame's rotation and not `to_file_`, the transform for points.
    const Vec3 normal = mat4_transform_vector(options_.frame.rotation(), face.normal);
    append_numbers(body_, "vn", {normal.x, normal.y, normal.z});
    // Indices in OBJ count from 1, so after this step the count is the index of the normal just
    // written. All corners of the face share it.
    ++normal_count_;

    const std::optional<Vec2> repeat = material ? texture_repeat(*material) : std::nullopt;
    // A face without holes stays one polygon. An OBJ face cannot hold holes, so any other face is
    // cut into triangles.
    if (face.holes.empty()) return add_polygon(face.outer, face.uv.front, repeat);
    const auto triangles = triangulate_polygon(face.outer, face.holes, face.normal);
    if (!triangles) return;
    const std::vector<Vec3> points = polygon_points(face.outer, face.holes);
    for (const TriangleIndices& triangle : *triangles)
      add_polygon(indexed_points(points, triangle), face.uv.front, repeat);
  }

  void add_line(const EdgeItem& edge) {
    enter_group(edge.path);
    // Looked up in a statement of its own, because C++ does not fix the order in which function
    // arguments are evaluated, and a new vertex gets its number from that order.
    const std::size_t start = vertex_index(edge.start);
    body_ += fmt::format("l {} {}\n", start, vertex_index(edge.end));
  }

  std::string text() const {
    return fmt::format("# Quillmere OBJ export ({})\nmtllib {}\n{}{}",
                       kUnitNames.at(std::to_underlying(options_.frame.unit)), obj_safe_name(options_.mtl_name),
                       vertex_lines_, body_);
  }

 private:
  void enter_group(const InstancePath& path) {
    // `group_` is empty at first and so differs even from the empty path of the root, which gets
    // its "g model" line.
    if (!options_.groups || group_ == path) return;
    group_ = path;
    append_name(body_, "g", obj_group_name(model_, path));
  }

  std::size_t vertex_index(const Vec3& point) {
    const Vec3 p = mat4_transform_point(to_file_, point);
    // The key is the exact bits of the transformed point, so points that are merely close stay
    // separate vertices. The size before the insertion plus 1 gives the first vertex index 1.
    const auto [entry, is_new] = vertices_.try_emplace(std::bit_cast<PointBits>(p), vertices_.size() + 1);
    if (is_new) append_numbers(vertex_lines_, "v", {p.x, p.y, p.z});
    return entry->second;
  }

  void add_polygon(std::span<const Vec3> corners, const UvMap& map, std::optional<Vec2> repeat) {
    std::string line = "f";
    for (const Vec3& corner : corners) {
      std::string texture_index;
      // A textured corner writes its own `vt` and names it, as in " 3/7/2". Without a texture the
      // middle stays empty, as in " 3//2".
      if (repeat) {
        const Vec2 at = repeats_at(map, corner, *repeat);
        append_numbers(body_, "vt", {rounded(at.x, kTextureSteps), rounded(at.y, kTextureSteps)});
        texture_index = std::to_string(++texture_count_);
      }
      fmt::format_to(std::back_inserter(line), " {}/{}/{}", vertex_index(corner), texture_index, normal_count_);
    }
    // The face line is built apart and added last, so that the `vt` lines of its corners stand
    // above it in `body_`.
    body_.append(line).append("\n");
  }

  using PointBits = std::array<std::uint64_t, 3>;

  const Model& model_;
  // Like the model, held by reference: both must outlive the writer.
  const ObjWriteOptions& options_;
  Mat4 to_file_;
  std::map<MaterialId, std::string> words_;

  std::string vertex_lines_;
  std::string body_;
  std::map<PointBits, std::size_t> vertices_;
  std::size_t texture_count_ = 0;
  std::size_t normal_count_ = 0;
  std::optional<InstancePath> group_;
  std::optional<MaterialId> material_;
};

void append_shading(std::string& out, const Pbr& pbr) {
  append_numbers(out, "Pr", {rounded(pbr.roughness, kShadingSteps)});
  append_numbers(out, "Pm", {rounded(pbr.metallic, kShadingSteps)});
  append_numbers(out, "Ni", {rounded(pbr.ior, kShadingSteps)});
  if (emits_light(pbr)) {
    const RgbaF colour = rgba8_to_floats(pbr.emission);
    const auto light = [&](std::size_t channel) {
      // Puts strength back into the colour: a full channel at strength 4 is written as 4, which
      // `read_mtl` splits again into 1 and 4.
      return rounded(colour[channel] * pbr.emission_strength, kShadingSteps);
    };
    append_numbers(out, "Ke", {light(0), light(1), light(2)});
    if (pbr.emission_map) append_name(out, "map_Ke", *pbr.emission_map);
  }
  if (pbr.normal_map) append_name(out, "norm", *pbr.normal_map);
}

}  // namespace

IoResult<std::string> write_obj(const Model& model, const ObjWriteOptions& options) {
  const WalkFilter visible{Visibility::VisibleOnly};
  // The faces are all held at once, so they are counted before they are collected.
  std::uint64_t face_count = 0;
  walk_entities(model, {}, visible, [&](const Visit& visit) { face_count += visit.entities->faces.size(); });
  // A count equal to the limit still passes.
  if (face_count > kMaxObjExportFaces) return fail(IoError::limit("OBJ export", "face count", kMaxObjExportFaces));

  ObjWriter writer(model, options);

  std::vector<FaceItem> faces = collect_faces(model, {}, visible);
  // Comes before the sort, since it may change the face that the sort key is read from.
  for (FaceItem& face : faces) face_painted_side(face);
  // An empty optional sorts before any value, so faces without a material come first; after a
  // `usemtl` they would take on that material. Within a material, faces of one path stand
  // together, which saves `g` lines, and the stable sort keeps their collected order.
  std::ranges::stable_sort(faces, {}, [](const FaceItem& face) { return std::tie(face.front_material, face.path); });
  for (const FaceItem& face : faces) writer.add_face(face);

  walk_entities(model, {}, visible, [&](const Visit& visit) {
    visit_edges(model, visit, visible.visibility, [&](const EdgeItem& edge) {
      // Edges that bound a face are in its `f` line already, so just those with no face are
      // written as lines.
      if (!edge.hidden && visit.entities->edges.at(edge.id).faces.empty()) writer.add_line(edge);
    });
  });
  return writer.text();
}

std::string write_mtl(const Materials& materials) {
  std::string text = "# Quillmere MTL export\n";
  for (const auto& [id, word] : material_words(materials)) {
    const Material& material = materials.materials.at(id);
    const RgbaF colour = rgba8_to_floats(material.color);
    // The line break in the keyword sets a blank line before each material. `append_name` replaces
    // breaks in the name alone.
    append_name(text, "\nnewmtl", word);
    append_numbers(text, "Kd", {colour[0], colour[1], colour[2]});
    append_numbers(text, "d", {finite_clamp(material.alpha, 0, 1, 1)});
    // The image name keeps its blanks, unlike a material word; `map_file_name` joins the words
    // again on reading.
    if (material.texture) append_name(text, "map_Kd", material.texture->image);
    append_shading(text, sanitize_pbr(material.pbr));
  }
  return text;
}

std::string obj_safe_name(std::string_view name) {
  std::string safe;
  // A blank would split the name into words and "#" would start a comment: "Old oak #2" becomes
  // "Old_oak__2". An empty name becomes "unnamed", so a statement is not left without its word.
  for (const char32_t c : decode_utf8(name))
    append_char(safe, is_white_space(c) || is_control(c) || c == '#' ? U'_' : c);
  return safe.empty() ? "unnamed" : safe;
}

}  // namespace qm
