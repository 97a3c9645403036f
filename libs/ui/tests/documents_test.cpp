/*
 * Drives a test application through commands, clicks and desktop events, then checks the session,
 * the window title and the files on disk. A square drawn between two saves adds one face, so the
 * number of faces in a file tells which version it holds. Questions and file dialogs are answered
 * through `click` and the queue `file_answers`; an empty queue acts as a cancelled dialog. The
 * tests cover saving with a backup, failed writes, opening, closing, reverting, the choosers'
 * folders and templates.
 */
#include "ui/app/documents.h"

#include <csignal>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <sys/resource.h>

#include "io/native/model_file.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

struct Documents : testing::Test, TestApp {
  // The corner moves by 100 for each face already there, so squares 50 wide stay apart: the first
  // spans x 0 to 50, the second 100 to 150. Touching squares could split or merge and spoil the
  // face counts.
  void draw_square() { run("rectangle", {{"corner", {100.0 * faces(), 0, 0}}, {"size", {50, 50}}}); }
  std::size_t faces() const { return app.session.model.root.faces.size(); }
  // Parses the file on disk instead of asking the session, so it shows what was really written.
  std::size_t faces_in(std::string_view name) const {
    return load_model_file(bytes_of(folder.read(name))).value().model.root.faces.size();
  }
  // Only asks for closing; whether the application agrees shows in `app.quit_requested`.
  void close_window() { send({desktop::CloseRequested{}}); }
};

TEST_F(Documents, SavingNamesTheDocumentAndKeepsTheVersionBefore) {
  draw_square();
  EXPECT_EQ(error("save"), R"(`save` needs {"path": …} when called programmatically)");
  // The name is completed, "plan" to "plan.qmo", and the result reports the completed path.
  EXPECT_EQ(run("save_as", {{"path", folder / "plan"}})["path"], folder / "plan.qmo");
  EXPECT_EQ(window_title(app), "plan.qmo - Quillmere");
  EXPECT_EQ(status(), "Saved plan.qmo");
  // The first save has no earlier version to keep.
  EXPECT_FALSE(folder.has("plan.backup.qmo"));
  EXPECT_TRUE(load_model_file(bytes_of(folder.read("plan.qmo"))).value().assets.thumbnail);

  draw_square();
  run("save_copy_as", {{"path", folder / "copy.qmo"}});
  // Saving a copy neither renames the document nor clears its modified mark, hence the asterisk.
  EXPECT_EQ(window_title(app), "plan.qmo* - Quillmere");
  run("save");
  EXPECT_EQ(faces_in("plan.qmo"), 2u);
  // The second save moved the one-square version into the backup before the two-square version
  // took its place.
  EXPECT_EQ(faces_in("plan.backup.qmo"), 1u);
  // Two saves of plan.qmo give one entry, and the copy gives none.
  EXPECT_THAT(app.ui_state.recent, ElementsAre(folder / "plan.qmo"));

  EXPECT_EQ(error("save_as", {{"path", folder / "plan.obj"}}),
            "Save: Quillmere models are saved as .qmo (use File ▸ Export for plan.obj)");
  // A path that ends in a slash has no name to complete, so the message is left with the bare
  // extension.
  EXPECT_EQ(error("save_as", {{"path", folder.path() + "/"}}),
            "Save: Quillmere models are saved as .qmo (use File ▸ Export for .qmo)");
}

TEST_F(Documents, AFailedSaveLeavesTheOldFileAndTheWindowAsTheyWere) {
  draw_square();
  run("save_as", {{"path", folder / "plan.qmo"}});
  draw_square();
  // Saving writes through this hook, so replacing it makes the write fail without touching the
  // disk.
  app.session.file_output = [](const std::string&, ByteView) -> Result<std::string> {
    return fail("the disk is full");
  };

  close_window();
  click("Save");
  // The expected message borrows `set_at` from the actual one, so the time cannot make the
  // comparison fail.
  EXPECT_EQ(app.status, (StatusMessage{"Save: the disk is full", app.status->set_at, true}));
  // The save was part of closing the window; as it failed, quitting must stop too, or the second
  // square would be lost.
  EXPECT_FALSE(app.quit_requested);
  EXPECT_TRUE(app.session.modified);
  EXPECT_EQ(faces_in("plan.qmo"), 1u);
}

