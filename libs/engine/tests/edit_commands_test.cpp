/*
 * Runs editing commands by name in a test session and checks their replies, the selection and the
 * model, for erasing, hiding, grouping, describing, selecting, surfaces and attributes. Much of it
 * rests on shared definitions: a copied group uses its original's definition until something
 * inside the open copy changes, and then gets definitions of its own, while copies of a component
 * go on sharing. Entities are looked up in the open context, so the tests open and close groups in
 * a set order and read definitions at the level where the instance stands.
 */
#include <array>
#include <random>

#include "engine/tests/command_expectations.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/core/tags.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

TEST(EraseCommands, LockedGroupsSurvive) {
  TestSession s;
  const InstanceId group = s.box_group({0, 0, 0}, {1, 1, 1});
  const EdgeId edge = s.edge({5, 0, 0}, {9, 0, 0});
  lock_instance(s, group);
  // The commands treat a lock differently: delete with nothing but a locked group fails, eraser
  // skips the group and counts 0, and erase goes through a mixed list and takes the edge.
  EXPECT_EQ(s.error("delete", {{"id", group}}), "locked groups and components cannot be erased (Edit > Unlock)");
  EXPECT_EQ(s.run("eraser", {{"id", group}}).at("count"), 0);
  EXPECT_EQ(s.run("erase", {{"ids", {group, edge}}}).at("erased"), 1);
  EXPECT_TRUE(s.entities().edges.empty());
  EXPECT_TRUE(s.entities().instances.contains(group));
}

TEST(EraseCommands, AnErasedGroupLeavesTheModelWithTheGroupsOnlyItHeld) {
  TestSession s;
  const InstanceId inner = s.box_group({0, 0, 0}, {1, 1, 1});
  const InstanceId kept = s.box_group({5, 0, 0}, {6, 1, 1});
  const FaceId pane = s.face({{20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}});
  const InstanceId part = s.id<InstanceId>(s.run("make_component", {{"id", pane}, {"name", "Part"}})["instance"]);
  const auto definition_of = [&](InstanceId id) { return s.entities().instances.at(id).definition; };
  // Read before grouping, which moves the instances out of the root where the lambda looks them
  // up.
  const DefinitionId kept_group = definition_of(kept), component = definition_of(part);
  // The copy shares the definition of `kept` and stays outside the new group, which lets that
  // definition outlive the deletion. The four definitions are two boxes, the component and the
  // outer group.
  s.run("move", {{"ids", {kept}}, {"vector", Vec3{0, 5, 0}}, {"copy", true}});
  const Json outer = s.run("make_group", {{"ids", {inner, kept, part}}})["instance"];
  ASSERT_EQ(s.model.definitions.size(), 4u);

  s.run("delete", {{"id", outer}});
  // The outer group and the group only it held go; the component and the group placed outside it stay.
  std::vector<DefinitionId> left;
  for (const auto& [id, definition] : s.model.definitions) left.push_back(id);
  EXPECT_THAT(left, testing::UnorderedElementsAre(kept_group, component));
  s.run("undo");
  EXPECT_EQ(s.model.definitions.size(), 4u);
}

TEST(EraseCommands, OnlyWhatHideHidLastComesBackAndOnlyWhereItWasHidden) {
  TestSession s;
  const BoxFaces box = s.box({0, 0, 0}, {1, 1, 1});
  const InstanceId group = s.box_group({5, 0, 0}, {6, 1, 1});
  expect_refusals(s, {{"unhide_last", "{}", "nothing was hidden yet"}});
  // The vertex is passed over, so 2 counts the faces. Hiding with the eraser afterwards does not
  // replace what unhide_last remembers, and the deleted east face drops out of it, which leaves
  // the top alone to come back.
  EXPECT_EQ(s.run("hide", {{"ids", {box.top, box.east, "v1"}}}).at("hidden"), 2);
  s.run("eraser", {{"id", box.west}, {"mode", "hide"}});
  s.run("delete", {{"id", box.east}});

  s.run("edit_group", {{"id", group}});
  expect_refusals(s, {{"unhide_last", "{}", "the last hidden entities are in another context"}});
  s.run("close_group");
  EXPECT_EQ(s.run("unhide_last").at("unhidden"), 1);
  EXPECT_EQ(s.selection.faces, std::set{box.top});
  EXPECT_FALSE(s.entities().faces.at(box.top).attrs.hidden);
  EXPECT_TRUE(s.entities().faces.at(box.west).attrs.hidden);

  // The reply counts entities that were not hidden too: 12 edges, which stay when a face is
  // deleted, the 5 remaining faces and the group.
  EXPECT_EQ(s.run("unhide_all").at("unhidden"), 12 + 5 + 1);
  EXPECT_FALSE(s.entities().faces.at(box.west).attrs.hidden);
}

