// The tools that act on entities as they are clicked.

#include <fmt/format.h>

#include "engine/tests/tool_test.h"
#include "model/core/walk.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

/// A loose box, and a lone square and a grouped box beside it.
class EntityTools : public ToolTest {
 protected:
  // Each point lies inside its face and clear of edges, corners and the centre. On the box, x 13
  // is 3 from the west edge, and y 16 is 4 from the north one.
  static constexpr Vec3 kOnBox{13, 16, 5};
  static constexpr Vec3 kOnSquare{-17, 16, 2};
  static constexpr Vec3 kOnGroup{13, -16, 5};

  // Sums the test's true and false as 1 and 0 over the open context. A closed group is one
  // instance there, so its faces are not counted until edit_group opens it.
  template <class Test>
  long faces_that(Test test) const {
    long count = 0;
    for (const auto& [id, face] : s.entities().faces) count += test(face.attrs);
    return count;
  }

  template <class Test>
  long edges_that(Test test) const {
    long count = 0;
    for (const auto& [id, edge] : s.entities().edges) count += test(edge.attrs);
    return count;
  }

  // Also makes the new material the session's paint material, so the next paint click uses it
  // without a pick.
  MaterialId take_material(std::string_view name) {
    s.paint_material = s.id<MaterialId>(s.run("material_add", {{"name", name}})["material"]);
    return *s.paint_material;
  }

  // Looks at front sides only: a face painted on its back does not raise the count.
  long painted(MaterialId material) const {
    return faces_that([&](const FaceAttrs& face) { return face.front_material == material; });
  }

  // The counts in the tests follow from these shapes. The box gives 6 faces and 12 edges, the
  // square 1 face and 4 edges, so the open context holds 7 faces, 16 edges and one instance, 24
  // entities in all.
  FaceId top = box({{10, 10, 0}, {20, 20, 5}});
  FaceId square = face(rectangle_corners({-20, 10}, {-10, 20}, 2));
  InstanceId group = box_group({{10, -20, 0}, {20, -10, 5}});
};

QM_TOOL_SUITE(EntityTools);

TEST_P(EntityTools, PaintGoesOnTheSideThatIsSeenOrOnAClosedGroup) {
  const MaterialId brick = take_material("Brick");
  EXPECT_THAT(s.start("paint").status, StartsWith("Click to paint with Brick."));
  s.click(kOnBox);
  // Ctrl spreads paint over joined faces, but a closed group still takes the material on its
  // instance.
  s.click(kOnGroup, {.ctrl = true});
  EXPECT_EQ(s.entities().faces.at(top).attrs.front_material, brick);
  EXPECT_EQ(s.entities().instances.at(group).material, brick);
  EXPECT_EQ(last_step(), "Paint");

  // From below the square shows its back, so the same click has to paint the other side. The front
  // count stays at 1, from the top of the box.
  s.model.camera.eye.z = -1000;
  s.click(kOnSquare);
  EXPECT_EQ(s.entities().faces.at(square).attrs.back_material, brick);
  EXPECT_EQ(painted(brick), 1);

  s.model.camera.eye.z = 1000;
  // Picking up reads the visible side too. Seen from above, the square still has Default on its
  // front although its back is brick.
  EXPECT_THAT(s.click(kOnSquare, {.alt = true}).status, StartsWith("Click to paint with Default."));
  s.click(kOnBox, {.alt = true});
  EXPECT_EQ(s.paint_material, brick);
}

TEST_P(EntityTools, PaintGoesOnTheOutsideOfAMirroredGroup) {
  Mat4& placed = open_entities_mut(s).instances.at_mut(group).transform;
  // The mirror is taken about the clicked point, which therefore stays on the group. Without an
  // open context around it, the box moves from x 10 to 20 to x 6 to 16, and 13 is inside both.
  // Mirroring reverses the winding of the faces, yet the outside must still count as the front.
  placed = mat4_scale_about_point(local(kOnGroup), {-1, 1, 1}) * placed;
  s.run("edit_group", {{"id", group}});
  const MaterialId brick = take_material("Brick");
  s.start("paint");
  s.click(kOnGroup);
  EXPECT_EQ(painted(brick), 1);
}

