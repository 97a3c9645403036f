/*
 * Drives the ribbon through a test application: commands, clicks and keys go in, and the JSON of
 * the `ribbon` command, the session and the drawn widgets show what came of them. Tests look up
 * where an item was drawn and click there, so an item that is hidden or in a collapsed group has
 * to be brought into view first. The tests of the layout table and of the group widths do without
 * the fixture, and the tool tab is tested with a tool that records what it is told. The interface
 * language outlives a test, so those that change it set English again at the end.
 */
#include <algorithm>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/scope_exit.h"
#include "base/text.h"
#include "engine/registry.h"
#include "engine/tool.h"
#include "engine/tool_input.h"
#include "ui/app/ui_commands.h"
#include "ui/menus/dispatch.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/ribbon/controls.h"
#include "ui/ribbon/groups.h"
#include "ui/ribbon/layout.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using kit::Key;
using kit::WidgetKind;
using testing::ElementsAre;
using testing::StartsWith;

// Joins the test application to gtest and adds shorthands for the ribbon. State is asked for anew
// in each call, so a rectangle from before a resize or a tab change must not be reused.
class Ribbon : public testing::Test, public TestApp {
 protected:
  Ribbon() { run("toggle_tray", {{"on", false}}); }

  Json ribbon() { return run("ribbon"); }
  std::string tool() { return std::string(active_tool_id(app.session)); }

  /// Where it was drawn, if it was.
  std::optional<kit::Rect> rect_of(std::string_view name, const char* list = "rects") {
    const Json state = ribbon();
    for (const Json& entry : state[list]) {
      const Json& r = entry["rect"];
      // Entries of `rects` are named by `item` and those of `tabRects` by `tab`, so one lookup
      // serves both lists.
      if (entry.value("item", entry.value("tab", "")) == name) return kit::Rect{{r[0], r[1]}, {r[2], r[3]}};
    }
    return std::nullopt;
  }

  // An item that was not drawn makes value() throw, which fails the test at once instead of
  // clicking somewhere else.
  void click_item(std::string_view key, kit::Button button = kit::Button::Primary) {
    click_at(rect_of(key).value().centre(), button);
  }
  void click_tab(std::string_view id) { click_at(rect_of(id, "tabRects").value().centre()); }

  // Presses and releases Alt with nothing in between, which is what counts as a tap.
  void tap_alt() {
    hold(kit::kAlt);
    hold({});
  }

  // Sends the key and its text together, as a keyboard does, so a test would notice if a letter
  // also reached a shortcut. A character without a key throws.
  void keys(std::string_view letters) {
    for (const char letter : letters) {
      send({desktop::KeyEvent{desktop::key_from_character(letter).value()}, desktop::TextEvent{{letter}}});
    }
  }

  void draw_square() { run("rectangle", {{"corner", {0, 0, 0}}, {"size", {10, 10}}}); }
};

TEST_F(Ribbon, EveryLabelOfTheLayoutIsTranslated) {
  for (const TabDef& tab : ribbon_layout()) {
    EXPECT_TRUE(tr_opt("ribbon.tab." + std::string(tab.id))) << tab.id;
    for (const GroupDef& group : tab.groups) {
      EXPECT_TRUE(tr_opt("ribbon.group." + std::string(group.id))) << group.id;
      for (const ItemDef& item : group.items) {
        // Only a menu needs a label under its own id here; the other kinds pass unchecked.
        EXPECT_TRUE(item.kind != ItemDef::Kind::Menu || tr_opt("ribbon.menu." + std::string(item.id))) << item.id;
      }
    }
  }
}

