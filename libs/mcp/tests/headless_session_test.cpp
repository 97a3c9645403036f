/*
 * Exercises a `HeadlessSession` from three sides: direct `call`s, line scripts and lines of the
 * server's protocol. Requests go in as a method name and JSON, and the tests then look at the
 * answer or at the session's own model and view. One test saves documents to a temporary folder
 * and watches the process's memory while they are replaced, so its steps depend on their order.
 * The last test takes an example out of the server's own texts and runs it, which ties the wording
 * to the behaviour.
 */
#include "mcp/headless_session.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <malloc.h>

#include "base/freed_memory.h"
#include "base/parallel.h"
#include "base/tests/fixtures/resident_memory.h"
#include "base/tests/fixtures/sanitizers.h"
#include "base/tests/fixtures/temp_folder.h"
#include "json/json.h"
#include "mcp/line_script.h"
#include "mcp/server.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/edit/draw.h"
#include "model/edit/push_pull.h"

namespace qm::mcp {
namespace {

TEST(HeadlessSession, RefusesBadParametersBeforeItActs) {
  struct Case {
    std::string_view method, params, message;
  };
  HeadlessSession headless;
  // Messages are matched by their start, so the row for `north` leaves the rest of the list of
  // views open. Two rows also pin a detail: `ui.render` complains of the style although the view
  // is wrong as well, and `Back` is quoted in lower case while `Tap` keeps its capital.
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
           {"app.export", R"({"path": "plan.stl", "unit": "furlong"})", R"(`unit`: unknown unit "furlong")"},
           {"app.export", R"({"path": "plan.png", "ascii": "yes"})", "`ascii` must be true or false"},
           {"menu.list", "{}", "`menu.list` is not available in a headless session"},
           {"ui.inspect", "{}", "unknown method `ui.inspect`"},
       }) {
    const auto answer = headless.call(method, json::parse(params).value());
    ASSERT_FALSE(answer) << method << params;
    EXPECT_THAT(answer.error(), testing::StartsWith(std::string(message)));
  }
}

TEST(HeadlessSession, SetsTheCameraFromLengthTextsAsTheInstructionsPromise) {
  HeadlessSession headless;
  const Json params = json::parse(R"({"camera": {"eye": ["28m", 0, "1.5m"], "target": [0, 0, 59], "up": [0, 0, 1],
                                                 "projection": "Perspective", "fov_deg": 35, "ortho_height": "2'"}})")
                          .value();
  const Json camera = headless.call("camera.set", params).value();
  EXPECT_EQ(camera, headless.call("camera.get", Json::object()).value());
  // Lengths come back in inches: 28 m is 28,000 mm, which divided by 25.4 gives about 1102.36. In
  // the same way 2' becomes 24.
  EXPECT_DOUBLE_EQ(camera["eye"][0].get<double>(), 28'000 / 25.4);
  EXPECT_DOUBLE_EQ(camera["eye"][2].get<double>(), 1'500 / 25.4);
  EXPECT_EQ(camera["ortho_height"], 24.0);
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
  // Neither move edits the model, so the extent measured for the rectangle must survive although
  // the model is now empty.
  run("tool line\npointer 10 10 move\npointer 5e9 20 move");
  EXPECT_FALSE(headless.view().extent.empty());

  // The drawing goes back first because the undo was recorded against it. Taking the rectangle
  // away is a change, so the extent is measured again and comes out empty.
  session.model = drawn;
  run("command undo");
  EXPECT_TRUE(headless.view().extent.empty());
}

/// `side` by `side` boxes of a metre, each a group of its own, as a large model holds them.
Model grid_of_boxes(int side) {
  Model model;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      const DefinitionId box =
          add_definition(model, fmt::format("Box {},{}", row, column), DefinitionKind::Group).value();
      Entities& entities = *entities_of_mut(model, Owner{box}).value();
      const FaceId base = draw_rectangle(entities, {}, kUnitX * 40, kUnitY * 40).value().face.value();
      EXPECT_TRUE(push_pull_face(entities, base, -40));
      // A step of 60 against a side of 40 leaves gaps of 20; row 1, column 2 lands at (60, 120,
      // 0).
      EXPECT_TRUE(add_instance(model, Owner{}, box, mat4_translation({row * 60.0, column * 60.0, 0})));
    }
  }
  return model;
}