TEST(GroupCommands, GeometryGoesIntoAGroupIsEditedThereAndComesOut) {
  TestSession s;
  s.box({0, 0, 0}, {10, 10, 10});
  s.run("select_all");
  expect_refusals(s, {{"explode", "{}", "select a group or component"},
                      {"edit_group", R"({"id": "d2"})", R"(`id`: "d2" is not an instance id)"},
                      {"close_group", "{}", "not editing a group or component"}});
  const Json group = s.run("make_group").at("instance");
  EXPECT_TRUE(s.entities().faces.empty());

  EXPECT_EQ(s.run("open_group").at("path"), Json::array({group}));
  const Json inside = s.run("entities");
  EXPECT_EQ(inside.at("container"), "d1");
  // The box is a cube of side 10, so whichever face comes first, 5 more gives 10 * 10 * 15 = 1500.
  s.run("pushpull", {{"face", inside.at("faces").at(0).at("id")}, {"distance", 5}});
  EXPECT_EQ(s.run("close_group").at("path"), Json::array());

  EXPECT_EQ(s.run("explode").at("ids").size(), 12 + 6);
  EXPECT_EQ(s.selection.size(), 12 + 6);
  EXPECT_NEAR(s.volume(), 1500, 1e-9);
}

TEST(GroupCommands, ACopiedGroupIsEditedAloneWhileTheCopiesOfAComponentChangeTogether) {
  TestSession s;
  const InstanceId group = s.box_group({0, 0, 0}, {1, 1, 1});
  const FaceId pane = s.face({{0, 5, 0}, {1, 5, 0}, {1, 6, 0}, {0, 6, 0}});
  const InstanceId part = s.id<InstanceId>(s.run("make_component", {{"id", pane}, {"name", "Part"}})["instance"]);
  const auto definition_of = [&](InstanceId id) { return s.entities().instances.at(id).definition; };
  // Finds the copy by its shared definition, so it has to run before an edit gives the copied
  // group its own.
  const auto copy_of = [&](InstanceId source) {
    for (const auto& [id, instance] : s.entities().instances) {
      if (id != source && instance.definition == definition_of(source)) return id;
    }
    throw std::runtime_error("no copy");
  };
  s.run("move", {{"ids", {group, part}}, {"vector", Vec3{5, 0, 0}}, {"copy", true}});
  const InstanceId group_copy = copy_of(group), part_copy = copy_of(part);
  const auto volume_of = [&](InstanceId id) {
    return signed_volume(find_definition(s.model, definition_of(id))->entities);
  };

  s.run("edit_group", {{"id", group_copy}});
  s.run("pushpull", {{"face", face_at_point(s.entities(), {0.5, 0.5, 1}).value()}, {"distance", 1}});
  s.run("close_group");
  EXPECT_NEAR(volume_of(group), 1, 1e-9);
  EXPECT_NEAR(volume_of(group_copy), 2, 1e-9);

  s.run("edit_group", {{"id", part_copy}});
  s.edge({0, 5, 0}, {1, 6, 0});
  s.run("close_group");
  EXPECT_EQ(definition_of(part_copy), definition_of(part));
  EXPECT_EQ(s.model.definitions.size(), 3);

  // The edge, and the push, which gave the copy a definition of its own; the copy is open again, as it was then.
  for (int step = 0; step < 2; ++step) s.run("undo");
  EXPECT_EQ(s.edit_path, InstancePath{group_copy});
  s.run("close_group");
  EXPECT_EQ(definition_of(group_copy), definition_of(group));
  EXPECT_EQ(s.model.definitions.size(), 2);
}

