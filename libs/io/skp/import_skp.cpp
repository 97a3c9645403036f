/*
 * Turns a parsed .skp model into one of ours in ordered passes that share one context. The
 * context's tables map the file's indices to new ids, so tags, materials and definitions are made
 * first, and the passes that place instances and planes look their ids up. Views come after those
 * passes because scenes refer to the instances and section planes made there. What cannot be
 * carried over is counted along the way and turned into warnings at the end, while a failed model
 * operation mostly stops the import with an error.
 */
#include "io/skp/import_skp.h"

#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "io/file_material.h"
#include "io/import/names.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/view/sections.h"

namespace qm {
namespace {

/// The name of the group that holds the root's geometry when the import is wrapped.
constexpr std::string_view kWrapName = "SKP";
/// The layer that stands for no tag.
constexpr std::string_view kDefaultLayer = "Layer0";
// Both texture bounds are exclusive: a size equal to either one counts as unusable.
constexpr double kMinTextureSize = 1e-6;
constexpr double kMaxTextureSize = 1e9;
// The square of kMinPlaneNormal, so that the squared length can be tested before its root is used.
constexpr double kMinPlaneNormalSquared = 1e-24;
constexpr double kMinPlaneNormal = 1e-12;

IoError model_error(const ModelError& error) { return IoError::model(kSkpFormat, error); }

template <class T>
IoResult<T> in_skp(ModelResult<T> result) {
  return in_file(kSkpFormat, std::move(result));
}

std::string_view image_extension(ImageKind kind) {
  switch (kind) {
    case ImageKind::Jpeg: return "jpg";
    case ImageKind::Bmp: return "bmp";
    case ImageKind::Png: return "png";
    case ImageKind::Tga: return "tga";
    case ImageKind::Unknown: return "bin";
  }
  // The switch has no default label, which lets a compiler report an unhandled enumerator; this
  // line serves only values outside the named ones.
  return "bin";
}

// Zero, negative, infinite and NaN sizes, and those at or beyond the bounds, become
// kInchesPerMeter. A stored 24 stays 24, while 0 is replaced.
double texture_size(double stored) {
  return std::isfinite(stored) && stored > kMinTextureSize && stored < kMaxTextureSize ? stored : kInchesPerMeter;
}

// Writes the bytes in stored order, without swapping any field, and cuts the 32 digits into
// 8-4-4-4-12. Bytes 00, 11, 22 up to ff give 00112233-4455-6677-8899-aabbccddeeff.
std::string guid_text(const std::array<std::uint8_t, 16>& id) {
  std::string hex;
  for (const std::uint8_t byte : id) hex += fmt::format("{:02x}", byte);
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4), hex.substr(16, 4),
                     hex.substr(20));
}

// Element (r, c) lies at 4 * c + r, so the last column, (0, 3) to (2, 3), comes from entries 12,
// 13 and 14.
Mat4 matrix_of(const std::array<double, 16>& column_major) {
  Mat4 m;
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) m(r, c) = column_major[4 * c + r];
  }
  return m;
}

// Holds one conversion, for a single use: run() is callable on an rvalue only, since it moves the
// model, warnings and images out. The context refers to skp_ inside this same object, so a copied
// or moved conversion would still point at the old one. The options are held by reference and must
// outlive it.
class SkpConversion {
 public:
  SkpConversion(SkpModel skp, const SkpImportOptions& options)
      : skp_(std::move(skp)), c_{.skp = skp_}, options_(options) {
    // Without a limit the counter keeps its default of UINT64_MAX.
    if (options.face_limit) c_.faces_left = *options.face_limit;
  }

