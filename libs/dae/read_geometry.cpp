/*
 * Reads one <geometry> into vector lists and primitives. For each primitive, its inputs are
 * resolved to sources, whose vectors are appended to the geometry's lists and remembered as
 * ranges. The primitive's index tuples are then checked against those ranges and shifted to
 * indices into the lists, and at last the vertices are grouped into polygons or lines. Sources are
 * cached for each geometry, while the budgets for values and primitives are shared with the other
 * geometries of the document. An error stops the read, so callers do not see a half-filled
 * geometry.
 */
#include "dae/read_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/text.h"
#include "dae/read_dae.h"

namespace qm {
namespace {

// Keeps an index tuple to at most 64 entries and lets max_offset + 1 be computed without wrapping.
constexpr std::uint64_t kMaxInputOffset = 63;

/// Where a source's vectors lie in the geometry's list.
struct SourceRange {
  // Added to each index of a primitive: index 5 into a source that starts at 8 becomes 13.
  std::uint32_t start = 0;
  std::uint32_t count = 0;
};

/// An input of a primitive: its offset and the vectors it reads.
struct InputSlot {
  std::uint64_t offset = 0;
  SourceRange range;
};

// What resolve needs to know about a primitive's tuples. The position is required; the other two
// are used if present.
struct InputLayout {
  InputSlot position;
  std::optional<InputSlot> normal;
  std::optional<InputSlot> texcoord;
};

using SourceCache = std::map<std::string, SourceRange, std::less<>>;

/// One of the geometry's vector lists. One that is not kept only counts the vectors it would hold, which are read and
/// checked all the same.
template <class Vector>
struct VectorList {
  static constexpr std::size_t kComponents = DaeComponents<Vector>::count;

  // Null means that the list is not kept.
  std::vector<Vector>* kept = nullptr;
  // Counts the vectors taken so far, kept or not. For a kept list it equals the list's length
  // between two reads, and the next source starts here.
  std::size_t size = 0;
  /// What each source that went in gave, so that one named by several inputs is read once.
  SourceCache cache{};
};

// Serves one geometry. The three lists and their caches start empty with it, while both budgets
// are references, so what one geometry uses is gone for the next.
class GeometryReader {
 public:
  GeometryReader(const DaeIdIndex& ids, DaeGeometry& geometry, DaeGeometryBudgets& budgets, bool keep_normals)
      : ids_(ids),
        geometry_(geometry),
        values_(budgets.values),
        primitives_(budgets.primitives),
        positions_{&geometry.positions},
        normals_{keep_normals ? &geometry.normals : nullptr},
        texcoords_{&geometry.texcoords} {}

  // Must run first, as it sets mesh_, in which resolve_input_source looks for sources.
  DaeResult<> read_mesh(std::string_view mesh_path, const XmlElement& mesh) {
    mesh_ = &mesh;
    std::size_t number = 0;
    for (const XmlElement& child : mesh.children) {
      // The number counts every child of the mesh, not just primitives: after two sources and a
      // <vertices>, the first <triangles> is [3].
      const std::string path = fmt::format("{}/{}[{}]", mesh_path, element_label(child), number++);
      constexpr std::string_view kPrimitives[]{"triangles", "polylist", "polygons",  "trifans",
                                               "tristrips", "lines",    "linestrips"};
      if (std::ranges::find(kPrimitives, child.name) == std::end(kPrimitives)) continue;
      QM_TRY(read_primitive(mesh_path, path, child));
    }
    return {};
  }