TEST(GroupCommands, AGroupInsideACopiedGroupIsEditedAloneAndOpeningAGroupNeverChangesTheModel) {
  TestSession s;
  const InstanceId inner = s.box_group({0, 0, 0}, {1, 1, 1});
  const InstanceId outer = s.id<InstanceId>(s.run("make_group", {{"id", inner}})["instance"]);
  const InstanceId outer_copy =
      s.id<InstanceId>(s.run("move", {{"id", outer}, {"vector", Vec3{5, 0, 0}}, {"copy", true}})["ids"][0]);
  const Model copied = s.model;
  const std::size_t steps = s.undo.size();
  // Cleared by hand after the steps above, so that it shows whether opening, selecting and closing
  // count as changes.
  s.modified = false;
  for (const InstanceId group : {outer, outer_copy}) {
    s.run("edit_group", {{"id", group}});
    s.run("edit_group", {{"id", inner}});
    s.run("select_all");
    s.run("close_group");
    s.run("close_group");
  }
  EXPECT_FALSE(s.modified);
  EXPECT_EQ(s.undo.size(), steps);
  EXPECT_EQ(s.model, copied);

  s.run("tag_add", {{"name", "Raised"}});
  s.run("tag_active", {{"tag", "Raised"}});
  const std::size_t tagged = s.undo.size();
  s.run("edit_group", {{"id", outer_copy}});
  s.run("edit_group", {{"id", inner}});
  s.face({{0, 3, 0}, {1, 3, 0}, {1, 4, 0}});
  // The new face parted the copy from its original in the same step, and what follows goes on in the copy's own
  // definitions. Only the face is new there and takes the active tag.
  EXPECT_EQ(s.undo.size(), tagged + 1);
  EXPECT_EQ(
      std::ranges::count_if(s.entities().faces, [](const auto& face) { return face.second.attrs.tag != kUntagged; }),
      1);
  s.run("pushpull", {{"face", face_at_point(s.entities(), {0.5, 0.5, 1}).value()}, {"distance", 1}});
  s.run("pushpull", {{"face", face_at_point(s.entities(), {0.5, 0.5, 2}).value()}, {"distance", 1}});
  s.run("close_group");
  s.run("close_group");
  const auto inner_volume = [&](InstanceId in) {
    const ComponentDefinition* group = find_definition(s.model, s.entities().instances.at(in).definition);
    // The id `inner` is valid in both groups, because a parted definition keeps the ids of its
    // instances.
    return signed_volume(find_definition(s.model, group->entities.instances.at(inner).definition)->entities);
  };
  EXPECT_NEAR(inner_volume(outer), 1, 1e-9);
  EXPECT_NEAR(inner_volume(outer_copy), 3, 1e-9);
  // Parting the copy two levels down costs two definitions, outer and inner, at the first change.
  // The two pushes reuse them and take the copy's box from volume 1 to 3.
  EXPECT_EQ(s.model.definitions.size(), copied.definitions.size() + 2);

  for (int step = 0; step < 3; ++step) s.run("undo");
  EXPECT_EQ(s.model.definitions, copied.definitions);
}

TEST(GroupCommands, AGroupErasedInsideACopiedGroupStaysInTheOriginal) {
  TestSession s;
  const InstanceId inner = s.box_group({0, 0, 0}, {1, 1, 1});
  const InstanceId outer = s.id<InstanceId>(s.run("make_group", {{"id", inner}})["instance"]);
  const InstanceId outer_copy =
      s.id<InstanceId>(s.run("move", {{"id", outer}, {"vector", Vec3{5, 0, 0}}, {"copy", true}})["ids"][0]);
  s.run("edit_group", {{"id", outer_copy}});
  s.run("delete", {{"id", inner}});
  EXPECT_TRUE(s.entities().instances.empty());
  s.run("close_group");
  // The erased group is no longer placed in the copy, but still is in the original, and keeps its box there.
  s.run("edit_group", {{"id", outer}});
  s.run("edit_group", {{"id", inner}});
  EXPECT_EQ(s.entities().faces.size(), 6u);
}

