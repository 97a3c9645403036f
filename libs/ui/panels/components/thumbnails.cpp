/*
 * Caches a small picture of each requested component per document and renders on demand. Each
 * picture is kept with a record of what it was made from. When the geometry revision moves, these
 * records are compared with the model and only pictures whose ingredients differ are marked for a
 * new render. A budget per frame spreads the rendering, so a long list fills in over several
 * frames while the old pictures stay on show.
 */
#include "ui/panels/components/thumbnails.h"

#include <algorithm>
#include <map>

#include "model/core/tags.h"
#include "model/core/walk.h"
#include "render/camera/zoom_extents.h"
#include "render/render_image.h"
#include "ui/app/gui_app.h"
#include "ui/kit/context.h"
#include "ui/panels/components/library.h"

namespace qm::ui {
namespace {

constexpr std::uint32_t kSide = 64;
constexpr int kRendersPerFrame = 3;
constexpr Rgba8 kBackground{250, 250, 248, 255};

/// All that a picture shows. Whether that is still so is known without looking at any geometry.
class Ingredients {
 public:
  Ingredients(const Model& model, DefinitionId definition) { add_definition(model, definition); }

  // Definitions are compared by address. That is sound because the held shared pointer keeps the
  // old object alive, so its address cannot pass to a new one. Materials are compared by value and
  // tags only by whether they are visible, so a material that has gone also counts as a change.
  bool unchanged_in(const Model& model) const {
    const auto same_definition = [&](const auto& held) {
      return model.definitions.get(held.first) == held.second.get();
    };
    const auto same_material = [&](const auto& held) {
      const Material* now = model.materials.materials.get(held.first);
      return now && *now == held.second;
    };
    const auto same_tag = [&](const auto& held) { return tag_visible(model.tags, held.first) == held.second; };
    return std::ranges::all_of(definitions_, same_definition) && std::ranges::all_of(materials_, same_material) &&
           std::ranges::all_of(tags_shown_, same_tag);
  }

 private:
  void add_definition(const Model& model, DefinitionId id) {
    // A failed insertion means that this definition was already walked, so one placed ten times is
    // read once. Nested definitions are recorded too, which makes a change deep inside outdate the
    // outer picture.
    if (!definitions_.try_emplace(id, model.definitions.share(id)).second) return;
    const Entities& entities = model.definitions.at(id).entities;
    for (const auto& [key, edge] : entities.edges) add_look(model, edge.attrs.tag, {edge.attrs.material});
    for (const auto& [key, face] : entities.faces) {
      add_look(model, face.attrs.tag, {face.attrs.front_material, face.attrs.back_material});
    }
    for (const auto& [key, instance] : entities.instances) {
      add_look(model, instance.tag, {instance.material});
      add_definition(model, instance.definition);
    }
  }

  void add_look(const Model& model, TagId tag, std::initializer_list<std::optional<MaterialId>> materials) {
    if (!tags_shown_.contains(tag)) tags_shown_[tag] = tag_visible(model.tags, tag);
    for (const std::optional<MaterialId> id : materials) {
      if (const Material* material = id ? model.materials.materials.get(*id) : nullptr) {
        // Held as a copy, since the later comparison needs the material as it was when the picture
        // was made.
        materials_.try_emplace(*id, *material);
      }
    }
  }

  std::map<DefinitionId, std::shared_ptr<const ComponentDefinition>> definitions_;
  std::map<MaterialId, Material> materials_;
  std::map<TagId, bool> tags_shown_;
};

struct Thumbnail {
  Ingredients ingredients;
  kit::Texture texture;  ///< Empty when there was nothing to draw; that too holds until the ingredients change.
  bool outdated = false;
};

// `revision` is the geometry revision last compared, and `renders_in_frame` counts only for the
// frame number in `frame`.
struct Thumbnails {
  std::map<DefinitionId, Thumbnail> made;
  std::uint64_t revision = 0;
  std::uint64_t frame = 0;
  int renders_in_frame = 0;
};

kit::Texture render_thumbnail(const Model& model, DefinitionId definition) {
  ModelResult<Model> alone = component_model(model, definition);
  if (!alone) return {};
  const Aabb box = model_bounds(*alone, {}, {Visibility::VisibleOnly});
  if (box.empty()) return {};

  // The floor keeps the eye well away from the target for tiny components: a diagonal of 0.2 is
  // treated as 1, which puts the eye about 4.4 units from the centre before the zoom fits the box.
  const double size = std::max(aabb_diagonal(box), 1.0);
  alone->camera = {.eye = box.center() + Vec3{-2, -3.2, 2.2} * size, .target = box.center()};
  const Camera camera = zoom_extents_camera({box, alone->camera, kSide, kSide}, *alone);
  const auto image =
      render_model_image(*alone, camera, kSide, kSide, {.background = PlainBackground{kBackground}, .antialias = true});
  return image ? kit::Texture(*image) : kit::Texture();
}

// Removed definitions lose their pictures first. The mark is then set afresh for the rest, not
// just raised, so a picture whose old ingredients are back before it was redrawn becomes valid
// again without a render.
void catch_up(Thumbnails& thumbnails, const Model& model) {
  std::erase_if(thumbnails.made, [&](const auto& entry) { return !model.definitions.contains(entry.first); });
  for (auto& [id, thumbnail] : thumbnails.made) thumbnail.outdated = !thumbnail.ingredients.unchanged_in(model);
}

}  // namespace

kit::Texture component_thumbnail(const GuiApp& app, kit::Context& context, DefinitionId definition) {
  const Model& model = app.session.model;
  Thumbnails& thumbnails = app.document_state<Thumbnails>();
  const std::uint64_t revision = app.session.geometry_revision;
  // The exchange stores the new revision as it tests it, so the comparison runs once per revision
  // however many pictures a frame asks for.
  if (std::exchange(thumbnails.revision, revision) != revision) catch_up(thumbnails, model);
  if (std::exchange(thumbnails.frame, app.frame_count) != app.frame_count) thumbnails.renders_in_frame = 0;

  const auto found = thumbnails.made.find(definition);
  const bool known = found != thumbnails.made.end();
  if (known && !found->second.outdated) return found->second.texture;
  // With eight new components the first frame renders three and gives empty textures for five; the
  // repaints then bring three and two more. Cached pictures that still hold return earlier and
  // cost nothing of the budget.
  if (thumbnails.renders_in_frame == kRendersPerFrame) {
    context.request_repaint();
    return known ? found->second.texture : kit::Texture();
  }
  ++thumbnails.renders_in_frame;
  Thumbnail fresh{Ingredients(model, definition), render_thumbnail(model, definition)};
  // Replacing the entry also resets its outdated mark. An empty texture is stored as well, so a
  // component with nothing to draw is not rendered again in every frame.
  return thumbnails.made.insert_or_assign(definition, std::move(fresh)).first->second.texture;
}

}  // namespace qm::ui
