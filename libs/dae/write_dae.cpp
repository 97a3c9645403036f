/*
 * Turns a document in memory into COLLADA 1.4.1 text. The unit and the node instances are checked
 * first, then ids are allocated for the whole document, and only then is text written, so a
 * reference can name something that comes later in the output. The writing passes find their ids
 * by index or, for nodes, by walking the trees in the same order as the allocation did. The first
 * error ends the run, and the partly written text is dropped with the writer.
 */
#include "dae/write_dae.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/overloaded.h"
#include "base/text.h"
#include "dae/percent_coding.h"
#include "dae/read_node.h"
#include "dae/schema_name.h"
#include "dae/text_writer.h"

namespace qm {
namespace {

constexpr std::string_view kNamespace = "http://www.collada.org/2005/11/COLLADASchema";
constexpr std::string_view kTool = "Quillmere";
// Used for both the created and the modified stamp, so the output does not depend on the clock.
constexpr std::string_view kTime = "1970-01-01T00:00:00Z";
// Bounds the recursion over nodes. A root is level 0, so levels 0 to 256 pass.
constexpr std::size_t kMaxNodeLevel = 256;
constexpr double kMaxColor = 1e6;
constexpr double kMaxWritten = 1e15;

using IdMap = std::unordered_map<std::string, std::string>;

/// The ids of the output, each valid and unique.
class WriteIds {
 public:
  // Replaces each character other than an ASCII letter, digit, hyphen, dot or underscore by an
  // underscore, and puts id_ in front if the result is empty or starts with something an id may
  // not start with. For example, "1 a" becomes id_1_a, and asking for it again gives id_1_a-2.
  std::string make(std::string_view wanted) {
    std::string id;
    while (!wanted.empty()) {
      const char32_t c = take_char(wanted);
      id += is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_' ? static_cast<char>(c) : '_';
    }
    if (id.empty() || !(is_ascii_letter(static_cast<unsigned char>(id[0])) || id[0] == '_')) id = "id_" + id;
    std::string chosen = id;
    // The numbered candidate is looked up as well: if a and a-2 are both taken, the next a becomes
    // a-3.
    for (std::uint64_t n = 2; used_.contains(chosen); ++n) chosen = fmt::format("{}-{}", id, n);
    used_.insert(chosen);
    return chosen;
  }

 private:
  std::unordered_set<std::string> used_;
};

std::string quoted_context(std::string_view kind, std::string_view id) {
  return fmt::format("{} {}", kind, quoted_text(id));
}

// Names the node in error messages by its id as the document spells it, not by the id made for the
// output, so that a user can find it in the source.
std::string node_context(const DaeNode& node) {
  if (node.id) return quoted_context("node", *node.id);
  if (node.name) return quoted_context("node named", *node.name);
  return "unnamed node";
}

// Serves for one run: run is callable on an rvalue only and moves the text out. The document is
// held by reference and must outlive the writer.
class DocumentWriter {
 public:
  explicit DocumentWriter(const DaeDocument& document) : document_(document) {}

  DaeResult<std::string> run() && {
    // The condition is negated so that a NaN unit is refused along with zero, negative and extreme
    // ones.
    if (!(document_.unit_meter >= 1e-12 && document_.unit_meter <= 1e12)) {
      return fail(DaeNotFinite{"scene", "unit_meters"});
    }
    QM_TRY(check_instance_nodes(document_));
    QM_TRY(allocate_ids());
    // Has to follow allocate_ids, since the estimate takes the number of nodes from node_ids_.
    out_.reserve(estimated_bytes());

    out_.raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    out_.start_element("COLLADA", {{"xmlns", std::string(kNamespace)}, {"version", "1.4.1"}});
    write_asset();
    write_images();
    // The schema wants at least one entry in a library, so an empty one is left out altogether.
    // write_images makes the same check itself.
    if (!document_.materials.empty()) QM_TRY(write_materials());
    if (!document_.geometries.empty()) QM_TRY(write_geometries());
    if (!document_.library_nodes.empty()) {
      out_.start_element("library_nodes");
      // Library nodes come before scene nodes here and in allocate_ids. Swapping the two in one
      // place only would give nodes each other's ids.
      for (const DaeNode& node : document_.library_nodes) QM_TRY(write_node(node, 0));
      out_.end_element("library_nodes");
    }
    out_.start_element("library_visual_scenes");
    out_.start_element("visual_scene", {{"id", scene_id_}});
    for (const DaeNode& node : document_.scene_nodes) QM_TRY(write_node(node, 0));
    out_.end_element("visual_scene");
    out_.end_element("library_visual_scenes");
    out_.start_element("scene");
    out_.empty_element("instance_visual_scene", {{"url", "#" + scene_id_}});
    out_.end_element("scene");
    out_.end_element("COLLADA");
    return std::move(out_).take();
  }

