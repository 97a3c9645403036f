#include "mcp/headless_session.h"

#include <gmock/gmock.h>

#include "json/json.h"
#include "mcp/line_script.h"

namespace qm::mcp {
namespace {

TEST(HeadlessSession, RefusesBadParametersBeforeItActs) {
  struct Case {
    std::string_view method, params, message;
  };
  HeadlessSession headless;
  for (const auto& [method, params, message] : std::initializer_list<Case>{
           {"engine.execute", "[]", "missing `command`"},
           {"tool.pointer", R"({"x": "640", "y": 1})", "`x` must be a finite number (pixels)"},
           {"tool.pointer", R"({"x": 1, "y": 1, "kind": "Tap"})", "unknown pointer kind `Tap`"},
           {"tool.pointer", R"({"x": 1, "y": 1, "button": "Back"})", "unknown button `back`"},
           {"tool.key", R"({"key": ""})", "`key` must be a key name"},
           {"view.standard", R"({"name": "north"})", "unknown view `north` (top,"},
           {"ui.render", R"({"style": "chalk", "view": "north"})", "unknown style `chalk`"},
           {"app.save", R"({"path": "plan.obj"})", "plan.obj: save writes .qmo files; use export for other formats"},
           {"app.export", R"({"path": "qmo"})", "qmo: unsupported format"},
           {"menu.list", "{}", "`menu.list` is not available in a headless session"},
           {"ui.inspect", "{}", "unknown method `ui.inspect`"},
       }) {
    const auto answer = headless.call(method, json::parse(params).value());
    ASSERT_FALSE(answer) << method << params;
    EXPECT_THAT(answer.error(), testing::StartsWith(std::string(message)));
  }
}

TEST(HeadlessSession, MeasuresTheModelOnlyAfterAChange) {
  HeadlessSession headless;
  Session& session = headless.session();
  const auto run = [&](std::string_view script) {
    EXPECT_TRUE(run_line_script(headless, script, OnError::Stop).errors.empty());
  };
  run(R"(command rectangle {"corner": [0, 0, 0], "size": [100, 50]})");
  EXPECT_EQ(headless.view().extent.max, (Vec3{100, 50, 0}));

  // Emptied behind the session's back, which only a new walk would notice.
  const Model drawn = std::exchange(session.model, {});
  run("tool line\npointer 10 10 move\npointer 5e9 20 move");
  EXPECT_FALSE(headless.view().extent.empty());

  session.model = drawn;
  run("command undo");
  EXPECT_TRUE(headless.view().extent.empty());
}

}  // namespace
}  // namespace qm::mcp
