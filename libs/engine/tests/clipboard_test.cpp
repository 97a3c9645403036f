/*
 * Checks what cut, copy and paste carry over: the place in the world, shared definitions, glue and
 * paint. The tests run commands on a session whose clipboard outlives both undo and a new
 * document, and then look at the model's bounds, its definitions or the new selection. Several of
 * them put something else where the copied thing used to be, to show that a paste does not go by a
 * bare id or name.
 */
#include "engine/editing/clipboard.h"

#include "engine/tests/command_expectations.h"
#include "model/core/materials.h"

namespace qm {
namespace {

TEST(Clipboard, ContentsKeepTheirPlaceInTheWorldFromOneContextToAnother) {
  TestSession s;
  const Mat4 turned = mat4_translation({100, 0, 0}) * mat4_rotation(kUnitZ, kPi / 2).value();
  s.run("edit_group", {{"id", s.box_group({0, 0, 0}, {1, 2, 3}, turned)}});
  expect_refusals(s, {{"paste", "{}", "the clipboard is empty (Edit > Copy)"}});
  s.run("select_all");
  // The box counts as 6 faces and 12 edges; the edges are also the 12 segments of the preview.
  EXPECT_EQ(s.run("cut").at("cut"), 18);
  EXPECT_TRUE(s.entities().empty());
  EXPECT_EQ(s.clipboard->preview_segments.size(), 12);

  s.run("paste", {{"position", Vec3{7, 8, 9}}});
  // The position is a point of the world even inside the turned group, and the lowest corner of
  // the contents lands on it.
  EXPECT_TRUE(spans(s, {7, 8, 9}, {9, 9, 12}));
  s.run("undo");

  s.run("close_group");
  const Json pasted = s.run("paste_in_place");
  EXPECT_EQ(pasted.at("ids"), Json(s.selection));
  // The group maps (x, y, z) to (100 - y, x, z), so its box of 1 by 2 by 3 fills x from 98 to 100
  // and y from 0 to 1. Pasted at the root, it must lie there again.
  EXPECT_TRUE(spans(s, {98, 0, 0}, {100, 1, 3}));
  EXPECT_NEAR(s.volume(), 6, 1e-9);
  EXPECT_EQ(s.model.definitions.size(), 1);
}

TEST(Clipboard, ALockedGroupIsNotCutButStillPastesAsOneMoreOfItsKind) {
  TestSession s;
  s.box_group({5, 0, 0}, {6, 1, 1});
  const InstanceId group = s.box_group({0, 0, 0}, {1, 1, 1});
  lock_instance(s, group);
  s.run("select", {{"id", group}});
  EXPECT_EQ(s.error("cut"), "locked groups and components cannot be cut (Edit > Unlock); use Copy");
  // The refused cut has filled the clipboard all the same, and with one definition of the model's
  // two.
  EXPECT_EQ(s.clipboard->contents.definitions.size(), 1);

  const auto copy = s.id<InstanceId>(s.run("paste", {{"position", Vec3{0, 9, 0}}}).at("ids").at(0));
  EXPECT_EQ(s.entities().instances.at(copy).definition, s.entities().instances.at(group).definition);
}

TEST(Clipboard, AGroupDoesNotBecomeItsNamesakeInAnotherDocument) {
  TestSession s;
  s.run("select", {{"id", s.box_group({0, 0, 0}, {10, 10, 10})}});
  s.run("copy");
  s.run("new");
  // A paste that trusted the old id or name would take this small box for the copied group, and
  // the bounds would end at 1 instead of 10.
  s.box_group({0, 0, 0}, {1, 1, 1});
  s.run("paste");
  EXPECT_TRUE(spans(s, {0, 0, 0}, {10, 10, 10}));
}

TEST(Clipboard, AnUndoneGroupDoesNotBecomeTheOneMadeInItsPlace) {
  TestSession s;
  s.run("select", {{"id", s.box_group({0, 0, 0}, {10, 10, 10})}});
  s.run("copy");
  s.run("undo");
  s.box_group({0, 0, 0}, {1, 1, 1});
  s.run("paste");
  EXPECT_TRUE(spans(s, {0, 0, 0}, {10, 10, 10}));
}

TEST(Clipboard, WhatWasEditedSinceTheCopyStillPastesAsOneMoreOfItsKind) {
  TestSession s;
  const InstanceId original = s.box_group({0, 0, 0}, {1, 1, 1});
  s.box_group({5, 0, 0}, {6, 1, 1});
  s.run("select", {{"id", original}});
  s.run("copy");
  // This takes back the second group, made before the copy, and leaves the original. Neither that
  // nor the edit below may cost the original its link to the clipboard, or the paste would add a
  // second definition.
  s.run("undo");
  s.run("edit_group", {{"id", original}});
  s.edge({0, 0, 1}, {0, 0, 2});
  s.run("close_group");
  s.run("paste", {{"position", Vec3{0, 9, 0}}});
  EXPECT_EQ(s.model.definitions.size(), 1);
}

TEST(Clipboard, AWindowThatWasGluedGluesToTheWallThatItLandsOn) {
  TestSession s;
  const FaceId wall = s.face(rectangle_corners({0, 0}, {10, 10}, 1));
  const InstanceId loose = s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({2, 2, 1}));
  const InstanceId window = s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({4, 4, 1}));
  for (const InstanceId id : {loose, window}) {
    definition_mut(s.model, s.entities().instances.at(id).definition).value()->behavior.glue_to = GlueTo::Any;
  }
  glue_to_face(s.model, Owner::root(), window, wall).value();
  const auto glue_of = [&](InstanceId id) { return s.entities().instances.at(id).glued_to; };

  s.run("select", {{"id", window}});
  s.run("cut");
  s.run("paste_in_place");
  EXPECT_EQ(glue_of(*s.selection.instances.begin()), wall);

  s.run("select_all");
  s.run("copy");
  for (const bool new_document : {false, true}) {
    if (new_document) s.run("new");
    s.run("paste", {{"position", Vec3{20, 0, 0}}});
    // The copies are expected in the order of their originals, the loose one first and the window
    // last. The window must hold on to the pasted wall, not to the one it was copied from.
    EXPECT_EQ(glue_of(*s.selection.instances.begin()), std::nullopt);
    EXPECT_EQ(glue_of(*s.selection.instances.rbegin()), *s.selection.faces.begin());
  }
}

TEST(Clipboard, PaintComesAlongIntoAnotherDocument) {
  TestSession s;
  const FaceId face = s.face(rectangle_corners({0, 0}, {10, 10}));
  s.model.root.faces.at_mut(face).attrs.front_material = add_material(s.model.materials, "Gravel", {}).value();
  s.run("select_all");
  s.run("copy");
  s.run("new");
  // Oak comes first so that paint carried over by its bare id could turn up as Oak.
  add_material(s.model.materials, "Oak", {}).value();
  s.run("paste");
  const MaterialId paint = s.entities().faces.at(*s.selection.faces.begin()).attrs.front_material.value();
  EXPECT_EQ(s.model.materials.materials.at(paint).name, "Gravel");
}

TEST(Clipboard, ThePreviewOfALargeCopyIsBounded) {
  TestSession s;
  add_face_grid(s.model.root, 50, 50);
  capture_clipboard(s, select_all(s.entities())).value();
  // A grid of 50 by 50 squares has 2 · 50 · 51 = 5100 edges, so 4000 is a cap.
  EXPECT_EQ(s.clipboard->preview_segments.size(), 4000);
}

}  // namespace
}  // namespace qm