 private:
  // Finds the <source> or <vertices> that "#id" names. Success gives a non-null element, and
  // callers dereference it without a test.
  DaeResult<const XmlElement*> resolve_input_source(std::string_view reference, std::string_view context) const {
    const std::string_view trimmed = trim(reference);
    const auto unresolved = [&] {
      return fail(DaeUnresolvedReference{std::string(context), clip_text(reference, 128)});
    };
    if (!trimmed.starts_with('#')) return unresolved();
    const std::string_view id = trimmed.substr(1);
    const auto usable = [](const XmlElement& element) {
      return element.name == "vertices" || element.name == "source";
    };
    // The mesh's own children are tried before the whole document, so a local id wins over the
    // same id elsewhere. A local match of the wrong kind fails at once and does not go on to the
    // index.
    for (const XmlElement& local : mesh_->children) {
      const std::string* local_id = find_attribute(local, "id");
      if (!local_id || *local_id != id) continue;
      if (!usable(local)) return unresolved();
      return &local;
    }
    const auto found = ids_.find(std::string(id));
    if (found == ids_.end() || !usable(*found->second)) return unresolved();
    return found->second;
  }

  /// Where an accessor takes its vectors from in the array.
  template <std::size_t N>
  struct Accessor {
    std::uint64_t count = 0;
    std::uint64_t stride = 1;
    std::uint64_t offset = 0;
    // For each vector component, its place within one stride. Vector k finds component c at offset
    // + k * stride + components[c].
    std::array<std::uint64_t, N> components{};

    /// Whether the vectors are the array's values one after another.
    bool is_whole_array() const {
      // True for components {0, 1, 2} with stride 3 and offset 0, for instance, when three
      // components are read.
      for (std::size_t c = 0; c < N; ++c) {
        if (components[c] != c) return false;
      }
      return offset == 0 && stride == N;
    }
  };

  // Reads the layout and checks that all N components fall inside the stride. read_source indexes
  // its rows on the strength of that check.
  template <std::size_t N>
  static DaeResult<Accessor<N>> read_accessor(const XmlElement& source, const std::string& source_context) {
    const XmlElement* technique = find_child(source, "technique_common");
    const XmlElement* accessor = technique ? find_child(*technique, "accessor") : nullptr;
    if (!accessor) return fail(DaeMissing{source_context, "<accessor>"});
    const std::string accessor_context = source_context + "/technique_common/accessor";
    const auto count = QM_TRY(unsigned_attribute(*accessor, "count", accessor_context));
    if (!count) return fail(DaeMissing{accessor_context, "count attribute"});
    Accessor<N> result{.count = *count};
    // A missing stride means 1, so a source of two or three components has to state its stride to
    // pass the check at the end.
    result.stride = QM_TRY(unsigned_attribute(*accessor, "stride", accessor_context)).value_or(1);
    result.offset = QM_TRY(unsigned_attribute(*accessor, "offset", accessor_context)).value_or(0);
    std::size_t named = 0;
    std::uint64_t param = 0;
    for (const XmlElement& child : accessor->children) {
      if (child.name != "param") continue;
      const std::string* name = find_attribute(child, "name");
      // A param without a name takes up a place but gives no component. With N = 2 and params "",
      // "S", "T", the components are {1, 2}. Named params beyond the Nth are ignored.
      if (name && !name->empty() && named < N) result.components[named++] = param;
      ++param;
    }
    // Without any params the first N places are taken. No component has been named in this case,
    // so the array is filled from its start.
    if (param == 0) {
      for (std::size_t c = 0; c < N; ++c) result.components[named++] = c;
    }
    const std::uint64_t stride = result.stride;
    // A stride of 0 would make every vector read the same row, and a component at or past the
    // stride would reach into the next one.
    if (named < N || stride == 0 || std::ranges::any_of(result.components, [&](auto c) { return c >= stride; })) {
      return fail(DaeOther{accessor_context, fmt::format("accessor needs {} components within stride {}", N, stride)});
    }
    return result;
  }

