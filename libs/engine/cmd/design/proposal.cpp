/*
 * Makes a design proposal from a style, a seed and the brief, and reads back what was kept with
 * it. `garden_design` checks its arguments, reads the site, plans it and has the plan built into
 * the model. `finish_proposal` then gathers the new root instances into one group, tags it, stores
 * the plan, figures, sketch and frame on the group's definition, and adds a scene. New instances
 * are told from old ones by the ids listed just before building, so that list has to be taken
 * first. The stored texts are checked again when they are read, and a bad one reads as none.
 */
#include "engine/cmd/design/proposal.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "base/text.h"
#include "engine/args.h"
#include "engine/cmd/camera.h"
#include "engine/cmd/design/ai.h"
#include "engine/cmd/design/apply.h"
#include "engine/cmd/design/costs.h"
#include "engine/cmd/design/dictionary.h"
#include "engine/cmd/design/family.h"
#include "engine/cmd/design/palette.h"
#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_maker.h"
#include "engine/cmd/design/site.h"
#include "engine/cmd/scenes.h"
#include "engine/execute.h"
#include "engine/references.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geom/outline_boolean.h"
#include "geom/outline_shaping.h"
#include "json/json.h"
#include "model/components/group.h"
#include "model/core/assign.h"
#include "model/core/tags.h"
#include "model/garden/plant_library.h"
#include "model/view/scene.h"

