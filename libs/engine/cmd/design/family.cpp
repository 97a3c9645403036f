// The garden design commands: wishes, site, proposals, prices, the AI designer's advice, and keeping one proposal.

#include "engine/cmd/design/family.h"

#include <set>

#include <fmt/format.h>

#include "base/scope_exit.h"
#include "base/text.h"
#include "engine/args.h"
#include "engine/cmd/design/ai.h"
#include "engine/cmd/design/apply.h"
#include "engine/cmd/design/costs.h"
#include "engine/cmd/design/dictionary.h"
#include "engine/cmd/design/proposal.h"
#include "engine/cmd/design/site.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/relief_mode.h"
#include "engine/command.h"
#include "engine/execute.h"
#include "engine/references.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/core/tags.h"

namespace qm {
namespace {

using namespace design;

// Answers that `apply_brief_changes` refuses return before the store, so the kept brief stays as
// it was. With `reset` and answers in one call, the answers are laid over the default brief.
CommandResult garden_brief(Session& session, const Args& args) {
  const Json& values = args.values();
  // Only the JSON value true resets; false, the text "true" or a missing key starts from the
  // stored brief.
  const bool reset = values.is_object() && values.contains("reset") && values.at("reset") == Json(true);
  const Brief start = reset ? Brief{} : stored_brief(session.model);
  auto brief = apply_brief_changes(start, values);
  if (!brief) return args.invalid("{}", brief.error());
  QM_TRY(store_design_text(session, WholeModel{}, "brief", brief_to_text(*brief)));
  return brief_to_value(*brief);
}

CommandResult garden_site(Session& session, const Args&) {
  // No frame is passed here, unlike in `design_use`, which hands over the one its plan was made
  // in.
  return design_site_json(QM_TRY(design_site(session, kGardenSiteCommand)));
}

// `used` is the style that `design_use` stored, not a group's name; it is null when nothing was
// stored or the stored text is empty.
CommandResult design_list(Session& session, const Args&) {
  Json proposals = Json::array();
  for (const InstanceId id : design_proposals(session.model)) proposals.push_back(proposal_summary(session, id));
  const std::string* used = design_text(session.model, WholeModel{}, "used");
  return Json{{"proposals", proposals}, {"used", used && !used->empty() ? Json(*used) : Json(nullptr)}};
}

CommandResult design_remove(Session& session, const Args& args) {
  const InstanceId id = QM_TRY(proposal_id_arg("design_remove", session, args.values()));
  // The reply carries the group's name, not its id.
  return Json{{"removed", QM_TRY(remove_proposal(session, id))}};
}

CommandResult design_prices(Session& session, const Args& args) {
  const Json& values = args.values();
  const bool reset = values.is_object() && values.contains("reset") && values.at("reset") == Json(true);
  // Starting from the stored overrides lets items that the call does not name keep theirs. Stored
  // prices that are missing or unreadable come back as null, which the next line turns into an
  // object that can be written to.
  Json overrides = reset ? Json::object() : stored_prices(session.model);
  if (!overrides.is_object()) overrides = Json::object();
  if (const Json* set = args.find("set")) {
    if (!set->is_object()) return args.invalid("`set` must be {{item: [low, high]}}, got {}", value_preview(*set));
    for (const auto& [id, value] : set->items()) {
      // Changes gather in the local `overrides`, so one bad item refuses the whole call and
      // nothing is stored, even when the items before it held.
      if (!is_price_item(id)) return args.invalid("unknown price item `{}`", first_chars(id, 30));
      // The size and type tests must come before the reads: for [5] the chain stops at the size,
      // and `value[1]` is never touched. [40, 60] passes them and goes on to `price_bounds_hold`.
      const bool holds = value.is_array() && value.size() >= 2 && value[0].is_number() && value[1].is_number() &&
                         price_bounds_hold(value[0].get<double>(), value[1].get<double>());
      if (!holds) return args.invalid("`{}`: [low, high] with 0 ≤ low ≤ high, got {}", id, value_preview(value));
      overrides[id] = value;
    }
  }
  // A call with neither key only reads and leaves the model alone. What is stored is the
  // overrides, not the full table, so an item without one keeps following the default price.
  if (values.is_object() && (values.contains("set") || values.contains("reset")))
    QM_TRY(store_design_text(session, WholeModel{}, "prices", json::compact(overrides)));
  return Json{{"prices", price_table_to_json(price_table(overrides))}, {"currency", "EUR"}, {"vat", "excluded"}};
}

// True when the plan has pads, walls, steps or a water element. `design_use` rebuilds only such a
// plan; another is dissolved as it stands.
bool needs_ground(const Plan& plan) {
  if (!plan.earthworks.pads.empty() || !plan.earthworks.walls.empty() || !plan.earthworks.steps.empty()) return true;
  return std::ranges::any_of(plan.elements, [](const Element& e) {
    return e.kind == ElementKind::Pond || e.kind == ElementKind::Pool || e.kind == ElementKind::SwimmingPond;
  });
}

/// Dissolves the proposal's group into the model, with its tag and the folders above it shown and then the tag gone,
/// and its scene.
EngineResult<> dissolve_proposal(Session& session, InstanceId id, const std::string& name) {
  const ComponentInstance* instance = session.model.root.instances.get(id);
  if (!instance) return invalid_params("design_use", "the proposal is gone");
  // Copied because the explode below takes the group's instance away.
  const TagId tag = instance->tag;
  if (!tag_shown(session.model, tag)) {
    // A hidden folder above the tag would keep what the group held hidden: it is shown too.
    Tags& tags = model_mut(session).tags;
    QM_TRY(set_tag_visible(tags, tag, true));
    const Tag* record = get_tag(tags, tag);
    std::optional<TagFolderId> folder = record ? record->folder : std::nullopt;
    // The climb ends at a folder without a parent, at one that is not found, or after
    // kMaxTagFolderDepth steps, so even parents that form a loop cannot hold it.
    for (int depth = 0; folder && depth < kMaxTagFolderDepth; ++depth) {
      const TagFolder* above = tags.folders.get(*folder);
      if (!above) break;
      // Read before the folder is changed, so that the climb does not lean on `above` afterwards.
      const std::optional<TagFolderId> parent = above->parent;
      if (!above->visible) QM_TRY(set_folder_visible(tags, *folder, true));
      folder = parent;
    }
  }
  // The group goes first: while its instance carries the tag, `remove_design_tag_if_unused` would
  // find the tag in use and leave it. The scene is found by the group's name, which the caller
  // read beforehand.
  QM_TRY(execute_command(session, kExplodeCommand, Json{{"ids", Json::array({id_text(id)})}}));
  QM_TRY(remove_design_tag_if_unused(session, tag));
  QM_TRY(remove_scene_named(session, name));
  return {};
}

// Keeps one proposal in one of two ways. When its stored plan needs ground, the site reads with
// terrain and the relief is shown, the group is removed and the plan is built anew with its
// earthworks; in other cases the group is dissolved as it stands. Either way the other proposals
// go first and the style is recorded last.
CommandResult design_use(Session& session, const Args& args) {
  const InstanceId id = QM_TRY(proposal_id_arg("design_use", session, args.values()));
  const ComponentInstance* instance = session.model.root.instances.get(id);
  if (!instance) return args.invalid("the proposal is gone");
  const DefinitionId definition = instance->definition;
  const ComponentDefinition* record = find_definition(session.model, definition);
  // Name and style are copied, since the pointers they come from must not be used after the
  // removals below.
  const std::string name = record ? record->name : std::string();
  const std::string* style_text = design_text(session.model, definition, "style");
  const std::string style = style_text ? *style_text : std::string();

  std::optional<Plan> plan = stored_plan(session.model, definition);
  std::optional<DesignSite> site;
  // The plan is rebuilt in the frame it was made in: the model's bounds, and so a fresh frame, change with it.
  const std::optional<SiteFrame> frame = stored_site_frame(session.model, definition);
  if (plan && needs_ground(*plan)) {
    // A site that cannot be read is no error here: `site` stays empty and the proposal is
    // dissolved instead.
    if (auto read = design_site(session, "design_use", frame); read && read->terrain) site = *std::move(read);
  }
  // From here on a plan implies a site, which is what makes `*site` below valid. A plan that needs
  // no ground is dropped too, as no site was read for it.
  if (!site) plan.reset();

  Json removed = Json::array();
  for (const InstanceId other : design_proposals(session.model)) {
    if (other == id) continue;
    removed.push_back(QM_TRY(remove_proposal(session, other)));
  }

  std::vector<std::string> notes;
  bool rebuilt = false;
  if (plan && relief_shown(session.model)) {
    QM_TRY(remove_proposal(session, id));
    // Taken after the old group is gone and before anything is built, so whatever is missing from
    // it was added by the rebuild. With 1 and 2 in the set and 1, 2, 5 and 6 in the model
    // afterwards, 5 and 6 are selected.
    std::set<InstanceId> kept;
    for (const auto& [instance_id, placed] : session.model.root.instances) kept.insert(instance_id);
    build_earthworks(session, *site, *plan, notes);
    // The site is read again because the earthworks may have changed the ground the elements are
    // set on; the earlier reading stands in when this one fails. `ground` refers into `fresh` or
    // `site`, so both must outlive it.
    auto fresh = design_site(session, "design_use", frame);
    const DesignSite& ground = fresh ? *fresh : *site;
    // `apply_plan` takes a plant count to fill in; the reply here leaves it out.
    std::uint64_t plants = 0;
    QM_TRY(apply_plan(session, ground, *plan, ApplyForm::Use, notes, plants));
    // The rebuilt garden is selected, as the contents of a dissolved proposal are, rather than whatever the last of
    // its commands selected.
    EntitySet garden;
    for (const auto& [instance_id, placed] : session.model.root.instances) {
      if (!kept.contains(instance_id)) garden.instances.insert(instance_id);
    }
    commit_change(session, std::move(garden));
    rebuilt = true;
  } else {
    // A plan is still held here only if it needs ground and the terrain was read, so the hidden
    // relief is the one reason left for not building it.
    if (plan) notes.emplace_back("the earthworks were not done: the model shows the flat plan (View ▸ Terrain Relief)");
    QM_TRY(dissolve_proposal(session, id, name));
  }
  // Kept on the whole model, as the proposal's own definition may be gone by now. The reply's
  // `used` is the group's name instead.
  QM_TRY(store_design_text(session, WholeModel{}, "used", style));
  return Json{{"used", name}, {"removed", removed}, {"earthworks", rebuilt}, {"notes", notes}};
}

// In these texts `?` marks a key that may be left out and → leads to the reply. The adjacent
// literals are joined as they stand, so each piece needs its own space at the break. Nothing ties
// a text to the function that reads the arguments: change both together.
constexpr std::string_view kBriefDoc =
    R"({"terrace"?: "small"|"medium"|"large", "evening_seat"?: bool, "lawn"?: "none"|"small"|"play"|"auto", )"
    R"("kitchen"?: "none"|"ground"|"raised", "fruit_trees"?: bool, "play"?: "none"|"toddler"|"older", )"
    R"("water"?: "none"|"pond"|"pool"|"swimming_pond", "shed"?, "compost"?, "greenhouse"?, "outdoor_kitchen"?, )"
    R"("fire_pit"?, "washing_line"?: bool, "privacy"?: "low"|"medium"|"high", "pets"?: "none"|"dog", )"
    R"("keep_trees"?: bool, "maintenance"?: "low"|"medium"|"high", "budget"?: "low"|"medium"|"high", )"
    R"("wishes"?: text, "reset"?: true} — the client's wishes for the design proposals, kept in the model (only )"
    R"(the answers given change) → the whole brief)";

constexpr std::string_view kSiteDoc =
    R"({} — the site as a design proposal reads it: the plot (in its own frame), the house, the trees, the street )"
    R"(side, sun and slope → {"plot_m2", "built_m2", "house", "trees", "kept_trees", "street_edge", )"
    R"("full_sun_share", "mean_sun_hours", "slope_percent", "angle_deg", "notes"})";

constexpr std::string_view kDesignDoc =
    R"({"style": "modern"|"cottage"|"natural"|"family", "seed"?: integer (another variant), "brief"?: {…answers, )"
    R"(as garden_brief, for this proposal only}, "advice"?: false (ignore the AI designer's advice kept in the )"
    R"(model)} — a proposal for the garden in that style from the wishes and the site: terrace, lawn, paths, beds, )"
    R"(the elements wished for, planting and hedges, built with the garden commands into one group "Design: )"
    R"(<style>" on its own tag, with a scene; one undo step → {"group", "name", "tag", "style", "seed", )"
    R"("figures": {areas per kind (m²), "paved_share", "plants", "dropped", "notes"}})";

constexpr std::string_view kRequestDoc =
    R"({"locale"?: "en"|"nl"|"fr", "styles"?: ["modern", …]} — what the AI designer would be sent: the wishes and )"
    R"(the site in the plot's own metres (no address, no coordinates) → the request )"
    R"((quillmere_design_ai::contract::Request))";

constexpr std::string_view kAdviceDoc =
    R"({"advice": {"summary", "brief_changes", "styles": [{"style", "explanation", "tuning"}]}} — keeps the AI )"
    R"(designer's advice (checked: numbers clamped, plants from the library) and applies the wishes it read from )"
    R"(the client's words; garden_design then follows it | {} → the advice kept | {"clear": true} → {"advice", )"
    R"("notes", "brief"})";

constexpr std::string_view kPricesDoc =
    R"({"set"?: {"item": [low, high], …} (euros, VAT excluded, supplied and installed; items: patio_slabs, lawn, )"
    R"(hedge (per m), tree (each), earthworks (per m³), …), "reset"?: true} — the unit prices proposals are costed )"
    R"(with, kept in the model (only the items given change) → {"prices": {item: {unit, low, high}}, "currency"})";

constexpr std::string_view kListDoc =
    R"({} → {"proposals": [{"group", "name", "style", "seed", "tag", "visible", "figures"}], "used"})";

constexpr std::string_view kUseDoc =
    R"({"id": "i3"} — keeps that proposal (its elements become ordinary garden elements) and removes the others, )"
    R"(their tags and scenes → {"used", "removed"})";

constexpr std::string_view kRemoveDoc = R"({"id": "i3"} — removes a proposal with its tag and scene → {"removed"})";

}  // namespace