 private:
  struct GeometryIds {
    std::string positions, normals, texcoords, vertices;
  };

  // Adds one entry to node_ids_ for each node, parent before children, and an empty one where the
  // node has no id, so that write_node can take the entries in step. If two nodes share an id,
  // try_emplace keeps the first, so references lead to the first node, while the second still gets
  // an id of its own.
  DaeResult<> assign_node_ids(const DaeNode& node, std::size_t level) {
    if (level > kMaxNodeLevel) return fail(DaeNodeNesting{"node tree", kMaxNodeLevel});
    if (node.id) {
      std::string id = ids_.make(*node.id);
      node_map_.try_emplace(*node.id, id);
      node_ids_.emplace_back(std::move(id));
    } else {
      node_ids_.emplace_back();
    }
    for (const DaeNode& child : node.children) QM_TRY(assign_node_ids(child, level + 1));
    return {};
  }

  // The order decides who keeps the wanted spelling, because all kinds draw on one set of used
  // ids. Ids from the document go first and made-up ones last: with a geometry cube and a node
  // cube-positions, the node keeps its id and the geometry's source becomes cube-positions-2. The
  // visual scene comes last and yields to anything already called scene.
  DaeResult<> allocate_ids() {
    // Fills the map from the document's id to the output's and the list by index. The list is
    // needed besides the map because entries with the same id share one map key but have different
    // output ids.
    const auto add = [&](const std::string& id, IdMap& map, std::vector<std::string>& list) {
      std::string made = ids_.make(id);
      map.try_emplace(id, made);
      list.push_back(std::move(made));
    };
    for (const DaeImage& image : document_.images) add(image.id, image_map_, image_ids_);
    for (const DaeMaterial& material : document_.materials) add(material.id, material_map_, material_ids_);
    for (const DaeGeometry& geometry : document_.geometries) add(geometry.id, geometry_map_, geometry_ids_);
    for (const DaeNode& node : document_.library_nodes) QM_TRY(assign_node_ids(node, 0));
    for (const DaeNode& node : document_.scene_nodes) QM_TRY(assign_node_ids(node, 0));
    for (const DaeMaterial& material : document_.materials) effect_ids_.push_back(ids_.make(material.id + "-effect"));
    for (const std::string& id : geometry_ids_) {
      derived_.push_back({ids_.make(id + "-positions"), ids_.make(id + "-normals"), ids_.make(id + "-texcoords"),
                          ids_.make(id + "-vertices")});
    }
    scene_id_ = ids_.make("scene");
    return {};
  }

