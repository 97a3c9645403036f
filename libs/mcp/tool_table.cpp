/*
 * Holds the tools as data: for each one the text an agent reads, the schemas its arguments must
 * fit, and the handler and target that carry out a call. Listing and calling both read the same
 * entry, so what is advertised is also what is enforced. An entry that names no handler gets
 * call_method, which passes the arguments on to the backend method in `target` as they are. The
 * table is built at first use and does not change afterwards, so references to its entries can be
 * kept.
 */
#include "mcp/tool_table.h"

namespace qm::mcp {
namespace {

using Type = Schema::Type;

// Every field stays at its default, for arguments that come in several forms: a distance as 12 or
// "3m", a rotation as one number or a list, a menu path as text or a list. Whatever receives the
// value has to tell the forms apart.
constexpr Schema kAny{};
// Closed sets such as `style`, `plane` or `button` are plain text too. Their choices stand only in
// the descriptions, so a misspelt one fits the schema and is left to the backend to judge. A new
// choice therefore needs a change of the description, not of a schema.
constexpr Schema kText{Type::String};
// The pointer's x and y use this and not the integer type, so the schema does not ask for whole
// pixels.
constexpr Schema kNumber{Type::Number};
// No tool lists a flag as required. Each description has to make clear what leaving the flag out
// means, since the schema states no default.
constexpr Schema kFlag{Type::Boolean};
// Only the outer type is stated. The members of `params` and `camera` are not described here, so a
// wrong name inside them is not caught by the argument check.
constexpr Schema kObject{Type::Object};
// For each side of a rendered picture. Only the lower bound is set here, so a limit on large
// pictures would have to come from elsewhere.
constexpr Schema kPixels{.type = Type::Integer, .minimum = 16};

// A length is a number of inches or a text such as "2m", so only the engine can judge one.
constexpr Schema kSize{.type = Type::Array, .items = &kAny, .min_items = 2, .max_items = 2};
// [0, "2m", 12] fits, as each entry may be a number or a length text, while [0, "2m"] is one entry
// short. `items` holds an address, and a constexpr object can only hold that of something with
// static storage, hence named constants instead of nested temporaries.
constexpr Schema kPoint{.type = Type::Array, .items = &kAny, .min_items = 3, .max_items = 3};
// An edge has two ends, so a single point is not enough, and there is no upper limit. The check
// nests through the pointers, from the list to the point to the coordinate: [[0,0,0], ["1m",0,0]]
// has two points of three entries each and fits.
constexpr Schema kPoints{.type = Type::Array, .items = &kPoint, .min_items = 2};

/// What a window asks of a caller before it throws the user's work away.
constexpr std::string_view kForce = " force:true discards unsaved changes, which a connected window refuses otherwise.";

// Designated initializers must follow the order in which McpTool declares its members, or the
// table does not compile. A member left out takes its default, so a tool that needs the window has
// to say so. Descriptions are owned strings because some are joined at run time, but `name`,
// `target` and the argument names are views and must refer to text that lives as long as the
// table, such as literals. A name in `required` should also stand in `properties`, since only
// there does it get a schema to be checked against.
std::vector<McpTool> make_tools() {
  // Shared by the two tools that take these keys, so that they describe them alike. It is a
  // std::string because two literals cannot be joined with `+`. The descriptions hold copies, so
  // it may go out of scope with this function.
  const std::string modifier_keys = "Modifier keys: shift, ctrl (copy/add; Option on macOS), alt.";
  // The handler decides how a path is treated. call_command confines the paths in a command's
  // parameters, while call_file_method and call_image_method resolve the argument `path`; the
  // default handler does neither, so a tool that takes a file must not rely on it. The `path` of
  // menu_invoke names a menu item, not a file, and rightly goes through the default. A tool
  // without properties, such as undo or menu_list, is always called with an empty object, so an
  // argument added to one has no effect until it is listed in `properties`.
  return {
      {.name = "execute",
       .description = "Run any Quillmere command with JSON parameters (never opens a dialog). JSON numbers are "
                      R"(inches; strings are parsed like the Measurements box ("2m", "300mm", "5'6\""). Entity ids )"
                      R"(of the open context: "v3" vertex, "e7" edge, "f12" face, "i3" instance. Examples: )"
                      R"(rectangle {corner:[0,0,0], size:["2m","1m"]}; pushpull {face:"f9", distance:"-3m"} (a )"
                      R"(ground face faces down, so pulling it up is negative); move {ids:["i1"], )"
                      R"(vector:["1m",0,0]}; make_group {ids:[...]}; view_iso {}; zoom_extents {}. `commands` lists )"
                      "every id with its parameter docs.",
       .properties = {{"command", kText}, {"params", kObject}},
       .required = {"command"},
       .handler = execute_tool},
      {.name = "commands",
       .description = "List commands: id, label, menu path, shortcut, aliases, parameter docs, whether it is an "
                      "interactive tool and whether it is enabled now. Optional filter: a substring of the id, "
                      "label or an alias.",
       .properties = {{"filter", kText}},
       .handler = commands_tool},
      {.name = "inspect_model",
       .description = "Summary of the model: units, entity counts, bounds (inches), tags, materials, component "
                      "definitions, active tool, selection and undo history. entities:true adds the edges, faces "
                      "(with normals and areas) and instances of the open context.",
       .properties = {{"entities", kFlag}},
       .target = "model.inspect"},
      {.name = "line",
       .description = R"(Draw connected edges through points [[x,y,z],…] (inches, or strings like "1m"); )"
                      "closed:true closes the loop. A closed planar loop makes a face.",
       .properties = {{"points", kPoints}, {"closed", kFlag}},
       .required = {"points"},
       .handler = call_command,
       .target = "line"},
      {.name = "rectangle",
       .description = "Draw a rectangle (a face with its four edges): corner [x,y,z] plus size [w,h] on plane xy "
                      "(default), xz or yz, or corner plus opposite [x,y,z].",
       .properties = {{"corner", kPoint}, {"size", kSize}, {"opposite", kPoint}, {"plane", kText}},
       .required = {"corner"},
       .handler = call_command,
       .target = "rectangle"},
      {.name = "pushpull",
       .description = R"(Push/pull a face ("f12" or "selected") along its front normal by distance (inches or )"
                      R"("3m"). A face drawn on the ground faces down: pull it up with a negative distance.)",
       .properties = {{"face", kText}, {"distance", kAny}},
       .required = {"face", "distance"},
       .handler = call_command,
       .target = "pushpull"},
      {.name = "vcb",
       .description = "Type in the Measurements box (VCB) and press Enter, exactly like a user, for the active "
                      R"(tool: lengths "2.5m", "300mm", dimensions "2m,1m", absolute "[1m,2m,0]", relative )"
                      R"("<1m,0,0>", arrays "5x", divide "/3", segments "24s". Typed right after an operation it )"
                      "changes that operation (e.g. resize the last rectangle).",
       .properties = {{"text", kText}},
       .required = {"text"},
       .target = "vcb.input"},
      {.name = "tool_start",
       .description = "Make an interactive tool active (id, alias or shortcut letter: line/L, rectangle/R, "
                      "circle/C, pushpull/P, move/M, eraser/E, paint/B, select/Space, orbit/O, pan/H, zoom/Z). "
                      "Returns the tool feedback (status text, Measurements label).",
       .properties = {{"command", kText}},
       .required = {"command"},
       .target = "tool.start"},
      {.name = "tool_pointer",
       .description = "Send a pointer event to the active tool at viewport pixel (x, y) (origin top-left; the "
                      "headless viewport is 1280x800 seen through the current camera). kind: click (default: "
                      "move+down+up), move, down, up, drag, double_click, triple_click. " +
                      modifier_keys +
                      " button: left (default), middle, right. Returns the feedback: inference (point, kind, "
                      "tooltip), preview, Measurements value, status.",
       .properties = {{"x", kNumber},
                      {"y", kNumber},
                      {"kind", kText},
                      {"shift", kFlag},
                      {"ctrl", kFlag},
                      {"alt", kFlag},
                      {"button", kText}},
       .required = {"x", "y"},
       .target = "tool.pointer"},
      {.name = "tool_key",
       .description = "Send a key to the active tool: Escape, Enter, Delete, ArrowUp (lock blue), ArrowRight "
                      "(red), ArrowLeft (green), ArrowDown, Shift (lock inference), Ctrl, or a shortcut letter. " +
                      modifier_keys + " Digits go to the vcb tool instead.",
       .properties = {{"key", kText}, {"shift", kFlag}, {"ctrl", kFlag}, {"alt", kFlag}},
       .required = {"key"},
       .target = "tool.key"},
      {.name = "tool_state",
       .description = "The active tool's feedback: tool id, status text, Measurements label/value, inference, "
                      "preview.",
       .target = "tool.state"},
      {.name = "camera",
       .description = "Get the camera (eye, target, up in inches, projection, fov_deg, ortho_height), or set it "
                      "with camera:{...}.",
       .properties = {{"camera", kObject}},
       .handler = camera_tool},
      {.name = "view",
       .description = "Change the view: name = top, bottom, front, back, left, right or iso; zoom_extents:true "
                      "fits the model.",
       .properties = {{"name", kText}, {"zoom_extents", kFlag}},
       .handler = view_tool},
      {.name = "script",
       .description = "Run a multi-line script: `command ID {json}`, `tool ID`, `pointer X Y [kind] [shift] "
                      "[ctrl] [alt]`, `key NAME`, `vcb TEXT`, `view NAME`, `zoom_extents`, `cancel`, `# comment`. "
                      "Stops at the first failing line unless keep_going; errors carry line numbers.",
       .properties = {{"text", kText}, {"keep_going", kFlag}},
       .required = {"text"},
       .handler = script_tool},
      {.name = "new_model",
       .description = "Start a new, empty model." + std::string(kForce),
       .properties = {{"force", kFlag}},
       .handler = call_command,
       .target = "new"},
      {.name = "open",
       .description =
           "Open a model file (.qmo, .dae, .obj, .stl, .glb, .gltf, .3ds, .dxf, .kmz, .skp). unit: the unit of "
           "unit-less formats (mm, cm, m, in, ft)." +
           std::string(kForce),
       .properties = {{"path", kText}, {"unit", kText}, {"force", kFlag}},
       .required = {"path"},
       .handler = call_file_method,
       .target = "app.open"},
      {.name = "save",
       .description = "Save the model as .qmo (path optional after open/save).",
       .properties = {{"path", kText}},
       .handler = call_file_method,
       .target = "app.save"},
      {.name = "import",
       .description =
           "Import a model file into the open model as one component named after the file (one undo "
           "step): .gltf (with its .bin buffers and textures resolved next to it), .glb, .obj (+ "
           ".mtl), .dae, .stl, .qmo, .skp, .3ds, .dxf, .kmz. Materials, PBR maps and textures come along (name "
           "clashes get unique "
           "names, identical images are shared); glTF is metres and arrives at its real size. "
           R"(position: [x, y, z] in inches (or length strings like "2m"), default the origin; rotation: )"
           R"(degrees about the blue axis or [rx, ry, rz]; scale: n or [sx, sy, sz]; origin: "file" )"
           R"((default) or "bottom_center"; as_component:false makes a group; unit (mm, cm, m, in, ft) )"
           "for OBJ/STL/3DS and DXF without $INSUNITS.",
       .properties = {{"path", kText},
                      {"position", kAny},
                      {"rotation", kAny},
                      {"scale", kAny},
                      {"origin", kText},
                      {"name", kText},
                      {"as_component", kFlag},
                      {"unit", kText}},
       .required = {"path"},
       .handler = call_file_method,
       .target = "app.import"},
      {.name = "export",
       .description = "Export the model by extension: .qmo, .dae, .obj (+ .mtl), .stl (ascii:true for ASCII), .glb, "
                      ".3ds, .dxf, .kmz, or .png (a render). unit: mm, cm, m, in, ft for STL/OBJ/3DS/DXF.",
       .properties = {{"path", kText}, {"unit", kText}, {"ascii", kFlag}},
       .required = {"path"},
       .handler = call_file_method,
       .target = "app.export"},
      {.name = "render_image",
       .description = "Render the model to a PNG and return it as an image. style: textured (default, shaded with "
                      "textures), shaded, wireframe, hidden_line, xray, back_edges; view: a standard view for "
                      "this image only; zoom_extents:true fits the model; path: also write the PNG there. The "
                      "model's camera is not changed.",
       .properties = {{"width", kPixels},
                      {"height", kPixels},
                      {"style", kText},
                      {"view", kText},
                      {"zoom_extents", kFlag},
                      {"path", kText}},
       .handler = call_image_method,
       .target = "ui.render"},
      {.name = "undo", .description = "Undo the last operation.", .handler = call_command, .target = "undo"},
      {.name = "redo", .description = "Redo the last undone operation.", .handler = call_command, .target = "redo"},
      {.name = "screenshot",
       .description = "Screenshot the Quillmere window and return it as an image (path: also keep the PNG there).",
       .properties = {{"path", kText}},
       .handler = call_image_method,
       .target = "ui.screenshot",
       .needs_window = true},
      {.name = "menu_list",
       .description = "The app's menu tree with enabled state.",
       .target = "menu.list",
       .needs_window = true},
      {.name = "menu_invoke",
       .description = R"(Invoke a menu item by path, e.g. "Camera > Standard Views > Top" (or ["Camera", "Standard )"
                      R"(Views", "Top"]).)",
       .properties = {{"path", kAny}},
       .required = {"path"},
       .target = "menu.invoke",
       .needs_window = true},
  };
}

}  // namespace

// Gives a view of the one table, so a pointer to an entry stays valid for as long as the program
// uses it. Lookup by name takes the first match, so names must be unique: a second entry of the
// same name would be listed but could not be called.
std::span<const McpTool> mcp_tools() {
  // The language runs this initialization once, even when several threads arrive together. Being
  // const keeps the vector from growing, which could move the entries away from under pointers
  // that are held to them.
  static const std::vector<McpTool> tools = make_tools();
  return tools;
}

}  // namespace qm::mcp
