/*
 * Batches of tool calls go to the MCP server through `call_tools`, and the tests check the answers
 * together with the files left in the fixture's folder. The calls of one batch share a session, so
 * a later call sees the model that earlier ones made. Results are picked by their place in the
 * batch, so inserting a call shifts the indices used below it. The same calls are also sent to a
 * running window through `--connect`, to compare it with a headless session.
 */
#include <filesystem>

#include <fmt/format.h>

#include "base/folder.h"
#include "base/text.h"
#include "cli_test.h"
#include "fixtures/running_window.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

using testing::AnyOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

using Mcp = CliTest;

/// Draws a box of 2 by 1 by 3 m from a corner under the pixel (400, 300), as a user would.
const std::vector<CliTest::ToolCall> kBoxByHand{
    {"view", {{"name", "top"}}},
    {"tool_start", {{"command", "R"}}},
    {"tool_pointer", {{"x", 400}, {"y", 300}}},
    {"script", {{"text", "pointer 450 250 hover\nvcb 2m,1m\ntool pushpull\npointer 412 288"}}},
    {"vcb", {{"text", "3m"}}},
    {"inspect_model"},
};

// Bounds are in inches, so 2 m must measure 2 / 0.0254 = 78.74. Only differences are compared,
// which lets the box stand anywhere: one test draws it from the origin, others from wherever a
// pixel falls. Six faces also means that nothing else is in the model.
void expect_box(const Json& summary) {
  EXPECT_EQ(summary["counts"]["faces"], 6);
  const Json &min = summary["bounds"]["min"], &max = summary["bounds"]["max"];
  for (const auto& [axis, metres] : {std::pair{0, 2}, {1, 1}, {2, 3}}) {
    EXPECT_NEAR(max[axis].get<double>() - min[axis].get<double>(), metres / 0.0254, 1e-6);
  }
}

TEST_F(Mcp, AnAgentDrawsABoxAndLooksAtIt) {
  const auto results = call_tools("", {{"rectangle", {{"corner", {0, 0, 0}}, {"size", {"2m", "1m"}}}},
                                       {"pushpull", {{"face", "f9"}, {"distance", "-3m"}}},
                                       {"inspect_model", {{"entities", true}}},
                                       {"render_image", {{"width", 64}, {"height", 40.0}, {"path", "a.png"}}},
                                       {"undo"},
                                       {"inspect_model"},
                                       {"pushpull", {{"face", "f99"}, {"distance", 1}}},
                                       {"commands", {{"filter", "PUSH_P"}}}});
  const Json summary = answer_in(results[2]);
  expect_box(summary);
  EXPECT_EQ(summary["entities"]["faces"].size(), 6);
  EXPECT_EQ(summary["undo"], Json({"Rectangle", "Push/Pull"}));
  // The picture inside the answer and the one written to `path` must be the same; the height sent
  // as 40.0 comes back as the integer 40.
  EXPECT_EQ(picture_in(results[3]), picture("a.png"));
  EXPECT_EQ(json::compact(answer_in(results[3])), R"({"height":40,"path":"a.png","width":64})");
  EXPECT_EQ(answer_in(results[5])["can_redo"], true);
  // A failed call gives an error in its own result only, and the call after it is still answered.
  EXPECT_THAT(error_in(results[6]), HasSubstr("f99"));
  // `PUSH_P` must find `pushpull` although case and underscore differ from the id.
  EXPECT_EQ(answer_in(results[7]).at(0)["id"], "pushpull");
}

TEST_F(Mcp, ThePointerDrawsWithoutAWindow) { expect_box(answer_in(call_tools("", kBoxByHand).back())); }