  /// About the size of the text, rather more than less: room that stays unused is never touched, while a text that
  /// outgrows its room is copied.
  std::size_t estimated_bytes() const {
    constexpr std::size_t kFixedBytes = 4096;
    constexpr std::size_t kRecordBytes = 1024;
    constexpr std::size_t kFloatBytes = 20;
    constexpr std::size_t kIndexBytes = 8;
    // One node and one geometry with 8 positions and 6 quads, without normals or texture
    // coordinates, come to 4096 + 2 * 1024 + 20 * 24 + 8 * (6 + 72) = 7248 bytes.
    std::size_t bytes = kFixedBytes + kRecordBytes * (document_.images.size() + document_.materials.size() +
                                                      node_ids_.size() + document_.geometries.size());
    for (const DaeGeometry& geometry : document_.geometries) {
      bytes +=
          kFloatBytes * (3 * geometry.positions.size() + 3 * geometry.normals.size() + 2 * geometry.texcoords.size());
      for (const DaePrimitive& primitive : geometry.primitives) {
        if (const auto* lines = std::get_if<DaeLines>(&primitive.shape)) {
          bytes += 2 * kIndexBytes * lines->size();
        } else {
          const DaePolygons& polygons = std::get<DaePolygons>(primitive.shape);
          // A polygon's count in `vcount`, and up to three indices a corner.
          bytes += kIndexBytes * (polygons.size() + 3 * polygons.corner_count());
        }
      }
    }
    return bytes;
  }

  void write_asset() {
    out_.start_element("asset");
    out_.start_element("contributor");
    out_.text_element("authoring_tool", {}, kTool);
    out_.end_element("contributor");
    out_.text_element("created", {}, kTime);
    out_.text_element("modified", {}, kTime);
    out_.empty_element("unit", {{"name", document_.unit_name}, {"meter", format_dae_float(document_.unit_meter)}});
    // Indexed by the enum's value, so a change to the order or number of its enumerators must be
    // made here too.
    constexpr std::string_view kAxes[]{"X_UP", "Y_UP", "Z_UP"};
    out_.text_element("up_axis", {}, kAxes[static_cast<std::size_t>(document_.up_axis)]);
    out_.end_element("asset");
  }

  void write_images() {
    if (document_.images.empty()) return;
    out_.start_element("library_images");
    for (std::size_t i = 0; i < document_.images.size(); ++i) {
      const DaeImage& image = document_.images[i];
      XmlAttributes attributes{{"id", image_ids_[i]}};
      if (image.name) attributes.emplace_back("name", schema_name(*image.name));
      out_.start_element("image", attributes);
      // The element holds a URI, so spaces and non-ASCII characters in the path must be
      // percent-encoded: a space becomes %20.
      out_.text_element("init_from", {}, percent_encode(image.path));
      out_.end_element("image");
    }
    out_.end_element("library_images");
  }

  // Writes one colour or texture of an effect. A texture is named by its position in textures,
  // which must be the list that write_effect built from the same material, because sampler ids are
  // numbered by it.
  DaeResult<> write_slot(std::string_view element, XmlAttributes attributes, const DaeColorOrTexture& slot,
                         const std::vector<std::string>& textures, const std::string& context) {
    out_.start_element(element, attributes);
    if (const auto* color = std::get_if<DaeColor>(&slot)) {
      // Negative components pass; only the magnitude is bounded, and NaN fails the negated test.
      for (const double v : {color->r, color->g, color->b, color->a}) {
        if (!(std::abs(v) <= kMaxColor)) return fail(DaeNotFinite{context, "colour"});
      }
      out_.text_element("color", {},
                        fmt::format("{} {} {} {}", format_dae_float(color->r), format_dae_float(color->g),
                                    format_dae_float(color->b), format_dae_float(color->a)));
    } else {
      const std::string& image = std::get<DaeTexture>(slot).image;
      const std::size_t k = std::ranges::find(textures, image) - textures.begin();
      // UVSET0 is a symbol, not a set number. The bind_vertex_input that write_node emits ties it
      // to texture coordinate set 0.
      out_.empty_element("texture", {{"texture", fmt::format("sampler{}", k)}, {"texcoord", "UVSET0"}});
    }
    out_.end_element(element);
    return {};
  }