  /// Reads the array's values as `count` vectors at the end of the target, checked there. False, with the target as
  /// it was, for a text that holds another number of values.
  template <class Vector>
  static DaeResult<bool> read_in_place(VectorList<Vector>& target, const XmlElement& array, const std::string& context,
                                       std::uint64_t count) {
    constexpr std::size_t N = VectorList<Vector>::kComponents;
    const std::size_t first = target.size;
    // Grows the list up front so that values can be written in place. target.size stays as it is;
    // the caller moves it on once the read has succeeded.
    if (target.kept) target.kept->resize(first + count);
    Vector* vector = target.kept ? target.kept->data() + first : nullptr;
    // For a list that is not kept, both pointers are null and the check callback is used, which
    // stores nothing.
    Vector* const last = vector + (target.kept ? count : 0);
    std::array<double, N> parts{};
    std::size_t component = 0;
    std::uint64_t read = 0;
    bool in_range = true;
    const auto check = [&](double value) {
      ++read;
      // NaN compares false and so counts as out of range.
      in_range &= std::abs(value) <= kMaxDaeValue;
    };
    const auto keep = [&](double value) {
      ++read;
      // All the vectors are filled, so surplus values are counted but not written. Without this
      // test, a text longer than its count would write past the end of the list.
      if (vector == last) return;
      in_range &= std::abs(value) <= kMaxDaeValue;
      parts[component] = value;
      if (++component == N) {
        component = 0;
        *vector++ = DaeComponents<Vector>::from(parts);
      }
    };
    const DaeResult<> listed = target.kept ? read_number_list<double>(array.text, context, keep)
                                           : read_number_list<double>(array.text, context, check);
    const bool whole = listed && read == count * N;
    // Takes the added vectors out again after a parse error, a wrong number of values or a value
    // out of range.
    if (target.kept && !(whole && in_range)) target.kept->resize(first);
    if (!listed) return fail(listed.error());
    // A value out of range is reported here only if the number of values is right. Otherwise the
    // caller reads the text again and finds the error that comes first there.
    if (whole && !in_range) return fail(DaeNotFinite{context, "array element"});
    return whole;
  }