  IoResult<ImportResult> run() && {
    warnings_ = c_.skp.notes;
    // Has to come before anything is added, because made_from records only placements already in
    // this set.
    collect_scene_hidden();
    QM_TRY(add_tags());
    QM_TRY(add_materials());
    QM_TRY(add_definitions());
    for (std::size_t i = 0; i < c_.skp.components.size(); ++i) {
      if (const auto id = c_.definition_of[i]) {
        QM_TRY(convert_skp_entities(c_, Owner{*id}, SkpOwner{i}, c_.skp.components[i].contents));
      }
    }
    Owner root = Owner::root();
    // When wrapping, the root's contents go into a new group definition instead, and everything
    // below that takes `root` follows it there.
    if (options_.wrap_in_component) {
      root = Owner{QM_TRY(in_skp(add_definition(c_.model, kWrapName, DefinitionKind::Group)))};
    }
    QM_TRY(convert_skp_entities(c_, root, SkpOwner{}, c_.skp.root));
    // A component may place one that stands later in the list; this works because add_definitions
    // has already made them all.
    for (std::size_t i = 0; i < c_.skp.components.size(); ++i) {
      if (const auto id = c_.definition_of[i]) {
        QM_TRY(add_instances(Owner{*id}, SkpOwner{i}, c_.skp.components[i].contents));
        add_section_planes(Owner{*id}, SkpOwner{i}, c_.skp.components[i].contents);
      }
    }
    QM_TRY(add_instances(root, SkpOwner{}, c_.skp.root));
    add_section_planes(root, SkpOwner{}, c_.skp.root);
    // Places the filled wrapper once at the real root, with an identity transform.
    if (options_.wrap_in_component) QM_TRY(in_skp(add_instance(c_.model, Owner::root(), *root.definition, Mat4{})));
    convert_skp_views(c_);
    // Must follow convert_skp_views, which still adds scene notes and counts invalid annotations.
    skip_report();
    if (is_empty()) return fail(IoError::nothing_to_import(kSkpFormat));
    return ImportResult{std::move(c_.model), std::move(warnings_), std::move(images_)};
  }

 private:
  // Merges the hidden entities of all scenes into one set, so an entity hidden by several scenes
  // is held once.
  void collect_scene_hidden() {
    for (const SkpModelScene& scene : c_.skp.scenes) {
      if (!scene.properties) continue;
      for (const SkpPlacement& placement : scene.properties->hidden_entities) c_.scene_hidden.insert(placement);
    }
  }

  // Pushes exactly one entry for each layer, in file order, since tag_of_layer is indexed by the
  // layer's position. Layers whose cleaned names match an existing tag share it.
  IoResult<> add_tags() {
    for (const SkpLayer& layer : c_.skp.layers) {
      if (layer.name == kDefaultLayer) {
        c_.tag_of_layer.push_back(kUntagged);
        continue;
      }
      const std::string name = clean_import_name(layer.name, "Tag");
      TagId tag = kUntagged;
      if (const std::optional<TagId> found = find_tag(c_.model.tags, name)) {
        tag = *found;
      } else {
        tag = QM_TRY(in_skp(add_tag(c_.model.tags, name, Rgba8{layer.color[0], layer.color[1], layer.color[2], 255})));
      }
      // One hidden layer is enough to hide a shared tag, and a later visible layer does not show
      // it again. The untagged tag is never hidden here.
      if (!layer.visible && tag != kUntagged) static_cast<void>(set_tag_visible(c_.model.tags, tag, false));
      c_.tag_of_layer.push_back(tag);
    }
    return {};
  }

  // Keeps material_of parallel to the file's materials, one id for each, so a failed add ends the
  // import rather than leave a gap.
  IoResult<> add_materials() {
    MaterialAdder adder(c_.model.materials);
    for (std::size_t index = 0; index < c_.skp.materials.size(); ++index) {
      const SkpMaterial& stored = c_.skp.materials[index];
      Material material{stored.name, Rgba8{stored.color[0], stored.color[1], stored.color[2], 255}};
      // Clamping alone would let NaN through, so a non-finite opacity becomes fully opaque; 2.5
      // becomes 1 and -1 becomes 0.
      material.alpha = std::isfinite(stored.opacity) ? static_cast<float>(std::clamp(stored.opacity, 0.0, 1.0)) : 1.0f;
      std::optional<std::uint32_t> image;
      // A slot past the end of the image list leaves the material with its color and no texture.
      if (const auto* textured = std::get_if<SkpTextureImage>(&stored.texture);
          textured && textured->slot < skp_.images.size()) {
        image = textured->slot;
        // The name carries the material's index, not the image's, so two materials with one image
        // still get different names; a PNG on material 3 becomes skp-texture-3.png.
        material.texture = Texture{fmt::format("skp-texture-{}.{}", index, image_extension(skp_.images[*image].kind)),
                                   texture_size(stored.texture_width), texture_size(stored.texture_height)};
      }
      const MaterialId id = QM_TRY(in_skp(adder.add(material)));
      // The material is read back so that the image is filed under the texture name the model
      // really holds.
      const Material* added = material_by_id(c_.model.materials, id);
      // Shared with the file's model, and so with every material of that image.
      if (image && added && added->texture) {
        images_.insert(added->texture->image, ImageBytes(skp_.images[*image].bytes));
      }
      c_.material_of.push_back(id);
    }
    return {};
  }

