/*
 * Runs short scripts through `run_line_script` against a `ScriptedBackend` and compares the calls
 * it noted, or the errors in the report, with a table. The first table holds statements that
 * become one call, the second statements that are refused before a call is made.
 */
#include "mcp/line_script.h"

#include <gmock/gmock.h>

#include "mcp/tests/scripted_backend.h"

namespace qm::mcp {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

using Cases = std::initializer_list<std::pair<std::string, std::string>>;

// The rows with `#` show where a remark begins: not inside a JSON string, as in `a #b`, and not in
// `#1` or `x#2`, where text follows the sign directly. Statement words match in any case, and
// flags that are not given are sent as false.
TEST(LineScript, EachStatementIsOneCall) {
  for (
      const auto& [line, call] : Cases{
          {"CMD undo # why", R"(engine.execute {"command":"undo","params":{}})"},
          {R"(command paint {"c": "a #b"} # c)", R"(engine.execute {"command":"paint","params":{"c":"a #b"}})"},
          {R"(execute {"id": "x", "params": [1]})", R"(engine.execute {"command":"x","params":[1]})"},
          {"\ttool\u00a0R\r\n", R"(tool.start {"command":"R"})"},
          {"pointer 1 2.5",
           R"(tool.pointer {"alt":false,"button":"left","ctrl":false,"kind":"click","shift":false,"x":1.0,"y":2.5})"},
          {"mouse 1 2 up RIGHT Dblclick ctrl # shift",
           R"(tool.pointer {"alt":false,"button":"right","ctrl":true,"kind":"dblclick","shift":false,"x":1.0,"y":2.0})"},
          {"key ArrowUp Alt", R"(tool.key {"alt":true,"ctrl":false,"key":"ArrowUp","shift":false})"},
          {"cancel all that", R"(tool.key {"alt":false,"ctrl":false,"key":"Escape","shift":false})"},
          {"vcb #1 x#2  # three", R"(vcb.input {"text":"#1 x#2"})"},
          {"view Top", R"(view.standard {"name":"Top"})"},
          {"zoom-extents", "view.zoom_extents {}"},
      }) {
    ScriptedBackend backend;
    EXPECT_EQ(run_line_script(backend, line, OnError::Stop).ok, 1) << line;
    EXPECT_THAT(backend.calls, ElementsAre(call));
  }
}

TEST(LineScript, ABadStatementIsExplainedAndNotSent) {
  // The unknown word of 49 letters is quoted in lower case, cut to 48 and closed with an ellipsis.
  // In the last row 100,000 line ends plus `#` make 100,001 lines, so even the valid `undo` at the
  // top is not sent.
  for (const auto& [line, message] : Cases{
           {std::string(49, 'W'), "unknown script word `" + std::string(48, 'w') + "…` (command, tool,"},
           {"command", "command needs a command id"},
           {"command x {", "command x: invalid JSON parameters: EOF while parsing an object at line 1 column 1"},
           {"command x [1]", "command x: parameters must be a JSON object"},
           {"command x {} y", "command x: invalid JSON parameters: unexpected text after the JSON: `y`"},
           {R"(command {"command": 1, "id": "x"})", "command: the JSON needs a `command` id"},
           {R"(command open {"path": ""})", "empty path"},
           {"tool a b", "tool needs one tool id"},
           {"pointer 1", "pointer needs y"},
           {"pointer inf", "pointer: x must be a number, got `inf`"},
           {"pointer 1 2 tap", "pointer: unknown word `tap`"},
           {"key a meta", "key: unknown modifier `meta`"},
           {"vcb", "vcb needs text"},
           {"undo" + std::string(100'000, '\n') + "#", "scripts are limited to 100000 lines"},
       }) {
    ScriptedBackend backend;
    const ScriptReport report = run_line_script(backend, line, OnError::KeepGoing);
    // An assertion, not an expectation, because the next line reads `errors[0]`.
    ASSERT_EQ(report.errors.size(), 1) << line;
    EXPECT_THAT(report.errors[0].message, StartsWith(message));
    EXPECT_THAT(backend.calls, IsEmpty());
  }
}

}  // namespace
}  // namespace qm::mcp