  // Appends a source's vectors to the target, or just checks and counts them, and gives their
  // range. A direct path handles plain sources, and a general one handles strides, offsets,
  // reordered components and errors.
  template <class Vector>
  DaeResult<SourceRange> read_source(VectorList<Vector>& target, std::string_view reference, std::string_view context) {
    constexpr std::size_t N = VectorList<Vector>::kComponents;
    SourceCache& cache = target.cache;
    // The key is the reference as written. Only successful reads are stored, so a hit needs no new
    // checks and costs nothing from the budget.
    if (const auto cached = cache.find(reference); cached != cache.end()) return cached->second;
    const XmlElement& source = *QM_TRY(resolve_input_source(reference, context));
    const std::string source_context = child_context(context, source);
    if (source.name != "source") return fail(DaeOther{source_context, "expected a <source>"});
    const XmlElement* array = find_child(source, "float_array");
    if (!array) return fail(DaeMissing{source_context, "<float_array>"});
    const std::string array_context = child_context(source_context, *array);
    const std::size_t first = target.size;
    // Books a finished read: it charges the budget, moves the list's size on and caches the range.
    // Both callers have checked that count * N is within the budget, so the subtraction does not
    // wrap.
    const auto taken = [&](std::uint64_t count) -> DaeResult<SourceRange> {
      values_.left -= count * N;
      const SourceRange range{QM_TRY(index_to_u32(first, context)), QM_TRY(index_to_u32(count, context))};
      target.size = first + count;
      cache.emplace(std::string(reference), range);
      return range;
    };
    // The vectors of most sources are all of their array's values, one after another, as its count says: they are
    // read straight into their place. Any other source, and one whose text says other than its count, is read
    // through a list of its values, and so are its errors. The accessor and the count are read once, their errors
    // held until the values have been read.
    const DaeResult<Accessor<N>> described = read_accessor<N>(source, source_context);
    const DaeResult<std::optional<std::uint64_t>> stated = unsigned_attribute(*array, "count", array_context);
    // A missing, unreadable or zero count becomes 0, which sends the source down the general path.
    const std::uint64_t stated_count = stated && *stated ? **stated : 0;
    // The list holds at most `kMaxDaeArray` vectors, so that the count of values below does not wrap; each value
    // takes a byte of the array's text and a separator: a count beyond that is not believed.
    if (described && described->is_whole_array() && described->count <= kMaxDaeArray - first && stated_count > 0 &&
        stated_count == described->count * N && stated_count <= array->text.size() / 2 + 1 &&
        stated_count <= values_.left) {
      // False means that the text holds another number of values. The list is then unchanged, and
      // the general path below starts afresh.
      if (QM_TRY(read_in_place(target, *array, array_context, described->count))) return taken(described->count);
    }
    const std::vector<double> values = QM_TRY(parse_float_list(array->text, array_context, stated_count));
    // Now that the values have been parsed, a held error in the count attribute comes out,
    // followed by a count that differs from the list.
    if (const std::optional<std::uint64_t> count = QM_TRY(stated); count && *count != values.size()) {
      return fail(DaeCountMismatch{array_context, *count, values.size()});
    }
    const Accessor<N> accessor = QM_TRY(described);
    const std::string accessor_context = source_context + "/technique_common/accessor";
    const std::uint64_t count = accessor.count;
    const std::uint64_t stride = accessor.stride;
    std::uint64_t needed = 0;
    // A product or sum that overflows is set to the greatest number, which the next test rejects.
    // For count 8, stride 4 and offset 1, 33 values are needed, so an array of 32 fails. The last
    // vector must have its full stride too.
    if (__builtin_mul_overflow(stride, count, &needed) || __builtin_add_overflow(needed, accessor.offset, &needed)) {
      needed = UINT64_MAX;
    }
    if (needed > values.size()) return fail(DaeCountMismatch{accessor_context, needed, values.size()});
    // The values come before the list's length and the budget: only a list that takes them is grown.
    const bool fits = first + count <= kMaxDaeArray;
    // Stride is at least 1 and needed is at most the number of values, so count is no larger than
    // the parsed list and count * N does not wrap.
    const bool affordable = count * N <= values_.left;
    // Stays null if the vectors are not kept or will not be accepted. The loop then still checks
    // each value, so a bad value is reported ahead of a full list or a spent budget.
    Vector* kept = nullptr;
    if (target.kept && fits && affordable) {
      target.kept->resize(first + count);
      kept = target.kept->data() + first;
    }
    const double* row = values.data() + accessor.offset;
    for (std::uint64_t k = 0; k < count; ++k, row += stride) {
      std::array<double, N> parts{};
      for (std::size_t c = 0; c < N; ++c) {
        // In bounds because each component is below the stride and all rows lie within the values,
        // as checked above.
        parts[c] = row[accessor.components[c]];
        if (!(std::abs(parts[c]) <= kMaxDaeValue)) {
          // Removes the vectors added for this source, the ones already filled included.
          if (kept) target.kept->resize(first);
          return fail(DaeNotFinite{array_context, "array element"});
        }
      }
      if (kept) kept[k] = DaeComponents<Vector>::from(parts);
    }
    if (!fits) return fail(array_length_error(context));
    if (!affordable) return fail(DaeLimitExceeded{std::string(context), "values read", values_.limit});
    return taken(count);
  }