  // Makes the definitions without contents, in file order, so that definition_of can be indexed
  // like the components. Images become groups too.
  IoResult<> add_definitions() {
    for (const SkpComponent& component : c_.skp.components) {
      const bool group = component.is_group || component.is_image;
      const std::string name = clean_import_name(component.name, group ? "Group" : "Component");
      const DefinitionId id =
          QM_TRY(in_skp(add_definition(c_.model, name, group ? DefinitionKind::Group : DefinitionKind::Component)));
      QM_TRY(in_skp(set_description(c_.model, id, first_chars(component.description, kMaxDescriptionLength))));
      // An id of sixteen zero bytes is not passed on, and the definition keeps what add_definition
      // gave it.
      if (std::ranges::any_of(component.id, [](std::uint8_t b) { return b != 0; })) {
        QM_TRY(in_skp(set_definition_guid(c_.model, id, guid_text(component.id))));
      }
      c_.definition_of.push_back(id);
    }
    return {};
  }

  // Skips and counts an instance whose definition index is out of range or which the model
  // refuses, and goes on with the next.
  IoResult<> add_instances(Owner owner, SkpOwner skp_owner, const SkpContents& contents) {
    for (std::size_t index = 0; index < contents.instances.size(); ++index) {
      const SkpPlacedInstance& placed = contents.instances[index];
      if (placed.definition >= c_.definition_of.size() || !c_.definition_of[placed.definition]) {
        ++c_.instances_skipped;
        continue;
      }
      const ModelResult<InstanceId> added =
          add_instance(c_.model, owner, *c_.definition_of[placed.definition], matrix_of(placed.transform));
      if (!added) {
        // A reached limit is the one refusal that ends the whole import.
        if (added.error().kind == ModelError::Kind::LimitExceeded) return fail(model_error(added.error()));
        ++c_.instances_skipped;
        continue;
      }
      ComponentInstance* instance = QM_TRY(in_skp(instance_mut(c_.model, owner, *added)));
      instance->tag = c_.tag(placed.base.layer).value_or(kUntagged);
      instance->material = c_.material(placed.base.material);
      instance->name = clean_import_name(placed.name, "");
      instance->hidden = placed.base.hidden;
      // The key uses the position in the file's list, which also counts skipped instances, so that
      // it matches the placements scenes refer to.
      const SkpPlacement placement{skp_owner, index, SkpPlacementKind::Instance};
      if (c_.scene_hidden.contains(placement)) c_.made_from[placement] = {owner, {*added}};
    }
    return {};
  }