/// The model with the guids that copies draw at random taken out, so that two models made alike compare equal.
Model without_guids(Model model) {
  // Walks a separate copy of the model, so that get_mut does not change the collection under the
  // loop.
  for (const auto& [id, definition] : Model(model).definitions) model.definitions.get_mut(id)->guid.clear();
  return model;
}

TEST(GroupCommands, EditsInOpenGroupsPartTheSameCopiesAsWhenEveryPlacementIsCountedAgain) {
  // The same steps in two sessions, the second of which forgets the placements that it counted before each step.
  std::array<TestSession, 2> sessions;
  // The fixed seed and the raw generator output, which the standard defines exactly, give the same
  // steps on each run and platform; the results of library distributions may differ.
  std::mt19937 random(17);
  const auto below = [&](std::size_t bound) { return static_cast<std::size_t>(random() % bound); };
  std::size_t parted = 0;
  for (int step = 0; step < 600; ++step) {
    // The random choices are made once per step, from the first session's state, so both sessions
    // take the identical step with the same ids.
    const TestSession& first = sessions[0];
    const std::vector<InstanceId> here = first.entities().instances.ids();
    const InstanceId some = here.empty() ? InstanceId{} : here[below(here.size())];
    const Vec3 at{static_cast<double>(below(40)) * 3, static_cast<double>(below(40)) * 3, 0};
    // Copies, opening and drawing come up more often than the rest.
    constexpr std::array kActions{0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 8, 8};
    const int action = kActions[below(kActions.size())];
    const std::size_t definitions = first.model.definitions.size();
    for (TestSession& s : sessions) {
      if (&s == &sessions[1]) s.placements = {};
      // An empty context gets a box whatever the action, so the branches below never use the
      // default id. An action whose condition fails, such as undo with no steps, falls through to
      // drawing an edge.
      if (action == 0 || here.empty()) {
        s.box_group(at, at + Vec3{1, 1, 1});
      } else if (action == 1) {
        s.run("move", {{"ids", {some}}, {"vector", at + Vec3{0, 0, 2}}, {"copy", true}});
      } else if (action == 2 && s.edit_path.size() < 3) {
        s.run("edit_group", {{"id", some}});
      } else if (action == 3 && !s.edit_path.empty()) {
        s.run("close_group");
      } else if (action == 4 && !s.undo.empty()) {
        s.run("undo");
      } else if (action == 5 && !s.redo.empty()) {
        s.run("redo");
      } else if (action == 6) {
        s.run("make_component", {{"id", some}, {"name", "Part"}});
      } else if (action == 7) {
        s.run("delete", {{"id", some}});
      } else {
        s.edge(at + Vec3{0.25, 0.5, 3}, at + Vec3{0.75, 0.5, 3});
      }
    }
    parted += action == 8 && !first.edit_path.empty() && first.model.definitions.size() > definitions;
    ASSERT_EQ(without_guids(sessions[0].model), without_guids(sessions[1].model)) << "step " << step;
    ASSERT_EQ(sessions[0].edit_path, sessions[1].edit_path) << "step " << step;
  }
  EXPECT_GE(parted, 5u) << "the steps no longer edit copies of groups";
}