namespace qm::design {
namespace {

using Shapes = std::vector<Shape>;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kLogTarget = "quillmere_engine::cmd::design";
constexpr Rgba8 kProposalTagColour{120, 170, 90, 255};
constexpr double kMarginInches = 78.74015748031496;  ///< 2 m around the plot when the view is framed.

double round1(double value) { return std::round(value * 10) / 10; }
double round2(double value) { return std::round(value * 100) / 100; }

/// "RaisedBed" ...: how figures and sketches name a kind.
std::string_view variant_name(ElementKind kind) {
  // Indexed by the enumerator's value, so the names must stand in the order of `ElementKind`, and
  // a new kind needs its name at the same place. The stored figures and sketches take their words
  // from here.
  static constexpr std::string_view kNames[]{
      "Terrace", "Seat", "Lawn",         "Drive",  "Meadow", "Path",    "Gravel",     "Bed",  "Kitchen",  "RaisedBed",
      "Pond",    "Pool", "SwimmingPond", "Coping", "Shed",   "Compost", "Greenhouse", "Play", "Barbecue", "FirePit"};
  return kNames[static_cast<std::size_t>(kind)];
}

/// "SwimmingPond" as "swimming_pond": how kinds are named in figures and sketches.
std::string kind_word(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') {
      if (!out.empty()) out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

/// The first element of one of the kinds, in plan order.
const Element* first_of(const Plan& plan, std::initializer_list<ElementKind> kinds) {
  // The order of `kinds` gives no priority: with Kitchen and RaisedBed, whichever comes first in
  // the plan is returned. The pointer leads into `plan.elements` and holds only while that list
  // stays as it is.
  for (const Element& element : plan.elements)
    if (std::ranges::find(kinds, element.kind) != kinds.end()) return &element;
  return nullptr;
}

Json sketch_point(const DesignSite& site, Vec2 p) {
  // The site's frame may be turned against the model, so the point goes through model inches and
  // back to metres, then to one decimal.
  const Vec2 m = site_to_model(site.frame, p) / kInchesPerMeter;
  return Json::array({number_to_json(round1(m.x)), number_to_json(round1(m.y))});
}

Json sketch_ring(const DesignSite& site, std::span<const Vec2> ring, bool simplified = true) {
  Json points = Json::array();
  const Ring kept = simplified ? simplify_ring(ring, 0.15) : Ring(ring.begin(), ring.end());
  for (const Vec2& p : kept) points.push_back(sketch_point(site, p));
  return points;
}

/// Numbers that are not whole, to three decimals, all through the value.
void round_fractions(Json& value) {
  if (value.is_number_float()) {
    const double r = std::round(value.get<double>() * 1000) / 1000;
    // Rounds 2.34567 to 2.346. JSON has no way to write NaN or infinity, so those become null;
    // whole numbers never enter this branch and keep their exact value.
    value = std::isfinite(r) ? Json(r) : Json(nullptr);
  } else if (value.is_array() || value.is_object()) {
    for (Json& member : value) round_fractions(member);
  }
}

Json frame_json(const SiteFrame& frame) {
  return Json{{"origin", frame.origin}, {"x_axis", frame.x_axis}, {"y_axis", frame.y_axis}};
}

// Holds references alone, so what it names must outlive the call to `finish_proposal`; in
// `garden_design` these are locals that do.
struct ProposalInputs {
  const DesignSite& site;
  const Plan& plan;
  const Brief& brief;
  const std::string& name;
  const std::optional<std::string>& explanation;
};

EngineResult<Json> finish_proposal(Session& session, const ProposalInputs& in, const std::vector<InstanceId>& before,
                                   std::vector<std::string>& notes, std::uint64_t plants, InstanceId& group) {
  EntitySet built;
  for (const auto& [id, instance] : session.model.root.instances)
    if (!std::ranges::binary_search(before, id)) built.instances.insert(id);
  if (built.empty()) return invalid_params(kGardenDesignCommand, "nothing could be built on this site");

  group = QM_TRY(make_definition_from_entities(model_mut(session), Owner{}, built, "Group", DefinitionKind::Group));
  Model& model = model_mut(session);
  TagId tag{};
  // The tag can exist already, since `unique_proposal_name` falls back to a name in use once its
  // numbers run out. It is then shared instead of added again.
  if (const auto found = find_tag(model.tags, in.name))
    tag = *found;
  else
    tag = QM_TRY(add_tag(model.tags, in.name, kProposalTagColour));
  QM_TRY(set_entity_tag(model, Owner{}, EntityId{group}, tag));
  const ComponentInstance* instance = session.model.root.instances.get(group);
  if (!instance) return failed("the proposal's group");
  // The definition id is copied out here, so the steps below don't depend on the instance pointer
  // while they change the model.
  const DefinitionId definition = instance->definition;
  QM_TRY(set_definition_name(model, definition, in.name));

  // A plan too large to keep leaves the proposal without its ground work when it is used: the figures say so.
  const std::string text = plan_text(in.plan);
  const std::optional<std::vector<std::string>> pieces = plan_pieces(text);
  if (!pieces) {
    notes.push_back(
        fmt::format("the plan is too large to keep ({} bytes, at most {}): using this proposal keeps its "
                    "garden as it is, without fitting the ground or digging water",
                    text.size(), kMaxPlanPieces * kPlanPieceBytes));
  }
  const Json overrides = stored_prices(session.model);
  // Comes after the note about an oversized plan, because the figures take their copy of `notes`
  // here. A note added later would not reach the stored figures.
  const Json figures = proposal_figures(in.site, in.plan, notes, plants, in.explanation, overrides);

  // The attribute holds a signed 64-bit number, so a seed above 9223372036854775807 is stored as 0
  // instead of turning negative.
  const std::int64_t seed = in.plan.seed > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                ? 0
                                : static_cast<std::int64_t>(in.plan.seed);
  QM_TRY(store_design_text(session, definition, "style", std::string(word_of(in.plan.style))));
  QM_TRY(store_design_value(session, definition, "seed", AttrValue{seed}));
  QM_TRY(store_design_text(session, definition, "brief", brief_to_text(in.brief)));
  QM_TRY(store_design_text(session, definition, "figures", json::compact(figures)));
  // The pieces are kept under `plan.0`, `plan.1` and so on, in text order, and `stored_plan` reads
  // them back from number 0.
  if (pieces)
    for (std::size_t n = 0; n < pieces->size(); ++n)
      QM_TRY(store_design_text(session, definition, "plan." + std::to_string(n), (*pieces)[n]));
  QM_TRY(store_design_text(session, definition, "sketch", json::compact(proposal_sketch(in.site, in.plan))));
  QM_TRY(store_design_text(session, definition, "frame", json::compact(frame_json(in.site.frame))));

  for (const InstanceId other : design_proposals(session.model)) {
    const ComponentInstance* record = session.model.root.instances.get(other);
    // A proposal that shares this one's tag is passed over too: hiding that tag would hide the new
    // group with it.
    if (other == group || !record || record->tag == tag) continue;
    QM_TRY(set_tag_visible(model_mut(session).tags, record->tag, false));
    // Its scene was saved before this proposal's tag was made: it shows that proposal alone only if it hides this one.
    if (const Tag* its = session.model.tags.tags.get(record->tag)) {
      // Scenes are matched by name, because a proposal's tag and scene are both made with the
      // proposal's name. A scene that has since been renamed is left as it is.
      for (Scene& scene : model_mut(session).scenes.list)
        if (scene.name == its->name) scene.hidden_tags.insert(tag);
    }
  }
  // A reused tag may have been hidden by another proposal, so it is shown again before the scene
  // is added.
  QM_TRY(set_tag_visible(model_mut(session).tags, tag, true));

  // The camera is set from above and framed first, and the scene is added last, so that the scene
  // is made with this view in place.
  QM_TRY(execute_command(session, kViewTopCommand, Json::object()));
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Vec2& p : in.site.plot) {
    const Vec2 m = site_to_model(in.site.frame, p);
    // The corners are measured in model axes after the conversion, so a plot at an angle is framed
    // by its full extent there. NaN coordinates are left out of the bounds.
    if (!std::isnan(m.x)) x0 = std::min(x0, m.x), x1 = std::max(x1, m.x);
    if (!std::isnan(m.y)) y0 = std::min(y0, m.y), y1 = std::max(y1, m.y);
  }
  const Json corners =
      Json::array({Json::array({number_to_json(x0 - kMarginInches), number_to_json(y0 - kMarginInches), 0}),
                   Json::array({number_to_json(x1 + kMarginInches), number_to_json(y1 + kMarginInches), 0})});
  // A refused window zoom doesn't fail the proposal; the view shows the whole model instead.
  if (!execute_command(session, kZoomWindowCommand, Json{{"corners", corners}}))
    QM_TRY(execute_command(session, kZoomExtentsCommand, Json::object()));
  QM_TRY(execute_command(
      session, kAddSceneCommand,
      Json{{"name", in.name}, {"description", fmt::format("Design proposal, {} style", style_label(in.plan.style))}}));
  return figures;
}

}  // namespace

std::string unique_proposal_name(const Model& model, DesignStyle style) {
  const std::string base = fmt::format("Design: {}", style_label(style));
  // Both tags and scenes count, because a proposal puts its name on one of each. A name free among
  // the tags alone could still clash with a scene.
  const auto taken = [&](const std::string& name) {
    return find_tag(model.tags, name) ||
           std::ranges::any_of(model.scenes.list, [&](const Scene& scene) { return scene.name == name; });
  };
  if (!taken(base)) return base;
  // Numbering starts at 2, the unnumbered name being the first: `Design: Modern`, then `Design:
  // Modern 2`. With all of them up to 999 in use, the plain name is returned although it is taken.
  for (int n = 2; n <= 999; ++n) {
    std::string name = fmt::format("{} {}", base, n);
    if (!taken(name)) return name;
  }
  return base;
}

std::string plan_text(const Plan& plan) {
  Json value = plan_to_json(plan);
  // The rounding keeps the text short, at the cost that a plan read back can differ from the one
  // built by up to 0.0005 in a number.
  round_fractions(value);
  return json::compact(value);
}

std::optional<std::vector<std::string>> plan_pieces(const std::string& text) {
  // Starts with one piece, so an empty text gives a single empty piece and not an empty list.
  std::vector<std::string> pieces(1);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The first byte of a UTF-8 character tells its length: 0xc3 means two bytes, 0xe2 three. A
    // stray continuation byte, 0x80 to 0xbf, counts as one, so the loop still moves on.
    const std::size_t bytes = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
    // A character cut off by the end of the text is taken as far as it goes.
    const std::size_t n = std::min(bytes, text.size() - i);
    // With 59,999 bytes in the piece, a two-byte character opens the next one. Pieces can thus end
    // a few bytes short, and a text just within 64 times 60,000 bytes may still need a 65th piece.
    if (pieces.back().size() + n > kPlanPieceBytes) pieces.emplace_back();
    pieces.back().append(text, i, n);
    i += n;
  }
  if (pieces.size() > kMaxPlanPieces) return std::nullopt;
  return pieces;
}