TEST_F(Mcp, BadLinesAreAnsweredAndTheServerGoesOn) {
  // Four lines: broken JSON, a byte that is not UTF-8, a blank one, and 100,000 open brackets,
  // whose nesting must end in a parse error and not in an exhausted stack. The blank line gets no
  // answer, so five answers are expected for the six lines sent in all.
  const std::string lines = fmt::format("{{oops\n\xff\n \r\n{}\n", std::string(100'000, '['));
  // The 70M of zeros make one line of 73,400,320 bytes, over the limit of 67,108,864. The ping
  // after it has no newline, so the end of the input must close a request too.
  const Ran ran =
      shell(R"({ cat; head -c 70M /dev/zero; echo; printf '{"id": 1, "method": "ping"}'; } | cli mcp)", lines);
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.errors, "quillmere-cli mcp: headless Quillmere session\n");
  const auto unreadable = StartsWith(R"({"error":{"code":-32700,"message":"parse error: )");
  EXPECT_THAT(
      split_lines(ran.output),
      ElementsAre(unreadable, R"({"error":{"code":-32700,"message":"request is not UTF-8"},"id":null,"jsonrpc":"2.0"})",
                  unreadable, HasSubstr("request line longer than 67108864 bytes"),
                  R"({"id":1,"jsonrpc":"2.0","result":{}})"));
}

TEST_F(Mcp, SaveNeverGoesToTheFileOfAnEarlierDocument) {
  cli("run --script - --out box.qmo", kBoxScript);
  cli("convert box.qmo box.stl");
  folder.write("other.qmo", folder.read("box.qmo"));
  const std::string before = folder.read("box.qmo");

  // Opens box.qmo, replaces the document by `replacing`, and returns the result of a save that
  // names no path. The replacement has to succeed, or the save would still rightly belong to
  // box.qmo and the test would show nothing.
  const auto save_after = [&](const ToolCall& replacing) {
    const auto results = call_tools("", {{"open", {{"path", "box.qmo"}}}, replacing, {"save"}});
    EXPECT_EQ(error_in(results[1]), "");
    return results[2];
  };
  for (const ToolCall& replacing : {ToolCall{"new_model"}, ToolCall{"open", {{"path", "box.stl"}}},
                                    ToolCall{"execute", {{"command", "open_sample"}}}}) {
    EXPECT_EQ(error_in(save_after(replacing)), "no file yet: give `path` (a .qmo file)");
  }
  EXPECT_EQ(answer_in(save_after({"script", {{"text", R"(command open {"path": "other.qmo"})"}}}))["path"],
            "other.qmo");
  // One comparison covers the four runs above, since they all work in the same folder.
  EXPECT_EQ(folder.read("box.qmo"), before);
}

TEST_F(Mcp, NothingIsReadOrWrittenOutsideTheRoot) {
  // The material is pure red, so `#ff0000` in an inspection would show that the library behind the
  // link had been read.
  folder.write("root/a.obj", "mtllib a.mtl\nusemtl Secret\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::string secret = folder.write("outside/a.mtl", "newmtl Secret\nKd 1 0 0\n");
  cli("run --script - --out outside/a.qmo", kBoxScript);
  const std::string model = folder.read("outside/a.qmo");
  fs::create_symlink(secret, folder / "root/a.mtl");
  fs::create_symlink(folder / "outside/a.qmo", folder / "root/link.qmo");
  fs::create_directory_symlink(folder / "outside", folder / "root/door");

  std::vector<ToolCall> attempts;
  // Four ways out of the root: a parent step, an absolute path, a link to a file and a link to a
  // folder. Each is tried with seven calls, both reading and writing.
  for (const std::string& path : {std::string("../outside/a.qmo"), folder / "outside/a.qmo", std::string("link.qmo"),
                                  std::string("door/a.qmo")}) {
    const Json named{{"path", path}};
    for (const char* tool : {"open", "import", "save", "export", "render_image"}) attempts.push_back({tool, named});
    attempts.push_back({"execute", {{"command", "save_as"}, {"params", named}}});
    attempts.push_back({"script", {{"text", "command open " + json::compact(named)}}});
  }
  for (const std::string& path :
       {std::string("../outside/a.png"), std::string(folder / "outside/a.exr"), std::string("door/a.hdr")}) {
    attempts.push_back(
        {"execute",
         {{"command", "render_photo"}, {"params", {{"path", path}, {"width", 4}, {"height", 4}, {"samples", 1}}}}});
  }
  // Paths that the agent does not name itself: an extension is added, and a material library goes beside the file.
  attempts.push_back({"execute", {{"command", "save_as"}, {"params", {{"path", "link"}}}}});
  // a.obj itself lies inside the root, but the a.mtl written beside it is a link that leads
  // outside, so the whole export must be refused.
  attempts.push_back({"export", {{"path", "a.obj"}}});

  const auto companions = call_tools("--root root", {{"open", {{"path", "a.obj"}}},
                                                     {"inspect_model"},
                                                     {"import", {{"path", "a.obj"}}},
                                                     {"inspect_model"},
                                                     {"save", {{"path", "in.qmo"}}}});
  // The inspections after the open and after the import, as both read the material library.
  for (const int inspection : {1, 3})
    EXPECT_THAT(json::compact(answer_in(companions[inspection])), Not(HasSubstr("#ff0000")));
  // The answer gives the resolved path, so the expected one is made canonical as well, in case the
  // folder is itself reached through a link.
  EXPECT_EQ(answer_in(companions[4])["path"], fs::canonical(folder / "root/in.qmo").string());
  // Without a root the link leads out of the model's folder all the same, and the warning says what was left out.
  const auto unconfined = call_tools("", {{"open", {{"path", "root/a.obj"}}}, {"inspect_model"}});
  EXPECT_THAT(json::compact(unconfined[1]), Not(HasSubstr("#ff0000")));
  EXPECT_THAT(json::compact(unconfined[0]), HasSubstr("left out: it links to a file outside the model's folder"));

  // in.qmo was saved by the session above and gives this one a model to save and export. It goes
  // into `attempts` itself so that `attempts[i]` still names the call behind `results[i]`; being
  // allowed, it is skipped by starting at 1.
  attempts.insert(attempts.begin(), {"open", {{"path", "in.qmo"}}});
  const auto results = call_tools("--root root", attempts);
  for (std::size_t i = 1; i < results.size(); ++i) {
    EXPECT_THAT(error_in(results[i]), AnyOf(HasSubstr("outside the allowed root"), HasSubstr("`..` is not allowed")))
        << attempts[i].name << attempts[i].arguments;
  }
  // An error message alone does not prove that nothing was written, so the disk is checked too:
  // still just a.mtl and a.qmo, with their contents unchanged.
  EXPECT_EQ(list_folder(folder / "outside").size(), 2);
  EXPECT_EQ(folder.read("outside/a.qmo"), model);
  EXPECT_EQ(folder.read("outside/a.mtl"), "newmtl Secret\nKd 1 0 0\n");
}

TEST_F(Mcp, DrivesARunningWindow) {
  // Declared before the window, so it is destroyed after it.
  const VirtualDesktop desktop;
  RunningWindow window(desktop);
  const std::string connect = fmt::format("--connect 127.0.0.1:{}", window.port);

  expect_box(answer_in(call_tools(connect, kBoxByHand).back()));
  // Unsaved changes in the window show that the box was drawn in its own document and not in a
  // separate one.
  EXPECT_EQ(window.inspect("/file/dirty"), true);

  const auto results = call_tools(connect, {{"menu_invoke", {{"path", "Camera > Standard Views > Iso"}}},
                                            {"screenshot"},
                                            {"render_image", {{"width", 64}, {"height", 40}}},
                                            {"execute", {{"command", "nope"}}}});
  EXPECT_EQ(answer_in(results[0])["command"], "view_iso");
  EXPECT_EQ(picture_in(results[1]).width, window.inspect("/window/0"));
  // No path was asked for, so the picture comes only in the answer.
  EXPECT_FALSE(answer_in(results[1]).contains("path"));
  EXPECT_EQ(picture_in(results[2]).width, 64);
  EXPECT_EQ(error_in(results[3]), "unknown command `nope`");
}

// Lets two answers be compared by shape, where values such as paths differ between the sessions.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

TEST_F(Mcp, AWindowAnswersAsAHeadlessSessionDoes) {
  const VirtualDesktop desktop;
  RunningWindow window(desktop);
  // Runs the same eight calls in either kind of session and returns their answers in order. `name`
  // keeps the two sets of files apart in the one folder.
  const auto answers = [&](std::string_view options, const std::string& name) {
    const std::string path = folder / name;
    std::vector<Json> answers;
    for (const Json& result : call_tools(options, {{"rectangle", {{"corner", {0, 0, 0}}, {"size", {"2m", "1m"}}}},
                                                   {"export", {{"path", path + ".obj"}}},
                                                   {"export", {{"path", path + ".png"}}},
                                                   {"inspect_model", {{"entities", true}}},
                                                   {"view", {{"name", "top"}}},
                                                   {"tool_state"},
                                                   {"save", {{"path", path + ".qmo"}}},
                                                   {"import", {{"path", path + ".qmo"}}}})) {
      answers.push_back(answer_in(result));
    }
    EXPECT_EQ(answers[1], Json({{"files", {path + ".obj", path + ".mtl"}}}));
    EXPECT_EQ(answers[2]["path"], path + ".png");
    return answers;
  };
  const auto headless = answers("", "headless");
  const auto connected = answers(fmt::format("--connect 127.0.0.1:{}", window.port), "window");

  EXPECT_EQ(member_names(headless[2]), member_names(connected[2]));
  EXPECT_EQ(member_names(headless[3]), member_names(connected[3]));
  EXPECT_EQ(member_names(headless[4]), member_names(connected[4]));
  // Looking straight down, z cannot serve as the up direction, so the top view takes +y.
  EXPECT_EQ(headless[4]["up"], Json({0.0, 1.0, 0.0}));
  for (const std::size_t call : {5, 6, 7}) EXPECT_EQ(member_names(headless[call]), member_names(connected[call]));
  // The two exports before this inspection must leave no step to undo.
  EXPECT_EQ(connected[3]["undo"], Json({"Rectangle"}));
  EXPECT_EQ(connected[3]["entities"]["faces"].size(), 1);
  // The inspection comes before the save, and exporting does not count as saving: the document is
  // still dirty and has no path.
  EXPECT_EQ(headless[3]["file"], Json({{"dirty", true}, {"name", "Untitled"}, {"path", nullptr}}));
}

}  // namespace
}  // namespace qm
