/*
 * Summarises a model file as JSON or as text. print_info opens the model and info_report gathers
 * everything into one Json value, which is either printed as it is or laid out by info_text. Both
 * outputs thus show the same figures, but info_text finds them by key, so a key renamed in
 * info_report must be renamed there too.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/check.h"
#include "base/text.h"
#include "cli/option_values.h"
#include "engine/results.h"
#include "mcp/model_files.h"
#include "model/core/walk.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

constexpr const char* kUsage = R"(quillmere-cli info FILE [--json] [--unit U]

Summary of a model file: format, units, counts (vertices, edges, faces, groups, components,
instances), bounds in model units, tags, materials and warnings. --json prints JSON.
--unit is the unit of unit-less files (STL default mm, OBJ default m).)";

// Inches and feet are spelled as --unit accepts them; other units use their usual suffix.
std::string_view unit_word(LengthUnit unit) {
  if (unit == LengthUnit::Inch) return "in";
  if (unit == LengthUnit::Foot) return "ft";
  return unit_suffix(unit);
}

/// A definition counts once, however often it is placed.
Json counts_of(const Model& model) {
  std::size_t vertices = 0, edges = 0, faces = 0, instances = 0, groups = 0;
  for_each_container(model, [&](Owner, const Entities& entities) {
    vertices += entities.vertices.size();
    edges += entities.edges.size();
    faces += entities.faces.size();
    instances += entities.instances.size();
  });
  // is_group adds 0 or 1. Every definition is either a group or a component, so 5 definitions with
  // 2 groups leave 3 components, and the subtraction can't go below zero.
  for (const auto& [id, definition] : model.definitions) groups += definition.is_group;
  return {{"vertices", vertices},   {"edges", edges},   {"faces", faces},
          {"instances", instances}, {"groups", groups}, {"components", model.definitions.size() - groups}};
}

/// To six decimals.
Vec3 point_in_unit(const Vec3& point, LengthUnit unit) {
  // Model coordinates are in inches. One inch shown in feet is 1/12 = 0.08333333…; times 1e6 and
  // rounded that is 83333, which gives 0.083333.
  const auto shown = [&](double inches) { return std::round(inches / inches_per_unit(unit) * 1e6) / 1e6; };
  return {shown(point.x), shown(point.y), shown(point.z)};
}

Json bounds_of(const Model& model) {
  const Aabb box = model_bounds(model);
  // An empty box has no meaningful corners, so the report holds null, which info_text tests for
  // before it reads min, max and size.
  if (box.empty()) return nullptr;
  const LengthUnit unit = model.units.length;
  return {{"min", point_in_unit(box.min, unit)},
          {"max", point_in_unit(box.max, unit)},
          {"size", point_in_unit(box.size(), unit)}};
}

/// Of the loose geometry alone.
bool is_model_closed(const Model& model) {
  // In a closed surface each edge joins exactly two faces. A box passes with 12 edges and 6 faces;
  // take off its top and 4 edges have one face left, so it fails. A stray edge without faces also
  // fails it.
  for (const auto& [id, edge] : model.root.edges) {
    if (edge.faces.size() != 2) return false;
  }
  // Without loose faces the loop may find nothing to object to, yet there is no surface to call
  // closed.
  return !model.root.faces.empty();
}

// Works for any map from ids to records with a `name`, here the tags and the materials; an empty
// map gives [] rather than null.
template <class Records>
Json names_of(const Records& records) {
  Json names = Json::array();
  for (const auto& [id, record] : records) names.push_back(record.name);
  return names;
}

Json info_report(const std::string& path, const mcp::OpenedModel& opened) {
  const Model& model = opened.model;
  return {{"file", path},
          {"format", opened.format->ext()},
          {"format_name", opened.format->name},
          {"units", unit_word(model.units.length)},
          {"precision", model.units.precision},
          {"counts", counts_of(model)},
          {"bounds", bounds_of(model)},
          {"closed", is_model_closed(model)},
          {"tags", names_of(model.tags.tags)},
          {"materials", names_of(model.materials.materials)},
          {"warnings", opened.warnings}};
}

/// A value of the report as a person reads it: texts without quotes, and lists without brackets.
std::string plain_text(const Json& value) {
  // Strings must be caught first, because compact JSON would put quotes around them.
  if (value.is_string()) return value;
  if (!value.is_array()) return json::compact(value);
  std::vector<std::string> items;
  // The recursion applies the same rules to the items: ["Walls", "Roof"] becomes "Walls, Roof",
  // and an empty list becomes empty text.
  for (const Json& item : value) items.push_back(plain_text(item));
  return join(items, ", ");
}

std::string info_text(const Json& report) {
  // Takes a JSON pointer, so "/counts/edges" reaches into the nested object. at() throws on a
  // missing key instead of adding it.
  const auto at = [&](const char* pointer) { return plain_text(report.at(Json::json_pointer(pointer))); };
  std::vector<std::string> lines;
  const auto add = [&](std::string_view label, std::string_view text) {
    // Labels are padded to 12 columns so that the values line up: "file:" gets 7 spaces.
    lines.push_back(fmt::format("{:12}{}", label, text));
  };

  add("file:", fmt::format("{} ({})", at("/file"), at("/format_name")));
  add("units:", fmt::format("{} (precision {})", at("/units"), at("/precision")));
  const auto count = [&](const char* pointer, std::string_view one, std::string_view other) {
    return count_text(report.at(Json::json_pointer(pointer)).get<std::uint64_t>(), one, other);
  };
  add("geometry:", fmt::format("{}, {}, {}{}", count("/counts/vertices", "vertex", "vertices"),
                               count("/counts/edges", "edge", "edges"), count("/counts/faces", "face", "faces"),
                               report.at("closed") == true ? " (closed)" : ""));
  add("groups:", fmt::format("{} · components: {} · instances: {}", at("/counts/groups"), at("/counts/components"),
                             at("/counts/instances")));
  // The null test must come first, as the pointers into "/bounds" would find nothing in an empty
  // model.
  add("bounds:", report.at("bounds").is_null() ? "(empty)"
                                               : fmt::format("min ({}) max ({}) size ({}) {}", at("/bounds/min"),
                                                             at("/bounds/max"), at("/bounds/size"), at("/units")));
  add("tags:", at("/tags"));
  add("materials:", at("/materials"));
  // Each warning has a line of its own, and a file without warnings adds none.
  for (const Json& warning : report.at("warnings")) add("warning:", plain_text(warning));
  return join(lines, "\n");
}

/// The process ends with the report, and the system takes back its memory at once, where giving back the records of
/// a large model one by one costs several per cent of the run. So the model is held to the end.
const mcp::OpenedModel& held_to_the_end(mcp::OpenedModel opened) {
  // A plain static pointer has no destructor to run at exit, and it keeps the model reachable.
  static const mcp::OpenedModel* held = nullptr;
  // Meant for one call per process: a second would overwrite the pointer and lose the first model.
  QM_CHECK(held == nullptr);
  held = new mcp::OpenedModel(std::move(opened));
  return *held;
}

CliOutcome print_info(const ParsedArgs& args) {
  if (args.positionals.size() != 1) return usage_error("info needs exactly one FILE");
  const std::string& path = args.positionals.front();
  const auto unit = QM_TRY(unit_option(args));
  // The opened model is moved into the holder before the report is built, so info_report works on
  // a reference that stays valid.
  const Json report = info_report(path, held_to_the_end(QM_TRY(mcp::open_model_file(path, unit))));
  return print_stdout_line(args.has_flag("--json") ? json::pretty(report) : info_text(report));
}

}  // namespace

Subcommand info_subcommand() {
  return {.name = "info", .usage = kUsage, .value_options = {"--unit"}, .flags = {"--json"}, .run = print_info};
}

}  // namespace qm