std::optional<Plan> stored_plan(const Model& model, DefinitionId definition) {
  const std::string text = read_chunked_text(model, definition, "plan", 0, kMaxPlanPieces);
  auto plan = plan_from_json(text);
  if (!plan) return std::nullopt;
  return *std::move(plan);
}

std::optional<SiteFrame> stored_site_frame(const Model& model, DefinitionId definition) {
  const std::string* text = design_text(model, definition, "frame");
  if (!text) return std::nullopt;
  const auto value = json::parse(*text);
  if (!value || !value->is_object()) return std::nullopt;
  // Reads one vector of the frame, which must be an array of exactly two finite numbers; a missing
  // key or another form gives none and thereby rejects the whole frame.
  const auto vec = [&](std::string_view key) -> std::optional<Vec2> {
    const auto found = value->find(key);
    if (found == value->end() || !found->is_array() || found->size() != 2 || !(*found)[0].is_number() ||
        !(*found)[1].is_number())
      return std::nullopt;
    const Vec2 v{(*found)[0].get<double>(), (*found)[1].get<double>()};
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return std::nullopt;
    return v;
  };
  const auto origin = vec("origin"), x_axis = vec("x_axis"), y_axis = vec("y_axis");
  // Axes must be of unit length, or the frame would stretch what is converted with it. The axis
  // (0.6, 0.8) has length 1 and passes; (0.6, 0.9) has about 1.08 and does not.
  if (!origin || !x_axis || !y_axis || std::abs(length(*x_axis) - 1) > 1e-6 || std::abs(length(*y_axis) - 1) > 1e-6)
    return std::nullopt;
  return SiteFrame{*origin, *x_axis, *y_axis};
}