  // Converts planes given as ax + by + cz + d = 0 into a point and a unit normal. The point is the
  // one nearest the origin: (0, 0, 2, -10) has q = 4, which gives the point (0, 0, 5) and the
  // normal (0, 0, 1).
  void add_section_planes(Owner owner, SkpOwner skp_owner, const SkpContents& contents) {
    for (std::size_t index = 0; index < contents.section_planes.size(); ++index) {
      const auto& [a, b, c, d] = contents.section_planes[index].plane;
      const Vec3 n{a, b, c};
      const double q = dot(n, n);
      const Vec3 origin = (-d / q) * n;
      const double size = std::sqrt(q);
      // The divisions above run unchecked, so a zero normal yields non-finite values that have to
      // be caught here, before the plane reaches the model.
      const bool sound = q > kMinPlaneNormalSquared && std::isfinite(q) && std::isfinite(d) && is_finite(origin) &&
                         size >= kMinPlaneNormal && is_finite(n / size);
      const ModelResult<SectionId> added = sound ? add_section_plane(c_.model.sections, owner, origin, n / size, "")
                                                 : fail(ModelError::degenerate("section plane"));
      if (!added) {
        ++c_.sections_skipped;
        continue;
      }
      // Every plane starts inactive; convert_skp_views later activates the one the file names.
      static_cast<void>(set_section_active(c_.model.sections, *added, false));
      c_.section_of[{skp_owner, index, SkpPlacementKind::SectionPlane}] = *added;
    }
  }

  // Turns the counters into warnings and leaves out those at zero. It moves the scene notes out of
  // the context, so it can run only once.
  void skip_report() {
    const auto add = [&](std::uint64_t count, std::string text) {
      if (count > 0) warnings_.push_back(std::move(text));
    };
    for (std::string& note : c_.scene_notes) warnings_.push_back(std::move(note));
    add(c_.sections_skipped, fmt::format("{} section plane(s) not imported (invalid plane)", c_.sections_skipped));
    push_import_warnings(c_.mesh_counters, warnings_);
    add(c_.invalid_annotations,
        fmt::format("{} text(s) or guide(s) not imported (invalid values)", c_.invalid_annotations));
    add(c_.faces_over_limit, fmt::format("{} face(s) not imported (face limit reached)", c_.faces_over_limit));
    add(c_.instances_skipped,
        fmt::format("{} instance(s) skipped (invalid transform or nesting)", c_.instances_skipped));
    // Only the root's annotations are converted, so those inside components are counted here, once
    // per component and not per placement: two texts in a component placed five times count as
    // two.
    std::uint64_t texts = 0;
    std::uint64_t guide_lines = 0;
    std::uint64_t guide_points = 0;
    for (const SkpComponent& component : c_.skp.components) {
      texts += component.contents.texts.size();
      guide_lines += component.contents.guide_lines.size();
      guide_points += component.contents.guide_points.size();
    }
    const auto unsupported = [&](std::uint64_t count, std::string_view what) {
      add(count, fmt::format("{} {} not imported (not supported yet)", count, what));
    };
    unsupported(texts, "text(s) inside components");
    unsupported(guide_lines, "guide line(s) inside components");
    unsupported(guide_points, "guide point(s) inside components");
    unsupported(c_.skp.counters.dimensions_read, "dimension(s)");
  }

  // Guides, texts and section planes do not count as content here.
  bool is_empty() const {
    bool empty = true;
    for_each_container(c_.model, [&](Owner, const Entities& entities) {
      empty = empty && entities.vertices.empty() && entities.edges.empty() && entities.faces.empty() &&
              entities.instances.empty();
    });
    return empty;
  }

  // Has to stay declared before c_, which is initialized with a reference to it.
  SkpModel skp_;
  SkpImportContext c_;
  const SkpImportOptions& options_;
  std::vector<std::string> warnings_;
  TextureImages images_;
};

}  // namespace

// The temporary lives until run() has returned, which keeps its inner references valid.
IoResult<ImportResult> convert_skp_model(SkpModel skp, const SkpImportOptions& options) {
  return SkpConversion(std::move(skp), options).run();
}

IoResult<ImportResult> import_skp(ByteView bytes, const SkpImportOptions& options) {
  SkpResult<SkpModel> skp = skp_read_model(bytes, true);
  if (!skp) {
    const std::string message = fmt_skp_error(skp.error());
    // A file too new for the reader is reported as an unsupported format, other failures as parse
    // errors.
    if (std::holds_alternative<SkpTooNew>(skp.error())) return fail(IoError::unsupported_format(message));
    return fail(IoError::parse(kSkpFormat, message));
  }
  return convert_skp_model(*std::move(skp), options);
}

}  // namespace qm