TEST_F(Documents, ASaveThatFillsTheDiskKeepsTheBackupThatWasThere) {
  draw_square();
  run("save_as", {{"path", folder / "plan.qmo"}});
  draw_square();
  run("save");
  draw_square();
  // The usual limits are read first because they must be put back before anything else in this
  // process writes a larger file.
  rlimit usual{};
  ::getrlimit(RLIMIT_FSIZE, &usual);
  // Only the soft limit is lowered. A process without privileges could not raise the hard limit
  // again.
  const rlimit full_disk{1000, usual.rlim_max};
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
  // fails with EFBIG instead, whose text is "File too large".
  std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &full_disk);
  // The error is kept in a variable so that the limit is lifted before any expectation runs.
  const std::string failed = error("save");
  ::setrlimit(RLIMIT_FSIZE, &usual);
  EXPECT_THAT(failed, testing::HasSubstr("File too large"));
  EXPECT_EQ(faces_in("plan.qmo"), 2u);
  // The saves held one, then two squares, and the third failed. A backup of 2 would mean that the
  // failed save had already replaced the older version.
  EXPECT_EQ(faces_in("plan.backup.qmo"), 1u);
  // The partly written temporary file must be gone as well.
  EXPECT_FALSE(folder.has("plan.backup.qmo.tmp-quillmere"));
}

TEST_F(Documents, AModelOpenedThroughALinkIsSavedIntoTheFileItNames) {
  draw_square();
  std::filesystem::create_directory(folder / "projects");
  run("save_as", {{"path", folder / "projects/plan.qmo"}});
  // The link's target is relative, so it is resolved from the folder that holds the link.
  std::filesystem::create_symlink("projects/plan.qmo", folder / "current.qmo");
  call("app.open", {{"path", folder / "current.qmo"}});
  draw_square();
  run("save");
  // Renaming a new file onto the opened path would turn the link into a plain file; the new
  // version and its backup must land beside the target.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "current.qmo"));
  EXPECT_EQ(faces_in("projects/plan.qmo"), 2u);
  EXPECT_EQ(faces_in("projects/plan.backup.qmo"), 1u);
  EXPECT_EQ(window_title(app), "current.qmo - Quillmere");
}

TEST_F(Documents, AFileThatCannotBeOpenedIsExplainedInAMessageToDismiss) {
  draw_square();
  run("save_as", {{"path", folder / "plan.qmo"}});
  folder.write("notes.qmo", "not a model");
  // One file exists but cannot be parsed, the other does not exist; the two need different
  // explanations.
  for (const auto& [name, reason] :
       {std::pair{"notes.qmo", "is not a model that Quillmere can read"}, {"gone.qmo", "is no longer there"}}) {
    file_answers.push_back(folder / name);
    choose_action("open");
    const Json modal = call("ui.inspect")["modal"];
    EXPECT_EQ(modal["title"], "The file could not be opened");
    EXPECT_THAT(modal["text"].get<std::string>(), testing::HasSubstr(reason));
    // The document that was open stays open when another one fails to load.
    EXPECT_EQ(window_title(app), "plan.qmo - Quillmere");
    click("OK");
    EXPECT_FALSE(app.modal);
  }
  // A caller gets the error and no dialog.
  EXPECT_NE(call_error("app.open", {{"path", folder / "notes.qmo"}}), "");
  EXPECT_FALSE(app.modal);
}

