/*
 * Describes the content of the ribbon as one table: tabs, the groups in each and the items in each
 * group. Short builder functions fill in an ItemDef so that an entry reads as a kind and a name,
 * and three more return items that several tabs share. Names are plain strings here, so the
 * compiler can't catch a misspelt one. Order counts beyond looks: keytips are handed out from the
 * first item of a tab to the last, so an item put in early can change the letters of those after
 * it.
 */
#include "ui/ribbon/layout.h"

namespace qm::ui {
namespace {

using enum ItemSize;
using Kind = ItemDef::Kind;
using Commands = std::vector<std::string_view>;

// Stands in a tab's third field, where the contextual tabs name a ContextKind. The ordinary tabs,
// from "home" to "extensions", have this empty optional instead.
constexpr std::nullopt_t kAlways = std::nullopt;

// The size is only where an item starts: draw_group_items passes it through size_in_mode, so a
// narrow ribbon may show a smaller one.
ItemDef large(std::string_view command) { return {Kind::Button, command, Large}; }
ItemDef small(std::string_view command) { return {Kind::Button, command, Small}; }
// The label still matters at this size: ItemView describes the button by it, and item_keytips
// picks the letter from it.
ItemDef icon(std::string_view command) { return {Kind::Button, command, Icon}; }
// No size is given, as a check's width is worked out from its label and fixed insets. The command
// should be one that can be on or off, since the tick depends on its checked being true.
ItemDef check(std::string_view command) { return {Kind::Check, command}; }
// Takes the name of a control, not of a command. Such an item draws its own field in its body, and
// its keytip runs nothing but hands the request to that body.
ItemDef control(std::string_view name) { return {Kind::Control, name}; }
// The children are the commands in the list, and id names the item itself. The id may be one of
// the children, as with "two_point_arc", or not, as with "garden_sculpt". ItemView stores the last
// choice from the list under the item's id, so splits that share an id share that choice as well.
ItemDef split(std::string_view id, Commands children) { return {Kind::Split, id, Large, std::move(children)}; }

// A menu runs nothing itself, so it borrows the icon of a command. That needn't be the first
// child: "navigate" shows the icon of "walk" but lists "position_camera" first. The list must not
// be empty, because a menu with nothing to run takes its reason from the first child. Mind the
// order: the icon comes before the children here but after them in ItemDef.
ItemDef menu(std::string_view id, ItemSize size, std::string_view icon_command, Commands children) {
  return {Kind::Menu, id, size, std::move(children), icon_command};
}

// Small among the "mirror" commands of the "modify" tab, and Large as the only item of its group
// in the tab for a face.
ItemDef intersect_menu(ItemSize size) {
  // The order is that of the list on screen, and the first entry also gives the reason shown when
  // none of the three can run.
  return menu("intersect", size, "intersect_with_model",
              {"intersect_with_model", "intersect_with_selection", "intersect_with_context"});
}

// Large in the "garden" tab and Small in the one for a garden area, with the same id and entries
// in both.
ItemDef areas_menu(ItemSize size) {
  // The id "garden_areas" is not among the entries. It only identifies the menu, whose keytip
  // opens the list where a button's would run a command.
  return menu("garden_areas", size, "garden_paving",
              {"garden_paving", "garden_patio", "garden_decking", "garden_lawn", "garden_planting_bed"});
}

// Used by the "terrain" and "garden" tabs and by the contextual one for terrain. All three carry
// the same id, so a choice made in one of them is stored for the others too.
ItemDef sculpt_split() {
  return split("garden_sculpt",
               {"garden_raise_lower", "garden_level", "garden_smooth", "garden_relief", "garden_relief_area"});
}

}  // namespace

// Built on the first call and kept until the program ends, so the span and pointers to its tabs
// stay valid. A tab's keytip completes as soon as it matches: the contextual ones all begin with
// J, so no tab may have a lone "J", and digits belong to the quick-access buttons. Group ids need
// to differ only within a tab. An item should occur once in a tab, because drawn_at stops at the
// first rectangle of a name. "ctx_tool" lists no groups, and no builder here makes a tool option.
std::span<const TabDef> ribbon_layout() {
  // clang-format off
  static const TabDef tabs[]{
      {"home", "H", kAlways, {
          {"select", 9, "select",
           {large("select"), small("lasso"), small("select_all"), small("select_none"), small("invert_selection")}},
          {"clipboard", 6, "paste",
           {large("paste"), small("cut"), small("copy"), small("paste_in_place"), small("delete")}},
          {"edit", 8, "eraser", {large("eraser"), large("paint"), small("tag_tool"), small("tag_set"), small("hide")}},
          {"history", 7, "undo", {small("undo"), small("redo")}},
          {"organize", 5, "make_group",
           {small("make_group"), small("make_component"), small("explode"), small("edit_group")}},
          {"info", 4, "entity_info",
           {large("entity_info"), small("model_info"), small("panel_outliner"), small("panel_materials"),
            small("panel_components")}},
      }},
      {"draw", "D", kAlways, {
          {"lines", 9, "line", {large("line"), small("freehand")}},
          {"arcs", 8, "two_point_arc", {split("two_point_arc", {"two_point_arc", "arc", "three_point_arc", "pie"})}},
          {"shapes", 8, "rectangle",
           {large("rectangle"), large("circle"), small("rotated_rectangle"), small("polygon")}},
          {"insert", 3, "import_model", {small("import_model"), small("place_plant")}},
      }},
      {"modify", "M", kAlways, {
          {"extrude", 9, "pushpull", {large("pushpull"), large("follow_me"), large("offset")}},
          {"transform", 9, "move", {large("move"), large("rotate"), large("scale")}},
          {"mirror", 6, "flip", {small("flip"), intersect_menu(Small), small("reverse_faces"), small("orient_faces")}},
          {"curves", 4, "weld_edges", {small("weld_edges"), small("explode_curve"), small("panel_soften_edges")}},
      }},
      {"construct", "C", kAlways, {
          {"measure", 9, "tape_measure", {large("tape_measure"), large("protractor"), large("dimension")}},
          {"text", 8, "text", {large("text"), large("text3d")}},
          {"guides", 6, "axes", {small("axes"), small("delete_guides"), check("view_guides")}},
          {"section", 7, "section_plane", {large("section_plane")}},
      }},
      {"solids", "S", kAlways, {
          {"shell", 9, "outer_shell", {large("outer_shell")}},
          {"booleans", 8, "solid_union", {large("solid_union"), large("solid_subtract"), large("solid_intersect")}},
          {"cut", 7, "solid_trim", {large("solid_trim"), large("solid_split")}},
      }},
      {"terrain", "T", kAlways, {
          {"create", 9, "sandbox_from_contours", {large("sandbox_from_contours"), large("sandbox_from_scratch")}},
          {"sculpt", 8, "sandbox_smoove", {large("sandbox_smoove"), large("sandbox_stamp"), large("sandbox_drape")}},
          {"mesh", 6, "sandbox_add_detail", {small("sandbox_add_detail"), small("sandbox_flip_edge")}},
          {"grading", 7, "garden_grade", {large("garden_grade"), sculpt_split()}},
      }},
      {"garden", "G", kAlways, {
          {"site", 9, "panel_garden_setup",
           {large("panel_garden_setup"), large("site_from_map"), small("import_base_drawing"), small("add_location"),
            small("new_garden")}},
          {"ground", 8, "sandbox_from_scratch",
           {check("toggle_relief"), large("sandbox_from_scratch"), large("sun_hours"), small("sandbox_from_contours"),
            large("garden_grade"), sculpt_split()}},
          {"layout", 7, "garden_path",
           {large("garden_zone"), large("design_window"), large("garden_path"), areas_menu(Large),
            small("garden_steps"), small("garden_ramp"), small("garden_retaining_wall")}},
          {"water", 5, "pond", {large("pond"), small("pool")}},
          {"planting", 6, "place_plant", {large("place_plant"), large("garden_hedge"), small("panel_plants")}},
          {"garden_time", 4, "garden_time", {control("garden_year"), control("garden_month")}},
          {"output", 3, "garden_report", {small("garden_report"), small("export_garden_report"), small("plant_schedule")}},
      }},
      {"view", "V", kAlways, {
          {"views", 9, "view_iso",
           {large("view_iso"), icon("view_top"), icon("view_front"), icon("view_right"), icon("view_back"),
            icon("view_left"), icon("view_bottom")}},
          {"camera", 8, "orbit",
           {large("zoom_extents"), small("orbit"), small("pan"), small("zoom"), small("zoom_window"), menu("projection",
            Small, "perspective", {"perspective", "parallel_projection", "two_point_perspective"}),
            menu("navigate", Small, "walk", {"position_camera", "walk", "look_around", "field_of_view"})}},
          {"style", 7, "face_style_shaded",
           {menu("face_style", Large, "face_style_shaded", {"face_style_xray", "face_style_wireframe",
            "face_style_hidden_line", "face_style_shaded", "face_style_shaded_with_textures", "face_style_monochrome",
            "face_style_realistic"}), check("toggle_edges"), check("toggle_back_edges"), check("toggle_profiles"),
            check("toggle_color_by_tag"), check("toggle_tag_dashes"), small("panel_styles")}},
          {"light", 6, "toggle_shadows",
           {large("toggle_shadows"), small("panel_shadows"), small("toggle_fog"), small("panel_fog")}},
          {"scenes", 5, "add_scene",
           {large("add_scene"), small("previous_scene"), small("next_scene"), small("play_animation"),
            small("panel_scenes")}},
          {"sections", 4, "toggle_section_cuts",
           {check("toggle_section_planes"), check("toggle_section_cuts"), check("toggle_section_fill")}},
          {"show", 3, "toggle_axes", {check("toggle_axes"), check("view_guides"), check("toggle_hidden_geometry")}},
      }},
      {"render", "R", kAlways, {
          {"preview", 9, "toggle_path_traced_preview",
           {large("toggle_path_traced_preview"), small("face_style_realistic"), small("panel_environment")}},
          {"render", 8, "render_window", {large("render_window"), small("export_image"), small("export_animation")}},
          {"photo", 7, "match_photo_new",
           {large("match_photo_new"), small("match_photo_edit"), small("zoom_to_photo")}},
          {"location", 5, "add_location", {small("add_location"), small("clear_location")}},
      }},
      {"extensions", "X", kAlways, {
          {"manage", 9, "extension_manager", {large("extension_manager"), small("script_console")}},
      }},
      {"ctx_group", "JG", ContextKind::Group, {
          {"edit", 9, "edit_group",
           {large("edit_group"), small("explode"), small("make_unique"), small("reset_scale")}},
          {"make", 6, "make_component", {small("make_component"), small("make_group"), small("component_options")}},
          {"lock", 7, "lock", {small("lock"), small("unlock_selected")}},
          {"solids", 5, "outer_shell",
           {icon("outer_shell"), icon("solid_union"), icon("solid_subtract"), icon("solid_intersect"),
            icon("solid_trim"), icon("solid_split")}},
          {"info", 8, "entity_info", {large("entity_info")}},
      }},
      {"ctx_face", "JF", ContextKind::Face, {
          {"faces", 9, "paint", {large("paint"), small("reverse_faces"), small("orient_faces")}},
          {"extrude", 8, "pushpull", {large("pushpull"), small("offset"), small("follow_me")}},
          {"mirror", 6, "intersect_with_model", {intersect_menu(Large)}},
          {"edges", 5, "soften_edges", {small("panel_soften_edges"), small("soften_edges"), small("unsoften_edges")}},
          {"organize", 4, "make_group", {small("make_group"), small("make_component")}},
          {"info", 7, "entity_info", {large("entity_info")}},
      }},
      {"ctx_terrain", "JT", ContextKind::Terrain, {
          {"sculpt", 9, "sandbox_smoove", {large("sandbox_smoove"), large("sandbox_stamp"), large("sandbox_drape")}},
          {"mesh", 7, "sandbox_add_detail", {small("sandbox_add_detail"), small("sandbox_flip_edge")}},
          {"grading", 8, "garden_grade", {large("garden_grade"), sculpt_split()}},
          {"edit", 5, "edit_group", {small("edit_group"), small("entity_info")}},
      }},
      {"ctx_plant", "JP", ContextKind::Plant, {
          {"plant", 9, "place_plant", {control("plant_species"), control("plant_year")}},
          {"size", 7, "scale", {control("plant_size"), small("scale")}},
          {"garden_time", 6, "garden_time", {control("garden_year"), control("garden_month")}},
          {"library", 5, "panel_plants", {large("panel_plants"), small("place_plant"), small("entity_info")}},
      }},
      {"ctx_garden_area", "JE", ContextKind::GardenArea, {
          {"element", 9, "garden_report", {control("garden_info"), small("paint"), small("entity_info")}},
          {"hardscape", 6, "garden_path",
           {small("garden_path"), areas_menu(Small), small("garden_steps"), small("garden_retaining_wall")}},
          {"reports", 7, "garden_report", {small("garden_report"), small("export_garden_report")}},
          {"edit", 5, "edit_group", {small("edit_group"), small("explode")}},
      }},
      {"ctx_annotation", "JA", ContextKind::Annotation, {
          {"text", 9, "text", {large("text"), large("text3d"), large("dimension")}},
          {"guides", 6, "tape_measure", {small("tape_measure"), small("delete_guides"), check("view_guides")}},
      }},
      {"ctx_section", "JS", ContextKind::Section, {
          {"plane", 9, "section_plane", {large("section_plane"), small("section_activate"), small("section_flip")}},
          {"display", 8, "toggle_section_cuts",
           {check("toggle_section_planes"), check("toggle_section_cuts"), check("toggle_section_fill")}},
          {"export", 6, "export_section_slice", {large("export_section_slice")}},
      }},
      {"ctx_match_photo", "JM", ContextKind::MatchPhoto, {
          {"photo", 9, "match_photo_done",
           {large("match_photo_done"), small("match_photo_cancel"), small("zoom_to_photo")}},
          {"project", 6, "match_photo_project_textures",
           {small("match_photo_project_textures"), small("panel_match_photo")}},
      }},
      {"ctx_tool", "JO", ContextKind::Tool, {}},
  };
  // clang-format on
  return tabs;
}

}  // namespace qm::ui
