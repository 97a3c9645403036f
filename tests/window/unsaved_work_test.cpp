/*
 * Ends the real program with unsaved work in it, by signals, a cut display connection or a clean
 * quit, and checks what the next window finds. The windows of a test share one desktop and its
 * home folder, so files left by one are there for the next. Rescue files carry the process id of
 * the window that wrote them, which lets a test tell whose work is offered.
 */
#include <csignal>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>

#include "base/file.h"
#include "fixtures/running_window.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct UnsavedWork : testing::Test {
  static void draw_square(RunningWindow& window, double x) {
    window.run("rectangle", {{"corner", {x, 0, 0}}, {"size", {50, 50}}});
    window.await("/file/dirty", true);
  }

  // Selects everything and counts the ids that start with 'f', so it replaces the window's
  // selection.
  static std::size_t face_count(RunningWindow& window) {
    const Json selection = window.run("select_all")["selection"];
    return std::ranges::count_if(selection, [](const Json& id) { return id.get<std::string>().starts_with('f'); });
  }

  /// A fault that is sent from outside could otherwise find the allocator locked, and then nothing can be saved.
  static void await_rest(const RunningWindow& window) {
    const auto state = [&] {
      return read_file_limited(fmt::format("/proc/{0}/task/{0}/stat", window.process.id()), 1 << 20).value();
    };
    wait_until("the window at rest", [&] {
      // At rest means that the main thread sleeps (state S after the name in parentheses) and that
      // its whole stat line, processor time included, is the same 200 ms later. Other threads are
      // not looked at.
      const Bytes before = state();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return text_of(before).contains(") S ") && state() == before;
    });
  }

  /// Presses the first button of the open dialog.
  static void accept_dialog(RunningWindow& window) {
    window.press_keys({"Tab", "Return"});
    window.await("/modal", nullptr);
  }

  // For kind "crash" and process 4121 the name ends in crash-4121.qmo. Tests also call this after
  // the process has ended.
  std::string recovery_file(std::string_view kind, const RunningWindow& window) const {
    return fmt::format("{}/{}-{}.qmo", desktop.home / VirtualDesktop::kRecoveryFolder, kind, window.process.id());
  }

  VirtualDesktop desktop;
};

TEST_F(UnsavedWork, IsSavedAndOpenedAgainFromTheCommandLine) {
  const std::string path = desktop.home / "patio.qmo";
  {
    RunningWindow window(desktop);
    draw_square(window, 0);
    EXPECT_EQ(window.inspect("/title"), "Untitled* - Quillmere");
    window.call("app.save", {{"path", path}});
    EXPECT_EQ(window.inspect("/title"), "patio.qmo - Quillmere");
    EXPECT_EQ(window.quit(), 0);
  }
  RunningWindow window(desktop, {path});
  EXPECT_EQ(window.inspect("/modal"), nullptr);
  EXPECT_EQ(window.inspect("/ui/recent"), Json::array({path}));
  EXPECT_EQ(face_count(window), 1u);
}

TEST_F(UnsavedWork, SurvivesTheEndOfItsTerminalSessionOrDisplay) {
  const auto expect_rescued = [&](FunctionRef<void(RunningWindow&)> stop) {
    RunningWindow window(desktop);
    // The window must outlive this signal, since the drawing that follows needs it running.
    window.process.send_signal(SIGPIPE);
    draw_square(window, 0);
    window.inspect();
    stop(window);
    EXPECT_GT(window.process.wait(), 128);
    // Removing succeeds only if the file was there, so this checks the rescue and also clears it
    // before the next window starts.
    EXPECT_TRUE(std::filesystem::remove(recovery_file("crash", window))) << window.process.errors();
  };
  expect_rescued([](RunningWindow& window) { window.process.send_signal(SIGINT); });
  expect_rescued([](RunningWindow& window) {
    // The second signal may arrive while the first is still being handled, and the work must be
    // rescued all the same.
    for (const int signal : {SIGTERM, SIGHUP}) window.process.send_signal(signal);
  });
  expect_rescued([&](RunningWindow&) { desktop.input({"search", "--sync", "--name", " - Quillmere", "windowkill"}); });
}

TEST_F(UnsavedWork, SurvivesACrashAndThenAKill) {
  RunningWindow crashed(desktop);
  draw_square(crashed, 0);
  draw_square(crashed, 100);
  await_rest(crashed);
  crashed.process.send_signal(SIGSEGV);
  EXPECT_EQ(crashed.process.wait(), 128 + SIGSEGV);
  EXPECT_THAT(desktop.home.read(VirtualDesktop::kLogFile), HasSubstr("the unsaved model was written to"));

  RunningWindow killed(desktop);
  EXPECT_THAT(killed.inspect("/modal/files"), ElementsAre(recovery_file("crash", crashed)));
  killed.screenshot("recover");
  accept_dialog(killed);
  EXPECT_EQ(killed.inspect("/title"), "Untitled* - Quillmere");
  {
    RunningWindow beside(desktop);
    EXPECT_EQ(beside.inspect("/modal"), nullptr) << "the autosave of a running window is its own";
    beside.quit();
  }
  // SIGKILL cannot be caught, so only an autosave written earlier can bring the work back.
  killed.process.send_signal(SIGKILL);
  killed.process.wait();

  RunningWindow last(desktop);
  EXPECT_THAT(last.inspect("/modal/files"), ElementsAre(recovery_file("autosave", killed)));
  accept_dialog(last);
  // The squares span x from 0 to 50 and from 100 to 150, so they stay two separate faces.
  EXPECT_EQ(face_count(last), 2u);
  EXPECT_EQ(last.quit(), 0);
  EXPECT_FALSE(std::filesystem::exists(recovery_file("autosave", last)));
}

TEST_F(UnsavedWork, RecoveredWorkKeepsItsFileAndIsSavedBackThere) {
  const std::string path = desktop.home / "patio.qmo";
  RunningWindow crashed(desktop);
  draw_square(crashed, 0);
  crashed.call("app.save", {{"path", path}});
  draw_square(crashed, 100);
  await_rest(crashed);
  crashed.process.send_signal(SIGSEGV);
  EXPECT_EQ(crashed.process.wait(), 128 + SIGSEGV);

  RunningWindow window(desktop);
  accept_dialog(window);
  EXPECT_EQ(window.inspect("/title"), "patio.qmo* - Quillmere");
  EXPECT_EQ(window.inspect("/file/path"), path);
  window.call("app.save");
  EXPECT_EQ(window.inspect("/title"), "patio.qmo - Quillmere");
  window.quit();

  // The first save held one square; two faces here prove that the save without a path wrote the
  // recovered model to the same file.
  RunningWindow reopened(desktop, {path});
  EXPECT_EQ(face_count(reopened), 2u);
}

}  // namespace
}  // namespace qm