  DaeResult<> write_effect(const DaeMaterial& material, const std::string& effect_id) {
    const std::string context = quoted_context("material", material.id);
    // The distinct images of the material, in order of first use. If diffuse and transparent use
    // the same image, there is one surface0 and one sampler0, and both slots refer to it.
    std::vector<std::string> textures;
    for (const DaeColorOrTexture* slot : {&material.diffuse, material.transparent ? &*material.transparent : nullptr}) {
      const auto* texture = slot ? std::get_if<DaeTexture>(slot) : nullptr;
      if (texture && std::ranges::find(textures, texture->image) == textures.end()) textures.push_back(texture->image);
    }
    out_.start_element("effect", {{"id", effect_id}});
    out_.start_element("profile_COMMON");
    for (std::size_t k = 0; k < textures.size(); ++k) {
      // Looks the image up by the document's id and writes the output's id. A texture naming an
      // image the document lacks ends the run here, before its sampler is written.
      const auto image = image_map_.find(textures[k]);
      if (image == image_map_.end()) return fail(DaeUnresolvedReference{context, textures[k]});
      out_.start_element("newparam", {{"sid", fmt::format("surface{}", k)}});
      out_.start_element("surface", {{"type", "2D"}});
      out_.text_element("init_from", {}, image->second);
      out_.end_element("surface");
      out_.end_element("newparam");
      // The sampler finds its surface by sid, so both must carry the same number k.
      out_.start_element("newparam", {{"sid", fmt::format("sampler{}", k)}});
      out_.start_element("sampler2D");
      out_.text_element("source", {}, fmt::format("surface{}", k));
      out_.end_element("sampler2D");
      out_.end_element("newparam");
    }
    out_.start_element("technique", {{"sid", "common"}});
    constexpr std::string_view kShadings[]{"constant", "lambert", "phong", "blinn"};
    const std::string_view shading = kShadings[static_cast<std::size_t>(material.shading)];
    out_.start_element(shading);
    // COLLADA's constant shading has no diffuse element, so the base colour goes into emission
    // there.
    QM_TRY(write_slot(material.shading == DaeShading::Constant ? "emission" : "diffuse", {}, material.diffuse, textures,
                      context));
    if (material.transparent) {
      // Indexed by the value of material.opaque, so the order must match that of the enum.
      constexpr std::string_view kModes[]{"A_ONE", "RGB_ZERO", "A_ZERO", "RGB_ONE"};
      QM_TRY(write_slot("transparent", {{"opaque", std::string(kModes[static_cast<std::size_t>(material.opaque)])}},
                        *material.transparent, textures, context));
    }
    if (material.transparency) {
      if (!(std::abs(*material.transparency) <= kMaxColor)) return fail(DaeNotFinite{context, "transparency"});
      out_.start_element("transparency");
      out_.text_element("float", {}, format_dae_float(*material.transparency));
      out_.end_element("transparency");
    }
    out_.end_element(shading);
    out_.end_element("technique");
    out_.end_element("profile_COMMON");
    out_.end_element("effect");
    return {};
  }

  DaeResult<> write_materials() {
    out_.start_element("library_effects");
    // Effects and materials are matched by index: effect i belongs to material i, which links to
    // it by url in the second loop.
    for (std::size_t i = 0; i < document_.materials.size(); ++i) {
      QM_TRY(write_effect(document_.materials[i], effect_ids_[i]));
    }
    out_.end_element("library_effects");
    out_.start_element("library_materials");
    for (std::size_t i = 0; i < document_.materials.size(); ++i) {
      const DaeMaterial& material = document_.materials[i];
      XmlAttributes attributes{{"id", material_ids_[i]}};
      if (material.name) attributes.emplace_back("name", schema_name(*material.name));
      out_.start_element("material", attributes);
      out_.empty_element("instance_effect", {{"url", "#" + effect_ids_[i]}});
      out_.end_element("material");
    }
    out_.end_element("library_materials");
    return {};
  }

