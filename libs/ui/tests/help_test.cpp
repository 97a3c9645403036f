/*
 * Checks the help texts, the links, the start page and the dialogs, mostly by the labels that end
 * up on the screen. The tests draw either a small piece of interface in a UiHarness or a whole
 * application, then read the widgets recorded for the frame. The last test goes through the
 * windows and dialogs in each language and looks for untranslated keys and for widgets that run
 * past their clip on the right.
 */
#include <gmock/gmock.h>

#include "base/scope_exit.h"
#include "base/version.h"
#include "engine/registry.h"
#include "json/json.h"
#include "ui/app/web_links.h"
#include "ui/dialogs/credits.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/help/markup.h"
#include "ui/tests/fixtures/panel_app.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::Contains;
using testing::ElementsAre;
using testing::StartsWith;

// Keeps the order in which the widgets were recorded, so a comparison with `ElementsAre` checks
// the order on screen as well as the texts.
std::vector<std::string> labels_of(UiHarness& screen, WidgetKind kind) {
  std::vector<std::string> labels;
  for (const kit::WidgetRecord& record : screen.context().widgets()) {
    if (record.kind == kind) labels.push_back(record.label);
  }
  return labels;
}

// The heading loses its marks, trailing space and carriage return. The comment, the image and the
// empty line give no label at all, and a list item keeps its indent and dash. Inside the fence,
// `#` and `**` are text and stay.
TEST(Markup, KeepsCodeAsItIsAndStripsTheRest) {
  UiHarness screen([](kit::Ui& ui) {
    markdown_lite_ui(ui, "## Beds \r\n<!-- x -->\n![a](b)\n\n  - **Dig** with `spade`\n```sh\n  # **as is**\n```\nEnd");
  });
  screen.settle();
  EXPECT_THAT(labels_of(screen, WidgetKind::Label), ElementsAre("Beds", "  - Dig with spade", "  # **as is**", "End"));
}

// Blanks around an address are allowed, blanks within it are not, and that includes a no-break
// space. The scheme must be written in lower case and be http, https or file.
TEST(WebLinks, OnlyOnePlainAddressIsOpened) {
  for (const auto* url : {" https://example.org/a ", "http://example.org", "file:///tmp/help.html"}) {
    EXPECT_TRUE(is_openable_url(url)) << url;
  }
  for (const auto* url : {"", "HTTPS://example.org", "ssh://example.org", "--help", "https://example.org/a\u00a0b"}) {
    EXPECT_FALSE(is_openable_url(url)) << url;
  }
  // The scheme's 8 characters and 2040 more make 2048, which is too long.
  EXPECT_FALSE(is_openable_url("https://" + std::string(2040, 'a')));
}

TEST(Help, IsBuiltInUntilAnAddressIsSet) {
  TestApp t;
  EXPECT_EQ(t.run("knowledge_center", {{"page", 4}})["page"], 4);
  // A page that is past the end, negative or not an integer is ignored, and the page shown before
  // stays. The value 2.0 is refused for its type, although it equals a valid number.
  for (const Json& page : {Json(5), Json(-1), Json(2.0)}) {
    EXPECT_EQ(t.run("knowledge_center", {{"page", page}})["page"], 4) << page;
  }
  t.click({WidgetKind::SelectableLabel, "Solid Tools"});
  EXPECT_TRUE(t.has("What counts as a solid"));
  // A caller that asks only for the state is told, and nothing opens in front of the user.
  const Json status = t.run("check_for_update", {{"status", true}});
  EXPECT_EQ(status["url"], nullptr);
  EXPECT_THAT(status["text"].get<std::string>(), testing::HasSubstr(std::string(app_version())));
  EXPECT_FALSE(t.app.modal);
  EXPECT_EQ(t.run("check_for_update")["url"], nullptr);
  t.click("OK");
  EXPECT_FALSE(t.app.modal);
  // Enter presses the notice's only button; Escape leaves it open.
  t.run("check_for_update");
  t.key(kit::Key::Escape);
  // Stops here if the notice has gone, since Enter would then prove nothing.
  ASSERT_TRUE(t.app.modal);
  t.key(kit::Key::Enter);
  EXPECT_FALSE(t.app.modal);

  // The address is stored or used without the blanks around it, as the reply below shows.
  t.run("preferences_set", {{"helpUrl", " https://example.org/help "}, {"updateUrl", "https://example.org/get"}});
  EXPECT_EQ(t.run("knowledge_center"), (Json{{"url", "https://example.org/help"}}));
  EXPECT_EQ(t.run("check_for_update", {{"status", true}})["url"], "https://example.org/get");
  // Asking for the state must not open the page. The same command without `status` does, and with
  // an address set it shows no notice.
  EXPECT_NE(t.status(), "Opening https://example.org/get");
  t.run("check_for_update");
  EXPECT_EQ(t.status(), "Opening https://example.org/get");
  EXPECT_FALSE(t.app.modal);
}