  // Works in three steps: collect the inputs, settle which source serves each role, then read the
  // shape. The primitive joins the geometry only when all three have succeeded.
  DaeResult<> read_primitive(std::string_view mesh_path, const std::string& path, const XmlElement& primitive) {
    std::uint64_t max_offset = 0;
    std::optional<InputSlot> position;
    std::optional<InputSlot> vertex_normal;
    std::optional<InputSlot> vertex_texcoord;
    std::optional<InputSlot> normal;
    std::optional<std::pair<InputSlot, std::uint64_t>> texcoord;
    for (const XmlElement& input : primitive.children) {
      if (input.name != "input") continue;
      const std::string input_path = child_context(path, input);
      const std::string* offset_text = find_attribute(input, "offset");
      if (!offset_text) return fail(DaeMissing{input_path, "offset attribute"});
      const std::uint64_t offset = QM_TRY(parse_unsigned(trim(*offset_text), input_path));
      if (offset > kMaxInputOffset)
        return fail(DaeOther{input_path, fmt::format("input offset {} is too large", offset)});
      // Every input counts here, even one that has no source or a semantic that is not used,
      // because it still takes up a place in each tuple. Offsets 0, 1 and 3 give a stride of 4.
      max_offset = std::max(max_offset, offset);
      const std::string* source = find_attribute(input, "source");
      if (!source) continue;
      const std::string* semantic_text = find_attribute(input, "semantic");
      const std::string_view semantic = semantic_text ? std::string_view(*semantic_text) : std::string_view();
      if (semantic == "VERTEX") {
        // The inputs inside <vertices> have no offsets of their own to read: they all share the
        // offset of this VERTEX input, so one index picks the position along with its normal and
        // texture coordinate.
        const XmlElement& vertices = *QM_TRY(resolve_input_source(*source, input_path));
        const std::string vertices_path = child_context(mesh_path, vertices);
        for (const XmlElement& inner : vertices.children) {
          if (inner.name != "input") continue;
          const std::string inner_path = child_context(vertices_path, inner);
          const std::string* inner_source = find_attribute(inner, "source");
          const std::string* inner_semantic = find_attribute(inner, "semantic");
          if (!inner_source || !inner_semantic) continue;
          if (*inner_semantic == "POSITION") {
            position = InputSlot{offset, QM_TRY(read_source(positions_, *inner_source, inner_path))};
          } else if (*inner_semantic == "NORMAL") {
            vertex_normal = InputSlot{offset, QM_TRY(read_source(normals_, *inner_source, inner_path))};
          } else if (*inner_semantic == "TEXCOORD" && !vertex_texcoord) {
            vertex_texcoord = InputSlot{offset, QM_TRY(read_source(texcoords_, *inner_source, inner_path))};
          }
        }
      } else if (semantic == "NORMAL") {
        normal = InputSlot{offset, QM_TRY(read_source(normals_, *source, input_path))};
      } else if (semantic == "TEXCOORD") {
        const std::string* set_text = find_attribute(input, "set");
        std::uint64_t set = 0;
        if (set_text) set = QM_TRY(parse_unsigned(trim(*set_text), input_path));
        // The lowest set wins, and the first one among equals. With sets 1, 0 and 0, the second
        // input is used; the third is skipped without reading its source.
        if (texcoord && set >= texcoord->second) continue;
        texcoord.emplace(InputSlot{offset, QM_TRY(read_source(texcoords_, *source, input_path))}, set);
      }
    }
    if (!position) return fail(DaeMissing{path, "VERTEX input with POSITION"});
    // The primitive's own normal and texture coordinate take precedence over those found through
    // <vertices>.
    const InputLayout layout{*position, normal ? normal : vertex_normal,
                             texcoord ? std::optional(texcoord->first) : vertex_texcoord};
    const std::uint64_t stride = max_offset + 1;
    const std::string* material = find_attribute(primitive, "material");
    const std::string* count_text = find_attribute(primitive, "count");
    std::optional<std::uint64_t> count;
    if (count_text) count = QM_TRY(parse_unsigned(trim(*count_text), path));

    DaePrimitive result{material ? std::optional(*material) : std::nullopt, DaePolygons{}};
    QM_TRY(read_shape(path, primitive, stride, layout, count, result));
    geometry_.primitives.push_back(std::move(result));
    return {};
  }