Json proposal_figures(const DesignSite& site, const Plan& plan, const std::vector<std::string>& notes,
                      std::uint64_t plants, const std::optional<std::string>& explanation,
                      const Json& price_overrides) {
  using enum ElementKind;
  Json areas = Json::object();
  // Kinds outside this list, such as Seat or Compost, get no area. A listed kind with no area has
  // no key at all, so a reader must take a missing key as zero.
  for (const ElementKind kind : {Terrace, Drive, Lawn, Meadow, Path, Gravel, Bed, Kitchen, RaisedBed, Pond, Pool,
                                 SwimmingPond, Play, Shed, Greenhouse}) {
    double sum = 0;
    for (const Element& element : plan.elements)
      if (element.kind == kind) sum += outline_area(element.shapes);
    if (sum > 0) areas[kind_word(variant_name(kind))] = number_to_json(round1(sum));
  }
  double built_on = 0;
  for (const Element& element : plan.elements)
    if (element.kind == Terrace || element.kind == Seat || element.kind == Drive || element.kind == Coping ||
        element.kind == Shed || element.kind == Greenhouse || element.kind == Barbecue || element.kind == FirePit)
      built_on += outline_area(element.shapes);
  const double garden =
      std::max(outline_area(outline_boolean(plot_shapes(site), site.built, OutlineRule::Difference)), 1.0);
  const auto sun_of = [&](std::initializer_list<ElementKind> kinds) -> Json {
    // Just the first matching element is measured. Null means the plan has none, whereas 0 can
    // also mean that it covers no garden cells.
    const Element* element = first_of(plan, kinds);
    return element ? number_to_json(round1(mean_sun_hours_in(site, element->shapes))) : Json(nullptr);
  };
  double cut = 0, fill = 0;
  for (const Pad& pad : plan.earthworks.pads) {
    cut += pad.cut;
    fill += pad.fill;
  }
  // The result is tested with `>= 0` below, which is false for NaN, so such a length is reported
  // as 0.
  const double walls = round1(walls_length(plan.earthworks));
  Json all_notes = Json::array();
  for (const std::string& note : notes) all_notes.push_back(note);
  return Json{{"advised", plan.tuned},
              {"areas_m2", areas},
              {"cost", plan_cost(plan, price_table(price_overrides))},
              {"dropped", plan.dropped},
              {"earthworks",
               {{"pads", plan.earthworks.pads.size()},
                {"cut_m3", number_to_json(round1(cut))},
                {"fill_m3", number_to_json(round1(fill))},
                {"walls_m", walls >= 0 ? walls : 0.0},
                {"steps", plan.earthworks.steps.size()}}},
              {"explanation", explanation ? Json(*explanation) : Json(nullptr)},
              {"kitchen_sun_hours", sun_of({Kitchen, RaisedBed})},
              {"notes", all_notes},
              {"paved_share", number_to_json(round2(built_on / garden))},
              {"plants", plants},
              {"terrace_sun_hours", sun_of({Terrace})}};
}