TEST(StartPage, OpensWhatIsChosenAndCloses) {
  TestApp t;
  t.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {10, 10}}});
  t.run("save_as", {{"path", t.folder / "pond.qmo"}});
  // The saved model doubles as a template, so either choice on the start page must yield its
  // single face.
  t.folder.write("templates/Patio.qmo", t.folder.read("pond.qmo"));
  for (const std::string choice : {"Patio", "pond.qmo"}) {
    // Starts from an empty model each time, so that the face counted below comes from the choice
    // and not from the round before.
    t.run("new");
    t.run("welcome");
    t.keep_picture("start-page");
    t.click({WidgetKind::Button, choice});
    EXPECT_EQ(t.app.session.model.root.faces.size(), 1) << choice;
    EXPECT_EQ(t.call("ui.inspect")["windows"]["welcome"], false);
  }
  EXPECT_EQ(t.app.session.document_name, "pond.qmo");
}

TEST(Instructor, ExplainsTheActiveToolWithItsShortcut) {
  PanelApp t("instructor");
  t.call("tool.start", {{"command", "line"}});
  // The labels must match completely and in order, so a line added to the panel has to be added
  // here too.
  EXPECT_THAT(labels_of(t, WidgetKind::Label),
              ElementsAre("Line", StartsWith("Click the start"), StartsWith("The arrow"), "Now: Select start point.",
                          "Shortcut: L"));
  EXPECT_THAT(t.overflowing_widgets("instructor"), testing::IsEmpty());
  // A null shortcut removes the one in force, and the panel then leaves the line out instead of
  // showing it empty.
  t.run("shortcut_set", {{"command", "line"}, {"shortcut", nullptr}});
  EXPECT_FALSE(t.has("Shortcut: L"));
  t.call("tool.start", {{"command", "solid_trim"}});
  EXPECT_THAT(labels_of(t, WidgetKind::Label), Contains(StartsWith("Click the first solid")));
  // This tool has no text of its own and falls back to the general one.
  t.call("tool.start", {{"command", "tag_tool"}});
  EXPECT_TRUE(t.has(tr("instructor.general")));
}

// Goes through the registry instead of a fixed list, so a new tool in the Garden menu fails here
// until its text exists; at run time the general text would hide the gap.
TEST(Instructor, EveryGardenToolHasATextOfItsOwn) {
  for (const CommandSpec& spec : registry()) {
    if (spec.tool && std::ranges::find(spec.menu, "Garden") != spec.menu.end()) {
      EXPECT_TRUE(tr_opt("instructor." + std::string(spec.id))) << spec.id;
    }
  }
}

TEST(ModelInfo, MarksAndChangesTheUnit) {
  TestApp t;
  t.choose_action("model_info");
  t.choose("units_combo", "ft");
  EXPECT_EQ(t.app.session.model.units.length, LengthUnit::Foot);
  // The closed list shows the unit's mark, while the open list names it "ft".
  EXPECT_EQ(t.widget("units_combo").value, "'");
  t.click("units_combo");
  EXPECT_EQ(t.widget("ft").selected, true);
  t.key(kit::Key::Escape);
  // The entry is held to the limit, not refused.
  t.fill("precision", "9");
  t.key(kit::Key::Enter);
  EXPECT_EQ(t.app.session.model.units.precision, kMaxPrecision);
}