// An entry whose command is unknown is left out of the ribbon, so a renamed command would vanish from it unseen.
TEST(RibbonLayout, EveryEntryNamesAKnownCommandOrControl) {
  for (const TabDef& tab : ribbon_layout()) {
    for (const GroupDef& group : tab.groups) {
      for (const ItemDef& item : group.items) {
        SCOPED_TRACE(fmt::format("{} > {} > {}", tab.id, group.id, item.id));
        // Controls are looked up in a table of their own. Any other entry without children must
        // itself be a command, while one with children is checked through them.
        if (item.kind == ItemDef::Kind::Control) {
          EXPECT_NE(find_ribbon_control(item.id), nullptr);
        } else if (item.children.empty()) {
          EXPECT_TRUE(command_known(item.id));
        }
        for (const std::string_view child : item.children) EXPECT_TRUE(command_known(child)) << child;
        // An icon is named by the command it belongs to, and may be left empty.
        EXPECT_TRUE(item.icon.empty() || command_known(item.icon)) << item.icon;
      }
    }
  }
}

TEST_F(Ribbon, ButtonsRunTheirCommandsAndShowTheirState) {
  EXPECT_EQ(ribbon()["groups"][0]["items"][0], (Json{{"kind", "button"},
                                                     {"id", "select"},
                                                     {"label", "Select"},
                                                     {"size", "large"},
                                                     {"enabled", true},
                                                     {"active", true},
                                                     {"shortcut", "Space"}}));
  click_item("eraser");
  EXPECT_EQ(tool(), "eraser");

  click_item("cut");
  EXPECT_EQ(status(), "") << "a disabled button does not answer";
  // The tooltip needs the pointer to rest for a while, hence the wait. It also gives the reason
  // why the command is unavailable.
  move_to(rect_of("copy")->centre());
  wait(1);
  EXPECT_TRUE(has("Copy (Ctrl+C)\nUnavailable: nothing selected"));

  click_tab("view");
  EXPECT_EQ(app.ui_state.ribbon.tab, "view");
  // The wide window gives the groups of the View tab room, so that `toggle_axes` is drawn as an
  // item that can be clicked.
  resize({2400, 900});
  settle();
  click_item("toggle_axes");
  EXPECT_FALSE(app.ui_state.show_axes);
  // The checkbox elsewhere in the window shows the same setting, so both have to follow the click.
  EXPECT_EQ(widget({WidgetKind::Checkbox, "Axes"}).selected, false);
}

TEST_F(Ribbon, ASplitRemembersItsLastChoice) {
  click_tab("draw");
  click("2 Point Arc ▾");
  click("2 Point Arc ▾");
  EXPECT_FALSE(rect_of("split:two_point_arc/pie")) << "the second click closes the list";
  choose("2 Point Arc ▾", "Pie");
  EXPECT_EQ(tool(), "pie");
  // Switching to another tool first proves that the next click starts Pie again, from the main
  // half of the split, which now bears that name.
  click_item("line");
  click("Pie");
  EXPECT_EQ(tool(), "pie");
}

TEST_F(Ribbon, TheListsOfACollapsedGroupCanBeReached) {
  // At this width the Style group collapses to one button, drawn as `group:style`, and its items
  // have no rectangle until it is opened.
  resize({500, 520});
  run("ribbon_tab", {{"tab", "view"}});
  click_item("group:style");
  click_item("menu:face_style");
  ASSERT_TRUE(rect_of("toggle_edges")) << "the group stays open beneath the list";
  keep_picture("ribbon-collapsed-group");
  // An entry of an open list is named by the list and its own id, joined by a slash. Choosing it
  // closes the list and the group beneath.
  click_item("menu:face_style/face_style_wireframe");
  EXPECT_EQ(app.session.model.rendering.style.faces.mode, FaceMode::Wireframe);
  EXPECT_FALSE(rect_of("toggle_edges"));
}

/// The width of the groups side by side, with a rule between neighbours.
double groups_width(std::span<const GroupMeasure> groups, std::span<const GroupMode> modes) {
  // Starting at -1 cancels the rule after the last group: three groups of 100 give -1 + 3 * 101 =
  // 302.
  double width = -1;
  for (std::size_t i = 0; i < groups.size(); ++i) width += groups[i].width(modes[i]) + 1;
  return width;
}

