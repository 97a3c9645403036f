/*
 * Follows unsaved work from the moment it is written to the moment it is offered again. Autosaves
 * and crash files go into a recovery folder under names that carry the process id, and at the next
 * start `recovery_check` finds what was left and asks what to do with it. The rule behind most
 * tests is that a file may go only once its content is held elsewhere or the user has discarded
 * it. The last two tests deal with threads: a fault that escapes from one, and the memory that a
 * worker leaves behind.
 */
#include "ui/app/recovery.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <unistd.h>

#include "base/freed_memory.h"
#include "base/tests/fixtures/resident_memory.h"
#include "base/tests/fixtures/sanitizers.h"
#include "engine/guard.h"
#include "io/native/model_file.h"
#include "ui/app/panic_hook.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// A whole test app that can be started several times over the same temporary folder, which stands
// for one run of the program after another.
struct Recovery : testing::Test, TestApp {
  void start() {
    recovery_check(app, folder / "recovery");
    settle();
  }
  // Each rectangle is 50 wide and starts 100 further along than the last, so they never touch, and
  // the number of faces in a saved file tells how many edits it holds.
  void edit() { run("rectangle", {{"corner", {100.0 * ++edits, 0, 0}}, {"size", {50, 50}}}); }
  static std::string own(std::string_view kind, std::string_view count = "") {
    // The name that this process gives its own files. With process id 42, an autosave is
    // "recovery/autosave-42.qmo" and the first crash file "recovery/crash-42-1.qmo".
    return fmt::format("recovery/{}-{}{}.qmo", kind, ::getpid(), count);
  }
  std::size_t faces_in(const std::string& name) const {
    return load_model_file(bytes_of(folder.read(name))).value().model.root.faces.size();
  }
  // Puts an empty but readable model in the folder, as an earlier run could have left it, and
  // returns its path.
  std::string leave_model(const std::string& name) { return folder.write(name, text_of(*save_model_file({}))); }

  int edits = 0;
};

TEST_F(Recovery, AnIdleWindowWakesForItsAutosaveAndWritesEachRevisionOnce) {
  start();
  // An hour without a change has nothing to save. The delay therefore counts from the edit, not
  // from the start.
  wait(3600);
  edit();
  wait(10);
  // The autosave is due 120 seconds after the edit and 10 have passed, so the window must ask to
  // be woken in 110. Without that request an idle window would draw no frame and save nothing.
  EXPECT_NEAR(output().repaint_after.value_or(0), 110, 1);
  EXPECT_FALSE(folder.has(own("autosave")));
  wait(110);
  EXPECT_EQ(faces_in(own("autosave")), 1u);
  EXPECT_EQ(output().repaint_after, std::nullopt);

  // A mark in place of the saved model. If either the wait or the fault wrote the same revision
  // once more, the text would be gone.
  folder.write(own("autosave"), "not written again");
  wait(600);
  report_gpu_fault(app, GpuFaultKind::Error, "out of memory");
  EXPECT_EQ(folder.read(own("autosave")), "not written again");
  EXPECT_THAT(call("ui.inspect")["modal"]["text"].get<std::string>(), HasSubstr("an error (out of memory)"));

  edit();
  // This time there is an edit that no file holds yet, so the fault writes it at once instead of
  // waiting for the autosave to come due.
  report_gpu_fault(app, GpuFaultKind::DeviceLost, "reset");
  EXPECT_EQ(faces_in(own("autosave")), 2u);
  run("save_as", {{"path", folder / "plan.qmo"}});
  // Work saved to its own file needs no recovery, so the autosave goes.
  EXPECT_FALSE(folder.has(own("autosave")));
}

TEST_F(Recovery, TheFileStaysUntilThisRunHasItsOwnCopy) {
  const std::string left = leave_model("recovery/crash-1.qmo");
  start();
  // A folder under the autosave's name makes writing it fail. The model is still recovered, but
  // the file left behind is then the only copy on disk and has to stay.
  fs::create_directory(folder / own("autosave"));
  click("Recover");
  EXPECT_EQ(window_title(app), "Recovered model* - Quillmere");
  EXPECT_TRUE(fs::exists(left));

  fs::remove(folder / own("autosave"));
  // With the obstacle gone the second attempt can write its own copy, and only then is the old
  // file removed.
  EXPECT_TRUE(recover_file(app, left));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(folder.has(own("autosave")));
}