TEST(GroupCommands, TheSessionsTallyOfPlacementsCountsAsAFreshOneAfterStepsInsideGroupsUndoAndANewDocument) {
  TestSession s;
  const auto placed = [&](InstanceId id) { return s.entities().instances.at(id).definition; };
  // Counts the placements from nothing and also asks the session's running tally. Both must give
  // the expected number, so a tally that missed a step shows up.
  const auto expect_fresh_count = [&](DefinitionId definition, std::size_t expected) {
    PlacementTally fresh;
    fresh.update(s.model);
    EXPECT_EQ(fresh.placements(definition), expected);
    EXPECT_EQ(placement_tally(s).placements(definition), expected);
  };
  const InstanceId box = s.box_group({0, 0, 0}, {1, 1, 1});
  const DefinitionId shared = placed(box);
  const InstanceId copy =
      s.id<InstanceId>(s.run("move", {{"id", box}, {"vector", Vec3{3, 0, 0}}, {"copy", true}})["ids"][0]);
  expect_fresh_count(shared, 2);
  // The step that changes the open copy reads the tally to part it from the box.
  s.run("edit_group", {{"id", copy}});
  s.edge({0.25, 0.5, 1}, {0.75, 0.5, 1});
  s.run("close_group");
  // The edge drawn in the open copy gave it a definition of its own, which moved one of the two
  // placements from `shared` to the new definition. Undo brings both back.
  expect_fresh_count(shared, 1);
  expect_fresh_count(placed(copy), 1);
  s.run("undo");
  expect_fresh_count(shared, 2);
  // The session goes on with another document, so the old definition has to drop to 0 in its
  // tally.
  replace_document(s, {});
  expect_fresh_count(shared, 0);
}

TEST(DescribeCommands, SizesAreThoseInTheWorldAndPlacesThoseInTheContext) {
  TestSession s;
  s.box_group({0, 0, 0}, {1, 2, 3}, mat4_scale({-1, 1, 1}));
  s.run("select_all");
  s.run("make_group");
  EXPECT_EQ(s.run("entity_info").at("solid"), false);
  EXPECT_EQ(s.run("entity_info").at("volume"), nullptr);
  s.run("scale", {{"factor", 2}});
  s.run("edit_group");
  s.run("select_all");

  // With the outer group open, the inner one reports bounds and scale as its context sees them: x
  // starts at -1, and the scale shows no sign of the mirror. Its volume 1 * 2 * 3 = 6 grows by the
  // outer factor 2 cubed to 48.
  const Json info = s.run("entity_info");
  EXPECT_EQ(info.at("type"), "group");
  EXPECT_EQ(info.at("instances"), 1);
  EXPECT_EQ(info.at("scale"), Json(Vec3{1, 1, 1}));
  EXPECT_EQ(info.at("bounds").at("min"), Json(Vec3{-1, 0, 0}));
  EXPECT_NEAR(info.at("volume").get<double>(), 6 * 8, 1e-9);
  // Pins the number of fields in the reply, so a field added to it has to be counted here.
  EXPECT_EQ(info.size(), 21);

  s.run("edit_group");
  s.run("select_all");
  // The box's surface is 2 * (2 + 3 + 6) = 22, and areas grow by 2 squared. model_info gives the
  // bounds in world units and counts the root, although the box two levels down is open.
  EXPECT_NEAR(s.run("area").at("area").get<double>(), 22 * 4, 1e-9);
  const Json model = s.run("model_info");
  EXPECT_EQ(model.at("bounds").at("max"), Json(Vec3{0, 4, 6}));
  EXPECT_EQ(model.at("counts"), (Json{{"edges", 0}, {"faces", 0}, {"instances", 1}, {"vertices", 0}}));
  EXPECT_EQ(model.at("active_path").size(), 2);
  expect_refusals(s, {{"entity_info", "{}", "`id` is required (or select exactly one entity)"},
                      {"entity_info", R"({"id": null})", "`id`: null is not an entity id"},
                      {"entity_info", R"({"id": "e999"})", "entity not found: e999"}});
}

