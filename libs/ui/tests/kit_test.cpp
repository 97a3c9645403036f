/*
 * Tests the widget kit through a harness that draws a small interface, sends it input and reads
 * back the widgets, the output and the pixels. Behaviour tests log what the widgets report and
 * compare the log, so a missing, doubled or misplaced event shows. Painting tests often compare a
 * harness that has kept something from earlier frames with one built on the spot from the same
 * drawing function, since kept and new drawing must look alike. The drawing functions read
 * variables of the test by reference, so changing one changes the next frame.
 */
#include "ui/kit/kit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "ui/kit/block_cache.h"
#include "ui/kit/core/id_table.h"
#include "ui/tests/fixtures/ui_harness.h"
#include "ui/tests/gallery.h"

namespace qm::ui {
namespace {

using namespace kit;
using desktop::Transition;
using testing::ElementsAre;
using testing::IsEmpty;

// At each theme and scale no widget may leave its clip sideways. The menu, the dialog and the
// colour picker are then opened in turn for their pictures.
TEST(Gallery, KeepsEveryWidgetInsideItsAreaInBothThemesAndAtAnyScale) {
  for (const auto& [theme, scale, name] : {std::tuple{Theme::Light, 1.0, "light"}, {Theme::Dark, 1.5, "dark"}}) {
    Gallery gallery;
    UiHarness h([&](Ui& ui) { gallery.draw(ui); });
    h.set_theme(theme);
    h.resize({1000, 620}, scale);
    for (const WidgetRecord& widget : h.context().widgets()) {
      EXPECT_GE(widget.rect.min.x, widget.clip.min.x) << widget.label;
      EXPECT_LE(widget.rect.max.x, widget.clip.max.x) << widget.label;
    }
    h.choose("File", "Recent Files");
    h.keep_picture(std::string("menu-") + name);
    h.click("Exit");
    h.keep_picture(std::string("modal-") + name);
    // Closes the dialog first, because it keeps clicks from the widgets behind it.
    h.key(Key::Escape);
    h.click("Colour");
    h.keep_picture(std::string("picker-") + name);
  }
}

TEST(Frames, AnIdleScreenAsksForNoMore) {
  std::string text;
  UiHarness h([&](Ui& ui) {
    button(ui, "Rest").tooltip("A tip");
    text_field(ui, "Name", text, {.autofocus = true});
  });
  // The tip appears after a delay, so it is absent right after the pointer arrives. With the tip
  // up and a field focused, no further frame may be asked for, or an idle window would keep
  // drawing.
  h.hover("Rest");
  EXPECT_FALSE(h.has("A tip"));
  h.wait(1);
  EXPECT_TRUE(h.has("A tip"));
  EXPECT_EQ(h.output().repaint_after, std::nullopt);
}

// The spinner must request frames to move at all, and the request has to end with it.
TEST(Frames, ASpinnerAsksForFramesOnlyWhileItShows) {
  bool busy = true;
  UiHarness h([&](Ui& ui) {
    if (busy) spinner(ui);
  });
  EXPECT_TRUE(h.output().repaint_after.has_value());
  busy = false;
  h.wait(1);
  EXPECT_EQ(h.output().repaint_after, std::nullopt);
}

TEST(Frames, ADrawListThatHoldsTheSameIsShownFromTheBlockOfTheFrameBefore) {
  std::string text = "Oak";
  UiHarness h([&](Ui& ui) { label(ui, text); });
  // Compares the blocks by address: the same address means that the block was reused, which equal
  // contents alone would not show.
  const auto blocks = [&] {
    std::vector<const void*> shown;
    for (const auto& block : h.output().picture.blocks) shown.push_back(block.get());
    return shown;
  };
  h.settle();
  const std::vector<const void*> first = blocks();
  ASSERT_FALSE(first.empty());
  h.frame();
  EXPECT_EQ(blocks(), first) << "neither copied nor sent again";
  text = "Ash";
  // A changed text must give a new block, and the picture must match one drawn by a harness that
  // never showed the old text.
  h.settle();
  EXPECT_NE(blocks(), first);
  EXPECT_EQ(h.picture(), UiHarness([&](Ui& ui) { label(ui, text); }).picture());
}

TEST(ProgressBar, HoldsItsFractionToTheBar) {
  // Fractions above 1 fill the bar, and negative ones empty it. NaN is treated as 0, which an
  // ordinary comparison with the limits would not ensure.
  for (const auto& [fraction, shown] : {std::pair{0.25, "25%"}, {2.0, "100%"}, {-1.0, "0%"}, {std::nan(""), "0%"}}) {
    UiHarness h([&](Ui& ui) { progress_bar(ui, fraction); });
    EXPECT_EQ(h.widget("progress").value, shown) << fraction;
  }
}

TEST(Frames, InputThatArrivesAllAtOnceIsNotLost) {
  std::vector<std::string> log;
  std::string text;
  UiHarness h([&](Ui& ui) {
    for (const char* name : {"One", "Two"}) {
      if (button(ui, name)) log.push_back(name);
    }
    if (text_field(ui, "Name", text).entered) log.push_back(text);
  });
  // Three clicks on buttons, one on the field, the text and the keys go in as a single batch.
  // Handling one event of a kind per frame would lose some of them.
  std::vector<desktop::Event> events;
  for (const char* name : {"Two", "One", "One", "Name"}) {
    for (const auto way : {Transition::Pressed, Transition::Released}) {
      events.push_back(desktop::ButtonEvent{Button::Primary, way, h.widget(name).rect.centre()});
    }
  }
  // The two Backspaces take away `?` and `!`, so "50% ##é" is left. The percent and hash signs
  // come through as plain text.
  events.insert(events.end(), {desktop::TextEvent{"50% ##é!?"}, desktop::KeyEvent{Key::Backspace},
                               desktop::KeyEvent{Key::Backspace}, desktop::KeyEvent{Key::Enter}});
  h.send(events);
  EXPECT_THAT(log, ElementsAre("Two", "One", "One", "50% ##é"));
}

TEST(Widgets, TheLaterOfTwoThatOverlapGetsTheClickAndDisabledOnesGetNone) {
  std::vector<std::string> log;
  UiHarness h([&](Ui& ui) {
    // The arrow lies on top of the row. A click on it must toggle without also selecting the row
    // beneath.
    const TreeRow row = tree_row(ui, "row", "Lawn", {.open = true});
    if (row.toggled) log.push_back("toggled");
    // A double click reports two clicks, the second marked as double, hence "selected" and then
    // "opened".
    if (row.response.clicked) log.push_back(row.response.double_clicked ? "opened" : "selected");
    if (button(ui, "Off", {.enabled = false})) log.push_back("off");
  });
  h.click({WidgetKind::CollapsingHeader, "Lawn"});
  h.double_click("Lawn");
  h.click("Off");
  EXPECT_THAT(log, ElementsAre("toggled", "selected", "opened"));
}

/// Edits a model's values as a panel does: a copy goes in, and each commit is one command.
class Fields : public testing::Test {
 protected:
  // The widgets get a copy made anew in each frame, and the model changes at a commit alone. An
  // edit that is still open therefore has to live in the kit and not in the copy.
  void draw(Ui& ui) {
    if (std::string copy = name; text_field(ui, "Name", copy).committed) commands.push_back(name = copy);
    if (double copy = size; drag_value(ui, "Size", copy, {.max = 50, .speed = 0.1, .decimals = 1}).committed) {
      commands.push_back(fmt::format("size {}", size = copy));
    }
    // The copy starts at 0 in each frame and is not stored, so the logged value must come from the
    // slider at the moment of the commit.
    if (double copy = 0; slider(ui, "Fog", copy, {.max = 100}).committed)
      commands.push_back(fmt::format("fog {}", copy));
    if (Rgba8 copy = colour; colour_button(ui, "Colour", copy).committed)
      commands.push_back(hex_colour_text(colour = copy));
    // Something harmless to click, so that a field can lose the focus.
    button(ui, "Elsewhere");
  }