  // Turns a flat list of indices into vertices, one for each tuple of stride entries. Every used
  // index is checked against its source's range and moved to its place in the geometry's list.
  DaeResult<std::vector<DaeVertex>> resolve(std::uint64_t stride, const InputLayout& layout,
                                            std::span<const std::uint64_t> indices, std::string_view context) const {
    // An incomplete last tuple is an error: 7 indices with stride 3 give expected 6, found 7. The
    // stride is at least 1, so the division is always defined.
    if (indices.size() % stride != 0) {
      return fail(DaeCountMismatch{std::string(context), indices.size() / stride * stride, indices.size()});
    }
    std::vector<DaeVertex> vertices;
    vertices.reserve(indices.size() / stride);
    // The index into the geometry's list, or none; the error is made only then, as a result that could hold one
    // costs more than the index.
    const auto at = [&](std::span<const std::uint64_t> tuple, const InputSlot& slot) -> std::optional<std::uint32_t> {
      // Inside the tuple, because the stride is one more than the greatest offset of any input.
      const std::uint64_t index = tuple[slot.offset];
      if (index >= slot.range.count || slot.range.start + index > UINT32_MAX) return std::nullopt;
      return static_cast<std::uint32_t>(slot.range.start + index);
    };
    // Called after at has given nothing, it repeats the first test to tell which of the two limits
    // was broken.
    const auto failure = [&](std::span<const std::uint64_t> tuple, const InputSlot& slot) -> DaeError {
      const std::uint64_t index = tuple[slot.offset];
      if (index >= slot.range.count) return DaeIndexOutOfRange{std::string(context), index, slot.range.count};
      return array_length_error(context);
    };
    for (std::size_t i = 0; i < indices.size(); i += stride) {
      const auto tuple = indices.subspan(i, stride);
      DaeVertex& vertex = vertices.emplace_back();
      const auto take = [&](const InputSlot& slot, auto& into) {
        // Returns false and leaves the target as it was if the index is out of range. It works for
        // the position, a plain index, as well as for the optional fields.
        const std::optional<std::uint32_t> index = at(tuple, slot);
        if (index) into = *index;
        return index.has_value();
      };
      if (!take(layout.position, vertex.position)) return fail(failure(tuple, layout.position));
      if (layout.normal) {
        // A normal that is not kept is checked all the same.
        std::optional<std::uint32_t> normal;
        if (!take(*layout.normal, normal)) return fail(failure(tuple, *layout.normal));
        // Left empty when normals are not kept, since the index would point into a list that stays
        // empty.
        if (normals_.kept) vertex.normal = normal;
      }
      if (layout.texcoord && !take(*layout.texcoord, vertex.texcoord)) return fail(failure(tuple, *layout.texcoord));
    }
    return vertices;
  }

  DaeResult<std::vector<DaeVertex>> resolve_child(std::uint64_t stride, const InputLayout& layout,
                                                  const XmlElement& child, std::string_view context) const {
    const std::vector<std::uint64_t> indices = QM_TRY(parse_index_list(child.text, context));
    return resolve(stride, layout, indices, context);
  }

  /// Takes `count` polygons or line segments from the document's budget before they are made.
  DaeResult<> take_primitives(std::uint64_t count, const std::string& path) {
    // Compared before subtracting, so the budget cannot wrap below zero.
    if (count > primitives_.left) return fail(DaeLimitExceeded{path, std::string(kDaePrimitives), primitives_.limit});
    primitives_.left -= count;
    return {};
  }

