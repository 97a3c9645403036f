/*
 * Builds a DaeDocument from COLLADA text. The text is parsed into an element tree, its root is
 * checked and its ids are indexed; DocumentReader then walks the libraries and fills the document
 * part by part. Images come before materials, because textures are matched against the image ids
 * found. All geometries draw on one pair of budgets, and the instance check comes last, over the
 * finished node lists. The first error ends the read and no partial document is returned.
 */
#include "dae/read_dae.h"

#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "dae/percent_coding.h"
#include "dae/read_geometry.h"
#include "dae/read_node.h"
#include "dae/read_values.h"
#include "dae/xml_tree.h"

namespace qm {
namespace {

constexpr double kMinUnitMeter = 1e-12;
constexpr double kMaxUnitMeter = 1e12;
// Bounds colour components and transparency by magnitude, so negative values down to -1e6 pass.
constexpr double kMaxColor = 1e6;

using Newparams = std::map<std::string, const XmlElement*, std::less<>>;
using ImageIds = std::unordered_set<std::string>;

// Gives nothing for an image without an id or an init_from, and add_image then skips it. The path
// is the text of a <ref> child if there is one, otherwise init_from's own text. It is trimmed
// before decoding, so a space written as %20 at either end survives.
std::optional<DaeImage> read_image(const XmlElement& element) {
  const std::string* id = find_attribute(element, "id");
  const XmlElement* init = find_child(element, "init_from");
  if (!id || !init) return std::nullopt;
  const XmlElement* ref = find_child(*init, "ref");
  DaeImage image{*id, percent_decode(trim(ref ? ref->text : init->text))};
  if (const std::string* name = find_attribute(element, "name")) image.name = *name;
  return image;
}

std::string trimmed_text(const XmlElement& element) { return std::string(trim(element.text)); }

// Gives an empty optional when the parameter has neither a colour nor a named texture, so that the
// caller can keep its default. A colour is taken ahead of a texture if both are there.
DaeResult<std::optional<DaeColorOrTexture>> read_color_or_texture(const XmlElement& parameter, std::string_view context,
                                                                  const Newparams& newparams, const ImageIds& images) {
  using Found = std::optional<DaeColorOrTexture>;
  if (const XmlElement* color = find_child(parameter, "color")) {
    const std::string color_context = child_context(context, *color);
    const std::vector<double> values = QM_TRY(parse_float_list(color->text, color_context));
    // Three values are enough and alpha is then 1, so "0.5 0.5 0.5" is accepted; two values fail
    // with expected 4, found 2. Values past the fourth are ignored.
    if (values.size() < 3) return fail(DaeCountMismatch{color_context, 4, values.size()});
    const DaeColor result{values[0], values[1], values[2], values.size() > 3 ? values[3] : 1.0};
    for (const double v : {result.r, result.g, result.b, result.a}) {
      // Written as a negated comparison so that NaN, which compares false with everything, fails
      // too.
      if (!(std::abs(v) <= kMaxColor)) return fail(DaeNotFinite{color_context, "colour"});
    }
    return Found(result);
  }
  const XmlElement* texture = find_child(parameter, "texture");
  const std::string* name = texture ? find_attribute(*texture, "texture") : nullptr;
  if (!name) return Found();
  // Stands in for a texture whose image cannot be found, so that a broken texture link does not
  // fail the whole read.
  const Found white = DaeColor{};
  const auto image_named = [&](std::string id) -> Found {
    if (images.contains(id)) return DaeTexture{std::move(id)};
    return white;
  };
  // The usual chain goes from the texture's name to a newparam with a sampler2D, from its source
  // to a second newparam with a surface, and from that one's init_from to the image id. For
  // example, "a-sampler" leads to "a-surface", which leads to "a-image". Links may be left out,
  // and the last name reached is then tried as an image id.
  const auto param = newparams.find(*name);
  const XmlElement* sampler = param == newparams.end() ? nullptr : find_child(*param->second, "sampler2D");
  if (!sampler) return image_named(*name);
  if (const XmlElement* instance = find_child(*sampler, "instance_image")) {
    const std::string* url = find_attribute(*instance, "url");
    const std::string_view trimmed = url ? trim(*url) : std::string_view();
    // Only a reference within this document, such as "#a-image", can name an image here.
    if (!trimmed.starts_with('#')) return white;
    return image_named(std::string(trimmed.substr(1)));
  }
  const XmlElement* source = find_child(*sampler, "source");
  if (!source) return white;
  std::string surface_id = trimmed_text(*source);
  // If no newparam with a surface and an init_from goes by this name, the source text itself is
  // taken as the image id.
  if (const auto surface_param = newparams.find(surface_id); surface_param != newparams.end()) {
    const XmlElement* surface = find_child(*surface_param->second, "surface");
    const XmlElement* init = surface ? find_child(*surface, "init_from") : nullptr;
    if (init) surface_id = trimmed_text(*init);
  }
  return image_named(std::move(surface_id));
}

// Reads one document and is used once: run is callable on an rvalue only and moves the document
// out. The root, the index and the options are held by reference and must outlive the reader.
class DocumentReader {
 public:
  DocumentReader(const XmlElement& root, const DaeIdIndex& ids, std::uint64_t text_bytes, const DaeReadOptions& options)
      : root_(root),
        ids_(ids),
        options_(options),
        budgets_{.values{.limit = text_bytes, .left = text_bytes},
                 .primitives{.limit = options.max_primitives, .left = options.max_primitives}} {}