TEST_F(Recovery, RecoveredWorkTakesThePlaceOfTheWelcomeWindow) {
  // At start the question stands over the Welcome window; a file that cannot be read leaves the user at the start.
  folder.write("recovery/crash-1.qmo", "not a model");
  start();
  run("welcome");
  click("Recover");
  EXPECT_THAT(status(), HasSubstr("Recover: "));
  EXPECT_EQ(call("ui.inspect")["windows"]["welcome"], true);

  // The same name now holds a readable model. Recovering it closes the Welcome window, which the
  // failed attempt had left open.
  leave_model("recovery/crash-1.qmo");
  start();
  click("Recover");
  EXPECT_EQ(window_title(app), "Recovered model* - Quillmere");
  EXPECT_EQ(call("ui.inspect")["windows"]["welcome"], false);
}

TEST_F(Recovery, RecoveredWorkGoesBackToItsFileOnceTheUserAgrees) {
  start();
  run("save_as", {{"path", folder / "plot.qmo"}});
  edit();
  ASSERT_TRUE(autosave_write(app, "test"));
  // As a run that ended without closing would leave it.
  fs::rename(folder / own("autosave"), folder / "recovery/autosave-1.qmo");
  app.session.modified = false;
  run("new");

  ASSERT_TRUE(recover_file(app, folder / "recovery/autosave-1.qmo"));
  EXPECT_EQ(window_title(app), "plot.qmo* - Quillmere");
  // The path comes from the recovery file itself, since `new` has emptied the session in the
  // meantime.
  EXPECT_EQ(app.session.document_path, folder / "plot.qmo");
  EXPECT_THAT(status(), HasSubstr("plot.qmo from 20"));

  // The file may hold something else by now, so Save asks first: cancelled, nothing is written.
  choose_action("save");
  // No answer is queued, which counts as cancelling. The file keeps the 0 faces it had when it was
  // saved, before the edit.
  ASSERT_EQ(file_requests.size(), 1u);
  EXPECT_EQ(file_requests[0].folder, folder.path());
  EXPECT_EQ(file_requests[0].name, "plot.qmo");
  EXPECT_EQ(faces_in("plot.qmo"), 0u);
  file_answers.push_back(folder / "plot.qmo");
  choose_action("save");
  EXPECT_EQ(faces_in("plot.qmo"), 1u);
  EXPECT_FALSE(app.session.modified);
  // Once saved there, Save asks no more.
  edit();
  choose_action("save");
  // Still two requests, so the third save went to the file without a question.
  EXPECT_EQ(file_requests.size(), 2u);
  EXPECT_EQ(faces_in("plot.qmo"), 2u);
}

TEST_F(Recovery, OffersWhatANamesakeLeftAndNeverDeletesItUnasked) {
  // Process ids are used again, so an earlier run may have left files under the very names that
  // this one is going to write.
  leave_model(own("autosave"));
  leave_model(own("crash", "-1"));
  start();
  const std::vector<std::string> offered = call("ui.inspect")["modal"]["files"];
  ASSERT_EQ(offered.size(), 2u);
  click("Later");

  edit();
  // The fault is caught and reported as false, and the work is written to a crash file on the way.
  EXPECT_FALSE(guarded(app.session, "bug", [] { QM_UNREACHABLE(); }));
  EXPECT_EQ(faces_in(own("crash", "-1")), 1u);
  end_recovery(app);
  EXPECT_FALSE(folder.has(own("crash", "-1")));
  // At the end both offered files are still there, while the name that this run wrote to is free.
  // The start must therefore have moved them to other names, or the crash file would have replaced
  // one of them.
  EXPECT_EQ(list_recovery_files(folder / "recovery"), offered);
}