  // Writes a float array and the accessor that divides it into tuples. N, the number of params,
  // serves as the stride and must equal the number of components in Vector. Eight positions give
  // an array count of 24 and an accessor with count 8 and stride 3.
  template <class Vector, std::size_t N>
  DaeResult<> write_source(const std::string& id, std::span<const Vector> tuples,
                           std::span<const std::string_view, N> params, std::string_view what,
                           const std::string& context) {
    out_.start_element("source", {{"id", id}});
    // The numbers go straight into the output text instead of through a string of their own, which
    // matters for large arrays.
    QM_TRY(out_.number_element("float_array", {{"id", id + "-array"}, {"count", std::to_string(tuples.size() * N)}},
                               [&](std::string& out) { return format_float_list(out, tuples, what, context); }));
    out_.start_element("technique_common");
    out_.start_element(
        "accessor",
        {{"source", "#" + id + "-array"}, {"count", std::to_string(tuples.size())}, {"stride", std::to_string(N)}});
    for (const std::string_view param : params)
      out_.empty_element("param", {{"name", std::string(param)}, {"type", "float"}});
    out_.end_element("accessor");
    out_.end_element("technique_common");
    out_.end_element("source");
    return {};
  }

  /// Which of a polygon primitive's corners all have normals and texture coordinates.
  struct CornerData {
    bool normals = false;
    bool texcoords = false;
  };

  // A primitive's index list has the same number of indices for each corner, so one corner without
  // a normal takes normals from the whole primitive; texture coordinates are judged separately.
  // Loops of fewer than three corners are passed over because they are not written either. This
  // test for three must stay the same here and in write_polygons.
  static CornerData corner_data(const DaePolygons& polygons) {
    bool any = false;
    CornerData data{true, true};
    for (const DaePolygons::Polygon polygon : polygons) {
      if (polygon.outer.size() < 3) continue;
      const auto visit = [&](DaePolygons::Loop loop) {
        for (const DaeVertex& v : loop) {
          any = true;
          data.normals = data.normals && v.normal;
          data.texcoords = data.texcoords && v.texcoord;
        }
      };
      visit(polygon.outer);
      for (const DaePolygons::Loop hole : polygon.holes) {
        if (hole.size() >= 3) visit(hole);
      }
    }
    // Without a corner both flags would still be true, and the geometry would get sources that
    // nothing uses.
    return any ? data : CornerData{};
  }

  /// Appends the loop's corner indices to `out`, after a space unless `first`.
  DaeResult<> append_loop_indices(std::string& out, DaePolygons::Loop loop, CornerData data,
                                  const DaeGeometry& geometry, const std::string& context, bool first = true) const {
    // A corner's indices are made in a buffer and appended at once: a string grows by one check per append.
    char text[3 * 11];
    for (const DaeVertex& v : loop) {
      char* at = text;
      // Each index takes a space and at most 10 digits, 11 characters, so three of them fit the
      // buffer exactly. A fourth index per corner would need a larger one.
      const auto put = [&](std::uint32_t index) {
        *at++ = ' ';
        at = std::to_chars(at, text + sizeof text, index).ptr;
      };
      // Checked before writing, so that no index in the output points past its source.
      if (v.position >= geometry.positions.size()) {
        return fail(DaeIndexOutOfRange{context, v.position, geometry.positions.size()});
      }
      put(v.position);
      if (data.normals) {
        // The optional can be read unchecked because corner_data sets the flag only if each corner
        // visited has a normal. The flags must therefore come from the polygons this loop belongs
        // to.
        if (*v.normal >= geometry.normals.size()) {
          return fail(DaeIndexOutOfRange{context, *v.normal, geometry.normals.size()});
        }
        put(*v.normal);
      }
      if (data.texcoords) {
        if (*v.texcoord >= geometry.texcoords.size()) {
          return fail(DaeIndexOutOfRange{context, *v.texcoord, geometry.texcoords.size()});
        }
        put(*v.texcoord);
      }
      // Drops the leading space of the first corner only: position 4 with normal 2 gives "4 2",
      // and the next corner begins with a space.
      const std::size_t skip = first ? 1 : 0;
      first = false;
      out.append(text + skip, static_cast<std::size_t>(at - text) - skip);
    }
    return {};
  }

