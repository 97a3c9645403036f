/*
 * Checks saving, opening, reverting, recent files and templates by running the commands on a
 * TestSession and looking at its state afterwards. Written files land in the session's files and
 * are opened from there, so a test can also damage one or add its own. Saves that succeed move the
 * document's path, the modified flag and the recent files together, while copies, templates and
 * failures must leave these as they were.
 */
#include <gmock/gmock.h>

#include "engine/tests/command_expectations.h"
#include "image/decode.h"
#include "io/native/model_file.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::Key;
using testing::StartsWith;

TEST(FileCommands, WhatIsSavedOpensAsTheSameModelWithAThumbnail) {
  TestSession s;
  s.run("open_sample");
  s.box({500, 0, 0}, {510, 10, 10});
  const Model saved = s.model;
  // Spaces around the path are dropped and .qmo is added when there is no extension.
  const Json answer = s.run("save", {{"path", " gardens/house "}});
  const Bytes& file = s.files.at("gardens/house.qmo");
  EXPECT_EQ(answer, (Json{{"path", "gardens/house.qmo"}, {"bytes", file.size()}}));
  EXPECT_FALSE(s.modified);
  EXPECT_EQ(probe_image(load_model_file(file).value().assets.thumbnail.value()),
            (ImageInfo{ImageFormat::Png, 256, 192}));

  s.run("new");
  const Json opened = s.run("open", {{"path", "gardens/house.qmo"}});
  EXPECT_TRUE(s.model == saved);
  EXPECT_EQ(opened["title"], "house.qmo");
  EXPECT_EQ(opened["path"], "gardens/house.qmo");
  EXPECT_EQ(opened["instances"], 6);
}

TEST(FileCommands, OnlyASaveThatReachedTheDocumentsFileCountsAsSaved) {
  TestSession s;
  // The extension counts in capitals too, so no second one is added. This also becomes the file
  // that a later save without a path writes to.
  s.run("save_as", {{"path", "House.QMO"}});
  s.box({0, 0, 0}, {1, 1, 1});
  s.run("save_copy_as", {{"path", "copy"}});
  s.run("save_as_template", {{"path", "template"}});
  // The keys come in byte order, where the capital H is before the small letters.
  EXPECT_THAT(s.files, ElementsAre(Key("House.QMO"), Key("copy.qmo"), Key("template.qmo")));

  // Keeps the working output aside so that it can be put back for the save at the end.
  const FileOutput working = std::exchange(s.file_output, [](auto&&...) { return fail("the disk is full"); });
  EXPECT_EQ(s.error("save_as", {{"path", "other"}}), "the disk is full");
  s.file_output = {};
  EXPECT_EQ(s.error("save"), "this session cannot write files (no file output installed)");
  // Two copies and two failed saves later, the box still counts as unsaved.
  EXPECT_TRUE(s.modified);
  EXPECT_THAT(s.recent_files, ElementsAre("House.QMO"));
  EXPECT_THAT(s.error("exit"), StartsWith("there are unsaved changes"));
  EXPECT_FALSE(s.quit_requested);

  s.file_output = working;
  EXPECT_EQ(s.run("save")["path"], "House.QMO");
  s.run("exit");
  EXPECT_TRUE(s.quit_requested);
}

TEST(FileCommands, RevertDropsTheChangesAndKeepsTheOrderOfRecentFiles) {
  TestSession s;
  for (const char* path : {"a", "b", "c"}) s.run("save_as", {{"path", path}});
  // After the three saves the list is c, b, a, so the third is a. Opening it moves it to the
  // front, and the push then gives b, a, c.
  EXPECT_EQ(s.run("recent_files", {{"open", 3}})["path"], "a.qmo");
  push_recent_file(s, "b.qmo");
  s.box({0, 0, 0}, {1, 1, 1});

  // The document is a.qmo, saved while empty, so the box goes. Reading the file again must not
  // move it ahead of b.
  EXPECT_EQ(s.run("revert")["faces"], 0);
  EXPECT_TRUE(s.undo.empty() && !s.modified);
  EXPECT_EQ(s.run("recent_files")["files"], (Json{"b.qmo", "a.qmo", "c.qmo"}));
}

TEST(FileCommands, ARefusalOrADamagedFileLeavesTheDocumentAsItWas) {
  TestSession s;
  s.run("save_copy_as", {{"path", "cut"}});
  // Cut short, so opening fails while the file is being read and not because it is absent.
  s.files["cut.qmo"].resize(100);
  // A file whose whole name is obj has no extension and must not pass as that format.
  s.files["notes.txt"] = s.files["obj"] = to_bytes("v 0 0 0");
  s.box({0, 0, 0}, {1, 1, 1});

  EXPECT_THAT(s.error("open", {{"path", "cut.qmo"}}), StartsWith("cut.qmo: "));
  expect_refusals(s, {
                         {"open", "{}", "`path` is required"},
                         {"open", R"({"path": " "})", "`path` is not a valid path"},
                         {"open", R"({"path": "a\u0000.qmo"})", "`path` is not a valid path"},
                         {"open", R"({"path": "gone.qmo"})", "`open`: gone.qmo: no such file"},
                         {"open", R"({"path": "notes.txt"})", "notes.txt: not a model format that can be opened"},
                         {"open", R"({"path": "obj"})", "obj: not a model format that can be opened"},
                         {"save", "{}", "the model has no file yet: give `path` (or use save_as)"},
                         {"save", R"({"path": "a/house.obj"})", "saved as .qmo (use File > Export for house.obj)"},
                         {"revert", "{}", "the model has not been saved yet"},
                         {"recent_files", R"({"open": 0})", "`open` counts from 1"},
                         {"recent_files", R"({"open": 1})", "there are only 0 recent files"},
                         {"new_from_template", "{}", "(a template in the templates folder) or `path`"},
                         {"new_from_template", R"({"name": "Office"})", "no templates folder here: give `path`"},
                         {"new_from_template", R"({"path": "garden.obj"})", "templates are .qmo models"},
                     });
  // The one undo step is the box. Neither the copy nor the failed opens may enter the recent
  // files.
  EXPECT_TRUE(s.modified && s.undo.size() == 1 && s.recent_files.empty());
}

TEST(Templates, ANameStaysInTheFolderAndStartsAnUntitledCopy) {
  TestSession s;
  s.templates_folder = "/data/templates";
  s.box({0, 0, 0}, {2, 2, 2});
  // The dot in v1.2 is part of the name, not the start of an extension, so .qmo is still added.
  EXPECT_EQ(s.run("save_as_template", {{"name", " Plot v1.2 "}})["path"], "/data/templates/Plot v1.2.qmo");
  // Separators, a drive prefix, a leading dot and a control character could each lead out of the
  // folder or give no usable name.
  for (const std::string name : {"../Office", "a/b", "a\\b", "C:x", ".hidden", ".qmo", "a\tb"}) {
    EXPECT_THAT(s.error("save_as_template", {{"name", name}}), testing::EndsWith("plain file name (no folders)"));
  }

  s.run("new");
  // Here the name already ends in .qmo, which is not added twice.
  EXPECT_EQ(s.run("new_from_template", {{"name", "Plot v1.2.qmo"}})["title"], "Untitled");
  EXPECT_NEAR(s.volume(), 8, 1e-9);
  // The copy has no path, so a plain save cannot write over the template.
  EXPECT_TRUE(!s.document_path && s.recent_files.empty());
}

}  // namespace
}  // namespace qm