TEST_P(EntityTools, PaintSpreadsOverTheSelectionOrAsTheModifiersSay) {
  s.start("paint");
  // Taken after the tool has started, so the click has to read the session's paint material at
  // that moment.
  const MaterialId selected = take_material("Selected");
  s.run("select", {{"ids", {top, square}}});
  s.click(kOnBox);
  EXPECT_EQ(painted(selected), 2);
  s.run("undo");

  // Modifiers override the selection of two. Ctrl reaches the 6 joined faces of the box, and shift
  // the 7 that share the clicked face's material, the square included. The undo after each round
  // puts the old material back, or shift would find a different set the next time.
  const std::pair<Held, long> spreads[]{{{.ctrl = true}, 6}, {{.shift = true, .ctrl = true}, 6}, {{.shift = true}, 7}};
  for (const auto& [held, count] : spreads) {
    s.click(kOnBox, held);
    EXPECT_EQ(painted(selected), count);
    s.run("undo");
  }
}

TEST_P(EntityTools, TheTagToolMarksWhatItWouldReachAndCountsWhatItDid) {
  const TagId beds = s.id<TagId>(s.run("tag_add", {{"name", "Beds"}})["tag"]);
  s.start("tag_tool");
  EXPECT_EQ(set_tool_option(s, "tag", 7).error().message(), "no tag 7");
  s.run("tool_option", {{"name", "tag"}, {"value", "Beds"}});
  EXPECT_THAT(std::get<ListOption>(tool_options(s).at(0).value).choices, testing::ElementsAre("Untagged", "Beds"));

  // Shift reaches what shares the clicked entity's tag. That is still everything here: 12 edges
  // and 6 faces of the box, 4 edges and 1 face of the square, and the group.
  EXPECT_EQ(s.hover(kOnBox, {.shift = true}).marked.size(), 18u + 5 + 1);
  EXPECT_EQ(s.hover(kOnBox).marked.size(), 0u);
  // Ctrl takes the square with its 4 edges, hence 5.
  EXPECT_THAT(s.click(kOnSquare, {.ctrl = true}).status, StartsWith("Tagged 5 with Beds. Click to tag with Beds."));
  EXPECT_EQ(s.click(kOnGroup).hover, (IndexSource{s.edit_path, group}));
  EXPECT_EQ(s.entities().instances.at(group).tag, beds);
  EXPECT_EQ(last_step(), "Tag");

  EXPECT_THAT(s.click(kOnBox, {.alt = true}).status, StartsWith("Picked up Untagged."));
  // The group and the 5 entities of the square are on Beds. Shift on the group moves those 6 to
  // the tag just picked up, after which the mark for that tag covers 18 + 5 + 1 again.
  EXPECT_EQ(s.click(kOnGroup, {.shift = true}).marked.size(), 24u) << "all are on one tag again";
  EXPECT_EQ(s.entities().faces.at(square).attrs.tag, kUntagged);
}

TEST_P(EntityTools, AnEraserStrokeIsOneStepOfTheKindThatItsReleaseSays) {
  // Crosses the west edge of the square, its face, its east edge and then the group. The face is
  // passed over, so the mark holds two edges and the group. The modifiers are given only with the
  // release, which proves that they are read there.
  const auto stroke = [&](Held at_release) {
    s.send(PointerKind::Down, {-20, 13, 2});
    s.send(PointerKind::Drag, kOnSquare);
    s.send(PointerKind::Drag, {-10, 13, 2});
    EXPECT_EQ(s.send(PointerKind::Drag, kOnGroup).marked.size(), 3u);
    s.send(PointerKind::Up, kOnGroup, at_release);
    return last_step();
  };
  const auto soft = [](const EdgeAttrs& edge) { return edge.soft; };
  const Entities before = s.entities();
  s.start("eraser");

  EXPECT_EQ(stroke({}), "Erase");
  // Two of the 16 edges go, and the square's face goes with them because its outline is no longer
  // closed.
  EXPECT_EQ(s.entities().edges.size(), 14u);
  EXPECT_FALSE(s.entities().faces.contains(square) || s.entities().instances.contains(group));
  s.run("undo");
  EXPECT_TRUE(s.entities() == before);

  EXPECT_EQ(stroke({.shift = true}), "Hide");
  EXPECT_EQ(edges_that([](const EdgeAttrs& edge) { return edge.hidden; }), 2);
  EXPECT_TRUE(s.entities().instances.at(group).hidden);
  s.run("undo");

  EXPECT_EQ(stroke({.ctrl = true}), "Soften");
  EXPECT_EQ(edges_that(soft), 2);
}