  // The order matters: read_materials needs the ids that read_images collects, and
  // check_instance_nodes needs both the library nodes and the scene nodes in place.
  DaeResult<DaeDocument> run() && {
    QM_TRY(read_asset());
    read_images();
    QM_TRY(read_materials());
    std::set<std::string, std::less<>> geometry_ids;
    for (const auto& [path, element] : library_items(root_, "library_geometries", "geometry")) {
      const std::string* id = find_attribute(*element, "id");
      // Geometries without an id are skipped, and so are later ones that repeat an id. They are
      // not read at all, so errors inside them do not fail the document. It also gives
      // read_geometry the id that it relies on.
      if (!id || !geometry_ids.insert(*id).second) continue;
      document_.geometries.push_back(QM_TRY(read_geometry(path, *element, ids_, budgets_, options_.keep_normals)));
    }
    for (const auto& [path, element] : library_items(root_, "library_nodes", "node")) {
      // The library and the scene share one seen_nodes_ set, and the library goes first.
      document_.library_nodes.push_back(QM_TRY(read_node(ids_, *element, path, seen_nodes_)));
    }
    QM_TRY(read_scene());
    QM_TRY(check_instance_nodes(document_));
    return std::move(document_);
  }

 private:
  // A missing asset, unit or up_axis is no error; the document keeps its defaults for whatever is
  // absent.
  DaeResult<> read_asset() {
    const XmlElement* asset = find_child(root_, "asset");
    if (!asset) return {};
    if (const XmlElement* unit = find_child(*asset, "unit")) {
      const std::string path = "/COLLADA/asset/unit";
      if (const std::string* meter = find_attribute(*unit, "meter")) {
        const std::string_view text = trim(*meter);
        const std::optional<double> value = parse_double(text);
        if (!value) return fail(DaeInvalidNumber{path, clip_text(text, 32)});
        // Both bounds are allowed. The test asks whether the value is inside and negates that, so
        // NaN fails as well as 0 and negative values.
        if (!(*value >= kMinUnitMeter && *value <= kMaxUnitMeter)) return fail(DaeNotFinite{path, "unit meter"});
        document_.unit_meter = *value;
      }
      if (const std::string* name = find_attribute(*unit, "name")) document_.unit_name = *name;
    }
    if (const XmlElement* up = find_child(*asset, "up_axis")) {
      const std::string_view axis = trim(up->text);
      // Any text other than X_UP and Z_UP, unknown words included, gives Y.
      document_.up_axis = axis == "X_UP" ? DaeUpAxis::X : axis == "Z_UP" ? DaeUpAxis::Z : DaeUpAxis::Y;
    }
    return {};
  }

