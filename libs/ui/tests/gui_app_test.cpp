/*
 * Runs a whole application in a fixture and checks what commands, control methods, keys and the
 * drawn window do to it. Most tests build a TestApp, act through `run` (a command) or `call` (a
 * control method), and then compare the JSON reply, the status line or the model. `error` and
 * `call_error` do the same for requests that must be refused, and return the refusal's text. The
 * last test needs no application: it walks single ControlRequest objects through waiting, being
 * taken, answered, given up and closed.
 */
#include <array>

#include <gmock/gmock.h>

#include "base/base64.h"
#include "image/decode.h"
#include "ui/app/after_drawing.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/shell/control/methods.h"
#include "ui/shell/control/server.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

// The message lasts eight seconds from `set_at`. After 7 s one second is left, which is also when
// the next repaint must be due, and after 8.1 s the active tool's own hint is back.
TEST(StatusBar, ShowsAFailureForEightSecondsAndThenTheToolsHint) {
  TestApp t;
  const std::string error = t.error("nonsense");
  EXPECT_EQ(error, "unknown command `nonsense`");
  // Restarts the message's clock at the current frame, so that time the fixture spent since the
  // failure does not eat into the eight seconds.
  t.app.status->set_at = t.app.frame_ms;
  t.wait(7);
  EXPECT_TRUE(t.has(error));
  EXPECT_NEAR(t.output().repaint_after.value_or(0), 1, 0.2);
  t.wait(1.1);
  EXPECT_TRUE(t.has(t.app.tool_snapshot.status));
}

TEST(StatusBar, EnterHandsTheTypedTextToTheTool) {
  TestApp t;
  t.fill("hxd_measurements", "2m");
  // The typed text is already visible to control callers before Enter, while no tool has received
  // it yet.
  EXPECT_EQ(t.call("tool.state")["vcb_buffer"], "2m");
  t.key(kit::Key::Enter);
  // Enter empties the field even when the tool refuses the value.
  EXPECT_EQ(t.app.vcb_text, "");
  EXPECT_EQ(t.status(), t.call_error("vcb.input", {{"text", "2m"}})) << "the Select tool takes no value";
}

// One refusal has two wordings. The caller's reply keeps the backquoted names it can match on,
// while the status line shows a title and a plain sentence for the user.
TEST(StatusBar, PutsTheEngineRefusalsInTheUsersWordsAndCallersKeepTheirOwn) {
  TestApp t;
  const std::pair<Json, std::string_view> cases[]{
      {{{"command", "add_location"}, {"params", {{"latitude", 95}, {"longitude", 0}}}},
       "Add Location: latitude must be −90…90, got 95"},
      {{{"command", "redo"}}, "Redo: nothing to redo"},
  };
  for (const auto& [request, status] : cases) {
    EXPECT_THAT(t.call_error("engine.execute", request), testing::HasSubstr("`"));
    EXPECT_EQ(t.status(), status);
  }
}

TEST(WindowCommands, TogglesInvertUnlessToldAndPanelsBringTheirTray) {
  TestApp t;
  // `on` must be a boolean to count. The string "yes" is passed over, so the command inverts the
  // tray from shown to hidden; with a real `false` it then stays hidden instead of inverting back.
  EXPECT_EQ(t.run("toggle_tray", {{"on", "yes"}}), (Json{{"on", false}}));
  EXPECT_EQ(t.run("toggle_tray", {{"on", false}}), (Json{{"on", false}}));
  // The tray is hidden at this point, so finding it shown afterwards proves that opening a panel
  // brought it along.
  t.choose_action("panel_tags");
  EXPECT_TRUE(t.app.ui_state.show_tray && t.app.ui_state.panel_tags);

  // The desktop's theme is set by hand, so the result does not depend on the machine that runs the
  // test.
  t.app.system_theme = kit::Theme::Dark;
  t.run("theme_system");
  EXPECT_EQ(t.call("ui.inspect")["theme"], "dark");
}

// The curve is set while the reply still says `open` is false. A gamma of 4 lies outside 0.2…3 and
// is refused, and "theme" removes the override, which reads as "None".
TEST(WindowCommands, TheTextLabTakesATransferCurveWithoutOpening) {
  TestApp t;
  EXPECT_EQ(t.run("text_lab", {{"transfer", "gamma3"}}), (Json{{"open", false}, {"transfer", "Some(Gamma(3.0))"}}));
  EXPECT_EQ(t.error("text_lab", {{"transfer", "gamma4"}}), "`transfer` is off, gammaN (0.2…3), 2c or theme");
  EXPECT_EQ(t.run("text_lab", {{"transfer", "theme"}, {"open", true}})["transfer"], "None");
  EXPECT_TRUE(t.has("smooth light"));
  t.keep_picture("text-lab");
}