TEST(HeadlessSession, GivesBackTheMemoryOfADocumentItReplaces) {
  if (under_a_sanitizer()) GTEST_SKIP() << "the sanitizer's allocator keeps memory its own way";
  keep_freed_memory();
  const TempFolder folder;
  const std::string grid = folder / "grid.qmo", empty = folder / "empty.qmo";
  {
    // The block ends this session, and with it the 64 × 64 = 4096 boxes, before any measurement is
    // taken.
    HeadlessSession writer;
    writer.open(grid_of_boxes(64), "");
    ASSERT_TRUE(writer.call("app.save", {{"path", grid}}));
    writer.open({}, "");
    ASSERT_TRUE(writer.call("app.save", {{"path", empty}}));
  }
  struct Case {
    std::string_view method;
    Json params;
  };
  for (const auto& [method, params] :
       {Case{"engine.execute", {{"command", "new"}}}, Case{"app.open", {{"path", empty}}},
        Case{"engine.execute", {{"command", "revert"}}}}) {
    HeadlessSession headless;
    ASSERT_TRUE(headless.call("app.open", {{"path", empty}}));
    // Taken with an empty document already open, so that what a first open sets up is not counted
    // as part of the grid.
    const std::size_t heap_before = mallinfo2().uordblks;
    // Read on one thread: what the pool's threads allocate stays in the tops of their own heaps, which no hand-back
    // reaches, and how much of the document lands there depends on the machine's load.
    bool read = false;
    with_threads(1, [&] { read = static_cast<bool>(headless.call("app.open", {{"path", grid}})); });
    // Checked outside the lambda, where a failed `ASSERT_TRUE` would leave only the lambda and let
    // the test run on.
    ASSERT_TRUE(read);
    const std::size_t document = mallinfo2().uordblks - heap_before;
    if (method == "engine.execute" && params["command"] == "revert") {
      // Reverting reads the document's file again: the grid is saved to one that an empty model then overwrites.
      ASSERT_TRUE(headless.call("app.save", {{"path", folder / "reverted.qmo"}}));
      // Has to follow the save, which would otherwise put the grid back over the empty model and
      // leave the revert nothing smaller to load.
      std::filesystem::copy_file(empty, folder / "reverted.qmo", std::filesystem::copy_options::overwrite_existing);
    }
    // Resident memory is compared, not the heap's bytes in use, since freed blocks leave that
    // count even while the process still holds their pages.
    const std::size_t opened = resident_bytes();
    ASSERT_TRUE(headless.call(method, params)) << method;
    // Not all of it, since the allocator keeps some for itself; without the hand-back none of it goes.
    const std::size_t given_back = opened - std::min(opened, resident_bytes());
    // The `std::min` keeps the unsigned subtraction from wrapping if memory grew: 100 before and
    // 120 after gives 0. For a document of 80 MB, more than 10 MB must go.
    EXPECT_GT(given_back, document / 8) << method << ": " << given_back << " bytes given back of a document of "
                                        << document;
  }
}

TEST(HeadlessSession, TheExamplesThatTheServerGivesWorkInAnEmptyModel) {
  const auto answer = [](HeadlessSession& headless, std::string_view line) {
    return json::parse(serve_stdio_line(headless, line).value_or("null")).value();
  };
  HeadlessSession listing;
  const Json initialized = answer(listing, R"({"id": 1, "method": "initialize"})");
  const Json tools = answer(listing, R"({"id": 2, "method": "tools/list"})")["result"]["tools"];
  const auto execute = std::ranges::find_if(tools, [](const Json& tool) { return tool["name"] == "execute"; });
  ASSERT_NE(execute, tools.end());
  for (const Json& text : {initialized["result"]["instructions"], (*execute)["description"]}) {
    const std::string example = text.get<std::string>();
    const auto at = example.find(R"(pushpull {face:")");
    ASSERT_NE(at, std::string::npos) << example;
    // The searched text is 16 characters long, so the face's name starts at `at + 16` and runs to
    // the next quote. With `at` 100 and that quote at 118, its length is 118 - 100 - 16 = 2.
    const std::string face = example.substr(at + 16, example.find('"', at + 16) - at - 16);

    HeadlessSession headless;
    const auto run = [&](std::string_view command, std::string_view params) {
      // Doubled braces come out of `fmt::format` as single ones, and `params` goes in unquoted
      // because it is JSON itself.
      return answer(headless, fmt::format(R"({{"id": 3, "method": "tools/call", "params": {{"name": "execute",
                                              "arguments": {{"command": "{}", "params": {}}}}}}})",
                                          command, params))["result"];
    };
    EXPECT_FALSE(run("rectangle", R"({"corner": [0, 0, 0], "size": ["2m", "1m"]})").contains("isError"));
    const Json pulled = run("pushpull", fmt::format(R"({{"face": "{}", "distance": "-3m"}})", face));
    EXPECT_FALSE(pulled.contains("isError")) << pulled;
    // The rectangle's one face has become a box of six, held in the root since nothing was
    // grouped.
    EXPECT_EQ(headless.session().model.root.faces.size(), 6) << face;
  }
}

}  // namespace
}  // namespace qm::mcp