TEST(RibbonFit, InEveryLanguageNoGroupIsSmallerThanTheRoomAsks) {
  std::vector<std::pair<std::string, std::vector<GroupMeasure>>> tabs;
  TestApp t([&](GuiApp& app, kit::Ui& ui) {
    // Each frame measures all tabs again, so the list holds the latest frame only. Do not run the
    // application while looping over it, as that would replace the elements in use.
    tabs.clear();
    for (const RibbonTab& tab : ribbon_tabs(app)) {
      tabs.emplace_back(std::string(tab.id()), measure_groups(ui.painter(), tab_groups(app, tab)));
    }
  });
  std::vector<double> english_widths;
  for (const UiLanguage language : kUiLanguages) {
    // The window takes its language from the preferences in every frame.
    t.run("language", {{"language", language_code(language)}});
    std::vector<double> widths;
    for (const auto& [tab, groups] : tabs) {
      for (const GroupMeasure& group : groups) widths.push_back(group.width(GroupMode::Full));
    }
    if (language == UiLanguage::English) english_widths = widths;
    // Proves that the language really changed the labels; otherwise the loop would measure the
    // same English widths again and again.
    EXPECT_EQ(widths == english_widths, language == UiLanguage::English) << language_code(language);
    for (const auto& [tab, groups] : tabs) {
      for (const double window : {1440.0, 1200.0, 1000.0, 800.0}) {
        const double room = group_room(window);
        std::vector<GroupMode> modes = choose_group_modes(groups, room);
        const auto where = fmt::format("{} tab at {} in {}", tab, window, language_code(language));
        const auto collapsed = static_cast<std::size_t>(std::ranges::count(modes, GroupMode::Collapsed));
        // A row may be too wide only when every group has collapsed and nothing is left to give.
        EXPECT_TRUE(groups_width(groups, modes) <= room || collapsed == groups.size()) << where;
        for (std::size_t i = 0; i < groups.size(); ++i) {
          const GroupMode chosen = modes[i];
          // Modes are numbered from the largest, Full being 0. For a group in Icons this tries
          // Full and Small while its neighbours keep their modes, and each must overflow the room.
          for (int larger = 0; larger < std::to_underlying(chosen); ++larger) {
            modes[i] = static_cast<GroupMode>(larger);
            EXPECT_GT(groups_width(groups, modes), room) << where << ": group " << i << " fits " << word_of(modes[i]);
          }
          // Put back before the next group is tried, as each is judged against the modes that were
          // chosen.
          modes[i] = chosen;
        }
      }
    }
  }
  t.run("language", {{"language", "en"}});
}

TEST_F(Ribbon, HiddenTabsAreListedBehindAButton) {
  resize({400, 520});
  settle();
  ASSERT_FALSE(rect_of("view", "tabRects"));
  choose("More tabs", "View & Camera");
  EXPECT_EQ(ribbon()["tab"], "view");
  // The active tab is kept in the row, so the choice from the list brings it back into sight at
  // the same width.
  EXPECT_TRUE(rect_of("view", "tabRects"));
}

TEST_F(Ribbon, ContextualTabsComeAndGoWithTheSelectionAndTheTool) {
  EXPECT_THAT(error("ribbon_tab", {{"tab", "ctx_face"}}), StartsWith("no ribbon tab `ctx_face` (shown: home, draw, "));
  // Makes Modify the last ordinary tab, which is the one to return to when the contextual tab goes
  // away.
  run("ribbon_tab", {{"tab", "modify"}});
  draw_square();
  run("select_all");
  run("make_group");
  // The circle stays outside the group, so selecting all gives a group and a face together, and
  // both contexts appear.
  run("circle", {{"center", {50, 0, 0}}, {"radius", 5}});
  run("select_all");
  EXPECT_THAT(ribbon()["contexts"], ElementsAre("group", "face"));

  click_tab("ctx_face");
  EXPECT_EQ(ribbon()["tab"], "ctx_face");
  run("select_none");
  EXPECT_EQ(ribbon()["tab"], "modify");

  // Nothing is selected any more, so the context comes from the tool alone and changes with it.
  call("tool.start", {{"command", "dimension"}});
  EXPECT_THAT(ribbon()["contexts"], ElementsAre("annotation"));
  call("tool.start", {{"command", "section_plane"}});
  EXPECT_THAT(ribbon()["contexts"], ElementsAre("section"));
}