TEST(SelectionCommands, GrowByWhatTouchesOrLooksAlike) {
  TestSession s;
  const BoxFaces box = s.box({0, 0, 0}, {1, 1, 1});
  const BoxFaces other = s.box({5, 0, 0}, {6, 1, 1});
  const MaterialId oak = add_material(s.model.materials, "Oak", {}).value();
  const TagId shed = add_tag(s.model.tags, "Shed", {}).value();
  const auto attrs = [&](FaceId face) -> FaceAttrs& { return s.model.root.faces.at_mut(face).attrs; };
  attrs(box.top) = {.front_material = oak, .tag = shed};
  attrs(other.top) = {.back_material = oak};
  attrs(other.east) = {.tag = shed};
  // Matches by tag and by material but is hidden, so neither search below may return it.
  attrs(other.west) = {.front_material = oak, .tag = shed, .hidden = true};

  const auto grown = [&](std::string_view command) {
    s.run("select", {{"id", box.top}});
    s.run(command);
    return s.selection;
  };
  EXPECT_EQ(grown("select_bounding_edges").size(), 1 + 4);
  EXPECT_EQ(grown("select_connected_faces"), (EntitySet{.faces = {box.top, box.south, box.east, box.north, box.west}}));
  EXPECT_EQ(grown("select_all_connected").size(), 6 + 12);
  EXPECT_EQ(grown("select_same_tag"), (EntitySet{.faces = {box.top, other.east}}));
  EXPECT_EQ(grown("select_same_material"), (EntitySet{.faces = {box.top, other.top}}));
  expect_refusals(s, {{"select_same_tag", R"({"id": "f999"})", "nothing selected (pass `ids` or select something)"}});
}

TEST(SelectionCommands, AllConnectedCrossesFromAFaceToTheRimOfItsHole) {
  // A hollow raised bed: its top is a ring, and the walls and floor inside hang from the ring's hole alone.
  TestSession s;
  const BoxFaces box = s.box({0, 0, 0}, {100, 60, 20});
  const FaceId inner = s.rectangle_on(box.top, {10, 10}, {80, 40});
  s.run("pushpull", {{"face", inner}, {"distance", -12}});
  // The outside has 6 faces and 12 edges; the recess adds 4 walls, a floor and 12 edges. That
  // makes 35 in all, to be reached from whichever face is the seed.
  ASSERT_EQ(s.model.root.faces.size() + s.model.root.edges.size(), 11 + 24);
  for (const FaceId seed : s.model.root.faces.ids()) {
    s.run("select", {{"id", seed}});
    EXPECT_EQ(s.run("select_all_connected").at("selection").size(), 35) << id_text(seed);
  }
}

TEST(SurfaceCommands, FacesTurnToMatchTheGivenOne) {
  TestSession s;
  const BoxFaces box = s.box({0, 0, 0}, {1, 1, 1});
  s.run("select", {{"id", box.top}});
  s.run("reverse_faces");
  // The bottom is the reference, and the reversed top alone disagrees with it. After the undo the
  // selected top is itself the reference, still reversed, so the other 5 turn to match and the box
  // is inside out, with volume -1.
  EXPECT_EQ(s.run("orient_faces", {{"id", box.bottom}}).at("reversed"), 1);
  EXPECT_NEAR(s.volume(), 1, 1e-9);
  s.run("undo");
  EXPECT_EQ(s.run("orient_faces").at("reversed"), 5);
  EXPECT_NEAR(s.volume(), -1, 1e-9);
}

TEST(SurfaceCommands, EdgesSoftenUpToAnAngleWhicheverWayTheirFacesLook) {
  TestSession s;
  const Json base = s.run("polygon", {{"center", Vec3{}}, {"radius", 10}, {"sides", 12}}).at("face");
  const Json top = s.run("pushpull", {{"face", base}, {"distance", -10}}).at("face");
  s.rectangle_on(s.id<FaceId>(top), {0, 0}, {2, 2});
  s.edge({50, 0, 0}, {60, 0, 0});
  // The point is the middle of the side face between the corners at 0 and 30 degrees. Once
  // reversed, its normal is 150 degrees from its neighbours' instead of 30, and the edges must
  // soften all the same.
  s.run("reverse_faces", {{"id", face_at_point(s.entities(), midpoint({10, 0, 5}, {5 * std::sqrt(3), 5, 5})).value()}});
  s.run("select_all");

  // The 12 upright edges turn by 360 / 12 = 30 degrees, and the limit includes its own value. The
  // 24 rim edges and the rectangle's 4 harden; the loose edge counts in the 41 alone.
  EXPECT_EQ(s.run("soften_smooth", {{"angle", 30}}), (Json{{"softened", 12}, {"hardened", 28}, {"edges", 41}}));
  EXPECT_EQ(s.run("soften_smooth", {{"angle", 29}, {"soften_coplanar", true}}).at("softened"), 4);
  EXPECT_EQ(s.run("unsoften_edges").at("count"), 41);
  for (const auto& [id, edge] : s.entities().edges) EXPECT_EQ(edge.attrs, EdgeAttrs{});
  expect_refusals(s, {{"soften_smooth", R"({"angle": 180.5})", "`angle` must be between 0 and 180 degrees"}});
}