  std::string name = "Oak";
  double size = 1.25;
  Rgba8 colour{255, 0, 0, 128};
  std::vector<std::string> commands;
  // Declared last, so that the values `draw` reads exist before the harness and outlive it.
  UiHarness h{[this](Ui& ui) { draw(ui); }, {300, 500}};
};

TEST_F(Fields, TextCommitsWhenLeftAndEscapeTakesItBack) {
  h.fill("Name", "Ash");
  EXPECT_TRUE(h.context().wants_keyboard());
  // Escape drops the edit, shows the model's value again and gives the keyboard back, without a
  // commit.
  h.key(Key::Escape);
  EXPECT_EQ(h.widget("Name").value, "Oak");
  EXPECT_FALSE(h.context().wants_keyboard());

  h.fill("Name", "Elm");
  // Selects and copies the text, then pastes it at the end. None of this is a commit; leaving the
  // field makes a single one, with the final text.
  h.key(Key::A, kCtrl);
  h.key(Key::C, kCtrl);
  h.key(Key::End);
  h.key(Key::V, kCtrl);
  EXPECT_THAT(commands, IsEmpty());
  h.click("Elsewhere");
  EXPECT_THAT(commands, ElementsAre("ElmElm"));
}

TEST_F(Fields, AChangeOfTheModelReplacesWhatIsBeingTyped) {
  h.fill("Name", "Ash");
  // The model changes during the edit. The field drops "Ash" and takes "Yew", and the typing goes
  // on from there to "Yews".
  name = "Yew";
  h.settle();
  h.type("s");
  h.key(Key::Enter);
  EXPECT_THAT(commands, ElementsAre("Yews"));
}

TEST_F(Fields, EachDragIsOneCommit) {
  // A quarter of the way along 0 to 100 is 25.
  h.slide("Fog", 0.25);
  const Vec2 size_field = h.widget("Size").rect.centre();
  // 20.5 points at a speed of 0.1 add 2.05 to 1.25, which makes 3.3. The steps on the way must not
  // be logged.
  h.drag_between(size_field, size_field + Vec2{20.5, 0});
  h.click("Colour");
  const Rect shades = h.widget("Saturation and brightness").rect;
  // The drag ends outside the square and is held at its corner, where the colour is white. The
  // alpha of 128 is untouched, which gives the 80 at the end.
  h.drag_between(shades.centre(), shades.min - Vec2{5, 5});
  EXPECT_THAT(commands, ElementsAre("fog 25", "size 3.3", "#ffffff80"));
}

TEST_F(Fields, TypedNumbersAreHeldInRangeAndOthersChangeNothing) {
  h.click("Size");
  // Enter on an untouched number commits nothing, even though the field shows fewer decimals than
  // 1.25 has.
  h.key(Key::Enter);
  // A comma serves as the decimal sign, so "2,5" is 2.5. Words and "inf" change nothing, and 900
  // is held to the maximum of 50.
  for (const char* typed : {"2,5", "nonsense", "inf", "900"}) {
    h.fill("Size", typed);
    h.key(Key::Enter);
  }
  h.fill("Name", "Ash");
  // Tab commits the name and moves to the number with its text selected, so the 7 replaces the 50
  // instead of following it.
  h.key(Key::Tab);
  h.type("7");
  h.key(Key::Enter);
  EXPECT_THAT(commands, ElementsAre("size 2.5", "size 50", "Ash", "size 7"));
}

// The gallery comes before the harness because the harness draws it.
class GalleryTest : public testing::Test {
 protected:
  Gallery gallery;
  UiHarness h{[this](Ui& ui) { gallery.draw(ui); }, {1000, 620}};
};

TEST_F(GalleryTest, MenusFollowThePointerAndAPressOutsideOnlyClosesThem) {
  h.click("File");
  h.hover("Recent Files");
  h.hover("orchard.qmo");
  // Moving from the submenu to another entry closes the submenu, but after a moment and not at
  // once, hence the wait.
  h.hover("New");
  h.wait(0.5);
  EXPECT_FALSE(h.has("orchard.qmo"));
  // With one menu open, pointing at the next title is enough to switch to it.
  h.hover("Edit");
  EXPECT_TRUE(h.has("Undo"));
  EXPECT_FALSE(h.has("New"));
  // The press outside closes the menu and is used up by that, so the check box under the pointer
  // keeps its state.
  h.click("Locked");
  EXPECT_FALSE(h.has("Undo"));
  EXPECT_EQ(h.widget("Locked").selected, false);

  h.click("Border 1", Button::Secondary);
  h.click("Rename");
  EXPECT_FALSE(any_popup_open(h.context()));
}

TEST_F(GalleryTest, KeysWorkAListAndADialog) {
  h.click("Tag");
  h.key(Key::Up);
  h.key(Key::Enter);
  EXPECT_EQ(h.widget("Tag").value, "Hardscape");

  h.choose("File", "Exit");
  // The dialog holds back the pointer from the widgets behind it and keeps the keyboard for
  // itself.
  h.click("Locked");
  EXPECT_EQ(h.widget("Locked").selected, false);
  EXPECT_TRUE(h.context().wants_keyboard());
  // Moves the focus backwards and presses what it lands on, so the dialog can be answered without
  // the pointer.
  h.key(Key::Tab, kShift);
  h.key(Key::Space);
  EXPECT_FALSE(h.has("Save changes?"));
}

TEST_F(GalleryTest, ALongListDrawsOnlyWhatShows) {
  EXPECT_FALSE(h.has("Border 8"));
  h.hover("Border 3");
  // Far more than the list's length, so the list stops at its end. The row nine above the last is
  // already out of view and is not recorded.
  h.wheel(-1e6);
  EXPECT_TRUE(h.has("Border 49999"));
  EXPECT_FALSE(h.has("Border 49990"));
}

TEST_F(GalleryTest, PanelsAndWindowsAreDraggedWithinTheirLimits) {
  // The edge is pulled to x = 100, which would make the panel 900 points wide. It is held so that
  // its title starts at 1000 − 520 + 1 = 481.
  h.drag_between({732, 500}, {100, 500});
  EXPECT_EQ(h.widget("Entity Info").rect.min.x, 1000 - 520 + 1);

  const Vec2 title = h.widget("Preferences").rect.centre();
  // The window follows the full 100 points upwards but is stopped at the left border of the
  // screen.
  h.drag_between(title, title - Vec2{2000, 100});
  const Rect moved = h.widget("Preferences").rect;
  EXPECT_EQ(moved.centre().y, title.y - 100);
  EXPECT_GE(moved.min.x, 0);
  // Grabs the right edge one point inside the window; 50 points of movement are 50 points of
  // width.
  h.drag_between({moved.max.x - 1, title.y}, {moved.max.x + 49, title.y});
  EXPECT_EQ(h.widget("Preferences").rect.width(), moved.width() + 50);
  h.click("Close");
  EXPECT_FALSE(h.has("Preferences"));
}

TEST(Popups, AListInsideAPopupClosesAlone) {
  const std::string sizes[] = {"Small", "Large"};
  std::size_t size = 0;
  UiHarness h([&](Ui& ui) {
    popup_on_click(button(ui, "Group"), [&](Ui& group) { size = combo(group, "Size", sizes, size).value_or(size); });
  });
  h.click("Group");
  h.choose("Size", "Large");
  // The closed list's widget can still be read, which shows that the popup around it stayed open.
  // The other entry is gone, so the list itself has closed.
  EXPECT_EQ(h.widget("Size").value, "Large");
  EXPECT_FALSE(h.has("Small"));
}

TEST(Windows, OneBehindADialogDoesNotSeeItsEscape) {
  bool open = true;
  bool asking = true;
  UiHarness h([&](Ui& ui) {
    // The window and the dialog both look at Escape in the same frame, and the dialog alone may
    // see it. Otherwise one press would close both.
    window(ui.ctx(), "w", "Fog", open, {}, [&](Ui& body) { open &= !body.input().key_pressed(Key::Escape); });
    if (asking) modal(ui.ctx(), "m", "Sure?", 200, [&](Ui& body) { asking = !body.input().key_pressed(Key::Escape); });
  });
  h.key(Key::Escape);
  EXPECT_TRUE(open && !asking);
  h.key(Key::Escape);
  EXPECT_FALSE(open);
}

TEST(Widgets, AFieldThatAppearsOverARowTakesTheKeyboardAndItsClicks) {
  std::string name = "Lawn";
  std::optional<std::string> renaming;
  UiHarness h([&](Ui& ui) {
    const TreeRow row = tree_row(ui, "row", name);
    if (renaming) {
      ui.place(row.content, Flow::Column, [&](Ui& cell) {
        const Response field = text_field(cell, "Rename", *renaming, {.height = 22, .autofocus = true});
        // The name is taken before the focus is looked at, since both can be reported in one frame
        // and the reset destroys the text that is being read.
        if (field.entered) name = *renaming;
        if (field.lost_focus) renaming.reset();
      });
    }
    if (row.response.double_clicked) renaming = name;
  });
  h.double_click("Lawn");
  // The field takes the focus by itself with the old name selected, so typing replaces "Lawn".
  h.type("Meadow");
  // The click must reach the field lying over the row. If the row took it, the field would lose
  // the focus and the edit would end before the "s".
  h.click("Rename");
  h.type("s");
  h.key(Key::Enter);
  EXPECT_EQ(name, "Meadows");
  EXPECT_FALSE(h.has("Rename"));
}

TEST(DragAndDrop, CarriesAPayloadUnlessEscapeCancels) {
  std::vector<std::string> log;
  UiHarness h([&](Ui& ui) {
    for (const std::string name : {"Beds", "Roses"}) {
      const Response row = tree_row(ui, name, name).response;
      drag_source(row, "tag", name, name);
      // The payload comes back on the target row alone, in the frame of the drop.
      if (const auto dropped = dropped_payload(row, "tag")) log.push_back(*dropped + " on " + name);
      if (row.clicked) log.push_back("click");
    }
  });
  h.drag("Roses", "Beds");
  // Presses where the drag before ended, over "Beds". After Escape the release must count neither
  // as a drop nor as a click, so the log gains nothing.
  h.press();
  h.hover("Roses");
  h.key(Key::Escape);
  h.release();
  EXPECT_THAT(log, ElementsAre("Roses on Beds"));
}

TEST(Layout, RowsWrapAlignAndScrollToWhatIsWanted) {
  std::string text;
  bool reached = false;
  UiHarness h(
      [&](Ui& ui) {
        scroll_area(ui, "all", {}, [&](Ui& page) {
          page.row([&](Ui& row) {
            // The right part comes first, since the field after it fills whatever width is left.
            row.right([](Ui& right) { button(right, "Go", {.width = 50}); });
            text_field(row, "Query", text, {.width = kFill});
          });
          page.wrapping_row([](Ui& row) {
            for (const char* name : {"A", "B", "C"}) button(row, name, {.width = 80});
          });
          page.space(500);
          reached |= button(page, "Far").clicked;
        });
      },
      {210, 200});
  // The button ends at 200, which leaves 10 of the 210 points beside it. The field gets the 150
  // points before it less a gap of 8, so 142. B starts at 80 + 8 = 88 and 28 + 4 = 32 down. C
  // would end at 256, past 200, and wraps to 32 + 28 + 4 = 64.
  EXPECT_EQ(h.widget("Go").rect, Rect::from_size({150, 0}, {50, 28}));
  EXPECT_EQ(h.widget("Query").rect, Rect::from_size({0, 0}, {142, 28}));
  EXPECT_EQ(h.widget("B").rect.min, (Vec2{88, 32}));
  EXPECT_EQ(h.widget("C").rect.min, (Vec2{0, 64}));
  // The button lies below the visible part, so the page has to scroll before the click can land.
  h.click("Far");
  EXPECT_TRUE(reached);
}

/// A panel of 300 points with a list of 100 points in it, below a button.
void list_in_panel(Ui& ui) {
  // Twelve rows are more than the list's 100 points hold, and the 600 points at the end give the
  // panel room to scroll too.
  scroll_area(ui, "panel", {}, [&](Ui& panel) {
    panel.space(100);
    button(panel, "Above");
    scroll_area(panel, "list", {.max_height = 100}, [&](Ui& list) {
      for (int i = 0; i < 12; ++i) button(list, fmt::format("Row {}", i));
    });
    panel.space(600);
  });
}

TEST(Layout, AListInsideAScrollingPanelTakesTheWheelUntilItsEndThenThePanelScrolls) {
  UiHarness h(list_in_panel, {300, 300});
  // Where the panel has scrolled to, and how far the list has scrolled within it.
  const auto panel = [&] { return h.widget("Above").rect.min.y; };
  // Measured from the button and not from the screen, so that a scrolling panel does not look like
  // a scrolling list.
  const auto list = [&] { return h.widget("Row 0").rect.min.y - panel(); };
  const double panel_at_rest = panel();
  const double list_at_rest = list();

  h.hover("Row 1");
  h.wheel(-1);
  EXPECT_EQ(panel(), panel_at_rest);
  EXPECT_LT(list(), list_at_rest);

  h.wheel(-100);
  const double list_at_end = list();
  h.hover("Row 11");
  // The list is at its end and cannot use this notch, so the panel gets it.
  h.wheel(-1);
  EXPECT_LT(panel(), panel_at_rest);
  EXPECT_EQ(list(), list_at_end);

  // Back up after a pause, the list goes first again.
  const double panel_scrolled = panel();
  h.hover("Row 11");
  // The pause ends the turn in which the panel had the wheel; without it the panel could keep the
  // next notch.
  h.wait(1);
  h.wheel(1);
  EXPECT_EQ(panel(), panel_scrolled);
  EXPECT_GT(list(), list_at_end);
}

TEST(Layout, APanelThatTheWheelScrollsKeepsItWhenAListInsideComesUnderThePointer) {
  UiHarness h(list_in_panel, {300, 300});
  const auto panel = [&] { return h.widget("Above").rect.min.y; };
  const auto list = [&] { return h.widget("Row 0").rect.min.y - panel(); };
  // Takes the top of row 0 for the top of the list, which holds as long as the list itself has not
  // been scrolled.
  const auto list_under = [&](double y) {
    const double top = h.widget("Row 0").rect.min.y;
    return y > top && y < top + 100;
  };
  const double panel_at_rest = panel();
  const double list_at_rest = list();

  // A notch moves the panel by a quarter of its height, 75 points, which brings the list under the pointer.
  const Vec2 pointer{20, 70};
  h.move_to(pointer);
  ASSERT_FALSE(list_under(pointer.y));
  h.wheel(-1);
  ASSERT_EQ(panel(), panel_at_rest - 75);
  ASSERT_TRUE(list_under(pointer.y));

  // The list is under the pointer now, but the turn began on the panel and stays with it: three
  // notches of 75 points make 225.
  h.wheel(-1);
  h.wheel(-1);
  EXPECT_EQ(panel(), panel_at_rest - 225) << "the panel goes on";
  EXPECT_EQ(list(), list_at_rest);

  // Back by a notch over the panel, then a new turn after a pause goes to the list under the pointer.
  h.move_to({20, 20});
  // One notch back leaves 225 − 75 = 150, and that figure must not change when the list takes the
  // last notch.
  h.wheel(1);
  h.move_to(pointer);
  ASSERT_TRUE(list_under(pointer.y));
  h.wait(1);
  h.wheel(-1);
  EXPECT_EQ(panel(), panel_at_rest - 150);
  EXPECT_LT(list(), list_at_rest);
}

TEST(Layout, AFieldBeingEditedTakesTheWheelOnlyWhileItsTextCanScroll) {
  // The field shows three lines. One line leaves it nothing to scroll, so the panel moves at the
  // first notch, while thirty lines have to run out first.
  for (const int lines : {1, 30}) {
    SCOPED_TRACE(fmt::format("{} lines", lines));
    std::string notes = "Line";
    for (int i = 1; i < lines; ++i) notes += fmt::format("\nLine {}", i);
    UiHarness h(
        [&](Ui& ui) {
          scroll_area(ui, "panel", {}, [&](Ui& panel) {
            panel.space(100);
            button(panel, "Above");
            text_field(panel, "Notes", notes, {.lines = 3});
            panel.space(600);
          });
        },
        {300, 300});
    const auto panel = [&] { return h.widget("Above").rect.min.y; };
    const double panel_at_rest = panel();
    h.click("Notes");
    ASSERT_TRUE(h.context().wants_keyboard()) << "the field is being edited";

    h.wheel(-1);
    if (lines > 3) {
      EXPECT_EQ(panel(), panel_at_rest) << "the text scrolls first";
      // The big turn reaches the end of the text, and what is left of it is not passed on to the
      // panel. The next notch is.
      h.wheel(-100);
      EXPECT_EQ(panel(), panel_at_rest);
      h.wheel(-1);
    }
    EXPECT_LT(panel(), panel_at_rest) << "with nothing left to scroll in the field, the panel scrolls";
  }
}

TEST(Painting, FillsConcaveShapesAndSurvivesWildCoordinates) {
  constexpr Rgba8 kRed{255, 0, 0};
  UiHarness h(
      [&](Ui& ui) {
        // An L shape: (5, 5) lies in its upright and (35, 35) in its foot, while (15, 25) lies in
        // the hollow, which a fill of the outline's hull would colour.
        ui.painter().polygon({{0, 0}, {0, 40}, {40, 40}, {40, 30}, {10, 30}, {10, 0}}, kRed);
        // Dashes of 6 and gaps of 4 repeat every 10 points, so x = 3 and 13 are in dashes and 8 is
        // in a gap. The painter must not walk the two thousand million points off the screen dash
        // by dash, or the test would take far too long.
        ui.painter().dashed_line({{-1e9, 50.5}, {1e9, 50.5}}, {1, kRed}, 6, 4);
        // Not a number and infinity must not spoil the shapes painted around them.
        ui.painter().line({0, 0}, {NAN, kInfinity}, {1, kRed});
      },
      {60, 60});
  const RgbaImage picture = h.picture();
  const auto is_red = [&](int x, int y) { return picture.at(x, y)[1] == 0; };
  EXPECT_TRUE(is_red(5, 5) && is_red(35, 35));
  EXPECT_FALSE(is_red(15, 25));
  EXPECT_TRUE(is_red(3, 50) && is_red(13, 50));
  EXPECT_FALSE(is_red(8, 50));
}

TEST(Painting, HasGlyphsForTheMarksAndScriptsInUse) {
  // The replacement character gives the picture to differ from; a mark that looks the same has no
  // glyph of its own.
  std::string text = "\uFFFD";
  UiHarness h([&](Ui& ui) { label(ui, text); }, {40, 20});
  const RgbaImage missing = h.picture();
  for (const char* known : {"▸", "▾", "✔", "▲", "≈", "œ", "ĳ", "Ж", "Ω", "²"}) {
    text = known;
    EXPECT_NE(h.picture(), missing) << known;
  }
}

/// The largest difference of a channel between two pictures of one size.
int largest_difference(const RgbaImage& a, const RgbaImage& b) {
  // A difference in size fails the test but does not end it, so the loop stops at the shorter
  // picture. The bytes are subtracted as integers, which keeps negative differences.
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  int worst = 0;
  for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
    worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
  return worst;
}

TEST(Painting, RecordedShapesPaintAsTheyWouldHaveWhereverTheyArePlaced) {
  constexpr Rgba8 kRed{255, 0, 0};
  constexpr Rgba8 kBlue{0, 0, 255};
  const auto paint = [&](const Painter& painter, Vec2 at) {
    painter.polygon({at, at + Vec2{0, 30}, at + Vec2{30, 30}, at + Vec2{30, 20}, at + Vec2{8, 20}, at + Vec2{8, 0}},
                    kRed);
    painter.circle(at + Vec2{20, 8}, 6.5, kBlue);
  };
  const Vec2 at{7.5, 11.25};
  UiHarness live([&](Ui& ui) { paint(ui.painter(), at); }, {60, 60});
  std::optional<PaintedShapes> shapes;
  UiHarness placed(
      [&](Ui& ui) {
        // Recorded once at the origin and moved to `at` when painted. Recording again in each
        // frame would hide faults in the moving.
        if (!shapes) shapes = PaintedShapes::record(ui.ctx(), [&](const Painter& painter) { paint(painter, {0, 0}); });
        ui.painter().shapes(*shapes, at);
      },
      {60, 60});
  // Moved by a fraction of a pixel in single precision, an edge may round otherwise by a step of colour.
  const RgbaImage expected = live.picture();
  EXPECT_LE(largest_difference(placed.picture(), expected), 2);

  // A clip cuts them as it cuts what is painted at once.
  UiHarness clipped([&](Ui& ui) { ui.painter().clipped({{0, 0}, {20, 60}}).shapes(*shapes, at); }, {60, 60});
  const RgbaImage picture = clipped.picture();
  const auto pixel = [](const RgbaImage& image, int x, int y) {
    const auto* at = image.at(x, y);
    return std::array{at[0], at[1], at[2]};
  };
  // With the shape at (7.5, 11.25), both points lie in its foot. The first is inside the clip of
  // 20 points and stays red; the second is outside and must equal the empty corner.
  EXPECT_EQ(pixel(picture, 10, 36), pixel(expected, 10, 36));
  EXPECT_EQ(pixel(picture, 30, 36), pixel(expected, 59, 59));
}

TEST(Painting, RecordedShapesPaintedAgainWhereverTheirCornersLandLookAsPaintedAfresh) {
  // Painted twice a frame in two places, after a varying number of other shapes, so that what was kept from the last
  // time they were placed is now right and now wrong.
  static constexpr Rgba8 kGreen{0, 160, 0};
  int before = 0;
  Vec2 second{40, 30};
  const auto paint = [](const Painter& painter, Vec2 at) {
    painter.polygon({at, at + Vec2{0, 20}, at + Vec2{20, 20}, at + Vec2{20, 12}, at + Vec2{6, 12}, at + Vec2{6, 0}},
                    kGreen);
    painter.circle(at + Vec2{14, 6}, 4.5, kGreen);
  };
  const auto others = [&](const Painter& painter) {
    for (int i = 0; i < before; ++i) painter.circle({5.0 + 6 * i, 70}, 2.5, kGreen);
  };
  // Makes a drawing function around the caller's own optional, so one harness can keep its shapes
  // for the whole test while another starts with none.
  const auto placing = [&](std::optional<PaintedShapes>& shapes) {
    return [&](Ui& ui) {
      if (!shapes) shapes = PaintedShapes::record(ui.ctx(), [&](const Painter& painter) { paint(painter, {0, 0}); });
      others(ui.painter());
      ui.painter().shapes(*shapes, {10, 10});
      ui.painter().shapes(*shapes, second);
    };
  };
  std::optional<PaintedShapes> kept;
  UiHarness again(placing(kept), {80, 80});
  for (const auto& [others_before, at] : {std::pair{0, Vec2{40, 30}},
                                          {0, Vec2{40, 30}},
                                          {3, Vec2{40, 30}},
                                          {3, Vec2{40, 30}},
                                          {1, Vec2{50, 40}},
                                          {0, Vec2{10, 10}}}) {
    // Repeating a case lets the kept placement be used again, while a changed number of circles or
    // a new place makes it out of date. The last case puts both copies on the same spot.
    before = others_before;
    second = at;
    std::optional<PaintedShapes> fresh;
    EXPECT_EQ(again.picture(), UiHarness(placing(fresh), {80, 80}).picture()) << before << " before, at " << at.x;
  }
}

TEST(Painting, AKeptPictureLooksAsItsShapesPaintedThereWhereverItLands) {
  const auto paint = [](const Painter& painter, Vec2 at) {
    painter.rect(Rect::from_size(at, {40, 40}), 4, {255, 255, 255});
    painter.triangles({at + Vec2{6, 6}, at + Vec2{34, 9}, at + Vec2{12, 33}}, {124, 86, 58});
    painter.circle(at + Vec2{25, 25}, 7.3, {46, 96, 40, 170});
    painter.closed_line({at + Vec2{6, 6}, at + Vec2{34, 6}, at + Vec2{34, 34}}, {1, {79, 76, 72}});
  };
  Vec2 at;
  Rect clip{{0, 0}, {60, 60}};
  // Lives through all the cases, so each starts with what the one before it kept and must notice
  // when that no longer fits.
  PaintedPicture kept;
  UiHarness direct([&](Ui& ui) { paint(ui.painter().clipped(clip), at); }, {60, 60});
  UiHarness kept_picture(
      [&](Ui& ui) {
        ui.painter().clipped(clip).picture(kept, Rect::from_size(at, {40, 40}),
                                           [&](const Painter& painter) { paint(painter, at); });
      },
      {60, 60});
  // The same picture is moved by fractions of a pixel, shown at another scale and cut by a clip.
  for (const auto& [place, scale, cut] : {std::tuple{Vec2{10, 10}, 1.0, Rect{{0, 0}, {60, 60}}},
                                          {Vec2{7.5, 11.25}, 1.0, Rect{{0, 0}, {60, 60}}},
                                          {Vec2{7.5, 11.25}, 1.5, Rect{{0, 0}, {60, 60}}},
                                          {Vec2{10, 10}, 1.0, Rect{{0, 0}, {27, 60}}}}) {
    at = place;
    clip = cut;
    // Both harnesses change scale together, or the pictures would differ in size.
    direct.resize({60, 60}, scale);
    kept_picture.resize({60, 60}, scale);
    const RgbaImage expected = direct.picture();
    const RgbaImage got = kept_picture.picture();
    // Only where the card's rounded corners let the background through does a step of colour round otherwise.
    EXPECT_LE(largest_difference(got, expected), 1) << at.x << ", " << at.y << " at " << scale;
    // The point (12, 24) of the card lies inside the triangle, clear of the circle and the line,
    // and to the left of the clip in the last case. The colour there is solid and must match
    // exactly.
    const auto middle = [&](const RgbaImage& image) {
      const auto* pixel =
          image.at(static_cast<std::uint32_t>((at.x + 12) * scale), static_cast<std::uint32_t>((at.y + 24) * scale));
      return std::array{pixel[0], pixel[1], pixel[2]};
    };
    EXPECT_EQ(middle(got), middle(expected));
  }
}

TEST(Painting, WidgetsCopiedFromTheirCachedFacesLookAsPaintedAfresh) {
  std::string text = "Again";
  bool selected = false;
  bool enabled = true;
  std::string field;
  double number = 2.5;
  Vec2 at{10, 10};
  // Both harnesses use this one function, so after a change of a variable they are asked for the
  // same widgets in the same state.
  const auto draw = [&](Ui& ui) {
    ui.place(Rect::from_size(at, {420, 130}), Flow::Column, [&](Ui& column) {
      column.enabled_if(enabled, [&](Ui& inner) {
        inner.row([&](Ui& row) {
          button(row, text, {.selected = selected, .width = 80});
          button(row, "Use this", {.style = ButtonStyle::Primary});
          button(row, "\u00d7", {.style = ButtonStyle::Small});
          bool checked = selected;
          checkbox(row, text, checked);
          radio(row, "Round", selected);
        });
        inner.row([&](Ui& row) {
          combo(row, "Shape", text, [](Ui&) {}, {.width = 90});
          text_field(row, "Name", field, {.hint = "A name", .width = 90});
          drag_value(row, "Size", number, {.decimals = 1, .width = 60});
          label(row, text);
        });
        collapsing(inner, text, selected ? Initially::Open : Initially::Closed,
                   [](Ui& body) { label(body, "Inside"); });
      });
    });
  };
  UiHarness changing(draw, {440, 150});
  const auto fresh = [&](Theme theme) {
    UiHarness h(draw, {440, 150});
    h.set_theme(theme);
    return h.picture();
  };
  EXPECT_EQ(changing.picture(), fresh(Theme::Light));
  // Nothing has changed since the picture before, so this is the one that can be made of copies.
  EXPECT_EQ(changing.picture(), fresh(Theme::Light)) << "copied";
  text = "Show";
  EXPECT_EQ(changing.picture(), fresh(Theme::Light)) << "another text";
  selected = true;
  field = "Oak";
  number = 3;
  EXPECT_EQ(changing.picture(), fresh(Theme::Light)) << "selected, checked and filled in";
  enabled = false;
  EXPECT_EQ(changing.picture(), fresh(Theme::Light)) << "disabled";
  // Falls between pixels in both directions, where a copy made for whole pixels would look
  // different.
  at = {10.5, 13.25};
  EXPECT_EQ(changing.picture(), fresh(Theme::Light)) << "moved between pixels";
  changing.set_theme(Theme::Dark);
  EXPECT_EQ(changing.picture(), fresh(Theme::Dark)) << "in the other theme";
}

TEST(CachedBlocks, AreShownAgainAsPaintedAndStillTakeThePointer) {
  // A card within a section, each cached, below a heading that may grow and move them down.
  std::string heading = "Heading";
  // Counts how often the card's content is drawn; a stay at the same number is the proof that the
  // cache was used.
  int paints = 0;
  int clicks = 0;
  bool caches = true;
  BlockCache block;
  BlockCache around;
  const auto card = [&](Ui& ui) {
    ++paints;
    ui.frame({.margin = Margin::all(6), .outline = {1, ui.palette().border}, .radius = 4}, [&](Ui& inside) {
      label(inside, "Inside the card");
      inside.row([&](Ui& row) {
        if (button(row, "Press").tooltip("Presses it")) ++clicks;
        button(row, "Other", {.style = ButtonStyle::Small});
      });
    });
  };
  const auto section = [&](Ui& ui) {
    button(ui, "Around");
    // The card may be skipped in a frame that shows its block again, so nothing may rely on it
    // running each time.
    if (caches) return ui.cached(block, card);
    card(ui);
  };
  const auto draw = [&](Ui& ui) {
    label(ui, heading);
    if (caches) return ui.cached(around, section);
    section(ui);
  };
  // Draws the same interface with caching off, so the comparison neither reads nor overwrites the
  // two blocks of the harness under test. The switch and the paint count are put back, as the
  // extra drawing must not show in the counts.
  const auto fresh = [&](Theme theme = Theme::Light) {
    const bool cached = std::exchange(caches, false);
    const int painted = paints;
    UiHarness h(draw, {300, 200});
    h.set_theme(theme);
    RgbaImage shown = h.picture();
    caches = cached;
    paints = painted;
    return shown;
  };
  UiHarness h(draw, {300, 200});
  // Parks the pointer in an empty corner, because a hovered card is painted and not taken from its
  // cache.
  h.move_to({290, 190});
  EXPECT_EQ(h.picture(), fresh());
  const int painted = paints;
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_EQ(paints, painted) << "shown again without being painted";
  EXPECT_EQ(h.picture(), fresh());
  EXPECT_TRUE(h.has("Press")) << "its widgets are still recorded";

  h.hover("Press");
  h.wait(1);
  EXPECT_TRUE(h.has("Presses it"));
  // The button has to react although its last drawing may have come from the cache, and it has to
  // count the click once.
  h.click("Press");
  EXPECT_EQ(clicks, 1);
  h.move_to({290, 190});
  h.wait(1);
  const int settled = paints;
  h.frame();
  EXPECT_EQ(paints, settled) << "cached again once the pointer has gone and the fades have ended";
  EXPECT_EQ(h.picture(), fresh());

  // A second line in the heading pushes both blocks down. The picture and the click after it show
  // that the drawing and the places that take the pointer moved together.
  heading = "A heading\non two lines";
  EXPECT_EQ(h.picture(), fresh()) << "moved down";
  h.click("Press");
  EXPECT_EQ(clicks, 2);
  h.move_to({290, 190});
  h.set_theme(Theme::Dark);
  EXPECT_EQ(h.picture(), fresh(Theme::Dark)) << "in the other theme";
  h.set_theme(Theme::Light);

  // The block around is cached while the one inside is shown again from its cache, and still leaves the pointer to it.
  h.hover("Around");
  h.move_to({290, 190});
  h.wait(1);
  h.click("Press");
  EXPECT_EQ(clicks, 3);
}

TEST(IdTable, KeepsEveryValueAsItGrowsAndForgetsOnlyThoseLetGo) {
  IdTable<std::uint64_t> table;
  // Ids that differ only in their high bits or only in their low ones, and the id 0.
  std::vector<std::uint64_t> ids;
  // Shifting by 52 leaves just the top bits different, and 599 fits in the 12 bits that remain.
  // Both forms give 0 for i = 0, so the ids are sorted and made unique below.
  for (std::uint64_t i = 0; i < 600; ++i) ids.insert(ids.end(), {i << 52, i, Id("row").with(i).value()});
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  // The value is derived from the id, so a value that ended up under the wrong id while the table
  // grew is noticed.
  for (const std::uint64_t id : ids) table[id] = id + 1;
  ASSERT_EQ(table.size(), ids.size());
  for (const std::uint64_t id : ids) ASSERT_EQ(table[id], id + 1) << id;

  EXPECT_EQ(*table.find(ids.back()), ids.back() + 1);
  // One more than the largest id cannot be in the table. Looking for it must not add it, which the
  // size after it confirms.
  EXPECT_EQ(table.find(ids.back() + 1), nullptr);
  EXPECT_EQ(table.size(), ids.size());

  // Values are id + 1, so keeping the even ones keeps the odd ids.
  table.keep_if([](std::uint64_t value) { return value % 2 == 0; });
  EXPECT_EQ(table.size(), static_cast<std::size_t>(std::ranges::count_if(ids, [](auto id) { return id % 2 == 1; })));
  // Indexing a forgotten id makes a new entry of 0 and not its old value. This adds entries, so
  // the size had to be checked before.
  for (const std::uint64_t id : ids) EXPECT_EQ(table[id], id % 2 == 1 ? id + 1 : 0) << id;
}

TEST(Labels, AKeptTextHoldsTheCharactersOfAStringHandedOverAsATemporary) {
  // Forty characters are more than common string types hold within the object itself, so the
  // storage is on the heap and could be left dangling.
  std::string words(40, 'a');
  const Text kept = Text(std::move(words)).bold();
  // The string's own storage is written again, as a temporary's would be once it is gone.
  words.assign(40, 'b');
  // The copy is made after the overwriting, so both the kept text and what is derived from it must
  // own their characters.
  const Text copy = kept.weak();
  EXPECT_EQ(copy.text, std::string(40, 'a'));
  UiHarness h([&](Ui& ui) { label(ui, copy); });
  EXPECT_TRUE(h.has({WidgetKind::Label, std::string(40, 'a')}));
}

TEST(Painting, ATextIsLaidOutAgainWhenItOrItsRoomChanges) {
  std::string text = "A few words that wrap";
  double width = 60;
  UiHarness changing([&](Ui& ui) { ui.column(width, [&](Ui& column) { label(column, text); }); }, {120, 80});
  // Lays the text out in a harness of its own, with nothing kept from another text or width.
  const auto fresh = [&] {
    return UiHarness([&](Ui& ui) { ui.column(width, [&](Ui& column) { label(column, text); }); }, {120, 80}).picture();
  };
  EXPECT_EQ(changing.picture(), fresh());
  // One more character and then a wider column: each alone must be enough to drop the kept layout.
  text = "A few words that wrap!";
  EXPECT_EQ(changing.picture(), fresh());
  width = 110;
  EXPECT_EQ(changing.picture(), fresh());
}

TEST(Painting, TextsAndFacesLeftAfterManyAreSweptOutLookAsPaintedAfresh) {
  // Enough texts and faces to move their stores several times, then so few that the rest are swept out, then more
  // again above them, so that those that stayed move in their stores and on the screen, where they are painted anew.
  int lines = 320;
  int others = 0;
  const auto draw = [&](Ui& ui) {
    ui.column(70, [&](Ui& column) {
      for (int i = 0; i < others; ++i) label(column, fmt::format("Another {} in a list", i));
      // Counts down, so the four lines that remain later were at the bottom and move all the way
      // up.
      for (int i = lines; i > 0; --i) label(column, fmt::format("Line {} of the list", i));
    });
  };
  UiHarness kept(draw, {100, 12000});
  lines = 4;
  // Gives the stores a few frames in which the other lines are not used, so that they can be swept
  // out.
  for (int i = 0; i < 3; ++i) kept.frame();
  EXPECT_EQ(kept.picture(), UiHarness(draw, {100, 12000}).picture());
  // The new labels go above the four that stayed and push them down again, while the stores grow
  // once more.
  others = 150;
  EXPECT_EQ(kept.picture(), UiHarness(draw, {100, 12000}).picture());
}

}  // namespace
}  // namespace qm::ui