  /// An element of the loop's corner indices.
  DaeResult<> loop_element(std::string_view name, DaePolygons::Loop loop, CornerData data, const DaeGeometry& geometry,
                           const std::string& context) {
    // Each element starts a list of its own, so first keeps its default of true.
    return out_.number_element(
        name, {}, [&](std::string& out) { return append_loop_indices(out, loop, data, geometry, context); });
  }

  DaeResult<> write_geometry(const DaeGeometry& geometry, const std::string& id, const GeometryIds& derived) {
    const std::string context = quoted_context("geometry", geometry.id);
    // A source is written if at least one polygon primitive will refer to it. write_polygons asks
    // corner_data again for its own primitive, so an input it writes has its source in the mesh.
    bool normals = false;
    bool texcoords = false;
    for (const DaePrimitive& primitive : geometry.primitives) {
      if (const auto* polygons = std::get_if<DaePolygons>(&primitive.shape)) {
        const CornerData data = corner_data(*polygons);
        normals = normals || data.normals;
        texcoords = texcoords || data.texcoords;
      }
    }
    XmlAttributes attributes{{"id", id}};
    if (geometry.name) attributes.emplace_back("name", schema_name(*geometry.name));
    out_.start_element("geometry", attributes);
    out_.start_element("mesh");
    constexpr std::string_view kXyz[]{"X", "Y", "Z"};
    constexpr std::string_view kSt[]{"S", "T"};
    QM_TRY(write_source(derived.positions, std::span<const Vec3>(geometry.positions), std::span(kXyz), "position",
                        context));
    if (normals) {
      QM_TRY(
          write_source(derived.normals, std::span<const Vec3>(geometry.normals), std::span(kXyz), "normal", context));
    }
    if (texcoords) {
      QM_TRY(write_source(derived.texcoords, std::span<const Vec2>(geometry.texcoords), std::span(kSt), "texcoord",
                          context));
    }
    // Primitives refer to this element under VERTEX, not to the position source itself, and the
    // schema places it after the sources and before the primitives.
    out_.start_element("vertices", {{"id", derived.vertices}});
    out_.empty_element("input", {{"semantic", "POSITION"}, {"source", "#" + derived.positions}});
    out_.end_element("vertices");

    for (const DaePrimitive& primitive : geometry.primitives) {
      if (const auto* lines = std::get_if<DaeLines>(&primitive.shape)) {
        // The segments laid end to end: 0-1 and 1-2 give a count of 2 and the indices 0 1 1 2.
        std::vector<std::uint32_t> indices;
        for (const DaeSegment& segment : *lines) {
          for (const std::uint32_t index : segment) {
            if (index >= geometry.positions.size()) {
              return fail(DaeIndexOutOfRange{context, index, geometry.positions.size()});
            }
            indices.push_back(index);
          }
        }
        XmlAttributes line_attributes{{"count", std::to_string(lines->size())}};
        // This is a symbol, not an id, so it is not mapped. It has to equal the symbol of a
        // binding in the node that instances the geometry.
        if (primitive.material) line_attributes.emplace_back("material", *primitive.material);
        out_.start_element("lines", line_attributes);
        out_.empty_element("input", {{"semantic", "VERTEX"}, {"source", "#" + derived.vertices}, {"offset", "0"}});
        out_.number_element("p", {}, format_index_list(indices));
        out_.end_element("lines");
        continue;
      }
      QM_TRY(write_polygons(std::get<DaePolygons>(primitive.shape), primitive.material, geometry, derived, context));
    }
    out_.end_element("mesh");
    out_.end_element("geometry");
    return {};
  }