TEST_F(Documents, ClosingAsksOnceAndOnlyAnAnswerLetsItThrough) {
  draw_square();
  close_window();
  // The second request arrives while the question is still up and must not stack another: a single
  // Escape below clears it.
  close_window();
  keep_picture("save-changes");
  EXPECT_EQ(call("ui.inspect")["modal"], (Json{{"kind", "confirm_discard"}, {"then", "Quit"}, {"name", "Untitled"}}));
  key(kit::Key::Escape);
  EXPECT_FALSE(app.modal);

  close_window();
  click("Save");  // The file dialog is cancelled.
  // No answer is queued for the file dialog, and giving up the save also gives up the quit.
  EXPECT_FALSE(app.modal || app.quit_requested);

  // With a name to save under, the same click saves to the completed "kept.qmo" and then lets the
  // quit go on.
  file_answers = {folder / "kept"};
  close_window();
  click("Save");
  EXPECT_TRUE(app.quit_requested);
  EXPECT_EQ(faces_in("kept.qmo"), 1u);
}

TEST_F(Documents, DontSaveLeavesTheWorkUnsavedUntilItIsReplaced) {
  // Written before the square is drawn, so this file holds no faces.
  run("save_copy_as", {{"path", folder / "empty.qmo"}});
  draw_square();
  // One answer for two passes: the first opens a file that cannot be read, the second finds the
  // queue empty and so is cancelled.
  file_answers = {folder.write("broken.qmo", "no archive")};
  for (const auto* outcome : {"fails", "is cancelled"}) {
    choose_action("open");
    click("Don't Save");
    // "Don't Save" permits the replacement but must not mark the work as saved, since in both
    // passes the old document stays.
    EXPECT_TRUE(app.session.modified) << "when opening " << outcome;
    EXPECT_THAT(status(), StartsWith("Open: "));
  }

  send({desktop::FileDropped{folder / "empty.qmo"}});
  // The dropped file waits for the answer; the square is still there until then.
  EXPECT_EQ(faces(), 1u);
  click("Don't Save");
  EXPECT_EQ(faces(), 0u);
  EXPECT_EQ(window_title(app), "empty.qmo - Quillmere");
}

TEST_F(Documents, AQuestionAboutADocumentGoesWithItWhenACallerReplacesIt) {
  run("save_as", {{"path", folder / "plan.qmo"}});
  // Three questions and three ways to replace the document make nine combinations, which the loops
  // below run in turn.
  const std::pair<std::string_view, std::function<void()>> askings[]{
      {"new", [&] { choose_action("new"); }},
      {"close", [&] { close_window(); }},
      {"revert", [&] { choose_action("revert"); }},
  };
  const std::pair<std::string_view, std::function<void()>> replacings[]{
      // Saved first, so that nothing stops the caller.
      {"save, then new",
       [&] {
         call("app.save");
         call("engine.execute", {{"command", "new"}});
       }},
      {"open with force",
       [&] {
         call("app.open", {{"path", folder / "plan.qmo"}, {"force", true}});
       }},
      {"sample with force",
       [&] {
         call("engine.execute", {{"command", "open_sample"}, {"params", {{"force", true}}}});
       }},
  };
  for (const auto& [asking, ask] : askings) {
    for (const auto& [replacing, replace] : replacings) {
      // Forced, because the pass before leaves unsaved work. The file gains a square whenever a
      // pass saves, so the checks below do not count faces.
      call("app.open", {{"path", folder / "plan.qmo"}, {"force", true}});
      draw_square();
      ask();
      // Without an open question the rest of the pass would prove nothing.
      ASSERT_TRUE(app.modal) << asking;
      replace();
      EXPECT_EQ(call("ui.inspect")["modal"], Json()) << asking << ", " << replacing;
      // The work done since is not the question's to discard.
      draw_square();
      // Gives a question that outlived its document the chance to act, which would show as a new
      // modal or a quit.
      settle();
      EXPECT_FALSE(app.modal || app.quit_requested) << asking << ", " << replacing;
      EXPECT_TRUE(app.session.modified);
    }
  }
}