TEST_F(Recovery, OffersTheNewestOfManyAndDiscardsOnlyThose) {
  for (int i = 0; i < 70; ++i) {
    const std::string file = folder.write(fmt::format("recovery/left-{}.qmo", i), "");
    // File i is 70 - i hours old, so left-0 is the oldest with 70 hours and left-69 the newest
    // with one.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(70 - i));
  }
  folder.write("recovery/notes.txt", "");
  start();
  EXPECT_EQ(call("ui.inspect")["modal"]["files"][0], folder / "recovery/left-69.qmo");
  click("Discard");
  // The question covers 64 of the 70 files, and Discard removes just those. The six oldest stay,
  // left-0 to left-5, and so does the text file, which is no model.
  EXPECT_EQ(list_recovery_files(folder / "recovery").size(), 6u);
  EXPECT_TRUE(folder.has("recovery/left-5.qmo") && folder.has("recovery/notes.txt"));
}

TEST_F(Recovery, ASnapshotIsWrittenOnAnotherThreadWhileEditingGoesOn) {
  // As the thread that saves the work does when the session ends in the middle of it.
  for (int i = 0; i < 5; ++i) edit();
  // A copy taken after five edits. The main thread then changes the model twenty times while the
  // writer reads the copy, so the two may share nothing that an edit writes to.
  const Model snapshot = app.session.model;
  std::jthread writer([&] {
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(write_recovery_file(folder / "snapshot.qmo", snapshot));
  });
  for (int i = 0; i < 20; ++i) edit();
  writer.join();
  EXPECT_EQ(faces_in("snapshot.qmo"), 5);
}

TEST(PanicHookDeathTest, AnEscapingExceptionLeavesTheCrashFileButOneOnAWorkerEndsOnlyThat) {
  // The child runs this test afresh, so the folder's name goes through the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<TempFolder> folder;
  // Only the parent makes a folder. The child finds the variable already set and writes its crash
  // file there, where the parent can look for it afterwards.
  if (!std::getenv("QM_CRASH_FOLDER")) ::setenv("QM_CRASH_FOLDER", folder.emplace().path().c_str(), 1);
  // Because of `noexcept` the exception ends the process through std::terminate, where the hook
  // can act. Otherwise the test framework would catch it first.
  const auto fail_twice = []() noexcept {
    install_panic_hook(std::getenv("QM_CRASH_FOLDER"));
    // The join must return normally: an exception on a worker ends that thread, and the lines
    // after this one still run.
    start_worker("doomed", [] { throw std::runtime_error("on a worker"); }).join();
    publish_recovery_snapshot(Model{});
    throw_internal_fault("on the main thread");
  };
  EXPECT_DEATH(fail_twice(), "");
  ::unsetenv("QM_CRASH_FOLDER");
  // One file, from the fault on the main thread. The worker's fault leaves none.
  EXPECT_EQ(list_recovery_files(folder->path()).size(), 1u);
}

TEST(Workers, WhatAWorkerFreedIsGivenBackOnceItHasEnded) {
  if (under_a_sanitizer()) GTEST_SKIP() << "the sanitizer's allocator keeps memory its own way";
  keep_freed_memory();
  // 32 MB of small records, freed in the order they were taken, as a render's working lists are.
  constexpr std::size_t kBlock = 4096, kBlocks = 8192;
  start_worker("quillmere-test", [] {
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
      blocks.emplace_back(new std::byte[kBlock]);
      // Writing to both ends of each block makes the system back it with real memory. Blocks that
      // are never touched might not count as resident at all.
      blocks.back()[0] = blocks.back()[kBlock - 1] = std::byte{1};
    }
  }).join();
  const std::size_t kept = resident_bytes();
  give_back_freed_memory();
  const std::size_t given_back = resident_bytes();
  // Half of the 32 MB, 16 MB, has to come back. The margin is there because other allocations in
  // the process move the resident size as well.
  EXPECT_GT(kept, given_back + kBlock * kBlocks / 2) << kept << " resident before, " << given_back << " after";
}

}  // namespace
}  // namespace qm::ui