TEST_F(Ribbon, AGroupNamedTerrainCountsAsTerrainAlsoFromInside) {
  draw_square();
  run("select_all");
  run("make_group");
  // The name that counts belongs to the definition, not to the instance, so the test goes from the
  // only instance to its definition and renames that.
  const Entities& root = app.session.model.root;
  const DefinitionId id = root.instances.get(root.instances.ids().front())->definition;
  model_mut(app.session).definitions.get_mut(id)->name = "Terrain 1";
  EXPECT_THAT(ribbon()["contexts"], ElementsAre("terrain"));
  run("edit_group");
  EXPECT_THAT(ribbon()["contexts"], ElementsAre("terrain"));
}

TEST_F(Ribbon, CollapsedItShowsItsGroupsOverTheViewForOneCommand) {
  click("Collapse the ribbon");
  EXPECT_FALSE(rect_of("select"));
  // Clicking the open tab again, Escape, a click away from the ribbon, and running a command each
  // close the overlay. The command comes last because the tool is checked after the loop.
  const std::function<void()> ways_to_close[]{[&] { click_tab("draw"); }, [&] { key(Key::Escape); },
                                              [&] {
                                                click_at({700, 600});
                                              },
                                              [&] { click_item("line"); }};
  for (const auto& close : ways_to_close) {
    // Opening Home first makes the click on Draw a change of tab within an open overlay, which
    // must stay open.
    click_tab("home");
    click_tab("draw");
    ASSERT_TRUE(rect_of("line"));
    keep_picture("ribbon-overlay");
    close();
    EXPECT_FALSE(rect_of("line"));
  }
  EXPECT_EQ(tool(), "line");

  // The list opens on top of the overlay, so a click in it must not count as a click outside that
  // closes the overlay before the choice is made.
  click_tab("draw");
  choose("2 Point Arc ▾", "Pie");
  EXPECT_EQ(tool(), "pie");
  click_tab("home");
  click_item("ribbon_pin");
  EXPECT_FALSE(app.ui_state.ribbon.collapsed);
  double_click({WidgetKind::Button, "Home"});
  EXPECT_TRUE(app.ui_state.ribbon.collapsed);
}

TEST_F(Ribbon, TheQuickAccessBarIsEditedByRightClicks) {
  // A disabled button still answers the right click, so a command can be added or removed while it
  // is unavailable.
  click_item("cut", kit::Button::Secondary);
  click("Add to Quick Access bar");
  EXPECT_THAT(ribbon()["quickAccess"], ElementsAre("save", "undo", "redo", "cut"));
  // Save is one of the fixed buttons, so its menu offers no removal.
  click_item("qat:save", kit::Button::Secondary);
  EXPECT_FALSE(has("Remove from Quick Access bar"));
  click_item("qat:cut", kit::Button::Secondary);
  click("Remove from Quick Access bar");
  EXPECT_FALSE(rect_of("qat:cut")) << "though it is unavailable";
}

TEST_F(Ribbon, TheQuickAccessBarHoldsSixteenKnownCommands) {
  EXPECT_EQ(error("ribbon_quick_access", {{"add", "LINE"}}), "unknown command `LINE`");
  for (const CommandSpec& spec : registry()) {
    // The stored list leaves out the fixed buttons: adding one of those does not lengthen it, and
    // the loop goes on until 16 others are in.
    if (app.ui_state.ribbon.quick_access.size() < 16) run("ribbon_quick_access", {{"add", spec.id}});
  }
  const std::string first = app.ui_state.ribbon.quick_access.front();
  // Removing one in the same call makes no room for the new one. The whole call is refused, so
  // `first` is still there below.
  EXPECT_EQ(error("ribbon_quick_access", {{"add", "paint"}, {"remove", first}}),
            "the Quick Access bar holds at most 16 commands");
  // Adding a command that is already there is no error even when the bar is full. The 19 are the
  // 16 stored ones and save, undo and redo.
  for (const std::string& id : {first, std::string("undo")}) {
    EXPECT_EQ(run("ribbon_quick_access", {{"add", id}})["quickAccess"].size(), 19);
  }
}