  // Reads the index lists in the way the primitive's name asks for and stores polygons or lines in
  // the result. Where a count attribute is given, check_count compares it with what was found.
  DaeResult<> read_shape(const std::string& path, const XmlElement& primitive, std::uint64_t stride,
                         const InputLayout& layout, std::optional<std::uint64_t> count, DaePrimitive& result) {
    const std::string_view kind = primitive.name;
    DaePolygons polygons;
    DaeLines lines;
    // `corners` is how many the primitive says its first "p" holds, where it says so.
    const auto first_p = [&](std::uint64_t corners) -> DaeResult<std::vector<DaeVertex>> {
      const XmlElement* p = find_child(primitive, "p");
      if (!p) return std::vector<DaeVertex>{};
      // The product saturates, so an absurd count in the document cannot wrap to a small one.
      const std::vector<std::uint64_t> indices = QM_TRY(read_index_list(path, *p, saturating_mul(corners, stride)));
      // A primitive without a <p> has given an empty list by now, which makes no shapes.
      return resolve(stride, layout, indices, path);
    };
    // Visits the <p> children in order and returns how many there are. Those too short to make a
    // shape are included, because the count attribute is compared with this number.
    const auto each_p = [&](auto visit) -> DaeResult<std::uint64_t> {
      std::uint64_t n = 0;
      for (const XmlElement& child : primitive.children) {
        if (child.name != "p") continue;
        ++n;
        const std::string context = child_context(path, child);
        QM_TRY(visit(QM_TRY(resolve_child(stride, layout, child, context))));
      }
      return n;
    };
    // Corners are added in the order given, so callers decide the winding.
    const auto triangle = [&](const DaeVertex& a, const DaeVertex& b, const DaeVertex& c) {
      const std::array corners{a, b, c};
      polygons.add(corners);
    };

    if (kind == "triangles") {
      std::vector<DaeVertex> v = QM_TRY(first_p(saturating_mul(count.value_or(0), 3)));
      // Seven vertices make two triangles and leave one over, reported as expected 6, found 7.
      if (v.size() % 3 != 0) return fail(DaeCountMismatch{path, v.size() / 3 * 3, v.size()});
      QM_TRY(check_count(path, count, v.size() / 3));
      QM_TRY(take_primitives(v.size() / 3, path));
      polygons = DaePolygons::triangles(std::move(v));
    } else if (kind == "lines") {
      const std::vector<DaeVertex> v = QM_TRY(first_p(saturating_mul(count.value_or(0), 2)));
      // The size is odd here, hence at least 1, so taking 1 away does not wrap.
      if (v.size() % 2 != 0) return fail(DaeCountMismatch{path, v.size() - 1, v.size()});
      QM_TRY(check_count(path, count, v.size() / 2));
      QM_TRY(take_primitives(v.size() / 2, path));
      for (std::size_t i = 0; i < v.size(); i += 2) lines.push_back({v[i].position, v[i + 1].position});
    } else if (kind == "linestrips") {
      const std::uint64_t n = QM_TRY(each_p([&](const std::vector<DaeVertex>& v) -> DaeResult<> {
        if (v.size() < 2) return {};
        // A strip of 4 vertices makes 3 segments, each starting where the one before ends.
        QM_TRY(take_primitives(v.size() - 1, path));
        for (std::size_t i = 1; i < v.size(); ++i) lines.push_back({v[i - 1].position, v[i].position});
        return {};
      }));
      QM_TRY(check_count(path, count, n));
    } else if (kind == "polylist") {
      std::vector<std::uint64_t> counts;
      if (const XmlElement* vcount = find_child(primitive, "vcount")) {
        counts = QM_TRY(read_index_list(path, *vcount, count.value_or(0)));
      }
      QM_TRY(check_count(path, count, counts.size()));
      std::uint64_t sum = 0;
      bool overflow = false;
      // Once an addition has overflowed, the || skips the rest, so sum is not used as a total
      // after that.
      for (const std::uint64_t c : counts) overflow = overflow || __builtin_add_overflow(sum, c, &sum);
      // The <p> is read even after an overflow, so an error in its indices is reported before the
      // overflow.
      std::vector<DaeVertex> v = QM_TRY(first_p(overflow ? 0 : sum));
      if (overflow) return fail(array_length_error(path));
      if (sum != v.size()) return fail(DaeCountMismatch{path + "/vcount", sum, v.size()});
      // Runs of fewer than three corners are not charged. With vcount "4 3 2", the <p> must hold 9
      // vertices and the budget gives up 2 polygons.
      const auto made = std::ranges::count_if(counts, [](std::uint64_t c) { return c >= 3; });
      QM_TRY(take_primitives(static_cast<std::uint64_t>(made), path));
      polygons = DaePolygons::runs(std::move(v), counts);
    } else if (kind == "polygons") {
      std::uint64_t n = 0;
      for (const XmlElement& child : primitive.children) {
        if (child.name == "p") {
          ++n;
          const std::vector<DaeVertex> v = QM_TRY(resolve_child(stride, layout, child, child_context(path, child)));
          // Already counted in n, so a degenerate polygon still matches the count attribute but
          // makes no shape.
          if (v.size() < 3) continue;
          QM_TRY(take_primitives(1, path));
          polygons.add(v);
        } else if (child.name == "ph") {
          ++n;
          const std::string ph_path = child_context(path, child);
          const XmlElement* p = find_child(child, "p");
          if (!p) return fail(DaeMissing{ph_path, "<p>"});
          // The first <p> is the outline; each <h> is a hole in it.
          const std::vector<DaeVertex> outer = QM_TRY(resolve_child(stride, layout, *p, ph_path));
          std::vector<std::vector<DaeVertex>> holes;
          for (const XmlElement& h : child.children) {
            if (h.name != "h") continue;
            // Holes are read before the outline's size is looked at, so a bad index in a hole
            // fails the document even if the outline is too short to be used. Holes with fewer
            // than three corners are dropped.
            std::vector<DaeVertex> hole = QM_TRY(resolve_child(stride, layout, h, ph_path));
            if (hole.size() >= 3) holes.push_back(std::move(hole));
          }
          if (outer.size() < 3) continue;
          QM_TRY(take_primitives(1, path));
          polygons.add(outer);
          // The holes come straight after their outline, as add_hole is not told which polygon it
          // belongs to. A polygon is charged once, whatever its holes.
          for (const std::vector<DaeVertex>& hole : holes) polygons.add_hole(hole);
        }
      }
      QM_TRY(check_count(path, count, n));
    } else if (kind == "trifans") {
      const std::uint64_t n = QM_TRY(each_p([&](const std::vector<DaeVertex>& v) -> DaeResult<> {
        if (v.size() < 3) return {};
        QM_TRY(take_primitives(v.size() - 2, path));
        // All triangles share the first vertex: five vertices give (0, 1, 2), (0, 2, 3) and (0, 3,
        // 4).
        for (std::size_t k = 2; k < v.size(); ++k) triangle(v[0], v[k - 1], v[k]);
        return {};
      }));
      QM_TRY(check_count(path, count, n));
    } else if (kind == "tristrips") {
      const std::uint64_t n = QM_TRY(each_p([&](const std::vector<DaeVertex>& v) -> DaeResult<> {
        if (v.size() < 3) return {};
        QM_TRY(take_primitives(v.size() - 2, path));
        for (std::size_t k = 2; k < v.size(); ++k) {
          // Each new vertex forms a triangle with the two before it. At odd k those two are
          // swapped, as every second triangle would otherwise face the other way: five vertices
          // give (0, 1, 2), (2, 1, 3) and (2, 3, 4).
          if (k % 2 == 0) {
            triangle(v[k - 2], v[k - 1], v[k]);
          } else {
            triangle(v[k - 1], v[k - 2], v[k]);
          }
        }
        return {};
      }));
      QM_TRY(check_count(path, count, n));
    }
    // Decided by the kind and not by which list is filled, so a <lines> without any segments still
    // gives a lines shape.
    if (kind == "lines" || kind == "linestrips") {
      result.shape = std::move(lines);
    } else {
      result.shape = std::move(polygons);
    }
    return {};
  }

