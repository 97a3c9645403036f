#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "fixtures/child_process.h"
#include "image/image.h"
#include "json/json.h"
#include "model/core/model.h"

namespace qm {

inline constexpr std::string_view kBoxScript = R"(
command rectangle {"corner": [0, 0, 0], "size": ["2m", "1m"]}
command pushpull {"face": "f9", "distance": "-3m"}
)";

/// Runs the real `quillmere-cli`, in a folder of its own.
struct CliTest : testing::Test {
  struct Ran {
    int status;
    std::string output;
    std::string errors;
  };

  /// Runs a line of bash, in which `cli` is the program and `input` is on standard input.
  Ran shell(std::string_view line, std::string_view input = "") const;

  /// Runs the program with these arguments, which must work, and gives its output.
  std::string cli(std::string_view arguments, std::string_view input = "") const;

  /// The report of `info`.
  Json info(std::string_view arguments) const;

  RgbaImage picture(std::string_view name) const;

  /// The model of a file in the folder, which must open.
  Model open(std::string_view name) const;

  /// Keeps the natural one of the four proposals in `proposals.qmo` as `garden.qmo`, and checks that the garden has
  /// taken it over, its pond dug, and that a peer reads it as glTF.
  void keep_natural_proposal() const;

  struct ToolCall {
    std::string name;
    Json arguments = Json::object();
  };

  /// Makes the calls in one run of `mcp`, and gives their results.
  std::vector<Json> call_tools(std::string_view options, const std::vector<ToolCall>& calls) const;

  TempFolder folder;
};

/// The `command` lines of a line script, as calls of the `execute` tool.
std::vector<CliTest::ToolCall> command_calls(std::string_view script);

/// The JSON in the text of a tool result, which must not be an error.
Json answer_in(const Json& result);

/// The text of a tool result that is an error; empty for any other.
std::string error_in(const Json& result);

RgbaImage picture_in(const Json& result);

/// The root groups of a model that are design proposals, with their style, in id order.
std::vector<std::pair<InstanceId, std::string>> design_proposals_in(const Model& model);

/// Expects that the garden holds no proposal any more and names `style` as the one it took over.
void expect_kept_proposal(const Model& garden, std::string_view style);

/// The labels of the earthworks recorded on the model's terrains, oldest first.
std::vector<std::string> terrain_gradings_in(const Model& model);

}  // namespace qm