TEST_F(Ribbon, KeytipsLeadFromAltToACommand) {
  tap_alt();
  keep_picture("keytips-tabs");
  // No tab answers to Q, so it is dropped and D then opens Draw.
  keys("qd");
  EXPECT_EQ(ribbon()["keytips"], (Json{{"level", "items"}, {"tab", "draw"}, {"typed", ""}}));
  // Escape goes back one level, from the items to the tabs, where H and later D are typed.
  key(Key::Escape);
  keys("h");
  keep_picture("keytips-items");
  EXPECT_EQ(tool(), "select") << "the keys are no shortcuts meanwhile";
  key(Key::Escape);
  keys("dc");
  EXPECT_EQ(tool(), "circle");
  EXPECT_EQ(ribbon()["keytips"], (Json{{"level", "off"}}));

  draw_square();
  tap_alt();
  keys("2");
  EXPECT_TRUE(app.session.model.root.empty()) << "the second button undoes";
}

TEST_F(Ribbon, AKeytipOpensAListInACollapsedGroupOfACollapsedRibbon) {
  resize({260, 520});
  run("toggle_ribbon");
  tap_alt();
  // D opens the tab over the view, and P opens the collapsed group together with the list inside
  // it, so the arrow key already moves within that list.
  keys("dp");
  ASSERT_TRUE(rect_of("group:arcs"));
  key(Key::Up);
  key(Key::Enter);
  EXPECT_EQ(tool(), "pie");
}

TEST_F(Ribbon, OnlyAltOnItsOwnIsATap) {
  // Each of these comes between pressing and releasing Alt and spoils the tap: another key, a
  // click, a second modifier and the loss of focus.
  const std::function<void()> while_held[]{
      [&] { key(Key::F9, kit::kAlt); },
      [&] {
        click_at({700, 600});
      },
      [&] { hold({.ctrl = true, .alt = true}); },
      [&] { send({desktop::FocusLost{}}); },
  };
  for (const auto& meanwhile : while_held) {
    hold(kit::kAlt);
    meanwhile();
    hold({});
    EXPECT_EQ(ribbon()["keytips"]["level"], "off");
  }
  // A plain tap still works after all of them, which shows that the loop did not pass merely
  // because keytips never appear.
  tap_alt();
  EXPECT_EQ(ribbon()["keytips"]["level"], "tabs");
  click_at({700, 600});
  EXPECT_EQ(ribbon()["keytips"]["level"], "off");
}

TEST_F(Ribbon, AToolThatSwitchesWithAltTakesTheTapBeforeTheKeytips) {
  run_menu_command(app, "place_plant");
  tap_alt();
  EXPECT_THAT(app.tool_snapshot.status, StartsWith("Click the start and end of a row"));
  EXPECT_EQ(ribbon()["keytips"]["level"], "off");

  run_menu_command(app, "pushpull");
  tap_alt();
  const Json options = run("tool_option")["options"];
  // The projection compares only the name of each option. The list is kept in a variable because
  // the iterator found here points into it.
  const auto stretch = std::ranges::find(options, Json("stretch"), [](const Json& option) { return option["name"]; });
  ASSERT_NE(stretch, options.end());
  EXPECT_EQ((*stretch)["value"]["value"], true);
  EXPECT_EQ(ribbon()["keytips"]["level"], "off");

  run_menu_command(app, "select");
  tap_alt();
  EXPECT_EQ(ribbon()["keytips"]["level"], "tabs") << "a tool with no use for Alt leaves it to the keytips";
}

/// A tool with an option of every kind, which notes what it is told.
struct FussyTool : Tool {
  std::string_view id() const override { return "fussy"; }
  EngineResult<> pointer(Session&, const PointerEvent&) override { return {}; }
  void cancel(Session&) override {}
  ToolView view(const Session&) const override { return {}; }

