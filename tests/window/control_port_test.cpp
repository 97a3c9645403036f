/*
 * Talks to the running window over its control port, one JSON request a line, and checks the
 * replies, mostly as exact text. A fresh desktop and window are made for each test; the window's
 * own connection stays open beside the extra clients that a test opens. Some tests rely on that
 * pair: one connection holds a request that has to wait while the other watches the window. The
 * rest probe the edges of the protocol, such as bad input, the limit on connections and the
 * requests that need a drawn frame.
 */
#include <filesystem>
#include <list>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"

namespace qm {
namespace {

using testing::Optional;
using testing::StartsWith;

struct ControlPort : testing::Test {
  // Declared before the window, which is built on it, so the window is also torn down first.
  VirtualDesktop desktop;
  RunningWindow window{desktop};
};

TEST_F(ControlPort, AnswersEachLineInOrderAndSurvivesBadOnes) {
  ControlClient client(window.port);
  // Four lines, but three answers: the line of blanks gets none. `{} {}` is two values on one line
  // and so bad JSON, while `[1]` parses but names no method, hence the empty name and the null id.
  client.send("{\"id\": {\"any\": 1}, \"method\": \"nope\"}\r\n  \r\n{} {}\n[1]\n");
  client.send(R"({"id": 7, "method": "engine.execute", "params": {"command": "theme_dark"}})");
  // Ending the sending side leaves the receiving side open: the answers still arrive, and then the
  // port closes, which the last receive sees as nullopt.
  client.finish_sending();
  EXPECT_EQ(client.receive(), R"({"error":"unknown method `nope`","id":{"any":1},"ok":false})");
  EXPECT_THAT(client.receive(), Optional(StartsWith(R"({"error":"bad JSON: )")));
  EXPECT_EQ(client.receive(), R"({"error":"unknown method ``","id":null,"ok":false})");
  EXPECT_EQ(client.receive(), R"({"id":7,"ok":true,"result":{"theme":"dark"}})");
  EXPECT_EQ(client.receive(), std::nullopt);

  // A client that leaves before its answers does not take the window with it.
  ControlClient(window.port).send("{}\n{}\n{}\n{}\n");
  EXPECT_EQ(window.quit(), 0);
}

TEST_F(ControlPort, AnswersWhileAFileDialogIsOpen) {
  // Held dialogs stay open until close_dialogs, which gives the test time to ask questions
  // meanwhile.
  desktop.portal.hold_dialogs();
  window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {50, 50}}});
  window.press_keys({"ctrl+s"});
  window.await("/modal/kind", "file_chooser");
  EXPECT_EQ(window.call("model.inspect")["counts"]["faces"], 1);
  EXPECT_EQ(window.screenshot("behind_the_desktops_chooser").width, window.inspect("/window/0"));