  // Chooses between two forms. A polylist keeps one count list and one index list for the whole
  // primitive but cannot express holes; if a polygon has a hole of three or more corners, the
  // primitive becomes a polygons element with an entry for each polygon.
  DaeResult<> write_polygons(const DaePolygons& polygons, const std::optional<std::string>& material,
                             const DaeGeometry& geometry, const GeometryIds& derived, const std::string& context) {
    const CornerData data = corner_data(polygons);
    // Counts only the polygons that will be written, since the count attribute must agree with
    // what follows.
    std::size_t counted = 0;
    bool has_holes = false;
    for (const DaePolygons::Polygon polygon : polygons) {
      if (polygon.outer.size() < 3) continue;
      ++counted;
      has_holes = has_holes || std::ranges::any_of(polygon.holes, [](const auto& h) { return h.size() >= 3; });
    }
    const std::string_view element = has_holes ? "polygons" : "polylist";
    XmlAttributes attributes{{"count", std::to_string(counted)}};
    if (material) attributes.emplace_back("material", *material);
    out_.start_element(element, attributes);
    out_.empty_element("input", {{"semantic", "VERTEX"}, {"source", "#" + derived.vertices}, {"offset", "0"}});
    if (data.normals) {
      out_.empty_element("input", {{"semantic", "NORMAL"}, {"source", "#" + derived.normals}, {"offset", "1"}});
    }
    // Offsets follow the order in which append_loop_indices puts the indices: position 0, normal 1
    // and texture coordinate 2, or 1 when there are no normals.
    if (data.texcoords) {
      out_.empty_element("input", {{"semantic", "TEXCOORD"},
                                   {"source", "#" + derived.texcoords},
                                   {"offset", data.normals ? "2" : "1"},
                                   {"set", "0"}});
    }
    if (!has_holes) {
      // Must skip the same polygons as the index list below, or the counts would cut it in the
      // wrong places. A triangle and a quad with normals give the counts 3 4 and (3 + 4) * 2 = 14
      // indices.
      std::vector<std::uint32_t> counts;
      for (const DaePolygons::Polygon polygon : polygons) {
        if (polygon.outer.size() >= 3) counts.push_back(static_cast<std::uint32_t>(polygon.outer.size()));
      }
      out_.number_element("vcount", {}, format_index_list(counts));
      QM_TRY(out_.number_element("p", {}, [&](std::string& out) -> DaeResult<> {
        // Carried across the polygons, so that only the very first corner goes without a space
        // before it.
        bool first = true;
        for (const DaePolygons::Polygon polygon : polygons) {
          if (polygon.outer.size() < 3) continue;
          QM_TRY(append_loop_indices(out, polygon.outer, data, geometry, context, first));
          first = false;
        }
        return {};
      }));
    } else {
      for (const DaePolygons::Polygon polygon : polygons) {
        if (polygon.outer.size() < 3) continue;
        // A polygon without a usable hole is a plain p even in this form; ph is for an outline
        // followed by its holes.
        if (std::ranges::none_of(polygon.holes, [](const auto& h) { return h.size() >= 3; })) {
          QM_TRY(loop_element("p", polygon.outer, data, geometry, context));
          continue;
        }
        out_.start_element("ph");
        QM_TRY(loop_element("p", polygon.outer, data, geometry, context));
        for (const DaePolygons::Loop hole : polygon.holes) {
          if (hole.size() >= 3) QM_TRY(loop_element("h", hole, data, geometry, context));
        }
        out_.end_element("ph");
      }
    }
    out_.end_element(element);
    return {};
  }

  DaeResult<> write_geometries() {
    out_.start_element("library_geometries");
    for (std::size_t i = 0; i < document_.geometries.size(); ++i) {
      QM_TRY(write_geometry(document_.geometries[i], geometry_ids_[i], derived_[i]));
    }
    out_.end_element("library_geometries");
    return {};
  }