  // The values never change, whatever the tool is told, so a test can tell which inputs count as a
  // change against them. Posts stands at 4 and may go from 2 to 6.
  std::vector<ToolOption> options(const Session&) const override {
    return {{"posts", "Posts", CountOption{4, 2, 6}},
            {"gate", "Gate", BoolOption{false}, "Alt"},
            {"reach", "Reach", LengthOption{12, "1'"}},
            {"finish", "Finish", ChoiceOption{"oiled", {"raw", "oiled"}}},
            {"wood", "Wood", ListOption{"Oak", {"Oak", "Larch"}}}};
  }

  // Options are noted as name=value with the value as JSON, so text keeps its quotes and a number
  // has none.
  EngineResult<> set_option(Session&, std::string_view name, const Json& value) override {
    told.push_back(std::string(name) + "=" + json::compact(value));
    return {};
  }

  // Text from the Value field is noted bare, which sets it apart from the options.
  EngineResult<> value(Session&, std::string_view text) override {
    told.emplace_back(text);
    return {};
  }

  std::vector<std::string> told;
};

// Puts the recording tool into the session and opens its tab, which is there because the tool has
// options.
class ToolTab : public Ribbon {
 protected:
  ToolTab() {
    app.session.tool = std::make_unique<FussyTool>();
    run("ribbon_tab", {{"tab", "ctx_tool"}});
  }

  // The cast holds only while the recording tool is the active one, so a test must not start
  // another tool before calling this.
  std::string told() { return join(static_cast<FussyTool&>(*app.session.tool).told, " "); }
};

TEST_F(ToolTab, SendsTheToolEachRealChange) {
  EXPECT_EQ(ribbon()["tabs"].back(),
            (Json{{"id", "ctx_tool"}, {"label", "fussy options"}, {"keytip", "JO"}, {"context", "tool_options"}}));
  keep_picture("ribbon-tool-tab");
  click("Gate");
  // Oiled is already chosen, so this click sends nothing, while Raw does.
  click("Oiled");
  click("Raw");
  choose("Wood", "Larch");
  const Vec2 posts = widget("Posts").rect.centre();
  // The drag goes far past the upper limit, and the tool is told once, with 6.
  drag_between(posts, posts + Vec2{300, 0});
  // Text that is left by a click without Enter is dropped, so 5m is not among what the tool was
  // told.
  fill("Reach", "5m");
  click_at({700, 16});
  // Blank text sends nothing even with Enter, and spaces around a length are cut off, which leaves
  // 2m.
  for (const char* text : {"  ", " 2m "}) {
    fill("Reach", text);
    key(Key::Enter);
  }
  fill("Value", "3m");
  key(Key::Enter);
  EXPECT_EQ(told(), R"(gate=true finish="raw" wood="Larch" posts=6 reach="2m" 3m)");
  EXPECT_EQ(app.vcb_text, "");
}

TEST_F(ToolTab, IsWorkedByKeytips) {
  // JO opens the tool tab and the third letter picks the item. G switches Gate on and F moves
  // Finish from oiled to raw, both at once.
  for (const char* keytips : {"jog", "jof"}) {
    tap_alt();
    keys(keytips);
  }
  // These lead to fields, so the keytip only puts the cursor there and Enter sends the 5. Posts
  // sends it as a number, Reach as text.
  for (const char* keytips : {"jop", "jor", "jov"}) {
    tap_alt();
    keys(keytips);
    type("5");
    key(Key::Enter);
  }
  EXPECT_EQ(told(), R"(gate=true finish="raw" posts=5 reach="5" 5)");
}