  // What would change the model waits until the dialog is closed.
  ControlClient other(window.port);
  // Sent on a second connection without waiting: a blocking call here would never reach
  // close_dialogs, on which its answer depends.
  other.send(R"({"id": 1, "method": "engine.execute", "params": {"command": "select_all"}})");
  other.finish_sending();
  EXPECT_EQ(window.inspect("/modal/kind"), "file_chooser");
  desktop.portal.close_dialogs();
  EXPECT_THAT(other.receive(), Optional(StartsWith(R"({"id":1,"ok":true)")));
  window.await("/modal", nullptr);
}

TEST_F(ControlPort, AMenuEntryThatOpensAFileDialogIsAnsweredWhileTheDialogWaits) {
  desktop.portal.hold_dialogs();
  // This call must return while the dialog is held, since the dialog is closed only after it.
  const Json answer = window.call("menu.invoke", {{"path", "File > Export > 3D Model"}});
  EXPECT_EQ(answer["command"], "export_model");
  EXPECT_EQ(answer["modal"], (Json{{"kind", "file_chooser"}}));
  desktop.portal.close_dialogs();
  window.await("/modal", nullptr);
}

TEST_F(ControlPort, AResizedWindowKeepsItsSmallestUsefulSize) {
  window.call("ui.resize", {{"width", 320}, {"height", 240}});
  window.await("/window", {800, 520});
}

TEST_F(ControlPort, HangsUpOnBrowsersAndOnBytesThatAreNoText) {
  // Both openings are followed by a valid theme command on the same connection. The theme read at
  // the end proves that it was dropped along with the connection and not carried out.
  for (const std::string opening : {"POST / HTTP/1.1\r\nHost: localhost\r\n\r\n", "\xff\n"}) {
    ControlClient client(window.port);
    client.send(opening + R"({"method": "engine.execute", "params": {"command": "theme_dark"}})" + "\n");
    EXPECT_EQ(client.receive(), std::nullopt);
  }
  EXPECT_EQ(window.inspect("/ui/theme"), "light");
}

TEST_F(ControlPort, ServesSixteenConnectionsAtOnce) {
  std::list<ControlClient> others;
  // Fifteen clients here and the window's own make sixteen. The answered call shows that each was
  // let in before the next one connects.
  for (int i = 1; i < 16; ++i) others.emplace_back(window.port).call("tool.state");
  ControlClient refused(window.port);
  EXPECT_EQ(refused.receive(), R"({"error":"too many control connections","ok":false})");
  EXPECT_EQ(refused.receive(), std::nullopt);

  others.pop_back();
  // The port may notice the closed connection a little later, so new clients try until one is
  // served; a refused one reads the error line, which has no `"ok":true`.
  wait_until("room for a connection", [&] {
    ControlClient next(window.port);
    next.send("{\"method\": \"tool.state\"}\n");
    return next.receive().value_or("").contains(R"("ok":true)");
  });
}

TEST_F(ControlPort, ARunOfRequestsIsAnsweredWithoutAFrameEach) {
  // A client held up by a busy machine breaks a run; one of a few runs goes through undisturbed.
  int frames = 0;
  // Stops at the first run that took under 15 frames for its 30 requests, or after five runs. The
  // corner moves on by 20 across runs too, so the squares, 10 wide, never touch.
  for (int run = 0, corner = 0; run < 5 && (run == 0 || frames >= 15); ++run) {
    const int before = window.inspect("/perf/frames").get<int>();
    for (int i = 0; i < 30; ++i, corner += 20)
      window.run("rectangle", {{"corner", {corner, 0, 0}}, {"size", {10, 10}}});
    frames = window.inspect("/perf/frames").get<int>() - before;
  }
  EXPECT_LT(frames, 15);

  // What asks about the window as it is drawn waits for the frame that shows what came before.
  window.run("add_scene");
  EXPECT_EQ(window.inspect("/scenes/tabs").size(), 1);
}

TEST_F(ControlPort, ScreenshotsShowTheWindowAndFollowNoLink) {
  const auto brightness_of_status_bar = [&](std::string_view name) {
    const RgbaImage shot = window.screenshot(name);
    // The red value of one pixel near the bottom left corner, enough to tell a light bar from a
    // dark one.
    return shot.at(2, shot.height - 2)[0];
  };
  EXPECT_GT(brightness_of_status_bar("empty-light"), 200);
  window.run("theme_dark");
  EXPECT_LT(brightness_of_status_bar("empty-dark"), 60);

  window.call("ui.resize", {{"width", 900}, {"height", 600}});
  window.await("/window", {900, 600});
  const std::string path = desktop.home / "quillmere-shot.png";
  // A link to another file waits where the screenshot will be written. Writing through it would
  // overwrite `precious`; the reply must still name the same path.
  std::filesystem::create_symlink(desktop.home.write("precious", "untouched"), path);
  EXPECT_EQ(window.call("ui.screenshot"), (Json{{"path", path}, {"width", 900}, {"height", 600}}));
  EXPECT_EQ(desktop.home.read("precious"), "untouched");
}

}  // namespace
}  // namespace qm