// Ids that other commands also name come from family.h; the rest are spelled out here.
// `design_use` and `design_remove` repeat theirs in the errors they raise, so a rename must reach
// those calls too.
CommandList design_commands() {
  return {
      {.id = "garden_brief", .label = "Garden Wishes", .doc = kBriefDoc, .run = garden_brief, .changes_model = true},
      {.id = kGardenSiteCommand, .label = "Garden Site", .doc = kSiteDoc, .run = garden_site},
      {.id = kGardenDesignCommand,
       .label = "Design Proposal",
       .doc = kDesignDoc,
       .run = garden_design,
       .changes_model = true},
      {.id = kDesignAiRequestCommand, .label = "AI Designer Request", .doc = kRequestDoc, .run = design_ai_request},
      {.id = "design_advice",
       .label = "AI Designer Advice",
       .doc = kAdviceDoc,
       .run = design_advice,
       .changes_model = true},
      {.id = "design_prices", .label = "Design Prices", .doc = kPricesDoc, .run = design_prices, .changes_model = true},
      {.id = "design_list", .label = "Design Proposals", .doc = kListDoc, .run = design_list},
      {.id = "design_use", .label = "Use Design Proposal", .doc = kUseDoc, .run = design_use, .changes_model = true},
      {.id = "design_remove",
       .label = "Remove Design Proposal",
       .doc = kRemoveDoc,
       .run = design_remove,
       .changes_model = true},
  };
}

}  // namespace qm
