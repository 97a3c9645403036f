// The face styles, and the display options that are on or off.

#include "engine/cmd/view/display.h"

#include <algorithm>
#include <iterator>

#include "engine/cmd/relief_mode.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {
namespace {

/// Reaches one flag of the rendering settings, const or not.
struct RenderingFlag {
  // Turns one generic lambda into two function pointers: each conversion instantiates it for its
  // own parameter type, so `read` and `write` reach the same member. The lambda must capture
  // nothing, or it would not convert to a pointer.
  constexpr RenderingFlag(auto access) : read(access), write(access) {}

  const bool& (*read)(const Rendering&);
  bool& (*write)(Rendering&);
};

// One row of `kToggles`, holding what `toggle_spec` needs to make a command and the flag which
// that command changes. The handler finds its row again by `id`, so ids must be unique.
struct Toggle {
  std::string_view id;
  std::string_view submenu;  ///< Of the View menu; empty for that menu itself.
  std::string_view label;
  RenderingFlag flag;
  // Stands last so that a row can leave it out and get this text.
  std::string_view doc = R"({"on"?: true|false (default: toggle)} — returns {"on"})";
};

// The `auto&` return type matters: it gives a reference that is const when `rendering` is, while
// plain `auto` would return a copy and not fit either pointer.
#define QM_FLAG(member) RenderingFlag([](auto& rendering) -> auto& { return rendering.member; })

/// X-ray comes first, as it does among the face styles in the menu.
constexpr Toggle kToggles[]{
    {"face_style_xray", "Face Style", "X-ray", QM_FLAG(style.faces.xray)},
    {"toggle_edges", "Edge Style", "Edges", QM_FLAG(style.edges.edges)},
    {"toggle_back_edges", "Edge Style", "Back Edges", QM_FLAG(style.edges.back_edges)},
    {"toggle_profiles", "Edge Style", "Profiles", QM_FLAG(style.edges.profiles)},
    {"toggle_depth_cue", "Edge Style", "Depth Cue", QM_FLAG(style.edges.depth_cue)},
    {"toggle_extension", "Edge Style", "Extension", QM_FLAG(style.edges.extension)},
    {"toggle_tag_dashes", "Edge Style", "Tag Dashes", QM_FLAG(style.tag_dashes),
     R"({"on"?: true|false (default: toggle)} — edges drawn with their tag's line pattern (a style setting) → {"on"})"},
    {"toggle_color_by_tag", "", "Color by Tag", QM_FLAG(style.color_by_tag),
     R"({"on"?: true|false (default: toggle)} — faces and edges in their tag's colour (a style setting; the path )"
     R"(tracer ignores it) → {"on"})"},
    {"toggle_hidden_geometry", "", "Hidden Geometry", QM_FLAG(style.modeling.hidden_geometry)},
    {"toggle_section_planes", "", "Section Planes", QM_FLAG(style.modeling.section_planes)},
    {"toggle_section_cuts", "", "Section Cuts", QM_FLAG(style.modeling.section_cuts)},
    {"toggle_section_fill", "", "Section Fill", QM_FLAG(style.modeling.section_fill)},
    {"toggle_shadows", "", "Shadows", QM_FLAG(shadows.enabled)},
    {"toggle_fog", "", "Fog", QM_FLAG(fog.enabled)},
};

#undef QM_FLAG

// The pointer leads into the static table, so it stays valid; it is null for a command that has no
// row.
const Toggle* find_toggle(std::string_view command) {
  const auto* found = std::ranges::find(kToggles, command, &Toggle::id);
  return found == std::end(kToggles) ? nullptr : found;
}

// One handler serves all rows and tells them apart by the command's name. The lookup isn't tested
// for null, because `toggle_spec` registers the handler only under ids taken from the table.
CommandResult toggle_rendering_flag(Session& session, const Args& args) {
  const RenderingFlag& flag = find_toggle(args.command())->flag;
  // Without `on` the current value is flipped; with it, running the command again has no further
  // effect.
  const bool on = QM_TRY(args.flag_or("on", !flag.read(session.model.rendering)));
  flag.write(model_mut(session).rendering) = on;
  return Json{{"on", on}};
}

CommandSpec toggle_spec(const Toggle& toggle) {
  std::vector<std::string_view> menu{"View", toggle.submenu, toggle.label};
  // Removes an empty submenu, so Fog sits directly under View while Edges sits under View and Edge
  // Style.
  std::erase(menu, "");
  return {.id = toggle.id,
          .label = toggle.label,
          .menu = menu,
          .doc = toggle.doc,
          .run = toggle_rendering_flag,
          .changes_model = true};
}

/// The command of a face style is named after the mode's word.
std::optional<FaceMode> face_mode_of(std::string_view command) {
  constexpr std::string_view kPrefix = "face_style_";
  return command.starts_with(kPrefix) ? parse_word<FaceMode>(command.substr(kPrefix.size())) : std::nullopt;
}

// Modes replace one another, so there is no `on` argument. `value()` throws unless the command's
// name yields a mode.
CommandResult set_face_mode(Session& session, const Args& args) {
  const FaceMode mode = face_mode_of(args.command()).value();
  model_mut(session).rendering.style.faces.mode = mode;
  return Json{{"face_style", word_of(mode)}};
}

// `id` must be "face_style_" followed by a `FaceMode` word, since `set_face_mode` gets the mode
// back from the name alone.
CommandSpec face_style_spec(std::string_view id, std::string_view label) {
  return {.id = id,
          .label = label,
          .menu = {"View", "Face Style", label},
          .doc = "{}",
          .run = set_face_mode,
          .changes_model = true};
}

}  // namespace

// Uses the same lookups as the handlers, so a new row in `kToggles` gets its check mark with no
// change here.
std::optional<bool> view_toggle_state(const Model& model, std::string_view command) {
  // "face_style_xray" has the prefix of the modes but is a toggle. It gets to the next line only
  // as long as "xray" is not a `FaceMode` word.
  if (const auto mode = face_mode_of(command)) return model.rendering.style.faces.mode == *mode;
  if (const Toggle* toggle = find_toggle(command)) return toggle->flag.read(model.rendering);
  // Relief has no row in `kToggles`, so it is asked for separately.
  if (command == kToggleReliefCommand) return relief_shown(model);
  return std::nullopt;
}

CommandList display_commands() {
  CommandList commands;
  std::ranges::transform(kToggles, std::back_inserter(commands), toggle_spec);
  // Puts the five modes right after X-ray, which relies on X-ray being the first row of
  // `kToggles`; with another row in front, they would follow that one instead.
  commands.insert(commands.begin() + 1, {face_style_spec("face_style_wireframe", "Wireframe"),
                                         face_style_spec("face_style_hidden_line", "Hidden Line"),
                                         face_style_spec("face_style_shaded", "Shaded"),
                                         face_style_spec("face_style_shaded_with_textures", "Shaded With Textures"),
                                         face_style_spec("face_style_monochrome", "Monochrome")});
  return commands;
}

}  // namespace qm