TEST(ControlMethods, NameWhatIsWrongWithTheirParameters) {
  // Each row is a method, its parameters and the exact refusal. An unknown name is echoed cut to
  // 64 characters, so 100 come back as 64. A `width` of null is reported as not a number, but a
  // width without a height as missing. Parameters given as an array count as having no `command`.
  const std::tuple<std::string, Json, std::string> rows[]{
      {std::string(100, 'x'), {}, "unknown method `" + std::string(64, 'x') + "`"},
      {"app.open", {{"path", 3}}, "missing `path`"},
      {"app.save", {}, "the model has no file yet: pass `path`"},
      {"engine.execute", Json::array({"undo"}), "missing `command`"},
      {"ui.render", {{"width", nullptr}}, "`width`/`height` must be numbers"},
      {"ui.resize", {{"width", 100}}, "missing `width`/`height`"},
      {"tool.start", {{"command", "toggle_axes"}}, "`toggle_axes` is a UI command; use menu.invoke or engine.execute"},
      {"view.standard", {{"name", "under"}}, "`name` must be top, bottom, front, back, left, right or iso"},
  };
  TestApp t;
  for (const auto& [method, params, error] : rows) EXPECT_EQ(t.call_error(method, params), error);
}

TEST(ControlMethods, DriveTheEngineAndRenderTheView) {
  TestApp t;
  t.call("engine.execute", {{"command", "rectangle"}, {"params", {{"corner", {0, 0, 0}}, {"size", {50, 50}}}}});
  // Ctrl+Z undoes the rectangle, which is why the model can redo below. The key is given in lower
  // case and its kind in capitals, and both are understood.
  t.call("tool.key", {{"key", "z"}, {"ctrl", true}, {"kind", "UP"}});
  const Json model = t.call("model.inspect");
  EXPECT_EQ(model["can_redo"], true);
  EXPECT_EQ(model["camera"]["projection"], "Perspective");

  // The size asked for is brought into range and made whole: a width of 10 is raised to 16, and a
  // height of 40.9 loses its fraction and becomes 40.
  const Json render = t.call("ui.render", {{"width", 10}, {"height", 40.9}});
  const RgbaImage image = decode_image(base64_decode(render["pngBase64"].get<std::string>()).value()).value();
  EXPECT_EQ(std::pair(image.width, image.height), std::pair(16u, 40u));
}

TEST(ControlMethods, RenderTheViewInTheStyleAndFromTheSideAskedForAndLeaveTheCameraAlone) {
  TestApp t;
  // The square lies far from the origin, so a picture that is not framed on the model would be
  // unlikely to have it in the middle.
  t.run("rectangle", {{"corner", {2000, 2000, 0}}, {"size", {50, 50}}});
  const Json camera = t.call("camera.get");
  // Takes the parameters by value, since it adds the size to them. At 64 by 64, pixel (32, 32) is
  // the middle and (0, 0) is background.
  const auto picture = [&](Json params) {
    params["width"] = 64;
    params["height"] = 64;
    const Json render = t.call("ui.render", params);
    return decode_image(base64_decode(render["pngBase64"].get<std::string>()).value()).value();
  };
  // Compares the three colour channels and leaves alpha out.
  const auto colour = [](const RgbaImage& image, std::size_t x, std::size_t y) {
    const std::uint8_t* p = image.at(x, y);
    return std::array{p[0], p[1], p[2]};
  };
  // Seen from above and framed, the square fills the middle of the picture; drawn as wires, only its edges show.
  const RgbaImage filled = picture({{"view", "top"}, {"zoom_extents", true}});
  const RgbaImage wires = picture({{"view", "top"}, {"zoom_extents", true}, {"style", "wireframe"}});
  EXPECT_NE(colour(filled, 32, 32), colour(filled, 0, 0));
  EXPECT_EQ(colour(wires, 32, 32), colour(wires, 0, 0));
  // The view, framing and style belong to the one picture. The user's camera must read exactly as
  // it did before the renders.
  EXPECT_EQ(t.call("camera.get"), camera);
  EXPECT_EQ(t.call_error("ui.render", {{"style", "pastel"}}), "unknown style `pastel`");
}

