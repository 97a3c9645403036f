/*
 * Drives the viewport with simulated wheel, pointer and key events and with commands called by
 * name, then checks the camera, the selection, the active tool, the typed value or the painted
 * picture. Each test starts from the fixture's box and group under the same view. `place_of` turns
 * a point of the model into a window position for the view of that moment, so it is asked again
 * once the camera has moved. Steps within a test build on one another: camera, selection and tool
 * carry over from one check to the next.
 */
#include <gmock/gmock.h>

#include "desktop/software_painter.h"
#include "engine/host.h"
#include "engine/tool_input.h"
#include "model/core/walk.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "ui/menus/dispatch.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/viewport_app.h"

namespace qm::ui {
namespace {

using desktop::Transition;
using kit::Button;
using kit::Key;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

/// A box of 40 by 40 by 20 inches and, beside it, a group.
class Viewport : public testing::Test {
 protected:
  // The box spans 0 to 40 in x and y and 0 to 20 in z. The group, a unit box scaled by 20 and then
  // moved, has its corner at (-50, 10, 0). The eye looks along +y and down, so the group appears
  // to the left of the box.
  Viewport() {
    t.change([&](Model& model) {
      box = add_box(model.root, {0, 0, 0}, {40, 40, 20});
      group = put_instance(model, Owner::root(), put_definition(model, unit_box()),
                           mat4_translation({-50, 10, 0}) * mat4_scale({20, 20, 20}));
    });
    t.look({0, -220, 180}, {0, 20, 0});
  }

  /// Each character comes with its key, as from a keyboard.
  void type(std::initializer_list<std::pair<Key, const char*>> strokes) {
    for (const auto& [key, text] : strokes) {
      t.send({desktop::KeyEvent{key, Transition::Pressed, {}}, desktop::TextEvent{text},
              desktop::KeyEvent{key, Transition::Released, {}}});
    }
  }