TEST_F(Ribbon, TheClassicToolbarTakesItsPlace) {
  EXPECT_EQ(error("toolbar_style", {{"style", ""}}), R"(`style` must be "ribbon" or "classic")");
  // Case and surrounding spaces do not matter, and the longer name is taken as well, but the
  // answer gives the short form.
  EXPECT_EQ(run("toolbar_style", {{"style", " Classic_Toolbars "}})["style"], "classic");
  tap_alt();
  EXPECT_EQ(ribbon()["keytips"]["level"], "off");
  EXPECT_TRUE(ribbon()["rects"].empty());

  click("Push/Pull");
  EXPECT_EQ(tool(), "pushpull");
  keep_picture("classic-toolbar");
  const Json redo = call("ui.inspect")["toolbar"].back();
  EXPECT_THAT(redo["tooltip"].get<std::string>(), StartsWith("Redo (Ctrl+Y)\nUnavailable: "));
  EXPECT_EQ(redo["rect"][2], 32);

  EXPECT_EQ(call("menu.invoke", {{"path", "View > Toolbars > Sandbox"}})["error"], nullptr);
  settle();
  // The Sandbox buttons come after the others, so the last entry shows whether they were added and
  // drawn.
  const Json flip_edge = call("ui.inspect")["toolbar"].back();
  EXPECT_EQ(flip_edge["id"], "sandbox_flip_edge");
  EXPECT_TRUE(flip_edge.contains("rect"));
  EXPECT_EQ(run("toggle_sandbox_toolbar")["on"], false);

  // A value that is not text gives the ribbon, whereas the empty text above is refused.
  EXPECT_EQ(run("toolbar_style", {{"style", 5}})["style"], "ribbon");
  EXPECT_EQ(menu_command_refusal(app, "toggle_sandbox_toolbar"),
            "the ribbon is on (Preferences ▸ General ▸ Toolbar style)");
  // The buttons stay listed while the ribbon is on, but have no rectangle because they are not
  // drawn.
  EXPECT_FALSE(call("ui.inspect")["toolbar"].back().contains("rect"));
}

TEST_F(Ribbon, NoLabelEndsInAnEllipsisInAnyLanguage) {
  // Runs also when the test ends early, so the tests after this one still find the English labels
  // they ask for.
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  const auto check = [](const Json& command) {
    if (command.contains("label")) {
      EXPECT_FALSE(command["label"].get<std::string>().ends_with("…")) << command;
    }
  };
  for (const UiLanguage language : kUiLanguages) {
    app.ui_state.prefs.language = language_code(language);
    apply_preferences(app);
    const Json tabs = ribbon()["tabs"];
    for (const Json& tab : tabs) {
      run("ribbon_tab", {{"tab", tab["id"]}});
      const Json groups = ribbon()["groups"];
      for (const Json& group : groups) {
        for (const Json& item : group["items"]) {
          check(item);
          // A split holds its commands under `main` and `more`, a menu under `items`. A list that
          // an item lacks is read as empty.
          if (item.contains("main")) check(item["main"]);
          for (const char* list : {"more", "items"}) {
            for (const Json& entry : item.value(list, Json::array())) check(entry);
          }
        }
      }
    }
  }
}

TEST_F(Ribbon, NothingOverlapsOrLeavesTheWindowInAnyLanguage) {
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  draw_square();
  run("select_all");
  run("make_group");
  // With a group and a loose face selected, contextual tabs are on show too and pass through the
  // same checks.
  run("circle", {{"center", {50, 0, 0}}, {"radius", 5}});
  run("select_all");
  for (const UiLanguage language : kUiLanguages) {
    app.ui_state.prefs.language = language_code(language);
    apply_preferences(app);
    for (const double width : {1440, 800}) {
      resize({width, 520});
      const Json tabs = ribbon()["tabs"];
      for (const Json& tab : tabs) {
        run("ribbon_tab", {{"tab", tab["id"]}});
        const Json state = ribbon();
        // Items and tabs go into one list, so a tab that covers an item is found as well as two
        // items that collide.
        std::vector<kit::Rect> seen;
        for (const char* list : {"rects", "tabRects"}) {
          for (const Json& entry : state[list]) {
            const Json& r = entry["rect"];
            const kit::Rect rect{{r[0], r[1]}, {r[2], r[3]}};
            EXPECT_LE(rect.max.x, width) << entry;
            // Comparing with the earlier rectangles only is enough to cover each pair once, and
            // keeps a rectangle from being compared with itself.
            EXPECT_TRUE(std::ranges::none_of(seen, [&](const kit::Rect& other) { return other.overlaps(rect); }))
                << entry;
            seen.push_back(rect);
          }
        }
        keep_picture(fmt::format("ribbon-{}-{}-{}", language_code(language), width, tab["id"].get<std::string>()));
      }
    }
  }
}

}  // namespace
}  // namespace qm::ui