  // The first image with an id wins; later ones with the same id are dropped.
  void add_image(const XmlElement& element, std::set<std::string, std::less<>>& taken) {
    std::optional<DaeImage> image = read_image(element);
    if (image && taken.insert(image->id).second) document_.images.push_back(std::move(*image));
  }

  // Library images are added before those inside effects, so the library's image is kept when both
  // use one id.
  void read_images() {
    std::set<std::string, std::less<>> taken;
    for (const auto& [path, element] : library_items(root_, "library_images", "image")) add_image(*element, taken);
    for (const auto& [path, effect] : library_items(root_, "library_effects", "effect")) {
      for (const XmlElement& child : effect->children) {
        // Looks exactly two levels below the effect, as in effect/profile_COMMON/image. An image
        // that is a direct child of the effect, or one nested deeper, is not picked up.
        for (const XmlElement& inner : child.children) {
          if (inner.name == "image") add_image(inner, taken);
        }
      }
    }
    // Filled once the list is complete; read_color_or_texture looks textures up in this set.
    for (const DaeImage& image : document_.images) images_.insert(image.id);
  }

  // As with geometries, the first material with an id wins. A material whose effect says nothing
  // usable is still added, with its defaults.
  DaeResult<> read_materials() {
    std::set<std::string, std::less<>> taken;
    for (const auto& [path, element] : library_items(root_, "library_materials", "material")) {
      const std::string* id = find_attribute(*element, "id");
      if (!id || !taken.insert(*id).second) continue;
      DaeMaterial material{*id};
      if (const std::string* name = find_attribute(*element, "name")) material.name = *name;
      QM_TRY(read_effect(path, *element, material));
      document_.materials.push_back(std::move(material));
    }
    return {};
  }

  // Fills the material from its effect's common profile. Each missing link, from instance_effect
  // down to the shading element, ends the work with success and leaves the remaining defaults;
  // references and values that cannot be read do fail.
  DaeResult<> read_effect(const std::string& path, const XmlElement& element, DaeMaterial& material) const {
    const XmlElement* instance = find_child(element, "instance_effect");
    const std::string* url = instance ? find_attribute(*instance, "url") : nullptr;
    if (!url) return {};
    const XmlElement* effect = QM_TRY(resolve_reference(ids_, *url, "effect", child_context(path, *instance)));
    if (!effect) return {};
    const std::string effect_path = "/COLLADA/library_effects/" + element_label(*effect);
    const XmlElement* profile = find_child(*effect, "profile_COMMON");
    if (!profile) return {};
    const std::string profile_path = child_context(effect_path, *profile);
    Newparams newparams;
    // The effect's parameters go in first and the profile's second, so a profile parameter
    // replaces one of the effect with the same sid. The map points into the tree and copies no
    // elements.
    for (const XmlElement* holder : {effect, profile}) {
      for (const XmlElement& child : holder->children) {
        const std::string* sid = child.name == "newparam" ? find_attribute(child, "sid") : nullptr;
        if (sid) newparams.insert_or_assign(*sid, &child);
      }
    }
    const XmlElement* technique = find_child(*profile, "technique");
    if (!technique) return {};
    const std::string technique_path = child_context(profile_path, *technique);
    // The first of the four shading elements in document order decides; others after it are
    // ignored.
    const XmlElement* shading = nullptr;
    for (const XmlElement& child : technique->children) {
      if (child.name == "phong" || child.name == "blinn" || child.name == "lambert" || child.name == "constant") {
        shading = &child;
        break;
      }
    }
    if (!shading) return {};
    // Lambert can be the last case without a test, because the loop above lets just these four
    // names through.
    material.shading = shading->name == "phong"      ? DaeShading::Phong
                       : shading->name == "blinn"    ? DaeShading::Blinn
                       : shading->name == "constant" ? DaeShading::Constant
                                                     : DaeShading::Lambert;
    const std::string shading_path = child_context(technique_path, *shading);
    // A constant shader takes its main colour from emission, so that slot fills diffuse here.
    const char* main = material.shading == DaeShading::Constant ? "emission" : "diffuse";
    if (const XmlElement* slot = find_child(*shading, main)) {
      const auto found = QM_TRY(read_color_or_texture(*slot, child_context(shading_path, *slot), newparams, images_));
      // An empty result keeps the material's default diffuse.
      if (found) material.diffuse = *found;
    }
    if (const XmlElement* slot = find_child(*shading, "transparent")) {
      const std::string* opaque = find_attribute(*slot, "opaque");
      const std::string_view mode = opaque ? trim(*opaque) : std::string_view();
      // A missing or unknown mode counts as A_ONE.
      material.opaque = mode == "A_ZERO"     ? DaeOpaque::AZero
                        : mode == "RGB_ONE"  ? DaeOpaque::RgbOne
                        : mode == "RGB_ZERO" ? DaeOpaque::RgbZero
                                             : DaeOpaque::AOne;
      material.transparent =
          QM_TRY(read_color_or_texture(*slot, child_context(shading_path, *slot), newparams, images_));
    }
    if (const XmlElement* transparency = find_child(*shading, "transparency")) {
      if (const XmlElement* value = find_child(*transparency, "float")) {
        const std::string context = child_context(shading_path, *transparency);
        const std::vector<double> values = QM_TRY(parse_float_list(value->text, context));
        // An empty <float> leaves the default, and only the first value of a longer list is used.
        if (!values.empty()) {
          if (!(std::abs(values[0]) <= kMaxColor)) return fail(DaeNotFinite{context, "transparency"});
          material.transparency = values[0];
        }
      }
    }
    return {};
  }