TEST_P(EntityTools, TheEraserSparesWhatIsCoveredAndWhatEscapeLetsGo) {
  s.start("eraser");
  // This point is on the top south edge of the box, with the bottom one straight below it. Only
  // the upper may go, so 16 edges become 15.
  s.click({13, 10, 5});
  EXPECT_EQ(s.entities().edges.size(), 15u) << "the edge below is behind the top";
  s.send(PointerKind::Down, kOnGroup);
  // Escape comes while the button is down, so the release that follows has nothing left to erase.
  s.press("Escape");
  s.send(PointerKind::Up, kOnGroup);
  EXPECT_TRUE(s.entities().instances.contains(group));
}

/// A component of 2 by 4 in the coordinates of the open context, which glues to level faces.
class GluingTools : public EntityTools {
 protected:
  GluingTools() {
    const FaceId mat = s.face(rectangle_corners({200, 200}, {202, 204}, 8));
    // The axes put the component's origin on the low corner of the mat, so the translation of a
    // placement is the point where it was put. Deleting the instance afterwards leaves the
    // definition for the tool to place.
    s.run("make_component",
          {{"id", mat}, {"name", "Mat"}, {"glue_to", "horizontal"}, {"axes", {{"origin", Vec3{200, 200, 8}}}}});
    s.run("delete");
  }

  // Needs an instance as the first selected entity, which placing a component leaves behind. The
  // reference points into the session's entities, so fetch it again after a command.
  const ComponentInstance& placed() const {
    return s.entities().instances.at(std::get<InstanceId>(s.selection.ids().at(0)));
  }
  Vec3 origin() const { return context_to_world(s, placed().transform.translation()); }

  /// A typed point counts in the open context.
  std::string entry_for(const Vec3& point) const {
    // Nine decimals keep the rounding far below what the comparison of points allows.
    const auto [x, y, z] = local(point);
    return fmt::format("[{:.9f}, {:.9f}, {:.9f}]", x, y, z);
  }
};

QM_TOOL_SUITE(GluingTools);

TEST_P(GluingTools, AComponentIsGluedToTheFaceThatItIsPlacedOn) {
  EXPECT_THAT(s.start("place_component").status, StartsWith("Click to place Mat."));
  EXPECT_NE(s.hover(kOnGroup).tooltip, "Glue") << "that face is in a closed group";
  const ToolView over_box = s.hover(kOnBox);
  EXPECT_EQ(over_box.tooltip, "Glue");
  // In the open group's own coordinates, as a typed point is read.
  EXPECT_EQ(over_box.vcb_value, GetParam() ? "[-17.00, -28.25, 4.00]" : "[13.00, 16.00, 5.00]");
  // The press alone places the component and hands over to the select tool, so the tool is started
  // again below.
  EXPECT_EQ(s.send(PointerKind::Down, kOnBox).tool, "select");
  EXPECT_EQ(placed().glued_to, top);
  EXPECT_TRUE(near(origin(), kOnBox));
  EXPECT_EQ(last_step(), "Place Component");

  s.start("place_component");
  EXPECT_EQ(s.type_error("5"), "type [x,y,z] to place the component at a point");
  // A typed point glues as a click does when it lies on a suitable face.
  s.type(entry_for(kOnSquare));
  EXPECT_EQ(placed().glued_to, square);
  EXPECT_TRUE(near(origin(), kOnSquare));
}

