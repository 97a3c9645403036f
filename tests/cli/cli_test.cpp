/*
 * Carries the command-line tests: it runs the program through bash in the fixture's folder, turns
 * its output into text, JSON, pictures or models, and speaks to its `mcp` mode. `cli`, `info` and
 * `call_tools` all pass through `shell`, the one place that starts a process. Helpers that need a
 * success throw when they don't get it, which ends the test there; `shell` hands back any status
 * for the test to judge.
 */
#include "cli_test.h"

#include <stdexcept>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/text.h"
#include "image/decode.h"
#include "io/native/model_file.h"
#include "model/core/attributes.h"
#include "model/core/garden_info.h"

namespace qm {

CliTest::Ran CliTest::shell(std::string_view line, std::string_view input) const {
  // The input file lives in a folder of its own, so that it never turns up among the files of the
  // test. It has to outlast the process, which it does as a local.
  const TempFolder scratch;
  // The words after the script become `$0`, the program, `$1`, the folder, and `$2`, the input
  // file. `$0` stays the program inside the function too, while `$@` there means the function's
  // own arguments. `line` goes in as a value, so braces in it are left alone, but bash reads it in
  // full: quotes, pipes and redirections work.
  const std::string prepared =
      fmt::format(R"(set -o pipefail; cli() {{ "$0" "$@"; }}; cd "$1"; exec < "$2"; {})", line);
  ChildProcess process(
      {"bash", "-c", prepared, program_path("quillmere-cli"), folder.path(), scratch.write("input", input)});
  // A braced list is evaluated from left to right, so the process has ended before its output and
  // errors are collected.
  return {process.wait(), process.output(), process.errors()};
}

std::string CliTest::cli(std::string_view arguments, std::string_view input) const {
  const Ran ran = shell(fmt::format("cli {}", arguments), input);
  if (ran.status != 0)
    throw std::runtime_error(fmt::format("`{}` ended with {}: {}", arguments, ran.status, ran.errors));
  return ran.output;
}

Json CliTest::info(std::string_view arguments) const {
  return json::parse(cli(fmt::format("info --json {}", arguments))).value();
}

RgbaImage CliTest::picture(std::string_view name) const { return decode_image(bytes_of(folder.read(name))).value(); }

Model CliTest::open(std::string_view name) const { return load_model_file(bytes_of(folder.read(name))).value().model; }

void expect_kept_proposal(const Model& garden, std::string_view style) {
  EXPECT_TRUE(design_proposals_in(garden).empty());
  const AttrValue* kept = lookup_attribute(garden.attributes, WholeModel{}, "quillmere.design", "used");
  // Ends only this function when the attribute is missing, which keeps the next line from
  // following a null pointer; the calling test goes on.
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::get<std::string>(kept->value), style);
}

void CliTest::keep_natural_proposal() const {
  const auto four = design_proposals_in(open("proposals.qmo"));
  // Must stop here on any other count, as the third entry is read next.
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[2].second, "natural");

  // The id comes from the file as loaded here and is used by a separate run, so this relies on ids
  // surviving a save and a load.
  const std::string keep = fmt::format(R"(command design_use {{"id": "{}"}})", id_text(four[2].first));
  const Json used = json::parse(cli("run proposals.qmo --script - --out garden.qmo", keep + "\n")).value();
  EXPECT_EQ(used["ok"], 1) << used.dump();
  const Model garden = open("garden.qmo");
  expect_kept_proposal(garden, "natural");
  // With the earthworks done, the pond is dug into the ground of the site.
  EXPECT_THAT(terrain_gradings_in(garden), testing::Contains("Pond"));

  const Json facts = info("garden.qmo");
  EXPECT_GT(facts["counts"]["instances"].get<int>(), 100) << facts.dump();
  cli("convert garden.qmo garden.glb");
  const Ran read = shell("assimp info garden.glb");
  EXPECT_EQ(read.status, 0) << read.errors;
  EXPECT_THAT(read.output, testing::HasSubstr("Meshes:"));
}

// Sends all calls to a single process, one JSON request to a line, so a later call sees what
// earlier ones did. The request id is just the tool's name and may repeat; results are matched to
// calls by their order alone. A reply without a `result` throws.
std::vector<Json> CliTest::call_tools(std::string_view options, const std::vector<ToolCall>& calls) const {
  std::string requests;
  for (const auto& [name, arguments] : calls) {
    const Json params{{"name", name}, {"arguments", arguments}};
    requests += json::compact({{"id", name}, {"method", "tools/call"}, {"params", params}}) + "\n";
  }
  const std::string replies = cli(fmt::format("mcp {}", options), requests);
  std::vector<Json> results;
  for (const std::string_view line : split_lines(replies)) results.push_back(json::parse(line).value().at("result"));
  // With a reply missing, every later result would be taken for the answer to the wrong call.
  if (results.size() != calls.size()) throw std::runtime_error("not one reply for each call: " + replies);
  return results;
}

std::vector<CliTest::ToolCall> command_calls(std::string_view script) {
  std::vector<CliTest::ToolCall> calls;
  for (const std::string_view line : split_lines(script)) {
    if (!line.starts_with("command ")) continue;
    // Counts from 8, the length of `command `. In `command move {"copy": true}` the space is at
    // 12, so the name is the 4 characters from 8 and the parameters start at 13. Without a space
    // the parameters are an empty object, and the name runs to the end of the line.
    const std::size_t space = line.find(' ', 8);
    const Json params = space == std::string::npos ? Json::object() : json::parse(line.substr(space + 1)).value();
    calls.push_back({"execute", {{"command", line.substr(8, space - 8)}, {"params", params}}});
  }
  return calls;
}

Json answer_in(const Json& result) {
  if (result.contains("isError")) throw std::runtime_error(error_in(result));
  // The JSON is the last item of the content, whereas `picture_in` looks for its image in the
  // first, so a result may carry both.
  return json::parse(result.at("content").back().at("text").get<std::string>()).value();
}

std::string error_in(const Json& result) {
  return result.value("isError", false) ? result.at("content").at(0).at("text").get<std::string>() : "";
}

RgbaImage picture_in(const Json& result) {
  if (result.contains("isError")) throw std::runtime_error(error_in(result));
  return decode_image(base64_decode(result.at("content").at(0).at("data").get<std::string>()).value()).value();
}

std::vector<std::pair<InstanceId, std::string>> design_proposals_in(const Model& model) {
  std::vector<std::pair<InstanceId, std::string>> found;
  for (const auto& [id, instance] : model.root.instances) {
    // The style is recorded on the definition, not on the placement, so two root placements of one
    // proposal would both be listed. Groups nested deeper are not looked at.
    const AttrValue* style = lookup_attribute(model.attributes, instance.definition, "quillmere.design", "style");
    if (style) found.emplace_back(id, std::get<std::string>(style->value));
  }
  return found;
}

std::vector<std::string> terrain_gradings_in(const Model& model) {
  std::vector<std::string> labels;
  for (const auto& [id, definition] : model.definitions) {
    // A definition may have no garden data, or data of another kind than terrain; both give null
    // and are passed over.
    const auto* terrain = definition.garden ? std::get_if<TerrainInfo>(&*definition.garden) : nullptr;
    if (!terrain) continue;
    for (const GradeRecord& grading : terrain->gradings) labels.push_back(grading.label);
  }
  return labels;
}

}  // namespace qm