Json place(const Json& owner) { return {{"owner", owner}, {"dict", "survey"}, {"key", "mark"}}; }

Json set_mark(TestSession& s, const Json& owner, const Json& value) {
  Json arguments = place(owner);
  arguments["value"] = value;
  return s.run("set_attribute", arguments);
}

TEST(AttributeCommands, ValuesComeBackAsTheyWereGiven) {
  TestSession s;
  const std::string text = R"([3,3.0,"three",[true,[-3]],1e19])";
  set_mark(s, " Model ", json::parse(R"([3, 3.0, "three", [true, [-3]], 10000000000000000000])").value());
  // Compared as text, which keeps 3 and 3.0 apart. The last number is beyond the signed 64-bit
  // range, about 9.22e18, and comes back as 1e19.
  EXPECT_EQ(json::compact(s.run("get_attribute", place("model")).at("value")), text);
  EXPECT_EQ(s.run("attributes", {{"owner", "model"}, {"dict", "other"}}).at("dicts"), Json::object());
  EXPECT_EQ(json::compact(s.run("attributes", {{"owner", "model"}}).at("dicts").at("survey").at("mark")), text);
  // Setting without a value removes the mark and returns what it was. The dictionary goes with its
  // only key, so there is none left to delete.
  EXPECT_EQ(json::compact(s.run("set_attribute", place("model")).at("previous")), text);
  EXPECT_EQ(s.run("delete_attribute_dict", place("model")).at("deleted"), false);

  expect_refusals(
      s, {
             {"attributes", R"({"owner": "Root/i1"})", R"(`owner`: `"Root/i1"` is not an owner)"},
             {"attributes", R"({"owner": "d7/e1"})", "`owner`: d7/e1 does not exist"},
             {"get_attribute", R"({"owner": "model", "dict": 5})", "`dict`: 5 is not a string"},
             {"set_attribute", R"({"owner": "model", "dict": "a", "key": "b", "value": [1, [null]]})",
              "lists cannot hold null"},
             {"set_attribute", R"({"owner": "model", "dict": "a", "key": "b", "value": {}})", "or lists (not maps)"},
         });
}

TEST(AttributeCommands, DataOfWhatIsGoneGoesWithTheNextSetting) {
  TestSession s;
  const EdgeId edge = s.edge({5, 0, 0}, {9, 0, 0});
  const InstanceId group = s.box_group({0, 0, 0}, {1, 1, 1});
  set_mark(s, edge, 1);
  set_mark(s, "d1", 2);
  s.run("edit_group", {{"id", group}});
  const FaceId face = s.entities().faces.ids().front();
  EXPECT_EQ(set_mark(s, face, 3).at("owner"), "d1/" + id_text(face));

  const auto owners_after = [&](std::string_view command, const Json& arguments = {}) {
    s.run(command, arguments);
    // Data is cleaned up when an attribute is set, not when its entity goes, so a mark on the
    // model follows each command. The model is therefore one of the owners counted.
    set_mark(s, "model", command);
    return s.model.attributes.size();
  };
  EXPECT_EQ(owners_after("delete", {{"id", face}}), 3);
  // Undo takes back the mark on the model, not the deletion of the face, and setting the mark
  // again drops the face's data once more. The three left are the edge, d1 and the model.
  EXPECT_EQ(owners_after("undo"), 3);
  EXPECT_EQ(owners_after("close_group"), 3);
  // Exploding the group removes its definition d1 along with its data, leaving the edge and the
  // model.
  EXPECT_EQ(owners_after("explode"), 2);
  EXPECT_EQ(owners_after("delete", {{"id", edge}}), 1);
}

}  // namespace
}  // namespace qm