TEST(Credits, AreSortedAndNamedAsChosen) {
  // The second person has no real name, no merged requests and more commits, so the sort orders
  // and the fallbacks for absent values all show a difference.
  const Contributor people[]{
      {.username = "b", .real_name = "Zinnia", .first_date = "2024-05-06T10:11:12Z", .merged_prs = 1, .commits = 1500},
      {.username = "a", .first_date = "2025-01-01", .commits = 2000, .lines_added = 1, .lines_deleted = 1235}};
  CreditsView view;
  TestApp t([&](GuiApp& app, kit::Ui& ui) { contributors_view(app, ui, people, view); });
  EXPECT_THAT(labels_of(t, WidgetKind::Link), ElementsAre("@b", "@a"));
  t.hover("@b");
  t.wait(1);
  EXPECT_TRUE(t.has("@b: 1 PR, 1500 commits, +0 / −0 lines (Δ +0), +0 / −0 binary assets, 2024-05-06 – —"));
  // With real names chosen, the person without one keeps the user name.
  t.click("Real name");
  t.click("Table");
  // The first click on the heading sorts downwards, 2000 before 1500, and the second turns the
  // order round.
  t.click("Commits");
  EXPECT_THAT(labels_of(t, WidgetKind::Link), ElementsAre("@a", "Zinnia"));
  t.click("Commits ▼");
  EXPECT_THAT(labels_of(t, WidgetKind::Link), ElementsAre("Zinnia", "@a"));
  // The sums come from the rows: 1500 and 2000 commits make 3,500, and 1 line added less 1235
  // deleted is −1,234. A dash stands for a missing date.
  for (const auto* text : {"2 contributors · 3,500 commits", "−1,234", "+0", "2024-05-06", "—"}) {
    EXPECT_TRUE(t.has(text)) << text;
  }
  t.keep_picture("credits");
}

/// With `QM_PICTURES` set, these are the pictures to look at after a change to the texts.
TEST(Dialogs, ShowNoRawKeyAndStayWithinTheirWindowsInEveryLanguage) {
  // The language is set for the process and not for one application, so it must be put back even
  // when a check ends the test early; later tests expect English texts.
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  for (const UiLanguage language : kUiLanguages) {
    TestApp t(Vec2{900, 640});
    t.run("preferences_set", {{"language", language_code(language)}, {"toolbarStyle", "classic"}});
    t.run("toggle_toolbar");
    t.run("toggle_tray");
    // Settles first, so that sizes and fades are final before the widgets are measured.
    const auto look = [&](const std::string& name) {
      t.settle();
      t.keep_picture(name + "-" + std::string(language_code(language)));
      for (const kit::WidgetRecord& record : t.context().widgets()) {
        // A label that can itself be looked up as a key was drawn without being translated. Below,
        // one point of slack allows for rounding at the right edge.
        EXPECT_FALSE(tr_opt(record.label)) << record.label;
        EXPECT_LE(record.rect.max.x, record.clip.max.x + 1) << name << ": " << record.label;
      }
    };
    // The button is found by its label in the current language.
    const auto close = [&] { t.click(tr("window.close")); };

    for (const std::string section :
         {"general", "drawing", "navigation", "language", "template", "graphics", "files", "shortcuts"}) {
      t.run("preferences", {{"open", true}, {"section", section}});
      look("preferences-" + section);
    }
    close();
    for (const std::string window :
         {"welcome", "knowledge_center", "about", "model_info", "new_tray", "manage_trays"}) {
      t.call("menu.invoke", {{"path", window}});
      look(window);
      close();
    }
    for (const std::string notice : {"contact_us", "check_for_update"}) {
      t.run(notice);
      look(notice);
    }
    for (const ModalDialog& dialog :
         {ModalDialog(SaveChangesDialog{{}, "pond.qmo"}), ModalDialog(RevertDialog{"pond.qmo"}),
          ModalDialog(RecoverDialog{{"/a/autosave-1.qmo"}}), ModalDialog(TemplateNameDialog{"pond"})}) {
      // Puts the dialog up directly, so no unsaved or recovered file is needed to reach it.
      t.app.modal = dialog;
      look(modal_dialog_json(t.app)["kind"]);
    }
  }
}

}  // namespace
}  // namespace qm::ui
