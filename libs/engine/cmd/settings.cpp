// What is chosen once and then worked with: a tool's options, the units, and the paint.

#include "base/text.h"
#include "engine/cmd/material_args.h"
#include "engine/cmd/mode_arg.h"
#include "engine/command.h"
#include "engine/editing/painting.h"
#include "engine/lengths.h"
#include "engine/results.h"
#include "engine/session.h"
#include "engine/tool_input.h"
#include "model/core/assign.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

CommandResult tool_option(Session& session, const Args& args) {
  // A `name` that is not a string is passed over like a missing one, and the call just lists the
  // options. With a name but no `value`, JSON null is passed on.
  if (const Json* name = args.find("name"); name && name->is_string()) {
    QM_TRY(set_tool_option(session, text_or_empty(*name), args.values().value("value", Json())));
  }
  Json options = Json::array();
  // Read after the change, so the reply shows the options as they now stand.
  for (const ToolOption& option : tool_options(session)) options.push_back(tool_option_to_json(option));
  return Json{{"tool", active_tool_id(session)}, {"options", options}};
}

// Edits a copy and writes it back once both arguments have passed, so a good `length` with a bad
// `precision` changes nothing. Equal units skip the write, which lets a call without arguments
// serve as a query.
CommandResult set_units(Session& session, const Args& args) {
  Units units = session.model.units;
  if (const auto word = QM_TRY(args.optional_text("length"))) {
    const auto unit = parse_unit(*word);
    if (!unit) return args.invalid("unknown unit `{}`", word_excerpt(*word));
    units.length = *unit;
  }
  if (const auto precision = QM_TRY(args.optional_count("precision"))) {
    // Checked before the cast to 8 bits, where 256 would become 0.
    if (*precision > kMaxPrecision) return args.invalid("`precision` must be 0…{}", kMaxPrecision);
    units.precision = static_cast<std::uint8_t>(*precision);
  }
  if (units != session.model.units) model_mut(session).units = units;
  return Json{{"length", ascii_lower(word_of(units.length))},
              {"suffix", unit_suffix(units.length)},
              {"precision", units.precision}};
}

CommandResult material_remove(Session& session, const Args& args) {
  if (!args.has("material")) return args.invalid("`material` is required");
  const MaterialId material = QM_TRY(arg_material(session, args));
  QM_TRY(remove_material(model_mut(session), material));
  // Forgets the current paint if it was the removed material, so the session does not hold on to
  // an id that is gone. A failed removal returns earlier and leaves the paint as it was.
  if (session.paint_material == material) session.paint_material.reset();
  return Json{{"removed", material}};
}

// Tells three cases apart: a given material is resolved, an explicit null means painting with no
// material, and an absent key falls back to the current paint.
EngineResult<std::optional<MaterialId>> paint_argument(const Session& session, const Args& args) {
  if (args.has("material")) return QM_TRY(arg_material(session, args));
  return is_given_as_null(args, "material") ? std::nullopt : current_paint(session);
}

// An absent `side` means the front; a word other than these two is an error, not a default.
EngineResult<FaceSide> side_argument(const Args& args) {
  const std::string word = QM_TRY(args.text_or("side", "front"));
  if (word == "front") return FaceSide::Front;
  if (word == "back") return FaceSide::Back;
  return args.invalid(R"(`side` must be "front" or "back", got {})", word_excerpt(word));
}

EngineResult<std::size_t> paint_targets(Session& session, const Args& args, FaceSide side) {
  const std::vector<EntityId> ids = QM_TRY(args.ids(session));
  const PaintMode mode = QM_TRY(mode_or(args, PaintMode::Single));
  // Single mode takes all the ids. The other modes start from the first one alone, which must be a
  // face; an empty list gives a null pointer and so ends in the same error.
  if (mode == PaintMode::Single) return paint_entities(session, ids, side, session.paint_material);
  const FaceId* face = ids.empty() ? nullptr : std::get_if<FaceId>(&ids.front());
  if (!face) return args.invalid("fill/replace modes need a face as the first id");
  return paint_faces(session, *face, side, session.paint_material, mode);
}

CommandResult paint(Session& session, const Args& args) {
  const std::optional<MaterialId> material = QM_TRY(paint_argument(session, args));
  const FaceSide side = QM_TRY(side_argument(args));
  // Must come before `paint_targets`, which takes the material from the session and not as a
  // parameter. The choice stays in the session even if the painting then fails.
  session.paint_material = material;
  const std::size_t painted = QM_TRY(paint_targets(session, args, side));
  return Json{{"painted", painted}, {"material", or_null(material)}};
}

}  // namespace

CommandList settings_commands() {
  return {
      {.id = "tool_option",
       .label = "Tool Option",
       .doc = R"({"name"?: "copy"|"fold"|"copies"|"new_face"|"stretch"|"overlap"|"about_center"|"uniform"|"mode"|)"
              R"("spacing"|…, "value"?: bool | number | text} — sets an option of the active tool (what its )"
              R"(modifier keys and typed values set); no name lists them → {"tool", "options": [{name, label, )"
              "value: {kind, value, …}, modifier?}]}",
       .run = tool_option},
      {.id = "units",
       .label = "Units",
       .doc = R"({"length"?: "mm"|"cm"|"m"|"in"|"ft", "precision"?: 0…6} — returns the units)",
       .run = set_units,
       .changes_model = true},
      {.id = "material_remove",
       .label = "Delete Material",
       .doc = R"({"material": "m1"|name} — references revert to default)",
       .run = material_remove,
       .changes_model = true},
      {.id = "paint",
       .label = "Paint Bucket",
       .shortcut = "B",
       .menu = {"Tools", "Paint Bucket"},
       .doc = R"({"material": "m1"|name|null, "ids"?: [...], "side"?: "front"|"back", "mode"?: )"
              R"("single"|"fill"|"replace"|"replace_connected"} — sets the current material and paints the ids )"
              "(default: the selection); fill/replace modes spread from the first id, a face (Ctrl/Shift/Ctrl+Shift "
              "in the tool)",
       .run = paint,
       .changes_model = true},
  };
}

}  // namespace qm