  const DaeIdIndex& ids_;
  DaeGeometry& geometry_;
  // Vector components that the document may still take from its sources. A source read again by
  // another geometry is charged again, as caches are not shared.
  DaeBudget& values_;
  DaeBudget& primitives_;
  const XmlElement* mesh_ = nullptr;
  VectorList<Vec3> positions_;
  // Its kept pointer is null when normals are not wanted; read_source and resolve still check
  // them.
  VectorList<Vec3> normals_;
  VectorList<Vec2> texcoords_;
};

}  // namespace

// The element must have an id, which is dereferenced without a test; DocumentReader::run skips
// geometries that lack one. Vectors and primitives go straight into the geometry returned here.
DaeResult<DaeGeometry> read_geometry(std::string_view path, const XmlElement& element, const DaeIdIndex& ids,
                                     DaeGeometryBudgets& budgets, bool keep_normals) {
  DaeGeometry geometry{*find_attribute(element, "id")};
  if (const std::string* name = find_attribute(element, "name")) geometry.name = *name;
  const XmlElement* mesh = find_child(element, "mesh");
  // A geometry without a <mesh> is no error: it comes back with its id and name but no vectors or
  // primitives.
  if (!mesh) return geometry;
  GeometryReader reader(ids, geometry, budgets, keep_normals);
  QM_TRY(reader.read_mesh(child_context(path, *mesh), *mesh));
  return geometry;
}

}  // namespace qm
