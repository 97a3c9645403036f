// The tool that places one instance of the chosen component, and then hands over to Select.

#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/placing.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tool_input.h"
#include "engine/tools/feedback.h"
#include "engine/tools/select.h"
#include "engine/tools/tool_targets.h"
#include "engine/typed_entry.h"
#include "model/components/glue.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

constexpr Rgba8 kGluedColor{200, 0, 200};
// Bounds the work of each preview: a component of 5000 edges is drawn with its first 4000.
constexpr std::size_t kMaxPreviewEdges = 4000;

/// The component that was chosen, or else the oldest.
std::optional<DefinitionId> component_to_place(const Session& session) {
  const Definitions& definitions = session.model.definitions;
  const ComponentDefinition* chosen = session.place_definition ? definitions.get(*session.place_definition) : nullptr;
  // An id that finds nothing, or that names a group, falls through to the search below.
  if (chosen && !chosen->is_group) return session.place_definition;
  for (const auto& [id, definition] : definitions) {
    if (!definition.is_group) return id;
  }
  return std::nullopt;
}

std::vector<Segment> first_edges(const Entities& entities) {
  std::vector<Segment> lines;
  for (const auto& [id, edge] : entities.edges) {
    if (lines.size() == kMaxPreviewEdges) break;
    // Relies on each edge of the definition having its end points.
    lines.push_back(edge_points(entities, id).value());
  }
  return lines;
}

/// The component follows the pointer until one click places it, so the tool has one phase and no variant of phases.
class PlaceComponentTool final : public Tool {
 public:
  explicit PlaceComponentTool(std::optional<DefinitionId> definition) : definition_(definition) {}

  std::string_view id() const override { return "place_component"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // Must come before spot_under_pointer, which reads the point of this inference.
    inference_ = pick_inference(session, event);
    spot_ = spot_under_pointer(session, event);
    if (event.kind != PointerKind::Down) return {};
    return place(session, *spot_);
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    const auto* typed = std::get_if<TypedPoint>(&entry);
    if (!typed) return failed("type [x,y,z] to place the component at a point");
    // A typed point is already in open-context coordinates, so it is not converted as a picked one
    // is. It glues only when a face lies at that point and the component accepts it.
    return place(session, {typed->point, if_it_glues(session, face_at_point(open_entities(session), typed->point))});
  }

  void cancel(Session&) override {
    // The component itself is kept, so the next pointer event brings the preview back.
    inference_.reset();
    spot_.reset();
  }

  ToolView view(const Session& session) const override {
    ToolView view{
        .vcb_label = "Position", .status = "Choose a component in the Components panel.", .cursor = ToolCursor::Move};
    if (inference_) show_inference(view, *inference_);
    // Looked up by id at each view instead of holding a pointer, so a definition that is gone
    // leads back to the prompt to choose one.
    const ComponentDefinition* definition = component(session);
    if (!definition) return view;
    view.status = fmt::format(
        "Click to place {}. Over a face it glues to, it lies on the face. Type [x,y,z] to place at a point.",
        definition->name);
    if (spot_) show_component(session, view, *definition);
    return view;
  }

 private:
  const ComponentDefinition* component(const Session& session) const {
    return definition_ ? find_definition(session.model, *definition_) : nullptr;
  }

  /// `face`, of the open context, if the component glues to such faces.
  std::optional<FaceId> if_it_glues(const Session& session, std::optional<FaceId> face) const {
    const ComponentDefinition* definition = component(session);
    if (!definition || !face) return std::nullopt;
    // The lookup needs a face of the open context; both callers obtain theirs from there.
    const Vec3& normal = open_entities(session).faces.at(*face).plane.normal;
    return glue_accepts(definition->behavior.glue_to, normal) ? face : std::nullopt;
  }

  ComponentSpot spot_under_pointer(const Session& session, const PointerEvent& event) const {
    // This face and the inferred point come from separate picks, so the point need not lie on the
    // face.
    const std::optional<PickHit> hit = pick_face(session, event);
    const std::optional<FaceId> face = if_it_glues(session, context_face_of(session, hit));
    Vec3 point = inference_->point;
    // Tells whether the snap left the plane of the face. The tolerance grows with distance from
    // the origin, from 0.000001 at the origin to 0.001 at 999, to allow for rounding in large
    // coordinates. The negated comparison counts a NaN as off the face.
    const bool snapped_off_face =
        face && !(std::abs(dot(hit->normal, point - hit->point)) < (length(hit->point) + 1) * 1e-6);
    // A glued component has to lie on its face, so the point where the ray met the face replaces
    // the snap.
    if (snapped_off_face) point = hit->point;
    return {world_to_context(session, point), face};
  }

  EngineResult<> place(Session& session, ComponentSpot spot) {
    // Guards the dereference of definition_ below, which may be empty when the model had no
    // component to offer.
    if (!component(session)) return failed("choose a component in the Components panel first");
    // A failure returns from here, so the spot and its preview remain and the tool does not hand
    // over to Select.
    QM_TRY(transact(session, "Place Component", [&] { return place_instance(session, *definition_, spot); }));
    spot_.reset();
    // Comes last, after the members are done with, because it makes another tool the active one.
    QM_TRY(run_request(session, kSelectToolId));
    return {};
  }

  void show_component(const Session& session, ToolView& view, const ComponentDefinition& definition) const {
    // Without a placement from the spot, the preview falls back to moving the component to the
    // point unturned.
    const Mat4 placement = placement_transform(open_entities(session), *spot_).value_or(mat4_translation(spot_->point));
    // Read from right to left: the placement takes the component into the open context, then the
    // context's transform takes it into the world.
    preview_carried(view.preview, first_edges(definition.entities), edit_context_transform(session) * placement,
                    spot_->face ? kGluedColor : kCarriedColor);
    if (spot_->face) view.tooltip = "Glue";
    view.vcb_value = format_position(session, spot_->point);
  }

  std::optional<DefinitionId> definition_;
  std::optional<InferenceResult> inference_;
  std::optional<ComponentSpot> spot_;  ///< Where a click would place it.
};

}  // namespace

NewTool new_place_component_tool(Session& session) {
  // The choice is made once, when the tool starts; a component chosen later does not change this
  // tool's definition_.
  return std::make_unique<PlaceComponentTool>(component_to_place(session));
}

}  // namespace qm