  // Picks the visual scene that <scene> names. If nothing is named, or the reference resolves to
  // null, the first visual scene in the library is used; a document without one has no scene nodes
  // and is no error.
  DaeResult<> read_scene() {
    const XmlElement* scene_element = nullptr;
    std::string scene_path;
    const XmlElement* scene = find_child(root_, "scene");
    const XmlElement* instance = scene ? find_child(*scene, "instance_visual_scene") : nullptr;
    if (const std::string* url = instance ? find_attribute(*instance, "url") : nullptr) {
      scene_element = QM_TRY(resolve_reference(ids_, *url, "visual_scene", "/COLLADA/scene/instance_visual_scene"));
      if (scene_element) scene_path = "/COLLADA/library_visual_scenes/" + element_label(*scene_element);
    }
    if (!scene_element) {
      const auto scenes = library_items(root_, "library_visual_scenes", "visual_scene");
      if (scenes.empty()) return {};
      // Copies the path and the element's address. The address points into the tree, so it stays
      // valid after the local list is gone.
      std::tie(scene_path, scene_element) = scenes.front();
    }
    // Counts the node children alone, so the first node gets [0] even if other elements precede
    // it.
    std::size_t number = 0;
    for (const XmlElement& child : scene_element->children) {
      if (child.name != "node") continue;
      const std::string path = fmt::format("{}/{}[{}]", scene_path, element_label(child), number++);
      document_.scene_nodes.push_back(QM_TRY(read_node(ids_, child, path, seen_nodes_)));
    }
    return {};
  }

  const XmlElement& root_;
  const DaeIdIndex& ids_;
  const DaeReadOptions& options_;
  /// A value takes two bytes of text at least, so the values' budget lets every value be copied twice, never a source
  /// into thousands of geometries.
  DaeGeometryBudgets budgets_;
  DaeDocument document_;
  ImageIds images_;
  // Handed to every read_node call of this document, so it must not be reset between the library
  // and the scene.
  std::set<std::string, std::less<>> seen_nodes_;
};

}  // namespace

// The index and the reader point into the tree, so the tree has to live until run returns. The
// text's length in bytes becomes the budget for values read from geometry sources.
DaeResult<DaeDocument> read_dae(ByteView text, const DaeReadOptions& options) {
  const XmlTree tree = QM_TRY(parse_xml_tree(text));
  const XmlElement& root = tree.root;
  // The name is clipped to 64 because it comes from the input and ends up in the message.
  if (root.name != "COLLADA") return fail(DaeWrongRoot{clip_text(root.name, 64)});
  const DaeIdIndex ids = index_dae_ids(root);
  return DocumentReader(root, ids, text.size(), options).run();
}

}  // namespace qm