  DaeResult<> write_node(const DaeNode& node, std::size_t level) {
    if (level > kMaxNodeLevel) return fail(DaeNodeNesting{"node tree", kMaxNodeLevel});
    // Takes the next id in the order assign_node_ids stored them, parent before children. Each
    // call must take exactly one, also for a node without an id, or the nodes after it would get
    // the wrong ones.
    const std::string& id = node_ids_[next_node_++];
    const std::string context = node_context(node);
    // Turns a reference in the document into an output id, and fails with the node's context if
    // nothing of that kind has the id.
    const auto mapped = [&](const IdMap& map, const std::string& key) -> DaeResult<std::string> {
      const auto found = map.find(key);
      if (found == map.end()) return fail(DaeUnresolvedReference{context, key});
      return found->second;
    };
    XmlAttributes attributes;
    if (!id.empty()) attributes.emplace_back("id", id);
    if (node.name) attributes.emplace_back("name", schema_name(*node.name));
    out_.start_element("node", attributes);
    std::string matrix;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        // The matrix is stored by columns and written by rows. The x translation, at row 0 and
        // column 3, is read from index 12 and becomes the fourth number.
        const double value = node.matrix[4 * c + r];
        if (!(std::abs(value) <= kMaxWritten)) return fail(DaeNotFinite{context, "matrix entry"});
        if (!matrix.empty()) matrix += ' ';
        matrix += format_dae_float(value);
      }
    }
    out_.number_element("matrix", {}, matrix);
    for (const DaeInstanceGeometry& instance : node.instance_geometries) {
      const XmlAttributes url{{"url", "#" + QM_TRY(mapped(geometry_map_, instance.geometry))}};
      if (instance.bindings.empty()) {
        out_.empty_element("instance_geometry", url);
        continue;
      }
      out_.start_element("instance_geometry", url);
      out_.start_element("bind_material");
      out_.start_element("technique_common");
      for (const DaeMaterialBinding& binding : instance.bindings) {
        const std::string target = "#" + QM_TRY(mapped(material_map_, binding.material));
        out_.start_element("instance_material", {{"symbol", binding.symbol}, {"target", target}});
        // The counterpart of UVSET0 in write_slot and of set 0 in write_polygons; all three must
        // agree for textures to find their coordinates.
        out_.empty_element("bind_vertex_input",
                           {{"semantic", "UVSET0"}, {"input_semantic", "TEXCOORD"}, {"input_set", "0"}});
        out_.end_element("instance_material");
      }
      out_.end_element("technique_common");
      out_.end_element("bind_material");
      out_.end_element("instance_geometry");
    }
    for (const DaeInstanceNode& instance : node.instance_nodes) {
      // The map covers library and scene nodes and was filled before any text was written, so the
      // target may stand later in the output.
      XmlAttributes instance_attributes{{"url", "#" + QM_TRY(mapped(node_map_, instance.node))}};
      if (instance.name) instance_attributes.emplace_back("name", schema_name(*instance.name));
      out_.empty_element("instance_node", instance_attributes);
    }
    // The schema fixes the order within a node: transform, geometry instances, node instances,
    // child nodes, extra.
    for (const DaeNode& child : node.children) QM_TRY(write_node(child, level + 1));
    write_extra(node.extra_params);
    out_.end_element("node");
    return {};
  }

  void write_extra(const std::vector<DaeExtraParam>& params) {
    if (params.empty()) return;
    out_.start_element("extra");
    out_.start_element("technique", {{"profile", "Quillmere"}});
    for (const DaeExtraParam& param : params) {
      // The schema asks a param for its type.
      out_.text_element("param", {{"name", param.name}, {"type", "string"}}, param.value);
    }
    out_.end_element("technique");
    out_.end_element("extra");
  }

  const DaeDocument& document_;
  DaeTextWriter out_;
  WriteIds ids_;
  // From the document's id to the output's, one map for each kind, so a geometry and a material
  // may share an id without their references being mixed up.
  IdMap image_map_, material_map_, geometry_map_, node_map_;
  // Parallel to the document's lists by index, except node_ids_, which follows the walk through
  // the node trees.
  std::vector<std::string> image_ids_, material_ids_, geometry_ids_, effect_ids_, node_ids_;
  std::vector<GeometryIds> derived_;
  std::string scene_id_;
  std::size_t next_node_ = 0;
};

}  // namespace

DaeResult<std::string> write_dae(const DaeDocument& document) { return DocumentWriter(document).run(); }

}  // namespace qm