TEST(ControlMethods, ThrowAwayUnsavedWorkOnlyWhenForced) {
  TestApp t;
  // The face counts tell the states apart: the flat rectangle saved to disk has 1 face, and the
  // box that the push makes of it has 6 and is unsaved.
  t.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {50, 50}}});
  t.run("save_as", {{"path", t.folder / "bed.qmo"}});
  t.run("pushpull", {{"face", "f9"}, {"distance", -10}});
  // Builds the parameters of `engine.execute`; a command without parameters gets an empty object.
  const auto execute = [](std::string_view command, Json params = Json::object()) {
    return Json{{"command", command}, {"params", std::move(params)}};
  };
  // The ways to lose the model: through the engine, through `app.open`, and through a tool start
  // that names a command which opens a file. A new command that replaces the model or quits
  // belongs in this list.
  const std::pair<std::string, Json> discarding[]{
      {"engine.execute", execute("new")},
      {"engine.execute", execute("new_garden")},
      {"engine.execute", execute("open", {{"path", t.folder / "bed.qmo"}})},
      {"engine.execute", execute("open_sample")},
      {"engine.execute", execute("recent_files", {{"open", 1}})},
      {"engine.execute", execute("exit")},
      {"app.open", {{"path", t.folder / "bed.qmo"}}},
      {"tool.start", {{"command", "open_sample"}}},
  };
  for (const auto& [method, params] : discarding) {
    EXPECT_EQ(t.call_error(method, params),
              "there are unsaved changes: save them first, or pass `force`: true to "
              "discard them")
        << params;
  }
  // None of the refused requests may have done part of its work: the box is whole and no quit is
  // pending.
  EXPECT_EQ(t.app.session.model.root.faces.size(), 6);
  EXPECT_FALSE(t.app.quit_requested);

  // Without `open` the command just lists the files, so it is let through although there is
  // unsaved work.
  EXPECT_EQ(t.call("engine.execute", {{"command", "recent_files"}})["files"].size(), 1);
  // Forcing brings back the saved file, so 6 faces become 1. That leaves nothing unsaved, and the
  // sample then opens without `force`.
  t.call("app.open", {{"path", t.folder / "bed.qmo"}, {"force", true}});
  EXPECT_EQ(t.app.session.model.root.faces.size(), 1);
  t.call("engine.execute", execute("open_sample"));
  EXPECT_GT(t.app.session.model.root.faces.size(), 1);
}

TEST(ControlMethods, InspectShowsTheWindowAsItIsNow) {
  TestApp t;
  // Asks for a new report at each use, so every check sees the window after the step before it.
  // `at` throws when the member is absent.
  const auto inspect = [&](const std::string& pointer) { return t.call("ui.inspect").at(Json::json_pointer(pointer)); };
  const Json summary = t.call("ui.inspect");
  // Callers rely on these members being present whatever the state. A member whose value is null
  // still passes, as the check is for presence and not for content.
  for (const char* member : {"/title",
                             "/window",
                             "/pixelsPerPoint",
                             "/theme",
                             "/ui/inWindowMenu",
                             "/viewport/rect",
                             "/viewport/pixels",
                             "/viewport/renderer",
                             "/viewport/msaa",
                             "/viewport/cursor",
                             "/toolbar",
                             "/ribbon/tabRects",
                             "/measurements/label",
                             "/measurements/value",
                             "/measurements/buffer",
                             "/measurements/rect",
                             "/status",
                             "/hint",
                             "/tool",
                             "/modal",
                             "/about",
                             "/modelInfo",
                             "/scenes/tabs",
                             "/scenes/animating",
                             "/scenes/playing",
                             "/scenes/updateDialog",
                             "/scenes/styleWarning",
                             "/scenes/settingsOpen",
                             "/panels/tray",
                             "/panels/entityInfo",
                             "/panels/tags",
                             "/panels/materials",
                             "/panels/outliner",
                             "/file/path",
                             "/file/name",
                             "/file/dirty",
                             "/language",
                             "/windows/preferences",
                             "/windows/newTray",
                             "/windows/manageTrays",
                             "/windows/welcome",
                             "/windows/knowledgeCenter",
                             "/tray/shown",
                             "/tray/panels",
                             "/perf/frames",
                             "/perf/frameMs"}) {
    EXPECT_TRUE(summary.contains(Json::json_pointer(member))) << member;
  }

  t.call("tool.start", {{"command", "rectangle"}});
  EXPECT_EQ(inspect("/tool"), "rectangle");
  EXPECT_EQ(inspect("/hint"), t.app.tool_snapshot.status);
  t.fill("hxd_measurements", "2m");
  EXPECT_EQ(inspect("/measurements/buffer"), "2m");
  t.key(kit::Key::Escape);

  const std::string error = t.error("nonsense");
  // The status is reported with a flag as well as its text, so a caller can tell a failure from a
  // hint.
  EXPECT_EQ(inspect("/status"), (Json{{"text", error}, {"error", true}}));
  t.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {50, 50}}});
  EXPECT_EQ(inspect("/file/dirty"), true);
  EXPECT_EQ(inspect("/title"), "Untitled* - Quillmere");

  t.run("toggle_tray", {{"on", false}});
  EXPECT_EQ(inspect("/panels/tray"), false);
  t.run("language", {{"language", "nl"}});
  EXPECT_EQ(inspect("/language"), "nl");
  EXPECT_EQ(inspect("/tray/shown"), "Standaardvak");
  // Goes back to English, so that the Dutch texts do not carry over into what follows.
  t.run("language", {{"language", "en"}});

  for (const auto& [command, member] :
       {std::pair("about", "/about"), std::pair("model_info", "/modelInfo"), std::pair("new_tray", "/windows/newTray"),
        std::pair("manage_trays", "/windows/manageTrays"), std::pair("welcome", "/windows/welcome"),
        std::pair("knowledge_center", "/windows/knowledgeCenter")}) {
    // The windows opened earlier in the loop stay open, so each one is checked to be closed first;
    // otherwise the check after the command could pass without it.
    EXPECT_EQ(inspect(member), false) << member;
    t.call("menu.invoke", {{"path", command}});
    EXPECT_EQ(inspect(member), true) << member;
  }
  // The section name is trimmed and its case ignored: " Graphics " is reported as "graphics". For
  // this window the report gives the open section instead of true.
  t.run("preferences", {{"open", true}, {"section", " Graphics "}});
  EXPECT_EQ(inspect("/windows/preferences"), "graphics");
  EXPECT_GT(inspect("/perf/frames"), summary["perf"]["frames"]);
}