TEST_P(GluingTools, ThePositionShownIsInTheModelsUnitsAndTypesBackToThatPlace) {
  s.run("units", {{"length", "m"}, {"precision", 3}});
  s.start("place_component");
  // The same places as in inches, times 0.0254: 13 inches is 0.33 m and 16 inches is 0.41 m.
  EXPECT_EQ(s.hover(kOnBox).vcb_value, GetParam() ? "[-0.43, -0.72, 0.10]" : "[0.33, 0.41, 0.13]");
  // Drawing axes turned and moved, as Site from Map lays them along the plot.
  s.run("axes", {{"origin", Vec3{40, -25, 0}}, {"x", Vec3{1, 1, 0}}});
  const std::string shown = s.hover(kOnBox).vcb_value;
  s.type(shown);
  // Two decimals of a metre can be off by 0.005 m, about 0.2 inch along an axis. Stretched
  // fourfold that is about 0.8, under the limit of 39.37 / 40, about 0.98.
  EXPECT_LT(distance(origin(), kOnBox), kInchesPerMeter / 40)
      << shown << ": within the half centimetre shown, which the open group stretches up to fourfold";
}

TEST_P(GluingTools, AComponentThatIsMovedOntoAFaceIsGluedInTheSameStep) {
  s.start("place_component");
  // No face lies under this point, so the component starts unglued and the move alone has to glue
  // it. One undo must then take back both the place and the glue.
  s.type(entry_for({-30, -30, 0}));
  s.start("move");
  s.click({-30, -30, 0});
  s.click(kOnBox);
  EXPECT_EQ(placed().glued_to, top);
  EXPECT_TRUE(near(origin(), kOnBox));
  s.run("undo");
  EXPECT_FALSE(placed().glued_to);
  EXPECT_TRUE(near(origin(), {-30, -30, 0}));
}

/// An upright profile of 4 by 4 at the start of an edge that goes 20 north.
class FollowMeTool : public ToolTest {
 protected:
  static constexpr Vec3 kOnProfile{9, 10, 2};

  // The profile stands upright and faces south. A camera straight above would see it edge on, so
  // this one looks from the south and from above.
  FollowMeTool() { s.model.camera = {.eye = {60, -60, 80}, .target = {20, 20, 0}}; }

  /// In the world, where an inch of the group is 2 by 4 by a half.
  double volume() const { return std::abs(s.volume()) * (GetParam() ? 4 : 1); }

  FaceId profile = face({{6, 10, 0}, {10, 10, 0}, {10, 10, 4}, {6, 10, 4}});
  EdgeId north = edge({10, 10, 0}, {10, 30, 0});
};

QM_TOOL_SUITE(FollowMeTool);

TEST_P(FollowMeTool, SweepsAlongSelectedEdgesOrAlongThoseClickedAfterTheProfile) {
  // With a path selected beforehand, the click on the profile sweeps at once and no Enter is
  // needed.
  s.run("select", {{"ids", {north}}});
  s.start("follow_me");
  EXPECT_THAT(s.click(kOnProfile).status, HasSubstr("or select the path edges first"));
  EXPECT_NEAR(volume(), 16 * 20, 1e-6);
  EXPECT_EQ(last_step(), "Follow Me");
  s.run("undo");

  s.click(kOnProfile);
  // A point on the profile's own top edge. Enter still finds no path after it.
  s.click({8, 10, 4});
  EXPECT_EQ(tool_key_event(s, {"Enter"}).error().message(), "pick the path edges first");
  s.click({10, 25, 0});
  EXPECT_EQ(s.click({10, 26, 0}).marked.size(), 3u);
  s.press("Enter");
  EXPECT_NEAR(volume(), 16 * 20, 1e-6);
}

TEST_P(FollowMeTool, AnAltClickSweepsAroundAFace) {
  face(rectangle_corners({10, 0}, {30, 30}));
  s.start("follow_me");
  s.click(kOnProfile);
  s.click({20, 20, 0});
  // A plain click inside a face does not sweep; alt is what makes its outline the path.
  EXPECT_NE(last_step(), "Follow Me");
  s.click({20, 20, 0}, {.alt = true});
  EXPECT_EQ(last_step(), "Follow Me");
  const Aabb bounds = model_bounds(s.model);
  // The profile reaches 4 outward from x 10, so going round the face adds 4 on both sides: 10 - 4
  // = 6 and 30 + 4 = 34. The height stays 4.
  EXPECT_TRUE(near({bounds.min.x, bounds.max.x, bounds.max.z}, Vec3{6, 34, 4}));
}

}  // namespace
}  // namespace qm