// The chooser was given "plan", so it could not warn about "plan.qmo". The completed name
// therefore goes into a second chooser, which is cancelled here for want of an answer, and the
// file keeps its text.
TEST_F(Documents, ACompletedNameThatExistsGoesBackToTheChooser) {
  folder.write("plan.qmo", "precious");
  file_answers = {folder / "plan"};
  choose_action("save_as");
  ASSERT_EQ(file_requests.size(), 2u);
  EXPECT_EQ(file_requests[0].name, "Untitled.qmo");
  EXPECT_EQ(file_requests[1].folder / file_requests[1].name, folder / "plan.qmo");
  EXPECT_EQ(folder.read("plan.qmo"), "precious");
}

TEST_F(Documents, TheChoosersStartInThePreferredFolderOnceItExists) {
  choose_action("open");
  EXPECT_EQ(file_requests.back().folder, "");
  // The spaces around the folder must be trimmed, as the expected folder further down has none.
  run("preferences_set", {{"modelsFolder", " " + folder / "models" + " "}});
  choose_action("open");
  EXPECT_EQ(file_requests.back().folder, "") << "there is no such folder yet";
  std::filesystem::create_directory(folder / "models");
  for (const char* command : {"open", "save_as", "import", "export_model"}) {
    choose_action(command);
    EXPECT_EQ(file_requests.back().folder, folder / "models") << command;
  }

  // The open model's folder is only the next best.
  run("save_as", {{"path", folder / "plan.qmo"}});
  choose_action("open");
  EXPECT_EQ(file_requests.back().folder, folder / "models");
  // With the preference empty, the choosers fall back to the folder of the open model.
  run("preferences_set", {{"modelsFolder", ""}});
  choose_action("open");
  EXPECT_EQ(file_requests.back().folder, folder.path());
}

TEST_F(Documents, RevertAsksAndReloads) {
  EXPECT_EQ(error("revert"), "the model has not been saved yet");
  run("save_as", {{"path", folder / "plan.qmo"}});
  draw_square();
  choose_action("revert");
  click({kit::WidgetKind::Button, "Revert"});
  // The file was saved before the square was drawn, so reloading brings back an empty model.
  EXPECT_EQ(faces(), 0u);
  EXPECT_EQ(status(), "Reverted to the saved plan.qmo");
}

TEST_F(Documents, NewModelsStartFromTheDefaultTemplateWhileItOpens) {
  std::filesystem::create_directory(folder / "templates");
  draw_square();
  choose_action("save_as_template");
  keep_picture("template-name");
  fill({kit::WidgetKind::TextField, "Name"}, " Terrace ");
  key(kit::Key::Enter);
  EXPECT_EQ(status(), "Saved the template Terrace");
  // The extension counts in either case, so this one is listed and notes.txt is not.
  folder.write("templates/allotment.HDN", "");
  folder.write("templates/notes.txt", "");
  const std::vector<std::string> templates = list_templates(app);
  // "allotment" comes before "Terrace" although a capital T sorts before a small a by byte value,
  // so the order ignores case. The name also lost the spaces typed around it.
  ASSERT_THAT(templates, ElementsAre(folder / "templates/allotment.HDN", folder / "templates/Terrace.qmo"));

  app.ui_state.prefs.default_template = templates[1];
  app.ui_state.prefs.default_units = "ft";
  run("new");
  EXPECT_EQ(faces(), 1u);
  EXPECT_EQ(app.session.model.units.length, LengthUnit::Foot);
  // This template is an empty file that cannot be opened. A new model then starts with no faces
  // but still takes the preferred unit.
  app.ui_state.prefs.default_template = templates[0];
  run("new");
  EXPECT_EQ(faces(), 0u);
  EXPECT_EQ(app.session.model.units.length, LengthUnit::Foot);
}

}  // namespace
}  // namespace qm::ui