Json proposal_sketch(const DesignSite& site, const Plan& plan) {
  Json buildings = Json::array();
  // The front ring of a shape is its outline; holes are not sketched, here or for the elements.
  for (const Shape& shape : site.built)
    if (!shape.empty()) buildings.push_back(sketch_ring(site, shape.front()));
  Json elements = Json::array();
  for (const Element& element : plan.elements) {
    Json outlines = Json::array();
    for (const Shape& shape : element.shapes)
      if (!shape.empty()) outlines.push_back(sketch_ring(site, shape.front()));
    // Each element is a pair of its kind word and its outlines, in plan order, as in `raised_bed`
    // followed by its rings.
    elements.push_back(Json::array({kind_word(variant_name(element.kind)), outlines}));
  }
  Json trees = Json::array();
  for (const DesignTree& tree : site.trees) {
    Json entry = sketch_point(site, tree.at);
    entry.push_back(number_to_json(round1(tree.crown)));
    trees.push_back(entry);
  }
  Json hedges = Json::array();
  for (const Planting& planting : plan.planting) {
    if (const auto* one = std::get_if<PlantOne>(&planting)) {
      const PlantRecord* plant = find_plant(one->species);
      // Single plants other than trees are left out of the sketch, as are species the library
      // doesn't know.
      if (!plant || plant->type != PlantType::Tree) continue;
      Json entry = sketch_point(site, one->at);
      // Planned trees share the list with the standing ones, as x, y and a size. They take a fixed
      // 2 where a standing tree has its crown.
      entry.push_back(2);
      trees.push_back(entry);
    } else if (const auto* hedge = std::get_if<PlantHedge>(&planting)) {
      // A hedge keeps all the points of its line, since it is passed without simplification.
      hedges.push_back(sketch_ring(site, hedge->line, false));
    }
  }
  return Json{{"plot", sketch_ring(site, site.plot)},
              {"buildings", buildings},
              {"elements", elements},
              {"trees", trees},
              {"hedges", hedges}};
}

CommandResult garden_design(Session& session, const Args& args) {
  const std::optional<std::string> style_text = QM_TRY(args.optional_text("style"));
  if (!style_text) return args.invalid("`style` (modern, cottage, natural or family) is required");
  const std::optional<DesignStyle> style = parse_design_style(*style_text);
  if (!style)
    return args.invalid("`style`: {} is not modern, cottage, natural or family",
                        quoted_text(first_chars(*style_text, 20)));
  const std::uint64_t seed = QM_TRY(args.count_or("seed", 1));
  // The answers given with the call are laid over the stored brief. The result is kept with this
  // proposal, and this method doesn't write it back as the model's own brief.
  Brief brief = stored_brief(session.model);
  if (const Json* given = args.find("brief"); given && !given->is_null()) {
    if (!given->is_object()) return args.invalid("`brief` must be an object of answers, got {}", value_preview(*given));
    auto changed = apply_brief_changes(brief, *given);
    if (!changed) return args.invalid("{}", changed.error());
    brief = *std::move(changed);
  }
  std::optional<StyleAdvice> advice;
  const Json* follow = args.find("advice");
  // The type is checked before `get<bool>` below, which throws on a value that isn't a boolean.
  // Leaving `advice` out or giving null counts as true.
  if (follow && !follow->is_null() && !follow->is_boolean())
    return args.invalid("`advice` must be true or false, got {}", value_preview(*follow));
  if (!follow || follow->is_null() || follow->get<bool>()) advice = advice_for_style(session, *style);

  const auto t0 = Clock::now();
  const DesignSite site = QM_TRY(design_site(session, kGardenDesignCommand));
  const auto t1 = Clock::now();
  const Plan plan =
      make_design_plan(site, brief, *style, seed, advice ? std::optional<Tuning>(advice->tuning) : std::nullopt);
  const auto t2 = Clock::now();
  const std::string name = unique_proposal_name(session.model, *style);
  const std::optional<std::string> explanation =
      advice && !advice->explanation.empty() ? std::optional(advice->explanation) : std::nullopt;

  const std::vector<InstanceId> before = root_instance_ids(session.model);
  // A copy, because the plan is const while building and finishing may add notes of their own.
  std::vector<std::string> notes = plan.notes;
  std::uint64_t plants = 0;
  QM_TRY(apply_plan(session, site, plan, ApplyForm::Proposal, notes, plants));
  InstanceId group;
  const Json figures =
      QM_TRY(finish_proposal(session, {site, plan, brief, name, explanation}, before, notes, plants, group));

  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  log_info(kLogTarget, "garden_design {}: site {:.1f} s, plan {:.1f} s, build {:.1f} s", word_of(*style),
           seconds(t1 - t0), seconds(t2 - t1), seconds(Clock::now() - t2));

  // The group is looked up again, so the answer carries the name of the tag it really has in the
  // model, or null without one.
  const ComponentInstance* instance = session.model.root.instances.get(group);
  const Tag* tag = instance ? get_tag(session.model.tags, instance->tag) : nullptr;
  return Json{{"group", id_text(group)},  {"name", name}, {"tag", tag ? Json(tag->name) : Json(nullptr)},
              {"style", word_of(*style)}, {"seed", seed}, {"figures", figures}};
}

}  // namespace qm::design
