/*
 * Drives the kit's own file chooser through a UI harness over a temporary folder. Each test opens
 * it for opening or saving, types a name or clicks entries, and then reads finished() and
 * chosen(). The chooser doesn't exist until open() has run, so a test calls that first.
 */
#include "ui/kit/file_chooser.h"

#include <gmock/gmock.h>

#include "base/tests/fixtures/temp_folder.h"
#include "ui/tests/fixtures/ui_harness.h"

namespace qm::ui {
namespace {

using desktop::FilePurpose;
using kit::Key;

class OwnFileChooser : public testing::Test {
 protected:
  void open(FilePurpose purpose) {
    // Covers an extension in capitals, a type no filter lists, a leading dot, and a subfolder file
    // with accents, a space and ##.
    for (const char* name : {"Orchard.QMO", "notes.txt", ".hidden.qmo", "plans/côté ##1.qmo"}) folder.write(name, "");
    chooser.emplace(desktop::FileRequest{.purpose = purpose,
                                         .filters = {{"Model", {"qmo"}}, {"Mesh", {"stl"}}},
                                         .folder = folder.path(),
                                         .name = purpose == FilePurpose::Save ? "Untitled.qmo" : ""});
    h.settle();
  }

  void enter_name(std::string_view name) {
    h.fill("Name", name);
    h.key(Key::Enter);
  }

  TempFolder folder;
  std::optional<kit::FileChooser> chooser;
  // Declared last, so it is destroyed before the chooser and folder. It draws nothing before
  // open() or once the chooser has finished.
  UiHarness h{[this](kit::Ui& ui) {
                if (chooser && !chooser->finished()) chooser->draw(ui.ctx());
              },
              {800, 520}};
};

TEST_F(OwnFileChooser, BrowsesToAFileOfTheWantedType) {
  open(FilePurpose::Open);
  EXPECT_TRUE(h.has("Orchard.QMO"));
  // The dot hides .hidden.qmo although its extension passes the Model filter.
  EXPECT_FALSE(h.has("notes.txt") || h.has(".hidden.qmo"));
  enter_name("absent.qmo");
  EXPECT_FALSE(chooser->finished());
  h.keep_picture("file-chooser");
  h.double_click("plans");
  h.double_click("côté ##1.qmo");
  EXPECT_EQ(chooser->chosen(), folder / "plans/côté ##1.qmo");
}

TEST_F(OwnFileChooser, AsksBeforeReplacingAFileEvenWhenItCompletedTheName) {
  open(FilePurpose::Save);
  // Typed without clicking the field or giving an extension: the text replaces the suggested name,
  // and the existing file is found only under the completed name.
  h.type("plans/côté ##1");
  h.key(Key::Enter);
  ASSERT_TRUE(h.has("Replace"));
  // Escape dismisses only the question, so Save can ask it again.
  h.key(Key::Escape);
  EXPECT_FALSE(chooser->finished());
  h.click({kit::WidgetKind::Button, "Save"});
  h.click("Replace");
  EXPECT_EQ(chooser->chosen(), folder / "plans/côté ##1.qmo");
}

TEST_F(OwnFileChooser, BlanksAroundATypedNameAreNotPartOfIt) {
  open(FilePurpose::Save);
  enter_name("  shed ");
  EXPECT_EQ(chooser->chosen(), folder / "shed.qmo");
}

TEST_F(OwnFileChooser, TheTypeSetsTheExtensionAndEscapeCancels) {
  open(FilePurpose::Save);
  h.choose("Type", "Mesh");
  EXPECT_EQ(h.widget("Name").value, "Untitled.stl");
  // A folder that doesn't exist keeps the chooser open.
  enter_name("nowhere/a.stl");
  EXPECT_FALSE(chooser->finished());
  h.key(Key::Escape);
  EXPECT_TRUE(chooser->finished());
  EXPECT_EQ(chooser->chosen(), std::nullopt);
}

}  // namespace
}  // namespace qm::ui