  // Declared before the references below, which bind to its session. They follow the live state,
  // so a test that compares with an earlier view copies the camera first.
  ViewportApp t;
  Session& session = t.app.session;
  const Camera& camera = session.model.camera;
  const EntitySet& selection = session.selection;
  BoxFaces box;
  InstanceId group;
};

TEST_F(Viewport, TheWheelZoomsTowardsThePointerAndARunOfStepsIsOneView) {
  t.wait(1);
  const Camera before = camera;
  const Vec3 point{30, 10, 20};
  const Vec2 place = t.place_of(point);
  t.move_to(place);
  t.wheel(1);
  t.hold(kit::kCtrl);
  t.wheel(1.5);
  t.hold({});
  // Each of the two turns brings the eye to 0.8 of its distance, 0.64 together, although the
  // second passes 1.5 with Ctrl held. A zoom that grew with the amounts, 0.8 to the power 2.5,
  // would give about 0.57.
  EXPECT_NEAR(distance(camera.eye, point) / distance(before.eye, point), 0.8 * 0.8, 1e-3);
  EXPECT_LT(distance(t.place_of(point), place), 0.01);

  t.wait(0.5);
  t.run("camera_previous");
  EXPECT_EQ(camera, before);
}

TEST_F(Viewport, DragsOrbitPanAndZoom) {
  const auto heading = [&] {
    return to_degrees(std::atan2(camera.eye.y - camera.target.y, camera.eye.x - camera.target.x));
  };
  // At first the eye lies at (0, -240) from the target on the ground, a heading of -90 degrees.
  // Dragging 45 to the right turns it by 45 degrees, to -135.
  t.drag_between({10, 10}, {55, 10}, Button::Middle);
  EXPECT_NEAR(heading(), -90 - 45, 1e-6) << "a quarter of the height";

  const Vec3 target = camera.target;
  const Vec2 place = t.place_of(target);
  t.hold(kit::kShift);
  t.drag_between({10, 10}, {40, 20}, Button::Middle);
  t.hold({});
  EXPECT_LT(distance(t.place_of(target), place + Vec2{30, 10}), 0.01);

  const double away = distance(camera.eye, camera.target);
  t.call("tool.start", {{"command", "zoom"}});
  t.drag_between({10, 50}, {10, 20});
  EXPECT_NEAR(distance(camera.eye, camera.target), 0.8 * away, 1e-6);

  const Vec3 point{30, 10, 20};
  t.click_at(t.place_of(point), Button::Middle);
  // The click before is the first of the pair; the count of 2 makes this press a double click,
  // which puts the camera's target on the point.
  t.press(Button::Middle, 2);
  t.release(Button::Middle, 2);
  EXPECT_LT(distance(camera.target, point), 1e-3);
}

TEST_F(Viewport, ATwoFingerDragDoesWhatThePreferenceSays) {
  const Camera start = camera;
  // Going back to the same view before each swipe lets the cameras be compared exactly: at the
  // end, Shift swaps orbit and pan, and Ctrl zooms whatever the preference.
  const auto swipe = [&](TwoFingerDrag drag, kit::Modifiers modifiers) {
    t.look(start.eye, start.target);
    t.app.ui_state.prefs.two_finger_drag = drag;
    t.move_to(t.place_of({20, 20, 20}));
    t.send({desktop::WheelEvent{{12, 30}, desktop::WheelUnit::Points, modifiers}});
    return camera;
  };
  const Camera orbited = swipe(TwoFingerDrag::Orbit, {});
  EXPECT_EQ(orbited.target, start.target);
  EXPECT_NEAR(distance(orbited.eye, orbited.target), distance(start.eye, start.target), 1e-9);
  EXPECT_GT(distance(orbited.eye, start.eye), 1);

  const Camera panned = swipe(TwoFingerDrag::Pan, {});
  // A pan carries eye and target along together, so the offset between them stays while the eye
  // moves.
  EXPECT_LT(distance(panned.eye - panned.target, start.eye - start.target), 1e-9);
  EXPECT_GT(distance(panned.eye, start.eye), 1);

  const Camera zoomed = swipe(TwoFingerDrag::Zoom, {});
  EXPECT_LT(distance(zoomed.eye, {20, 20, 20}), distance(start.eye, {20, 20, 20}) - 1);

  EXPECT_EQ(swipe(TwoFingerDrag::Pan, kit::kShift), orbited);
  EXPECT_EQ(swipe(TwoFingerDrag::Orbit, kit::kShift), panned);
  EXPECT_EQ(swipe(TwoFingerDrag::Orbit, kit::kCtrl), zoomed);
}

TEST_F(Viewport, AnExtensionsMarksAreKeptAsPaintedWhileTheViewStaysTheSame) {
  ToolPreview marks{.faces = {{{{60, 0, 0}, {80, 0, 0}, {80, 20, 0}}, {40, 160, 40, 120}}}};
  // Lays the marks out in rows of 40, 3 inches apart. The integer division gives the row: mark 85
  // is in row 2, column 5, at (-45, -34).
  for (int i = 0; i < 1500; ++i) {
    const Vec3 at{static_cast<double>(i % 40) * 3 - 60, static_cast<double>(i / 40) * 3 - 40, 0};
    marks.lines.push_back({at, at + Vec3{2, 0, 0}, {200, 40, 40, 255}, i % 7 == 0});
    marks.points.push_back({at + Vec3{0, 1.5, 0}, {40, 40, 200, 255}});
  }
  set_extension_overlay(t.app.session, "marks", marks);
  const auto shown = [&] {
    t.frame();
    return desktop::paint_in_software(t.output().picture);
  };
  const RgbaImage afresh = shown();
  const std::size_t blocks_afresh = t.output().picture.blocks.size();
  shown();  // The first frame of the same view keeps what it paints.
  // Selecting the group and clearing the selection repaints the scene without moving the camera,
  // so the marks may be reused and the last picture must equal the first.
  t.run("select", {{"ids", Json::array({group})}});
  shown();
  t.run("select", {{"ids", Json::array()}});
  EXPECT_TRUE(shown() == afresh);
  // Equal pictures alone would not show that anything was kept; the larger number of blocks does.
  EXPECT_GE(t.output().picture.blocks.size(), blocks_afresh + 6);

  // Kept for one view and one set of marks alone; the solid lines and the points stand in the world, and a new view
  // places the same blocks of them.
  const auto world_blocks = t.output().picture.world_blocks;
  // Keeps the comparison after the camera moves from passing on two empty lists.
  EXPECT_GE(world_blocks.size(), 2u);
  t.look({0, -200, 180}, {0, 20, 0});
  EXPECT_FALSE(shown() == afresh);
  EXPECT_EQ(t.output().picture.world_blocks, world_blocks);
  t.look({0, -220, 180}, {0, 20, 0});
  shown();
  EXPECT_TRUE(shown() == afresh);
  // One point fewer under an unchanged view: the picture differs only if what was kept for the
  // former marks is dropped.
  marks.points.pop_back();
  set_extension_overlay(t.app.session, "marks", marks);
  EXPECT_FALSE(shown() == afresh);
}

TEST_F(Viewport, ABandTakesWhatItEnclosesOrToTheLeftWhatItTouches) {
  const Vec2 on_top = t.place_of({20, 30, 20});
  // Dragged to the right, the band takes only what lies wholly inside it: the group and the box's
  // west face with its four edges. The top reaches beyond it and stays out.
  t.drag_between({2, 2}, on_top + Vec2{0, 70});
  EXPECT_THAT(selection.instances, ElementsAre(group));
  EXPECT_THAT(selection.faces, ElementsAre(box.west));
  EXPECT_THAT(selection.edges, SizeIs(4));

  // Six points to the left, inside the top face: nothing is enclosed, but the top is touched.
  // Without Shift the new band replaces the selection, so the group goes.
  t.drag_between(on_top + Vec2{3, -2}, on_top + Vec2{-3, 2});
  EXPECT_TRUE(selection.contains(box.top));
  EXPECT_THAT(selection.instances, IsEmpty());

  t.hold(kit::kShift);
  // With Shift a band toggles: the top, selected before, drops out while the group comes in.
  t.drag_between({2, 2}, {238, 178});
  EXPECT_FALSE(selection.contains(box.top));
  EXPECT_TRUE(selection.contains(group));
  t.hold({});

  // A drag of 3.9 points counts as a click, which leaves the top as the whole selection.
  t.drag_between(on_top, on_top + Vec2{3.9, 0});
  EXPECT_THAT(selection.ids(), ElementsAre(EntityId(box.top))) << "too short for a band";
}

TEST_F(Viewport, ABandLeavesWhatIsNotShownAndTakesAnyNumber) {
  t.run("hide", {{"ids", {box.top, group}}});
  t.run("tag_add", {{"name", "Away"}});
  t.run("tag_set", {{"tag", "Away"}, {"ids", Json::array({box.east})}});
  t.run("tag_visibility", {{"tag", "Away"}, {"visible", false}});
  // A soft edge is still taken by the band: the count of 12 below is all the edges of the box,
  // those around the hidden top included.
  t.change([](Model& model) { model.root.edges.get_mut(*select_all(model.root).edges.begin())->attrs.soft = true; });
  t.drag_between({2, 2}, {238, 178});
  EXPECT_THAT(selection.faces, testing::UnorderedElementsAre(box.bottom, box.south, box.north, box.west));
  EXPECT_THAT(selection.edges, SizeIs(12));
  EXPECT_THAT(selection.instances, IsEmpty());

  // Once hidden geometry is shown, the hidden top and group can be picked by a band again.
  t.run("style_set", {{"style", {{"modeling", {{"hidden_geometry", true}}}}}});
  t.drag_between({2, 2}, {238, 178});
  EXPECT_TRUE(selection.contains(box.top) && selection.contains(group));

  t.change([](Model& model) {
    model.root = {};
    add_face_grid(model.root, 60, 60, 0.5);
  });
  t.drag_between({2, 2}, {238, 178});
  // A grid of 60 by 60 has 3600 faces and 2 * 60 * 61 = 7320 edges, and one band takes them all.
  // The faces in `box` went with the old root.
  EXPECT_EQ(selection.faces.size() + selection.edges.size(), 3600 + 7320);
}

TEST_F(Viewport, ANavigationToolEndsABandThatIsBeingDragged) {
  t.move_to({2, 2});
  t.press(Button::Primary);
  t.move_to({238, 178});
  // The key arrives while the button is still down, so the band is unfinished. The release that
  // follows must not complete it: the selection is still empty at the end.
  type({{Key::O, "o"}});
  t.release(Button::Primary);
  t.click_at({2, 2}, Button::Secondary);
  EXPECT_TRUE(t.has("Select All"));
  t.key(Key::Escape);
  type({{Key::Space, " "}});
  EXPECT_TRUE(selection.empty());
}

TEST_F(Viewport, ASecondaryClickSelectsWhatItMeetsAndOpensTheMenu) {
  t.click_at(t.place_of({-40, 20, 20}), Button::Secondary);
  EXPECT_THAT(selection.ids(), ElementsAre(EntityId(group)));
  t.click("Erase");
  EXPECT_TRUE(session.model.root.instances.empty());

  t.run("select_all");
  // The face under the pointer is already selected, so the click keeps the whole selection instead
  // of narrowing it to that face.
  t.click_at(t.place_of({20, 20, 20}), Button::Secondary);
  EXPECT_THAT(selection.faces, SizeIs(6));
  t.key(Key::Escape);
  EXPECT_FALSE(t.has("Erase"));
  EXPECT_THAT(selection.faces, SizeIs(6));
}

TEST_F(Viewport, AValueWithASpaceIsTypedIntoTheBox) {
  type({{Key::P, "p"}});
  EXPECT_EQ(t.app.vcb_text, "");
  t.click_at(t.place_of({20, 20, 20}));
  t.move_to(t.place_of({20, 20, 30}));
  // The space goes into the box because a value has been started; with the box empty, as at the
  // end of this test, it chooses the select tool. The letter goes in too and is taken out by
  // Backspace.
  type({{Key::Num1, "1"}, {Key::Quote, "'"}, {Key::Space, " "}, {Key::Num6, "6"}, {Key::R, "r"}});
  t.key(Key::Backspace);
  type({{Key::Quote, "\""}});
  EXPECT_EQ(t.app.vcb_text, "1' 6\"");
  t.key(Key::Enter);
  // 1' 6" is 18 inches, which raises the top from 20 to 38. The group's volume is not part of the
  // sum.
  EXPECT_NEAR(signed_volume(session.model.root), 40 * 40 * 38, 1e-6);

  type({{Key::Num5, "5"}});
  // Escape with a value in the box clears the value but leaves the tool active.
  t.key(Key::Escape);
  EXPECT_EQ(t.app.vcb_text, "");
  EXPECT_NE(active_tool_id(session), "select");
  type({{Key::Space, " "}});
  EXPECT_EQ(active_tool_id(session), "select");
}

TEST_F(Viewport, AToolThatAsksForAWordTakesTheLettersTypedAndOthersLeaveThemShortcuts) {
  const auto type_word = [&](std::string_view word) {
    for (const char c : word) {
      const std::string text(1, c);
      // Setting bit 0x20 turns a capital into its small letter, so "K" gives an offset of 10 from
      // `Key::A`. This holds for letters only; the space has its own case.
      type({{c == ' ' ? Key::Space : static_cast<Key>(static_cast<int>(Key::A) + (c | 0x20) - 'a'), text.c_str()}});
    }
    t.key(Key::Enter);
  };
  const std::tuple<std::string_view, std::string_view, std::string_view> words[]{
      {"garden_zone", "kitchen garden", "Zone (Kitchen garden): "},
      {"garden_paving", "Kerb", "(steel, kerb, none: kerb)."},
      {"pond", "formal", "Pond (formal): "},
  };
  for (const auto& [tool, word, status] : words) {
    run_menu_command(t.app, tool);
    t.settle();
    type_word(word);
    // The words contain letters such as "l" and "o", and a space, that choose other tools
    // elsewhere, so an unchanged tool shows that the typing went to the word.
    EXPECT_EQ(active_tool_id(session), tool);
    EXPECT_THAT(t.app.tool_snapshot.status, testing::HasSubstr(status)) << tool;
    EXPECT_EQ(t.app.vcb_text, "");
  }
  EXPECT_EQ(session.zone_kind, ZoneKind::Kitchen);

  // The steps take a width only, so a letter still chooses a tool.
  run_menu_command(t.app, "garden_steps");
  t.settle();
  type({{Key::L, "l"}});
  EXPECT_EQ(active_tool_id(session), "line");
  EXPECT_EQ(t.app.vcb_text, "");
}

TEST_F(Viewport, ALengthTypedWhileThePointerRestsChangesTheLastLine) {
  type({{Key::L, "l"}});
  t.click_at(t.place_of({10, -10, 0}));
  t.click_at(t.place_of({30, -10, 0}));
  type({{Key::Num5, "5"}, {Key::Quote, "'"}});
  t.key(Key::Enter);
  EXPECT_EQ(session.undo.back()->label, "Line");
  // 5' is 60 inches, measured from the line's start at x = 10. The box ends at 40, so the bound of
  // 70 can only come from the line.
  EXPECT_NEAR(model_bounds(session.model).max.x, 70, 0.5);
}

TEST_F(Viewport, AShortcutFiresOnAnyKeyThatTheBoxDoesNotTake) {
  t.app.ui_state.prefs.shortcuts = {
      {"line", "PageUp"}, {"circle", "Ctrl+1"}, {"move", "Semicolon"}, {"rotate", "7"}, {"toggle_axes", "Up"}};
  apply_preferences(t.app);
  t.key(Key::PageUp);
  EXPECT_EQ(active_tool_id(session), "line");
  t.key(Key::Num1, kit::kCtrl);
  EXPECT_EQ(active_tool_id(session), "circle");
  type({{Key::Semicolon, ";"}});
  EXPECT_EQ(active_tool_id(session), "move");
  // A digit goes to the box even though "7" is a shortcut here. The semicolon, which chose a tool
  // while the box was empty, now joins the value.
  type({{Key::Num7, "7"}, {Key::Semicolon, ";"}});
  EXPECT_EQ(t.app.vcb_text, "7;");
  t.key(Key::Up);
  EXPECT_FALSE(t.app.ui_state.show_axes);
}

TEST_F(Viewport, TheHoverHighlightGoesWithThePointer) {
  t.move_to({2, 2});
  const RgbaImage plain = t.picture();
  t.move_to(t.place_of({20, 20, 20}));
  EXPECT_NE(t.picture(), plain);
  t.send({desktop::PointerLeft{}});
  EXPECT_EQ(t.picture(), plain);
  // Coming back to the very same place must light the face again, so the highlight may not depend
  // on the position having changed since the last move.
  t.move_to(t.place_of({20, 20, 20}));
  EXPECT_NE(t.picture(), plain);
}

TEST_F(Viewport, AShortcutForADialogSaysWhatIsMissingInTheUsersWords) {
  t.key(Key::G);
  EXPECT_EQ(t.status(), "Make Component: select the geometry to make a component of");
  // The one definition is the fixture's group; the refused command added none.
  EXPECT_EQ(session.model.definitions.size(), 1);
}

TEST_F(Viewport, AShortcutThatCannotRunNowSaysWhyInTheUsersWords) {
  t.run("shortcut_set", {{"command", "explode"}, {"shortcut", "X"}});
  const std::tuple<Key, kit::Modifiers, std::string_view> cases[]{
      {Key::Y, kit::kCtrl, "Redo: nothing to redo"},
      {Key::X, {}, "Explode: no group or component selected"},
  };
  for (const auto& [key, modifiers, status] : cases) {
    t.key(key, modifiers);
    EXPECT_EQ(t.status(), status);
  }
  t.run("select", {{"ids", {id_text(group)}}});
  t.key(Key::X);
  EXPECT_EQ(session.model.root.instances.size(), 0) << "once it can, the key explodes the group";
}

TEST_F(Viewport, TheClipboardKeysCutAndPasteEntities) {
  t.key(Key::C, kit::kCtrl);
  EXPECT_EQ(t.clipboard(), "");
  t.click_at(t.place_of({-40, 20, 20}));
  t.key(Key::X, kit::kCtrl);
  EXPECT_EQ(t.clipboard(), "Quillmere entities");
  EXPECT_TRUE(session.model.root.instances.empty());
  t.key(Key::V, kit::kCtrl);
  // Pasting is finished by a click that gives the place, so the count is checked after it.
  t.click_at(t.place_of({-40, -30, 0}));
  EXPECT_EQ(session.model.root.instances.size(), 1);
}

TEST_F(Viewport, ACallerPointsInViewportCoordinates) {
  // `place_of` counts from the window's corner and the call from the viewport's, hence the
  // subtraction.
  const Vec2 place = t.place_of({20, 20, 20}) - t.app.viewport_rect->min;
  for (const char* kind : {"down", "up"}) t.call("tool.pointer", {{"x", place.x}, {"y", place.y}, {"kind", kind}});
  EXPECT_THAT(selection.faces, ElementsAre(box.top));
  EXPECT_EQ(t.call_error("tool.pointer", {{"x", 1}}), "missing `x`/`y` (viewport pixels)");

  t.call("view.zoom_extents");
  for (const Vec3& corner : {Vec3{-50, 10, 0}, Vec3{40, 0, 20}})
    EXPECT_TRUE(t.app.viewport_rect->contains(t.place_of(corner)));
  // A view from very far away would contain both corners too; the least distance between them
  // shows that the model fills a good part of the viewport.
  EXPECT_GT(t.place_of({40, 0, 20}).x - t.place_of({-50, 10, 0}).x, 120);
}

}  // namespace
}  // namespace qm::ui