TEST(ControlMethods, TheReportCountsTheDrawingPassesFinishedAndNotTheOneUnderWay) {
  TestApp t;
  // Builds the report directly instead of through a control call, so that it can also be read in
  // the middle of a frame.
  const auto frames = [&] { return inspect_window(t.app, t.context())["perf"]["frames"].get<std::uint64_t>(); };
  const std::uint64_t before = frames();
  std::optional<std::uint64_t> while_drawing;
  // The callback runs inside the frame drawn next, where that frame must not be counted yet. Had
  // it not run, the empty optional would fail the comparison below.
  after_drawing(t.app, [&](GuiApp&) { while_drawing = frames(); });
  t.frame();
  EXPECT_EQ(while_drawing, before);
  EXPECT_EQ(frames(), before + 1);
  t.frame();
  t.frame();
  EXPECT_EQ(frames(), before + 3);
}

TEST(ControlRequest, IsEitherRunOrGivenUp) {
  // Waits for no time at all, and nobody has taken the request. It times out as "not-run", and
  // that promise is kept by refusing `take` from then on.
  ControlRequest waiting("app.quit", {});
  EXPECT_EQ(waiting.await_reply({}), (Json{{"ok", false}, {"error", "timeout"}, {"state", "not-run"}}));
  EXPECT_FALSE(waiting.take());

  // Once taken, the work may be under way when the wait ends, so the caller hears "may-have-run"
  // and must not assume that nothing happened.
  ControlRequest running("app.quit", {});
  EXPECT_TRUE(running.take());
  EXPECT_EQ(running.await_reply({}).value()["state"], "may-have-run");
  // An answer that comes after the caller stopped waiting must still be accepted without trouble.
  running.answer(Json());

  // A server that closes lets go of the connections that still wait, but not of a reply that came.
  ControlRequest closed("app.quit", {});
  EXPECT_TRUE(closed.give_up());
  closed.close();
  // Closing ends the wait at once with no reply; if it did not, this line would hang for an hour.
  EXPECT_EQ(closed.await_reply(std::chrono::hours(1)), std::nullopt);
  EXPECT_FALSE(closed.take());
  ControlRequest answered("app.quit", {});
  EXPECT_TRUE(answered.take());
  // Giving up fails once the request has been taken, because its answer is still to come. That
  // answer survives the close and is handed over with no wait.
  EXPECT_FALSE(answered.give_up());
  answered.answer(Json::object());
  answered.close();
  EXPECT_EQ(answered.await_reply({}), (Json{{"ok", true}, {"result", Json::object()}}));
}

}  // namespace
}  // namespace qm::ui
