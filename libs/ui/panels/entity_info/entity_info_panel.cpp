// Entity Info: what is selected, its size, its tag and its material.

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/editing/tagging.h"
#include "engine/plant_json.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "model/solids/volume.h"
#include "model/topology/lookups.h"
#include "model/view/length_format.h"
#include "ui/app/after_drawing.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/panels/entity_info/instance_info.h"
#include "ui/panels/plants/plant_card.h"

namespace qm::ui {
namespace {

/// What the panel says about the selection.
struct Summary {
  // "Vertex", "Edge" and the like for one thing, or a count such as "3 entities" for several.
  std::string title;
  // Empty for a vertex, an annotation or several entities, which have no measure to label.
  std::string_view measure_label{};
  // Unset also where an edge, a face or a definition yields no figure; the row is then left out,
  // even though its label is set.
  std::optional<std::string> measure{};
  // Unset reads as "(mixed)" in the tag list.
  std::optional<TagId> tag{};
  // Asked only when there is no `back_material`, which brings two material rows of its own.
  bool takes_material = true;
  std::optional<MaterialId> material{};
  /// A face's back, when it differs from its front.
  std::optional<std::optional<MaterialId>> back_material{};
  std::optional<InstanceId> instance{};
  /// For a plant: {"id", "plant"}, what the plant card shows.
  std::optional<Json> plant{};
};

// One for each document. The summary is made anew for another revision of the session, but the
// volume only for another definition, since it is the costlier of the two and most edits leave it
// as it was.
struct EntityInfoPanel {
  Cached<Summary> summary;
  /// Of the definition last selected, when it is a solid. Moving or renaming a large group does not measure it again.
  Cached<std::optional<double>, std::shared_ptr<const ComponentDefinition>> volume;
};

// The model measures in inches, so the factor of the length unit is squared: in feet, 288 square
// inches are divided by 12² = 144 and read as 2.
std::string area_text(const Units& units, double square_inches) {
  const double area = square_inches / std::pow(inches_per_unit(units.length), 2);
  return fmt::format("{} {}²", fixed_text(area, units.precision), unit_suffix(units.length));
}

// As for areas, but with the factor cubed: in feet, 3456 cubic inches are divided by 12³ = 1728
// and read as 2.
std::string volume_text(const Units& units, double cubic_inches) {
  const double volume = cubic_inches / std::pow(inches_per_unit(units.length), 3);
  return fmt::format("{} {}³", fixed_text(volume, units.precision), unit_suffix(units.length));
}

Summary summarize(const GuiApp&, VertexId) { return {.title = "Vertex", .takes_material = false}; }

Summary summarize(const GuiApp& app, EdgeId id) {
  const Entities& entities = open_entities(app.session);
  Summary summary{
      .title = "Edge", .measure_label = "Length", .tag = entities.edges.at(id).attrs.tag, .takes_material = false};
  if (const auto length = edge_length(entities, id)) {
    summary.measure = format_length_with_units(app.session.model.units, *length);
  }
  return summary;
}

Summary summarize(const GuiApp& app, FaceId id) {
  const Entities& entities = open_entities(app.session);
  const FaceAttrs& attrs = entities.faces.at(id).attrs;
  Summary summary{.title = "Face", .measure_label = "Area", .tag = attrs.tag, .material = attrs.front_material};
  // The outer optional says that a second row is needed, and the inner one may still be empty. A
  // face with brick in front and nothing behind gets a `back_material` that holds no id, which the
  // panel shows as "Default".
  if (attrs.back_material != attrs.front_material) summary.back_material = attrs.back_material;
  if (const auto area = face_area(entities, id)) summary.measure = area_text(app.session.model.units, *area);
  return summary;
}

Summary summarize(const GuiApp& app, InstanceId id) {
  const Session& session = app.session;
  const ComponentInstance& instance = open_entities(session).instances.at(id);
  // The shared pointer is the key of the cached volume, so the instance's own name and transform
  // play no part in it.
  const auto definition = session.model.definitions.share(instance.definition);
  const std::optional<double> volume = app.document_state<EntityInfoPanel>().volume.get(definition, [&] {
    // "Not a solid" is a cached answer too, so an open shape is not tested again at each new
    // revision.
    return is_solid(definition->entities) ? std::optional(entities_volume(definition->entities)) : std::nullopt;
  });

  const std::string kind = definition->is_group ? "Group" : fmt::format("Component ({})", definition->name);
  Summary summary{.title = volume ? "Solid " + kind : kind,
                  .measure_label = "Volume",
                  .tag = instance.tag,
                  .material = instance.material,
                  .instance = id};
  if (plant_of(session.model, instance.definition)) {
    summary.plant = Json{{"id", id}, {"plant", plant_info_json(session.model, instance.definition)}};
  }
  if (volume) {
    // The cached volume is in the definition's own space. The determinant is the factor by which
    // the context and the instance together change a volume: stretched 2 times along x and 3 times
    // along y, it is 6, and 10 cubic inches become 60. A mirrored instance has a negative one,
    // hence the absolute value.
    const double scale = mat4_determinant(edit_context_transform(session) * instance.transform);
    summary.measure = volume_text(session.model.units, std::abs(*volume * scale));
  }
  return summary;
}

Summary summarize(const GuiApp& app, AnnotationId id) {
  const Annotation& annotation = app.session.model.annotations.items.at(id);
  const bool text = std::holds_alternative<Text>(annotation.kind);
  return {.title = text ? "Text" : "Dimension", .tag = annotation.tag, .takes_material = false};
}

/// The tag that all the selected entities but vertices share, with the selected dimensions and texts, if they share
/// one.
std::optional<TagId> common_tag(const Session& session) {
  const Entities& entities = open_entities(session);
  std::optional<TagId> common;
  // Takes the first tag as the common one and fails on a missing or a different tag. With tags 3,
  // 3 and 5, the third call fails and the whole answer is none.
  const auto share = [&](std::optional<TagId> tag) {
    if (!tag || (common && *common != *tag)) return false;
    common = tag;
    return true;
  };
  for (const EntityId id : session.selection.ids()) {
    // Vertices are passed over before their tag is asked for. A selection of nothing but vertices
    // therefore ends with no common tag.
    if (!std::holds_alternative<VertexId>(id) && !share(entity_tag_id(entities, id))) return std::nullopt;
  }
  for (const AnnotationId id : session.selected_annotations) {
    // A selected annotation that the model no longer holds counts as one without a tag, so nothing
    // is shared.
    const Annotation* annotation = session.model.annotations.items.get(id);
    if (!share(annotation ? std::optional(annotation->tag) : std::nullopt)) return std::nullopt;
  }
  return common;
}

// One thing that still exists is described by the overload for its id type; all else gets a count.
// The overloads look ids up with `at`, so the checks here must come first. A single id that is
// gone falls through and reads "1 entity".
Summary summarize_selection(const GuiApp& app) {
  const Session& session = app.session;
  const EntitySet& selection = session.selection;
  const std::size_t labels = session.selected_annotations.size();
  if (selection.size() == 1 && labels == 0) {
    const EntityId only = selection.ids().front();
    if (entity_exists(open_entities(session), only)) {
      return std::visit([&](auto id) { return summarize(app, id); }, only);
    }
  }
  if (selection.empty() && labels == 1) {
    const AnnotationId only = *session.selected_annotations.begin();
    if (session.model.annotations.items.contains(only)) return summarize(app, only);
  }
  // Dimensions and texts alone take no material, but one entity among them is enough to offer it.
  return {.title = count_text(selection.size() + labels, "entity", "entities"),
          .tag = common_tag(session),
          .takes_material = !selection.empty()};
}

// Both commands default to the selection, which may be larger than any list of ids that they take.

void tag_choice(GuiApp& app, kit::Ui& ui, std::optional<TagId> current) {
  const auto& tags = app.session.model.tags.tags;
  const Tag* shown = current ? tags.get(*current) : nullptr;
  kit::combo(ui, "Tag", shown ? shown->name : "(mixed)", [&](kit::Ui& list) {
    for (const auto& [id, tag] : tags) {
      // The command waits until drawing is over, because this loop is still walking the model's
      // own tags.
      if (kit::selectable(list, tag.name, id == current)) run_after_drawing(app, "tag_set", {{"tag", id}});
    }
  });
}

void material_choice(GuiApp& app, kit::Ui& ui, std::string_view name, std::optional<MaterialId> current,
                     FaceSide side = FaceSide::Front) {
  const auto& materials = app.session.model.materials.materials;
  const Material* shown = current ? materials.get(*current) : nullptr;
  kit::combo(ui, name, shown ? shown->name : "Default", [&](kit::Ui& list) {
    // Shared by the "Default" entry, which has no id, and the model's materials, so that both send
    // the same command.
    const auto offer = [&](std::string_view entry, std::optional<MaterialId> id) {
      if (!kit::selectable(list, entry, id == current)) return;
      Json args{{"material", or_null(id)}};
      // The front is sent by leaving the side out.
      if (side == FaceSide::Back) args["side"] = "back";
      run_after_drawing(app, "paint", std::move(args));
    };
    offer("Default", std::nullopt);
    for (const auto& [id, material] : materials) offer(material.name, id);
  });
}

// Counts what lies directly in the model's root, whichever context is open.
void show_model_counts(kit::Ui& ui, const Entities& root) {
  kit::label(ui, kit::Text(tr("tray.no_selection")).bold());
  kit::note(ui, fmt::format("Model: {}, {}, {}", count_text(root.faces.size(), "face", "faces"),
                            count_text(root.edges.size(), "edge", "edges"),
                            count_text(root.instances.size(), "group/component", "groups/components")));
}

/// A little more than the panel's height for a face: a title and three rows. Nothing, a vertex, an edge, an
/// annotation or several entities need no more, so that the panels below stay under the pointer while the user selects
/// one thing after another.
double everyday_height(const kit::Ui& ui) {
  // With a line of 18, a gap of 6 and controls of 24, this comes to 18 + 6 + 18 + 2 × 30 + 12 =
  // 114.
  const double line = ui.painter().text_size("Ag", kit::kBodyFont).y;
  const double gap = ui.spacing().y;
  return line + gap + line + 2 * (gap + kit::kControlHeight) + 2 * gap;
}

void draw_entity_info(GuiApp& app, kit::Ui& ui) {
  if (nothing_selected(app.session)) return show_model_counts(ui, app.session.model.root);

  // The summary is kept until the revision changes, so whatever it reads must change the revision
  // too, or the panel would go on showing the old text.
  const Summary& summary =
      app.document_state<EntityInfoPanel>().summary.get(app.session.revision, [&] { return summarize_selection(app); });
  kit::label(ui, kit::Text(summary.title).bold());
  ui.grid("entity_info_grid", [&](kit::Ui& grid) {
    if (summary.measure) {
      grid.field(summary.measure_label, [&](kit::Ui& cell) { kit::truncated_label(cell, *summary.measure); });
    }
    grid.field("Tag", [&](kit::Ui& cell) { tag_choice(app, cell, summary.tag); });
    // Two rows only when the sides differ; otherwise one row shows and paints the front material.
    if (summary.back_material) {
      grid.field("Front material",
                 [&](kit::Ui& cell) { material_choice(app, cell, "Front material", summary.material); });
      grid.field("Back material", [&](kit::Ui& cell) {
        material_choice(app, cell, "Back material", *summary.back_material, FaceSide::Back);
      });
    } else if (summary.takes_material) {
      grid.field("Material", [&](kit::Ui& cell) { material_choice(app, cell, "Material", summary.material); });
    }
    if (summary.instance) instance_info_rows(app, grid, *summary.instance);
  });
  if (summary.instance) instance_info_controls(app, ui, *summary.instance);
  if (summary.plant) draw_plant_card(app, ui, *summary.plant);
}

}  // namespace

void entity_info_panel(GuiApp& app, kit::Ui& ui) {
  // The content is drawn first and measured, then filled up to the everyday height. If that is
  // 114, the content 60 and the spacing 6, then 48 are added: the spacing before the filler makes
  // up the rest. Taller content gives a negative figure and is left as it is.
  const double drawn = ui.column([&](kit::Ui& column) { draw_entity_info(app, column); }).height();
  const double short_by = everyday_height(ui) - drawn - ui.spacing().y;
  if (short_by > 0) ui.allocate({0, short_by});
}

}  // namespace qm::ui
